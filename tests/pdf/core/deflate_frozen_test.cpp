// The encoder against a frozen copy of itself as it stood before its speed work: whatever the
// search does inside, every input at every level must give the same bytes, through one encoder
// that serves many streams as a document's does. Every output also goes back through zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "file_streams.h"
#include "frozen_deflate.h"
#include "pdf/core/deflate.h"

namespace {

std::string Inflated(const std::string& z, std::size_t expected) {
    std::string plain(expected + 1, '\0');
    uLongf size = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                   reinterpret_cast<const Bytef*>(z.data()), z.size()) != Z_OK)
        return "(not a zlib stream)";
    plain.resize(size);
    return plain;
}

std::string Letters(std::size_t size, unsigned seed, unsigned alphabet) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(alphabet >= 256 ? rng() : 'a' + rng() % alphabet);
    return s;
}

// Page content: few words, many numbers, lines that share long stretches.
std::string Content(std::size_t size, unsigned seed) {
    static const char* kWords[] = {"BT", "ET", "/F1", "12", "Tf", "72.5", "720", "Td",
                                   "(ROSSI MARIO)", "Tj", "0.5", "w", "re", "S", "q", "Q", "\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % 17];
        s += rng() % 3 ? " " : std::to_string(rng() % 1000) + " ";
    }
    s.resize(size);
    return s;
}

// Runs of one byte of varying length, some of them long enough to fill whole matches.
std::string Runs(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) s.append(1 + rng() % (rng() % 4 ? 12 : 700), "ab\0x"[rng() % 4]);
    s.resize(size);
    return s;
}

// One three-byte prefix repeated `times` times, each followed by a distinct tail, so that the
// chain of that prefix holds exactly that many positions; the last copy matches the oldest one
// best, which only a walk over the whole chain finds.
std::string PrefixRepeated(int times, unsigned seed) {
    std::mt19937 rng(seed);
    std::string first = "PQR" + Letters(12, seed, 26);
    std::string s = first;
    for (int i = 1; i < times - 1; ++i) s += "PQR" + Letters(2 + rng() % 6, seed + i, 26) + "#";
    s += first + "!";
    return s;
}

struct Case {
    std::string name;
    std::string data;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        cases.push_back({"a x " + std::to_string(n), std::string(n, 'a')});
    for (std::size_t n : {1, 2, 3, 4, 5}) cases.push_back({"letters", Letters(n, 1, 2)});
    for (std::size_t n : {257, 258, 259, 260, 261, 262, 263, 515, 516, 517})
        cases.push_back({"run " + std::to_string(n), std::string(n, 'z')});
    for (std::size_t n : {4095, 4096, 4097, 4099, 4100, 4101}) {
        // A three-byte match at the distance around the cut at 4096.
        std::string s = "xyz" + Letters(n - 3, 7, 256) + "xyz";
        cases.push_back({"far three at " + std::to_string(n), s});
        cases.push_back({"letters " + std::to_string(n), Letters(n, 2, 4)});
    }
    for (std::size_t n : {32765, 32766, 32767, 32768, 32769, 32770}) {
        // The same text again at the edge of the window.
        const std::string head = Content(300, 3);
        std::string s = head + Letters(n - 300, 4, 256) + head;
        cases.push_back({"window edge " + std::to_string(n), s});
    }
    for (std::size_t n : {65534, 65535, 65536, 65537}) {
        cases.push_back({"noise " + std::to_string(n), Letters(n, 5, 256)});
        cases.push_back({"content " + std::to_string(n), Content(n, 6)});
    }
    for (int limit : {16, 32, 128, 256, 1024, 4096})
        for (int delta : {-1, 0, 1, 2})
            cases.push_back({"prefix x " + std::to_string(limit + delta),
                             PrefixRepeated(limit + delta, static_cast<unsigned>(limit + delta))});
    for (unsigned alphabet : {1, 2, 3, 4, 8, 16, 64, 256})
        for (std::size_t n : {100, 3000, 40000})
            cases.push_back({"alphabet " + std::to_string(alphabet) + " x " + std::to_string(n),
                             Letters(n, alphabet * 31 + static_cast<unsigned>(n), alphabet)});
    for (std::size_t n : {200, 5000, 70000, 300000})
        cases.push_back({"runs " + std::to_string(n), Runs(n, static_cast<unsigned>(n))});
    for (std::size_t n : {500, 3000, 9000, 100000, 400000})
        cases.push_back({"content " + std::to_string(n), Content(n, static_cast<unsigned>(n))});
    {
        // Content with a tenth noise, and content repeated beyond the window.
        std::string s = Content(200000, 11);
        std::mt19937 rng(12);
        for (std::size_t i = 0; i < s.size(); i += 4096)
            if (rng() % 10 == 0)
                for (std::size_t k = i; k < i + 4096 && k < s.size(); ++k)
                    s[k] = static_cast<char>(rng());
        cases.push_back({"content with noise", s});
        const std::string page = Content(50000, 13);
        cases.push_back({"content twice", page + Letters(20000, 14, 256) + page});
    }
    for (const char* file :
         {"deflate/sample_form.pdf", "deflate/text_page.pdf", "text/varied_texts.pdf"}) {
        const std::string bytes = testsupport::FileBytes(std::string(QORM_FIXTURES) + "/" + file);
        EXPECT_FALSE(bytes.empty()) << file;
        cases.push_back({file, bytes});
        for (auto& s : testsupport::StreamsOf(bytes, 4 << 20))
            cases.push_back({std::string(file) + " stream", s});
    }
    return cases;
}

