#include <cstdint>

#include "pdf/core/codecs.h"

namespace dw {

// Base-85 groups of four bytes, "z" for a full group of zeros, a short last group as n + 1
// characters, then the "~>" end marker; no start marker and no line breaks.
std::string EncodeAscii85(std::string_view data) {
    std::string out;
    out.reserve(data.size() / 4 * 5 + 7);
    const std::size_t n = data.size();
    for (std::size_t i = 0; i < n; i += 4) {
        const std::size_t take = n - i < 4 ? n - i : 4;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t b = k < take ? static_cast<unsigned char>(data[i + k]) : 0;
            value = (value << 8) | b;
        }
        if (take == 4 && value == 0) {
            out.push_back('z');
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        out.append(digits, take + 1);
    }
    out += "~>";
    return out;
}

}  // namespace dw
