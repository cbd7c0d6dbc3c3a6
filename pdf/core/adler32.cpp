#include "pdf/core/adler32.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dw {

namespace {

constexpr std::uint32_t kBase = 65521;
// The longest run of bytes, all 0xFF, that leaves b, reduced before the run, below 2^32.
constexpr std::size_t kScalarRun = 5552;

// Adds a run of at most kScalarRun bytes to the sums (reduced on entry) and reduces them.
inline void AddBytes(std::uint32_t& a, std::uint32_t& b, const std::uint8_t* p, std::size_t n) {
    for (; n >= 8; n -= 8, p += 8) {
        a += p[0];
        b += a;
        a += p[1];
        b += a;
        a += p[2];
        b += a;
        a += p[3];
        b += a;
        a += p[4];
        b += a;
        a += p[5];
        b += a;
        a += p[6];
        b += a;
        a += p[7];
        b += a;
    }
    for (; n > 0; --n) {
        a += *p++;
        b += a;
    }
    a %= kBase;
    b %= kBase;
}

std::uint32_t SumPortable(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    while (n > 0) {
        const std::size_t run = std::min(n, kScalarRun);
        AddBytes(a, b, p, run);
        p += run;
        n -= run;
    }
    return b << 16 | a;
}

#if defined(__x86_64__)

// Chunks of 64 bytes summed in the vector lanes before the sums are reduced. The weighted sums
// grow by at most 2 x 255 x (32 + 31) x 2 = 64,260 per chunk in each 32-bit lane, so 2^14
// chunks (1 MiB) stay below 2^30; the byte sums and their running totals are kept in 64-bit
// lanes.
constexpr std::size_t kVectorChunks = std::size_t{1} << 14;

[[gnu::target("avx2")]] inline std::uint64_t Sum64(__m256i v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
}

[[gnu::target("avx2")]] inline std::uint64_t Sum32(__m256i v) {
    const __m256i zero = _mm256_setzero_si256();
    return Sum64(_mm256_add_epi64(_mm256_unpacklo_epi32(v, zero), _mm256_unpackhi_epi32(v, zero)));
}

// A chunk of 64 bytes x[0..63] adds S = x[0] + ... + x[63] to a and, to b, 64 times the a it
// found plus 64 x[0] + 63 x[1] + ... + 1 x[63]. The chunk is two vectors of 32 bytes weighted
// 32 down to 1 each; the first vector's missing 32 x S(first) and the 64 times the bytes of the
// earlier chunks are added from the byte sums when the lanes are reduced.
[[gnu::target("avx2")]] std::uint32_t SumAvx2(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    while (n >= 64) {
        const std::size_t chunks = std::min(n / 64, kVectorChunks);
        // The byte sums of each half, and those sums as they stood before each chunk, added up.
        __m256i first = zero, second = zero;
        __m256i earlierFirst = zero, earlierSecond = zero;
        __m256i weighted = zero;
#pragma GCC unroll 2  // two chunks a pass: fewer loop steps per byte
        for (std::size_t k = 0; k < chunks; ++k, p += 64) {
            const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            earlierFirst = _mm256_add_epi64(earlierFirst, first);
            earlierSecond = _mm256_add_epi64(earlierSecond, second);
            first = _mm256_add_epi64(first, _mm256_sad_epu8(x0, zero));
            second = _mm256_add_epi64(second, _mm256_sad_epu8(x1, zero));
            // Pairs of products, at most 255 x 63 each, two vectors' worth: within 16 bits.
            const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(x0, weights),
                                                   _mm256_maddubs_epi16(x1, weights));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(pairs, ones));
        }
        n -= chunks * 64;
        const std::uint64_t sumFirst = Sum64(first), sumSecond = Sum64(second);
        const std::uint64_t earlier = Sum64(_mm256_add_epi64(earlierFirst, earlierSecond));
        b = static_cast<std::uint32_t>(
            (b + std::uint64_t{a} * chunks * 64 + 64 * earlier + 32 * sumFirst + Sum32(weighted)) %
            kBase);
        a = static_cast<std::uint32_t>((a + sumFirst + sumSecond) % kBase);
    }
    AddBytes(a, b, p, n);
    return b << 16 | a;
}

// Steps of 32 bytes. SSE2 has no byte products, so each of the 32 positions keeps the sum of its
// bytes in a 16-bit lane (a vector's even bytes masked, its odd ones shifted down: no shuffles),
// which the weights 32 down to 1 multiply (pmaddwd) once every kSse2Fold steps. pmaddwd reads
// the lanes as signed, so a lane holds at most 128 x 255 = 32,640. A fold adds at most
// (32 + 30 + 31 + 29 + 16 + 14 + 15 + 13) x 32,640, under 6 million, to a 32-bit lane of the
// weighted sum, so 2^15 steps (1 MiB, 256 folds) stay below 2^31; the byte sums and their
// running totals are kept in 64-bit lanes.
constexpr std::size_t kSse2Fold = 128;
constexpr std::size_t kSse2Steps = std::size_t{1} << 15;