TEST(DeflateFrozen, SameBytesAsTheFrozenEncoderAtEveryLevel) {
    const std::vector<Case> cases = Cases();
    ASSERT_GT(cases.size(), 120u);  // the fixtures were found
    // One encoder for everything, as a document keeps it, and the frozen one likewise; a fresh
    // pair for each level as well, where each stream meets the state its predecessor left.
    dw::DeflateEncoder ours;
    dw_frozen::DeflateEncoder frozen;
    for (int level = -1; level <= 6; ++level) {
        dw::DeflateEncoder fresh;
        dw_frozen::DeflateEncoder freshFrozen;
        for (const Case& c : cases) {
            const std::string expected = frozen.Encode(c.data, level);
            ASSERT_EQ(ours.Encode(c.data, level), expected) << c.name << " at level " << level;
            ASSERT_EQ(std::string(ours.LastTokens()), std::string(frozen.LastTokens()))
                << c.name << " at level " << level;
            ASSERT_EQ(fresh.Encode(c.data, level), freshFrozen.Encode(c.data, level))
                << c.name << " at level " << level << ", fresh encoder";
            ASSERT_EQ(Inflated(expected, c.data.size()), c.data) << c.name;
        }
    }
}

TEST(DeflateFrozen, RandomStreamsOfEveryShape) {
    // Short streams over small alphabets put matches at the end of the data and chains at their
    // limits; lengths and alphabets vary from stream to stream on one shared encoder.
    std::mt19937 rng(21);
    dw::DeflateEncoder ours;
    dw_frozen::DeflateEncoder frozen;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = round % 10 == 0 ? rng() % 20000 : rng() % 600;
        const unsigned alphabet = 1 + rng() % (round % 3 == 0 ? 3 : 40);
        std::string s = Letters(n, static_cast<unsigned>(round), alphabet);
        if (round % 4 == 0 && n > 10) {
            // Copies of earlier stretches, as repeated lines make them.
            for (int k = 0; k < 8; ++k) {
                const std::size_t from = rng() % n, to = rng() % n;
                const std::size_t len = std::min<std::size_t>(rng() % 300, n - std::max(from, to));
                s.replace(to, len, s.substr(from, len));
            }
        }
        const int level = static_cast<int>(rng() % 6);
        ASSERT_EQ(ours.Encode(s, level), frozen.Encode(s, level))
            << "round " << round << ", " << n << " bytes at level " << level;
    }
}

TEST(DeflateFrozen, LargeStreamsAtTheBenchmarkedLevels) {
    std::string big = Content(3 << 20, 31);
    std::string noisy = big;
    std::mt19937 rng(32);
    for (std::size_t i = 0; i < noisy.size(); i += 4096)
        if (rng() % 10 == 0)
            for (std::size_t k = i; k < i + 4096 && k < noisy.size(); ++k)
                noisy[k] = static_cast<char>(rng());
    dw::DeflateEncoder ours;
    dw_frozen::DeflateEncoder frozen;
    for (const std::string* s : {&big, &noisy})
        for (int level : {0, 1, 5}) {
            const std::string expected = frozen.Encode(*s, level);
            ASSERT_EQ(ours.Encode(*s, level), expected) << "level " << level;
            ASSERT_EQ(Inflated(expected, s->size()), *s);
        }
}

}  // namespace
