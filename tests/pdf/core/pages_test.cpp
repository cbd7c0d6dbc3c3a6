/*
 * Builds small documents with a TestDocwright, closes them, checks them with qpdf, and reads them
 * back through pdfinfo or as raw bytes. The tests cover page geometry and units, content-stream
 * prefixes, page insertion order, table growth, and what EndPage writes for fields, form objects,
 * placeholders and page scripts. Several tests set input or read results directly in the writer's
 * page state (pages_, geo_, res_, inter_) rather than through calls. A page position is turned
 * into a page index through pages_.PageOrder, and that index selects the entry in pages_.Pages.
 */
#include <gtest/gtest.h>

#include <regex>

#include "doc_test_support.h"
#include "platform/error.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;
using doctest::TestDocwright;

// Uses the shared DocTest fixture, whose Path() names the output files of each test.
class PagesTest : public doctest::DocTest {};

// The data of the content stream of the page object at position `page`.
std::string PageContent(const std::string& pdf, const TestDocwright& d, std::int32_t page) {
    const auto& pg = d.pages_;
    // Maps the position to a page index through PageOrder, then takes the object one above that
    // page's own number as its content stream; a page object 13, for example, gives content at 14.
    const std::int32_t obj =
        pg.Pages[static_cast<std::size_t>(pg.PageOrder[static_cast<std::size_t>(page)])]
            .ObjectNumber +
        1;
    // The leading newline stops object 1 from matching inside "11 0 obj".
    const auto b = pdf.find("\n" + std::to_string(obj) + " 0 obj\n");
    // The search starts at this object's header so an earlier stream is not picked up, and the + 7
    // skips "stream\n" so the result begins at the first data byte.
    const auto s = pdf.find("stream\n", b) + 7;
    // Stops before the newline ahead of endstream, so that newline is not part of the returned
    // data.
    const auto e = pdf.find("\nendstream", s);
    return pdf.substr(s, e - s);
}

// One page of the paper-size test: the code passed to SetPaperSize and the width and height that
// pdfinfo must report.
struct PaperCase {
    std::int32_t code;
    const char* size;  // as pdfinfo prints the media box
};

TEST_F(PagesTest, PaperSizesRotationAndMarginsReachThePages) {
    // Each case becomes its own page, in order, so case k is checked against page k of the output.
    const PaperCase cases[] = {
        {-8, "2384.00 3371.00"}, {-3, "1685.00 1192.00"}, {0, "596.00 842.00"},
        {2, "421.00 596.00"},    {7, "298.00 210.00"},    {8, "612.00 792.00"},
        {11, "1224.00 792.00"},  {16, "522.00 756.00"},   {17, "756.00 522.00"},
    };
    TestDocwright d;
    const std::string path = Path("papers.pdf");
    d.BeginDoc(path);
    for (const auto& c : cases) {
        // The size is set before BeginPage so it is in force for the page that follows.
        d.SetPaperSize(c.code);
        d.BeginPage();
        if (c.code == 2) d.SetPageView(1);  // this page only
        d.EndPage();
    }
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    // -box makes pdfinfo print the MediaBox and BleedBox lines for each page, and -f 1 -l 9 covers
    // all nine cases.
    const std::string out = RunTool("pdfinfo -box -f 1 -l 9 '" + path + "'");
    int page = 1;
    for (const auto& c : cases) {
        const std::string n = std::to_string(page);
        std::smatch m;
        // The page number anchors the match, and the box must start at 0 0; only the two upper
        // coordinates are captured.
        ASSERT_TRUE(std::regex_search(
            out, m, std::regex("Page +" + n + " MediaBox: +0.00 +0.00 +([0-9.]+) +([0-9.]+)")))
            << out;
        EXPECT_EQ(m[1].str() + " " + m[2].str(), c.size) << c.code;
        // The bleed box must match the media box exactly.
        ASSERT_TRUE(std::regex_search(
            out, m, std::regex("Page +" + n + " BleedBox: +0.00 +0.00 +([0-9.]+) +([0-9.]+)")));
        EXPECT_EQ(m[1].str() + " " + m[2].str(), c.size) << c.code;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("Page +" + n + " rot: +(\\d+)")));
        // Only the code 2 page had SetPageView(1), so it alone must report 270, and every later
        // page must be back to 0.
        EXPECT_EQ(m[1].str(), c.code == 2 ? "270" : "0") << c.code;
        ++page;
    }
}

