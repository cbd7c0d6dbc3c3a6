// Transparency, form objects, patterns, layers and reopened pages, read back from whole
// documents.
#include <gtest/gtest.h>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;
using doctest::Count;
using doctest::QpdfClean;
using doctest::RunTool;
using Strings = std::vector<std::string>;

namespace {

// The text of object n as written ("n 0 obj" to "endobj").
std::string ObjectText(const std::string& pdf, std::int32_t n) {
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    const auto b = pdf.find(head);
    if (b == std::string::npos) return {};
    return pdf.substr(b + 1, pdf.find("endobj", b) - b - 1);
}

}  // namespace

using Transparency = ContentTest;

TEST_F(Transparency, EachValueIsOneObjectWrittenAtItsFirstUse) {
    const std::string p = dw_.Prefix();
    dw_.SetAlpha(50);
    const std::int32_t gs = dw_.out_.MaxObject;
    dw_.SetAlpha(50);
    dw_.SetAlphaFill(50);
    EXPECT_EQ(dw_.out_.MaxObject, gs + 1);
    EXPECT_EQ(Items(dw_.Content()),
              (Strings{"/" + p + "GS_50 gs", "/" + p + "GS_50 gs", "/" + p + "GSF_50 gs"}));

    const struct {
        void (*call)(contenttest::ContentDocwright&);
        std::string name, dictionary;
    } cases[] = {
        {[](auto& d) { d.SetAlpha(-5); }, "GS_0", "<</Type /ExtGState /ca 0 /CA 0 /BM /Normal >>"},
        {[](auto& d) { d.SetAlpha(250); }, "GS_100",
         "<</Type /ExtGState /ca 1 /CA 1 /BM /Normal >>"},
        {[](auto& d) { d.SetAlphaLine(30); }, "GSL_30", "<</Type /ExtGState /CA 0.3 /BM /Normal >>"},
        {[](auto& d) { d.SetAlphaFill(75); }, "GSF_75", "<</Type /ExtGState /ca 0.75 /BM /Normal >>"},
        {[](auto& d) { d.SetBlend(20); }, "GSB_15", "<</Type /ExtGState /BM /Luminosity >>"},
        {[](auto& d) { d.SetBlend(-1); }, "GSB_0", "<</Type /ExtGState /BM /Normal >>"},
        {[](auto& d) { d.SetBlend(10); }, "GSB_10", "<</Type /ExtGState /BM /Difference >>"},
    };
    std::vector<std::int32_t> numbers;
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        c.call(dw_);
        numbers.push_back(dw_.out_.MaxObject);
        EXPECT_EQ(dw_.Since(mark), "\r/" + p + c.name + " gs");
    }
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(Count(pdf, "/Type /ExtGState"), 9u);
    EXPECT_EQ(ObjectText(pdf, gs), std::to_string(gs) +
                                       " 0 obj\n<</Type /ExtGState /ca 0.5 /CA 0.5 /BM /Normal >>\n");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NE(ObjectText(pdf, numbers[i]).find(cases[i].dictionary + "\n"), std::string::npos)
            << cases[i].name;
        EXPECT_NE(ObjectText(pdf, 3).find("/" + p + cases[i].name + " " +
                                          std::to_string(numbers[i]) + " 0 R "),
                  std::string::npos)
            << cases[i].name;
    }
}

TEST_F(Transparency, NothingUnderPdfAAndAgainAfterAbort) {
    dw_.SetPDFa(true);
    const std::int32_t objects = dw_.out_.MaxObject, step = dw_.out_.VersionStep;
    dw_.SetAlpha(50);
    dw_.SetAlphaFill(50);
    dw_.SetAlphaLine(50);
    dw_.SetBlend(3);
    EXPECT_EQ(dw_.out_.MaxObject, objects);
    EXPECT_EQ(dw_.out_.VersionStep, step);
    EXPECT_EQ(dw_.Content(), "");
    EXPECT_EQ(dw_.res_.ExtGStateResources, "");

    // A second document on the same object writes the objects it uses again.
    dw_.Abort();
    dw_.BeginDoc(pdf_);
    dw_.BeginPage();
    dw_.SetAlpha(40);
    dw_.EndDoc();
    dw_.Abort();
    dw_.BeginDoc(pdf_);
    dw_.BeginPage();
    dw_.SetAlpha(40);
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_EQ(Count(Output(), "/ca 0.4 /CA 0.4"), 1u);
}

using FormObjects = ContentTest;

TEST_F(FormObjects, RecordedOncePlacedByName) {
    const std::string p = dw_.Prefix();
    const std::int32_t before = dw_.out_.MaxObject;
    dw_.SetPaperSize(-4);  // A2: the box follows the page size at EndObject
    dw_.BeginObject("Logo");
    dw_.BeginObject("Other");  // ignored: objects do not nest
    dw_.DrawRect(0, 0, 20, 10, 4);
    dw_.EndObject();
    dw_.EndObject();  // nothing being recorded: nothing to write
    dw_.SetPaperSize(9);
    EXPECT_EQ(dw_.res_.FormObjectCount, 1);
    // Written when content first draws it.
    EXPECT_EQ(dw_.out_.MaxObject, before);
    EXPECT_EQ(dw_.res_.XObjectResources, "");
    dw_.DrawObject("Logo");
    const std::int32_t form = dw_.out_.MaxObject;
    EXPECT_EQ(form, before + 1);
    EXPECT_EQ(dw_.res_.XObjectResources, "/" + p + "Logo " + std::to_string(form) + " 0 R \r");
    dw_.DrawObject("logo");  // another name, never recorded
    dw_.DrawObject("Logo");
    EXPECT_EQ(dw_.out_.MaxObject, form);
    EXPECT_EQ(Items(dw_.Content()),
              (Strings{"q /" + p + "Logo Do Q", "q /" + p + "logo Do Q", "q /" + p + "Logo Do Q"}));
    dw_.EndDoc();
    const std::string pdf = Output();
    EXPECT_EQ(ObjectText(pdf, form),
              std::to_string(form) + " 0 obj\n<< /Type /XObject /Subtype /Form /FormType 1 /Name /" +
                  p + "Logo\r/BBox [-2384 -3370 2384 3370]\r/Matrix [1 0 0 1 0 0]\n/Length 16 >>" +
                  "\rstream\n\r0 0 20 10 re\rB*\nendstream\n");
    // The unknown name leaves a placeholder that never reaches the file.
    EXPECT_EQ(pdf.find("##"), std::string::npos);
}

