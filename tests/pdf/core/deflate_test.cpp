/*
 * Checks DeflateEncoder through its token stream, which ParseTokens decodes and Replay rebuilds
 * into the input, and through its compressed output. Exact vectors pin tokens and bytes. Focused
 * inputs pin literal-run splitting, the two distance limits, per-prefix chain limits, level
 * clamping, reuse of one encoder, and the choice of block kind. Huffman tests pin tie order,
 * canonical codes and length limiting. The round-trip tests pipe the dwcodec tool's output through
 * zlib-flate and compare it with the input, and a last test checks the tool's exit status on bad
 * arguments.
 */
#include "pdf/core/deflate.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/codecs.h"

namespace {

using Block = dw::DeflateEncoder::Block;

// Renders bytes as hex text, as in the expected strings below.
std::string Hex(std::string_view s) {
    return dw::EncodeAsciiHex(s);
}

// Seeded bytes spread evenly between low and high inclusive. A range of 0x80 to 0xFF keeps filler
// away from ASCII text.
std::string RandomBytes(std::size_t size, unsigned seed, int low = 0, int high = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(low, high);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(pick(rng));
    return s;
}

// Page content as the printers draw it: text placed at varying positions, rules and boxes.
std::string ContentStream(std::size_t size, unsigned seed) {
    // x ranges from 28.35 to 528.25 and y from 40 to 799.9, in steps of 0.1.
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    while (s.size() < size) {
        const double x = 28.35 + rng() % 5000 / 10.0, y = 40 + rng() % 7600 / 10.0;
        switch (rng() % 3) {
            case 0:
                std::snprintf(line, sizeof line, "BT /F%u %u Tf %.2f %.2f Td (%s %05u) Tj ET\n",
                              static_cast<unsigned>(rng() % 3 + 1),
                              static_cast<unsigned>(rng() % 4 + 8), x, y,
                              rng() % 2 ? "ROSSI MARIO" : "Imponibile",
                              static_cast<unsigned>(rng() % 100000));
                break;
            case 1:
                std::snprintf(line, sizeof line, "%.2f w %.2f %.2f m %.2f %.2f l S\n", 0.5, x, y,
                              x + rng() % 200, y);
                break;
            default:
                std::snprintf(line, sizeof line, "q 0 0 0 rg %.2f %.2f %.2f %.2f re f Q\n", x, y,
                              rng() % 300 / 1.0, 12.0);
        }
        s += line;
    }
    s.resize(size);
    return s;
}

// One decoded token: either a match with distance and length, or a run of literal bytes.
struct Token {
    bool match;
    int distance, length;  // a match
    std::string bytes;     // a literal run
};

// A byte of 128 or more starts a four-byte match: big-endian distance, then length minus 3. Any
// other nonzero byte is a run count followed by that many bytes. Parsing stops at a zero byte or
// at the end of the view.
std::vector<Token> ParseTokens(std::string_view t) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < t.size() && t[i] != 0) {
        const unsigned char b = t[i];
        if (b >= 128) {
            out.push_back(
                {true,
                 static_cast<unsigned char>(t[i + 1]) * 256 + static_cast<unsigned char>(t[i + 2]),
                 static_cast<unsigned char>(t[i + 3]) + 3,
                 {}});
            i += 4;
        } else {
            out.push_back({false, 0, 0, std::string(t.substr(i + 1, b))});
            i += b + 1;
        }
    }
    return out;
}

// Rebuilds the input from a token stream, checking every distance on the way.
std::string Replay(const std::vector<Token>& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!t.match) {
            out += t.bytes;
            continue;
        }
        // A distance must reach back at least one byte and no further than the bytes already
        // rebuilt. The error text returned otherwise cannot equal a real input that is being
        // compared.
        if (t.distance < 1 || t.distance > static_cast<int>(out.size())) return "bad distance";
        // Copies byte by byte, so overlapping matches work: distance 1 with length 8 repeats the
        // previous byte eight times.
        for (int k = 0; k < t.length; ++k) out.push_back(out[out.size() - t.distance]);
    }
    return out;
}

// A fresh, prepared encoder per call, used as the reference output in the reuse and clamping
// tests.
std::string Encode(std::string_view in, int level) {
    dw::DeflateEncoder e;
    e.PrepareTables();
    return e.Encode(in, level);
}

