#include "pdf/core/deflate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "pdf/core/adler32.h"

namespace dw {

namespace {

// Words are read and written in little-endian order (match lengths, bit output).
static_assert(std::endian::native == std::endian::little);

// One row per level: the match length that ends a search, the length below which the next
// position is tried too, and how many positions each three-byte prefix keeps. (A first search
// to a shorter length and its continuation find what one search to this length finds, so that
// shorter length has no part here.)
struct LevelRow {
    int target, lookahead, chainLimit;
};
constexpr LevelRow kLevels[] = {
    {4, 16, 16},    {16, 32, 32},     {16, 128, 128},
    {32, 128, 256}, {128, 258, 1024}, {258, 258, 4096},
};
constexpr int kMaxLevel = 5;
// The stream length from which levels with chain limits below 256 keep ranks.
constexpr std::size_t kRankedFrom = 8192;
// The chain limit and the stream length from which ranked streams also chain sixteen-byte
// prefixes: below them the walks are too short to pay for the chain's upkeep.
constexpr int kSixteenFrom = 1024;
constexpr std::size_t kSixteenFromBytes = 65536;

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr int kMaxDistance = 32767;
constexpr int kMaxMatch = 258;
constexpr std::size_t kStoredPiece = 65535;

using HuffCode = DeflateEncoder::HuffCode;

std::uint16_t Reverse(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return static_cast<std::uint16_t>(r);
}

// Canonical codes (RFC 1951 section 3.2.2) for every symbol whose length is not 0; lengths are
// at most 15 here.
void AssignCanonical(HuffCode* codes, int n) {
    std::uint32_t count[17] = {}, next[17] = {};
    for (int s = 0; s < n; ++s)
        if (codes[s].length) ++count[codes[s].length];
    std::uint32_t code = 0;
    for (int bits = 2; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        HuffCode& c = codes[s];
        if (!c.length) continue;
        c.code = static_cast<std::uint16_t>(next[c.length]++);
        c.reversed = Reverse(c.code, c.length);
    }
}

// Walks code lengths the way a dynamic block header sends them, with the repeat symbols 16
// (previous length 3-6 times), 17 (zero 3-10 times) and 18 (zero 11-138 times). emit(symbol,
// extra value, extra bit count).
template <class Emit>
void WalkTree(const HuffCode* codes, int last, Emit emit) {
    int previous = -1, count = 0;
    int next = codes[0].length;
    int longest = next == 0 ? 138 : 7, shortest = next == 0 ? 3 : 4;
    for (int i = 0; i <= last; ++i) {
        const int current = next;
        next = i + 1 <= last ? codes[i + 1].length : -1;
        ++count;
        if (count < longest && current == next) continue;
        if (count < shortest) {
            for (int k = 0; k < count; ++k) emit(current, 0, 0);
        } else if (current != 0) {
            if (current != previous) {
                emit(current, 0, 0);
                --count;
            }
            emit(16, count - 3, 2);
        } else if (count <= 10) {
            emit(17, count - 3, 3);
        } else {
            emit(18, count - 11, 7);
        }
        count = 0;
        previous = current;
        if (next == 0) {
            longest = 138, shortest = 3;
        } else if (current == next) {
            longest = 6, shortest = 3;
        } else {
            longest = 7, shortest = 4;
        }
    }
}

int LastUsed(const HuffCode* codes, int last) {
    while (last > 0 && codes[last].length == 0) --last;
    return last;
}

// Bits leave least significant first. Add only gathers them in a 64-bit buffer; Flush stores the
// whole buffer and moves on by its complete bytes, so it needs eight bytes of room past the last
// byte written and at most 56 bits may wait between flushes (seven left over plus 49 added).
class BitSink {
  public:
    explicit BitSink(char* out) : out_(out) {}
    void Add(std::uint32_t value, int count) {
        buffer_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += count;
    }
    void AddCode(const HuffCode& c) { Add(c.reversed, c.length); }
    void Flush() {
        std::memcpy(out_, &buffer_, 8);  // little-endian: low byte first
        out_ += count_ >> 3;
        buffer_ >>= count_ & ~7;
        count_ &= 7;
    }
    void Bits(std::uint32_t value, int count) {
        Add(value, count);
        Flush();
    }
    void Code(const HuffCode& c) { Bits(c.reversed, c.length); }
    // Writes the waiting bits, the last byte padded with zero bits.
    void Align() {
        if (count_ > 0) *out_++ = static_cast<char>(buffer_);
        buffer_ = 0;
        count_ = 0;
    }
    void Byte(std::uint8_t b) { *out_++ = static_cast<char>(b); }
    void Raw(const std::uint8_t* p, std::size_t n) {
        std::memcpy(out_, p, n);
        out_ += n;
    }
    char* Position() const { return out_; }