TEST_F(FormObjects, EmptyAndOddlyNamedObjectsStayValid) {
    const std::string p = dw_.Prefix();
    dw_.BeginObject("");
    dw_.EndObject();
    dw_.BeginObject("my logo/(1)#");
    dw_.DrawCircle(50, 50, 20, 4);
    dw_.EndObject();
    dw_.DrawObject("my logo/(1)#");
    EXPECT_EQ(Items(dw_.Content()).back(), "q /" + p + "my#20logo#2F#281#29#23 Do Q");
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_NE(pdf.find("/Length 0 >>\rstream\nendstream"), std::string::npos);
    EXPECT_NE(pdf.find("/" + p + "my#20logo#2F#281#29#23 "), std::string::npos);
    // The placed object is found by its escaped name: the page draws the circle.
    const std::string ppm = RunTool("pdftoppm -r 72 -x 50 -y 50 -W 1 -H 1 '" + pdf_ + "' 2>&1");
    EXPECT_EQ(ppm.find("rror"), std::string::npos) << ppm;
}

TEST_F(FormObjects, AnnotationsReachEveryPageThatPlacesTheObject) {
    const std::string p = dw_.Prefix();
    // Page 1 places the object twice before it exists; page 2 is still open when it is recorded.
    dw_.DrawObject("Stamp");
    dw_.DrawObject("Stamp");
    dw_.BeginPage();
    dw_.DrawObject("Stamp");
    dw_.BeginObject("Stamp");
    dw_.DrawRect(10, 10, 50, 20);
    std::string refs;
    for (int i = 0; i < 2; ++i) {
        const std::int32_t n = dw_.NewObj();
        dw_.WriteLine("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (n" +
                      std::to_string(i) + ") >>");
        dw_.CloseObj();
        refs += std::to_string(n) + " 0 R ";
        dw_.res_.FormObjects[static_cast<std::size_t>(dw_.res_.FormObjectCount)].AnnotRefs +=
            std::to_string(n) + " 0 R ";
    }
    dw_.EndObject();
    constexpr int kLater = 1000;
    for (int i = 0; i < kLater; ++i) {
        dw_.BeginPage();
        dw_.DrawObject("Stamp");
    }
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_EQ(Count(pdf, "/Subtype /Form"), 1u);
    EXPECT_EQ(pdf.find("##"), std::string::npos);
    EXPECT_EQ(Count(pdf, "/Annots [ " + refs + " ] "), kLater + 2u);
    EXPECT_EQ(Count(pdf, "q /" + p + "Stamp Do Q"), kLater + 3u);
}

TEST_F(FormObjects, LinksMadeWhileRecordingFollowTheObject) {
    dw_.DrawObject("Badge");  // before the object exists
    dw_.BeginObject("Badge");
    dw_.DrawRect(10, 20, 30, 40, 4);
    dw_.LinkTo("http://example.invalid/");
    dw_.EndObject();
    dw_.BeginPage();
    dw_.BeginPage();
    dw_.DrawObject("Badge");
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_EQ(Count(pdf, "/Subtype /Link"), 1u);
    // Page 1 and page 3 list the link, with the rectangle of what was drawn before it.
    EXPECT_EQ(Count(pdf, "/Annots [ "), 2u);
    EXPECT_NE(pdf.find("/Rect [10 822 40 782]"), std::string::npos);
}

