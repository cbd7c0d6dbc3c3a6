// The EPS/Illustrator converter on its own: the frame it writes, the lines it keeps, translates
// and drops, the structuring comments, and the files it refuses.
#include "pdf/images/eps_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/heap_peak.h"

namespace {

using dw::ConvertEps;
using dw::DrawingPlace;

// An Illustrator-style file: box, a prolog, a setup section, the body, the page trailer.
std::string Eps(const std::vector<std::string>& body, const std::string& box = "0 0 200 100",
                const std::string& eol = "\n") {
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0" + eol + "%%BoundingBox: " + box + eol +
                    "%%EndComments" + eol + "%%BeginProlog" + eol + "/m {moveto} def" + eol +
                    "0 0 m" + eol + "%%EndProlog" + eol + "%%BeginSetup" + eol + "1 w" + eol +
                    "%%EndSetup" + eol;
    for (const std::string& l : body) s += l + eol;
    return s + "%%PageTrailer" + eol + "0 0 m" + eol + "showpage" + eol + "%%EOF" + eol;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "\r") + l;
    return s;
}

// The converted lines between the frame's three opening lines and its "Q".
std::vector<std::string> Body(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t a = 0;
    while (a <= content.size()) {
        const std::size_t e = std::min(content.find('\r', a), content.size());
        lines.push_back(content.substr(a, e - a));
        a = e + 1;
    }
    if (lines.size() < 4 || lines[0] != "q" || lines.back() != "Q") return {"<no frame>"};
    return {lines.begin() + 3, lines.end() - 1};
}

const DrawingPlace kPoints{0, 0, 200, 100, 1, 3};

TEST(EpsDrawing, IllustratorBodyConvertsToTheFrameAndTheConvertedLines) {
    const std::string file =
        Eps({"0 0 0 1 k", "  10 10 m", "20 10 L", "20 20 l", "f", "0.2 0.4 0.6 Xa", "0.5 XR"});
    // A 200 x 100 box drawn at (10, 20), 100 wide, height derived.
    const auto r = ConvertEps(file, DrawingPlace{10, 20, 100, 0, 1, 3});
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(r.Content, Join({"q", "0.5 0 0 0.5 10 20 cm", "1 0 0 -1 0 100 cm", "0 0 0 1 k",
                               "  10 10 m", "20 10 l", "20 20 l", "f*", "0.2 0.4 0.6 rg",
                               "0.5 G", "Q"}));
}

TEST(EpsDrawing, RgbPlacesWriteCmykColoursAsRgb) {
    const struct {
        const char* line;
        const char* rgb;  // with RgbColors; without it the line is kept
    } cases[] = {
        {"0 1 1 0 k", "1 0 0 rg"},
        {"0.2 0.3 0.4 0.5 K", "0.3 0.2 0.1 RG"},
        {".9 0 0 .5 k", "0 0.5 0.5 rg"},  // 1 - min(1, c + k)
        {"-1 0 2 0 K", "1 1 0 RG"},       // kept within 0 to 1
        {"0.5 g", "0.5 g"},               // grey needs no output intent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DrawingPlace rgb = kPoints;
        rgb.RgbColors = true;
        EXPECT_EQ(Body(ConvertEps(Eps({c.line}), rgb).Content), std::vector<std::string>{c.rgb});
        EXPECT_EQ(Body(ConvertEps(Eps({c.line}), kPoints).Content),
                  std::vector<std::string>{c.line});
    }
}