// Every level must give the same tokens and, where a stream is listed, the same bytes. "AB" gives
// a run of 2, the two bytes, then the terminator. 300 'a's give a literal, a match of distance 1
// and length 0xFF + 3 = 258, a match of 0x25 + 3 = 40, and a final literal: 1 + 258 + 40 + 1 =
// 300.
TEST(Deflate, Vectors) {
    struct Case {
        std::string in, tokens, stream;
    } cases[] = {
        {"", "", "785E030000000001"},
        {"AB", "02414200", "785E7374020000C60084"},
        {std::string(10, 'a'), "016180000105016100", "785E4B8481440014E103CB"},
        {std::string(300, 'a'), "01618000 01FF 8000 0125 016100", ""},
        {std::string(262, 'a'), "01618000 01FF 03616161 00", ""},
    };
    for (auto& c : cases) {
        // The spaces in the expected tokens only separate tokens for reading.
        c.tokens.erase(std::remove(c.tokens.begin(), c.tokens.end(), ' '), c.tokens.end());
        for (int level = 0; level <= 5; ++level) {
            dw::DeflateEncoder e;
            e.PrepareTables();
            const std::string out = e.Encode(c.in, level);
            EXPECT_EQ(Hex(e.LastTokens()), c.tokens) << c.in.size() << " bytes, level " << level;
            // An empty expected stream means only the tokens are checked for that case.
            if (!c.stream.empty()) {
                EXPECT_EQ(Hex(out), c.stream) << c.in.size() << " level " << level;
            }
        }
    }
}

TEST(Deflate, IncompressibleDataGoesInStoredPieces) {
    const std::string in = RandomBytes(70000, 11);
    dw::DeflateEncoder e;
    e.PrepareTables();
    const std::string out = e.Encode(in, 5);
    EXPECT_EQ(e.LastBlock(), Block::Stored);
    // The checked spans are 7 bytes, 65535 input bytes, 5 bytes, and the remaining 4465 input
    // bytes, which total 70012. The other 4 bytes of the 70016 come after them and are not
    // checked.
    ASSERT_EQ(out.size(), 70016u);
    EXPECT_EQ(Hex(out.substr(0, 7)), "785E00FFFF0000");
    EXPECT_EQ(out.substr(7, 65535), in.substr(0, 65535));
    EXPECT_EQ(Hex(out.substr(7 + 65535, 5)), "0171118EEE");
    EXPECT_EQ(out.substr(7 + 65535 + 5, 4465), in.substr(65535));
}

TEST(Deflate, ShortInputsAreLiteralsAndLongRunsSplitAt127) {
    // Inputs shorter than four bytes never enter the match loop, so each comes out as a single
    // literal run.
    for (const std::string in : {"a", "aa", "aaa", "abc"}) {
        dw::DeflateEncoder e;
        e.Encode(in, 5);
        const auto tokens = ParseTokens(e.LastTokens());
        ASSERT_EQ(tokens.size(), 1u) << in;
        EXPECT_EQ(tokens[0].bytes, in);
    }
    // 200 bytes without any repeated three-byte prefix: runs of 127 and 73.
    std::string in;
    // Every byte differs, so no three-byte prefix repeats and the run splits at the 127 cap.
    for (int i = 0; i < 200; ++i) in.push_back(static_cast<char>(i));
    dw::DeflateEncoder e;
    e.Encode(in, 5);
    const auto tokens = ParseTokens(e.LastTokens());
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].bytes.size(), 127u);
    EXPECT_EQ(tokens[1].bytes.size(), 73u);
}

// "xyz" + filler + "xyz": the second copy lies `distance` bytes after the first.
std::vector<Token> TokensOfRepeat(int distance, const std::string& tail, int level) {
    // The filler uses only bytes from 0x80 up, so it cannot contain "xyz", the tail, or the
    // letters A and B. The second "xyz" therefore starts exactly 3 + tail + 1 + (distance − 4 −
    // tail) = distance bytes after the first. The match stops at A against B: 3 bytes with an
    // empty tail, 8 with "12345".
    const std::string filler = RandomBytes(distance - 3, 12, 0x80, 0xFF);
    // The ten bytes after "B" keep the match away from the end, where the last bytes are always
    // literals.
    const std::string in = "xyz" + tail + "A" + filler.substr(0, distance - 4 - tail.size()) +
                           "xyz" + tail + "B" + RandomBytes(10, 13, 0x80, 0xFF);
    dw::DeflateEncoder e;
    e.Encode(in, level);
    auto tokens = ParseTokens(e.LastTokens());
    // Every token stream must rebuild its input exactly, or the distance checks would mean
    // nothing.
    EXPECT_EQ(Replay(tokens), in);
    return tokens;
}

bool HasMatch(const std::vector<Token>& tokens, int distance, int length) {
    for (const auto& t : tokens)
        if (t.match && t.distance == distance && t.length == length) return true;
    return false;
}