TEST_F(FormObjects, AnAliasRecordedAgainLeavesPagesDrawnBeforeAsTheyWere) {
    const std::string p = dw_.Prefix();
    const std::string later = p.substr(0, p.size() - 1);  // the prefix before its "+"
    dw_.DrawObject("Logo");  // placed before either exists
    dw_.BeginObject("Logo");
    dw_.DrawRect(0, 0, 11, 11);
    dw_.EndObject();
    // Page 1 named the first recording: it is written as it ends.
    const std::int32_t first = dw_.out_.MaxObject;
    dw_.BeginObject("logo");  // another alias: names differ in case
    dw_.EndObject();
    dw_.DrawObject("Logo");
    dw_.EndPage();
    dw_.BeginPage();
    const std::int32_t before = dw_.out_.MaxObject;
    dw_.BeginObject("Logo");
    dw_.DrawRect(0, 0, 22, 22);
    dw_.res_.FormObjects[static_cast<std::size_t>(dw_.res_.FormObjectCount)].AnnotRefs = "9 0 R ";
    dw_.EndObject();
    // Recorded again before anything drew the second recording: nothing can name it any more,
    // so it is never written.
    dw_.BeginObject("Logo");
    dw_.DrawRect(0, 0, 33, 33);
    dw_.EndObject();
    EXPECT_EQ(dw_.out_.MaxObject, before);
    const auto mark = dw_.Mark();
    dw_.DrawObject("Logo");  // the newest object, with its annotations
    EXPECT_EQ(dw_.Since(mark), "\rq /" + later + "-3+Logo Do Q");
    const std::int32_t third = dw_.out_.MaxObject;
    EXPECT_EQ(third, before + 1);
    dw_.EndDoc();
    // Each recording written keeps its entry under a name of its own; "logo", which nothing
    // drew, is written at the end.
    const std::int32_t unnamed = dw_.res_.FormObjects[2].ObjectNumber;
    EXPECT_GT(unnamed, third);
    EXPECT_EQ(dw_.res_.FormObjects[3].ObjectNumber, 0);
    EXPECT_EQ(dw_.res_.XObjectResources, "/" + p + "Logo " + std::to_string(first) + " 0 R \r/" +
                                             later + "-3+Logo " + std::to_string(third) +
                                             " 0 R \r/" + p + "logo " + std::to_string(unnamed) +
                                             " 0 R \r");
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    // Page 1 drew the first recording twice, page 2 the newest; no number is written twice.
    EXPECT_EQ(Count(pdf, "q /" + p + "Logo Do Q"), 2u);
    EXPECT_EQ(Count(pdf, "q /" + later + "-3+Logo Do Q"), 1u);
    EXPECT_EQ(Count(pdf, "-2+Logo"), 0u);
    EXPECT_EQ(Count(pdf, "/Subtype /Form"), 3u);
    for (std::int32_t n = 1; n <= dw_.out_.MaxObject; ++n)
        EXPECT_EQ(Count(pdf, "\n" + std::to_string(n) + " 0 obj\n"), 1u) << n;
    const std::pair<std::int32_t, const char*> streams[] = {{first, "\r0 0 11 11 re\rS"},
                                                            {third, "\r0 0 33 33 re\rS"}};
    for (const auto& [n, data] : streams)
        EXPECT_EQ(RunTool("qpdf --show-object=" + std::to_string(n) + " --raw-stream-data '" +
                          pdf_ + "'"),
                  data);
    // What the pages show: 11 points on page 1 (twice), 33 on page 2.
    const std::string page1 = RunTool("mutool draw -F trace -o - '" + pdf_ + "' 1");
    const std::string page2 = RunTool("mutool draw -F trace -o - '" + pdf_ + "' 2");
    EXPECT_EQ(Count(page1, "<fill_path") + Count(page1, "<stroke_path"), 2u) << page1;
    EXPECT_EQ(Count(page2, "<fill_path") + Count(page2, "<stroke_path"), 1u) << page2;
}