TEST(EpsDrawing, PlacementScalesTheBoxIntoTheAskedSize) {
    struct Case {
        const char* box;
        DrawingPlace place;
        const char* lines;  // the two "cm" lines
    } cases[] = {
        // Both sizes 0: the box in points, here in millimetres.
        {"0 0 200 100", {5, 5, 0, 0, 72 / 25.4f, 3}, "1 0 0 1 14.173 14.173 cm\r1 0 0 -1 0 100 cm"},
        // Only the height: the width follows the box's shape.
        {"0 0 200 100", {0, 0, 0, 50, 1, 3}, "0.5 0 0 0.5 0 0 cm\r1 0 0 -1 0 100 cm"},
        // A placement far beyond the integers of a PDF reader is the caller's, and written.
        {"0 0 200 100", {3e9f, 0, 200, 100, 1, 3}, "1 0 0 1 3000000000 0 cm\r1 0 0 -1 0 100 cm"},
        // Both given: stretched; a box away from the origin is moved to it.
        {"300 400 500 500", {0, 0, 100, 100, 1, 3}, "0.5 0 0 1 0 0 cm\r1 0 0 -1 -300 500 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const auto r = ConvertEps(Eps({}, c.box), c.place);
        ASSERT_FALSE(r.Error) << r.Error->description();
        EXPECT_EQ(r.Content, std::string("q\r") + c.lines + "\rQ");
    }
}

// A placement whose scale or corner leaves the float range in points is an overflow, as any
// coordinate's, and draws nothing.
TEST(EpsDrawing, APlacementBeyondTheFloatRangeIsAnOverflow) {
    const struct {
        const char* name;
        const char* box;
        DrawingPlace place;
    } cases[] = {
        {"scale", "0 0 0.000001 1", {0, 0, 3e38f, 1, 1, 3}},
        {"width from the height", "0 0 200 100", {0, 0, 0, 3e38f, 1, 3}},
        {"corner", "0 0 200 100", {1e38f, 0, 200, 100, 10, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ConvertEps(Eps({"0 0 m", "1 1 l", "S"}, c.box), c.place);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->number(), platform::kErrOverflow);
        EXPECT_TRUE(r.Content.empty());
    }
}

TEST(EpsDrawing, LinesKeptTranslatedOrDropped) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        // Painting flags: a second fill, and a stroke after a fill, write nothing until a new
        // path operator.
        {{"0 0 m", "1 1 l", "f", "f", "S", "0 0 m", "1 1 l", "S"},
         {"0 0 m", "1 1 l", "f*", "0 0 m", "1 1 l", "S"}},
        {{"0 0 m", "1 1 l", "b", "0 0 m", "1 1 l", "B", "0 0 m", "1 1 l", "s"},
         {"0 0 m", "1 1 l", "b*", "0 0 m", "1 1 l", "B*", "0 0 m", "1 1 l", "s"}},
        // Capital path operators in lower case.
        {{"0 0 m", "1 2 3 4 5 6 C", "1 2 3 4 V", "1 2 3 4 Y", "N"},
         {"0 0 m", "1 2 3 4 5 6 c", "1 2 3 4 v", "1 2 3 4 y", "n"}},
        // State operators with their operands.
        {{"0 J", "2 j", "0.5 w", "4 M", "[3 1] 0 d", "[]0 d", "0.5 g", "0.1 0.2 0.3 0.4 K"},
         {"0 J", "2 j", "0.5 w", "4 M", "[3 1] 0 d", "[]0 d", "0.5 g", "0.1 0.2 0.3 0.4 K"}},
        // Comments, names, strings and operators of three letters or more.
        {{"%0 0 m", "/x 1 def", "(0 0) m", "0 0 moveto", "1 1 1 Xab", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.empty() ? "" : c.in[0]);
        const auto r = ConvertEps(Eps(c.in), kPoints);
        ASSERT_FALSE(r.Error);
        EXPECT_EQ(Body(r.Content), c.out);
    }
}

TEST(EpsDrawing, LinesThatWouldInjectOtherOperatorsAreDropped) {
    // Each line ends in a kept operator, or is an operator the stream must not receive from a
    // file: restores and saves, text, XObjects, matrices, marked content, inline images.
    const std::vector<std::string> hostile = {
        "Q",          "q",          "0 0 m Q",        "1 0 0 1 0 0 cm", "BT",
        "ET",         "/F1 12 Tf",  "(x) Tj",         "/Im0 Do",        "Q Q Q 0 0 m",
        "BT /F1 1 Tf 0 0 m",        "0 0 Td ET 0 0 m", "/P BMC",        "1 0 0 1 0 0 k",
        "0 0 0 k Q",  "0 0 0 0 k Q", "x 0 m",         "1e5 0 m",        "0x10 0 m",
        "0 0 m) Tj (", "[1 Q] 0 d", "[0 0] 0 d",      "[-1 2] 0 d",     "[1 2] d",
        "3 J",        "0.5 j",      "1 1 1 Xa Q",     "9999999999 0 m", "0 0 0 1 1 k",
        "1 f",        "BI /W 1 ID",  "0 0 m\tQ",
    };
    for (const std::string& line : hostile) {
        SCOPED_TRACE(line);
        const auto r = ConvertEps(Eps({line}), kPoints);
        ASSERT_FALSE(r.Error);
        EXPECT_EQ(Body(r.Content), std::vector<std::string>{});
    }
}

TEST(EpsDrawing, PathOperatorsFollowTheFlagsOnly) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        // Segments and painting are converted whether or not a move began the path: the filled
        // and path flags alone decide.
        {{"1 1 l", "1 2 3 4 5 6 c", "f", "S", "n", "0 0 m", "1 1 l", "S"},
         {"1 1 l", "1 2 3 4 5 6 c", "f*", "n", "0 0 m", "1 1 l", "S"}},
        {{"N", "1 2 3 4 V", "F", "0 0 m", "b", "1 2 3 4 Y", "5 6 7 8 v", "B"},
         {"n", "1 2 3 4 v", "f*", "0 0 m", "b*", "1 2 3 4 y", "5 6 7 8 v", "B*"}},
        // A fill after a state operator; a capital segment after a fill keeps it filled.
        {{"0 0 m", "f", "0.5 g", "F", "1 2 3 4 5 6 C", "b"},
         {"0 0 m", "f*", "0.5 g", "f*", "1 2 3 4 5 6 c"}},
        // A path left open is ended before the closing restore.
        {{"0 0 m", "5 5 l"}, {"0 0 m", "5 5 l", "n"}},
    };
    for (const Case& c : cases) {
        const auto r = ConvertEps(Eps(c.in), kPoints);
        ASSERT_FALSE(r.Error);
        EXPECT_EQ(Body(r.Content), c.out);
    }
}