// Data beyond the caches arrives faster when its lines are asked for this far ahead, once per
// 64 bytes. The line may lie past the data: a prefetch never faults, and its address is formed
// as an integer, never as a pointer past the end.
constexpr std::uintptr_t kSse2Ahead = 2048;

inline void PrefetchAhead(const std::uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + kSse2Ahead),
                 _MM_HINT_T0);
}

inline std::uint64_t SumLanes64(__m128i v) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// A step of 32 bytes x[0..31] adds S = x[0] + ... + x[31] to a and, to b, 32 times the a it
// found plus 32 x[0] + 31 x[1] + ... + 1 x[31]. The 32 times the bytes of the earlier steps are
// added from the byte sums when the sums are reduced.
std::uint32_t SumSse2(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i weights0 = _mm_setr_epi16(32, 30, 28, 26, 24, 22, 20, 18);
    const __m128i weights1 = _mm_setr_epi16(31, 29, 27, 25, 23, 21, 19, 17);
    const __m128i weights2 = _mm_setr_epi16(16, 14, 12, 10, 8, 6, 4, 2);
    const __m128i weights3 = _mm_setr_epi16(15, 13, 11, 9, 7, 5, 3, 1);
    while (n >= 32) {
        const std::size_t steps = std::min(n / 32, kSse2Steps);
        __m128i sums = zero, earlier = zero, weighted = zero;
        for (std::size_t done = 0; done < steps;) {
            const std::size_t fold = std::min(steps - done, kSse2Fold);
            // The bytes at each of the 32 positions, summed over this fold's steps.
            __m128i at0 = zero, at1 = zero, at2 = zero, at3 = zero;
            const auto step = [&](const std::uint8_t* q) {
                const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
                earlier = _mm_add_epi64(earlier, sums);
                sums = _mm_add_epi64(sums,
                                     _mm_add_epi64(_mm_sad_epu8(x0, zero), _mm_sad_epu8(x1, zero)));
                at0 = _mm_add_epi16(at0, _mm_and_si128(x0, low));
                at1 = _mm_add_epi16(at1, _mm_srli_epi16(x0, 8));
                at2 = _mm_add_epi16(at2, _mm_and_si128(x1, low));
                at3 = _mm_add_epi16(at3, _mm_srli_epi16(x1, 8));
            };
            std::size_t k = 0;
            for (; k + 2 <= fold; k += 2, p += 64) {
                PrefetchAhead(p);
                step(p);
                step(p + 32);
            }
            if (k < fold) {
                step(p);
                p += 32;
            }
            weighted = _mm_add_epi32(
                weighted,
                _mm_add_epi32(
                    _mm_add_epi32(_mm_madd_epi16(at0, weights0), _mm_madd_epi16(at1, weights1)),
                    _mm_add_epi32(_mm_madd_epi16(at2, weights2), _mm_madd_epi16(at3, weights3))));
            done += fold;
        }
        n -= steps * 32;
        // The four 32-bit lanes of the weighted sum, widened to two 64-bit ones.
        const std::uint64_t weightedSum = SumLanes64(
            _mm_add_epi64(_mm_unpacklo_epi32(weighted, zero), _mm_unpackhi_epi32(weighted, zero)));
        const std::uint64_t sum = SumLanes64(sums);
        b = static_cast<std::uint32_t>(
            (b + std::uint64_t{a} * steps * 32 + 32 * SumLanes64(earlier) + weightedSum) % kBase);
        a = static_cast<std::uint32_t>((a + sum) % kBase);
    }
    AddBytes(a, b, p, n);
    return b << 16 | a;
}

#endif

}  // namespace

std::span<const Adler32Kernel> Adler32Kernels() {
    static const std::vector<Adler32Kernel> kernels = [] {
        std::vector<Adler32Kernel> k;
#if defined(__x86_64__)
        if (__builtin_cpu_supports("avx2")) k.push_back({"AVX2", SumAvx2});
        k.push_back({"SSE2", SumSse2});  // every x86-64 has it
#endif
        k.push_back({"portable", SumPortable});
        return k;
    }();
    return kernels;
}

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
    static const auto sum = Adler32Kernels().front().sum;
    return sum(data, size);
}

}  // namespace dw
