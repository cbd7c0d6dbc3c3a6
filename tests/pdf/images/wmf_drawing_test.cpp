// The metafile converter on its own: the mapping, pens, brushes and the object table, the paths
// and their painting operators, and damaged files.
#include "pdf/images/wmf_drawing.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/heap_peak.h"

namespace {

using dw::ConvertWmf;
using dw::DrawingPlace;

// One record: size in words, function, 16-bit parameters.
std::string Rec(std::uint16_t function, std::initializer_list<int> words = {}) {
    std::string r;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) r += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(static_cast<std::uint32_t>(3 + words.size()), 4);
    put(function, 2);
    for (int w : words) put(static_cast<std::uint32_t>(w) & 0xFFFF, 2);
    return r;
}

std::string Org(int x, int y) { return Rec(0x020B, {y, x}); }
std::string Ext(int x, int y) { return Rec(0x020C, {y, x}); }
std::string Pen(int style, int width, int r, int g, int b) {
    return Rec(0x02FA, {style, width, 0, r | g << 8, b});
}
std::string Brush(int style, int r, int g, int b) { return Rec(0x02FC, {style, r | g << 8, b, 0}); }
std::string Select(int i) { return Rec(0x012D, {i}); }
std::string Delete(int i) { return Rec(0x01F0, {i}); }
std::string Polygon(std::initializer_list<int> xy) {
    std::vector<int> w{static_cast<int>(xy.size() / 2)};
    w.insert(w.end(), xy);
    std::string r = Rec(0x0324);
    r[0] = static_cast<char>(3 + w.size());
    for (int v : w) r += static_cast<char>(v & 0xFF), r += static_cast<char>(v >> 8 & 0xFF);
    return r;
}
std::string Polyline(std::initializer_list<int> xy) {
    std::string r = Polygon(xy);
    r[4] = 0x25;
    r[5] = 0x03;
    return r;
}
const std::string kEof = Rec(0x0000);

// A plain metafile (an 18-byte header that is not read), or a placeable one.
std::string Plain(const std::string& records) { return std::string(18, '\x01') + records + kEof; }
std::string Placeable(const std::string& records) {
    return std::string("\xD7\xCD\xC6\x9A", 4) + std::string(36, '\0') + records + kEof;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "\r") + l;
    return s;
}

// The lines after the two mapping lines, without the closing "Q".
std::vector<std::string> Body(const std::string& content, std::size_t skip = 3) {
    std::vector<std::string> lines;
    std::size_t a = 0;
    while (a <= content.size()) {
        const std::size_t e = std::min(content.find('\r', a), content.size());
        lines.push_back(content.substr(a, e - a));
        a = e + 1;
    }
    if (lines.size() < skip + 1 || lines[0] != "q" || lines.back() != "Q") return {"<no frame>"};
    return {lines.begin() + static_cast<long>(skip), lines.end() - 1};
}

const DrawingPlace kNatural{10, 20, 0, 0, 1, 3};
const std::string kWindow = Org(0, 0) + Ext(720, 360);

TEST(WmfDrawing, PlaceableFileConvertsToTheMappingAndTheDrawing) {
    const std::string records = kWindow + Pen(0, 1, 255, 0, 0) + Brush(0, 0, 128, 255) +
                                Select(0) + Select(1) + Polygon({0, 0, 100, 0, 50, 80}) +
                                Polyline({1, 2, 3, 4});
    const auto r = ConvertWmf(Placeable(records), kNatural);
    ASSERT_FALSE(r.Error) << r.Error->description();
    // 720 x 360 window units at 20/72 of a point: 200 x 100 points.
    EXPECT_EQ(r.Content,
              Join({"q", "0.278 0 0 0.278 10 20 cm", "1 0 0 1 0 0 cm", "[ ] 0 d", "1 0 0 RG",
                    "3.6 w", "0 0.502 1 rg", "50 80 m", "100 0 l", "0 0 l", "b", "3 4 m",
                    "1 2 l", "S", "Q"}));
    // Without the placeable header the records start at 18: the same drawing.
    EXPECT_EQ(ConvertWmf(Plain(records), kNatural).Content, r.Content);
}

