// Every kind of call that takes a coordinate, length or size in user units, given one that leaves
// the float range once converted to points: the call fails with error 6 (raised, or recorded by
// the calls that record their failures), keeps the current point, the margins and the last box,
// and the finished document is byte for byte the one made without the call. And the getters that
// answer in user units: a scale factor of 0 raises 11, an answer beyond the float range 6.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "../core/doc_test_support.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace {

// Finite in inches, beyond the float range in points (72 to the inch).
constexpr float kHuge = 1e37f;
constexpr float kFinite = 2;

const std::string kFixtures = QORM_FIXTURES;

struct Row {
    const char* name;
    // The call with v in one place: kFinite draws, kHuge overflows.
    std::function<void(Docwright&, float v)> call;
    // The call records its failures (ErrNumber) instead of raising them.
    bool recorded = false;
    // What the page holds before the call, besides what every row has.
    std::function<void(Docwright&)> before = nullptr;
};

void OpenTable(Docwright& d) {
    d.BeginTable(1, 4, 0.5f, {1, 1});
}

// What the next calls would find: the current point, the margins, the page and the font size.
struct State {
    float x, y, width, height, usableWidth, usableHeight, textHeight;
    bool operator==(const State&) const = default;
};
State StateOf(const Docwright& d) {
    return {d.GetX(),
            d.GetY(),
            d.GetPageWidth(),
            d.GetPageHeight(),
            d.GetPageWidth(true),
            d.GetPageHeight(true),
            d.GetTextHeight()};
}

class CoordinateOverflow : public doctest::DocTest {
  protected:
    struct Made {
        std::string pdf;
        int error = 0;  // of the call
        bool stateKept = true;
        int cellError = 0;  // of the table cell that follows
    };

    // One document: the common page, the row's own start, the call with v (none: left out), then
    // calls that show what the call may have left behind (the last box through a link, the
    // current point and the font size through running text, the box style and the margins, an
    // open cell or table).
    Made Make(const Row& row, const float* v) {
        platform::FixRandomSeed(42);
        Made made;
        Docwright d;
        d.SetScale(1);
        d.BeginDoc(pdf_);
        d.SetFont("Arial", 10);
        d.SetTextTag("a", "Times New Roman", 14, -1, 0, {}, "#FF0000");
        d.BeginPage();
        if (row.before) row.before(d);
        d.SetXY(1.5f, 2.5f);
        d.DrawRect(1, 1, 0.5f, 0.5f);
        if (v) {
            const State before = StateOf(d);
            try {
                row.call(d, *v);
            } catch (const platform::RunError& e) {
                made.error = e.number();
            }
            if (row.recorded) made.error = d.ErrNumber();
            made.stateKept = StateOf(d) == before;
        }
        d.LinkTo("http://esempio.it");
        d.WriteText("xyz");
        d.DrawTextBox(1, 5, 3, 0, "abc def", 9, 0);
        d.DrawTextRich(1, 6, 3, 0, "<a>abc</a> def", 9, 1);
        // A table whose third row lies beyond the float range fails here with or without the call.
        try {
            d.TableCell(3, 1);
        } catch (const platform::RunError& e) {
            made.cellError = e.number();
        }
        d.EndTable();
        d.DrawLine(0, 0, 1, 1);
        d.EndPage();
        d.EndDoc();
        made.pdf = doctest::ReadFile(pdf_);
        return made;
    }

    void SetUp() override {
        DocTest::SetUp();
        pdf_ = Path("t.pdf");
        pin_ = Path("allegato.txt");
        std::ofstream(pin_) << "allegato";
        // A page to import, made here.
        source_ = Path("fonte.pdf");
        Docwright s;
        s.BeginDoc(source_);
        s.BeginPage();
        s.DrawRect(10, 10, 100, 50);
        s.EndDoc();
    }

    std::string pdf_, pin_, source_;
};

