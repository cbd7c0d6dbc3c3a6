// Colour specifications: the caller's colour texts (names, "#RRGGBB", "%grey", "@c;m;y;k",
// "@r;g;b", pattern aliases with an alternate after "|") and the internal form "#r g b", "%g",
// "@c m y k", an upper-case alias, or empty for no colour. Components follow the number format
// at the given precision.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The three components of the six hexadecimal digits after the first character, separated by
// blanks. Throws RunError (type mismatch) when those characters are missing or not hexadecimal.
std::string HexColorToRgb(std::string_view text, int precision);

// Parses color in place into its specification; alternate receives the alternate colour.
void ParseColor(std::string& color, std::string& alternate, int precision);

}  // namespace dw
