// Inflate: table-driven Huffman decoding with a 64-bit bit buffer; every code is resolved by one
// look-up in a direct table as wide as the block's longest code.
#include "pdf/reader/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/error.h"

namespace dw {

namespace {

constexpr int kMaxBits = 15;
// Root table sizes: longer codes are rare and go to subtables, so a table stays small and a
// small stream does not pay for filling 2^15 entries.
constexpr unsigned kLiteralRoot = 10, kDistanceRoot = 8;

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

// Table entries: bits 0-3 the code length to drop (0: no code here), 4-7 the extra bits that
// follow, 8-15 the kind, 16-31 the value (literal, length or distance base, subtable start).
enum : std::uint32_t {
    kLiteral = 1u << 8,
    kBase = 2u << 8,  // a length or distance: value plus the extra bits
    kEnd = 4u << 8,   // end of block
    kSub = 8u << 8,   // codes longer than the root: extra field gives the subtable's bits
    kNoMeaning =
        16u << 8,  // a code that exists but stands for nothing (lengths 286-287, distances 30-31)
};
constexpr std::uint32_t Entry(unsigned len, unsigned extra, std::uint32_t kind, unsigned value) {
    return len | extra << 4 | kind | value << 16;
}

// What a symbol of each alphabet means, as an entry without its length.
enum class Alphabet { Literal, Distance, CodeLength };
std::uint32_t Meaning(Alphabet a, int symbol) {
    if (a == Alphabet::CodeLength) return Entry(0, 0, kLiteral, static_cast<unsigned>(symbol));
    if (a == Alphabet::Distance)
        return symbol < 30 ? Entry(0, kDistExtra[symbol], kBase, kDistBase[symbol])
                           : Entry(0, 0, kNoMeaning, 0);
    if (symbol < 256) return Entry(0, 0, kLiteral, static_cast<unsigned>(symbol));
    if (symbol == 256) return Entry(0, 0, kEnd, 0);
    if (symbol < 286) return Entry(0, kLengthExtra[symbol - 257], kBase, kLengthBase[symbol - 257]);
    return Entry(0, 0, kNoMeaning, 0);
}

// One canonical Huffman code as a root table indexed by the next rootBits input bits (least
// significant first) and, for longer codes, subtables indexed by the bits after those.
struct Huffman {
    std::vector<std::uint32_t> table;
    unsigned bits = 0;  // root table bits: the longest code, at most the root limit
    std::uint64_t mask = 0;

    // Returns false for an over-subscribed code, or an incomplete one other than the single
    // one-bit code that RFC 1951 allows for literals and distances.
    bool Build(const std::uint8_t* lengths, int n, Alphabet alphabet, unsigned rootLimit,
               bool allowSingle = true) {
        std::array<std::uint16_t, kMaxBits + 1> count{};
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        count[0] = 0;
        int maxLen = 0;
        for (int len = 1; len <= kMaxBits; ++len)
            if (count[len]) maxLen = len;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = 2 * left - count[len];
            if (left < 0) return false;
        }
        if (left > 0 && maxLen > 0 && (maxLen > 1 || !allowSingle)) return false;
        bits = std::min(static_cast<unsigned>(std::max(maxLen, 1)), rootLimit);
        mask = (std::uint64_t{1} << bits) - 1;
        const std::uint32_t rootSize = 1u << bits;
        std::array<std::uint32_t, kMaxBits + 2> next{};
        std::uint32_t code = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        // Reversed codes, and for each root index the longest code that starts with it.
        std::uint16_t rev[320];
        std::uint8_t longest[1u << 11] = {};
        for (int i = 0; i < n; ++i) {
            const unsigned len = lengths[i];
            if (!len) continue;
            const std::uint32_t c = next[len]++;
            std::uint32_t r = 0;
            for (unsigned b = 0; b < len; ++b) r |= ((c >> b) & 1u) << (len - 1 - b);
            rev[i] = static_cast<std::uint16_t>(r);
            if (len > bits) {
                std::uint8_t& l = longest[r & (rootSize - 1)];
                l = std::max<std::uint8_t>(l, static_cast<std::uint8_t>(len));
            }
        }
        std::uint32_t size = rootSize;
        std::uint16_t subStart[1u << 11];
        if (maxLen > static_cast<int>(bits)) {
            for (std::uint32_t k = 0; k < rootSize; ++k) {
                if (!longest[k]) continue;
                subStart[k] = static_cast<std::uint16_t>(size);
                size += 1u << (longest[k] - bits);
            }
        }
        table.assign(size, 0);
        for (std::uint32_t k = 0; k < rootSize; ++k) {
            if (maxLen > static_cast<int>(bits) && longest[k])
                table[k] = Entry(bits, longest[k] - bits, kSub, subStart[k]);
        }
        for (int i = 0; i < n; ++i) {
            const unsigned len = lengths[i];
            if (!len) continue;
            const std::uint32_t meaning = Meaning(alphabet, i);
            if (len <= bits) {
                for (std::uint32_t k = rev[i]; k < rootSize; k += 1u << len)
                    table[k] = meaning | len;
            } else {
                const std::uint32_t root = rev[i] & (rootSize - 1);
                const std::uint32_t subBits = longest[root] - bits;
                std::uint32_t* sub = table.data() + subStart[root];
                for (std::uint32_t k = rev[i] >> bits; k < (1u << subBits); k += 1u << (len - bits))
                    sub[k] = meaning | (len - bits);
            }
        }
        return true;
    }
};

class Decoder {
  public:
    Decoder(std::string_view in, std::string& out, std::size_t cap)
        : p_(reinterpret_cast<const std::uint8_t*>(in.data())),
          begin_(p_),
          end_(p_ + in.size()),
          out_(out),
          cap_(cap) {}

