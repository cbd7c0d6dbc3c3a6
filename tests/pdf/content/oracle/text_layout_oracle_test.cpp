// Text boxes, circular text, tables and rich text read back by independent PDF tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>

#include "../content_support.h"

using contenttest::ContentDocwright;
using doctest::DocTest;
using doctest::RunTool;

namespace {

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// The words pdftotext finds, page by page in reading order, with their boxes (points, y down).
std::vector<Word> WordBoxes(const std::string& pdf) {
    std::vector<Word> words;
    const std::string out = RunTool("pdftotext -bbox '" + pdf + "' - 2>&1");
    std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it) {
        const auto& m = *it;
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A text of about three pages in 11-point type: numbered words of varied length, paragraphs of
// varied length, some of them empty, and runs of blanks.
std::string ThreePageText() {
    std::string text;
    unsigned seed = 12345;
    for (int i = 0; i < 2200; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) & 0x7fff;
        text += std::string(1 + r % 7, static_cast<char>('a' + r % 26)) + std::to_string(i);
        text += r % 37 == 0 ? "\r\n" : r % 91 == 0 ? "\r\n\r\n" : r % 13 == 0 ? "  " : " ";
    }
    return text;
}

}  // namespace

using LayoutOracle = DocTest;

TEST_F(LayoutOracle, TextFlowedThroughBoxesComesBackWordForWord) {
    const std::string text = ThreePageText();
    for (int align : {9, 64 + 8}) {
        ContentDocwright d;
        const std::string pdf = Path("flow" + std::to_string(align) + ".pdf");
        d.BeginDoc(pdf);
        d.SetFont("Times New Roman", 11);
        d.SetBoxStyle(1.1f, 20, 4, 4, 4, 4);
        std::string rest = text;
        int pages = 0;
        while (!rest.empty() && pages < 20) {
            d.BeginPage();
            ++pages;
            rest = d.DrawTextBox(60, 60, 476, 700, rest, align, 0);
        }
        d.EndDoc();
        EXPECT_GE(pages, 3);
        EXPECT_LE(pages, 6);
        std::vector<std::string> got;
        for (const auto& w : WordBoxes(pdf)) got.push_back(w.text);
        EXPECT_EQ(got, Split(text)) << align;
        const std::string check = RunTool("qpdf --check '" + pdf + "' 2>&1");
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
        // Every word stands inside the box's frame.
        for (const auto& w : WordBoxes(pdf)) {
            EXPECT_GE(w.xMin, 60);
            EXPECT_LE(w.xMax, 536.5);
            EXPECT_GE(w.yMin, 60);
            EXPECT_LE(w.yMax, 760);
        }
    }
}

TEST_F(LayoutOracle, CircularTextStandsOnItsCircle) {
    ContentDocwright d;
    const std::string pdf = Path("circle.pdf");
    d.BeginDoc(pdf);
    d.BeginPage();
    d.SetFont("Arial", 14, 1);
    const double cx = 300, cy = 400, ray = 100;
    // Blanks keep the letters apart as words of their own; X is the middle character.
    d.DrawTextCircular(300, 400, 100, "A B C D X E F G H", 270, 4);
    d.EndDoc();
    auto words = WordBoxes(pdf);
    ASSERT_EQ(words.size(), 9u);
    auto angle = [&](const Word& w) {
        return std::atan2((w.yMin + w.yMax) / 2 - cy, (w.xMin + w.xMax) / 2 - cx) * 180 / M_PI;
    };
    std::sort(words.begin(), words.end(),
              [&](const Word& a, const Word& b) { return angle(a) < angle(b); });
    std::string seen;
    for (const auto& w : words) {
        seen += w.text;
        // Each character stands on the circle, above the centre, its top away from the centre.
        const double dist = std::hypot((w.xMin + w.xMax) / 2 - cx, (w.yMin + w.yMax) / 2 - cy);
        EXPECT_GT(dist, ray) << w.text;
        EXPECT_LT(dist, ray + 14) << w.text;
        EXPECT_LT(angle(w), 0) << w.text;
    }
    // Growing angles run clockwise on the page: the text reads from left to right.
    EXPECT_EQ(seen, "ABCDXEFGH");
    // Centred on the top: the middle character stands upright above the centre (the letters
    // on its two sides differ in width), its baseline on the circle and its box reaching the
    // descent below it.
    const Word& x = words[4];
    EXPECT_NEAR((x.xMin + x.xMax) / 2, cx, 2);
    EXPECT_NEAR(x.yMax, cy - ray + 14 * 0.21, 0.5);
    EXPECT_NEAR(x.xMax - x.xMin, 9.3, 0.5);  // an unturned X of 14 points
}