TEST(EpsDrawing, StructuringCommentsChooseTheLinesConverted) {
    const std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> out;
    } cases[] = {
        // No setup or prolog end: from the line after the box.
        {"box start", head + "1 g\n%%PageTrailer\n2 g\n", {"1 g"}},
        // The prolog's end when there is no setup's end.
        {"prolog start", head + "0 g\n%%EndProlog\n1 g\nshowpage\n", {"1 g"}},
        // No page trailer: up to the last showpage line.
        {"showpage end", head + "1 g\nshowpage\n0 g\nshowpage\n2 g\n", {"1 g", "0 g"}},
        // Neither end marker: nothing converted, the frame still balanced.
        {"no end", head + "1 g\n0 0 m\n", {}},
        // The box deferred to the trailer: the header's box line still marks the start.
        {"atend",
         "%!PS\n%%BoundingBox: (atend)\n1 g\n%%PageTrailer\n%%BoundingBox: 0 0 10 10\n",
         {"1 g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ConvertEps(c.file, DrawingPlace{0, 0, 10, 10, 1, 3});
        ASSERT_FALSE(r.Error) << r.Error->description();
        EXPECT_EQ(Body(r.Content), c.out);
        EXPECT_EQ(r.Content.substr(0, 31), "q\r1 0 0 1 0 0 cm\r1 0 0 -1 0 10 ");
    }
}

TEST(EpsDrawing, LineEndingsAndDosHeader) {
    const std::vector<std::string> body = {"0 0 m", "1 1 l", "S"};
    for (const char* eol : {"\n", "\r", "\r\n"}) {
        const auto r = ConvertEps(Eps(body, "0 0 200 100", eol), kPoints);
        EXPECT_EQ(Body(r.Content), body) << int(eol[0]);
    }
    // Binary header: the PostScript section is found through its offset and length, whatever
    // the preview around it holds.
    const std::string ps = Eps(body);
    std::string dos = std::string("\xC5\xD0\xD3\xC6", 4);
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) dos += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    u32(30 + 8);
    u32(static_cast<std::uint32_t>(ps.size()));
    dos += std::string(22, '\0') + "1 0 0 1 k" + ps + "Q\n0 0 m\n";
    const auto r = ConvertEps(dos, kPoints);
    ASSERT_FALSE(r.Error);
    EXPECT_EQ(Body(r.Content), body);
    // A section that runs past the file is refused.
    dos[8] = '\xFF';
    EXPECT_TRUE(ConvertEps(dos, kPoints).Error);
}

