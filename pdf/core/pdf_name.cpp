/*
 * Turns caller text into the body of a PDF name byte by byte, escaping each byte NeedsEscape
 * picks. For example, "A B/C" becomes "A#20B#2FC".
 */
#include "pdf/core/pdf_name.h"

namespace dw {

namespace {

bool NeedsEscape(unsigned char c) {
    if (c < 0x21 || c > 0x7E) return true;
    switch (c) {
        case '#': case '(': case ')': case '<': case '>': case '[': case ']':
        case '{': case '}': case '/': case '%':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string PdfName(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '#';
            // The high four bits are written first, then the low four.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace dw