TEST_F(PagesTest, GeometryGettersAndUnits) {
    TestDocwright d;
    // With the initial factor the getters return the raw page size, 596 by 842.
    EXPECT_EQ(d.GetPageWidth(), 596.0f);
    EXPECT_EQ(d.GetPageHeight(), 842.0f);
    // Scale 2 sets the factor 2.8346455, and the getters divide by it.
    d.SetScale(2);
    EXPECT_EQ(d.GetPageWidth(), 596.0f / 2.8346455f);
    d.SetScale(4);  // unknown: unchanged
    EXPECT_EQ(d.geo_.ScaleFactor, 2.8346455f);
    // Scale 3 sets 28.346457, ten times the factor of scale 2.
    d.SetScale(3);
    EXPECT_EQ(d.geo_.ScaleFactor, 28.346457f);
    // Code 255 takes a custom width and height in the current unit and stores them multiplied by
    // the factor, so 10 and 20 become 283.46457 and 566.92914.
    d.SetPaperSize(255, 10, 20);
    EXPECT_EQ(d.geo_.PageWidth, 10 * 28.346457f);
    EXPECT_EQ(d.geo_.PageHeight, 20 * 28.346457f);
    // Codes outside the accepted range, both negative and positive, leave the custom size as it
    // was.
    for (std::int32_t code : {18, 254, -9, 256}) {
        d.SetPaperSize(code);
        EXPECT_EQ(d.geo_.PageWidth, 10 * 28.346457f) << code;
    }
    // This returns to the 596 by 842 page, and the margins are given in units of 28.346457.
    d.SetPaperSize(0);
    d.SetMargins(1, 1, 2, 2);
    EXPECT_TRUE(d.geo_.ClipToMargins);
    d.SetScale(0);
    // The two vertical margins of 2 units each take 4 × 28.346457 off the height. The result is
    // compared in points, so the margins were stored in points when they were set.
    EXPECT_FLOAT_EQ(d.GetPageHeight(true), 842.0f - 4 * 28.346457f);
    d.SetScale(3);
    // The position is stored at scale 3. After the switch to scale 2, GetX returns it in the new
    // unit: 2 × 28.346457 / 2.8346455 = 20.
    d.SetXY(2, 3);
    d.SetScale(2);
    EXPECT_EQ(d.GetX(), 2 * 28.346457f / 2.8346455f);
    // By the same conversion, 3 × 28.346457 / 2.8346455 is 30, with rounding, hence FLOAT_EQ.
    EXPECT_FLOAT_EQ(d.GetY(), 30.0f);
    // With no arguments every margin falls back to 0, and clipping stays on.
    d.SetMargins();
    EXPECT_EQ(d.geo_.MarginLeft, 0.0f);
    EXPECT_TRUE(d.geo_.ClipToMargins);
    // Scale 1 uses a factor of 72.
    d.SetScale(1);
    EXPECT_EQ(d.geo_.ScaleFactor, 72.0f);
    // Scale 255 accepts a factor of 0, but the getters that convert by the factor then throw
    // RunError.
    d.SetScale(255, 0);
    EXPECT_THROW(d.GetX(), platform::RunError);
    EXPECT_THROW(d.GetPageWidth(), platform::RunError);
    // Abort restores the factor 1 and the default page size.
    d.Abort();
    EXPECT_EQ(d.geo_.ScaleFactor, 1.0f);
    EXPECT_EQ(d.GetPageWidth(), 596.0f);
}

