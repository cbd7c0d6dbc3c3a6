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

// One canonical Huffman code as a direct table of 2^bits entries indexed by the next input
// bits (least significant first); an entry holds symbol | length << 9, 0 where no code fits.
struct Huffman {
    std::vector<std::uint16_t> table;
    unsigned bits = 0;
    std::uint64_t mask = 0;

    // Returns false for an over-subscribed code, or an incomplete one other than the single
    // one-bit code that RFC 1951 allows for literals and distances.
    bool Build(const std::uint8_t* lengths, int n, bool allowSingle = true) {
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
        bits = static_cast<unsigned>(std::max(maxLen, 1));
        mask = (std::uint64_t{1} << bits) - 1;
        table.assign(std::size_t{1} << bits, 0);
        std::array<std::uint32_t, kMaxBits + 2> next{};
        std::uint32_t code = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        const std::uint32_t size = 1u << bits;
        for (int i = 0; i < n; ++i) {
            const int len = lengths[i];
            if (!len) continue;
            const std::uint32_t c = next[len]++;
            std::uint32_t rev = 0;
            for (int b = 0; b < len; ++b) rev |= ((c >> b) & 1u) << (len - 1 - b);
            const auto entry = static_cast<std::uint16_t>(i | (len << 9));
            for (std::uint32_t k = rev; k < size; k += 1u << len) table[k] = entry;
        }
        return true;
    }
};

class Decoder {
  public:
    Decoder(std::string_view in, std::string& out, std::size_t cap)
        : p_(reinterpret_cast<const std::uint8_t*>(in.data())),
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

    // Decodes one symbol; -1 for a code that is not in the table, -2 for truncated input.
    int Decode(const Huffman& h) {
        if (count_ < h.bits) Refill();
        const std::uint16_t e = h.table[bits_ & h.mask];
        const unsigned len = e >> 9;
        if (len == 0) return count_ >= h.bits ? -1 : -2;
        if (len > count_) return -2;
        bits_ >>= len;
        count_ -= len;
        return e & 511;
    }

    bool Reserve(std::size_t n) {
        if (op_ + n <= out_.size()) return true;
        if (n > cap_ - std::min(op_, cap_)) return false;
        std::size_t want = std::max<std::size_t>(out_.size() * 2, 4096);
        want = std::max(want, op_ + n);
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
            t.first.Build(l, 288);
            // Distance symbols 30 and 31 have codes but no meaning: Codes rejects them.
            std::uint8_t d[32];
            std::fill(d, d + 32, 5);
            t.second.Build(d, 32);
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
        if (!clen.Build(lengths, 19, false)) return InflateStatus::InvalidCode;
        std::memset(lengths, 0, sizeof lengths);
        unsigned n = 0;
        while (n < nlit + ndist) {
            const int sym = Decode(clen);
            if (sym < 0) return sym == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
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
        if (!lit_.Build(lengths, static_cast<int>(nlit))) return InflateStatus::InvalidCode;
        if (!dist_.Build(lengths + nlit, static_cast<int>(ndist)))
            return InflateStatus::InvalidCode;
        return Codes(lit_, dist_);
    }

    // Copies a match of `len` bytes from `distance` back; the output has room for it.
    void Copy(std::size_t len, std::size_t distance) {
        char* o = out_.data() + op_;
        const char* s = o - distance;
        if (distance >= 8 && out_.size() - op_ >= len + 8) {
            // Eight bytes at a time; each chunk reads only bytes already written.
            for (std::size_t i = 0; i < len; i += 8) std::memcpy(o + i, s + i, 8);
        } else if (distance >= len) {
            std::memcpy(o, s, len);
        } else if (distance == 1) {
            std::memset(o, *s, len);
        } else {
            for (std::size_t i = 0; i < len; ++i) o[i] = s[i];
        }
        op_ += len;
    }

    InflateStatus Codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            // Fast path: with eight input bytes and room for the longest match, one refill
            // gives the 48 bits that a length and distance pair can take at most.
            if (end_ - p_ >= 8 && out_.size() - op_ >= 258 + 8) {
                Refill();
                std::uint16_t e = lit.table[bits_ & lit.mask];
                unsigned n = e >> 9;
                if (n == 0) return InflateStatus::InvalidCode;
                bits_ >>= n;
                count_ -= n;
                unsigned sym = e & 511;
                if (sym < 256) {
                    out_[op_++] = static_cast<char>(sym);
                    e = lit.table[bits_ & lit.mask];
                    n = e >> 9;
                    if (n != 0 && (e & 511) < 256) {  // a second literal from the same bits
                        bits_ >>= n;
                        count_ -= n;
                        out_[op_++] = static_cast<char>(e & 511);
                    }
                    continue;
                }
                if (sym == 256) return InflateStatus::Ok;
                sym -= 257;
                if (sym >= 29) return InflateStatus::InvalidCode;
                const std::size_t len = kLengthBase[sym] + Take(kLengthExtra[sym]);
                e = dist.table[bits_ & dist.mask];
                n = e >> 9;
                if (n == 0) return InflateStatus::InvalidCode;
                bits_ >>= n;
                count_ -= n;
                const unsigned d = e & 511;
                if (d >= 30) return InflateStatus::InvalidCode;
                const std::size_t distance = kDistBase[d] + Take(kDistExtra[d]);
                if (distance > op_) return InflateStatus::BadDistance;
                Copy(len, distance);
                continue;
            }
            int sym = Decode(lit);
            if (sym < 256) {
                if (sym < 0)
                    return sym == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
                if (op_ >= out_.size() && !Reserve(1)) return InflateStatus::OutputLimit;
                out_[op_++] = static_cast<char>(sym);
                continue;
            }
            if (sym == 256) return InflateStatus::Ok;
            sym -= 257;
            if (sym >= 29) return InflateStatus::InvalidCode;
            if (!Need(kLengthExtra[sym])) return InflateStatus::Truncated;
            const std::size_t len = kLengthBase[sym] + Take(kLengthExtra[sym]);
            int d = Decode(dist);
            if (d < 0) return d == -2 ? InflateStatus::Truncated : InflateStatus::InvalidCode;
            if (d >= 30) return InflateStatus::InvalidCode;
            if (!Need(kDistExtra[d])) return InflateStatus::Truncated;
            const std::size_t distance = kDistBase[d] + Take(kDistExtra[d]);
            if (distance > op_) return InflateStatus::BadDistance;
            if (!Reserve(len)) return InflateStatus::OutputLimit;
            Copy(len, distance);
        }
    }

    const std::uint8_t* p_;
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