TEST(WmfDrawing, MappingFollowsTheWindowAndTheAskedSize) {
    struct Case {
        const char* name;
        std::string window;
        DrawingPlace place;
        const char* mapping;
    } cases[] = {
        {"natural size in mm", kWindow, {0, 0, 0, 0, 72 / 25.4f, 3},
         "0.278 0 0 0.278 0 0 cm\r1 0 0 1 0 0 cm"},
        {"height given", kWindow, {0, 0, 0, 50, 1, 3}, "0.139 0 0 0.139 0 0 cm\r1 0 0 1 0 0 cm"},
        {"width given", kWindow, {0, 0, 360, 0, 1, 3}, "0.5 0 0 0.5 0 0 cm\r1 0 0 1 0 0 cm"},
        {"both given", kWindow, {0, 0, 72, 72, 1, 3}, "0.1 0 0 0.2 0 0 cm\r1 0 0 1 0 0 cm"},
        {"origin", Org(-100, -100) + Ext(720, 360), {5, 5, 720, 360, 1, 3},
         "1 0 0 1 5 5 cm\r1 0 0 1 100 100 cm"},
        {"flipped extent", Org(0, 0) + Ext(720, -360), {0, 0, 720, 360, 1, 3},
         "1 0 0 -1 0 0 cm\r1 0 0 1 0 0 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ConvertWmf(Plain(c.window + Select(0) + Brush(0, 0, 0, 0)), c.place);
        // The select fails (no object yet), after the mapping is written.
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Content, std::string("q\r") + c.mapping + "\rQ");
    }
}

TEST(WmfDrawing, MappingOnlyFromWindowRecordsBeforeTheFirstDrawing) {
    // A polygon before any window record: no mapping at all; later window records ignored.
    const auto r = ConvertWmf(
        Plain(Polygon({1, 1, 2, 2, 3, 1}) + kWindow + Polygon({0, 0, 5, 5, 5, 0})), kNatural);
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content, 1), (std::vector<std::string>{"3 1 m", "2 2 l", "1 1 l", "b",
                                                            "5 0 m", "5 5 l", "0 0 l", "b"}));
}

TEST(WmfDrawing, PenStylesAndBrushes) {
    struct Case {
        std::string objects;
        std::vector<std::string> out;
    } cases[] = {
        {Pen(1, 20, 0, 0, 0), {"[3 1] 0 d", "0 0 0 RG", "72 w"}},
        {Pen(2, 0, 255, 255, 255), {"[0.5 0.5] 0 d", "1 1 1 RG", "0 w"}},
        {Pen(3, 0, 0, 0, 0), {"[2 1 0.5 1] 0 d", "0 0 0 RG", "0 w"}},
        {Pen(4, 0, 0, 0, 0), {"[2 1 0.5 1 0.5 1] 0 d", "0 0 0 RG", "0 w"}},
        // The null pen writes nothing; a style with cap or join bits writes no dash.
        {Pen(5, 10, 9, 9, 9), {}},
        {Pen(0x0200, 0, 0, 0, 0), {"0 0 0 RG", "0 w"}},
        {Pen(7, 0, 0, 0, 0), {"0 0 0 RG", "0 w"}},
        // A hollow brush writes nothing; a hatched one its colour.
        {Brush(1, 255, 0, 0), {}},
        {Brush(2, 255, 0, 0), {"1 0 0 rg"}},
        // Other objects take an index and do nothing when selected.
        {Rec(0x00F7, {0, 0}), {}},
    };
    for (const Case& c : cases) {
        const auto r = ConvertWmf(Plain(kWindow + c.objects + Select(0)), kNatural);
        ASSERT_FALSE(r.Error) << r.Error->description();
        EXPECT_EQ(Body(r.Content), c.out);
    }
}

