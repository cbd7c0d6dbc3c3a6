// MD5 message digest (RFC 1321). Knows nothing of the Docwright object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

// Inputs this long or longer throw RunError(kErrOverflow): the engine only digests short texts
// (passwords, keys) and keeps the bit count in the low 32 bits of the length field as signed.
inline constexpr std::size_t kMd5MaxInput = 268435455;

// The 16 digest bytes of data, one char per byte, in the standard's order (A, B, C, D, each low
// byte first).
std::string Md5(std::string_view data);

}  // namespace dw
