// Sources with the constructs real-world files use: comments, a damaged cross-reference entry,
// nested and repeated keys, odd page boxes, information by reference, escapes and UTF-16, raw
// bytes in literal strings.
#include <gtest/gtest.h>

#include "../core/doc_test_support.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

class QuirksTest : public doctest::DocTest {
  protected:
    void SetUp() override {
        DocTest::SetUp();
        platform::SetMessageBackend(messages_);
        int status = -1;
        RunTool("/usr/bin/env python3 '" QORM_FIXTURES "/reader/make_quirks.py' '" +
                    dir_.string() + "' 2>&1",
                &status);
        ASSERT_EQ(status, 0) << "fixture script failed";
    }
    void TearDown() override {
        platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
        DocTest::TearDown();
    }
    // Imports page 1 of `source` into a one-page document; returns the output's bytes.
    std::string ImportFirstPage(const std::string& source, bool protect = false) {
        return ImportPage(source, 1, protect ? "protected.pdf" : "out.pdf", protect);
    }
    // Imports page `page` of `source` into a one-page document `output`; returns its bytes.
    std::string ImportPage(const std::string& source, int page, const std::string& output,
                           bool protect = false) {
        const std::string out = Path(output);
        Docwright w;
        w.SetCompression(0, 0, 0);
        w.BeginDoc(out);
        if (protect) w.SetProtection(4096 + 4, "owner", "");
        w.BeginPage();
        w.ImportPage(Path(source), page, 0, 0);
        EXPECT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
        w.EndPage();
        w.EndDoc();
        EXPECT_TRUE(QpdfClean(out));
        return ReadFile(out);
    }
    // A field of pdfinfo's report, narrowed to the code page as GetInfo gives it.
    std::string PdfInfoField(const std::string& source, const std::string& field) {
        const std::string report = RunTool("pdfinfo -enc UTF-8 '" + Path(source) + "' 2>/dev/null");
        const auto at = report.find(field + ":");
        if (at == std::string::npos) return "(no " + field + " in pdfinfo's report)";
        const auto from = report.find_first_not_of(' ', at + field.size() + 1);
        return platform::Utf8ToAnsi(report.substr(from, report.find('\n', from) - from));
    }
    // Dark pixels of the first page rendered at 20 dots per inch.
    long DarkPixels(const std::string& pdf) {
        const std::string prefix = Path("render");
        RunTool("pdftoppm -r 20 -gray -singlefile '" + Path(pdf) + "' '" + prefix + "' 2>&1");
        const std::string pgm = ReadFile(prefix + ".pgm");
        std::filesystem::remove(prefix + ".pgm");
        // "P5", the size and the largest level, each ended by a line end, then the pixels.
        std::size_t at = 0;
        for (int line = 0; line < 3 && at != std::string::npos; ++line) at = pgm.find('\n', at + 1);
        if (pgm.rfind("P5", 0) != 0 || at == std::string::npos) return -1;
        return std::count_if(pgm.begin() + static_cast<long>(at) + 1, pgm.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 64; });
    }
    Docwright d;
    std::shared_ptr<platform::ScriptedMessages> messages_ =
        std::make_shared<platform::ScriptedMessages>();
};

// Inside objects and in their headers alike, as pdfinfo reads them.
TEST_F(QuirksTest, CommentsAreWhiteSpaceToTheirLineEnd) {
    std::string title, subject, author;
    ASSERT_EQ(d.GetInfo(Path("comments.pdf"), title, subject, author), 1) << d.ErrDescription();
    EXPECT_EQ(PdfInfoField("comments.pdf", "Pages"), "1");
    EXPECT_EQ(title, "50% off");
    EXPECT_EQ(title, PdfInfoField("comments.pdf", "Title"));
    EXPECT_EQ(author, "A");
    float w = 0, h = 0;
    ASSERT_TRUE(d.GetInfoPage(Path("comments.pdf"), 1, w, h)) << d.ErrDescription();
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    const std::string size = PdfInfoField("comments.pdf", "Page size");
    EXPECT_EQ(size.substr(0, size.find(" pts")), "300 x 200");
    // The copied resources keep their font, and the font dictionary its entries.
    const std::string pdf = ImportFirstPage("comments.pdf");
    EXPECT_NE(pdf.find("/BaseFont /Helvetica"), std::string::npos);
    EXPECT_NE(pdf.find("/ProcSet [/PDF /Text]"), std::string::npos);
    EXPECT_EQ(pdf.find("% fonts"), std::string::npos);
    const std::string text = RunTool("pdftotext '" + Path("out.pdf") + "' - 2>/dev/null");
    EXPECT_NE(text.find("Quirk"), std::string::npos) << text;
}

