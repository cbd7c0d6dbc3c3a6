// The record of one registered font: built-in metrics or a TrueType file fill it once, when the
// font is first used, and text measuring reads it afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dw {

// Flag values as the font table holds them (a 16-bit integer, -1 for true).
inline constexpr std::int16_t kFontFlagFalse = 0;
inline constexpr std::int16_t kFontFlagTrue = -1;

struct FontEntry {
    // Lookup key, upper case; the built-in loaders set it last, from Name.
    std::string Key;
    // -1 for a font read from a TrueType file (its dictionary carries /Widths), 0 otherwise.
    std::int16_t IsTrueType = kFontFlagFalse;
    // Base font name written after /BaseFont, style suffix included ("Arial,Bold").
    std::string Name;
    // Advance width of each byte code of the entry's code page, in thousandths of an em.
    std::array<std::int16_t, 256> Widths{};
    // Line height (ascent plus the magnitude of the descent), thousandths of an em.
    std::int16_t Height = 0;
    // Descent below the baseline, thousandths of an em, negative.
    std::int32_t Descent = 0;
    // Windows charset number the entry was registered for; selects the code page.
    std::int32_t Charset = 0;
    // /Differences array for codes 128 to 255 of the code page, or empty.
    std::string Differences;
};

}  // namespace dw
