// Text and byte utilities shared by the whole engine: they need none of the object's state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

// Replaces up to count occurrences of find in text, searching from the 1-based start position;
// occurrences never overlap and a replacement is never searched again. An empty find, or a count
// of 0 or less, leaves the text unchanged.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement,
                        std::int32_t start = 1, std::int32_t count = 2147483647);

// Splits at every occurrence of the delimiter; an empty text or delimiter gives one element.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

// Big-endian and little-endian integers of width 2 or 4 at position pos of data (0-based).
// Any other width gives 0. Bytes beyond the data throw RunError(kErrSubscript); an unsigned
// four-byte value above 2147483647 throws RunError(kErrOverflow). ReadIntLE is always unsigned.
std::int32_t ReadIntBE(const std::vector<std::uint8_t>& data, std::int64_t pos, int width,
                       bool isUnsigned);
std::int32_t ReadIntLE(const std::vector<std::uint8_t>& data, std::int64_t pos, int width);

// Pairs of hexadecimal digits, either case, to bytes; a non-digit counts as 0, a lone last digit
// is dropped.
std::vector<std::uint8_t> HexToBytes(std::string_view hex);

// The escapes of a PDF literal string: backslash, both parentheses, CR as \r and LF as \n.
std::string EscapeLiteral(std::string_view text);
// Appends EscapeLiteral(text) to out.
void AppendEscapedLiteral(std::string& out, std::string_view text);

// The bytes of a PDF text string holding a Windows-1252 text: PDFDocEncoding when every character
// has a code there (plain ASCII and most of 1252 keep their bytes), else UTF-16BE after its
// byte-order mark. Codes that 1252 leaves undefined stand for the C1 controls of the same value.
// NUL, DEL and the control codes other than tab, LF and CR have no code there, and a text whose
// encoded bytes would begin as a byte-order mark does (FE FF, FF FE, EF BB BF) would be read in
// another encoding: both go as UTF-16BE.
std::string PdfTextBytes(std::string_view ansi);
// The Unicode value of a PDFDocEncoding code, -1 where the encoding has none.
std::int32_t PdfDocToUnicode(unsigned char code);
// The Unicode value of a Windows-1252 code, as text strings carry it: the five codes that 1252
// leaves undefined keep their value (C1 controls).
std::int32_t AnsiToUnicode(unsigned char code);
// The Windows-1252 code of a Unicode value, -1 where 1252 has none.
std::int32_t AnsiFromUnicode(std::int32_t unicode);

inline const char* BoolText(bool b) { return b ? "true" : "false"; }

}  // namespace dw
