// Documents with text read back by independent PDF tools: positions, rendering, font lists.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "../content_support.h"

using contenttest::ContentDocwright;
using doctest::DocTest;
using doctest::RunTool;

namespace {

// Points in one centimetre (72 / 2.54), used to turn expected centimetre positions into the point
// boxes pdftotext reports.
constexpr float kCm = 28.346457f;

// A word's box in points as pdftotext -bbox gives it, with y measured down from the top of the
// page.
struct WordBox {
    double xMin, yMin, xMax, yMax;
};

// Words are keyed by their text, so if a word appears twice only the box of its last occurrence is
// kept.
std::map<std::string, WordBox> Words(const std::string& pdf) {
    std::map<std::string, WordBox> words;
    const std::string out = RunTool("pdftotext -bbox '" + pdf + "' - 2>&1");
    std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it) {
        const auto& m = *it;
        words[m[5]] = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    }
    return words;
}

// A grey image: width, height and one byte per pixel.
struct Gray {
    int width = 0, height = 0;
    std::string pixels;
};

// Same rules as a binary PPM reader, but for P5 with one byte per pixel; a wrong magic or short
// data yields width 0.
Gray ReadPgm(const std::string& path) {
    Gray g;
    std::istringstream in(doctest::ReadFile(path));
    std::string magic;
    int maxValue = 0;
    in >> magic >> g.width >> g.height >> maxValue;
    in.get();
    g.pixels.assign(std::istreambuf_iterator<char>(in), {});
    if (magic != "P5" || g.pixels.size() < static_cast<std::size_t>(g.width) * g.height) g = {};
    return g;
}

}  // namespace

using TextOracle = DocTest;

TEST_F(TextOracle, TextsStandWhereTheyWereDrawnForEveryAlignment) {
    ContentDocwright d;
    const std::string pdf = Path("align.pdf");
    // With this scale, the coordinates below act as centimetres, as the kCm arithmetic in the
    // expectations shows.
    d.SetScale(3);
    // The expected positions add 1 cm to x and 2 cm to y, so these two values are the left and top
    // offsets.
    d.SetMargins(1, 1, 2, 1);
    d.BeginDoc(pdf);
    d.BeginPage();
    d.SetFont("CourierNew", 12, 1);  // 7.2 points per character
    // `left` is the left edge the alignment should produce. For right alignment (2), "Destra" has
    // 6 characters of 7.2 pt = 43.2 pt, about 1.52 cm, so its left edge is at about 8.48 cm.
    // Centring (4) subtracts half the width, 4 of the 8 characters of "Centrato".
    const struct {
        const char* text;
        float x, y;
        int align;
        float left;  // expected left edge, centimetres from the margin
    } cases[] = {
        {"Sinistra", 2, 3, 1, 2},
        {"Destra", 10, 5, 2, 10 - 6 * 7.2f / kCm},
        {"Centrato", 10, 7, 4, 10 - 4 * 7.2f / kCm},
        {"Altro", 4, 9, 7, 4},
    };
    for (const auto& c : cases) d.DrawText(c.x, c.y, c.text, c.align);
    d.SetFont("Times New Roman", 10);
    // The width is measured in the same units as the coordinates, which is why it is subtracted
    // from 16 cm, the right edge, below.
    const float timesWidth = d.GetTextWidth("Tempo");
    d.DrawText(15, 20, "Tempo", 2);
    d.EndDoc();

    const auto words = Words(pdf);
    for (const auto& c : cases) {
        ASSERT_TRUE(words.count(c.text)) << c.text;
        const WordBox& b = words.at(c.text);
        const double left = (1 + c.left) * kCm;
        const double baseline = (2 + c.y) * kCm;
        EXPECT_NEAR(b.xMin, left, 0.5) << c.text;
        EXPECT_NEAR(b.xMax, left + 7.2 * std::string(c.text).size(), 0.5) << c.text;
        // The baseline must fall inside the box and less than 3.6 points above its bottom, the
        // room a 12-point descent takes.
        EXPECT_GT(baseline, b.yMin) << c.text;
        EXPECT_LT(baseline, b.yMax) << c.text;
        EXPECT_LT(b.yMax - baseline, 0.3 * 12) << c.text;
    }
    ASSERT_TRUE(words.count("Tempo"));
    EXPECT_NEAR(words.at("Tempo").xMax, 16 * kCm, 0.5);
    EXPECT_NEAR(words.at("Tempo").xMin, (16 - timesWidth) * kCm, 0.5);
}

