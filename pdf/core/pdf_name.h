// PDF name objects made from caller texts (font families, aliases): the bytes after the "/".
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The text as the body of a PDF name: "#" and two upper-case hexadecimal digits for "#", the
// delimiters ()<>[]{}/%, blanks and every byte outside 0x21-0x7E; other bytes unchanged.
std::string PdfName(std::string_view text);

}  // namespace dw