    InflateStatus Run() {
        // Deflate data usually expand three to five times: start there to spare regrowth.
        out_.resize(
            std::min(cap_, std::max<std::size_t>(4096, 4 * static_cast<std::size_t>(end_ - p_))));
        InflateStatus st = InflateStatus::Ok;
        bool final = false;
        while (!final && st == InflateStatus::Ok) {
            if (!Need(3)) return Finish(InflateStatus::Truncated);
            final = Take(1);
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
        return Finish(st);
    }

  private:
    InflateStatus Finish(InflateStatus st) {
        out_.resize(op_);
        return st;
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

    // Decodes one code into its entry: 0, -1 for a code that is not in the table, -2 for
    // truncated input.
    int Decode(const Huffman& h, std::uint32_t& entry) {
        if (count_ < kMaxBits) Refill();
        std::uint32_t e = h.table[bits_ & h.mask];
        const unsigned len = e & 15;
        if (len == 0) return count_ >= h.bits ? -1 : -2;
        if (len > count_) return -2;
        if (e & kSub) {
            const std::uint32_t sub =
                h.table[(e >> 16) + ((bits_ >> len) & ((1u << ((e >> 4) & 15)) - 1))];
            if ((sub & 15) == 0) return -1;
            if (len + (sub & 15) > count_) return -2;
            Drop(len);
            e = sub;
        }
        Drop(e & 15);
        entry = e;
        return 0;
    }

    bool Reserve(std::size_t n) {
        if (op_ + n <= out_.size()) return true;
        if (n > cap_ - std::min(op_, cap_)) return false;
        // Growing copies what is there and zero-fills the rest, so grow once, to what the rest
        // of the input promises at the ratio so far, with an eighth to spare.
        const auto used = static_cast<std::size_t>(p_ - begin_);
        const auto left = static_cast<std::size_t>(end_ - p_);
        const double ratio = used > 0 ? static_cast<double>(op_) / static_cast<double>(used) : 4;
        const double rest = ratio * static_cast<double>(left) * 1.125 + 4096;
        std::size_t want = op_ + static_cast<std::size_t>(std::min(rest, 1e15));
        want = std::max({want, op_ + n, out_.size() + out_.size() / 4});
        out_.resize(std::min(want, cap_));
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
        const std::size_t rest = len - done;
        if (static_cast<std::size_t>(end_ - p_) < rest) return InflateStatus::Truncated;
        std::memcpy(out_.data() + op_, p_, rest);
        p_ += rest;
        op_ += rest;
        return InflateStatus::Ok;
    }

    InflateStatus Fixed() {
        static const auto tables = [] {
            std::pair<Huffman, Huffman> t;
            std::uint8_t l[288];
            std::fill(l, l + 144, 8);
            std::fill(l + 144, l + 256, 9);
            std::fill(l + 256, l + 280, 7);
            std::fill(l + 280, l + 288, 8);
            t.first.Build(l, 288, Alphabet::Literal, kLiteralRoot);
            // Distance symbols 30 and 31 have codes but no meaning: Codes rejects them.
            std::uint8_t d[32];
            std::fill(d, d + 32, 5);
            t.second.Build(d, 32, Alphabet::Distance, kDistanceRoot);
            return t;
        }();
        return Codes(tables.first, tables.second);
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
        Huffman& clen = clen_;
        if (!clen.Build(lengths, 19, Alphabet::CodeLength, 7, false))
            return InflateStatus::InvalidCode;
        std::memset(lengths, 0, sizeof lengths);
        unsigned n = 0;
        while (n < nlit + ndist) {
            std::uint32_t e = 0;
            if (const int st = Decode(clen, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            const unsigned sym = e >> 16;
            if (sym < 16) {
                lengths[n++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            unsigned repeat;
            std::uint8_t value = 0;
            if (!Need(7)) return InflateStatus::Truncated;
            if (sym == 16) {
                if (n == 0) return InflateStatus::InvalidCode;
                value = lengths[n - 1];
                repeat = 3 + Take(2);
            } else if (sym == 17) {
                repeat = 3 + Take(3);
            } else {
                repeat = 11 + Take(7);
            }
            if (n + repeat > nlit + ndist) return InflateStatus::InvalidCode;
            std::memset(lengths + n, value, repeat);
            n += repeat;
        }
        if (lengths[256] == 0) return InflateStatus::InvalidCode;  // no end-of-block code
        if (!lit_.Build(lengths, static_cast<int>(nlit), Alphabet::Literal, kLiteralRoot))
            return InflateStatus::InvalidCode;
        if (!dist_.Build(lengths + nlit, static_cast<int>(ndist), Alphabet::Distance,
                         kDistanceRoot))
            return InflateStatus::InvalidCode;
        return Codes(lit_, dist_);
    }

    // Copies a match of `len` bytes from `distance` back; the output has room for it, and for
    // eight bytes more when `slack` is set.
    void Copy(std::size_t len, std::size_t distance, bool slack) {
        char* o = out_.data() + op_;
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

    static constexpr std::size_t kFastRoom = 258 + 16;
    static constexpr auto kBlockEnd = static_cast<InflateStatus>(-1);

    // Decodes while eight input bytes and room for a match with slack remain. Returns Ok when
    // it stopped for want of them, kBlockEnd at the end of the block, or a fault.
    InflateStatus FastCodes(const Huffman& lit, const Huffman& dist) {
        const std::uint32_t* const lt = lit.table.data();
        const std::uint32_t* const dt = dist.table.data();
        const std::uint64_t lmask = lit.mask, dmask = dist.mask;
        const std::uint8_t* in = p_;
        const std::uint8_t* const inLast = end_ - 8;
        std::uint64_t bits = bits_;
        unsigned count = count_;
        char* const base = out_.data();
        char* o = base + op_;
        char* const oLast = base + out_.size() - kFastRoom;
        InflateStatus st = InflateStatus::Ok;
        auto drop = [&](unsigned n) {
            bits >>= n;
            count -= n;
        };
        auto take = [&](unsigned n) {
            const auto v = static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << n) - 1));
            drop(n);
            return v;
        };
        while (in <= inLast && o <= oLast) {
            std::uint64_t v;
            std::memcpy(&v, in, 8);  // little-endian hosts only (Linux x86-64, arm64)
            bits |= v << count;
            in += (63 - count) >> 3;
            count |= 56;
            std::uint32_t e = lt[bits & lmask];
            if (e & kSub) {
                drop(e & 15);
                e = lt[(e >> 16) + (bits & ((1u << ((e >> 4) & 15)) - 1))];
            }
            if ((e & 15) == 0) {
                st = InflateStatus::InvalidCode;
                break;
            }
            drop(e & 15);
            if (e & kLiteral) {
                *o++ = static_cast<char>(e >> 16);
                // Root codes of literals take at most 10 bits: two more fit in what is left.
                e = lt[bits & lmask];
                if (e & kLiteral) {
                    drop(e & 15);
                    *o++ = static_cast<char>(e >> 16);
                    e = lt[bits & lmask];
                    if (e & kLiteral) {
                        drop(e & 15);
                        *o++ = static_cast<char>(e >> 16);
                    }
                }
                continue;
            }
            if (e & kEnd) {
                st = kBlockEnd;
                break;
            }
            if (!(e & kBase)) {
                st = InflateStatus::InvalidCode;
                break;
            }
            const std::size_t len = (e >> 16) + take((e >> 4) & 15);
            e = dt[bits & dmask];
            if (e & kSub) {
                drop(e & 15);
                e = dt[(e >> 16) + (bits & ((1u << ((e >> 4) & 15)) - 1))];
            }
            if (!(e & kBase) || (e & 15) == 0) {
                st = InflateStatus::InvalidCode;
                break;
            }
            drop(e & 15);
            const std::size_t distance = (e >> 16) + take((e >> 4) & 15);
            if (distance > static_cast<std::size_t>(o - base)) {
                st = InflateStatus::BadDistance;
                break;
            }
            const char* s = o - distance;
            if (distance >= 8) {
                // Eight bytes at a time; each chunk reads only bytes already written.
                std::memcpy(o, s, 8);
                for (std::size_t i = 8; i < len; i += 8) std::memcpy(o + i, s + i, 8);
            } else if (distance == 1) {
                std::memset(o, *s, len);
            } else {
                for (std::size_t i = 0; i < len; ++i) o[i] = s[i];
            }
            o += len;
        }
        p_ = in;
        bits_ = bits;
        count_ = count;
        op_ = static_cast<std::size_t>(o - base);
        return st;
    }

    InflateStatus Codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            // Fast path: with eight input bytes and room for the longest match, one refill
            // gives the 48 bits that a length and distance pair can take at most, or room for
            // up to three literals. The state lives in locals meanwhile: stores of output bytes
            // would otherwise make the compiler reload it after every byte.
            if (end_ - p_ >= 8 && out_.size() - op_ >= kFastRoom) {
                const InflateStatus st = FastCodes(lit, dist);
                if (st != InflateStatus::Ok) return st == kBlockEnd ? InflateStatus::Ok : st;
            }
            std::uint32_t e = 0;
            if (const int st = Decode(lit, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if (e & kLiteral) {
                if (op_ >= out_.size() && !Reserve(1)) return InflateStatus::OutputLimit;
                out_[op_++] = static_cast<char>(e >> 16);
                continue;
            }
            if (e & kEnd) return InflateStatus::Ok;
            if (!(e & kBase)) return InflateStatus::InvalidCode;
            if (!Need((e >> 4) & 15)) return InflateStatus::Truncated;
            const std::size_t len = (e >> 16) + Take((e >> 4) & 15);
            if (const int st = Decode(dist, e); st < 0)
                return st == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if (!(e & kBase)) return InflateStatus::InvalidCode;
            if (!Need((e >> 4) & 15)) return InflateStatus::Truncated;
            const std::size_t distance = (e >> 16) + Take((e >> 4) & 15);
            if (distance > op_) return InflateStatus::BadDistance;
            if (!Reserve(len)) return InflateStatus::OutputLimit;
            Copy(len, distance, out_.size() - op_ >= len + 8);
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* const begin_;
    const std::uint8_t* end_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    std::string& out_;
    std::size_t op_ = 0;
    std::size_t cap_;
    Huffman lit_, dist_, clen_;  // tables of the current dynamic block, reused between blocks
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

InflateStatus Inflate(std::string_view input, std::string& output, std::size_t maxOutput) {
    std::string out;
    Decoder dec(input, out, maxOutput);
    const InflateStatus st = dec.Run();
    output = std::move(out);
    return st;
}

std::string InflateZlibOrThrow(std::string_view input, std::size_t maxOutput) {
    std::string out;
    const InflateStatus st =
        Inflate(input.size() >= 2 ? input.substr(2) : std::string_view{}, out, maxOutput);
    if (st != InflateStatus::Ok)
        throw platform::RunError(platform::kErrInvalidData,
                                 std::string("Inflate failed: ") + InflateStatusText(st));
    return out;
}

}  // namespace dw