TEST_F(TextOracle, TurnedMarginTextRunsUpTheLeftEdge) {
    ContentDocwright d;
    const std::string pdf = Path("margin.pdf");
    d.BeginDoc(pdf);
    d.SetScale(3);
    d.BeginPage();
    d.SetFont("CourierNew", 12, 1);
    d.SetColorText("Black");
    // The content must first move to (1.5 cm, 27 cm) = (42.52, 765.354) points, then rotate by 90°
    // with the matrix 0 -1 1 0.
    d.BeginSpace(1.5f, 27, 1, 1, 90);
    const auto mark = d.Mark();
    d.DrawText(0, 0, "LIBRO UNICO DEL LAVORO 2024");
    d.EndSpace();
    EXPECT_NE(d.Content().find("\rq\r1 0 0 1 42.52 765.354 cm\r0 -1 1 0 0 0 cm\r"),
              std::string::npos);
    // Text emitted after the mark carries a text matrix that flips y.
    EXPECT_NE(d.Since(mark).find("\r1 0 0 -1 0 0 Tm\r"), std::string::npos);
    d.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf));

    int status = -1;
    RunTool("pdftoppm -r 50 -gray -singlefile '" + pdf + "' '" + Path("margin") + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    const Gray g = ReadPgm(Path("margin.pgm"));
    ASSERT_GT(g.width, 0);
    int xMin = g.width, xMax = -1, yMin = g.height, yMax = -1;
    // Finds the bounding box of all pixels darker than mid grey, i.e. the drawn text.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]) < 128) {
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
            }
    ASSERT_GE(xMax, 0) << "nothing drawn";
    const double px = 50.0 / 72.0;
    // 27 characters of 7.2 points upwards from 27 cm, one line of 12 points across.
    EXPECT_GT(yMax - yMin, 150 * px);
    EXPECT_LT(xMax - xMin, 14 * px);
    // Glyph tops point left of the baseline: the text reads upwards.
    EXPECT_LE(xMax, 42.52 * px + 1);
    // Together with the xMax bound, this places the 12-point line just left of x = 1.5 cm.
    EXPECT_GT(xMin, 28 * px);
    EXPECT_LE(yMax, 765.4 * px + 2);
    EXPECT_GE(yMin, (765.4 - 27 * 7.2) * px - 3);
}

TEST_F(TextOracle, EachFontIsListedOnceAndToolsFindNoFault) {
    ContentDocwright d;
    const std::string pdf = Path("fonts.pdf");
    d.BeginDoc(pdf);
    d.SetScale(3);
    for (int page = 0; page < 2; ++page) {
        d.BeginPage();
        float y = 2;
        // "courier" and "CourierNew" must resolve to the same fonts, and style 1 appears twice per
        // family, so each font is used more than once. Both pages repeat everything, so a font
        // written per use or per page would show up in the count.
        for (const char* family : {"CourierNew", "Arial", "Times New Roman", "courier"}) {
            for (int style : {0, 1, 2, 3, 1}) {
                d.SetFont(family, 10, style);
                d.DrawText(2, y, "Prova 123 ()\\");
                y += 0.6f;
            }
        }
        // Arial with code 238 gives the second Arial row that the expectations count as a Central
        // European encoding.
        d.SetFont("Arial", 10, 0, 238);
        d.DrawText(2, y, "\x8A\xE8\xB9");
        d.SetFont("Symbol", 10);
        d.DrawText(2, y + 1, "abg");
        d.SetFont("ZapfDingbats", 10);
        d.DrawText(2, y + 2, "3456");
    }
    d.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf));

    int status = -1;
    const std::string list = RunTool("pdffonts '" + pdf + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream lines(list);
    std::string line;
    // The first two lines of pdffonts output are the column header and its dashed rule.
    std::getline(lines, line);
    std::getline(lines, line);
    std::map<std::string, int> seen;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string name, type1, type2;
        // The type column "Type 1" is two tokens, hence two reads after the name.
        f >> name >> type1 >> type2;
        ++seen[name];
        EXPECT_EQ(type1 + " " + type2, "Type 1") << line;
        EXPECT_NE(line.find(" no  "), std::string::npos) << line;  // not embedded
    }
    const std::vector<std::string> expected = {
        "Arial",       "Arial,Bold",       "Arial,BoldItalic",       "Arial,Italic",
        "CourierNew",  "CourierNew,Bold",  "CourierNew,BoldItalic",  "CourierNew,Italic",
        "Symbol",      "TimesNewRoman",    "TimesNewRoman,Bold",     "TimesNewRoman,BoldItalic",
        "TimesNewRoman,Italic", "ZapfDingbats"};
    std::map<std::string, int> want;
    for (const auto& n : expected) want[n] = 1;
    want["Arial"] = 2;  // Western and Central European encodings of the same face
    // Comparing whole maps fails on a missing font, an extra one, or one listed more than once.
    EXPECT_EQ(seen, want);

    const std::string gs =
        RunTool("gs -q -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gs, "");
}
