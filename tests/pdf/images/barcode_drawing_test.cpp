// DrawBarCode through the public interface: the operators it writes, the widths it returns, the
// text under the bars and the state it leaves behind.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../content/content_support.h"

using contenttest::ContentDocwright;
using contenttest::Items;

namespace {

struct Rect {
    double x, y, w, h;
};

// The "re f*" rectangles of a content text, in order.
std::vector<Rect> Rects(const std::string& content) {
    std::vector<Rect> out;
    static const std::regex re(R"(^(\S+) (\S+) (\S+) (\S+) re f\*$)");
    for (const std::string& item : Items(content)) {
        std::smatch m;
        if (std::regex_match(item, m, re))
            out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return out;
}

// The stroked lines of Code 39: x, top, bottom, with the line width in force.
struct Line {
    double x, top, bottom, width;
};
std::vector<Line> Lines(const std::string& content) {
    std::vector<Line> out;
    static const std::regex w(R"(^(\S+) w$)");
    static const std::regex l(R"(^(\S+) (\S+) m (\S+) (\S+) l S$)");
    double width = -1;
    for (const std::string& item : Items(content)) {
        std::smatch m;
        if (std::regex_match(item, m, w)) width = std::stod(m[1]);
        if (std::regex_match(item, m, l)) {
            EXPECT_EQ(m[1], m[3]) << item;
            out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[4]), width});
        }
    }
    return out;
}

class BarcodeDrawing : public contenttest::ContentTest {};

}  // namespace

TEST_F(BarcodeDrawing, WidthsIncludeTheQuietZones) {
    const struct {
        int type;
        const char* code;
        bool check;
        float width;  // points, zoom 1
    } cases[] = {
        // Code 128: (19 + modules) m, m = 0.72.
        {4, "1234", false, 76 * 0.72f},
        {4, "AB", false, 76 * 0.72f},
        {4, "12345", false, (19 + 79) * 0.72f},
        // Code 39: 10 + 15 + 1 + 15 + 2 (before the stop) + 15 + 1 + 9 narrow widths.
        {1, "A", false, 68 * 0.72f},
        {1, "A", true, 85 * 0.72f},
        {1, "a", false, 84 * 0.72f},
        {1, "", false, 19 * 0.72f},
        // EAN: 113 and 85 modules of 0.936 whatever the data.
        {0, "400638133393", false, 105.768f},
        {0, "", false, 105.768f},
        {5, "9638507", false, 85 * 0.936f},
        // Interleaved 2 of 5: 10 + 4 + 18 per pair + 6 narrow widths.
        {2, "123", false, 56 * 0.72f},
        {2, "123", true, 56 * 0.72f},
        {2, "12345", false, 74 * 0.72f},
        // POSTNET: 10 bar widths and 3.6 per bar.
        {3, "12345", false, 129.6f},
        {3, "12345-6789", false, 14.4f + 52 * 3.6f},
        // Nothing drawn: another type, data Code 128 refuses, Code 39 above 127.
        {6, "123", false, 0},
        {-1, "123", false, 0},
        {4, "", false, 0},
        {4, "caff\xE8", false, 0},
        {4, "\xC6", false, 0},
        {1, "caff\xE8", false, 0},
    };
    for (const auto& c : cases) {
        const float w = dw_.DrawBarCode(c.type, c.code, 100, 50, true, 1, 0, c.check);
        EXPECT_NEAR(w, c.width, 1e-3) << c.type << " " << c.code;
    }
}

TEST_F(BarcodeDrawing, BarsAreRectanglesModuleByModule) {
    const std::size_t mark = dw_.Mark();
    const float w = dw_.DrawBarCode(4, "1234", 10, 20, false);
    const std::vector<Rect> r = Rects(dw_.Since(mark));
    // Start C 11010011100 begins the symbol after a quiet zone of ten modules: adjacent bar
    // modules are separate rectangles.
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(Items(dw_.Since(mark)).front(), "17.2 20 0.72 14.4 re f*");
    EXPECT_NEAR(r[1].x, 17.92, 1e-9);
    EXPECT_NEAR(r[2].x, 19.36, 1e-9);
    EXPECT_NEAR(r[3].x, 21.52, 1e-9);
    // The last bar ends nine modules before the right edge.
    EXPECT_NEAR(r.back().x + r.back().w + 9 * 0.72, 10 + w, 1e-3);
    // One rectangle per bar module of 57: 3 + 4 + 4 + ... counted from the patterns.
    std::size_t ones = 0;
    for (char c : std::string("11010011100" "10110011100" "10001011000" "10010011110"
                              "1100011101011"))
        ones += c == '1';
    EXPECT_EQ(r.size(), ones);
    // Without text nothing else is written: no font, no state, no colour.
    EXPECT_EQ(Items(dw_.Since(mark)).size(), ones);
}