TEST_F(LayoutOracle, TableTextsStayInsideTheirCells) {
    ContentDocwright d;
    const std::string pdf = Path("table.pdf");
    d.BeginDoc(pdf);
    d.BeginPage();
    d.SetFont("Arial", 10);
    d.SetBoxStyle(1, 0, 3, 3, 3, 3);
    struct Placed {
        std::array<float, 4> cell;
        std::string text;
    };
    std::vector<Placed> placed;
    auto cellText = [&](int row, int col, const std::string& text) {
        const auto c = d.TableCell(row, col, 1, 1, 0);
        d.DrawTextBox(c[0], c[1], c[2], c[3], text);
        placed.push_back({c, text});
    };
    d.BeginTable(50, 50, 20, {120, 200});
    cellText(1, 1, "Name");
    cellText(1, 2, "Description");
    // A row that grows with its text: the text is laid out first, then the row made as tall.
    const std::string description =
        "A row that grows with its text holds every word of a description that runs over "
        "several lines, and the cell beside it holds a table of its own.";
    const float x = placed[1].cell[0], y = placed[1].cell[1] + placed[1].cell[3];
    d.DrawTextBox(x, y, 200, 0, description);
    d.TableRowHeight(d.GetY() - y + 6);
    const auto grown = d.TableCell(2, 2, 1, 1, 0);
    placed.push_back({grown, description});
    EXPECT_GT(grown[3], 40);
    // The nested table fills the other cell of the grown row.
    const auto outer = d.TableCell(2, 1, 1, 1, 0);
    EXPECT_EQ(outer[3], grown[3]);
    d.BeginTable(outer[0], outer[1], 20, {60, 60});
    cellText(1, 1, "A1");
    cellText(1, 2, "B1");
    cellText(2, 1, "A2");
    cellText(2, 2, "B2");
    d.EndTable();
    d.TableRowHeight(20);
    cellText(3, 1, "Total");
    cellText(3, 2, "Done");
    d.EndTable();
    d.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf));

    const auto words = WordBoxes(pdf);
    std::size_t next = 0;
    for (const auto& p : placed) {
        for (const auto& expected : Split(p.text)) {
            auto it = std::find_if(words.begin(), words.end(),
                                   [&](const Word& w) { return w.text == expected; });
            ASSERT_NE(it, words.end()) << expected;
            EXPECT_GE(it->xMin, p.cell[0] - 0.5) << expected;
            EXPECT_LE(it->xMax, p.cell[0] + p.cell[2] + 0.5) << expected;
            EXPECT_GE(it->yMin, p.cell[1] - 0.5) << expected;
            EXPECT_LE(it->yMax, p.cell[1] + p.cell[3] + 0.5) << expected;
            ++next;
        }
    }
    EXPECT_EQ(next, words.size());
}

TEST_F(LayoutOracle, RichTextComesBackInOrderInItsFonts) {
    ContentDocwright d;
    const std::string pdf = Path("rich.pdf");
    d.BeginDoc(pdf);
    d.BeginPage();
    d.SetTextTag("b", "", 0, 1);
    d.SetTextTag("i", "", 0, 2, 0, "Navy", "#FFFF80");
    d.SetTextTag("h", "Times New Roman", 16, 1);
    d.SetFont("Arial", 11);
    d.SetColorFill();
    d.SetBoxStyle(1.2f, 15, 5, 5, 5, 5);
    const std::string text =
        "<h>Heading</h>\r\nPlain <b>bold <i>bold-italic</i> bold</b> plain again, <u>not</u> a "
        "tag, and a long enough line to wrap inside the box at least once.\r\nSecond paragraph.";
    d.DrawTextRich(60, 60, 300, 0, text, 64 + 8, 0);
    d.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf));
    std::vector<std::string> got;
    for (const auto& w : WordBoxes(pdf)) got.push_back(w.text);
    EXPECT_EQ(got, Split("Heading Plain bold bold-italic bold plain again, &lt;u&gt;not&lt;/u&gt; a tag, and a "
                         "long enough line to wrap inside the box at least once. Second "
                         "paragraph."));
    const std::string fonts = RunTool("pdffonts '" + pdf + "' 2>&1");
    for (const char* f : {"Arial,Bold", "Arial,BoldItalic", "TimesNewRoman,Bold"})
        EXPECT_NE(fonts.find(f), std::string::npos) << f << "\n" << fonts;
}
