/*
 * Checks the code-page maps returned by CodePageToUnicode and the glyph-name texts returned by
 * CharsetDifferences for six charsets. Most tests loop over kCodePages, which gives for each
 * charset the code-page number handed to iconv, its undefined upper-half codes and its expected
 * entry count. The maps are compared with what the system's iconv decodes (skipped outside CI when
 * iconv cannot) and with hand-picked entries. The differences texts are parsed to check that they
 * list exactly the defined codes 128 to 255, that they reuse Western glyph names, and that their
 * exact bytes and lengths hold.
 */
#include <gtest/gtest.h>

#include "tests/support/ci_skip.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "metrics_helpers.h"
#include "pdf/metrics/metrics.h"

namespace dw {
namespace {

using testing::Codes;
using testing::kAllCharsets;

// One charset under test: charset is passed to CodePageToUnicode and CharsetDifferences, codePage
// becomes CP<n> on the iconv command line, and undefined is a Codes list of the codes whose map
// value must be -1.
struct CodePageCase {
    std::int32_t charset;
    int codePage;
    const char* undefined;
    int named;  // entries of the differences text
};

// Every undefined code lies in 128 to 255, so named is 128 minus the undefined count: code page
// 1252 leaves 5 codes undefined and names 123, and Greek leaves 17 undefined and names 111.
const CodePageCase kCodePages[] = {
    {0, 1252, "129, 141, 143, 144, 157", 123},
    {238, 1250, "129, 131, 136, 144, 152", 123},
    {204, 1251, "152", 127},
    {161, 1253, "129, 136, 138, 140 to 144, 152, 154, 156 to 159, 170, 210, 255", 111},
    {162, 1254, "129, 141 to 144, 157, 158", 121},
    {186, 1257, "129, 131, 136, 138, 140, 144, 152, 154, 156, 159, 161, 165", 116},
};

// Decodes codes 128 to 255 of a code page with the system's iconv: each code is followed by a
// line feed, and iconv -c drops the codes that the code page leaves undefined.
std::vector<std::int32_t> IconvUpperHalf(int codePage, bool* ok) {
    *ok = false;
    // The temporary directory holds the input file only for the length of this call.
    const testsupport::TempDir dir("codepage");
    const std::string input = (dir / "input.bin").string();
    {
        // The inner block closes the stream, so the file is complete on disk before iconv reads
        // it.
        std::ofstream out(input, std::ios::binary);
        // Writes 256 bytes. The line feed is code 10, which is outside 128 to 255, so it can
        // always mark where one code's output ends.
        for (int code = 128; code < 256; ++code) out << static_cast<char>(code) << '\n';
    }
    // UTF-32BE makes every decoded character exactly four big-endian bytes, and iconv's error text
    // is thrown away.
    const std::string command =
        "iconv -c -f CP" + std::to_string(codePage) + " -t UTF-32BE '" + input + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
    // A nonzero exit status is accepted as long as iconv wrote some output; only a failed status
    // with no output counts as failure.
    if (pclose(pipe) != 0 && bytes.empty()) return {};
    std::vector<std::int32_t> result;
    // pending keeps the last character seen since the previous line feed. Each line feed pushes it
    // and resets it, so a code that iconv dropped pushes -1: for example, 129 in code page 1252
    // comes out as a bare line feed.
    std::int32_t pending = -1;
    // The i + 3 bound stops before a trailing group shorter than four bytes.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const std::int32_t u = (static_cast<unsigned char>(bytes[i]) << 24) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                               static_cast<unsigned char>(bytes[i + 3]);
        if (u == '\n') {
            result.push_back(pending);
            pending = -1;
        } else {
            pending = u;
        }
    }
    *ok = result.size() == 128;
    return result;
}

TEST(CodePageToUnicode, MatchesSystemCodePageTables) {
    for (const CodePageCase& c : kCodePages) {
        bool ok = false;
        const std::vector<std::int32_t> expected = IconvUpperHalf(c.codePage, &ok);
        // Outside CI a missing or incomplete iconv table skips the test; in CI the comparison
        // still runs.
        if (!ok) QORM_SKIP_UNLESS_CI("iconv cannot decode code page " << c.codePage);
        const CodePageMap map = CodePageToUnicode(c.charset);
        // The lower half must map each code to itself.
        for (int code = 0; code < 128; ++code) EXPECT_EQ(map[code], code);
        // The upper half must match iconv value for value, with -1 wherever iconv dropped the
        // code.
        for (int code = 128; code < 256; ++code)
            EXPECT_EQ(map[code], expected[code - 128]) << c.codePage << " code " << code;
    }
}

TEST(CodePageToUnicode, UndefinedCodesAndBound) {
    for (const CodePageCase& c : kCodePages) {
        const std::set<int> undefined = Codes(c.undefined);
        const CodePageMap map = CodePageToUnicode(c.charset);
        for (int code = 0; code < 256; ++code) {
            // A code maps to -1 exactly when the case lists it, so none of codes 0 to 127 may be
            // undefined.
            EXPECT_EQ(map[code] == -1, undefined.count(code) == 1) << c.codePage << " " << code;
            // 8482 bounds every value in every map.
            EXPECT_LE(map[code], 8482);
        }
        EXPECT_EQ(map[153], 8482);  // the trade mark sign, the largest value
    }
}

TEST(CodePageToUnicode, TellingEntries) {
    struct Row {
        std::int32_t charset;
        int code;
        std::int32_t unicode;
    };
    // Spot checks, including undefined codes that read as -1, such as 129 in Western and 152 in
    // Cyrillic.
    const Row rows[] = {
        {0, 65, 65},      {0, 128, 8364},  {0, 129, -1},     {0, 160, 160},    {0, 255, 255},
        {204, 128, 1026}, {204, 152, -1},  {204, 192, 1040}, {204, 255, 1103}, {161, 162, 902},
        {161, 170, -1},   {161, 192, 912}, {161, 255, -1},   {238, 192, 340},  {238, 255, 729},
        {186, 161, -1},   {186, 192, 260}, {186, 255, 729},  {162, 208, 286},  {162, 253, 305},
    };
    // Each row builds a fresh map and reads a single code.
    for (const Row& r : rows)
        EXPECT_EQ(CodePageToUnicode(r.charset)[r.code], r.unicode) << r.charset << " " << r.code;
    // Any other charset is Western.
    for (std::int32_t charset : {1, 2, 177, 255, -1, 1252})
        EXPECT_EQ(CodePageToUnicode(charset), CodePageToUnicode(0)) << charset;
}

// One entry of a differences text: its code and glyph name.
struct Named {
    int code;
    std::string name;
};

// Parses "[128 /Euro 130 /quotesinglbase /florin ...]"; fails the test on malformed text.
std::vector<Named> ParseDifferences(const std::string& text) {
    std::vector<Named> out;
    // The text must be a single bracketed list.
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
    // Parsing reads only what lies between the brackets.
    std::istringstream in(text.substr(1, text.size() - 2));
    std::string token;
    // next starts at -1, so a glyph name that comes before any number fails the check of at least
    // 128.
    int next = -1;
    while (in >> token) {
        // A name takes the current code and advances it, so consecutive names get consecutive
        // codes: "[128 /Euro /x 131 /y]" yields Euro 128, x 129 and y 131.
        if (token[0] == '/') {
            EXPECT_GE(next, 128) << "entry without a code: " << token;
            out.push_back({next, token.substr(1)});
            ++next;
        } else {
            const int code = std::stoi(token);
            // A number must be larger than the code the next name would otherwise take. A number
            // is therefore only valid where it skips at least one code; writing 129 right after a
            // name at 128 fails.
            EXPECT_GT(code, next) << "codes must ascend";
            next = code;
        }
    }
    return out;
}

TEST(CharsetDifferences, EntriesCoverExactlyTheDefinedCodes) {
    for (const CodePageCase& c : kCodePages) {
        const std::string text = CharsetDifferences(c.charset);
        // rfind with position 0 only matches at the start, so the text must begin with "[128 /".
        EXPECT_EQ(text.rfind("[128 /", 0), 0u) << c.codePage;
        const std::vector<Named> entries = ParseDifferences(text);
        EXPECT_EQ(static_cast<int>(entries.size()), c.named) << c.codePage;
        const CodePageMap map = CodePageToUnicode(c.charset);
        std::set<int> listed;
        for (const Named& e : entries) listed.insert(e.code);
        // The listed codes must be exactly the defined codes of the upper half, no more and no
        // fewer.
        for (int code = 128; code < 256; ++code)
            EXPECT_EQ(listed.count(code) == 1, map[code] != -1) << c.codePage << " " << code;
        // A number is written exactly where a left-out code precedes the entry.
        std::istringstream in(text.substr(1));
        std::string token;
        // Starting from 127 gives the first name code 128 even when no number is written.
        int previous = 127;
        bool numbered = false;
        // This loop stops at a standalone "]", which is how the Western and Turkish texts end
        // because of their blank before the bracket.
        while (in >> token && token != "]") {
            if (token[0] != '/') {
                numbered = true;
                // A number n sets up the next name to receive code n.
                previous = std::stoi(token) - 1;
                continue;
            }
            // The Greek text glues the bracket to its last name, so the bracket is removed here.
            if (token.back() == ']') token.pop_back();
            const int code = previous + 1;
            // A number is required before code 128 and after any undefined code: in code page
            // 1252, code 129 is undefined, so the entry for 130 must carry the number 130.
            const bool gapBefore = code == 128 || map[code - 1] == -1;
            EXPECT_EQ(numbered, gapBefore) << c.codePage << " " << token;
            numbered = false;
            previous = code;
        }
    }
}

TEST(CharsetDifferences, GlyphNames) {
    const std::vector<Named> western = ParseDifferences(CharsetDifferences(0));
    std::map<std::int32_t, std::string> westernName;  // by Unicode value
    const CodePageMap westernMap = CodePageToUnicode(0);
    // Keys the Western names by Unicode value, so the same character can be looked up in other
    // code pages.
    for (const Named& e : western) westernName[westernMap[e.code]] = e.name;
    EXPECT_EQ(westernName[0xA0], "space");
    EXPECT_EQ(westernName[0xAD], "hyphen");
    EXPECT_EQ(westernName[0xB5], "mu");

    // A character that the Western code page holds keeps its Western name everywhere.
    for (const CodePageCase& c : kCodePages) {
        const CodePageMap map = CodePageToUnicode(c.charset);
        for (const Named& e : ParseDifferences(CharsetDifferences(c.charset))) {
            // Only characters the Western page also holds are compared. Undefined codes cannot
            // occur here, because only listed codes are visited.
            auto it = westernName.find(map[e.code]);
            if (it != westernName.end()) {
                EXPECT_EQ(e.name, it->second) << c.codePage << " " << e.code;
            }
        }
    }
    struct Row {
        std::int32_t charset;
        int code;
        const char* name;
    };
    const Row rows[] = {
        {161, 196, "Delta"},      {161, 217, "Omega"},     {161, 236, "mu"},
        {161, 181, "mu"},         {161, 175, "afii00208"}, {204, 185, "afii61352"},
        {204, 136, "Euro"},       {204, 128, "afii10051"}, {238, 255, "dotaccent"},
        {162, 221, "Idotaccent"}, {162, 253, "dotlessi"},  {186, 255, "dotaccent"},
        {161, 254, "omegatonos"},
    };
    // found stays empty when the code is not listed, so a missing entry also fails.
    for (const Row& r : rows) {
        std::string found;
        for (const Named& e : ParseDifferences(CharsetDifferences(r.charset)))
            if (e.code == r.code) found = e.name;
        EXPECT_EQ(found, r.name) << r.charset << " " << r.code;
    }
    // The Cyrillic alphabet carries the afii names in Unicode order, Ё and ё aside.
    const CodePageMap cyrillic = CodePageToUnicode(204);
    for (const Named& e : ParseDifferences(CharsetDifferences(204))) {
        const std::int32_t u = cyrillic[e.code];
        int afii = 0;
        // The afii numbers skip 10023 between Е and Ж, and 10071 between е and ж, because those
        // numbers belong to Ё and ё. For example, Я (0x42F) gets 10024 + 25 = 10049, and а (0x430)
        // gets 10065.
        if (u >= 0x410 && u <= 0x415) afii = 10017 + (u - 0x410);
        if (u >= 0x416 && u <= 0x42F) afii = 10024 + (u - 0x416);
        if (u >= 0x430 && u <= 0x435) afii = 10065 + (u - 0x430);
        if (u >= 0x436 && u <= 0x44F) afii = 10072 + (u - 0x436);
        if (u == 0x401) afii = 10023;
        if (u == 0x451) afii = 10071;
        // Only codes that map to these Cyrillic letters are checked.
        if (afii != 0) {
            EXPECT_EQ(e.name, "afii" + std::to_string(afii)) << e.code;
        }
    }
}

TEST(CharsetDifferences, TextsAreKeptByteForByte) {
    // Blanks as the texts have always carried them: two doubled blanks in the Turkish text, a
    // blank before the closing bracket in the Western and Turkish texts.
    for (const CodePageCase& c : kCodePages) {
        const std::string text = CharsetDifferences(c.charset);
        const bool turkish = c.codePage == 1254;
        // Only the Turkish text may contain a doubled blank.
        EXPECT_EQ(text.find("  ") != std::string::npos, turkish) << c.codePage;
        // The last two bytes are " ]" exactly for Western and Turkish.
        EXPECT_EQ(text.substr(text.size() - 2) == " ]", c.codePage == 1252 || turkish);
    }
    const std::string turkish = CharsetDifferences(162);
    // The two places where the Turkish text doubles a blank.
    EXPECT_NE(turkish.find("/ordmasculine  /guillemotright "), std::string::npos);
    EXPECT_NE(turkish.find("/Adieresis  /Aring "), std::string::npos);
    const std::string greek = CharsetDifferences(161);
    // The Greek text ends without a blank before its bracket.
    EXPECT_EQ(greek.substr(greek.size() - 12), "/omegatonos]");
    struct Length {
        std::int32_t charset;
        std::size_t size;
    };
    // The exact lengths catch any added or removed byte that the other checks would miss.
    for (const Length& l : {Length{0, 1229}, Length{238, 1237}, Length{204, 1411},
                            Length{161, 1082}, Length{162, 1229}, Length{186, 1223}})
        EXPECT_EQ(CharsetDifferences(l.charset).size(), l.size) << l.charset;
    // Unknown charsets, including -1, get the Western text.
    for (std::int32_t charset : {1, 2, 177, 255, -1})
        EXPECT_EQ(CharsetDifferences(charset), CharsetDifferences(0)) << charset;
}

}  // namespace
}  // namespace dw
