// Adler-32 (RFC 1950), the check value that ends a zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dw {

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size);

// One way of computing the sum. Adler32 runs the first that this processor can run; the list
// lets tests check every one and benchmarks time each.
struct Adler32Kernel {
    const char* name;
    std::uint32_t (*sum)(const std::uint8_t* data, std::size_t size);
};

// The kernels this processor can run, the fastest first; the portable one is always last.
std::span<const Adler32Kernel> Adler32Kernels();

}  // namespace dw