// An alias recorded twice before any page draws it: nothing can name the first recording, so
// the file holds the second only, once, and the page draws that one.
TEST_F(FormObjects, RecordedTwiceBeforeAnyPageDrawsItLeavesOneObject) {
    struct Case {
        const char* kind;
        void (*record)(Docwright&, float size);
        void (*draw)(Docwright&);
        const char* object;          // a text of the kind's object
        const char *second, *first;  // texts of the second recording and of the first
        const char* drawn;           // how the page names the second recording
    } cases[] = {
        {"form object",
         [](Docwright& d, float s) {
             d.BeginObject("Mark");
             d.DrawRect(10, 10, s, s, 4);
             d.EndObject();
         },
         [](Docwright& d) { d.DrawObject("Mark"); }, "/Subtype /Form", "10 10 22 22 re",
         "10 10 11 11 re", "-2+Mark Do Q"},
        {"form object painted on every page",
         [](Docwright& d, float s) {
             d.BeginObject("Mark", 7);
             d.DrawRect(10, 10, s, s, 4);
             d.EndObject();
         },
         [](Docwright&) {}, "/Subtype /Form", "10 10 22 22 re", "10 10 11 11 re", "-2+Mark Do Q"},
        {"tiling pattern",
         [](Docwright& d, float s) {
             d.BeginTiling("Mark", 0, 0, s, s, s, s);
             d.DrawRect(0, 0, 2, 2, 4);
             d.EndTiling();
         },
         [](Docwright& d) {
             d.SetColorFill("Mark");
             d.DrawRect(10, 10, 100, 100, 1);
         },
         "/PatternType 1", "/BBox [0 0 22 22]", "/BBox [0 0 11 11]", "-2+MARK scn"},
        {"gradient",
         [](Docwright& d, float s) { d.AddGradient("Mark", 0, "Red", "Blue", 0, 0, s, s); },
         [](Docwright& d) {
             d.SetColorFill("Mark");
             d.DrawRect(10, 10, 100, 100, 1);
         },
         "/PatternType 2", "/Coords [0 0 22 22]", "/Coords [0 0 11 11]", "-2+MARK scn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = Path(std::string(c.kind) + ".pdf");
        Docwright d;
        d.BeginDoc(path);
        c.record(d, 11);
        c.record(d, 22);
        d.BeginPage();
        c.draw(d);
        d.EndPage();
        d.EndDoc();
        ASSERT_TRUE(QpdfClean(path));
        const std::string pdf = doctest::ReadFile(path);
        EXPECT_EQ(Count(pdf, c.object), 1u);
        EXPECT_EQ(Count(pdf, c.second), 1u);
        EXPECT_EQ(Count(pdf, c.first), 0u);
        EXPECT_EQ(Count(pdf, c.drawn), 1u);
        for (std::int32_t n = 1; n < 30; ++n)
            EXPECT_LE(Count(pdf, "\n" + std::to_string(n) + " 0 obj\n"), 1u) << n;
    }
}

TEST_F(FormObjects, OptionsPaintTheObjectOnChosenPages) {
    const std::string p = dw_.Prefix();
    dw_.BeginObject("Head", 7 | 8);  // every page but the first
    dw_.DrawLine(0, 0, 100, 0);
    dw_.EndObject();
    dw_.BeginObject("Foot", 1 | 16);  // above the content of page 1 only
    dw_.DrawLine(0, 800, 100, 800);
    dw_.EndObject();
    dw_.DrawRect(0, 0, 5, 5);  // page 1 was begun before the objects existed
    dw_.EndPage();
    for (int i = 0; i < 2; ++i) {
        dw_.BeginPage();
        dw_.DrawRect(0, 0, 5, 5);
        const std::string content = dw_.Content();
        EXPECT_EQ(content.substr(0, content.find("0 0 5 5 re")), "\rq /" + p + "Head Do Q\r");
    }
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_EQ(Count(Output(), "Foot Do Q"), 1u);  // painted at the end of page 1
    EXPECT_EQ(Count(Output(), "Head Do Q"), 2u);
}

TEST_F(FormObjects, ARecordingReplacedIsPaintedOnlyOnThePagesBefore) {
    const std::string p = dw_.Prefix();
    const std::string later = p.substr(0, p.size() - 1);
    dw_.BeginObject("Head", 7);
    dw_.DrawLine(0, 0, 100, 0);
    dw_.EndObject();
    dw_.BeginPage();
    EXPECT_EQ(Items(dw_.Content()), (Strings{"q /" + p + "Head Do Q"}));
    dw_.BeginObject("Head", 7);
    dw_.DrawLine(0, 0, 50, 0);
    dw_.EndObject();
    dw_.BeginPage();
    EXPECT_EQ(Items(dw_.Content()), (Strings{"q /" + later + "-2+Head Do Q"}));
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_EQ(Count(Output(), "/Subtype /Form"), 2u);
}

using Patterns = ContentTest;

TEST_F(Patterns, TilingCellIsRecordedAndNamedByItsUpperCaseAlias) {
    const std::string p = dw_.Prefix();
    dw_.BeginTiling("  Dots ", 0, 0, 10, 5, 10, 5);
    EXPECT_EQ(dw_.content_.TilingContent.Content(), "1 0 0 -1 0 5 cm");
    dw_.SetColorFill("Red");
    dw_.DrawCircle(5, 2.5f, 2, 5);
    dw_.BeginTiling("other", 0, 0, 99, 99, 1, 1, 0);  // keeps the cell being recorded
    const std::int32_t before = dw_.out_.MaxObject;
    dw_.EndTiling();
    dw_.EndTiling();               // nothing being recorded: nothing to write
    EXPECT_EQ(dw_.Content(), "");  // the cell's content went to the cell only
    // Written when content first names it.
    EXPECT_EQ(dw_.out_.MaxObject, before);
    EXPECT_EQ(dw_.res_.PatternResources, "");
    dw_.SetColorFill("dots");
    const std::int32_t n = dw_.out_.MaxObject;
    EXPECT_EQ(n, before + 1);
    EXPECT_EQ(dw_.res_.PatternResources, "/" + p + "DOTS " + std::to_string(n) + " 0 R \r");
    dw_.DrawRect(0, 0, 100, 100, 5);
    dw_.SetColorLine("Dots");
    EXPECT_EQ(dw_.out_.MaxObject, n);
    EXPECT_EQ(Items(dw_.Content()).front(), "/Pattern cs /" + p + "DOTS scn");
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string cell = ObjectText(Output(), n);
    EXPECT_EQ(cell.substr(cell.find("<<"), cell.find("/Length") - cell.find("<<")),
              "<< /Type /Pattern /PatternType 1 /PaintType 1\r/TilingType 1\r/BBox [0 0 10 5]\r"
              "/Resources 3 0 R\r/XStep 10 /YStep 5\r/Matrix [1 0 0 1 0 0]\n");
    EXPECT_NE(cell.find("stream\n1 0 0 -1 0 5 cm\r1 0 0 rg\r"), std::string::npos);
}

TEST_F(Patterns, UncolouredCellsIgnoreColourCalls) {
    const struct {
        std::int32_t style;
        const char* paintType;
        bool colours;
    } cases[] = {{0, "/PaintType 1", true}, {1, "/PaintType 2", false}, {2, "/PaintType 2", true}};
    for (const auto& c : cases) {
        dw_.BeginTiling("cell", 0, 0, 4, 4, 4, 4, c.style);
        dw_.SetColorFill("Red");
        dw_.SetColorLine("Blue");
        EXPECT_EQ(dw_.content_.TilingContent.Content().find(" rg") != std::string::npos,
                  c.colours)
            << c.style;
        EXPECT_NE(dw_.content_.TilingHeader.find(c.paintType), std::string::npos) << c.style;
        dw_.EndTiling();
        EXPECT_FALSE(dw_.content_.ColorLocked);
    }
}

TEST_F(Patterns, GradientsBlendDeviceColoursOfOneKind) {
    const std::string p = dw_.Prefix();
    const struct {
        std::int32_t style;
        const char *from, *to;
        const char* text;
    } cases[] = {
        {0, "Red", "#0000FF",
         "<</Type /Pattern /PatternType 2 /Matrix [ 1 0 0 -1 0 842] /Shading <<\r\n/ColorSpace "
         "/DeviceRGB\r/ShadingType 2 /Coords [10 20 110 20]\r/Extend [false false] \r/Function "
         "\r<< /FunctionType 3 /Domain [0.000 1.000] /Bounds [] /Encode [0 1 ] \r/Functions "
         "[\r<< /FunctionType 2 /Domain [0.000 1.000] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>]\r>>\r>>\r>>"},
        {1, "%20", "%100", "/DeviceGray\r/ShadingType 3 /Coords [10 20 0 110 20 0]"},
        {0, "@0;0;0;100", "@100;0;0;0", "/DeviceCMYK\r"},
        // Different kinds are both taken as RGB: grey g is g g g, CMYK 1 - min(1, c + k).
        {0, "%50", "@0;100;20;10", "/C0 [0.5 0.5 0.5] /C1 [0.9 0 0.7]"},
        {0, "@30;0;0;90", "Lime", "/C0 [0 0.1 0.1] /C1 [0 1 0]"},
    };
    std::vector<std::int32_t> numbers;
    for (const auto& c : cases) {
        const std::string alias = "shade" + std::to_string(numbers.size());
        dw_.AddGradient(alias, c.style, c.from, c.to, 10, 20, 110, 20);
        dw_.SetColorFill(alias);  // named by the page: written
        numbers.push_back(dw_.out_.MaxObject);
        EXPECT_TRUE(dw_.res_.PatternResources.ends_with(
            "/" + p + "SHADE" + std::to_string(numbers.size() - 1) + " " +
            std::to_string(numbers.back()) + " 0 R \r"));
    }
    // A name given again is a pattern of its own, listed after the others; the older one, which
    // the page named, stays.
    dw_.AddGradient(" Shade0", 0, "Red", "Lime", 0, 0, 1, 1);
    dw_.SetColorLine("shade0");
    EXPECT_EQ(dw_.out_.MaxObject, numbers.back() + 1);
    EXPECT_TRUE(dw_.res_.PatternResources.starts_with(
        "/" + p + "SHADE0 " + std::to_string(numbers[0]) + " 0 R \r/" + p + "SHADE1 "));
    EXPECT_TRUE(dw_.res_.PatternResources.ends_with(
        "/" + p.substr(0, p.size() - 1) + "-2+SHADE0 " + std::to_string(numbers.back() + 1) +
        " 0 R \r"));
    EXPECT_EQ(Count(dw_.res_.PatternResources, "\r"), std::size(cases) + 1);
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_NE(RunTool("qpdf --show-object=" + std::to_string(numbers.back() + 1) + " '" + pdf_ +
                      "'")
                  .find("/C1 [ 0 1 0 ]"),
              std::string::npos);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = ObjectText(Output(), numbers[i]);
        EXPECT_NE(text.find(cases[i].text), std::string::npos)
            << cases[i].from << " " << cases[i].to << "\n" << text;
    }
}

