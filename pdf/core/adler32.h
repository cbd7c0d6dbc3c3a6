// Adler-32 (RFC 1950), the check value that ends a zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dw {

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size);

}  // namespace dw
