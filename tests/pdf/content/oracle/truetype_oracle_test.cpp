// Debian's TrueType fonts added to documents: metrics compared with fontTools, the documents read
// back by qpdf, pdffonts, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "../content_support.h"
#include "pdf/core/codecs.h"

using contenttest::ContentDocwright;
using doctest::DocTest;
using doctest::RunTool;

namespace {

// The alias is the name AddFont must return for that file; it is also drawn as a word and matched
// against pdffonts rows.
struct DebianFont {
    const char* path;
    const char* alias;
};

const DebianFont kFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVuSansMono"},
    {"/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf", "LiberationSerifItalic"},
    {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", "LiberationMono"},
};

// The fonts and fontTools come with the setup: missing under CI is a failure, elsewhere a skip.
::testing::AssertionResult Installed(bool needFontTools) {
    // Every font file must exist. fontTools is probed by whether python3 can import it, and only
    // when the caller needs it.
    for (const auto& f : kFonts)
        if (!std::filesystem::exists(f.path))
            return ::testing::AssertionFailure() << f.path << " is not installed";
    if (needFontTools && std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") != 0)
        return ::testing::AssertionFailure() << "python3-fonttools is not installed";
    return ::testing::AssertionSuccess();
}

// FAIL() returns from the test when CI is set, so the skip only runs elsewhere; the do-while
// wrapper makes the macro behave as one statement.
#define REQUIRE_INSTALLED(needFontTools)                   \
    do {                                                   \
        const auto ok = Installed(needFontTools);          \
        if (!ok) {                                         \
            if (std::getenv("CI")) FAIL() << ok.message(); \
            GTEST_SKIP() << ok.message();                  \
        }                                                  \
    } while (false)

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// Unlike a map, the vector keeps every word in reading order, duplicates included, so callers can
// index words by position.
std::vector<Word> Words(const std::string& pdf) {
    std::vector<Word> words;
    const std::string out = RunTool("pdftotext -bbox '" + pdf + "' - 2>&1");
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it) {
        const auto& m = *it;
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

// pdffonts' rows: base font name (prefix dropped) to "type embedded".
std::map<std::string, std::string> FontList(const std::string& pdf) {
    std::map<std::string, std::string> fonts;
    std::istringstream in(RunTool("pdffonts '" + pdf + "' 2>&1"));
    std::string line;
    // The captured groups are the name, the type (TrueType or Type 1) and the embedded flag; the
    // encoding column in between is skipped. Rows with the same name collapse into one map entry.
    const std::regex row(R"re(^(\S+)\s+(TrueType|Type 1)\s+\S+\s+(yes|no)\s)re");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, row)) fonts[m[1]] = std::string(m[2]) + " " + m[3].str();
    return fonts;
}

// A document with one line of text in each font at 12 points, one line under the other.
void WriteSample(ContentDocwright& d, const std::string& pdf, std::vector<float>* widths) {
    d.BeginDoc(pdf);
    d.BeginPage();
    float y = 60;
    for (const auto& f : kFonts) {
        ASSERT_EQ(d.AddFont(f.path), f.alias) << d.ErrDescription();
        d.SetFont(f.alias, 12);
        const std::string text = std::string("Cedolino ") + f.alias + " 1234";
        if (widths) widths->push_back(d.GetTextWidth(f.alias));
        d.DrawText(50, y, text);
        y += 30;
    }
    d.EndDoc();
}

}  // namespace

using TrueTypeOracle = DocTest;

