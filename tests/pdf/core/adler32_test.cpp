#include "pdf/core/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::uint32_t ZlibSum(const std::uint8_t* p, std::size_t n) {
    uLong sum = adler32(0, nullptr, 0);
    while (n > 0) {  // zlib takes at most 4 GB less one at a time
        const std::size_t part = std::min<std::size_t>(n, 1u << 30);
        sum = adler32(sum, p, static_cast<uInt>(part));
        p += part;
        n -= part;
    }
    return static_cast<std::uint32_t>(sum);
}

const std::uint8_t* Bytes(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

TEST(Adler32, KnownValues) {
    for (const auto& k : dw::Adler32Kernels()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.sum(nullptr, 0), 1u);
        EXPECT_EQ(k.sum(Bytes("a"), 1), 0x00620062u);
        EXPECT_EQ(k.sum(Bytes("Wikipedia"), 9), 0x11E60398u);
    }
    EXPECT_EQ(dw::Adler32(Bytes("Wikipedia"), 9), 0x11E60398u);
    EXPECT_STREQ(dw::Adler32Kernels().back().name, "portable");
}

// Every kernel on every length around its chunks and reductions, at every alignment a vector
// load can meet, on random bytes and on bytes that are all 0xFF (the largest sums, where a lane
// or a run too long for its bound would overflow first).
TEST(Adler32, EveryKernelMatchesZlibOnEveryLengthAndAlignment) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    std::vector<std::uint8_t> random(9 * kMiB + 128), full(random.size(), 0xFF);
    std::mt19937 rng(7);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());

    // Short lengths (the vector kernels' steps of 32 and 64 bytes), the SSE2 kernel's folds of its
    // position sums (every 4 KiB) and the portable kernel's runs, at every offset; the vector
    // kernels' reductions (every MiB) and the largest input at a few.
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    for (std::size_t base :
         {std::size_t{4096}, std::size_t{5552}, std::size_t{8192}, 2 * std::size_t{5552}})
        for (std::size_t d = 0; d <= 70; ++d) {
            sizes.push_back(base + d);
            sizes.push_back(base - d - 1);
        }
    std::vector<std::size_t> large;
    for (std::size_t base : {kMiB, 2 * kMiB})
        for (std::size_t n : {base - 64, base - 1, base, base + 1, base + 64}) large.push_back(n);
    large.push_back(9 * kMiB + 65);

    for (const auto& k : dw::Adler32Kernels()) {
        SCOPED_TRACE(k.name);
        for (const std::vector<std::uint8_t>* data : {&random, &full}) {
            int wrong = 0;
            for (std::size_t n : sizes)
                for (std::size_t at = 0; at < 32; ++at) {
                    const std::uint8_t* p = data->data() + at;
                    if (k.sum(p, n) != ZlibSum(p, n) && ++wrong <= 5)
                        ADD_FAILURE() << n << " bytes at offset " << at
                                      << (data == &full ? ", all 0xFF" : ", random");
                }
            for (std::size_t n : large)
                for (std::size_t at : {0, 31}) {
                    const std::uint8_t* p = data->data() + at;
                    if (k.sum(p, n) != ZlibSum(p, n) && ++wrong <= 5)
                        ADD_FAILURE() << n << " bytes at offset " << at
                                      << (data == &full ? ", all 0xFF" : ", random");
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