TEST(Deflate, DistanceLimits) {
    // A three-byte match survives at distance 4096 and becomes literals beyond it; longer matches
    // reach back 32767 bytes, never 32768.
    EXPECT_TRUE(HasMatch(TokensOfRepeat(4096, "", 5), 4096, 3));
    // Just past the 4096 limit, the three-byte repeat must come out as literals.
    EXPECT_FALSE(HasMatch(TokensOfRepeat(4097, "", 5), 4097, 3));
    EXPECT_TRUE(HasMatch(TokensOfRepeat(32767, "12345", 5), 32767, 8));
    const auto far = TokensOfRepeat(32768, "12345", 5);
    // With no candidate inside 32767 bytes, no token may reach farther, not just none of length 8.
    for (const auto& t : far) EXPECT_FALSE(t.match && t.distance > 32767);
    EXPECT_FALSE(HasMatch(far, 32768, 8));
}

TEST(Deflate, PrefixKeepsOnlyItsNewestPositions) {
    // S, then `repeats` copies of its first seven bytes with distinct endings, then S again. At
    // level 0 (16 positions per prefix) the copy of S is matched back to S only while S is among
    // the newest 16 positions of its prefixes; otherwise only the seven bytes of a newer copy.
    const std::string s = "abcdefghijklmnopqrstuvwxyz0123";
    // Length of the match starting at the second S or the byte after it.
    auto matchAtCopy = [&](int repeats, int level) {
        std::string in = s;
        for (int k = 0; k < repeats; ++k) {
            in += "abcdefg";
            in.push_back(static_cast<char>(0x80 + k));
            in.push_back(static_cast<char>(0xC0 + k));
        }
        // The offset where the final copy of S starts; the lambda looks for a match starting there
        // or one byte later.
        const std::size_t copy = in.size();
        in += s + "!?";
        dw::DeflateEncoder e;
        e.Encode(in, level);
        const auto tokens = ParseTokens(e.LastTokens());
        EXPECT_EQ(Replay(tokens), in);
        std::size_t pos = 0;
        for (const auto& t : tokens) {
            // Walks the tokens, adding up how many input bytes each covers, to find the match at
            // the copy.
            if (t.match && (pos == copy || pos == copy + 1)) return t.length;
            pos += t.match ? t.length : t.bytes.size();
        }
        return 0;
    };
    // At level 0 the first search stops at a seven-byte match with a newer copy, since 7 already
    // reaches the target of 4. The lazy search at the next byte still reaches S's own second byte
    // and finds 29, which beats 7, so "a" is emitted as a literal first.
    EXPECT_EQ(matchAtCopy(15, 0), 29);  // after a literal "a"
    // With 16 copies, S has left the 16-position lists, so the lazy search finds only 6 and the
    // seven-byte match stands.
    EXPECT_EQ(matchAtCopy(16, 0), 7);
    // Level 1 keeps searching past the seven-byte copies toward its target of 8. It reaches S, 17
    // positions back, with 30 bytes; the match stops where S was followed by 'a' and this copy by
    // '!'.
    EXPECT_EQ(matchAtCopy(16, 1), 30);
    EXPECT_EQ(matchAtCopy(31, 1), 30);
    // With 32 copies, S is the oldest of 33 positions and has been dropped from a 32-position
    // list.
    EXPECT_EQ(matchAtCopy(32, 1), 7);
}

TEST(Deflate, LevelsOutsideTheTableAreClamped) {
    const std::string in = ContentStream(20000, 14);
    const std::string top = Encode(in, 5);
    // Levels above 5 behave as 5, and negative levels as 0.
    for (int level : {6, 15, 255, 1000}) EXPECT_EQ(Encode(in, level), top) << level;
    EXPECT_EQ(Encode(in, -3), Encode(in, 0));
}

TEST(Deflate, EncoderReusedAcrossStreamsKeepsNothing) {
    // One encoder serves a whole document: each stream must come out as from a fresh encoder.
    dw::DeflateEncoder shared;
    shared.PrepareTables();
    // The repeated stream and the short and empty ones would show any carried-over state: a stream
    // matched against an earlier one would differ from a fresh encode.
    const std::string streams[] = {
        ContentStream(5000, 1), ContentStream(5000, 1), "", ContentStream(40000, 2), "BT",
        ContentStream(3000, 1)};
    for (int level : {0, 5})
        for (const auto& s : streams)
            EXPECT_EQ(shared.Encode(s, level), Encode(s, level)) << s.size();
}