TEST_F(CoordinateOverflow, TheCallFailsWithSixAndTheDocumentIsTheOneWithoutIt) {
    const std::string png = kFixtures + "/images/grey4.png";
    const std::string gif = kFixtures + "/images/gif-interlaced.gif";
    const std::string eps = kFixtures + "/drawings/shapes.eps";
    const std::string wmf = kFixtures + "/drawings/shapes-plain.wmf";
    const std::string source = source_, pin = pin_;
    const Row rows[] = {
        // Geometry kept by the object.
        {"SetXY", [](Docwright& d, float v) { d.SetXY(v, 1); }},
        {"SetXY, y", [](Docwright& d, float v) { d.SetXY(1, v); }},
        {"SetMargins", [](Docwright& d, float v) { d.SetMargins(1, 1, v, 0); }},
        {"SetPaperSize", [](Docwright& d, float v) { d.SetPaperSize(255, 9, v); }},
        {"SetBoxStyle", [](Docwright& d, float v) { d.SetBoxStyle(1, 0, 0.1f, 0.1f, v); }},
        // Font sizes, in points: one whose em leaves the float range measures no text.
        {"SetFontSize", [](Docwright& d, float v) { d.SetFontSize(v * 10); }},
        {"SetFont", [](Docwright& d, float v) { d.SetFont("Courier New", v * 10); }},
        {"SetTextTag", [](Docwright& d, float v) { d.SetTextTag("a", {}, v * 10); }},
        // Tables.
        {"BeginTable",
         [](Docwright& d, float v) {
             d.BeginTable(v, 1, 0.5f, {1, 1});
         }},
        {"BeginTable, a column",
         [](Docwright& d, float v) {
             d.BeginTable(1, 1, 0.5f, {1, v});
         }},
        {"BeginTable, the edges' sum",
         [](Docwright& d, float v) {
             d.BeginTable(1, 1, 0.5f, {v * 0.3f, v * 0.3f});
         }},
        {"TableRowHeight", [](Docwright& d, float v) { d.TableRowHeight(v); }, false, OpenTable},
        // Row 2 of rows this high lies beyond the float range; row 1 does not.
        {"TableCell, rows made beyond the float range",
         [](Docwright& d, float v) { d.TableCell(v == kHuge ? 2 : 1, 1); }, false,
         [](Docwright& d) { d.BeginTable(1, 1, 0.4f * kHuge, {1}); }},
        // Patterns and views.
        {"BeginTiling", [](Docwright& d, float v) { d.BeginTiling("T", v, 0, 1, 1, 1, 1); }},
        {"BeginTiling, step", [](Docwright& d, float v) { d.BeginTiling("T", 0, 0, 1, 1, 1, v); }},
        {"AddGradient",
         [](Docwright& d, float v) { d.AddGradient("G", 0, "#FF0000", "#0000FF", 0, 0, v, 1); }},
        {"AddBookmark, a box",
         [](Docwright& d, float v) { d.AddBookmark("b", 0, 3, v * 0.3f, 1, v * 0.3f, 1); }},
        {"AddBookmark, a point", [](Docwright& d, float v) { d.AddBookmark("b", 0, 4, 1, v); }},
        {"DefineRef", [](Docwright& d, float v) { d.DefineRef("R", 4, v, 1); }},
        {"DefineRef, a box", [](Docwright& d, float v) { d.DefineRef("R", 3, 1, 1, v, 1); }},
        // Annotations and fields.
        {"DrawNote", [](Docwright& d, float v) { d.DrawNote("nota", v, 1, 1, 1); }},
        {"DrawNote, its width", [](Docwright& d, float v) { d.DrawNote("nota", 1, 1, v, 1); }},
        {"DrawPlaceHolder, a note",
         [](Docwright& d, float v) { d.DrawPlaceHolder("nota", 0, v, 1); }},
        {"DrawPlaceHolder, a stamp",
         [](Docwright& d, float v) { d.DrawPlaceHolder("timbro", 256, 1, 1, 1, v); }},
        {"DrawPlaceHolder, a pin",
         [pin](Docwright& d, float v) { d.DrawPlaceHolder(pin + "|allegato", 512, 1, v); }},
        {"LinkTo, a page view",
         [](Docwright& d, float v) { d.LinkTo("page:1", 0, 0, 3, 1, 1, v, 1); }},
        {"DrawField", [](Docwright& d, float v) { d.DrawField("campo", 0, v, 1, 1, 1, "x"); }},
        {"DrawField, its height",
         [](Docwright& d, float v) { d.DrawField("campo", 1, 1, 1, 1, v, "x"); }},
        // Text.
        {"DrawTextRich",
         [](Docwright& d, float v) { d.DrawTextRich(v, 1, 3, 2, "<a>abc</a> def ghi", 9, 1); }},
        {"DrawTextRich, its height and frame",
         [](Docwright& d, float v) { d.DrawTextRich(1, 1, 3, v, "<a>abc</a> def ghi", 9, 0); }},
        {"DrawTextBox, its far edge",
         [](Docwright& d, float v) { d.DrawTextBox(v * 0.3f, 1, v * 0.3f, 1, "abc"); }},
        // Shapes whose box, not their operators, leaves the float range.
        {"DrawRect, its far edge",
         [](Docwright& d, float v) { d.DrawRect(v * 0.3f, 1, v * 0.3f, 1); }},
        {"DrawPolyline, a later point",
         [](Docwright& d, float v) {
             d.DrawPolyline({1, 1, 2, v});
         }},
        // Barcodes: an EAN's digits come first, and their font must not be registered.
        {"DrawBarCode, EAN-13",
         [](Docwright& d, float v) { d.DrawBarCode(0, "590123412345", v, 1); }},
        {"DrawBarCode, Code 128 text",
         [](Docwright& d, float v) { d.DrawBarCode(4, "ABC", 1, v * 0.45f, true, 1, v * 0.45f); }},
        // Calls that record their failures.
        {"DrawImage", [png](Docwright& d, float v) { d.DrawImage(png, v, 1, 1, 1); }, true},
        {"DrawImage, its far edge",
         [png](Docwright& d, float v) { d.DrawImage(png, v * 0.3f, 1, v * 0.3f, 1); }, true},
        // 24 x 16 pixels: a width that follows from the height passes the float range, and the
        // picture, read by then, is not written.
        {"DrawImage, a width from its height",
         [png](Docwright& d, float v) { d.DrawImage(png, 1, 1, 0, v * 0.4f); }, true},
        // 13 x 20 pixels: the same for a height that follows from the width.
        {"DrawImage, a height from its width",
         [gif](Docwright& d, float v) { d.DrawImage(gif, 1, 1, v * 0.4f); }, true},
        {"DrawImage, EPS", [eps](Docwright& d, float v) { d.DrawImage(eps, v, 1); }, true},
        {"DrawImage, EPS of that width",
         [eps](Docwright& d, float v) { d.DrawImage(eps, 1, 1, v); }, true},
        // Twice as wide as high: a width that follows from the height passes the float range.
        {"DrawImage, EPS of a width from its height",
         [eps](Docwright& d, float v) { d.DrawImage(eps, 1, 1, 0, v * 0.3f); }, true},
        {"DrawImage, WMF", [wmf](Docwright& d, float v) { d.DrawImage(wmf, 1, v); }, true},
        {"DrawImage, WMF of a width from its height",
         [wmf](Docwright& d, float v) { d.DrawImage(wmf, 1, 1, 0, v * 0.3f); }, true},
        {"DrawImage, WMF of that height",
         [wmf](Docwright& d, float v) { d.DrawImage(wmf, 1, 1, 1, v); }, true},
        {"ImportPage, its far edge",
         [source](Docwright& d, float v) { d.ImportPage(source, 1, v * 0.3f, 1, v * 0.3f, 1); },
         true, [source](Docwright& d) { d.ImportPage(source, 1, 0, 0, 1, 1); }},
        // The page's first import: its form object is not written either.
        {"ImportPage, first import at its far edge",
         [source](Docwright& d, float v) { d.ImportPage(source, 1, v * 0.3f, 1, v * 0.3f, 1); },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Made without = Make(row, nullptr);
        const Made finite = Make(row, &kFinite);
        EXPECT_EQ(finite.error, 0);
        // With a finite value the call leaves its mark: the value is in a place it uses.
        EXPECT_NE(finite.pdf, without.pdf);
        const Made huge = Make(row, &kHuge);
        EXPECT_EQ(huge.error, platform::kErrOverflow);
        EXPECT_TRUE(huge.stateKept);
        EXPECT_EQ(huge.cellError, without.cellError);
        EXPECT_TRUE(huge.pdf == without.pdf) << "the failed call changed the document";
        EXPECT_TRUE(doctest::QpdfClean(pdf_));
    }
}

TEST_F(CoordinateOverflow, GettersRaiseWhatTheirArithmeticMeetsNeverAnInfiniteAnswer) {
    struct Case {
        const char* name;
        std::function<void(Docwright&)> set;
        std::function<float(const Docwright&)> get;
        int error;  // 0: the answer is finite
    };
    const auto scale = [](float k) { return [k](Docwright& d) { d.SetScale(255, k); }; };
    const auto x = [](const Docwright& d) { return d.GetX(); };
    const auto y = [](const Docwright& d) { return d.GetY(); };
    const auto width = [](const Docwright& d) { return d.GetPageWidth(); };
    const auto usableWidth = [](const Docwright& d) { return d.GetPageWidth(true); };
    const auto height = [](const Docwright& d) { return d.GetPageHeight(); };
    const auto usableHeight = [](const Docwright& d) { return d.GetPageHeight(true); };
    const auto text = [](const Docwright& d) { return d.GetTextWidth("ab c"); };
    const auto noText = [](const Docwright& d) { return d.GetTextWidth(""); };
    const auto line = [](const Docwright& d) { return d.GetTextHeight(); };
    const Case cases[] = {
        // A scale factor of 0: every division by it, 0 / 0 included.
        {"x at 0", scale(0), x, platform::kErrDivisionByZero},
        {"y at 0", scale(0), y, platform::kErrDivisionByZero},
        {"page width at 0", scale(0), width, platform::kErrDivisionByZero},
        {"usable height at 0", scale(0), usableHeight, platform::kErrDivisionByZero},
        {"text width at 0", scale(0), text, platform::kErrDivisionByZero},
        {"empty text at 0", scale(0), noText, platform::kErrDivisionByZero},
        {"text height at 0", scale(0), line, platform::kErrDivisionByZero},
        // A factor so small that points in user units leave the float range.
        {"x at 1e-37", scale(1e-37f), x, platform::kErrOverflow},
        {"y at 1e-37", scale(1e-37f), y, platform::kErrOverflow},
        {"page width at 1e-37", scale(1e-37f), width, platform::kErrOverflow},
        {"page height at 1e-37", scale(1e-37f), height, platform::kErrOverflow},
        {"usable width at 1e-37", scale(1e-37f), usableWidth, platform::kErrOverflow},
        {"text width at 1e-37", scale(1e-37f), text, platform::kErrOverflow},
        {"text height at 1e-37", scale(1e-37f), line, platform::kErrOverflow},
        // Large but within the range: answered.
        {"page width at 1e-35", scale(1e-35f), width, 0},
        {"text width at 1e-35", scale(1e-35f), text, 0},
        {"x at a negative factor", scale(-2), x, 0},
        // Measures that leave the float range before the scale is applied.
        {"character spacing", [](Docwright& d) { d.SetCharSpacing(2e38f); }, text,
         platform::kErrOverflow},
        {"word spacing", [](Docwright& d) { d.SetWordSpacing(-3.3e38f); }, text,
         platform::kErrOverflow},
        // The widths' sum times the size passes the range before it is taken in thousandths.
        {"the largest font size", [](Docwright& d) { d.SetFontSize(3.4e35f); }, text,
         platform::kErrOverflow},
        {"a width within the range, scaled beyond it",
         [](Docwright& d) {
             d.SetFontSize(1e35f);
             d.SetTextHorizontalScaling(1e6f);
         },
         text, platform::kErrOverflow},
        {"a width within the range", [](Docwright& d) { d.SetFontSize(1e35f); }, text, 0},
        {"the largest font size's line", [](Docwright& d) { d.SetFontSize(3.4e35f); }, line,
         platform::kErrOverflow},
        // The margins' sum is formed first, whether it is taken or not.
        {"margins' sum, kept", [](Docwright& d) { d.SetMargins(2e38f, 2e38f); }, usableWidth,
         platform::kErrOverflow},
        {"margins' sum, not kept", [](Docwright& d) { d.SetMargins(0, 0, 2e38f, 2e38f); }, height,
         platform::kErrOverflow},
        {"a page less negative margins",
         [](Docwright& d) {
             d.SetPaperSize(255, 596, 3e38f);
             d.SetMargins(0, 0, -1e38f, 0);
         },
         usableHeight, platform::kErrOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Docwright d;
        d.BeginDoc(pdf_);
        d.SetFont("Arial", 100);
        d.SetXY(100, 200);
        c.set(d);
        int error = 0;
        float answer = 0;
        try {
            answer = c.get(d);
        } catch (const platform::RunError& e) {
            error = e.number();
            EXPECT_EQ(e.description(), platform::ErrorDescription(e.number()));
        }
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_TRUE(std::isfinite(answer));
            EXPECT_NE(answer, 0);
        }
    }
}

// Text measured in user units at a scale factor of 0 divides by it: the call raises 11 before
// anything is written or moved, however the line is placed.
TEST_F(CoordinateOverflow, TextAtAScaleFactorOfZeroRaisesElevenAndWritesNothing) {
    const std::function<void(Docwright&)> calls[] = {
        [](Docwright& d) { d.DrawText(1, 1, "abc"); },
        [](Docwright& d) { d.DrawText(1, 1, "abc", 4); },
        [](Docwright& d) { d.WriteText("abc", 1); },
        [](Docwright& d) { d.WriteTextLn("abc"); },
        [](Docwright& d) { d.DrawTextCircular(1, 1, 1, "abc"); },
    };
    int index = 0;
    for (const auto& call : calls) {
        SCOPED_TRACE(index++);
        platform::FixRandomSeed(42);
        doctest::TestDocwright d;
        d.BeginDoc(pdf_);
        d.SetFont("Arial", 10);
        d.BeginPage();
        d.SetXY(1, 2);
        d.SetScale(255, 0);
        const std::string before = d.content_.Target()->Text;
        int error = 0;
        try {
            call(d);
        } catch (const platform::RunError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, platform::kErrDivisionByZero);
        EXPECT_EQ(d.content_.Target()->Text, before);
        EXPECT_EQ(d.geo_.CurrentX, 1);
        EXPECT_EQ(d.geo_.CurrentY, 2);
    }
}

// A finite value, however large, is written as it is: only a conversion that overflows fails.
TEST_F(CoordinateOverflow, AFiniteValueStillPlaces) {
    platform::FixRandomSeed(42);
    Docwright d;
    d.SetScale(0);
    d.BeginDoc(pdf_);
    d.BeginPage();
    d.DrawImage(kFixtures + "/drawings/shapes.eps", 3e9f, 1);
    d.DrawImage(kFixtures + "/drawings/shapes-plain.wmf", 3e9f, 1);
    EXPECT_EQ(d.ErrNumber(), 0);
    d.SetMargins(1e30f, 0, 0, 0);
    d.SetXY(1e30f, 1);
    EXPECT_EQ(d.GetX(), 1e30f);
    EXPECT_EQ(d.GetPageWidth(true), 596 - 1e30f);
}

}  // namespace