TEST(EpsDrawing, RefusedFilesDrawNothing) {
    const std::string good = Eps({"0 0 m", "1 1 l", "S"});
    struct Case {
        const char* name;
        std::string file;
        DrawingPlace place;
    } cases[] = {
        {"no box", "%!PS\n%%EndSetup\n0 0 m\n1 1 l\nS\nshowpage\n", kPoints},
        {"only atend", "%!PS\n%%BoundingBox: (atend)\n0 0 m\nshowpage\n", kPoints},
        {"box not numbers", Eps({}, "0 0 ten 10"), kPoints},
        {"three values", Eps({}, "0 0 10"), kPoints},
        {"zero width", Eps({}, "10 0 10 100"), kPoints},
        {"zero height", Eps({}, "0 50 100 50"), kPoints},
        {"reversed box", Eps({}, "100 100 0 0"), kPoints},
        {"huge value", Eps({}, "0 0 1e39 10"), kPoints},
        // Frame numbers no PDF reader takes as integers (beyond 2^31).
        {"box near the float limit", Eps({}, "0 0 1e30 1e30"), kPoints},
        {"box far from the origin", Eps({}, "1e20 1e20 1.5e20 1.5e20"), kPoints},
        {"height beyond 2^31", Eps({}, "0 0 10 3e9"), kPoints},
        {"empty", "", kPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ConvertEps(c.file, c.place);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->number(), 481);
        EXPECT_TRUE(r.Content.empty());
    }
    EXPECT_FALSE(ConvertEps(good, kPoints).Error);
}

// Memory follows the lines drawn, not the file: millions of empty lines, and single lines of
// millions of tokens (operands, box values, dash lengths), cost no more than what is written.
TEST(EpsDrawing, LargeFilesCostWhatIsDrawn) {
    constexpr std::size_t kSize = std::size_t{4} << 20;
    std::string numbers;
    for (std::size_t i = 0; numbers.size() < kSize; ++i) numbers += "1 ";
    struct Case {
        const char* name;
        std::string file;
        std::string kept;  // a line that must be drawn, or empty
    } cases[] = {
        {"empty lines", Eps({std::string(kSize, '\n'), "0 0 m", "1 1 l", "S"}), "1 1 l"},
        {"empty CR LF lines", Eps({std::string(kSize, '\r'), "0 0 m", "S"}, "0 0 200 100", "\r\n"),
         "0 0 m"},
        {"one line of operands", Eps({"0 0 m", numbers + "l", "S"}), "0 0 m"},
        {"one box line", "%!PS\n%%BoundingBox: " + numbers + "\n" + Eps({"0 0 m", "S"}), "0 0 m"},
        {"one dash line of zeros", Eps({"[" + std::string(kSize, '0') + "] 0 d", "0 0 m", "S"}),
         "0 0 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::HeapPeak peak;
        const auto r = ConvertEps(c.file, kPoints);
        ASSERT_FALSE(r.Error);
        const std::vector<std::string> body = Body(r.Content);
        EXPECT_NE(std::find(body.begin(), body.end(), c.kept), body.end());
        EXPECT_LT(peak.Bytes(), 3 * r.Content.size() + (64 << 10));
    }
}

}  // namespace