TEST_F(BarcodeDrawing, ZoomIsLimitedAndTheHeightIncludesTheTextRoom) {
    auto draw = [this](float zoom, float height, bool show) {
        const std::size_t mark = dw_.Mark();
        dw_.DrawBarCode(2, "12", 0, 0, show, zoom, height);
        return dw_.Since(mark);
    };
    EXPECT_EQ(draw(0.5f, 0, false), draw(0.8f, 0, false));
    EXPECT_EQ(draw(3, 0, false), draw(2, 0, false));
    EXPECT_NE(draw(1, 0, false), draw(2, 0, false));
    // Without text the bars take the whole height; with it the text room is kept.
    EXPECT_DOUBLE_EQ(Rects(draw(1, 30, false)).front().h, 30);
    EXPECT_NEAR(Rects(draw(1, 30, true)).front().h, 25.32, 1e-9);
    // A height below the text room gives bars one module high.
    EXPECT_NEAR(Rects(draw(1, 3, true)).front().h, 0.72, 1e-9);
    EXPECT_NEAR(Rects(draw(2, 0, false)).front().h, 28.8, 1e-9);
}

TEST_F(BarcodeDrawing, TextIsCentredUnderTheBarsInCourierNew) {
    dw_.SetFont("Times New Roman", 11, 1);
    const std::size_t mark = dw_.Mark();
    const float w = dw_.DrawBarCode(4, "AB", 100, 50);
    const std::vector<std::string> items = Items(dw_.Since(mark));
    // Text: 10.08 points, y = Y + h + 1.6 d = 50 + 14.4 + 7.488, centred on X + w / 2 (two
    // characters of 6.048 points).
    const std::string tm = "1 0 0 -1 " + dw_.FormatNumber(100 + w / 2 - 6.048f) + " 71.888 Tm";
    bool sawText = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == tm) {
            sawText = true;
            EXPECT_NE(items[i - 1].find(" 10.08 Tf"), std::string::npos) << items[i - 1];
            EXPECT_EQ(items[i + 1], "(AB) Tj");
        }
    }
    EXPECT_TRUE(sawText) << dw_.Since(mark);
    // The caller's font comes back, and so do the saved colours and line width.
    EXPECT_EQ(dw_.fonts_.FontFamily, "Times New Roman");
    EXPECT_FLOAT_EQ(dw_.fonts_.FontSize, 11);
    const std::vector<std::string> tail(items.end() - 3, items.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"0 0 0 RG", "1 1 1 rg", "0 w"}));
}

TEST_F(BarcodeDrawing, UnknownTypeStillSavesAndRestoresTheStateWithText) {
    dw_.SetLineWidth(2);
    std::size_t mark = dw_.Mark();
    EXPECT_EQ(dw_.DrawBarCode(6, "123", 10, 10), 0);
    const std::string restored = dw_.Since(mark);
    EXPECT_TRUE(Rects(restored).empty());
    EXPECT_NE(restored.find("\r2 w"), std::string::npos) << restored;
    EXPECT_NE(restored.find(" RG"), std::string::npos) << restored;
    mark = dw_.Mark();
    EXPECT_EQ(dw_.DrawBarCode(6, "123", 10, 10, false), 0);
    EXPECT_EQ(dw_.Since(mark), "");
    // Code 128 data that cannot be encoded changes nothing either.
    dw_.SetFont("Arial", 9);
    mark = dw_.Mark();
    EXPECT_EQ(dw_.DrawBarCode(4, "\xC6", 10, 10, false), 0);
    EXPECT_EQ(dw_.Since(mark), "");
}

TEST_F(BarcodeDrawing, Code39DrawsStrokedLinesAndPutsTheLineWidthBack) {
    dw_.SetLineWidth(1.5f);
    const std::size_t mark = dw_.Mark();
    const float w = dw_.DrawBarCode(1, "A", 0, 10, false);
    const std::string content = dw_.Since(mark);
    const std::vector<Line> lines = Lines(content);
    // Start, A and stop have five bars each; the middle of the first narrow bar is at 10.5 n.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(Items(content).front(), "0.72 w");
    EXPECT_EQ(Items(content)[1], "7.56 10 m 7.56 24.4 l S");
    // The start's third bar is wide, after a narrow bar, a wide space, a bar and a space.
    EXPECT_NEAR(lines[2].width, 2.16, 1e-9);
    EXPECT_NEAR(lines[2].x, 7.2 + 0.72 + 2.16 + 0.72 + 0.72 + 1.08, 1e-9);
    // The stop's first bar follows the A's last bar after two narrow spaces.
    EXPECT_NEAR(lines[10].x - (lines[9].x + lines[9].width / 2), 2 * 0.72 + 0.36, 1e-3);
    EXPECT_NEAR(lines.back().x + lines.back().width / 2 + 10 * 0.72, w, 1e-3);
    EXPECT_EQ(Items(content).back(), "1.5 w");
    // An empty text draws nothing but the width's restore.
    const std::size_t empty = dw_.Mark();
    EXPECT_NEAR(dw_.DrawBarCode(1, "", 0, 10, false), 19 * 0.72f, 1e-4);
    EXPECT_EQ(dw_.Since(empty), "\r1.5 w");
}