TEST(WmfDrawing, PaintingOperatorFollowsPenBrushAndFillMode) {
    struct Case {
        std::string state;
        const char* polygon;
    } cases[] = {
        {"", "b"},
        {Rec(0x0106, {1}), "b*"},
        {Rec(0x0106, {2}), "b"},
        {Pen(5, 0, 0, 0, 0) + Select(0), "f"},
        {Pen(5, 0, 0, 0, 0) + Select(0) + Rec(0x0106, {1}), "f*"},
        {Brush(1, 0, 0, 0) + Select(0), "s"},
        {Brush(1, 0, 0, 0) + Select(0) + Rec(0x0106, {1}), "s"},
        {Pen(5, 0, 0, 0, 0) + Brush(1, 0, 0, 0) + Select(0) + Select(1), "n"},
        // A solid brush and pen selected again after hollow ones.
        {Pen(5, 0, 0, 0, 0) + Brush(1, 0, 0, 0) + Pen(0, 0, 0, 0, 0) + Brush(0, 0, 0, 0) +
             Select(0) + Select(1) + Select(2) + Select(3),
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygon);
        const auto r = ConvertWmf(
            Plain(kWindow + c.state + Polygon({0, 0, 1, 1}) + Polyline({0, 0, 1, 1})), kNatural);
        ASSERT_FALSE(r.Error);
        const auto body = Body(r.Content);
        ASSERT_GE(body.size(), 6u);
        EXPECT_EQ(body[body.size() - 4], c.polygon);
        EXPECT_EQ(body.back(), "S");  // a polyline whatever the pen
    }
}

TEST(WmfDrawing, ObjectTableReusesFreedEntries) {
    // Two pens; the first deleted; a brush takes its index 0, the next object index 2.
    const std::string records = kWindow + Pen(0, 0, 0, 0, 0) + Pen(0, 0, 0, 0, 0) + Delete(0) +
                                Brush(0, 255, 0, 0) + Brush(0, 0, 255, 0) + Select(0) + Select(2);
    const auto r = ConvertWmf(Plain(records), kNatural);
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content), (std::vector<std::string>{"1 0 0 rg", "0 1 0 rg"}));
}

// A table of many objects: a new one still takes the lowest free entry (an entry deleted twice
// is free once), and objects past what a 16-bit index names are not kept. Neither the table walk
// nor the memory follow the size of the file, which is mostly records that draw nothing.
TEST(WmfDrawing, ManyObjectsCostTheirNumber) {
    std::string records = kWindow;
    const auto others = [&](int n) {
        for (int i = 0; i < n; ++i) records += Rec(0x00F7);  // objects of no use here
    };
    others(65535);
    records += Delete(5) + Delete(3) + Delete(3) + Brush(0, 255, 0, 0) + Brush(0, 0, 255, 0) +
               Brush(0, 0, 0, 255);
    others(100000);
    for (int i = 0; i < 200000; ++i) records += Rec(0x0106, {1});
    records += Select(3) + Select(5) + Select(65535);
    const std::string file = Plain(records);
    const testsupport::HeapPeak peak;
    const auto r = ConvertWmf(file, kNatural);
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content), (std::vector<std::string>{"1 0 0 rg", "0 1 0 rg", "0 0 1 rg"}));
    EXPECT_LT(peak.Bytes(), 65536 * 32 + (64 << 10));
}

TEST(WmfDrawing, PolyPolygonIsOnePathWithASubpathPerPolygon) {
    const std::string pp = Rec(0x0538, {3, 2, 0, 3, 0, 0, 10, 0, 5, 5, 6, 6, 7, 7});
    const auto r = ConvertWmf(Plain(kWindow + pp), kNatural);
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content), (std::vector<std::string>{"10 0 m", "0 0 l", "7 7 m", "6 6 l",
                                                         "5 5 l", "b"}));
    // Nothing to draw: no path, no painting operator.
    EXPECT_EQ(Body(ConvertWmf(Plain(kWindow + Rec(0x0538, {1, 0}) + Polygon({})), kNatural)
                       .Content),
              std::vector<std::string>{});
}