TEST_F(Patterns, AnAliasRecordedAgainLeavesPagesDrawnBeforeAsTheyWere) {
    const std::string p = dw_.Prefix();
    const std::string later = p.substr(0, p.size() - 1);  // the prefix before its "+"
    dw_.SetFont("Arial", 10);
    dw_.BeginTiling("Dots", 0, 0, 4, 4, 4, 4);
    dw_.DrawRect(0, 0, 1, 1);
    dw_.EndTiling();
    dw_.SetColorFill("Dots");
    const std::int32_t n = dw_.out_.MaxObject;
    dw_.DrawRect(0, 0, 50, 50, 1);
    dw_.SetColorFill("Red");
    dw_.SetColorText("dots");
    dw_.DrawText(10, 10, "uno");
    dw_.EndPage();
    dw_.BeginPage();
    // The same alias, as a gradient and then as a tiling again: each a pattern of its own. The
    // gradient, replaced before anything named it, is never written.
    const std::int32_t before = dw_.out_.MaxObject;
    dw_.AddGradient(" dots ", 0, "Red", "Blue", 0, 0, 1, 1);
    dw_.BeginTiling("DOTS", 0, 0, 8, 8, 8, 8);
    dw_.DrawRect(0, 0, 3, 3);
    dw_.EndTiling();
    EXPECT_EQ(dw_.out_.MaxObject, before);
    // Colours set after it name the newest; the text colour made before is made again.
    auto mark = dw_.Mark();
    dw_.DrawText(10, 10, "due");
    EXPECT_NE(dw_.Since(mark).find("/Pattern cs /" + later + "-3+DOTS scn"), std::string::npos);
    const std::int32_t tiling = dw_.out_.MaxObject;
    EXPECT_EQ(tiling, before + 1);
    EXPECT_EQ(dw_.res_.PatternResources, "/" + p + "DOTS " + std::to_string(n) + " 0 R \r/" +
                                             later + "-3+DOTS " + std::to_string(tiling) +
                                             " 0 R \r");
    mark = dw_.Mark();
    dw_.SetColorLine("Dots|Red");
    EXPECT_EQ(dw_.Since(mark), "\r/CS-RGB CS 1 0 0 /" + later + "-3+DOTS SCN");
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    // Page 1 keeps the first cell: its fill and text colours name the first pattern.
    EXPECT_EQ(Count(pdf, "/Pattern cs /" + p + "DOTS scn"), 2u);
    for (std::int32_t k = 1; k <= dw_.out_.MaxObject; ++k)
        EXPECT_EQ(Count(pdf, "\n" + std::to_string(k) + " 0 obj\n"), 1u) << k;
    EXPECT_EQ(Count(pdf, "/ShadingType"), 0u);
    EXPECT_EQ(Count(pdf, "-2+DOTS"), 0u);
    const std::pair<std::int32_t, const char*> objects[] = {{n, "/XStep 4"}, {tiling, "/XStep 8"}};
    for (const auto& [k, text] : objects) {
        const std::string object =
            RunTool("qpdf --show-object=" + std::to_string(k) + " '" + pdf_ + "'");
        EXPECT_NE(object.find(text), std::string::npos) << object;
    }
}