TEST_F(PagesTest, ContentPrefixMarginsAndClip) {
    TestDocwright d;
    const std::string path = Path("prefix.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.EndPage();
    d.SetMargins(20, 20, 30, 30);
    d.BeginPage();
    d.AppendContent("q");
    d.AppendContent("Q");
    d.EndPage();
    d.SetMargins(20, 20, 30, 30, false);
    d.SetPageView(5);  // stored, no /Rotate
    d.BeginPage();
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    // Without margins the prefix only flips the y axis, scaling by -1 and shifting by the page
    // height of 842.
    EXPECT_EQ(PageContent(pdf, d, 1), "1 0 0 -1 0 842 cm \r");
    // Margins move the origin by 20 and flip at 842 − 30 = 812. The clip rectangle is 596 − 40 =
    // 556 wide and 842 − 60 = 782 high. Each appended piece is preceded by \r.
    EXPECT_EQ(PageContent(pdf, d, 2), "1 0 0 -1 20 812 cm \r0 0 556 782 re W n\r\rq\rQ");
    // The false argument turns clipping off, so the translation stays and no clip path is written.
    EXPECT_EQ(PageContent(pdf, d, 3), "1 0 0 -1 20 812 cm \r");
    // /Length 19 counts the prefix bytes exactly, and the newline before endstream is not counted.
    EXPECT_NE(pdf.find("/Length 19 >>\rstream\n1 0 0 -1 0 842 cm \r\nendstream\n"),
              std::string::npos);
    // No /Rotate appears anywhere in the file, not only on the third page.
    EXPECT_EQ(pdf.find("/Rotate"), std::string::npos);
    EXPECT_EQ(d.geo_.DefaultRotation, 5);
}

// Each page gets its own paper size so that the page order can be read back with pdfinfo.
std::vector<std::string> Widths(const std::string& path, int pages) {
    // pdfinfo prints one "Page N size: W x H" line per page in the range, and each width is kept
    // as printed, such as 421.
    const std::string out = RunTool("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + path + "'");
    std::vector<std::string> w;
    std::regex re("Page +\\d+ size: +([0-9.]+) x");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
         ++it)
        w.push_back((*it)[1].str());
    return w;
}

TEST_F(PagesTest, InsertionAndClampedPositions) {
    TestDocwright d;
    const std::string path = Path("order.pdf");
    d.BeginDoc(path);
    // A page takes the paper size in force when it ends.
    std::int32_t n = 0;
    d.SetPaperSize(0);  // 596
    // Passing a variable makes BeginPage write back the position it used, so 0 becomes 1 for the
    // first page.
    EXPECT_EQ(d.BeginPage(n), 1);
    EXPECT_EQ(n, 1);
    d.SetPaperSize(2);  // 421: ends page 1 first, so page 1 is 421 wide
    d.BeginPage();
    d.EndPage();
    d.SetPaperSize(4);  // 298
    d.BeginPage();
    d.EndPage();
    d.SetPaperSize(6);  // 210, inserted at 2
    // Inserting at 2 pushes the earlier pages 2 and 3 down, which leaves the widths 421, 210, 421,
    // 298.
    EXPECT_EQ(d.BeginPage(2), 2);
    d.EndPage();
    EXPECT_EQ(d.GetPages(), 4);
    d.SetPaperSize(8);  // 612: beyond count + 1 appends
    std::int32_t far = 40;
    // The request is past count + 1, so the page lands at 5, and far is rewritten to 5.
    EXPECT_EQ(d.BeginPage(far), 5);
    EXPECT_EQ(far, 5);
    d.EndPage();
    d.SetPaperSize(14);  // 396: a negative number appends
    EXPECT_EQ(d.BeginPage(-3), 6);
    d.EndPage();  // nothing open: writes nothing
    // GetPage still reports the last page begun.
    EXPECT_EQ(d.GetPage(), 6);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    // The widths in page order confirm both the insertion and the appends.
    EXPECT_EQ(Widths(path, 6),
              (std::vector<std::string>{"421", "210", "421", "298", "612", "396"}));
    // The page tree root counts all six pages.
    EXPECT_NE(ReadFile(path).find("/Type /Pages /Count 6\r"), std::string::npos);
}

TEST_F(PagesTest, TablesGrowByTheMemoryRule) {
    TestDocwright d;
    d.BeginDoc(Path("grow.pdf"));
    d.BeginPage();
    // Pages are counted from index 1, so the first table holds entries 0 to 10.
    EXPECT_EQ(d.pages_.Pages.size(), 11u);
    for (int i = 0; i < 10; ++i) d.BeginPage();
    // The 11th page goes past entry 10, and the table grows to 24 entries.
    EXPECT_EQ(d.pages_.Pages.size(), 24u);  // 0 to 23
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(Path("grow.pdf")));
    TestDocwright e;
    // Memory usage 10 makes the first table 101 entries instead of 11.
    e.SetMemoryUsage(10);
    e.BeginDoc(Path("grow10.pdf"));
    e.BeginPage();
    EXPECT_EQ(e.pages_.Pages.size(), 101u);
    e.EndDoc();
}