// Widths of codes 32-255, descriptor entries, base font name and line height as fontTools
// computes them, with glyphs past the long metrics taking the last advance.
TEST_F(TrueTypeOracle, MetricsMatchFontTools) {
    REQUIRE_INSTALLED(true);
    for (const auto& f : kFonts) {
        SCOPED_TRACE(f.path);
        int status = -1;
        // The script prints four lines: widths for codes 32-255, the descriptor entries, the base
        // font name and the line height.
        const std::string expected =
            RunTool(std::string("/usr/bin/python3 '" QORM_SOURCE_DIR
                                "/tests/pdf/content/oracle/truetype_metrics.py' '") +
                        f.path + "'",
                    &status);
        ASSERT_EQ(status, 0) << expected;
        std::istringstream lines(expected);
        std::string widths, entries, name, height;
        std::getline(lines, widths);
        std::getline(lines, entries);
        std::getline(lines, name);
        std::getline(lines, height);

        ContentDocwright d;
        const std::string pdf = Path("metrics.pdf");
        d.BeginDoc(pdf);
        ASSERT_EQ(d.AddFont(f.path), f.alias) << d.ErrDescription();
        const dw::FontEntry& e = d.fonts_.Fonts[1];
        std::string ours;
        for (int c = 32; c <= 255; ++c)
            ours += (c > 32 ? " " : "") + std::to_string(e.Widths[static_cast<std::size_t>(c)]);
        EXPECT_EQ(ours, widths);
        EXPECT_EQ(e.Name, name);
        // The height is compared as text, so std::to_string's formatting must match the script's
        // output.
        EXPECT_EQ(std::to_string(e.Height), height);
        d.EndDoc();
        const std::string out = doctest::ReadFile(pdf);
        // The descriptor must appear as this exact text, the entries followed by a space and a
        // newline.
        EXPECT_NE(out.find("/Type /FontDescriptor /FontName /" + name + " " + entries + " \n"),
                  std::string::npos)
            << entries;
        EXPECT_TRUE(doctest::QpdfClean(pdf));
    }
}

// Each font is listed as embedded TrueType, its text comes back where it was drawn with the width
// we measured, and the page renders.
TEST_F(TrueTypeOracle, AddedFontsAreEmbeddedReadBackAndRendered) {
    REQUIRE_INSTALLED(false);
    const struct {
        const char* what;
        void (*setup)(ContentDocwright&);
    } cases[] = {
        {"plain", [](ContentDocwright&) {}},
        {"compressed",
         [](ContentDocwright& d) { d.SetCompression(dw::kFlate, dw::kFlate, dw::kFlate); }},
        // Encrypted, opened without a password: the font file is decrypted by the readers.
        {"protected", [](ContentDocwright& d) { d.SetProtection(4 | 16, "capo"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContentDocwright d;
        // The setup runs before WriteSample calls BeginDoc, so compression or protection applies
        // to the whole file.
        c.setup(d);
        const std::string pdf = Path(std::string(c.what) + ".pdf");
        std::vector<float> widths;
        WriteSample(d, pdf, &widths);
        EXPECT_TRUE(doctest::QpdfClean(pdf));
        const auto fonts = FontList(pdf);
        EXPECT_EQ(fonts.size(), std::size(kFonts));
        for (const auto& f : kFonts) {
            std::string listed;
            for (const auto& [base, kind] : fonts)
                if (base.substr(0, base.find(',')) == f.alias) listed = kind;
            EXPECT_EQ(listed, "TrueType yes") << f.alias;
        }

        const std::vector<Word> words = Words(pdf);
        // Each line yields three words: "Cedolino", the alias and "1234".
        ASSERT_EQ(words.size(), 3 * std::size(kFonts));
        for (std::size_t i = 0; i < std::size(kFonts); ++i) {
            EXPECT_EQ(words[3 * i].text, "Cedolino");
            const Word& w = words[3 * i + 1];
            EXPECT_EQ(w.text, kFonts[i].alias);
            EXPECT_EQ(words[3 * i + 2].text, "1234");
            // The width of the alias on the page must match the measured width to within 0.05 pt.
            EXPECT_NEAR(w.xMax - w.xMin, widths[i], 0.05) << w.text;
            // No scale is set here, so the y of 60 + 30·i passed to DrawText is read back directly
            // as a point position on the page.
            const double baseline = 60 + 30 * static_cast<double>(i);
            EXPECT_LT(w.yMin, baseline);
            EXPECT_GT(w.yMax, baseline);
        }

        int status = -1;
        const std::string log = RunTool(
            "pdftoppm -r 40 -gray -singlefile '" + pdf + "' '" + Path(c.what) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << log;
        EXPECT_EQ(log, "");
        const std::string image = doctest::ReadFile(Path(std::string(c.what) + ".pgm"));
        // Skips the first 20 bytes, where the PGM header sits, then requires more than 200 dark
        // pixels as evidence that the glyphs were rendered.
        EXPECT_GT(std::count_if(image.begin() + 20, image.end(),
                                [](char p) { return static_cast<unsigned char>(p) < 128; }),
                  200);
    }
}
