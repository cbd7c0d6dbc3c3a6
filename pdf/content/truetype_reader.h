// Reads what a PDF font dictionary needs from a TrueType font file: the advance widths of the 256
// byte codes of one code page, the global metrics, a bounding box and the full name. The file is
// untrusted: every read is checked against the table it belongs to, and the work done is bounded
// by the file's size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dw {

// Largest font file AddFont reads and embeds: every font is read whole into memory and copied
// into the document, so its size is capped like an image file's, well beyond any real font.
inline constexpr std::int64_t kMaxFontFileBytes = std::int64_t{64} << 20;

// Metrics in thousandths of an em, rounded to the nearest integer (halves to even).
struct TrueTypeMetrics {
    // Full name (name 4) of the Windows platform, English where there is one; only the low byte
    // of each UTF-16 unit is kept, and blanks and NULs are left out.
    std::string FullName;
    // Advance width of each byte code; codes without a character get MissingWidth. A symbolic
    // font's code c takes the glyph that its symbol map has at 0xF000 + c, else at c.
    std::array<std::int16_t, 256> Widths{};
    std::int16_t Ascent = 0;   // usWinAscent
    std::int16_t Descent = 0;  // -usWinDescent
    std::int16_t AvgWidth = 0, MaxWidth = 0;
    std::int16_t MissingWidth = 0;  // advance of glyph 0
    // xMin, yMin, xMax, yMax of the simple glyphs that the codes reach, and of the origin.
    std::array<std::int16_t, 4> BoundingBox{};
    std::uint16_t WeightClass = 0;
    // Degrees, counterclockwise from the vertical, rounded to two decimals.
    float ItalicAngle = 0;
    bool FixedPitch = false;
    // The Windows cmap that was used is the symbol one (encoding 0).
    bool Symbolic = false;
};

// Reads a whole TrueType font file (glyph outlines in "glyf"). codeToUnicode gives the Unicode
// value of each byte code (0 to 8482), or -1 where the code page has no character.
// Throws platform::RunError (invalid data) for a file that is not such a font: another outline
// format or a collection, a missing table, data outside its table, units per em outside 16 to
// 16384, or a metric that does not fit 16 bits once scaled.
TrueTypeMetrics ReadTrueTypeMetrics(std::span<const std::uint8_t> file,
                                    const std::array<std::int32_t, 256>& codeToUnicode);

}  // namespace dw
