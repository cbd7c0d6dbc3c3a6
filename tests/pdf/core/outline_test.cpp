/*
 * Builds documents with bookmarks through TestDocwright and checks the outline two ways: as mutool
 * shows it, and in the raw PDF text. The checks cover nesting and levels, /Next and /Prev links
 * between siblings, negative /Count on items that have children, destinations, colours and styles,
 * actions, object numbers above 16 bits, and page numbers beyond the last page. ItemText cuts one
 * item's dictionary out of the file, so that searches stay inside that item.
 */
#include <gtest/gtest.h>

#include <regex>

#include "doc_test_support.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;
using doctest::TestDocwright;

class OutlineTest : public doctest::DocTest {};

// Returns the text from "<< /Title (caption)" up to the next "endobj", or an empty string when
// there is no such title. The closing parenthesis is part of the pattern, so "Uno" never matches
// "Uno.a".
std::string ItemText(const std::string& pdf, const std::string& caption) {
    const auto p = pdf.find("<< /Title (" + caption + ")");
    if (p == std::string::npos) return {};
    return pdf.substr(p, pdf.find("endobj", p) - p);
}

TEST_F(OutlineTest, ThreeLevelsInTreeOrder) {
    TestDocwright d;
    const std::string path = Path("outline.pdf");
    // The document property becomes the caption of the root item, which is the first line of the
    // tree.
    d.SetDocProperty("Cedolini");
    d.BeginDoc(path);
    d.BeginPage();
    d.AddBookmark("Uno", 1);
    // Level -1 puts the item one level below the previous one: Uno is at level 1, so Uno.a goes to
    // 2 and Uno.a.i to 3.
    d.AddBookmark("Uno.a", -1);
    d.AddBookmark("Uno.a.i", -1);
    d.BeginPage();
    d.AddBookmark("Uno.a.ii");  // default level: a sibling of the last item
    d.AddBookmark("Uno.b", 2);
    d.BeginPage();
    d.AddBookmark("Due", 1);
    d.AddBookmark("Due.a", 9);  // deepens by one at most
    d.EndDoc();
    // The file must pass QpdfClean before its outline is read back.
    ASSERT_TRUE(QpdfClean(path));
    const std::string tree = RunTool("mutool show '" + path + "' outline");
    EXPECT_EQ(tree,
              "-\t\"Cedolini\"\t#page=1&view=FitB\n"
              "+\t\t\"Uno\"\t#page=1&view=FitB\n"
              "+\t\t\t\"Uno.a\"\t#page=1&view=FitB\n"
              "|\t\t\t\t\"Uno.a.i\"\t#page=1&view=FitB\n"
              "|\t\t\t\t\"Uno.a.ii\"\t#page=2&view=FitB\n"
              "|\t\t\t\"Uno.b\"\t#page=2&view=FitB\n"
              "+\t\t\"Due\"\t#page=3&view=FitB\n"
              "|\t\t\t\"Due.a\"\t#page=3&view=FitB\n");
    // Siblings separated by deeper items are linked both ways; the last of a run has no /Next.
    const std::string pdf = ReadFile(path);
    const std::string uno = ItemText(pdf, "Uno"), due = ItemText(pdf, "Due");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(uno, m, std::regex("/Next (\\d+) 0 R")));
    // The /Next of Uno must point to the object that holds Due, even though Uno's whole subtree is
    // written between the two.
    EXPECT_TRUE(pdf.find("\n" + m[1].str() + " 0 obj\n<< /Title (Due)") != std::string::npos);
    EXPECT_NE(due.find("/Prev "), std::string::npos);
    EXPECT_EQ(due.find("/Next "), std::string::npos);
    EXPECT_EQ(ItemText(pdf, "Uno.b").find("/Next "), std::string::npos);
    // The root item counts its two direct children, Uno and Due, as a positive number.
    EXPECT_NE(ItemText(pdf, "Cedolini").find("/Count 2\r"), std::string::npos);
    // Items with children are closed: minus the number of their children.
    EXPECT_NE(uno.find("/Count -2\r"), std::string::npos);
    EXPECT_NE(ItemText(pdf, "Uno.a").find("/Count -2\r"), std::string::npos);
    EXPECT_NE(due.find("/Count -1\r"), std::string::npos);
    // Outline dictionary, root item, page tree and the three items with children.
    EXPECT_EQ(Count(pdf, "/Count "), 6u);
}