// The page is counted, as pdfinfo counts it, and refused when it is asked for: a damaged page
// spoils only itself.
TEST_F(QuirksTest, AnEntryPointingAtAnotherObjectIsInvalidData) {
    const std::string src = Path("wrong-entry.pdf");
    ASSERT_EQ(std::to_string(d.GetInfo(src)), PdfInfoField("wrong-entry.pdf", "Pages"))
        << d.ErrDescription();
    float w = 0;
    EXPECT_TRUE(d.GetInfoPage(src, 1, w));
    EXPECT_EQ(w, 300);
    try {
        d.GetInfoPage(src, 2, w);
        ADD_FAILURE() << "page 2 was read";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrInvalidData);
        EXPECT_NE(std::string(e.what()).find("points at another object"), std::string::npos)
            << e.what();
    }
    Docwright w2;
    w2.BeginDoc(Path("out.pdf"));
    w2.BeginPage();
    w2.ImportPage(src, 2, 0, 0);
    EXPECT_EQ(w2.ErrNumber(), platform::kErrInvalidData);
    EXPECT_NE(w2.ErrDescription().find("points at another object"), std::string::npos)
        << w2.ErrDescription();
    w2.Abort();
}

TEST_F(QuirksTest, KeysMatchWholeNamesAtTheirOwnLevelAndTheLastWins) {
    ASSERT_EQ(d.GetInfo(Path("keys.pdf")), 2) << d.ErrDescription();
    float w = 0, h = 0;
    ASSERT_TRUE(d.GetInfoPage(Path("keys.pdf"), 1, w, h));
    EXPECT_EQ(w, 300);
    ASSERT_TRUE(d.GetInfoPage(Path("keys.pdf"), 2, w, h));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);
}

TEST_F(QuirksTest, PageBoxesAreOrderedFollowedAndNeverEmpty) {
    ASSERT_EQ(d.GetInfo(Path("boxes.pdf")), 3) << d.ErrDescription();
    struct Case {
        int page;
        bool ok;
        float width, height;
    };
    for (const Case c : {Case{1, true, 612, 792}, Case{2, true, 300, 400}, Case{3, false, 0, 0}}) {
        float w = -1, h = -1;
        EXPECT_EQ(d.GetInfoPage(Path("boxes.pdf"), c.page, w, h), c.ok) << c.page;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.page;
            EXPECT_EQ(h, c.height) << c.page;
        } else {
            EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
            EXPECT_EQ(d.ErrSource(), "Docwright.GetInfoPage");
        }
    }
    // The importer follows the references too.
    Docwright importer;
    importer.SetCompression(0, 0, 0);
    importer.BeginDoc(Path("boxes-out.pdf"));
    importer.BeginPage();
    importer.ImportPage(Path("boxes.pdf"), 2, 0, 0);
    EXPECT_EQ(importer.ErrNumber(), 0) << importer.ErrDescription();
    importer.EndPage();
    importer.EndDoc();
    const std::string pdf = ReadFile(Path("boxes-out.pdf"));
    EXPECT_NE(pdf.find("/BBox [0 0 300 400 ]"), std::string::npos) << pdf.substr(0, 2000);
}

TEST_F(QuirksTest, InformationByReferenceEscapesAndUtf16) {
    std::string title, subject, author;
    ASSERT_EQ(d.GetInfo(Path("strings.pdf"), title, subject, author), 1) << d.ErrDescription();
    EXPECT_EQ(title, "Referenced title");
    EXPECT_EQ(author, "aCb\tcd (e) f");
    EXPECT_EQ(subject, "Citt\xE0 ?");
}