TEST_F(PagesTest, PendingFieldsAreWrittenBeforeThePage) {
    TestDocwright d;
    const std::string path = Path("fields.pdf");
    d.BeginDoc(path);
    // The filler objects take numbers up to 10, so the two widgets written at EndPage get 11 and
    // 12.
    for (int i = 4; i <= 10; ++i) {  // highest object so far: 10
        d.NewObj();
        d.WriteLine("null");
        d.CloseObj();
    }
    d.BeginPage();
    TestDocwright::FieldWidget text, choice;
    text.FieldName = "nome";
    text.FieldType = 0;
    text.FieldDict = "<< /Type /Annot /Subtype /Widget \r/Rect [0 0 10 10] /FT /Tx";
    text.Value = "x";
    choice.FieldName = "scelta";
    choice.FieldType = 2;
    choice.FieldDict = "<< /Type /Annot /Subtype /Widget \r/Rect [0 0 10 10] /FT /Ch";
    choice.Value = "A|B|C";
    choice.OptionCount = 2;
    choice.AdditionalActions = "/C << /S /JavaScript /JS (1) >>";
    choice.Calculated = true;
    // Index 0 stays empty, and the widgets sit at 1 and 2 to match PendingFieldCount.
    d.pages_.PendingFields = {{}, text, choice};
    d.pages_.PendingFieldCount = 2;
    // EndPage writes the widgets first, then the page as object 13 and its content as 14.
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    EXPECT_EQ(d.pages_.Pages[1].ObjectNumber, 13);
    // Each widget dictionary ends with a /P link back to page 13.
    EXPECT_EQ(Count(pdf, " /P 13 0 R >>"), 2u);
    EXPECT_NE(pdf.find("\n11 0 obj\n<< /Type /Annot"), std::string::npos);
    EXPECT_NE(pdf.find("\n14 0 obj\n<<\n/Length"), std::string::npos);
    // With OptionCount 2, both /DV and /V are B, the second entry of "A|B|C".
    EXPECT_NE(pdf.find(">> /Opt [ (A)(B)(C) ]  /DV (B) /V (B)"), std::string::npos);
    EXPECT_NE(pdf.find("/Annots [ 11 0 R 12 0 R  ] "), std::string::npos);
    // Both widgets go into /Fields, but only the choice, the one marked Calculated, is listed in
    // /CO.
    EXPECT_NE(pdf.find("/AcroForm <</NeedAppearances true /Fields [11 0 R 12 0 R ] /CO [12 0 R ]"),
              std::string::npos);
    // EndPage leaves the count as it is, and the next BeginPage clears it.
    EXPECT_EQ(d.pages_.PendingFieldCount, 2);
    d.BeginPage();
    EXPECT_EQ(d.pages_.PendingFieldCount, 0);
}