TEST_F(OutlineTest, CallerItemsAreNeverAtTheRootLevel) {
    // Zero and every negative level other than -1 are tried.
    for (std::int16_t level : {std::int16_t{0}, std::int16_t{-2}, std::int16_t{-300}}) {
        TestDocwright d;
        const std::string path = Path("default.pdf");
        d.BeginDoc(path);
        // The return value is "@" followed by the item's index in Outlines. Index 1 holds the root
        // item, so the caller's items start at 2.
        EXPECT_EQ(d.AddBookmark("Primo", level), "@2");
        // Whatever level is asked for, these items end up at level 1, directly under the root.
        EXPECT_EQ(d.outline_.Outlines[2].Level, 1);
        EXPECT_EQ(d.AddBookmark("Secondo", level), "@3");
        EXPECT_EQ(d.outline_.Outlines[3].Level, 1);
        d.EndDoc();
        ASSERT_TRUE(QpdfClean(path)) << level;
        // With no document property set, the root caption is "(senza titolo)".
        EXPECT_EQ(RunTool("mutool show '" + path + "' outline"),
                  "-\t\"(senza titolo)\"\t#page=1&view=FitB\n"
                  "|\t\t\"Primo\"\t#page=1&view=FitB\n"
                  "|\t\t\"Secondo\"\t#page=1&view=FitB\n")
            << level;
    }
}

TEST_F(OutlineTest, LevelsAndRefusal) {
    TestDocwright d;
    d.AddBookmark("a", 1);
    d.AddBookmark("b", 5);
    // A request for level 5 after a level-1 item gives level 2.
    EXPECT_EQ(d.outline_.Outlines[3].Level, 2);
    d.AddBookmark("c", -1);
    d.AddBookmark("d", -1);
    EXPECT_EQ(d.outline_.Outlines[5].Level, 4);
    // Index 5 is at level 4, and each -1 adds one level, so index 255 ends at level 254.
    for (int i = 5; i < 255; ++i) d.AddBookmark("x", -1);
    EXPECT_EQ(d.outline_.Outlines[static_cast<std::size_t>(d.outline_.OutlineCount)].Level, 254);
    const auto before = d.outline_.OutlineCount;
    // Level 255 is refused: the call returns an empty string and adds no item.
    EXPECT_EQ(d.AddBookmark("too deep", -1), "");
    EXPECT_EQ(d.outline_.OutlineCount, before);
    // Abort resets the outline to the root item alone, with its default caption and a /FitB
    // destination.
    d.Abort();
    EXPECT_EQ(d.outline_.OutlineCount, 1);
    EXPECT_EQ(d.outline_.Outlines[1].Caption, "(senza titolo)");
    EXPECT_EQ(d.outline_.Outlines[1].Destination, "/FitB");
}

TEST_F(OutlineTest, DestinationsStylesAndColours) {
    struct Case {
        std::int32_t kind;
        float p1, p2, p3, p4;
        const char* color;
        std::int32_t style;
        const char* destination;
        const char* colorText;
        std::int16_t flags;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, "", 0, "/FitB", "", 0},
        {1, 10, 0, 0, 0, "", 0, "/FitV 100", "", 0},
        {2, 0, 0, 0, 0, "", 0, "/FitH 842", "", 0},
        {3, 1, 2, 3, 4, "", 0, "/FitR 10 822 40 782", "", 0},
        {4, 1, 2, 100, 0, "", 0, "/XYZ 10 822 1", "", 0},
        {4, 1, 2, 0, 0, "", 0, "/XYZ 10 822 0", "", 0},
        {9, 0, 0, 0, 0, "", 0, "", "", 0},
        {0, 0, 0, 0, 0, "#FF0000", 0, "/FitB", "1 0 0", 0},
        {0, 0, 0, 0, 0, "%25", 0, "/FitB", "0.75", 0},
        {0, 0, 0, 0, 0, "@0;0;0;100", 0, "/FitB", "0 0 0 1", 0},
        {0, 0, 0, 0, 0, "", 1, "/FitB", "", 2},
        {0, 0, 0, 0, 0, "", 2, "/FitB", "", 1},
        {0, 0, 0, 0, 0, "", 3, "/FitB", "", 3},
        {0, 0, 0, 0, 0, "", 4, "/FitB", "", 0},
    };
    for (const auto& c : cases) {
        TestDocwright d;
        // At ten points per unit, y is measured down from 842. Kind 3 gives x 1×10 = 10, y 842 −
        // 2×10 = 822, x2 (1+3)×10 = 40 and y2 842 − (2+4)×10 = 782. Kind 4 turns a zoom of 100
        // into 1.
        d.SetScale(255, 10);  // ten points per unit
        d.AddBookmark("x", 1, c.kind, c.p1, c.p2, c.p3, c.p4, "", c.color, c.style);
        const auto& item = d.outline_.Outlines[2];
        EXPECT_EQ(item.Destination, c.destination) << c.kind;
        EXPECT_EQ(item.Color, c.colorText) << c.color;
        EXPECT_EQ(item.Flags, c.flags) << c.style;
        // VersionStep becomes 1 for any colour or non-zero style, even style 4, which sets no flag
        // bits.
        EXPECT_EQ(d.out_.VersionStep, (*c.color || c.style) ? 1 : 0) << c.color << c.style;
    }
}