TEST_F(QuirksTest, CopiedStringsKeepEveryEscapedCharacter) {
    const std::string plain = ImportFirstPage("strings.pdf");
    EXPECT_NE(plain.find("(onetwo\\Cthree\\tfour)"), std::string::npos);
    // Under protection the string is decoded, encrypted, and must decrypt to the same bytes.
    ImportFirstPage("strings.pdf", true);
    const std::string qdf = Path("decrypted.pdf");
    int status = -1;
    RunTool("qpdf --decrypt --qdf --object-streams=disable '" + Path("protected.pdf") + "' '" +
                qdf + "' 2>&1",
            &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(ReadFile(qdf).find("(onetwoCthree\\tfour)"), std::string::npos);
}

// Literal strings keep their NUL, LF and repeated blank bytes: a UTF-16 title written raw, and
// an image's colour table, which would lose its colours.
TEST_F(QuirksTest, LiteralStringsKeepTheirRawBytes) {
    std::string title, subject;
    ASSERT_EQ(d.GetInfo(Path("literal-bytes.pdf"), title, subject), 1) << d.ErrDescription();
    EXPECT_EQ(title, PdfInfoField("literal-bytes.pdf", "Title"));
    EXPECT_EQ(title, "Perch\xE9 \x80)??");
    EXPECT_EQ(subject, PdfInfoField("literal-bytes.pdf", "Subject"));
    ImportFirstPage("literal-bytes.pdf");
    const long dark = DarkPixels("literal-bytes.pdf");
    EXPECT_GT(dark, 200);  // the dark half of the image, about 28 pixels square
    EXPECT_EQ(DarkPixels("out.pdf"), dark);
}

TEST_F(QuirksTest, APageWithoutMediaBoxIsUsLetter) {
    ASSERT_EQ(d.GetInfo(Path("no-mediabox.pdf")), 1) << d.ErrDescription();
    float w = 0, h = 0;
    ASSERT_TRUE(d.GetInfoPage(Path("no-mediabox.pdf"), 1, w, h)) << d.ErrDescription();
    const std::string size = PdfInfoField("no-mediabox.pdf", "Page size");
    EXPECT_EQ(size.substr(0, size.find(" pts")), "612 x 792");
    EXPECT_EQ(w, 612);
    EXPECT_EQ(h, 792);
    const std::string pdf = ImportFirstPage("no-mediabox.pdf");
    EXPECT_NE(pdf.find("/BBox [0 0 612 792 ]"), std::string::npos);
    const std::string text = RunTool("pdftotext '" + Path("out.pdf") + "' - 2>/dev/null");
    EXPECT_NE(text.find("Quirk"), std::string::npos) << text;
}

// A /Length that does not end at endstream is recovered as qpdf recovers it: the data run to the
// keyword. Both pages come out whole, with the words a reader of the source finds.
TEST_F(QuirksTest, WrongStreamLengthsAreRecoveredAtEndstream) {
    ASSERT_EQ(d.GetInfo(Path("wrong-length.pdf")), 2) << d.ErrDescription();
    for (const int page : {1, 2}) {
        const std::string name = "out" + std::to_string(page) + ".pdf", out = Path(name);
        const std::string pdf = ImportPage("wrong-length.pdf", page, name);
        const std::string recovered =
            RunTool("qpdf --show-object=" + std::to_string(page == 1 ? 4 : 7) +
                    " --raw-stream-data '" + Path("wrong-length.pdf") + "' 2>/dev/null");
        ASSERT_FALSE(recovered.empty());
        // qpdf keeps the line end before endstream; the form's data end at the form's own.
        const std::string data = recovered.substr(0, recovered.size() - 1);
        EXPECT_NE(pdf.find("stream\r\n" + data + "\rendstream"), std::string::npos)
            << page;
        const std::string words = page == 1 ? "Longer" : "Shorter";
        const std::string text = RunTool("pdftotext '" + out + "' - 2>/dev/null");
        EXPECT_NE(text.find(words), std::string::npos) << text;
    }
}

// The stream of an appearance written inside the page's dictionary is not the page's: the
// dictionary is read to its end, /Contents included.
TEST_F(QuirksTest, AStreamInsideThePageDictionaryDoesNotEndIt) {
    ASSERT_EQ(d.GetInfo(Path("inline-appearance.pdf")), 1) << d.ErrDescription();
    ImportFirstPage("inline-appearance.pdf");
    for (const std::string pdf : {"inline-appearance.pdf", "out.pdf"}) {
        const std::string text = RunTool("pdftotext '" + Path(pdf) + "' - 2>/dev/null");
        EXPECT_NE(text.find("Quirk"), std::string::npos) << pdf << ": " << text;
    }
}

// Strings that hold "endobj" and a line end, names written with escapes and text strings in hex
// are read as pdfinfo reads them, and the page is imported whole.
TEST_F(QuirksTest, KeywordsInStringsAndEscapedNamesAreReadAsPdfInfoReadsThem) {
    const std::string source = "strings-in-objects.pdf";
    std::string title, subject, author;
    ASSERT_EQ(std::to_string(d.GetInfo(Path(source), title, subject, author)),
              PdfInfoField(source, "Pages"))
        << d.ErrDescription();
    EXPECT_EQ(title, PdfInfoField(source, "Title"));
    EXPECT_EQ(title, "Caf\xE9");
    EXPECT_EQ(subject, PdfInfoField(source, "Subject"));
    EXPECT_EQ(author, PdfInfoField(source, "Author"));
    const std::string report = RunTool("pdfinfo -f 1 -l 3 '" + Path(source) + "' 2>/dev/null");
    for (int page = 1; page <= 3; ++page) {
        float w = 0, h = 0;
        ASSERT_TRUE(d.GetInfoPage(Path(source), page, w, h)) << page;
        char line[64];
        std::snprintf(line, sizeof line, "Page %4d size:  %g x %g pts", page, w, h);
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    ImportFirstPage(source);
    const std::string text = RunTool("pdftotext '" + Path("out.pdf") + "' - 2>/dev/null");
    EXPECT_NE(text.find("Quirk"), std::string::npos) << text;
}

// A page without /Type and a page written inside /Kids count, as qpdf and pdfinfo count them; a
// tree that gives no page is an error, not an empty document.
TEST_F(QuirksTest, PagesWithoutTypeOrWrittenInsideKidsAreRead) {
    const std::string qpdfPages =
        RunTool("qpdf --show-npages '" + Path("page-forms.pdf") + "' 2>/dev/null");
    ASSERT_EQ(std::atoi(qpdfPages.c_str()), 3) << qpdfPages;
    ASSERT_EQ(std::to_string(d.GetInfo(Path("page-forms.pdf"))),
              PdfInfoField("page-forms.pdf", "Pages"))
        << d.ErrDescription();
    struct Case {
        int page;
        float width, height;
        std::int16_t rotate;
    };
    for (const Case c : {Case{1, 300, 200, 90}, Case{2, 400, 300, 0}, Case{3, 500, 100, 0}}) {
        float w = 0, h = 0;
        std::int16_t r = -1;
        ASSERT_TRUE(d.GetInfoPage(Path("page-forms.pdf"), c.page, w, h, r)) << c.page;
        EXPECT_EQ(w, c.width) << c.page;
        EXPECT_EQ(h, c.height) << c.page;
        EXPECT_EQ(r, c.rotate) << c.page;
    }
    const std::string size = PdfInfoField("page-forms.pdf", "Page size");
    EXPECT_EQ(size.substr(0, size.find(" pts")), "300 x 200");
    // The page written inside /Kids is imported with its contents and inherited nothing wrong.
    EXPECT_NE(ImportPage("page-forms.pdf", 2, "out.pdf").find("/BBox [0 0 400 300 ]"),
              std::string::npos);
    const std::string text = RunTool("pdftotext '" + Path("out.pdf") + "' - 2>/dev/null");
    EXPECT_NE(text.find("Quirk"), std::string::npos) << text;

    EXPECT_EQ(d.GetInfo(Path("no-pages.pdf")), 0);
    EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
    EXPECT_NE(d.ErrDescription().find("no page"), std::string::npos) << d.ErrDescription();
}

// Pages are counted from a tree whose counts add up, as pdfinfo counts them, and each is found
// when asked for: a damaged page spoils only itself.
TEST_F(QuirksTest, ATreeWhoseCountsAddUpIsCountedWithoutReadingItsPages) {
    const std::string src = Path("counted-tree.pdf");
    ASSERT_EQ(std::to_string(d.GetInfo(src)), PdfInfoField("counted-tree.pdf", "Pages"))
        << d.ErrDescription();
    const std::string report = RunTool("pdfinfo -f 1 -l 5 '" + src + "' 2>/dev/null");
    for (const int page : {4, 1, 3, 2}) {
        float w = 0, h = 0;
        ASSERT_TRUE(d.GetInfoPage(src, page, w, h)) << page;
        const std::string line = "Page    " + std::to_string(page) + " size:  " +
                                 std::to_string(static_cast<int>(w)) + " x " +
                                 std::to_string(static_cast<int>(h)) + " pts";
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    float w = 0;
    EXPECT_THROW(d.GetInfoPage(src, 5, w), platform::RunError);
}

}  // namespace