TEST_F(PagesTest, FormObjectsArePaintedByTheirOptions) {
    TestDocwright d;
    d.BeginDoc(Path("forms.pdf"));
    // Index 0 is unused. The expected output paints A (5) on pages 1 and 3, B (13) on page 3 only,
    // C (23) on every page, and D (0) nowhere.
    d.res_.FormObjects = {{}, {"A", "", 5}, {"B", "", 13}, {"C", "7 0 R ", 23}, {"D", "", 0}};
    d.res_.FormObjectCount = 4;
    for (int p = 1; p <= 4; ++p) {
        d.BeginPage();
        d.EndPage();
    }
    d.EndDoc();
    const std::string done = ReadFile(Path("forms.pdf"));
    // Each form object is named in the content by the writer's resource prefix followed by its
    // letter.
    const std::string prefix = d.ResourcePrefixForTest();
    const std::string expect[] = {
        "\rq /" + prefix + "A Do Q\rq /" + prefix + "C Do Q", "\rq /" + prefix + "C Do Q",
        "\rq /" + prefix + "A Do Q\rq /" + prefix + "B Do Q\rq /" + prefix + "C Do Q",
        "\rq /" + prefix + "C Do Q"};
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(PageContent(done, d, p), "1 0 0 -1 0 842 cm \r" + expect[p - 1]) << p;
        // C's annotation reference is copied into the Extras entry of every page, which is keyed
        // by the page index from PageOrder.
        EXPECT_EQ(d.pages_.Extras.at(d.pages_.PageOrder[static_cast<std::size_t>(p)]).Annots,
                  "7 0 R ");
    }
}

TEST_F(PagesTest, UnreplacedPlaceholdersNeverReachTheFile) {
    TestDocwright d;
    const std::string path = Path("ph.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    // Annotation text with ## markers flags the page as holding placeholders.
    d.pages_.PageAnnots = "##LOGO## ";
    d.EndPage();
    // Extras is keyed by page index, here 1.
    EXPECT_TRUE(d.pages_.Extras.at(1).HasPlaceholders);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    // Nothing filled the placeholder in, so neither the marker nor an /Annots entry may appear in
    // the file.
    EXPECT_EQ(pdf.find("##"), std::string::npos);
    EXPECT_EQ(pdf.find("/Annots"), std::string::npos);
}

TEST_F(PagesTest, PageScriptsAndTransitionsInTheTail) {
    TestDocwright d;
    const std::string path = Path("tail.pdf");
    d.BeginDoc(path);
    // The transition defaults are set before the page begins and the open script while it is open;
    // both must end up in the page's dictionary tail.
    d.inter_.DefaultTransition = "<< /Type /Trans /D 1 /S /Wipe >>";
    d.inter_.DefaultDuration = 2.5f;
    d.BeginPage();
    d.inter_.JsPageOpen = "app.alert(1);";
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    // Reads the dictionary text stored for page 1, not the file.
    const std::string tail =
        d.pages_.Dictionaries[static_cast<std::size_t>(d.pages_.Pages[1].Dictionary)];
    // The open script is referenced as object 4 rather than written inline, and the duration and
    // transition come right after /Resources.
    EXPECT_NE(
        tail.find(
            "/Resources 2 0 R\r/Dur 2.5 /Trans << /Type /Trans /D 1 /S /Wipe >>\n/AA << /O << "
            "/Type /Action /S /JavaScript /JS 4 0 R >>\r>> >>"),
        std::string::npos)
        << tail;
    // No close action appears, since only the open script was set.
    EXPECT_EQ(tail.find("/C <<"), std::string::npos);
}

}  // namespace