TEST_F(OutlineTest, Actions) {
    TestDocwright d;
    const std::string path = Path("actions.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    // Kind 5 with a link string makes an action instead of a destination, and the parentheses in
    // the URL are escaped in the written string.
    EXPECT_EQ(d.AddBookmark("web", 1, 5, 0, 0, 0, 0, "http://example.org/a(b)"), "@2");
    d.AddBookmark("mail", 1, 5, 0, 0, 0, 0, "mailto:paghe@example.org");
    d.AddBookmark("file", 1, 5, 0, 0, 0, 0, "file:altro.pdf");
    d.AddBookmark("script", 1, 5, 0, 0, 0, 0, "script:app.alert(1);");
    d.AddBookmark("secure", 1, 5, 0, 0, 0, 0, "https://example.org");
    d.AddBookmark("upper", 1, 5, 0, 0, 0, 0, "HTTP://example.org");
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    EXPECT_NE(pdf.find("<< /S /URI /URI (http://example.org/a\\(b\\)) >> "), std::string::npos);
    // Another file opens at its first page, page 0.
    EXPECT_NE(pdf.find("<< /Type /Action /S /GoToR /F (altro.pdf) /D [0 /XYZ 0 0 0] >> "),
              std::string::npos);
    EXPECT_NE(ItemText(pdf, "web").find("\r/A 4 0 R \r"), std::string::npos)
        << ItemText(pdf, "web");
    // The JavaScript action is written inline in the item, and its script is a separate object
    // that the item refers to.
    EXPECT_NE(ItemText(pdf, "script").find("/A << /S /JavaScript /JS 7 0 R >>\r"),
              std::string::npos);
    // Neither "https:" nor an upper-case "HTTP:" is recognised, so these items get neither an
    // action nor a destination.
    for (const char* caption : {"secure", "upper"}) {
        const std::string t = ItemText(pdf, caption);
        EXPECT_EQ(t.find("/A "), std::string::npos) << caption;
        EXPECT_EQ(t.find("/Dest "), std::string::npos) << caption;
    }
}

TEST_F(OutlineTest, ObjectNumbersBeyondSixteenBits) {
    TestDocwright d;
    const std::string path = Path("big.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.EndPage();
    // 33000 extra objects push the bookmark's object numbers past what 16 bits can hold.
    for (int i = 0; i < 33000; ++i) {
        d.NewObj();
        d.WriteLine("null");
        d.CloseObj();
    }
    d.AddBookmark("Lontano", 1);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    EXPECT_EQ(RunTool("mutool show '" + path + "' outline"),
              "-\t\"(senza titolo)\"\t#page=1&view=FitB\n"
              "|\t\t\"Lontano\"\t#page=1&view=FitB\n");
}

TEST_F(OutlineTest, PagesOutsideTheDocumentShowTheNearestPage) {
    TestDocwright d;
    const std::string path = Path("near.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.BeginPage();
    d.AddBookmark("due", 1);
    d.EndPage();
    // Page 7 does not exist in a two-page document, and the destination falls back to page 2, the
    // last page.
    d.outline_.Outlines[2].PageNumber = 7;
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    EXPECT_NE(RunTool("mutool show '" + path + "' outline").find("\"due\"\t#page=2"),
              std::string::npos);
}

}  // namespace