TEST(WmfDrawing, DamagedFilesEndTheDrawingWithAnError) {
    const std::string before = kWindow + Brush(0, 0, 0, 0) + Select(0);
    std::string zeroSize = Rec(0x0324);
    zeroSize[0] = 0;
    std::string twoWords = Rec(0x0324);
    twoWords[0] = 2;
    std::string huge = Rec(0x0324, {1, 0, 0});
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';
    struct Case {
        const char* name;
        std::string records;
    } cases[] = {
        {"size 0", zeroSize},
        {"size 2", twoWords},
        {"size past the end", huge},
        {"record header cut", std::string("\x05\0\0", 3)},
        {"pen cut short", Rec(0x02FA, {0, 1, 0})},
        {"brush cut short", Rec(0x02FC, {0, 0})},
        {"fill mode without parameters", Rec(0x0106)},
        {"points past the record", Rec(0x0324, {3, 0, 0, 1, 1})},
        {"all points past the record", Rec(0x0325, {0xFFFF})},
        {"polygon counts past the record", Rec(0x0538, {4, 1, 1})},
        {"points of poly-polygon past the record", Rec(0x0538, {2, 0xFFFF, 0xFFFF, 1, 1})},
        {"select outside the table", Select(1)},
        {"select far outside the table", Select(0xFFFF)},
        {"delete outside the table", Delete(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            std::string(18, '\0') + before + c.records + Polygon({0, 0, 1, 1}) + kEof;
        const auto r = ConvertWmf(file, kNatural);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->number(), 481);
        // What was drawn before stays, closed; nothing after the damage is drawn.
        EXPECT_EQ(Body(r.Content), std::vector<std::string>{"0 0 0 rg"});
    }
}

TEST(WmfDrawing, ZeroExtentOrEmptyFileIsRefusedWithoutNumbersThatAreNotFinite) {
    for (const std::string& window : {Org(0, 0) + Ext(0, 100), Org(0, 0) + Ext(100, 0)}) {
        const auto r = ConvertWmf(Plain(window + Polygon({0, 0, 1, 1})), kNatural);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Content, "q\rQ");
    }
    const auto big = ConvertWmf(Plain(Org(0, 0) + Ext(1, 1) + Polygon({0, 0, 1, 1})),
                                DrawingPlace{0, 0, 3e38f, 1, 10, 3});
    ASSERT_TRUE(big.Error);
    EXPECT_EQ(big.Error->number(), platform::kErrOverflow);
    EXPECT_EQ(big.Content, "q\rQ");
    // Shorter than its header: not a metafile, nothing drawn.
    for (const std::string& file : {std::string(17, '\0'), std::string("\xD7\xCD\xC6\x9A", 4)}) {
        const auto r = ConvertWmf(file, kNatural);
        ASSERT_TRUE(r.Error);
        EXPECT_TRUE(r.Content.empty());
    }
    // Records that stop without the end record: the drawing ends quietly with the last one.
    const auto r = ConvertWmf(std::string(18, '\0') + kWindow + Polygon({0, 0, 1, 1}), kNatural);
    EXPECT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content), (std::vector<std::string>{"1 1 m", "0 0 l", "b"}));
}

TEST(WmfDrawing, ColourBytes) {
    EXPECT_EQ(dw::FormatColorByte(255, 3), "1");
    EXPECT_EQ(dw::FormatColorByte(0, 3), "0");
    EXPECT_EQ(dw::FormatColorByte(128, 3), "0.502");
    EXPECT_EQ(dw::FormatColorByte(128, 1), "0.5");
}

}  // namespace