// n distinct bytes from 144 on: 9 bits each in the fixed code, so 22 of them estimate 27
// bytes fixed, the same as stored.
std::string NineBitLiterals(int n) {
    // Builds n different bytes starting at 144, so no three-byte prefix repeats and every byte is
    // a literal.
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(144 + i));
    return s;
}

TEST(Deflate, BlockChoice) {
    struct Case {
        std::string in;
        Block block;
    } cases[] = {
        {"", Block::Fixed},
        {std::string(10, 'a'), Block::Fixed},
        {RandomBytes(5000, 3), Block::Stored},  // no matches: never dynamic
        {ContentStream(3000, 4), Block::Dynamic},
        {NineBitLiterals(21), Block::Fixed},
        {NineBitLiterals(22), Block::Stored},  // equal estimates keep the simpler kind
    };
    // Each case uses a new encoder at level 5.
    for (const auto& c : cases) {
        dw::DeflateEncoder e;
        e.Encode(c.in, 5);
        EXPECT_EQ(e.LastBlock(), c.block) << c.in.size();
    }
}

using Codes = std::vector<dw::DeflateEncoder::HuffCode>;

// Calls BuildCodeLengths on a table of freq.size() symbols and returns the lengths. When asked, it
// also copies out the codes.
std::vector<int> Lengths(const std::vector<std::uint64_t>& freq, int limit,
                         Codes* codes = nullptr) {
    Codes c;
    EXPECT_TRUE(
        dw::DeflateEncoder::BuildCodeLengths(c, freq, static_cast<int>(freq.size()) - 1, limit));
    std::vector<int> lengths;
    for (const auto& x : c) lengths.push_back(x.length);
    if (codes) *codes = c;
    return lengths;
}

TEST(Huffman, TiesAndCanonicalCodes) {
    // Among equal weights the higher symbols merge first.
    Codes c;
    // Five equal weights give lengths 2, 2, 2, 3, 3. Canonical order then hands out consecutive
    // codes by length, then by symbol.
    EXPECT_EQ(Lengths({1, 1, 1, 1, 1}, 15, &c), (std::vector<int>{2, 2, 2, 3, 3}));
    const int codes[] = {0b00, 0b01, 0b10, 0b110, 0b111};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(c[s].code, codes[s]) << s;
    // Weights 1 and 2 merge first, so they sit one level below the symbol of weight 4: {2, 0, 2,
    // 1}.
    EXPECT_EQ(Lengths({1, 0, 2, 4}, 15), (std::vector<int>{2, 0, 2, 1}));
    // One symbol alone gets a partner: the first symbol without a frequency.
    EXPECT_EQ(Lengths({0, 0, 7, 0}, 15), (std::vector<int>{1, 0, 1, 0}));
    // With no used symbol at all, no code can be built and the call reports failure.
    Codes none;
    EXPECT_FALSE(
        dw::DeflateEncoder::BuildCodeLengths(none, std::vector<std::uint64_t>(30, 0), 29, 15));
}

TEST(Huffman, SkewedWeightsAreLimitedAtAnyDepth) {
    // Fibonacci weights make a tree as deep as it has symbols, far past the limit plus 5.
    for (auto [symbols, limit] : {std::pair{30, 15}, std::pair{19, 7}, std::pair{288, 15}}) {
        std::vector<std::uint64_t> freq(symbols, 1);
        // Weights 1, 1, 2, 3, 5, … up to symbol 59. Symbols from 60 on keep weight 1.
        for (int s = 2; s < symbols && s < 60; ++s) freq[s] = freq[s - 1] + freq[s - 2];
        const auto lengths = Lengths(freq, limit);
        double kraft = 0;
        for (int s = 0; s < symbols; ++s) {
            ASSERT_GE(lengths[s], 1);
            ASSERT_LE(lengths[s], limit);
            kraft += std::ldexp(1.0, -lengths[s]);
        }
        // A Kraft sum of exactly 1 means the limited code is complete, with no unused code space.
        EXPECT_DOUBLE_EQ(kraft, 1.0) << symbols;
    }
}

