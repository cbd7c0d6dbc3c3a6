// Inflate: table-driven Huffman decoding with a 64-bit bit buffer. A root table indexed by the
// next bits resolves most codes in one look-up; longer codes go through a small subtable. Each
// entry says how many bits it consumes, extra bits included, so a length or distance comes out
// of one look-up and one shift.
#include "pdf/reader/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/error.h"

namespace dw {

namespace {

constexpr int kMaxBits = 15;
// Root table sizes: longer codes are rare and go to subtables, so a table stays small and a
// small stream does not pay for filling 2^15 entries.
constexpr unsigned kLiteralRoot = 11, kDistanceRoot = 8, kCodeLengthRoot = 7;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Table entries. Bits 0-5: the bits the entry consumes (code and extra bits; for a subtable
// link, the root bits); 8-11: the code's length (where the extra bits start; for a link, the
// subtable's bits); 12-15: flags; 16-30: the value (length or distance base, symbol, subtable
// start); bit 31: a literal, whose byte is in bits 16-23.
enum : std::uint32_t {
    kNoMeaning = 1u << 12,  // a code that stands for nothing (lengths 286-287, distances 30-31)
    kEnd = 1u << 13,        // end of block
    kSub = 1u << 14,        // codes longer than the root continue in a subtable
    kSpecial = 1u << 15,    // any of the above, or no code at all
    kLiteral = 1u << 31,
    kEmpty = kSpecial | kNoMeaning,  // no code starts with these bits (consumes nothing)
};

constexpr unsigned Consumed(std::uint32_t e) {
    return e & 63;
}
constexpr unsigned CodeLength(std::uint32_t e) {
    return (e >> 8) & 15;
}
constexpr unsigned ExtraBits(std::uint32_t e) {
    return Consumed(e) - CodeLength(e);
}
constexpr bool IsLiteral(std::uint32_t e) {
    return static_cast<std::int32_t>(e) < 0;
}

// What each symbol of an alphabet means, as an entry without its code length: the extra-bit
// count sits in the consumed field, so adding the length once to both fields completes it.
enum class Alphabet { Literal, Distance, CodeLength };
struct Meanings {
    std::array<std::uint32_t, 288> literal{};
    std::array<std::uint32_t, 32> distance{};
    std::array<std::uint32_t, 19> codeLength{};
};
constexpr Meanings MakeMeanings() {
    Meanings m;
    for (unsigned s = 0; s < 256; ++s) m.literal[s] = kLiteral | s << 16;
    m.literal[256] = kSpecial | kEnd;
    for (unsigned s = 257; s < 286; ++s)
        m.literal[s] =
            static_cast<std::uint32_t>(kLengthBase[s - 257]) << 16 | kLengthExtra[s - 257];
    m.literal[286] = m.literal[287] = kSpecial | kNoMeaning;
    for (unsigned s = 0; s < 30; ++s)
        m.distance[s] = static_cast<std::uint32_t>(kDistBase[s]) << 16 | kDistExtra[s];
    m.distance[30] = m.distance[31] = kSpecial | kNoMeaning;
    for (unsigned s = 0; s < 19; ++s) m.codeLength[s] = kLiteral | s << 16;
    return m;
}
constexpr Meanings kMeanings = MakeMeanings();

// Largest table a complete code can need: a subtable of depth d holds at least d + 1 symbols,
// so `symbols` symbols fill at most symbols / (d + 1) * 2^d subtable entries at the deepest d.
constexpr std::size_t Capacity(unsigned root, std::size_t symbols) {
    const unsigned d = kMaxBits - root;
    return (std::size_t{1} << root) + symbols * (std::size_t{1} << d) / (d + 1);
}

// One canonical Huffman code as a root table indexed by the next Root input bits (least
// significant first) and, for longer codes, subtables indexed by the bits after those. The
// root is always full width, so the decoding loop masks with a constant.
template <unsigned Root, std::size_t N>
struct Huffman {
    static constexpr std::uint64_t kMask = (std::uint64_t{1} << Root) - 1;
    std::array<std::uint32_t, N> table;  // written by Build before any read
    // Bits an absent code is judged on (fewer: the input ended first): the longest code, at
    // most the root.
    unsigned width = 0;

    // Returns false for an over-subscribed code, or an incomplete one other than the single
    // one-bit code that RFC 1951 allows for literals and distances.
    bool Build(const std::uint8_t* lengths, unsigned n, Alphabet alphabet,
               bool allowSingle = true) {
        // Four partial counts: long runs of one length would otherwise make each increment
        // wait for the one before it.
        std::uint16_t part[4][kMaxBits + 1] = {};
        unsigned at = 0;
        for (; at + 4 <= n; at += 4) {
            ++part[0][lengths[at]];
            ++part[1][lengths[at + 1]];
            ++part[2][lengths[at + 2]];
            ++part[3][lengths[at + 3]];
        }
        for (; at < n; ++at) ++part[0][lengths[at]];
        std::array<std::uint16_t, kMaxBits + 1> count{};
        for (unsigned len = 1; len <= kMaxBits; ++len)
            count[len] = static_cast<std::uint16_t>(part[0][len] + part[1][len] + part[2][len] +
                                                    part[3][len]);
        unsigned maxLen = 0, minLen = 0;
        for (unsigned len = kMaxBits; len >= 1; --len) {
            if (!count[len]) continue;
            if (!maxLen) maxLen = len;
            minLen = len;
        }
        int left = 1;
        for (unsigned len = 1; len <= kMaxBits; ++len) {
            left = 2 * left - count[len];
            if (left < 0) return false;
        }
        if (left > 0 && maxLen > 0 && (maxLen > 1 || !allowSingle)) return false;
        width = std::min(std::max(maxLen, 1u), Root);
        const std::uint32_t* meaning = alphabet == Alphabet::Literal ? kMeanings.literal.data()
                                       : alphabet == Alphabet::Distance
                                           ? kMeanings.distance.data()
                                           : kMeanings.codeLength.data();
        // Doubles the filled part of the root from 2^len entries, repeating the codes so far
        // over the new half.
        auto grow = [this](unsigned len) {
            std::memcpy(table.data() + (1u << len), table.data(),
                        (std::size_t{1} << len) * sizeof(std::uint32_t));
        };
        if (left > 0) {
            // No code, or a single one-bit code (code 0).
            table[0] = table[1] = kEmpty;
            for (unsigned i = 0; i < n; ++i)
                if (lengths[i]) table[0] = meaning[i] + (1u | 1u << 8);
            for (unsigned len = 1; len < Root; ++len) grow(len);
            return true;
        }
        // Symbols by code length, then by symbol: the order in which codes are assigned.
        std::array<std::uint16_t, kMaxBits + 2> offset{};
        for (unsigned len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
        std::uint16_t sorted[288];
        for (unsigned i = 0; i < n; ++i)
            if (lengths[i]) sorted[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
        // Codes are assigned in increasing order; `code` holds the current one bit-reversed, as
        // it appears in the input. The root is filled one code length at a time.
        std::uint32_t code = 0;
        unsigned next = 0;  // index into sorted
        auto advance = [&code](unsigned len) {
            const std::uint32_t all = (1u << len) - 1;
            if (code == all) return;  // the last code
            const std::uint32_t bit = 1u << (31 - __builtin_clz(code ^ all));
            code = (code & (bit - 1)) | bit;
        };
        for (unsigned len = minLen; len <= Root; ++len) {
            if (len > minLen) grow(len - 1);
            const std::uint32_t add = len | len << 8;
            for (unsigned k = count[len]; k > 0; --k) {
                table[code] = meaning[sorted[next++]] + add;
                advance(len);
            }
        }
        if (maxLen <= Root) return true;
        // Root entries not filled yet start longer codes; each becomes a link to a subtable.
        std::array<std::uint16_t, kMaxBits + 1> remaining = count;
        constexpr std::uint32_t kRootMask = (1u << Root) - 1;
        std::size_t end = std::size_t{1} << Root;
        std::uint32_t prefix = ~0u, start = 0;
        unsigned subBits = 0;
        for (unsigned len = Root + 1; len <= maxLen; ++len) {
            const std::uint32_t add = (len - Root) | (len - Root) << 8;
            for (unsigned k = count[len]; k > 0; --k) {
                if ((code & kRootMask) != prefix) {
                    // A new subtable, deep enough for every code that starts with this prefix:
                    // the codes still to come fill its slots in order.
                    prefix = code & kRootMask;
                    subBits = len - Root;
                    int slots = (1 << subBits) - remaining[len];
                    while (slots > 0 && Root + subBits < kMaxBits) {
                        ++subBits;
                        slots = 2 * slots - remaining[Root + subBits];
                    }
                    start = static_cast<std::uint32_t>(end);
                    end += std::size_t{1} << subBits;
                    if (end > N) return false;  // cannot happen for a complete code
                    table[prefix] = kSpecial | kSub | start << 16 | subBits << 8 | Root;
                }
                const std::uint32_t e = meaning[sorted[next++]] + add;
                for (std::uint32_t i = code >> Root; i < (1u << subBits); i += 1u << (len - Root))
                    table[start + i] = e;
                --remaining[len];
                advance(len);
            }
        }
        return true;
    }
};

using LiteralCode = Huffman<kLiteralRoot, Capacity(kLiteralRoot, 288)>;
using DistanceCode = Huffman<kDistanceRoot, Capacity(kDistanceRoot, 32)>;
using CodeLengthCode = Huffman<kCodeLengthRoot, std::size_t{1} << kCodeLengthRoot>;

// Sizes a string, keeping its bytes, without filling the new ones where the library can (from
// C++23): the decoder writes each one before anything reads it, and the final size keeps only
// those. Before C++23 they are zeroed.
void GrowUnfilled(std::string& s, std::size_t n) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    s.resize_and_overwrite(n, [](char*, std::size_t size) { return size; });
#else
    s.resize(n);
#endif
}

// Decodes into pages (OutputPages): the thread's workspace, grown in place as the output is.
// A caller that asks for a string and knows the size has it decoded straight into a string of
// that size, which moves to pages only when the size proves short.
class Decoder {
  public:
    Decoder(std::string_view in, std::size_t cap, std::size_t expected, bool toString)
        : p_(reinterpret_cast<const std::uint8_t*>(in.data())),
          begin_(p_),
          end_(p_ + in.size()),
          cap_(cap) {
        // Never more than the input can decode to, whatever a header claimed.
        const std::size_t start = std::min({expected, cap, kMaxExpansion * in.size() + kFastRoom});
        if (toString && expected > 0) {
            told_.reserve(start);
            GrowUnfilled(told_, start);
            out_ = told_.data();
            room_ = start;
            return;
        }
        pages_.emplace();
        if (start > pages_->room() && !pages_->Grow(0, start)) throw std::bad_alloc();
        Point();
    }

    InflateStatus Run() {
        InflateStatus st = InflateStatus::Ok;
        while (!final_ && st == InflateStatus::Ok) {
            if (!Need(3)) return InflateStatus::Truncated;
            final_ = Take(1);
            switch (Take(2)) {
                case 0:
                    st = Stored();
                    break;
                case 1:
                    st = Fixed();
                    break;
                case 2:
                    st = Dynamic();
                    break;
                default:
                    st = InflateStatus::ReservedBlockType;
                    break;
            }
        }
        return st;
    }

    // Input bytes read so far; whole bytes still in the bit buffer were not.
    std::size_t BytesRead() const { return static_cast<std::size_t>(p_ - begin_) - count_ / 8; }

    ByteBuffer TakeBuffer() { return pages_->Finish(op_); }

    void TakeString(std::string& result) {
        if (pages_ && op_ < OutputPages::kOwnPages) {
            result.assign(pages_->data(), op_);
        } else if (pages_) {
            // Handed over and freed once copied, so the pages go back to be reused, not kept
            // by the workspace.
            const ByteBuffer pages = pages_->Finish(op_);
            result.assign(pages.data(), pages.size());
        } else if (told_.capacity() - op_ > InflateSpare(op_)) {
            // Storage of a size the caller expected that proved too large: a stream kept in
            // memory holds little more than it decoded to.
            result.assign(told_.data(), op_);
        } else {
            told_.resize(op_);
            result.swap(told_);
        }
    }

  private:
    void Point() {
        out_ = pages_->data();
        room_ = std::min(cap_, pages_->room());
    }

    void Refill() {
        if (end_ - p_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p_, 8);  // little-endian hosts only (Linux x86-64, arm64)
            bits_ |= v << count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            while (count_ <= 56 && p_ < end_) {
                bits_ |= static_cast<std::uint64_t>(*p_++) << count_;
                count_ += 8;
            }
        }
    }
    bool Need(unsigned n) {
        if (count_ < n) Refill();
        return count_ >= n;
    }
    std::uint32_t Take(unsigned n) {
        const auto v = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
        bits_ >>= n;
        count_ -= n;
        return v;
    }

    void Drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }

    // Decodes one code into its entry, dropping the code's bits but not its extra bits: 0, -1
    // for a code that is not in the table, -2 for truncated input.
    template <class Code>
    int Decode(const Code& h, std::uint32_t& entry) {
        if (count_ < kMaxBits) Refill();
        std::uint32_t e = h.table[bits_ & Code::kMask];
        if (e == kEmpty) return count_ >= h.width ? -1 : -2;
        if (e & kSub) {
            const unsigned len = Consumed(e);
            if (len > count_) return -2;
            const std::uint32_t sub =
                h.table[(e >> 16 & 0x7FFF) + ((bits_ >> len) & ((1u << CodeLength(e)) - 1))];
            if (len + CodeLength(sub) > count_) return -2;
            Drop(len);
            e = sub;
        } else if (CodeLength(e) > count_) {
            return -2;
        }
        Drop(CodeLength(e));
        entry = e;
        return 0;
    }

    // Makes room for n more bytes, within the cap. Pages grow where they stand, so the bytes
    // decoded so far stay put; a string of the caller's size that proves short moves to pages
    // once.
    bool Reserve(std::size_t n) {
        if (op_ + n <= room_) return true;
        if (n > cap_ - op_) return false;
        if (!pages_) {
            pages_.emplace();
            if (!pages_->Grow(0, op_ + n)) throw std::bad_alloc();
            std::memcpy(pages_->data(), told_.data(), op_);
            std::string().swap(told_);
        } else if (!pages_->Grow(op_, op_ + n)) {
            throw std::bad_alloc();
        }
        Point();
        return true;
    }

    InflateStatus Stored() {
        // Drop to the byte boundary; whole bytes still held in the buffer come first.
        const unsigned drop = count_ & 7;
        bits_ >>= drop;
        count_ -= drop;
        std::uint8_t hdr[4];
        for (auto& b : hdr) {
            if (count_ >= 8) {
                b = static_cast<std::uint8_t>(Take(8));
            } else if (p_ < end_) {
                bits_ = 0;  // look-ahead bytes in the buffer are about to be read directly
                b = *p_++;
            } else {
                return InflateStatus::Truncated;
            }
        }
        const unsigned len = hdr[0] | hdr[1] << 8;
        const unsigned nlen = hdr[2] | hdr[3] << 8;
        if (len != (~nlen & 0xFFFFu)) return InflateStatus::BadStoredLength;
        if (!Reserve(len)) return InflateStatus::OutputLimit;
        unsigned done = 0;
        while (done < len && count_ >= 8) {
            out_[op_++] = static_cast<char>(Take(8));
            ++done;
        }
        bits_ = count_ ? bits_ : 0;
        // A block cut short keeps the bytes that did arrive.
        const std::size_t rest = std::min<std::size_t>(len - done, end_ - p_);
        std::memcpy(out_ + op_, p_, rest);
        p_ += rest;
        op_ += rest;
        return done + rest == len ? InflateStatus::Ok : InflateStatus::Truncated;
    }

    InflateStatus Fixed() {
        static const auto tables = [] {
            auto t = std::make_unique<std::pair<LiteralCode, DistanceCode>>();
            std::uint8_t l[288];
            std::fill(l, l + 144, 8);
            std::fill(l + 144, l + 256, 9);
            std::fill(l + 256, l + 280, 7);
            std::fill(l + 280, l + 288, 8);
            t->first.Build(l, 288, Alphabet::Literal);
            // Distance symbols 30 and 31 have codes but no meaning: Codes rejects them.
            std::uint8_t d[32];
            std::fill(d, d + 32, 5);
            t->second.Build(d, 32, Alphabet::Distance);
            return t;
        }();
        return Codes(tables->first, tables->second);
    }

    InflateStatus Dynamic() {
        if (!Need(14)) return InflateStatus::Truncated;
        const unsigned nlit = Take(5) + 257, ndist = Take(5) + 1, nclen = Take(4) + 4;
        if (nlit > 286 || ndist > 30) return InflateStatus::InvalidCode;
        std::uint8_t lengths[320] = {};
        for (unsigned i = 0; i < nclen; ++i) {
            if (!Need(3)) return InflateStatus::Truncated;
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Take(3));
        }
        if (!clen_.Build(lengths, 19, Alphabet::CodeLength, /*allowSingle=*/false))
            return InflateStatus::InvalidCode;
        std::memset(lengths, 0, 19);
        const unsigned total = nlit + ndist;
        unsigned n = 0;
        // Applies one code-length symbol whose code has been consumed; the buffer holds its
        // extra bits. False for a fault in the data.
        auto apply = [&](std::uint32_t e) {
            if (!IsLiteral(e)) return false;  // no code at all: every code length was zero
            const unsigned sym = e >> 16 & 0xFF;
            if (sym < 16) {
                lengths[n++] = static_cast<std::uint8_t>(sym);
                return true;
            }
            unsigned repeat;
            std::uint8_t value = 0;
            if (sym == 16) {
                if (n == 0) return false;
                value = lengths[n - 1];
                repeat = 3 + Take(2);
            } else if (sym == 17) {
                repeat = 3 + Take(3);
            } else {
                repeat = 11 + Take(7);
            }
            if (n + repeat > total) return false;
            std::memset(lengths + n, value, repeat);
            n += repeat;
            return true;
        };
        while (n < total) {
            if (end_ - p_ >= 8) {
                // A refill leaves at least 56 bits: four codes of at most seven bits, each with
                // at most seven extra bits, decode without checking for more input.
                Refill();
                for (int k = 0; k < 4 && n < total; ++k) {
                    const std::uint32_t e = clen_.table[bits_ & CodeLengthCode::kMask];
                    Drop(CodeLength(e));
                    if (!apply(e)) return InflateStatus::InvalidCode;
                }
                continue;
            }
            std::uint32_t e = 0;
            if (const int st = Decode(clen_, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if ((e >> 16 & 0xFF) >= 16 && !Need(7)) return InflateStatus::Truncated;
            if (!apply(e)) return InflateStatus::InvalidCode;
        }
        if (lengths[256] == 0) return InflateStatus::InvalidCode;  // no end-of-block code
        if (!lit_.Build(lengths, nlit, Alphabet::Literal)) return InflateStatus::InvalidCode;
        if (!dist_.Build(lengths + nlit, ndist, Alphabet::Distance))
            return InflateStatus::InvalidCode;
        return Codes(lit_, dist_);
    }

    // Copies a match of `len` bytes from `distance` back; the output has room for it, and for
    // eight bytes more when `slack` is set.
    void Copy(std::size_t len, std::size_t distance, bool slack) {
        char* o = out_ + op_;
        const char* s = o - distance;
        op_ += len;
        if (distance >= 8 && slack) {
            // Eight bytes at a time; each chunk reads only bytes already written.
            for (std::size_t i = 0; i < len; i += 8) std::memcpy(o + i, s + i, 8);
        } else if (distance >= len) {
            std::memcpy(o, s, len);
        } else if (distance == 1) {
            std::memset(o, *s, len);
        } else {
            for (std::size_t i = 0; i < len; ++i) o[i] = s[i];
        }
    }

    // Room the fast loop keeps at the end of the output: two literals that may come before a
    // match in one pass, then the longest match rounded up to the 64-byte steps a run of one
    // byte is written in.
    static constexpr std::size_t kFastRoom = 2 + 320;
    // Input the fast loop keeps at the end: an iteration refills at most three times, each
    // reading eight bytes and advancing by at most seven.
    static constexpr std::size_t kFastInput = 32;
    static constexpr auto kBlockEnd = static_cast<InflateStatus>(-1);
    // Most output one input byte can stand for: a 258-byte copy takes at least two bits.
    static constexpr std::size_t kMaxExpansion = 1032;

    // Bits of the buffer the fast loop relies on between refills. A refill leaves at least 56.
    // A run takes up to three root entries of at most 11 bits each (a length with its extra
    // bits: 16), then a root look-up (11) or a distance look-up (8); a code longer than the root
    // takes 4 more bits and 5 extra. A distance takes up to 15 code and 13 extra bits, and is
    // followed by a root look-up.
    static constexpr unsigned kAfterRefill = 56, kRootBits = kLiteralRoot, kRootLength = 16,
                              kSubLength = kMaxBits - kLiteralRoot + 5, kDistanceBits = 15 + 13;
    static_assert(3 * kRootBits + kRootBits <= kAfterRefill);
    static_assert(2 * kRootBits + kRootLength + kDistanceRoot <= kAfterRefill);
    static_assert(3 * kRootBits + kSubLength + kDistanceRoot <= kAfterRefill);

    // Decodes while input for the refills and room for a match with slack remain. Returns Ok
    // when it stopped for one of them, kBlockEnd at the end of the block, or a fault.
    // Each entry is consumed as soon as it is loaded, whatever it stands for, so that the next
    // look-up waits only on the shift; a length's extra bits are then read from the bits as
    // they were. Refills come after the next look-up has been issued.
    template <bool Bmi2, class Lit, class Dist>
    [[gnu::always_inline]] InflateStatus Fast(const Lit& lit, const Dist& dist) {
        const std::uint32_t* const lt = lit.table.data();
        const std::uint32_t* const dt = dist.table.data();
        constexpr std::uint64_t lmask = Lit::kMask, dmask = Dist::kMask;
        const std::uint8_t* in = p_;
        const std::uint8_t* const inLast = end_ - kFastInput;
        std::uint64_t bits = bits_;
        unsigned count = count_;
        char* const base = out_;
        char* o = base + op_;
        char* const oLast = base + room_ - kFastRoom;
        auto produced = [&] { return static_cast<std::size_t>(o - base); };
        auto roomLeft = [&] { return o <= oLast; };
        InflateStatus st = InflateStatus::Ok;
        auto refill = [&] {
            std::uint64_t v;
            std::memcpy(&v, in, 8);  // little-endian hosts only (Linux x86-64, arm64)
            bits |= v << (count & 63);
            in += (~count >> 3) & 7;
            count |= 56;
        };
        auto consume = [&](std::uint32_t e) {
            bits >>= Consumed(e);
            count -= e;  // only the low six bits of count are kept exact
        };
        // Base plus extra bits of a length or distance entry, from the bits it was consumed
        // from. BMI2's bzhi and shrx take their counts from a register's low bits: the entry's
        // low byte is its consumed count (bits 6-7 are clear), and its bits 8-13 its code
        // length, since no flag is set in a length or distance entry. The compiler does not
        // find bzhi by itself here, and a lambda cannot call its intrinsic.
        auto value = [](std::uint64_t from, std::uint32_t e) {
            std::uint64_t upTo;
#if defined(__x86_64__)
            if constexpr (Bmi2)
                asm("bzhi %2, %1, %0" : "=r"(upTo) : "r"(from), "r"(std::uint64_t{e}));
            else
#endif
                upTo = from & ((std::uint64_t{1} << Consumed(e)) - 1);
            return static_cast<std::size_t>(e >> 16) +
                   static_cast<std::size_t>(upTo >> (e >> 8 & 63));
        };
        auto literal = [&](std::uint32_t e) { *o++ = static_cast<char>(e >> 16); };
        if (in > inLast || !roomLeft()) return st;
        refill();
        std::uint32_t e = lt[bits & lmask];
        do {
            std::uint64_t saved = bits;
            consume(e);
            // Writes the literal in e, and loads and consumes the entry after it.
            auto literalThenNext = [&] {
                const std::uint32_t next = lt[bits & lmask];
                saved = bits;
                consume(next);
                literal(e);
                e = next;
            };
            if (IsLiteral(e)) {
                literalThenNext();
                if (IsLiteral(e)) {
                    literalThenNext();
                    if (IsLiteral(e)) {
                        const std::uint32_t next = lt[bits & lmask];
                        refill();
                        literal(e);
                        e = next;
                        continue;
                    }
                }
            }
            // Codes longer than the root, and the end of the block, are rare: laid out of line
            // so that the common path falls through.
            if (e & kSpecial) [[unlikely]] {
                if (e & kSub) {
                    e = lt[(e >> 16 & 0x7FFF) + (bits & ((1u << CodeLength(e)) - 1))];
                    saved = bits;
                    consume(e);
                    if (IsLiteral(e)) {
                        literal(e);
                        refill();
                        e = lt[bits & lmask];
                        continue;
                    }
                }
                if (e & kSpecial) {
                    st = e & kEnd ? kBlockEnd : InflateStatus::InvalidCode;
                    break;
                }
            }
            const std::size_t len = value(saved, e);
            std::uint32_t d = dt[bits & dmask];
            // Bits 6 and 7 of count stay clear (nothing consumed is ever missing), so its low
            // byte is its exact value.
            if (static_cast<std::uint8_t>(count) < kDistanceBits + kRootBits) refill();
            if (d & kSpecial) [[unlikely]] {
                if (!(d & kSub)) {
                    st = InflateStatus::InvalidCode;
                    break;
                }
                consume(d);
                d = dt[(d >> 16 & 0x7FFF) + (bits & ((1u << CodeLength(d)) - 1))];
                if (d & kSpecial) {
                    st = InflateStatus::InvalidCode;
                    break;
                }
            }
            const std::size_t distance = value(bits, d);
            consume(d);
            if (distance > produced()) [[unlikely]] {
                st = InflateStatus::BadDistance;
                break;
            }
            // Look up the next code before copying, so that the two overlap.
            e = lt[bits & lmask];
            refill();
            o = CopyMatch(o, distance, len);
        } while (in <= inLast && roomLeft());
        p_ = in;
        bits_ = bits;
        count_ = count & 63;
        op_ = produced();
        return st;
    }

    // Writes a match of `len` bytes from `distance` back at o, with room for the longest match
    // rounded up to 64 bytes; returns the end of the match. Every case writes a fixed first
    // stretch before any loop, so that most matches take no branch on their length.
    [[gnu::always_inline]] static char* CopyMatch(char* o, std::size_t distance, std::size_t len) {
        const char* s = o - distance;
        if (distance >= 16) [[likely]] {
            // Sixteen bytes at a time; each chunk reads only bytes already written.
            std::memcpy(o, s, 16);
            std::memcpy(o + 16, s + 16, 16);
            std::memcpy(o + 32, s + 32, 16);
            for (std::size_t i = 48; i < len; i += 16) std::memcpy(o + i, s + i, 16);
        } else if (distance >= 8) {
            std::memcpy(o, s, 8);
            std::memcpy(o + 8, s + 8, 8);
            std::memcpy(o + 16, s + 16, 8);
            for (std::size_t i = 24; i < len; i += 8) std::memcpy(o + i, s + i, 8);
        } else if (distance == 1) {
            // A run of one byte, sixty-four at a time.
            const std::uint64_t v = 0x0101010101010101u * static_cast<std::uint8_t>(*s);
            const std::uint64_t run[2] = {v, v};
            for (std::size_t i = 0; i < len; i += 64) {
                std::memcpy(o + i, run, 16);
                std::memcpy(o + i + 16, run, 16);
                std::memcpy(o + i + 32, run, 16);
                std::memcpy(o + i + 48, run, 16);
            }
        } else {
            // A pattern of two to seven bytes: its period doubled in a register until it fills
            // eight bytes, then stored in steps of a whole number of periods.
            std::uint64_t v;
            std::memcpy(&v, s, 8);  // little-endian hosts only (Linux x86-64, arm64)
            const unsigned bits = 8 * static_cast<unsigned>(distance);
            v &= (std::uint64_t{1} << bits) - 1;
            v |= v << bits;
            if (distance < 4) v |= v << 2 * bits;
            const std::size_t step = 8 - 8 % distance;
            for (std::size_t i = 0; i < len; i += step) std::memcpy(o + i, &v, 8);
        }
        return o + len;
    }

    // Decodes one block's codes.
    // The block decoder is built twice on x86-64: for any processor, and with BMI2, whose
    // shifts take the count in any register and leave the flags alone (the loop shifts by a
    // table entry's bit count at every code). The processor picks one at run time.
    InflateStatus Codes(const LiteralCode& lit, const DistanceCode& dist) {
#if defined(__x86_64__)
        static const bool bmi2 = __builtin_cpu_supports("bmi2");
        if (bmi2) return CodesBmi2(lit, dist);
#endif
        return CodesAny<false>(lit, dist);
    }
#if defined(__x86_64__)
    [[gnu::target("bmi2")]] InflateStatus CodesBmi2(const LiteralCode& lit,
                                                    const DistanceCode& dist) {
        return CodesAny<true>(lit, dist);
    }
#endif

    template <bool Bmi2>
    [[gnu::always_inline]] InflateStatus CodesAny(const LiteralCode& lit,
                                                  const DistanceCode& dist) {
        for (;;) {
            // Fast path: the state lives in locals meanwhile, since stores of output bytes
            // would otherwise make the compiler reload it after every byte.
            if (static_cast<std::size_t>(end_ - p_) >= kFastInput && room_ - op_ >= kFastRoom) {
                const InflateStatus st = Fast<Bmi2>(lit, dist);
                if (st != InflateStatus::Ok) return st == kBlockEnd ? InflateStatus::Ok : st;
            }
            std::uint32_t e = 0;
            if (const int st = Decode(lit, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if (IsLiteral(e)) {
                if (op_ >= room_ && !Reserve(1)) return InflateStatus::OutputLimit;
                out_[op_] = static_cast<char>(e >> 16);
                ++op_;
                continue;
            }
            if (e & kEnd) return InflateStatus::Ok;
            if (e & kSpecial) return InflateStatus::InvalidCode;
            if (!Need(ExtraBits(e))) return InflateStatus::Truncated;
            const std::size_t len = (e >> 16) + Take(ExtraBits(e));
            if (const int st = Decode(dist, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if (e & kSpecial) return InflateStatus::InvalidCode;
            if (!Need(ExtraBits(e))) return InflateStatus::Truncated;
            const std::size_t distance = (e >> 16) + Take(ExtraBits(e));
            if (distance > op_) return InflateStatus::BadDistance;
            if (!Reserve(len)) return InflateStatus::OutputLimit;
            Copy(len, distance, room_ - op_ >= len + 8);
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* const begin_;
    const std::uint8_t* end_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    bool final_ = false;  // the block being read is the last
    std::optional<OutputPages> pages_;
    std::string told_;  // storage of the size a caller expected, until it proves short
    char* out_;         // where decoding writes: the pages, or told_
    std::size_t room_;  // bytes of out_ there is room for
    std::size_t op_ = 0;
    std::size_t cap_;
    // Tables of the current dynamic block, reused between blocks.
    LiteralCode lit_;
    DistanceCode dist_;
    CodeLengthCode clen_;
};

}  // namespace

const char* InflateStatusText(InflateStatus status) {
    switch (status) {
        case InflateStatus::Ok:
            return "no fault";
        case InflateStatus::ReservedBlockType:
            return "reserved block type";
        case InflateStatus::BadStoredLength:
            return "stored block length check failed";
        case InflateStatus::Truncated:
            return "compressed data end early";
        case InflateStatus::InvalidCode:
            return "invalid Huffman code";
        case InflateStatus::BadDistance:
            return "copy distance too far back";
        case InflateStatus::OutputLimit:
            return "decoded data exceed the size limit";
    }
    return "unknown fault";
}

InflateStatus Inflate(std::string_view input, ByteBuffer& output, std::size_t maxOutput,
                      std::size_t expected, std::size_t* consumed) {
    Decoder dec(input, maxOutput, expected, false);
    const InflateStatus st = dec.Run();
    if (consumed) *consumed = dec.BytesRead();
    output = dec.TakeBuffer();
    return st;
}

InflateStatus Inflate(std::string_view input, std::string& output, std::size_t maxOutput,
                      std::size_t expected, std::size_t* consumed) {
    Decoder dec(input, maxOutput, expected, true);
    const InflateStatus st = dec.Run();
    if (consumed) *consumed = dec.BytesRead();
    dec.TakeString(output);
    return st;
}

ByteBuffer InflateZlibOrThrow(std::string_view input, std::size_t maxOutput) {
    ByteBuffer out;
    const InflateStatus st =
        Inflate(input.size() >= 2 ? input.substr(2) : std::string_view{}, out, maxOutput);
    if (st != InflateStatus::Ok)
        throw platform::RunError(platform::kErrInvalidData,
                                 std::string("Inflate failed: ") + InflateStatusText(st));
    return out;
}

}  // namespace dw
