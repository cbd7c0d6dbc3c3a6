#include "pdf/core/adler32.h"

#include <algorithm>

namespace dw {

std::uint32_t Adler32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    while (n > 0) {
        std::size_t chunk = std::min<std::size_t>(n, 5552);  // largest run without overflow
        n -= chunk;
        for (; chunk >= 4; chunk -= 4, p += 4) {
            a += p[0];
            b += a;
            a += p[1];
            b += a;
            a += p[2];
            b += a;
            a += p[3];
            b += a;
        }
        for (; chunk > 0; --chunk) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

}  // namespace dw