  private:
    char* out_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

}  // namespace

void DeflateEncoder::PrepareTables() {
    for (int length = 3, c = 0; length <= kMaxMatch; ++length) {
        while (c < 28 && kLengthBase[c + 1] <= length) ++c;
        lengthCode_[length] = static_cast<std::uint8_t>(c);
    }
    // Distances up to 256 directly, longer ones by (distance - 1) / 128: every code from 16 on
    // starts at a multiple of 128 plus 1.
    for (int d = 1, c = 0; d <= 32768; ++d) {
        while (c < 29 && kDistanceBase[c + 1] <= d) ++c;
        if (d <= 256)
            distanceCode_[d - 1] = static_cast<std::uint8_t>(c);
        else
            distanceCode_[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(c);
    }
    for (int s = 0; s < 288; ++s)
        fixedLiteral_[s].length = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (auto& c : fixedDistance_) c.length = 5;
    AssignCanonical(fixedLiteral_.data(), 288);
    AssignCanonical(fixedDistance_.data(), 30);
    prepared_ = true;
}

bool DeflateEncoder::BuildCodeLengths(std::vector<HuffCode>& codes,
                                      const std::vector<std::uint64_t>& frequencies, int last,
                                      int bitLimit) {
    if (last < 0 || last >= kMaxSymbols || static_cast<std::size_t>(last) >= frequencies.size())
        return false;
    codes.assign(last + 1, HuffCode{});
    return BuildCodes(codes.data(), frequencies.data(), last, bitLimit);
}

bool DeflateEncoder::BuildCodes(HuffCode* codes, const std::uint64_t* frequencies, int last,
                                int bitLimit) {
    const int n = last + 1;
    std::uint64_t weight[kMaxSymbols];
    int used = 0;
    for (int s = 0; s < n; ++s) {
        weight[s] = frequencies[s];
        used += weight[s] != 0;
        codes[s] = HuffCode{};
    }
    if (used == 0) return false;
    if (used == 1) {
        for (int s = 0; s < n; ++s) {
            if (weight[s] == 0) {
                weight[s] = 1;
                break;
            }
        }
    }

    // Merge the two lightest trees until one is left; among equal weights the higher symbol
    // index counts as lighter, and the merged tree keeps the index of the lighter one.
    // A tree is one number: weight above, 511 - index below, so the smallest number is the
    // lightest tree and among equal weights the one with the highest index. Weights stay far
    // below 2^54 (they count symbols of one stream).
    auto key = [](std::uint64_t weight, int index) {
        return (weight << 9) | static_cast<std::uint64_t>(511 - index);
    };
    // Leaves sorted once; merged trees come out no lighter than the ones before them, so they
    // queue up in order too (kept sorted among equal weights), and the lightest tree is always
    // at the front of one of the two queues.
    std::uint64_t leaves[kMaxSymbols], merged[kMaxSymbols];
    int leafCount = 0, leafFront = 0, mergedFront = 0, mergedEnd = 0;
    int node[kMaxSymbols], parent[2 * kMaxSymbols];
    for (int s = 0; s < n; ++s) {
        node[s] = s;
        parent[s] = -1;
        if (weight[s]) leaves[leafCount++] = key(weight[s], s);
    }
    std::sort(leaves, leaves + leafCount);
    auto lightest = [&]() {
        if (mergedFront < mergedEnd &&
            (leafFront == leafCount || merged[mergedFront] < leaves[leafFront]))
            return merged[mergedFront++];
        return leaves[leafFront++];
    };
    int nextNode = n;
    for (int trees = leafCount; trees > 1; --trees) {
        const std::uint64_t e = lightest();
        const std::uint64_t h = lightest();
        const int ei = 511 - static_cast<int>(e & 511), hi = 511 - static_cast<int>(h & 511);
        parent[nextNode] = -1;
        parent[node[ei]] = parent[node[hi]] = nextNode;
        node[ei] = nextNode++;
        const std::uint64_t tree = key((e >> 9) + (h >> 9), ei);
        int at = mergedEnd++;
        for (; at > mergedFront && merged[at - 1] > tree; --at) merged[at] = merged[at - 1];
        merged[at] = tree;
    }
    // Parents are numbered after their children, so one downward sweep gives every depth.
    int depth[2 * kMaxSymbols];
    int longest = 0;
    for (int v = nextNode - 1; v >= 0; --v) {
        depth[v] = parent[v] >= 0 ? depth[parent[v]] + 1 : 0;
        if (v < n && weight[v]) longest = std::max(longest, depth[v]);
    }

    if (longest <= bitLimit) {
        for (int s = 0; s < n; ++s)
            if (weight[s]) codes[s].length = static_cast<std::uint16_t>(depth[s]);
        AssignCanonical(codes, n);
        return true;
    }
    // Count tables sized for the actual depth: skewed weights can go far past the limit.
    std::vector<int> count(longest + 2, 0);
    for (int s = 0; s < n; ++s)
        if (weight[s]) ++count[depth[s]];
    for (int length = longest; length > bitLimit; --length) {
        while (count[length] > 0) {
            int j = length - 2;
            while (j >= 1 && count[j] == 0) --j;
            count[length] -= 2;
            count[length - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    // Hand the limited lengths out again, shortest first, in the order of the first lengths.
    int length = 1;
    for (int first = 1; first <= longest; ++first) {
        for (int s = 0; s < n; ++s) {
            if (!weight[s] || depth[s] != first) continue;
            while (length < bitLimit && count[length] <= 0) ++length;
            --count[length];
            codes[s].length = static_cast<std::uint16_t>(length);
        }
    }
    AssignCanonical(codes, n);
    return true;
}

namespace {

// The match finder: chains of earlier positions per hash of three bytes, newest first, of which
// only those with the same three bytes count. A search examines at most chainLimit of them,
// which is what a prefix that keeps only its newest chainLimit positions offers.
struct Finder {
    static constexpr std::size_t kNone = ~std::size_t{0};

    const std::uint8_t* data;
    std::size_t last;  // index of the last input byte
    std::uint32_t base;
    std::uint32_t* head;
    std::uint16_t* previous;
    std::uint32_t* head4;
    std::uint16_t* previous4;
    int shift;
    int chainLimit;
    std::size_t matchLength = 2, matchPosition = 0;
    std::size_t cursor = kNone;  // the next candidate of a ranked walk
    // Ranked searches: every position's rank among the positions with the same three bytes (each
    // one more than its newest predecessor), so that a walk over the four-byte chain knows how
    // many three-byte candidates the chain limit has let pass without visiting them.
    bool deep = false;
    std::uint16_t* rank3 = nullptr;
    std::uint16_t rankOfHere = 0;  // the rank the searched position would get
    std::size_t below = 0;         // candidates at or above this were seen already
    // Ranked searches also chain positions by their first eight bytes: once a match of eight or
    // more is in hand, only candidates that share eight bytes can beat it, and those are on this
    // chain.
    std::uint32_t* head8 = nullptr;
    std::uint16_t* previous8 = nullptr;
    // And, where searches go past sixteen bytes, by their first sixteen, for the same reason:
    // in repetitive content most candidates share eight bytes, few share sixteen.
    std::uint32_t* head16 = nullptr;
    std::uint16_t* previous16 = nullptr;
    int cursorOn = 4;  // the chain the cursor walks: by four, eight or sixteen bytes

    // Bytes that agree from offset 3 on (the first three agree by construction), up to limit.
    static std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b,
                                    std::size_t limit) {
        std::size_t len = 3;
        while (len + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) return len + (static_cast<std::size_t>(__builtin_ctzll(x ^ y)) >> 3);
            len += 8;
        }
        while (len < limit && a[len] == b[len]) ++len;
        return len;
    }

    static std::uint32_t Load32(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    std::uint32_t Hash4(std::size_t p) const { return (Load32(data + p) * 2654435761u) >> shift; }
    static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    std::uint32_t Hash8(std::size_t p) const {
        return static_cast<std::uint32_t>((Load64(data + p) * 0x9E3779B97F4A7C15ull) >> 32) >>
               shift;
    }
    std::uint32_t Hash16(std::size_t p) const {
        const std::uint64_t mixed =
            Load64(data + p) ^ (Load64(data + p + 8) * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::uint32_t>((mixed * 0x9E3779B97F4A7C15ull) >> 32) >> shift;
    }

    static void Link(std::uint32_t* heads, std::uint16_t* links, std::uint32_t h,
                     std::uint32_t base, std::size_t p) {
        // Stale stamps lie more than a window below base, so they read as out of reach too.
        const std::uint32_t back = base + static_cast<std::uint32_t>(p) - heads[h];
        links[p & (DeflateEncoder::kRingSize - 1)] =
            static_cast<std::uint16_t>(back <= static_cast<std::uint32_t>(kMaxDistance) ? back : 0);
        heads[h] = base + static_cast<std::uint32_t>(p);
    }

    // The first three bytes at p in the low bytes of a word; a fourth byte is there to load
    // everywhere but at the last three positions.
    std::uint32_t Three(std::size_t p) const {
        if (p + 3 <= last) return Load32(data + p) & 0xFFFFFF;
        return data[p] | (std::uint32_t{data[p + 1]} << 8) | (std::uint32_t{data[p + 2]} << 16);
    }
    std::uint32_t Hash(std::size_t p) const { return (Three(p) * 2654435761u) >> shift; }

    // Earlier positions c always have a fourth byte to load (c + 3 <= p + 2).
    bool SameThree(std::size_t c, std::uint32_t three) const {
        return (Load32(data + c) & 0xFFFFFF) == three;
    }

    // The newest earlier position within reach with the same three bytes as p, or none.
    std::size_t NewestSame(std::size_t p, std::uint32_t h) const {
        const std::uint32_t three = Three(p);
        for (std::size_t c = NewestOf(head[h]); c != kNone;) {
            if (p - c > static_cast<std::size_t>(kMaxDistance)) break;
            if (SameThree(c, three)) return c;
            const std::uint16_t delta = previous[c & (DeflateEncoder::kRingSize - 1)];
            c = delta ? c - delta : kNone;
        }
        return kNone;
    }

    // How far ahead of the position being indexed its hash heads are fetched into cache: the
    // heads of a long stream spread over more than the core's cache, and indexing a covered
    // position takes only a few dozen cycles.
    static constexpr std::size_t kFetchAhead = 8;

    void Insert(std::size_t p) {
        if (deep) {
            if (const std::size_t a = p + kFetchAhead; a + 7 <= last) {
                __builtin_prefetch(head + Hash(a), 1);
                __builtin_prefetch(head4 + Hash4(a), 1);
                __builtin_prefetch(head8 + Hash8(a), 1);
                if (head16 && a + 15 <= last) __builtin_prefetch(head16 + Hash16(a), 1);
            }
            const std::uint32_t h = Hash(p);
            const std::size_t same = NewestSame(p, h);
            rank3[p & (DeflateEncoder::kRingSize - 1)] =
                same == kNone
                    ? 0
                    : static_cast<std::uint16_t>(rank3[same & (DeflateEncoder::kRingSize - 1)] + 1);
            Link(head, previous, h, base, p);
            if (p + 3 <= last) Link(head4, previous4, Hash4(p), base, p);
            if (p + 7 <= last) Link(head8, previous8, Hash8(p), base, p);
            if (head16 && p + 15 <= last) Link(head16, previous16, Hash16(p), base, p);
            return;
        }
        Link(head, previous, Hash(p), base, p);
        // Only searches below the chain limit use the four-byte chain.
        if (p + 3 <= last && p < static_cast<std::size_t>(chainLimit))
            Link(head4, previous4, Hash4(p), base, p);
    }

    // Leaves in matchLength the longest match at p that is longer than floor (floor itself when
    // there is none), the newest candidate among equals, stopping at target. Only a result above
    // floor matters to the caller, so candidates that cannot beat it are passed over cheaply.
    [[gnu::always_inline]] inline void Longest(std::size_t p, std::size_t target,
                                               std::size_t floor) {
        const std::size_t maxLength = std::min<std::size_t>(kMaxMatch, last - p);
        std::size_t best = floor;
        matchLength = best;
        if (best >= maxLength) return;  // nothing here can be longer
        // Fewer earlier positions than the chain limit: the limit cannot cut the walk short, so
        // candidates need not be counted, and once four bytes must match, the four-byte chain
        // offers exactly the candidates that can.
        const bool counted = p >= static_cast<std::size_t>(chainLimit);
        if (counted && deep)
            return head16 ? LongestRanked<true>(p, target, maxLength)
                          : LongestRanked<false>(p, target, maxLength);
        // A search that is content with three bytes looks for four or more first: a match of
        // exactly three only counts when there is none, and then it is the newest one.
        const bool probe = !counted && best < 3 && maxLength >= 4;
        if (probe) best = 3;
        int examined = 0;
        bool cursorIn4 = !counted && best >= 3;  // the walk is on the four-byte chain
        std::size_t next = NewestOf(cursorIn4 ? head4[Hash4(p)] : head[Hash(p)]);
        const std::uint8_t* const here = data + p;
        const std::uint32_t three = Three(p);
        while (next != kNone) {
            const std::size_t c = next;
            if (p - c > static_cast<std::size_t>(kMaxDistance)) break;
            const std::uint8_t* const there = data + c;
            if (cursorIn4) {
                const std::uint16_t delta = previous4[c & (DeflateEncoder::kRingSize - 1)];
                next = delta ? c - delta : kNone;
                // The word that ends at the best length first: a candidate must agree there to
                // beat it (the best is at least three here).
                if (((Load32(there + best - 3) ^ Load32(here + best - 3)) |
                     (Load32(there) ^ Load32(here))) != 0)
                    continue;
            } else {
                const std::uint16_t delta = previous[c & (DeflateEncoder::kRingSize - 1)];
                next = delta ? c - delta : kNone;
                if (counted) {
                    if (!SameThree(c, three)) continue;  // another prefix with the same hash
                    if (++examined >= chainLimit) next = kNone;
                    if (best >= 3 ? Load32(there + best - 3) != Load32(here + best - 3)
                                  : there[best] != here[best])
                        continue;
                } else {
                    // Only a candidate that also matches at the best length so far can beat it.
                    if (there[best] != here[best] || !SameThree(c, three)) continue;
                }
            }
            const std::size_t len = CommonLength(there, here, maxLength);
            if (len > best) {
                best = len;
                matchPosition = c;
                if (!counted && !cursorIn4 && best >= 4) {
                    // From here on only longer matches count: c heads the four-byte walk.
                    const std::uint16_t delta = previous4[c & (DeflateEncoder::kRingSize - 1)];
                    next = delta ? c - delta : kNone;
                    cursorIn4 = true;
                }
                if (best >= target || best >= maxLength) break;
            }
        }
        if (probe && best == 3) {
            best = 2;
            const std::size_t c = NewestSame(p, Hash(p));
            if (c != kNone) {
                best = 3;
                matchPosition = c;
            }
        }
        matchLength = best;
    }

    // The counted search of a ranked stream: the same candidates in the same order as a walk of
    // the three-byte chain, but over the four-byte chain. A candidate that matches only three
    // bytes cannot beat a match of three, so it is passed over; ranks tell how many of them the
    // chain limit counted meanwhile. The newest candidate, which beats a floor below three with
    // any length, is taken from the three-byte chain.
    template <bool kWide>
    void LongestRanked(std::size_t p, std::size_t target, std::size_t maxLength) {
        constexpr std::size_t kRing = DeflateEncoder::kRingSize - 1;
        std::size_t best = matchLength;
        const std::uint8_t* const here = data + p;
        cursor = kNone;
        cursorOn = 4;
        below = p;
        const std::size_t first = NewestSame(p, Hash(p));
        if (first == kNone) return;
        rankOfHere = static_cast<std::uint16_t>(rank3[first & kRing] + 1);
        if (best < 3) {
            best = CommonLength(data + first, here, maxLength);
            matchPosition = first;
            below = first;
            matchLength = best;
        }
        if (kWide && best >= 15 && maxLength >= 16) {
            cursor = NewestOf(head16[Hash16(p)]);
            cursorOn = 16;
        } else if (best >= 7 && maxLength >= 8) {
            cursor = NewestOf(head8[Hash8(p)]);
            cursorOn = 8;
        } else if (maxLength >= 8 && target > 8) {
            // A search that goes past eight bytes looks for eight first: when one of these
            // candidates matches, none that matches fewer bytes can beat it, and the walk
            // over four bytes is saved. Only when none does are the shorter ones walked.
            cursor = NewestOf(head8[Hash8(p)]);
            cursorOn = 8;
            const std::size_t eight =
                Walk<8, kWide>(p, target, maxLength, std::max<std::size_t>(best, 7));
            if (eight > 7) {
                best = eight;  // the walk goes on only if it moved to the wider chain
            } else {
                cursor = NewestOf(head4[Hash4(p)]);
                cursorOn = 4;
            }
        } else if (maxLength >= 4) {
            cursor = NewestOf(head4[Hash4(p)]);
        }
        matchLength = Continue<kWide>(p, target, maxLength, best);
    }

    // The ranked walk from the cursor on, over whichever chains it moves to.
    template <bool kWide>
    [[gnu::always_inline]] inline std::size_t Continue(std::size_t p, std::size_t target,
                                                       std::size_t maxLength, std::size_t best) {
        while (cursor != kNone && best < target && best < maxLength) {
            const int on = cursorOn;
            best = on == 4             ? Walk<4, kWide>(p, target, maxLength, best)
                   : !kWide || on == 8 ? Walk<8, kWide>(p, target, maxLength, best)
                                       : Walk<16, kWide>(p, target, maxLength, best);
            if (cursorOn == on) break;
        }
        return best;
    }

    // One stretch of the ranked walk, over the chain of kWidth-byte prefixes. Once the best match
    // reaches twice the width, only candidates that share that many bytes can beat it: the walk
    // moves to the wider chain, at the candidate it stands on, and returns with cursorOn set and
    // the cursor on that chain.
    template <int kWidth, bool kWide>
    [[gnu::always_inline]] inline std::size_t Walk(std::size_t p, std::size_t target,
                                                   std::size_t maxLength, std::size_t best) {
        constexpr std::size_t kRing = DeflateEncoder::kRingSize - 1;
        const std::uint8_t* const here = data + p;
        const std::uint8_t* const bytes = data;
        const std::uint64_t key = kWidth == 4 ? Load32(here) : Load64(here);
        const std::uint64_t key2 = kWidth == 16 ? Load64(here + 8) : 0;
        const std::uint16_t* const links = kWidth == 4   ? previous4
                                           : kWidth == 8 ? previous8
                                                         : previous16;
        std::uint16_t* const wider = kWidth == 4 ? previous8 : previous16;
        const std::uint16_t* const ranks = rank3;
        const std::size_t seen = below;
        const std::uint16_t rankHere = rankOfHere;
        const int limit = chainLimit;
        // The walk keeps its state in locals and hands the cursor back once at the end: stores to
        // the members on every step would keep them in memory.
        std::size_t next = cursor;
        std::size_t found = matchPosition;
        while (next != kNone) {
            const std::size_t c = next;
            if (p - c > static_cast<std::size_t>(kMaxDistance)) {
                next = kNone;
                break;
            }
            const std::uint16_t delta = links[c & kRing];
            next = delta ? c - delta : kNone;
            if (c >= seen) continue;
            if constexpr (kWidth == 4) {
                if (Load32(bytes + c) != key) continue;
            } else if constexpr (kWidth == 8) {
                if (Load64(bytes + c) != key) continue;
            } else {
                if (((Load64(bytes + c) ^ key) | (Load64(bytes + c + 8) ^ key2)) != 0) continue;
            }
            const int counted = static_cast<std::uint16_t>(rankHere - ranks[c & kRing]);
            if (counted > limit) {
                next = kNone;
                break;
            }
            if (counted == limit) next = kNone;
            // Only a candidate that agrees up to and including the byte at the best length can
            // beat it: check the word that ends there first.
            if (kWidth == 4 ? Load32(bytes + c + best - 3) != Load32(here + best - 3)
                            : Load64(bytes + c + best - 7) != Load64(here + best - 7))
                continue;
            const std::size_t len = CommonLength(bytes + c, here, maxLength);
            if (len > best) {
                best = len;
                found = c;
                if (best >= target || best >= maxLength) break;
                if ((kWidth == 4 || (kWide && kWidth == 8)) && best >= 2 * kWidth &&
                    next != kNone) {
                    const std::uint16_t d = wider[c & kRing];
                    next = d ? c - d : kNone;
                    cursorOn = 2 * kWidth;
                    break;
                }
            }
        }
        cursor = next;
        matchPosition = found;
        return best;
    }

    // The position a head stamp stands for; none for a stamp of an earlier stream.
    std::size_t NewestOf(std::uint32_t h) const {
        return h >= base ? static_cast<std::size_t>(h - base) : kNone;
    }
};

}  // namespace

void DeflateEncoder::FirstPass(const std::uint8_t* data, std::size_t n, int level) {
    const LevelRow& row = kLevels[level];
    literalFreq_.fill(0);
    distanceFreq_.fill(0);
    const std::size_t need = n + n / 2 + 16;
    if (tokens_.size() < need) tokens_.resize(need);
    if (head_.empty()) {
        head_.assign(std::size_t{1} << kHashBits, 0);
        previous_.assign(kRingSize, 0);
        head4_.assign(std::size_t{1} << kHashBits, 0);
        previous4_.assign(kRingSize, 0);
    }
    // Positions of this stream are stored as base_ + position; anything below base_ is stale.
    // Streams too long for 32-bit positions are written without matches.
    const bool searching = n < 0x7FFFFFFF;
    if (searching && std::uint64_t{base_} + n + 1 + kRingSize > 0xFFFFFFFFu) {
        std::fill(head_.begin(), head_.end(), 0);
        std::fill(head4_.begin(), head4_.end(), 0);
        std::fill(head8_.begin(), head8_.end(), 0);
        std::fill(head16_.begin(), head16_.end(), 0);
        base_ = kRingSize;
    }
    Finder finder{data,          n ? n - 1 : 0,     base_, head_.data(),  previous_.data(),
                  head4_.data(), previous4_.data(), 0,     row.chainLimit};
    // Counted searches walk the four- and eight-byte chains with ranks. Streams too short for the
    // chain limit to count gain nothing from keeping them, and at the shallow levels a page-sized
    // stream's short chains cost less to walk than the ranks cost to keep.
    if (n > static_cast<std::size_t>(row.chainLimit) &&
        (row.chainLimit >= 256 || n >= kRankedFrom)) {
        if (rank3_.empty()) {
            rank3_.assign(kRingSize, 0);
            head8_.assign(std::size_t{1} << kHashBits, 0);
            previous8_.assign(kRingSize, 0);
        }
        finder.head8 = head8_.data();
        finder.previous8 = previous8_.data();
        finder.deep = true;
        finder.rank3 = rank3_.data();
        if (row.chainLimit >= kSixteenFrom && n >= kSixteenFromBytes) {
            if (head16_.empty()) {
                head16_.assign(std::size_t{1} << kHashBits, 0);
                previous16_.assign(kRingSize, 0);
            }
            finder.head16 = head16_.data();
            finder.previous16 = previous16_.data();
        }
    }
    // A small stream spreads over a small part of the table, which stays in cache.
    int bits = 10;
    while (bits < kHashBits && (std::size_t{1} << bits) < 2 * n) ++bits;
    finder.shift = 32 - bits;
    if (searching) base_ += static_cast<std::uint32_t>(n + 1 + kRingSize);
    tokenCount_ = 0;
    if (n == 0) return;

    std::uint8_t* const tokens = tokens_.data();
    std::size_t tc = 0;
    bool runOpen = false;
    std::size_t runIndex = 0;
    std::uint8_t runLength = 0;
    auto literal = [&](std::size_t p) {
        if (runOpen && runLength == 127) {
            tokens[runIndex] = 127;
            runOpen = false;
        }
        if (!runOpen) {
            runIndex = tc;
            tokens[tc++] = 0;
            runOpen = true;
            runLength = 0;
        }
        tokens[tc++] = data[p];
        ++literalFreq_[data[p]];
        ++runLength;
    };

    std::size_t p = 0;
    const std::size_t last = n - 1;
    const std::size_t target = row.target;
    const std::size_t lookahead = row.lookahead;
    while (searching && p + 3 <= last) {
        // The newest of the candidates that reach the target, else the newest of the longest.
        finder.Longest(p, target, 2);
        std::size_t matchLength = finder.matchLength, matchPosition = finder.matchPosition;
        if (matchLength >= 3 && matchLength < lookahead) {
            finder.Longest(p + 1, lookahead, matchLength);
            if (finder.matchLength > matchLength) {
                finder.Insert(p);
                literal(p);
                ++p;
                matchLength = finder.matchLength, matchPosition = finder.matchPosition;
            }
        }
        // A short match far back costs more bits than its three literals.
        if (matchLength == 3 && p - matchPosition > 4096) matchLength = 2;
        if (matchLength < 3) {
            finder.Insert(p);
            literal(p);
            ++p;
            continue;
        }
        if (runOpen) {
            tokens[runIndex] = runLength;
            runOpen = false;
        }
        const std::size_t distance = p - matchPosition;
        tokens[tc++] = 128;
        tokens[tc++] = static_cast<std::uint8_t>(distance >> 8);
        tokens[tc++] = static_cast<std::uint8_t>(distance & 255);
        tokens[tc++] = static_cast<std::uint8_t>(matchLength - 3);
        ++distanceFreq_[distance <= 256 ? distanceCode_[distance - 1]
                                        : distanceCode_[256 + ((distance - 1) >> 7)]];
        ++literalFreq_[257 + lengthCode_[matchLength]];
        for (std::size_t q = p; q < p + matchLength; ++q) {
            finder.Insert(q);
            if (q == n - 3) break;
        }
        p += matchLength;
    }
    while (p < n) literal(p++);
    if (runOpen) tokens[runIndex] = runLength;
    tokens[tc++] = 0;
    literalFreq_[256] = 1;
    tokenCount_ = tc;
}

std::string DeflateEncoder::Encode(std::string_view input, int level) {
    if (!prepared_) PrepareTables();
    level = std::clamp(level, 0, kMaxLevel);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    const std::size_t n = input.size();
    FirstPass(data, n, level);

    // Size of each block kind, in bytes.
    const std::uint64_t storedSize = n + 5;
    std::uint64_t fixedBits = 0;
    for (int s = 0; s < 288; ++s)
        fixedBits += literalFreq_[s] *
                     (fixedLiteral_[s].length + (s >= 257 && s < 286 ? kLengthExtra[s - 257] : 0));
    for (int d = 0; d < 30; ++d) fixedBits += distanceFreq_[d] * (5 + kDistanceExtra[d]);
    const std::uint64_t fixedSize = (fixedBits + 3) / 8 + 1;

    HuffCode literalCodes[288], distanceCodes[30], lengthCodes[19];
    std::uint64_t dynamicSize = std::uint64_t{1} << 30;
    int codeLengthLast = 0;
    {
        const bool literalsOk = BuildCodes(literalCodes, literalFreq_.data(), 287, 15);
        const bool distancesOk = BuildCodes(distanceCodes, distanceFreq_.data(), 29, 15);
        if (literalsOk && distancesOk) {
            std::uint64_t bits = 0;
            for (int s = 0; s < 288; ++s)
                bits += literalFreq_[s] * (literalCodes[s].length +
                                           (s >= 257 && s < 286 ? kLengthExtra[s - 257] : 0));
            for (int d = 0; d < 30; ++d)
                bits += distanceFreq_[d] * (distanceCodes[d].length + kDistanceExtra[d]);
            std::uint64_t cf[19] = {};
            auto count = [&cf](int symbol, int, int) { ++cf[symbol]; };
            WalkTree(literalCodes, LastUsed(literalCodes, 287), count);
            WalkTree(distanceCodes, LastUsed(distanceCodes, 29), count);
            BuildCodes(lengthCodes, cf, 18, 7);
            codeLengthLast = 18;
            while (codeLengthLast > 0 && lengthCodes[kCodeLengthOrder[codeLengthLast]].length == 0)
                --codeLengthLast;
            bits += 3 * static_cast<std::uint64_t>(codeLengthLast);
            for (int s = 0; s < 16; ++s) bits += cf[s] * lengthCodes[s].length;
            bits += (lengthCodes[16].length + 2) * cf[16] + (lengthCodes[17].length + 3) * cf[17] +
                    (lengthCodes[18].length + 7) * cf[18] + 3;
            dynamicSize = bits / 8 + 1;
        }
    }
    Block block = Block::Stored;
    std::uint64_t chosen = storedSize;
    if (fixedSize < chosen) block = Block::Fixed, chosen = fixedSize;
    if (dynamicSize < chosen) block = Block::Dynamic, chosen = dynamicSize;
    lastBlock_ = block;

    // Room for the chosen block, not for the input: the size estimates above fall short of the
    // bits written by the block header's few fixed fields at most, well inside the margin.
    std::string out(block == Block::Stored ? n + 5 * (n / kStoredPiece + 1) + 32 : chosen + 64,
                    '\0');
    BitSink sink(out.data());
    sink.Byte(0x78);
    sink.Byte(0x5E);
    if (block == Block::Stored) {
        std::size_t done = 0;
        do {
            const std::size_t piece = std::min(kStoredPiece, n - done);
            const bool final = done + piece == n;
            sink.Bits(final ? 1 : 0, 1);
            sink.Bits(0, 2);
            sink.Align();
            sink.Byte(static_cast<std::uint8_t>(piece & 255));
            sink.Byte(static_cast<std::uint8_t>(piece >> 8));
            sink.Byte(static_cast<std::uint8_t>(~piece & 255));
            sink.Byte(static_cast<std::uint8_t>((~piece >> 8) & 255));
            sink.Raw(data + done, piece);
            done += piece;
        } while (done < n);
    } else {
        const HuffCode* lit = fixedLiteral_.data();
        const HuffCode* dist = fixedDistance_.data();
        sink.Bits(1, 1);
        if (block == Block::Fixed) {
            sink.Bits(1, 2);
        } else {
            sink.Bits(2, 2);
            lit = literalCodes;
            dist = distanceCodes;
            const int lastLiteral = LastUsed(literalCodes, 287);
            const int lastDistance = LastUsed(distanceCodes, 29);
            sink.Bits(lastLiteral + 1 - 257, 5);
            sink.Bits(lastDistance, 5);
            sink.Bits(codeLengthLast + 1 - 4, 4);
            for (int i = 0; i <= codeLengthLast; ++i)
                sink.Bits(lengthCodes[kCodeLengthOrder[i]].length, 3);
            auto send = [&](int symbol, int extra, int extraBits) {
                sink.Code(lengthCodes[symbol]);
                if (extraBits) sink.Bits(extra, extraBits);
            };
            WalkTree(literalCodes, lastLiteral, send);
            WalkTree(distanceCodes, lastDistance, send);
        }
        const std::uint8_t* t = tokens_.data();
        const std::uint8_t* const end = t + tokenCount_;
        while (t < end && *t != 0) {
            if (*t >= 128) {
                const unsigned distance = (unsigned{t[1]} << 8) | t[2];
                const unsigned length = t[3] + 3u;
                t += 4;
                const int lc = lengthCode_[length];
                const int dc = distance <= 256 ? distanceCode_[distance - 1]
                                               : distanceCode_[256 + ((distance - 1) >> 7)];
                // At most 15 + 5 + 15 + 13 bits.
                sink.AddCode(lit[257 + lc]);
                sink.Add(length - kLengthBase[lc], kLengthExtra[lc]);
                sink.AddCode(dist[dc]);
                sink.Add(distance - kDistanceBase[dc], kDistanceExtra[dc]);
                sink.Flush();
            } else {
                const int count = *t++;
                int k = 0;
                for (; k + 3 <= count; k += 3) {  // three codes of at most 15 bits
                    sink.AddCode(lit[t[k]]);
                    sink.AddCode(lit[t[k + 1]]);
                    sink.AddCode(lit[t[k + 2]]);
                    sink.Flush();
                }
                for (; k < count; ++k) sink.Code(lit[t[k]]);
                t += count;
            }
        }
        sink.Code(lit[256]);
        sink.Align();
    }
    const std::uint32_t adler = Adler32(data, n);
    for (int shift = 24; shift >= 0; shift -= 8)
        sink.Byte(static_cast<std::uint8_t>(adler >> shift));
    const auto written = static_cast<std::size_t>(sink.Position() - out.data());
    if (written > out.size()) std::abort();  // the estimate above was wrong: never go on past it
    out.resize(written);
    return out;
}

}  // namespace dw
