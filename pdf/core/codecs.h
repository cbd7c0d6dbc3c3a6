// The stream encoders of the writer and the filter chain that applies them. None of them knows
// the Docwright object.
#pragma once

#include <string>
#include <string_view>

namespace dw {

class DeflateEncoder;

std::string EncodeRunLength(std::string_view data);
// Level 0-3 picks the table limit 511, 1023, 2047 or 4095; other levels are clamped to that range.
std::string EncodeLzw(std::string_view data, int level);
std::string EncodeAscii85(std::string_view data);
// Two upper-case hexadecimal digits per byte, no separator and no end marker.
std::string EncodeAsciiHex(std::string_view data);

// Filter bits: 1 RunLength, 2 Flate, 4 LZW, 8 ASCII85, 16 ASCIIHex.
enum FilterBits : int { kRunLength = 1, kFlate = 2, kLzw = 4, kAscii85 = 8, kAsciiHex = 16 };

// Runs the stages that the filter bits choose, in their order, on data (replaced by the encoded
// bytes), and returns the filter list: the caller's filter text with the name of every stage that
// ran put in front. RunLength, Flate and LZW run only when the caller gave no filter text; LZW
// not under PDF/A. Empty data and the caller's text "none" (data to be written as it is) pass
// no stage at all, so the list is then the caller's text unchanged.
std::string EncodeStages(std::string& data, int filterBits, int level,
                         const std::string& callerFilter, bool pdfA, DeflateEncoder& deflate);

}  // namespace dw
