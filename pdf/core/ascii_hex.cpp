/*
 * Writes each byte as two upper-case hexadecimal digits, high half first, into a string sized up
 * front to twice the input.
 */
#include "pdf/core/codecs.h"

namespace dw {

std::string EncodeAsciiHex(std::string_view data) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(data.size() * 2, '0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 15];
    }
    return out;
}

}  // namespace dw