// The unlimited Huffman depth of the literal/length alphabet of a token stream.
int LiteralTreeDepth(std::string_view tokenStream) {
    // The end symbol 256 is counted once. Match tokens go to symbols 257, 258 or 259 by length
    // thresholds, since only the depth of the tree is wanted.
    std::vector<std::uint64_t> freq(288, 0);
    freq[256] = 1;
    for (const auto& t : ParseTokens(tokenStream)) {
        if (!t.match) {
            for (unsigned char b : t.bytes) ++freq[b];
        } else {
            ++freq[257 + (t.length > 10) + (t.length > 18)];  // the exact code matters little here
        }
    }
    using Node = std::pair<std::uint64_t, int>;  // weight, depth
    // A min-heap of subtrees paired with their depth. Each merge is one deeper than its deeper
    // child, so the last entry holds the maximum leaf depth.
    std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
    for (auto f : freq)
        if (f) heap.push({f, 0});
    while (heap.size() > 1) {
        auto a = heap.top();
        heap.pop();
        auto b = heap.top();
        heap.pop();
        heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    return heap.top().second;
}

// Filler bytes with rare symbols of Fibonacci frequencies scattered through them.
std::string SkewedInput() {
    std::mt19937 rng(21);
    // 1 MiB of filler from 100 to 255.
    std::string in = RandomBytes(1 << 20, 22, 100, 255);
    std::uint64_t a = 1, b = 1;
    for (int s = 0; s < 25; ++s) {
        // Symbol s is written a times, where a runs through 1, 1, 2, 3, 5, …, at random positions.
        // Later symbols may overwrite earlier ones. These bytes lie below the filler range, so
        // they stay rare.
        for (std::uint64_t k = 0; k < a; ++k) in[rng() % in.size()] = static_cast<char>(s);
        const auto c = a + b;
        a = b;
        b = c;
    }
    return in;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class ZlibRoundTrip : public ::testing::Test {
  protected:
    // Each test gets a directory named after the test and the process id, and TearDown removes it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("deflate_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // dwcodec deflate -l N < f | zlib-flate -uncompress | cmp - f
    void Check(const std::string& name, const std::string& data,
               std::initializer_list<int> levels) {
        const auto file = dir_ / name;
        std::ofstream(file, std::ios::binary) << data;
        for (int level : levels) {
            const std::string cmd = "'" QORM_BIN_DIR "/dwcodec' deflate -l " +
                                    std::to_string(level) + " < '" + file.string() +
                                    "' | zlib-flate -uncompress | cmp -s - '" + file.string() + "'";
            // The shell pipeline's status is cmp's, so 0 means the decompressed output matched the
            // file byte for byte.
            EXPECT_EQ(std::system(cmd.c_str()), 0) << name << " at level " << level;
        }
    }
    std::filesystem::path dir_;
};

TEST_F(ZlibRoundTrip, CorpusAtEveryLevel) {
    std::string periodic;
    // A 1531-byte period repeated to 1 MiB, so every later copy is in reach of a match.
    const std::string period = ContentStream(1531, 9);
    while (periodic.size() < (1 << 20)) periodic += period;
    periodic.resize(1 << 20);
    // Two of the encoder's own source files serve as real text.
    const std::string text = ReadFile(QORM_SOURCE_DIR "/pdf/core/deflate.cpp") +
                             ReadFile(QORM_SOURCE_DIR "/pdf/core/docwright.h");
    const std::pair<std::string, std::string> corpus[] = {
        {"empty", ""},
        {"one", "x"},
        {"zeros", std::string(100000, '\0')},
        {"random", RandomBytes(200000, 5)},
        {"text", text},
        {"content", ContentStream(3000, 6)},
        {"content_big", ContentStream(300000, 7)},
        {"periodic", periodic},
    };
    // Levels 6, 15 and 255 also go through the tool unchanged.
    for (const auto& [name, data] : corpus) Check(name, data, {0, 1, 2, 3, 4, 5, 6, 15, 255});
}

TEST_F(ZlibRoundTrip, SkewedLiteralsNeedDeepTrees) {
    const std::string in = SkewedInput();
    dw::DeflateEncoder e;
    e.Encode(in, 5);
    // The fixture is only worth its name if the unlimited tree goes past 15 + 5 levels.
    EXPECT_GT(LiteralTreeDepth(e.LastTokens()), 20);
    // Level 5 must choose a dynamic block here, so the length limiting is really exercised on the
    // round trip.
    EXPECT_EQ(e.LastBlock(), Block::Dynamic);
    Check("skewed", in, {0, 3, 5});
}

TEST(Dwcodec, RejectsBadArguments) {
    for (const char* args : {"", "nosuch", "deflate -l", "deflate -l x", "deflate -l -1",
                             "deflate -q 3", "rl -l 2", "a85 extra"}) {
        const std::string cmd =
            "'" QORM_BIN_DIR "/dwcodec' " + std::string(args) + " < /dev/null > /dev/null 2>&1";
        const int rc = std::system(cmd.c_str());
        // Each bad argument list must make the tool exit normally with status 2, not crash or
        // succeed.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << args;
    }
}

}  // namespace
