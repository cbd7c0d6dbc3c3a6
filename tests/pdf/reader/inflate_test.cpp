// Inflate against zlib's compressor, and hand-made streams for each fault.
#include "pdf/reader/inflate.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "tests/support/heap_peak.h"
#include "tests/support/resident_peak.h"

namespace {

using dw::ByteBuffer;
using dw::Inflate;
using dw::InflateStatus;

// Raw Deflate (no zlib wrapper) from zlib at a level and strategy.
std::string ZDeflateRaw(const std::string& in, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::string out(deflateBound(&z, in.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Raw Deflate of parts compressed at levels of their own, in one stream.
std::string ZDeflateRawParts(const std::vector<std::pair<std::string, int>>& parts) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, parts.front().second, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::size_t total = 0;
    for (const auto& part : parts) total += part.first.size();
    std::string out(deflateBound(&z, total) + 1024 * parts.size(), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(deflateParams(&z, parts[i].second, Z_DEFAULT_STRATEGY), Z_OK);
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(parts[i].first.data()));
        z.avail_in = static_cast<uInt>(parts[i].first.size());
        const int flush = i + 1 == parts.size() ? Z_FINISH : Z_NO_FLUSH;
        EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Rows of a scanned page, one filter byte and 2,480 grey bytes each: white, with a mark on
// every row of the first `marked` rows and nowhere after, so the ratio rises down the page.
std::string ScannedRows(int rows, int marked) {
    std::mt19937 rng(3);
    std::string s;
    for (int row = 0; row < rows; ++row) {
        std::string r(2481, '\xFF');
        r[0] = 0;
        if (row < marked)
            for (unsigned x = rng() % 2300, k = 0; k < 1 + rng() % 150; ++k)
                r[1 + x + k] = static_cast<char>(rng());
        s += r;
    }
    return s;
}

// Bytes that barely compress.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Page content of at least `size` bytes: text placed line by line, with amounts.
std::string PageText(std::size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i)
        s += "BT /F1 9 Tf 72 " + std::to_string(700 - i % 600) + " Td (Voce " +
             std::to_string(i * 7919 % 100003) + " importo " + std::to_string(i % 977) +
             ",00) Tj ET\n";
    return s;
}

std::vector<std::pair<std::string, std::string>> Samples() {
    std::vector<std::pair<std::string, std::string>> s;
    s.emplace_back("empty", "");
    s.emplace_back("one byte", "x");
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Cedolino " + std::to_string(i * 37 % 1000) + " netto in busta EUR 1.234,56\n";
    s.emplace_back("text", text);
    std::mt19937 rng(7);
    std::string noise(70000, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    s.emplace_back("random", noise);
    s.emplace_back("run", std::string(100000, 'a'));  // distance 1, length 258 copies
    std::string mixed;
    for (int i = 0; i < 3000; ++i) mixed += static_cast<char>(rng() % 4) + std::string(i % 7, 'z');
    s.emplace_back("mixed", mixed);
    return s;
}

TEST(Inflate, MatchesZlibAtEveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto& [name, data] : Samples()) {
        for (int level = 0; level <= 9; ++level) {
            for (int strategy : strategies) {
                const std::string packed = ZDeflateRaw(data, level, strategy);
                std::string out = "stale";
                ASSERT_EQ(Inflate(packed, out), InflateStatus::Ok)
                    << name << " level " << level << " strategy " << strategy;
                ASSERT_EQ(out, data) << name << " level " << level << " strategy " << strategy;
            }
        }
    }
}

TEST(Inflate, ZlibWrapperAndTrailingBytesAreIgnored) {
    const std::string data = Samples()[2].second;
    std::string packed(compressBound(data.size()), '\0');
    uLongf len = packed.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &len,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
              Z_OK);
    packed.resize(len);
    EXPECT_EQ(dw::InflateZlibOrThrow(packed + "garbage after the checksum", 1 << 20), data);
}

// The bytes read end with the final block, whatever follows it and whatever size was expected;
// stored blocks, fixed and dynamic codes each end the data on their own terms.
TEST(Inflate, ReportsWhereTheDataEnd) {
    const std::string text = Samples()[2].second;
    for (const auto& [name, raw] : std::vector<std::pair<const char*, std::string>>{
             {"stored", ZDeflateRaw(text, 0, Z_DEFAULT_STRATEGY)},
             {"fixed", ZDeflateRaw(text, 6, Z_FIXED)},
             {"dynamic", ZDeflateRaw(text, 9, Z_DEFAULT_STRATEGY)},
             {"empty", ZDeflateRaw("", 6, Z_DEFAULT_STRATEGY)}}) {
        SCOPED_TRACE(name);
        for (const std::size_t expected : {std::size_t{0}, text.size()}) {
            std::string out;
            std::size_t used = 0;
            ASSERT_EQ(Inflate(raw + "\x12\x34\x56\x78 and more", out, 1 << 20, expected, &used),
                      InflateStatus::Ok);
            EXPECT_EQ(used, raw.size());
        }
    }
}

TEST(Inflate, StoredBlocksAfterHuffmanBlocksStartAtAByteBoundary) {
    // Sync flushes end Huffman blocks in mid-byte with an empty stored block; level 0 then
    // writes stored blocks.
    const std::string a = Samples()[2].second, b = Samples()[3].second.substr(0, 5000);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(200000, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.data()));
    z.avail_in = static_cast<uInt>(a.size());
    ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    ASSERT_EQ(deflateParams(&z, 0, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data()));
    z.avail_in = static_cast<uInt>(b.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    std::string got;
    ASSERT_EQ(Inflate(out, got), InflateStatus::Ok);
    EXPECT_EQ(got, a + b);
}

// Writes Deflate bits: header fields least significant bit first, Huffman codes most
// significant bit first.
struct BitWriter {
    std::string bytes;
    int used = 8;
    void Bit(int b) {
        if (used == 8) {
            bytes += '\0';
            used = 0;
        }
        if (b) bytes.back() = static_cast<char>(bytes.back() | (1 << used));
        ++used;
    }
    void Field(unsigned v, int n) {
        for (int i = 0; i < n; ++i) Bit((v >> i) & 1);
    }
    void Code(unsigned v, int n) {
        for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
    }
    // Fixed literal/length code of a symbol.
    void Fixed(unsigned sym) {
        if (sym < 144) {
            Code(0x30 + sym, 8);
        } else if (sym < 256) {
            Code(0x190 + sym - 144, 9);
        } else if (sym < 280) {
            Code(sym - 256, 7);
        } else {
            Code(0xC0 + sym - 280, 8);
        }
    }
};

TEST(Inflate, HandMadeStreams) {
    struct Case {
        const char* name;
        std::string input;
        InflateStatus status;
        std::string output;  // checked when status is Ok
    };
    std::vector<Case> cases;
    {
        BitWriter w;  // final fixed block holding only the end-of-block code
        w.Field(1, 1);
        w.Field(1, 2);
        w.Fixed(256);
        cases.push_back({"empty fixed block", w.bytes, InflateStatus::Ok, ""});
    }
    cases.push_back(
        {"stored LEN 0", std::string("\x01\x00\x00\xFF\xFF", 5), InflateStatus::Ok, ""});
    cases.push_back({"stored block",
                     std::string("\x01\x03\x00\xFC\xFF"
                                 "abc",
                                 8),
                     InflateStatus::Ok, "abc"});
    cases.push_back({"stored NLEN equal to LEN",
                     std::string("\x01\x03\x00\x03\x00"
                                 "abc",
                                 8),
                     InflateStatus::BadStoredLength, ""});
    cases.push_back(
        {"reserved block type", std::string("\x07\x00", 2), InflateStatus::ReservedBlockType, ""});
    cases.push_back({"stored block cut short",
                     std::string("\x01\x05\x00\xFA\xFF"
                                 "ab",
                                 7),
                     InflateStatus::Truncated, ""});
    cases.push_back({"no data at all", "", InflateStatus::Truncated, ""});
    {
        BitWriter w;  // literal 'a', then a copy of distance 2 from one byte of output
        w.Field(1, 1);
        w.Field(1, 2);
        w.Fixed('a');
        w.Fixed(257);  // length 3
        w.Code(1, 5);  // distance 2
        w.Fixed(256);
        cases.push_back({"distance before the output", w.bytes, InflateStatus::BadDistance, ""});
    }
    {
        BitWriter w;  // 'a' then distance 1 length 258, twice: 517 bytes of 'a'
        w.Field(1, 1);
        w.Field(1, 2);
        w.Fixed('a');
        for (int i = 0; i < 2; ++i) {
            w.Fixed(285);
            w.Code(0, 5);
        }
        w.Fixed(256);
        cases.push_back(
            {"distance 1 length 258", w.bytes, InflateStatus::Ok, std::string(517, 'a')});
    }
    for (unsigned sym : {286u, 287u}) {
        BitWriter w;
        w.Field(1, 1);
        w.Field(1, 2);
        w.Fixed('a');
        w.Fixed(sym);
        w.Code(0, 5);
        w.Fixed(256);
        cases.push_back({"length symbol without meaning", w.bytes, InflateStatus::InvalidCode, ""});
    }
    {
        BitWriter w;  // distance symbol 30 has a fixed code but no meaning
        w.Field(1, 1);
        w.Field(1, 2);
        w.Fixed('a');
        w.Fixed(257);
        w.Code(30, 5);
        w.Fixed(256);
        cases.push_back({"distance symbol 30", w.bytes, InflateStatus::InvalidCode, ""});
    }
    {
        BitWriter w;  // dynamic block whose code-length code is over-subscribed
        w.Field(1, 1);
        w.Field(2, 2);
        w.Field(0, 5);
        w.Field(0, 5);
        w.Field(0, 4);
        for (int i = 0; i < 4; ++i) w.Field(1, 3);  // four codes of one bit
        cases.push_back({"over-subscribed code", w.bytes, InflateStatus::InvalidCode, ""});
    }
    {
        BitWriter w;  // dynamic block starting its code lengths with a repeat (16)
        w.Field(1, 1);
        w.Field(2, 2);
        w.Field(0, 5);
        w.Field(0, 5);
        w.Field(0, 4);                              // four code-length codes: 16, 17, 18, 0
        for (int i = 0; i < 4; ++i) w.Field(2, 3);  // all length 2: a complete code
        w.Code(1, 2);                               // symbol 16 (0 has code 00, 16 has 01)
        w.Field(0, 2);
        cases.push_back({"repeat with nothing before", w.bytes + std::string(4, '\0'),
                         InflateStatus::InvalidCode, ""});
    }
    {
        BitWriter w;  // dynamic block whose code-length code is a single one-bit code
        w.Field(1, 1);
        w.Field(2, 2);
        w.Field(0, 5);
        w.Field(0, 5);
        w.Field(0, 4);                              // four code-length codes: 16, 17, 18, 0
        for (int i = 0; i < 3; ++i) w.Field(0, 3);  // 16, 17 and 18 unused
        w.Field(1, 3);                              // 0: one bit, half the code space
        cases.push_back({"single code-length code", w.bytes + std::string(4, '\0'),
                         InflateStatus::InvalidCode, ""});
    }
    {
        // Dynamic block whose one distance code has one bit, as RFC 1951 allows: literal
        // codes 'a' 0, end 10, length 3 11; the distance code of distance 1 is 0.
        BitWriter w;
        w.Field(1, 1);
        w.Field(2, 2);
        w.Field(1, 5);   // 258 literal/length codes
        w.Field(0, 5);   // one distance code
        w.Field(14, 4);  // 18 code-length codes, up to symbol 1
        // In their order (16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1): 18 has one bit (0),
        // 2 and 1 two (11 and 10).
        for (const unsigned len : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
            w.Field(len, 3);
        const auto zeros = [&w](unsigned n) {  // code-length symbol 18: 11 to 138 zeros
            w.Code(0, 1);
            w.Field(n - 11, 7);
        };
        zeros(97);       // literals 0 to 96
        w.Code(2, 2);    // 'a': 1
        zeros(138);      // literals 98 to 235
        zeros(20);       // literals 236 to 255
        w.Code(3, 2);    // end of block: 2
        w.Code(3, 2);    // length 3: 2
        w.Code(2, 2);    // distance 1: 1
        w.Code(0, 1);    // 'a'
        w.Code(3, 2);    // length 3
        w.Code(0, 1);    // distance 1
        w.Code(2, 2);    // end of block
        cases.push_back({"single one-bit distance code", w.bytes, InflateStatus::Ok, "aaaa"});
    }
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Inflate(c.input, out), c.status) << c.name;
        if (c.status == InflateStatus::Ok) {
            EXPECT_EQ(out, c.output) << c.name;
        }
    }
}

// Fixed-code matches of every short distance, at lengths around each step in which copies are
// written, each between literals that the copy's slack must not disturb. Decoded as one long
// stream (the fast loop) and as one stream per match (the careful tail), into pages and into
// a string of the exact size.
TEST(Inflate, EveryShortDistanceAndLengthCopiesItsPattern) {
    static constexpr unsigned kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr unsigned kDistBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    auto match = [](BitWriter& w, unsigned length, unsigned distance) {
        int l = 28;
        while (kLengthBase[l] > length) --l;
        w.Fixed(257 + l);
        w.Field(length - kLengthBase[l], l < 8 || l == 28 ? 0 : (l - 8) / 4 + 1);
        int d = 29;
        while (kDistBase[d] > distance) --d;
        w.Code(d, 5);
        w.Field(distance - kDistBase[d], d < 4 ? 0 : (d - 4) / 2 + 1);
    };
    auto literals = [](BitWriter& w, std::string& plain, const std::string& bytes) {
        for (unsigned char c : bytes) w.Fixed(c);
        plain += bytes;
    };
    const unsigned lengths[] = {3,  4,  5,  7,  8,  9,  15, 16,  17,  24,  31,  32,  33,  40,  47,
                                48, 49, 63, 64, 65, 66, 80, 127, 128, 129, 200, 255, 256, 257, 258};
    BitWriter all;
    all.Field(1, 1);
    all.Field(1, 2);
    std::string allPlain;
    std::vector<std::pair<std::string, std::string>> single;  // stream, plain
    for (unsigned distance = 1; distance <= 40; ++distance) {
        for (unsigned length : lengths) {
            BitWriter one;
            one.Field(1, 1);
            one.Field(1, 2);
            std::string plain, pattern;
            for (unsigned i = 0; i < distance; ++i)
                pattern += static_cast<char>('A' + (distance * 7 + length + i * 3) % 26);
            for (auto* w : {&one, &all}) {
                std::string& p = w == &one ? plain : allPlain;
                literals(*w, p, pattern);
                match(*w, length, distance);
                for (unsigned i = 0; i < length; ++i) p += p[p.size() - distance];
                literals(*w, p, "#!");
            }
            one.Fixed(256);
            single.emplace_back(one.bytes, plain);
        }
    }
    all.Fixed(256);
    single.emplace_back(all.bytes, allPlain);
    // The longest run right after two literals, at every distance from the output's end: the
    // copy's slack must stay inside the output wherever the fast loop stops.
    for (unsigned tail = 0; tail < 120; ++tail) {
        BitWriter w;
        w.Field(1, 1);
        w.Field(1, 2);
        std::string plain;
        literals(w, plain, "a");
        match(w, 10, 1);
        plain += std::string(10, 'a');
        literals(w, plain, "bc");
        match(w, 258, 1);
        plain += std::string(258, 'c');
        literals(w, plain, std::string(tail, 'd'));
        w.Fixed(256);
        single.emplace_back(w.bytes, plain);
    }
    for (const auto& [stream, plain] : single) {
        ByteBuffer pages;
        ASSERT_EQ(Inflate(stream, pages), InflateStatus::Ok) << plain.size();
        ASSERT_TRUE(pages == plain) << plain.size();
        std::string told;
        ASSERT_EQ(Inflate(stream, told, std::size_t{1} << 30, plain.size()), InflateStatus::Ok);
        ASSERT_EQ(told, plain);
    }
}

TEST(Inflate, StoredBlockCutShortKeepsTheBytesThatArrived) {
    // A fixed block of a few literals, then a stored block whose header starts mid-byte: how
    // much of the stored data was already in the bit buffer varies with what came before; the
    // bytes that arrived are kept either way.
    const std::string payload = "0123456789abcdefghijklmnopqrstuv";
    for (int literals = 0; literals < 12; ++literals) {
        BitWriter w;
        w.Field(0, 1);
        w.Field(1, 2);
        std::string text;
        for (int i = 0; i < literals; ++i) {
            text += static_cast<char>('A' + i);
            w.Fixed(text.back());
        }
        w.Fixed(256);
        w.Field(1, 1);
        w.Field(0, 2);
        w.used = 8;  // to the byte boundary
        w.bytes += std::string("\x20\x00\xDF\xFF", 4);  // 32 bytes
        for (std::size_t cut = 0; cut <= payload.size(); ++cut) {
            std::string out;
            EXPECT_EQ(Inflate(w.bytes + payload.substr(0, cut), out),
                      cut < payload.size() ? InflateStatus::Truncated : InflateStatus::Ok)
                << literals << " " << cut;
            EXPECT_EQ(out, text + payload.substr(0, cut)) << literals << " " << cut;
        }
    }
}

TEST(Inflate, EveryPrefixOfAStreamFailsAsTruncated) {
    const std::string data = Samples()[5].second;
    const std::string packed = ZDeflateRaw(data, 9, Z_DEFAULT_STRATEGY);
    for (std::size_t n = 0; n < packed.size(); n += 13) {
        std::string out;
        EXPECT_EQ(Inflate(packed.substr(0, n), out), InflateStatus::Truncated) << n;
    }
}

TEST(Inflate, BombStopsAtTheCap) {
    const std::string packed = ZDeflateRaw(std::string(20 << 20, '\0'), 9, Z_DEFAULT_STRATEGY);
    std::string out;
    EXPECT_EQ(Inflate(packed, out, 1 << 20), InflateStatus::OutputLimit);
    EXPECT_LE(out.size(), std::size_t{1} << 20);
    EXPECT_EQ(Inflate(packed, out, 20 << 20), InflateStatus::Ok);
    EXPECT_EQ(out.size(), std::size_t{20} << 20);
}

// Whether the output ends within the workspace, outgrows it (a long run), or decoding stops at
// a fault, the output keeps little more than its bytes.
TEST(Inflate, OutputKeepsLittleMoreThanItsSize) {
    const auto samples = Samples();
    const std::string& noise = samples[3].second;
    const std::string packedNoise = ZDeflateRaw(noise, 6, Z_DEFAULT_STRATEGY);
    const struct {
        const char* name;
        std::string packed;
        InflateStatus status;
    } cases[] = {
        {"noise", packedNoise, InflateStatus::Ok},
        {"stored", ZDeflateRaw(noise, 0, Z_DEFAULT_STRATEGY), InflateStatus::Ok},
        {"run", ZDeflateRaw(std::string(3 << 20, 'a'), 9, Z_DEFAULT_STRATEGY),
         InflateStatus::Ok},
        {"noise cut short", packedNoise.substr(0, packedNoise.size() / 2),
         InflateStatus::Truncated},
    };
    for (const auto& c : cases) {
        std::string out;
        ByteBuffer buffer;
        ASSERT_EQ(Inflate(c.packed, out), c.status) << c.name;
        ASSERT_EQ(Inflate(c.packed, buffer), c.status) << c.name;
        EXPECT_GT(out.size(), 0u) << c.name;
        EXPECT_TRUE(buffer == out) << c.name;
        EXPECT_LE(out.capacity() - out.size(), dw::InflateSpare(out.size())) << c.name;
        EXPECT_LE(buffer.capacity() - buffer.size(), dw::InflateSpare(buffer.size())) << c.name;
    }
}

// A stream beyond the workspace that is cut short or meets the cap keeps what it decoded up to
// there, and no more storage than it may.
TEST(Inflate, LongStreamStoppedEarlyKeepsWhatItDecoded) {
    const std::string rows = ScannedRows(3508, 900);
    const std::string packedRows = ZDeflateRaw(rows, 6, Z_DEFAULT_STRATEGY);
    const std::string run(5 << 20, 'r');
    const std::string packedRun = ZDeflateRaw(run, 9, Z_DEFAULT_STRATEGY);
    const struct {
        const char* name;
        const std::string& plain;
        std::string packed;
        std::size_t cap;
        InflateStatus status;
        std::size_t atLeast;  // bytes that must come out
    } cases[] = {
        {"rows cut short", rows, packedRows.substr(0, packedRows.size() * 9 / 10),
         std::size_t{1} << 30, InflateStatus::Truncated, dw::kInflateWorkspace},
        {"run cut short", run, packedRun.substr(0, packedRun.size() - 40), std::size_t{1} << 30,
         InflateStatus::Truncated, dw::kInflateWorkspace},
        {"rows at the cap", rows, packedRows, 3000000, InflateStatus::OutputLimit, 3000000 - 258},
        {"run at the cap", run, packedRun, 2500000, InflateStatus::OutputLimit, 2500000 - 258},
    };
    for (const auto& c : cases) {
        std::string out;
        ByteBuffer buffer;
        EXPECT_EQ(Inflate(c.packed, out, c.cap), c.status) << c.name;
        EXPECT_EQ(Inflate(c.packed, buffer, c.cap), c.status) << c.name;
        EXPECT_TRUE(buffer == out) << c.name;
        EXPECT_GE(out.size(), c.atLeast) << c.name;
        EXPECT_LE(out.size(), std::min(c.cap, c.plain.size())) << c.name;
        EXPECT_TRUE(out == std::string_view(c.plain).substr(0, out.size())) << c.name;
        EXPECT_LE(out.capacity() - out.size(), dw::InflateSpare(out.size())) << c.name;
        EXPECT_LE(buffer.capacity() - buffer.size(), dw::InflateSpare(buffer.size())) << c.name;
    }
}

// Streams that outgrow the workspace: page text at a steady ratio, and streams whose ratio
// rises after the first megabyte, which no estimate made there foresees; in the last, stored
// blocks reach beyond the workspace before the run starts.
struct LongStream {
    const char* name;
    std::string plain, packed;
};
std::vector<LongStream> StreamsBeyondTheWorkspace() {
    const std::string noise = Noise(1500000, 5);
    const std::string stored = noise.substr(0, 1100000), run(3 << 20, 'b');
    std::vector<LongStream> streams = {
        {"pages at a steady ratio", PageText(3u << 20), {}},
        {"noise, then a run", noise + std::string(6 << 20, 'a'), {}},
        {"scanned rows, marked, then white", ScannedRows(3508, 900), {}},
        {"stored noise, then a run", stored + run, ZDeflateRawParts({{stored, 0}, {run, 9}})},
    };
    for (LongStream& s : streams)
        if (s.packed.empty()) s.packed = ZDeflateRaw(s.plain, 6, Z_DEFAULT_STRATEGY);
    return streams;
}

// Decoding needs the thread's workspace and the output's own bytes. A stream that decodes to
// at most the workspace needs no more heap than its bytes, whatever its ratio: noise barely
// shrinks, a run shrinks a thousandfold, so no guess from the input size fits both; from
// kOwnPages bytes the output is the pages it was decoded into, and needs no heap at all.
TEST(Inflate, ShortOutputTakesHeapOfItsSizeOnly) {
    ByteBuffer warm;  // makes the thread's workspace and the fixed-code tables
    ASSERT_EQ(Inflate(ZDeflateRaw("warm", 6, Z_FIXED), warm), InflateStatus::Ok);
    const std::string noise = Noise(70000, 5), run(dw::kInflateWorkspace, 'a'),
                      text = PageText(600000).substr(0, 600000), small = text.substr(0, 20000);
    const struct {
        const char* name;
        std::string plain, packed;
    } cases[] = {
        {"small text", small, ZDeflateRaw(small, 6, Z_DEFAULT_STRATEGY)},
        {"noise", noise, ZDeflateRaw(noise, 6, Z_DEFAULT_STRATEGY)},
        {"stored", noise, ZDeflateRaw(noise, 0, Z_DEFAULT_STRATEGY)},
        {"run", run, ZDeflateRaw(run, 9, Z_DEFAULT_STRATEGY)},
        {"text", text, ZDeflateRaw(text, 6, Z_DEFAULT_STRATEGY)},
    };
    for (const auto& c : cases) {
        ByteBuffer out;
        testsupport::HeapPeak peak;
        ASSERT_EQ(Inflate(c.packed, out), InflateStatus::Ok) << c.name;
        ASSERT_TRUE(out == c.plain) << c.name;
        const std::size_t own = out.size() < dw::OutputPages::kOwnPages ? out.size() : 0;
        EXPECT_LE(peak.Bytes(), own + 8192) << c.name << " of " << out.size() << " bytes";
    }
}

// A stream that outgrows the workspace grows in place: at no moment does it hold more memory
// than its pages, also where its ratio rises after the first megabyte, which no estimate made
// there foresees. Storage guessed and outgrown, or moved as it grows, would hold two copies.
// The pages are counted as the kernel does, fresh ones each time.
TEST(Inflate, LongOutputNeedsOnlyItsPages) {
    for (const LongStream& s : StreamsBeyondTheWorkspace()) {
        {
            // Leaves the workspace after pages of an output that is then freed.
            ByteBuffer before;
            ASSERT_EQ(Inflate(s.packed, before), InflateStatus::Ok) << s.name;
        }
        // Memory kept for reuse goes back, heap and pages alike.
        malloc_trim(0);
        dw::ReleaseSparePages();
        ByteBuffer out;
        const testsupport::ResidentPeak peak;
        ASSERT_TRUE(peak.Restarted());
        ASSERT_EQ(Inflate(s.packed, out), InflateStatus::Ok) << s.name;
        const std::size_t used = peak.Bytes();
        ASSERT_TRUE(out == s.plain) << s.name;
        const double size = static_cast<double>(out.size());
        EXPECT_LE(static_cast<double>(used),
                  size * (1 + 1.0 / 16 + testsupport::kShadowPerByte) + (64 << 10))
            << s.name << " of " << out.size() << " bytes";
        // Not a mere promise of address space: the pages are there.
        EXPECT_GE(used, out.size() / 2) << s.name;
    }
}

// The pages of a freed output are kept and taken back by the next long output, which then
// costs no fresh memory; what is kept stays within its bound, and goes back to the system on
// request. Outputs are freed on other threads than the ones that decoded them.
TEST(Inflate, PagesOfFreedOutputsAreReusedWithinABound) {
    const std::string run(3 << 20, 'r');
    const std::string packed = ZDeflateRaw(run, 9, Z_DEFAULT_STRATEGY);
    {
        ByteBuffer first;
        ASSERT_EQ(Inflate(packed, first), InflateStatus::Ok);
    }
    ByteBuffer again;
    const testsupport::ResidentPeak peak;
    ASSERT_TRUE(peak.Restarted());
    ASSERT_EQ(Inflate(packed, again), InflateStatus::Ok);
    EXPECT_LE(peak.Bytes(), std::size_t{256} << 10);
    EXPECT_TRUE(again == run);

    // More than the bound in all, held by four threads, then freed by four others.
    std::vector<std::vector<ByteBuffer>> held(4);
    std::vector<std::thread> threads;
    for (auto& outs : held)
        threads.emplace_back([&packed, &outs] {
            outs.resize(3);
            for (int i = 0; i < 6; ++i)
                ASSERT_EQ(Inflate(packed, outs[i % outs.size()]), InflateStatus::Ok);
        });
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (auto& outs : held) {
        for (const ByteBuffer& out : outs) EXPECT_TRUE(out == run);
        threads.emplace_back([&outs] { outs.clear(); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_GT(dw::SparePageBytes(), 0u);
    EXPECT_LE(dw::SparePageBytes(), dw::OutputPages::kSpareBound);
    dw::ReleaseSparePages();
    EXPECT_EQ(dw::SparePageBytes(), 0u);
}

// A caller that knows the decoded size has the output decoded straight into storage of that
// size, needing nothing else. A size that is wrong still gives the stream as it is, in storage
// of its own size; a header claiming a gigabyte costs no more than what the input could decode
// to.
TEST(Inflate, ExpectedSizeIsOnlyWhereDecodingStarts) {
    std::string warm;  // makes the thread's workspace and the fixed-code tables
    ASSERT_EQ(Inflate(ZDeflateRaw("warm", 6, Z_FIXED), warm), InflateStatus::Ok);
    const std::string rows = ScannedRows(1200, 300);
    const std::string packed = ZDeflateRaw(rows, 6, Z_DEFAULT_STRATEGY);
    const std::string text = Samples()[2].second;
    const std::string packedText = ZDeflateRaw(text, 6, Z_DEFAULT_STRATEGY);
    const struct {
        const char* name;
        const std::string& plain;
        std::string packed;
        std::size_t expected;
        InflateStatus status;
        std::size_t size;  // bytes that come out
    } cases[] = {
        {"exact", rows, packed, rows.size(), InflateStatus::Ok, rows.size()},
        {"small text, exact", text, packedText, text.size(), InflateStatus::Ok, text.size()},
        {"too small", rows, packed, rows.size() / 3, InflateStatus::Ok, rows.size()},
        {"barely too small", rows, packed, rows.size() - 1, InflateStatus::Ok, rows.size()},
        {"too large", rows, packed, rows.size() * 3 / 2, InflateStatus::Ok, rows.size()},
        {"beyond what the input can give", text, packedText, std::size_t{1} << 30,
         InflateStatus::Ok, text.size()},
        {"cut short", rows, packed.substr(0, packed.size() / 2), rows.size(),
         InflateStatus::Truncated, 0},
    };
    for (const auto& c : cases) {
        std::string out;
        testsupport::HeapPeak peak;
        ASSERT_EQ(Inflate(c.packed, out, std::size_t{1} << 30, c.expected), c.status) << c.name;
        if (c.size) {
            ASSERT_EQ(out.size(), c.size) << c.name;
        } else {
            EXPECT_GT(out.size(), 0u) << c.name;
        }
        EXPECT_TRUE(out == std::string_view(c.plain).substr(0, out.size())) << c.name;
        EXPECT_LE(out.capacity() - out.size(), dw::InflateSpare(out.size())) << c.name;
        // Storage of a wrong size may be held once beside the output: it is at most what the
        // input could decode to, as a stream that really decodes that far would take.
        const double taken = static_cast<double>(std::min(c.expected, 1032 * c.packed.size()));
        const double bound =
            static_cast<double>(out.size()) + 8192 + (c.expected == c.size ? 0 : taken + 4096);
        EXPECT_LE(static_cast<double>(peak.Bytes()), bound) << c.name;
        // Into a buffer the size opens room in pages, which the output then keeps.
        ByteBuffer buffer;
        EXPECT_EQ(Inflate(c.packed, buffer, std::size_t{1} << 30, c.expected), c.status)
            << c.name;
        EXPECT_TRUE(buffer == out) << c.name;
        EXPECT_LE(buffer.capacity() - buffer.size(), dw::InflateSpare(buffer.size())) << c.name;
    }
    // Within the cap: an expected size beyond it decodes up to the cap, as without one.
    std::string out;
    EXPECT_EQ(Inflate(packed, out, 100000, rows.size()), InflateStatus::OutputLimit);
    EXPECT_GE(out.size(), 100000u - 258);
    EXPECT_LE(out.size(), 100000u);
}

TEST(Inflate, ZlibFormFailuresAreErrors) {
    for (const std::string& bad : {std::string("\x78\x9c\x07\x00", 4),              // reserved type
                                   std::string("\x78\x9c\x01\x01\x00\x01\x00", 7),  // bad NLEN
                                   std::string("\x78", 1)}) {
        try {
            dw::InflateZlibOrThrow(bad, 1000);
            ADD_FAILURE() << "no error";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidData);
        }
    }
}

}  // namespace