// Aliases meet their other letter case as code page 1252 folds it: accented letters and the
// letters whose capitals lie at 0x8A-0x9F; letters without a capital there stay as they are,
// and different letters stay apart.
TEST_F(Patterns, AliasesMeetTheirCapitalsInTheCodePage) {
    const std::string p = dw_.Prefix();
    const struct {
        const char* recorded;
        const char* used;
        const char* name;  // the resource name after the prefix
        bool tiling;
    } cases[] = {
        {"\xE8(x)", "\xC8(X)", "#C8#28X#29", false},           // e grave and E grave
        {"\xF2k", " \xD2K ", "#D2K", true},                    // o grave, blanks around
        {"\x9A\x9C\x9E", "\x8A\x8C\x8E", "#8A#8C#8E", false},  // s and z caron, oe
        {"\xFF", "\x9F", "#9F", true},                         // y diaeresis
        {"\xB5\xDF", "\xB5\xDF", "#B5#DF", false},             // micro sign, sharp s
        {"e", "E", "E", true},                                 // no accent: another pattern
    };
    for (const auto& c : cases) {
        if (c.tiling) {
            dw_.BeginTiling(c.recorded, 0, 0, 4, 4, 4, 4);
            dw_.DrawRect(0, 0, 2, 2, 5);
            dw_.EndTiling();
        } else {
            dw_.AddGradient(c.recorded, 0, "Red", "Blue", 0, 0, 10, 0);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mark = dw_.Mark();
        dw_.SetColorFill(c.used);
        dw_.DrawRect(0, 0, 20, 20, 5);
        EXPECT_EQ(Items(dw_.Since(mark)).front(), "/Pattern cs /" + p + c.name + " scn");
        // Named by the page: the one recording of that alias is written and listed.
        EXPECT_EQ(Count(dw_.res_.PatternResources, "/" + p + c.name + " "), 1u)
            << dw_.res_.PatternResources;
    }
    EXPECT_EQ(Count(dw_.res_.PatternResources, "\r"), std::size(cases));
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    // mutool finds every pattern the page names.
    const std::string err = RunTool("mutool trace '" + pdf_ + "' 2>&1 >/dev/null");
    EXPECT_EQ(err, "");
}

// Text drawn before any page makes the operator that restores a pattern fill, with nowhere to
// write it. The page that reuses it names the pattern, which must then stay in the file when
// its alias is recorded again.
TEST_F(Patterns, AFillRestoredAfterTextBeforeAnyPageKeepsItsPattern) {
    const std::string path = Path("before-page.pdf");
    contenttest::ContentDocwright d;
    d.BeginDoc(path);
    const std::string p = d.Prefix();
    d.SetFont("Arial", 10);
    d.AddGradient("Sky", 0, "Red", "Yellow", 0, 0, 100, 0);
    d.SetColorFill("Sky");
    d.SetColorText("Blue");
    d.DrawText(10, 10, "nowhere");
    d.BeginPage();
    d.DrawText(10, 10, "on the page");
    d.AddGradient("Sky", 0, "Lime", "Yellow", 0, 0, 100, 0);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = doctest::ReadFile(path);
    // The page's operator names the first gradient, and its resources list it: it is written.
    EXPECT_EQ(Count(pdf, "/Pattern cs /" + p + "SKY scn"), 1u);
    EXPECT_EQ(Count(pdf, "/" + p + "SKY "), 2u);
    EXPECT_EQ(Count(pdf, "/C0 [1 0 0]"), 1u);
}

TEST_F(Patterns, GradientOptionsAndTheFormObjectFlip) {
    dw_.SetMargins(0, 0, 20, 22);
    dw_.AddGradient("r", 1, "Red", "Blue", 1, 2, 3, 4, 5, 6, true, false);
    dw_.BeginObject("f");
    dw_.AddGradient("a", 0, "Red", "Blue", 1, 2, 3, 4);
    dw_.EndObject();
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_NE(pdf.find("/ShadingType 3 /Coords [1 2 5 3 4 6]\r/Extend [true false] "),
              std::string::npos);
    // Inside a form object y is measured from the bottom of the margin box: 800 - y.
    EXPECT_NE(pdf.find("/ShadingType 2 /Coords [1 798 3 796]"), std::string::npos);
}

TEST_F(Patterns, PatternColoursAreRefusedAsGradientEnds) {
    const std::int32_t objects = dw_.out_.MaxObject;
    for (const auto& [from, to] : {std::pair{"dots", "Red"}, std::pair{"Red", "dots|Blue"},
                                   std::pair{"", "Red"}}) {
        dw_.AddGradient("bad", 0, from, to, 0, 0, 1, 1);
        EXPECT_EQ(dw_.ErrSource(), "Docwright.AddGradient") << from << to;
        EXPECT_EQ(dw_.ErrNumber(), 5);
    }
    EXPECT_EQ(dw_.out_.MaxObject, objects);
    EXPECT_EQ(dw_.res_.PatternResources, "");
}

using Layers = ContentTest;

TEST_F(Layers, NamesFindTheirLayerAndGroupsAreAlwaysNew) {
    const std::string p = dw_.Prefix();
    dw_.EndLayer();  // no layer yet: nothing
    dw_.EndConditionalLayer();
    dw_.BeginLayer("Notes", false, false, "Top");
    dw_.EndLayer();
    dw_.BeginLayer("NOTES");
    dw_.BeginLayer("notes2");
    dw_.BeginConditionalLayer("notes, notes2", 2);
    dw_.BeginConditionalLayer("notes, notes2", 2);
    dw_.EndConditionalLayer();
    dw_.EndLayer();
    EXPECT_EQ(Items(dw_.Content()),
              (Strings{"/OC /" + p + "LAY_1 BDC", "EMC", "/OC /" + p + "LAY_1 BDC",
                       "/OC /" + p + "LAY_2 BDC", "/OC /" + p + "GRLAY_1 BDC",
                       "/OC /" + p + "GRLAY_2 BDC", "EMC", "EMC"}));
    const auto& first = dw_.res_.Layers[1];
    EXPECT_EQ(first.Name, "Notes");
    EXPECT_FALSE(first.StartState);
    EXPECT_FALSE(first.ShowInList);
    EXPECT_EQ(first.Parent, "Top");
    EXPECT_TRUE(dw_.res_.Layers[2].StartState);
    EXPECT_TRUE(dw_.res_.Layers[2].ShowInList);
    EXPECT_EQ(dw_.res_.LayerGroupCount, 2);

    dw_.info_.PdfA = true;
    const auto mark = dw_.Mark();
    dw_.BeginLayer("x");
    dw_.EndLayer();
    dw_.BeginConditionalLayer("x");
    dw_.EndConditionalLayer();
    EXPECT_EQ(dw_.Since(mark), "");
    EXPECT_EQ(dw_.res_.LayerCount, 2);
}

TEST_F(Layers, NamesMeetTheirCapitalsInTheCodePage) {
    const std::string p = dw_.Prefix();
    dw_.BeginLayer("Citt\xE0 \x9A");
    dw_.EndLayer();
    dw_.BeginLayer("CITT\xC0 \x8A");
    dw_.EndLayer();
    dw_.BeginLayer("Citta \x9A");  // another letter: another layer
    dw_.EndLayer();
    dw_.BeginConditionalLayer(" citt\xC0 \x8A ,CITTA \x8A");
    dw_.EndConditionalLayer();
    EXPECT_EQ(dw_.res_.LayerCount, 2);
    EXPECT_EQ(Items(dw_.Content()),
              (Strings{"/OC /" + p + "LAY_1 BDC", "EMC", "/OC /" + p + "LAY_1 BDC", "EMC",
                       "/OC /" + p + "LAY_2 BDC", "EMC", "/OC /" + p + "GRLAY_1 BDC", "EMC"}));
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    // The group holds both layers.
    const std::string pdf = Output();
    const auto at = pdf.find("<</Type /OCMD");
    ASSERT_NE(at, std::string::npos);
    const std::string members = pdf.substr(at, pdf.find("]", at) - at);
    EXPECT_EQ(Count(members, " 0 R"), 2u) << members;
}

TEST_F(Layers, EndCallsCloseOnlyBracketsOpenInTheirContent) {
    const std::string p = dw_.Prefix();
    dw_.BeginLayer("Grid");
    dw_.BeginConditionalLayer("Grid");
    dw_.EndLayer();
    dw_.EndLayer();  // none open: nothing
    dw_.EndConditionalLayer();
    dw_.EndConditionalLayer();
    dw_.BeginLayer("Grid");  // left open on this page
    EXPECT_EQ(Items(dw_.Content()), (Strings{"/OC /" + p + "LAY_1 BDC", "/OC /" + p + "GRLAY_1 BDC",
                                             "EMC", "EMC", "/OC /" + p + "LAY_1 BDC"}));
    dw_.BeginObject("f");
    dw_.EndLayer();  // the page's bracket is not the object's
    dw_.BeginLayer("Grid");
    dw_.EndLayer();
    EXPECT_EQ(dw_.content_.ObjectContent.Content(), "\r/OC /" + p + "LAY_1 BDC\rEMC");
    dw_.EndObject();
    dw_.BeginPage();
    dw_.EndLayer();
    dw_.EndConditionalLayer();
    EXPECT_EQ(dw_.Content(), "");
}

TEST_F(Layers, CatalogueListsTheGroupsAndEveryPropertyExists) {
    const std::string p = dw_.Prefix();
    dw_.BeginLayer("Grid");
    dw_.DrawLine(0, 0, 10, 10);
    dw_.EndLayer();
    dw_.BeginLayer("Ring", true, true, "Loop");  // a parent chain that loops
    dw_.BeginLayer("Loop", true, true, "Ring");
    dw_.EndLayer();
    dw_.EndLayer();
    dw_.BeginConditionalLayer("");  // no members
    dw_.EndConditionalLayer();
    dw_.BeginConditionalLayer("nobody");
    dw_.EndConditionalLayer();
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.5");
    const std::string json = RunTool("qpdf --json '" + pdf_ + "'");
    EXPECT_NE(json.find("\"/OCProperties\""), std::string::npos);
    EXPECT_EQ(Count(json, "\"/Type\": \"/OCG\""), 3u);
    // Every property that the content names is listed in the resources.
    const std::string resources = ObjectText(pdf, 3);
    for (const char* name : {"LAY_1 ", "LAY_2 ", "LAY_3 ", "GRLAY_1 ", "GRLAY_2 "})
        EXPECT_NE(resources.find("/" + p + name), std::string::npos) << name;
    EXPECT_EQ(Count(pdf, "/Type /OCMD"), 2u);
    EXPECT_EQ(Count(pdf, "/OCGs []"), 2u);
}

using OnPage = ContentTest;

namespace {

// Writes an annotation object and lists it on the open page.
std::int32_t Note(contenttest::ContentDocwright& d) {
    const std::int32_t n = d.NewObj();
    d.WriteLine("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) >>");
    d.CloseObj();
    d.pages_.PageAnnots += std::to_string(n) + " 0 R ";
    return n;
}

// The record of the page at a position.
const auto& PageAt(const contenttest::ContentDocwright& d, int position) {
    return d.pages_.Pages[static_cast<std::size_t>(
        d.pages_.PageOrder[static_cast<std::size_t>(position)])];
}
// Its streams and annotations beyond the first content stream (none when it has no record).
contenttest::ContentDocwright::PageExtras ExtrasAt(const contenttest::ContentDocwright& d, int position) {
    const auto at = d.pages_.Extras.find(d.pages_.PageOrder[static_cast<std::size_t>(position)]);
    return at == d.pages_.Extras.end() ? contenttest::ContentDocwright::PageExtras{} : at->second;
}

}  // namespace

TEST_F(OnPage, ReopenedPagesGainContentStreamsInOrder) {
    dw_.DrawRect(0, 0, 10, 10);
    dw_.BeginPage();
    dw_.BeginPage();
    dw_.BeginPage(2);  // inserted at position 2: its record is the fourth
    const std::int32_t before = Note(dw_);
    dw_.EndPage();

    std::vector<std::int32_t> added;
    dw_.BeginOnPage(1);
    dw_.SetColorFill("Red");
    dw_.DrawLine(1, 1, 2, 2);
    dw_.EndOnPage();
    added.push_back(dw_.out_.MaxObject);
    dw_.BeginOnPage(1);  // nothing drawn: the colours all the same
    dw_.EndOnPage();
    added.push_back(dw_.out_.MaxObject);
    dw_.BeginOnPage(2);
    const std::int32_t after = Note(dw_);
    dw_.EndOnPage();
    added.push_back(dw_.out_.MaxObject);
    dw_.EndOnPage();  // no page open: nothing
    EXPECT_EQ(dw_.out_.MaxObject, added.back());
    EXPECT_EQ(dw_.GetPage(), 2);

    EXPECT_EQ(ExtrasAt(dw_, 1).ExtraContents,
              std::to_string(added[0]) + " 0 R " + std::to_string(added[1]) + " 0 R ");
    EXPECT_EQ(ExtrasAt(dw_, 2).ExtraContents, std::to_string(added[2]) + " 0 R ");
    EXPECT_EQ(dw_.pages_.PageOrder[2], 4);
    EXPECT_EQ(ExtrasAt(dw_, 3).ExtraContents, "");
    EXPECT_EQ(ExtrasAt(dw_, 2).Annots,
              std::to_string(before) + " 0 R " + std::to_string(after) + " 0 R ");
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    const std::string pdf = Output();
    EXPECT_NE(ObjectText(pdf, added[1]).find("stream\n\r0 0 0 rg\r0 0 0 RG\nendstream"),
              std::string::npos);
    const std::int32_t page1 = PageAt(dw_, 1).ObjectNumber;
    EXPECT_NE(ObjectText(pdf, page1).find("/Contents [" + std::to_string(page1 + 1) + " 0 R " +
                                          std::to_string(added[0]) + " 0 R " +
                                          std::to_string(added[1]) + " 0 R ] "),
              std::string::npos);
    const std::int32_t page3 = PageAt(dw_, 3).ObjectNumber;
    EXPECT_NE(ObjectText(pdf, page3).find("/Contents " + std::to_string(page3 + 1) + " 0 R \n"),
              std::string::npos);
}

TEST_F(OnPage, PositionsWithoutAPageAreRefusedFirst) {
    dw_.BeginPage();
    dw_.DrawLine(0, 0, 5, 5);
    const std::string content = dw_.Content();
    const std::int32_t objects = dw_.out_.MaxObject;
    for (std::int32_t position : {0, -1, 3}) {
        try {
            dw_.BeginOnPage(position);
            ADD_FAILURE() << position;
        } catch (const DocwrightError& e) {
            EXPECT_EQ(e.number(), 9);
        }
        EXPECT_EQ(dw_.out_.MaxObject, objects);
        EXPECT_TRUE(dw_.content_.PageOpen);
        EXPECT_EQ(dw_.Content(), content);
    }
    dw_.BeginOnPage(2);  // the open page itself: ended, then reopened
    dw_.EndDoc();
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_EQ(dw_.GetPages(), 2);
    EXPECT_NE(ExtrasAt(dw_, 2).ExtraContents, "");
}

TEST_F(OnPage, AReopenedPageEndedOtherwiseIsClosedAsItself) {
    dw_.BeginPage();
    dw_.EndPage();
    const std::int32_t dictionary2 = PageAt(dw_, 2).Dictionary;
    dw_.BeginOnPage(1);
    dw_.DrawLine(0, 0, 5, 5);
    dw_.BeginPage();  // ends the reopened page first
    EXPECT_NE(ExtrasAt(dw_, 1).ExtraContents, "");
    EXPECT_EQ(PageAt(dw_, 2).Dictionary, dictionary2);
    EXPECT_EQ(ExtrasAt(dw_, 2).ExtraContents, "");
    dw_.EndPage();
    dw_.BeginOnPage(2);
    dw_.DrawLine(0, 0, 5, 5);
    dw_.EndDoc();  // ends the reopened page as itself
    ASSERT_TRUE(QpdfClean(pdf_));
    EXPECT_EQ(dw_.GetPages(), 3);
    EXPECT_NE(ExtrasAt(dw_, 2).ExtraContents, "");
    EXPECT_EQ(ExtrasAt(dw_, 3).ExtraContents, "");
    EXPECT_EQ(Count(Output(), "/Type /Page "), 3u);
}
