// The width of a run of text in one font and size under the current text state. Every measure
// of the engine goes through FromSums, so a width built up character by character rounds exactly
// as the whole run measured at once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dw {

struct TextMeasure {
    // Advance widths of the font's 256 byte codes, thousandths of an em.
    const std::array<std::int16_t, 256>* Widths = nullptr;
    float Size = 0;  // points
    float CharSpacing = 0, WordSpacing = 0;  // points
    float Scaling = 100;  // percent
    float Scale = 1;  // points per user unit

    // The width in user units of a run whose widths add up to sum, holding blanks blanks among
    // chars characters.
    float FromSums(std::int64_t sum, std::int64_t blanks, std::int64_t chars) const {
        const float w = static_cast<float>(sum) * Size / 1000.0f +
                        static_cast<float>(blanks) * WordSpacing +
                        static_cast<float>(chars) * CharSpacing;
        return w * Scaling / 100.0f / Scale;
    }
    std::int32_t CodeWidth(char c) const { return (*Widths)[static_cast<unsigned char>(c)]; }
    float Width(std::string_view text) const {
        std::int64_t sum = 0, blanks = 0;
        for (char c : text) {
            sum += CodeWidth(c);
            blanks += c == ' ';
        }
        return FromSums(sum, blanks, static_cast<std::int64_t>(text.size()));
    }
};

}  // namespace dw