TEST_F(BarcodeDrawing, EanGuardBarsReachIntoTheTextRoom) {
    const struct {
        bool show;
        float height;
        double guard, data;
    } cases[] = {
        {true, 0, 64.8 + 4.68, 64.8},
        {false, 0, 64.8, 64.8},
        {true, 20, 20, 20 - 4.68},
    };
    for (const auto& c : cases) {
        const std::size_t mark = dw_.Mark();
        dw_.DrawBarCode(0, "400638133393", 0, 0, c.show, 1, c.height);
        const std::vector<Rect> r = Rects(dw_.Since(mark));
        // Six guard bars first, at modules 0, 2, 46, 48, 92 and 94 after an 11-module zone.
        ASSERT_GT(r.size(), 6u);
        const double modules[] = {0, 2, 46, 48, 92, 94};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(r[i].x, (11 + modules[i]) * 0.936, 1e-3);
            EXPECT_NEAR(r[i].h, c.guard, 1e-3);
        }
        for (std::size_t i = 6; i < r.size(); ++i) EXPECT_NEAR(r[i].h, c.data, 1e-3);
    }
}

TEST_F(BarcodeDrawing, EanDigitsStandInTheirGroups) {
    const std::size_t mark = dw_.Mark();
    dw_.DrawBarCode(0, "400638133393", 0, 0);
    const std::string content = dw_.Since(mark);
    // The first digit starts 8 modules left of the guard, the groups are centred at modules 24
    // and 71; the texts come before the bars.
    const std::vector<std::string> texts = {"(4) Tj", "(006381) Tj", "(333931) Tj"};
    std::size_t at = 0;
    for (const std::string& t : texts) {
        at = content.find(t, at);
        ASSERT_NE(at, std::string::npos) << t;
    }
    EXPECT_LT(at, content.find("re f*"));
    EXPECT_NE(content.find("1 0 0 -1 " + dw_.FormatNumber(3 * 0.936f) + " "), std::string::npos);
    EXPECT_NE(content.find("1 0 0 -1 " + dw_.FormatNumber(35 * 0.936f - 3 * 6.048f) + " "),
              std::string::npos);
    EXPECT_NE(content.find("1 0 0 -1 " + dw_.FormatNumber(82 * 0.936f - 3 * 6.048f) + " "),
              std::string::npos);
}

TEST_F(BarcodeDrawing, PostnetBarsHavePitchAndTwoHeights) {
    const std::size_t mark = dw_.Mark();
    dw_.DrawBarCode(3, "12345", 100, 200, false, 1, 50);  // the height is not used
    const std::vector<Rect> r = Rects(dw_.Since(mark));
    ASSERT_EQ(r.size(), 32u);
    const std::string bars = "FhhhFFhhFhFhhFFhhFhhFhFhFhhFhFhF";
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(r[i].x, 100 + 5 * 1.44 + 3.6 * static_cast<double>(i), 1e-3) << i;
        EXPECT_NEAR(r[i].w, 1.44, 1e-9);
        // Half bars stand on the full bars' base line.
        EXPECT_NEAR(r[i].y + r[i].h, 209, 1e-3) << i;
        EXPECT_NEAR(r[i].h, bars[i] == 'F' ? 9 : 3.6, 1e-3) << i;
    }
    // The text stands 14.4 + 4.68 below the top.
    const std::size_t text = dw_.Mark();
    dw_.DrawBarCode(3, "12345", 100, 200);
    EXPECT_NE(dw_.Since(text).find(" 219.08 Tm"), std::string::npos);
}

TEST_F(BarcodeDrawing, CoordinatesFollowTheScale) {
    ContentDocwright d;
    d.SetScale(3);  // centimetres
    d.BeginDoc(Path("cm.pdf"));
    d.BeginPage();
    const std::size_t mark = d.Mark();
    const float w = d.DrawBarCode(4, "1234", 1, 2, false);
    EXPECT_NEAR(w, 76 * 0.72 / 28.346457, 1e-5);
    EXPECT_EQ(Items(d.Since(mark)).front(), "35.546 56.693 0.72 14.4 re f*");
}

TEST_F(BarcodeDrawing, WholeDocumentPassesQpdf) {
    dw_.SetColorFill("Black");
    float y = 20;
    for (int type = 0; type <= 5; ++type) {
        dw_.DrawBarCode(type, type == 3 ? "12345-6789" : "0123456789", 20, y, true, 1, 0, true);
        y += 100;
    }
    dw_.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}
