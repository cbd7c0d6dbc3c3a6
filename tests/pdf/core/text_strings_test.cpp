// Text strings (document properties, outline titles, page-label prefixes, notes, fields, layers)
// read back in other readers as the caller's Windows-1252 text; byte strings keep their bytes.
#include <gtest/gtest.h>

#include "doc_test_support.h"
#include "platform/text.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;
using doctest::TestDocwright;

class TextStringTest : public doctest::DocTest {};

// Texts in 1252, each with the bytes its string holds in the file.
struct Text {
    const char* name;
    std::string ansi;
    std::string written;
};

const Text kTexts[] = {
    // The codes 1252 and PDFDocEncoding share keep their bytes.
    {"plain", "Cedolino di luglio \xE0 (bis)", "(Cedolino di luglio \xE0 \\(bis\\))"},
    // Euro, quotes, dashes, ligature-free letters and the trademark move to their codes there.
    {"punctuation", "Euro \x80 \x93q\x94 \x96 \x8C \x99 \x97 \x91x\x92 \x84",
     "(Euro \xA0 \x8Dq\x8E \x85 \x96 \x92 \x84 \x8Fx\x90 \x8C)"},
    // A no-break space and a soft hyphen have no code there: the text goes to UTF-16.
    {"utf16", "a\xA0\xAD\x80",
     std::string("(\xFE\xFF\0a\0\xA0\0\xAD\x20\xAC)", 12)},
};

TEST_F(TextStringTest, PropertiesReadBackAsGiven) {
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.name);
        const std::string path = Path(std::string(t.name) + ".pdf");
        TestDocwright d;
        d.SetDocProperty(t.ansi, t.ansi + " s", t.ansi + " a", "", "", t.ansi + " k");
        d.BeginDoc(path);
        d.BeginPage();
        d.EndPage();
        d.EndDoc();
        ASSERT_TRUE(QpdfClean(path));
        const std::string info = "\n" + RunTool("pdfinfo -enc UTF-8 '" + path + "'");
        const std::string utf8 = platform::AnsiToUtf8(t.ansi);
        for (const char* key : {"Title:", "Subject:", "Author:", "Keywords:"}) {
            const std::string suffix = key[0] == 'T'   ? ""
                                       : key[0] == 'S' ? " s"
                                       : key[0] == 'A' ? " a"
                                                       : " k";
            std::string line = std::string(key);
            line.resize(17, ' ');
            EXPECT_NE(info.find("\n" + line + utf8 + suffix + "\n"), std::string::npos)
                << key << "\n"
                << info;
        }
        const std::string pdf = ReadFile(path);
        EXPECT_NE(pdf.find("/Title " + t.written), std::string::npos);
    }
}

TEST_F(TextStringTest, OutlineLabelsAndNotesReadBackAsGiven) {
    const std::string path = Path("parts.pdf");
    const std::string caption = "Capitolo \x93uno\x94 \x96 \x80 5";
    const std::string child = "Sezione\xA0" "1";
    const std::string prefix = "Allegato \x80-";
    TestDocwright d;
    d.SetDocProperty("Titolo");
    d.BeginDoc(path);
    d.BeginPage();
    d.SetLabel(1, prefix);
    d.DrawNote("Nota \x84 fine", 40, 40, 100, 30);
    d.DrawField("Importo \x80", 0, 40, 100, 100, 20, "1.234 \x80", "", "Netto \x96 lordo");
    d.BeginLayer("Bozza \x80 \x96");
    d.EndLayer();
    d.AddBookmark(caption, 1);
    d.AddBookmark(child, -1);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));

    const std::string tree = RunTool("mutool show '" + path + "' outline");
    EXPECT_NE(tree.find("\"" + platform::AnsiToUtf8(caption) + "\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"" + platform::AnsiToUtf8(child) + "\""), std::string::npos) << tree;
    // qpdf shows each string it can read as text as "u:" and that text.
    const std::string json = RunTool("qpdf --json '" + path + "'");
    for (const std::string& text :
         {prefix, std::string("Nota \x84 fine"), std::string("Importo \x80"),
          std::string("1.234 \x80"), std::string("Netto \x96 lordo")})
        EXPECT_NE(json.find("\"u:" + platform::AnsiToUtf8(text) + "\""), std::string::npos)
            << text;
    // The note's text and the layer's name in PDFDocEncoding; default appearances stay bytes.
    const std::string pdf = ReadFile(path);
    EXPECT_NE(pdf.find("/Contents (Nota \x8C fine)"), std::string::npos);
    EXPECT_NE(pdf.find("/Type /OCG /Name (Bozza \xA0 \x85)"), std::string::npos);
    EXPECT_EQ(pdf.find("/DA (\xFE\xFF"), std::string::npos);
}

TEST_F(TextStringTest, ProtectedTextStringsAreEncryptedAfterEncoding) {
    // Under protection the encoded bytes are encrypted: a reader with the password gets the text.
    const std::string path = Path("protected.pdf");
    const std::string title = "Riservato \x80 \x93" "due\x94";
    TestDocwright d;
    d.SetDocProperty(title, "a\xA0" "b");
    d.SetProtection(0, "segreto", "");
    d.BeginDoc(path);
    d.BeginPage();
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string info = RunTool("pdfinfo -enc UTF-8 '" + path + "'");
    EXPECT_NE(info.find("Title:           " + platform::AnsiToUtf8(title) + "\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Subject:         " + platform::AnsiToUtf8("a\xA0" "b") + "\n"),
              std::string::npos)
        << info;
}

TEST_F(TextStringTest, ItemsWithChildrenAreClosedAndCountThem) {
    const std::string path = Path("outline.pdf");
    TestDocwright d;
    d.SetDocProperty("Radice");
    d.BeginDoc(path);
    d.BeginPage();
    d.AddBookmark("Uno", 1);
    d.AddBookmark("Uno.a", -1);
    d.AddBookmark("Uno.a.i", -1);
    d.AddBookmark("Uno.a.ii");
    d.AddBookmark("Uno.a.iii");
    d.AddBookmark("Uno.b", 2);
    d.AddBookmark("Due", 1);
    d.AddBookmark("Tre", 1);
    d.AddBookmark("Tre.a", -1);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    auto item = [&](const std::string& caption) {
        const auto p = pdf.find("<< /Title (" + caption + ")\r");
        return p == std::string::npos ? std::string()
                                      : pdf.substr(p, pdf.find("endobj", p) - p);
    };
    const struct {
        const char* caption;
        const char* count;  // nullptr: no /Count
    } cases[] = {
        {"Radice", "/Count 3\r"},  // the root item stays open
        {"Uno", "/Count -2\r"},     {"Uno.a", "/Count -3\r"}, {"Uno.a.i", nullptr},
        {"Uno.b", nullptr},         {"Due", nullptr},          {"Tre", "/Count -1\r"},
        {"Tre.a", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string text = item(c.caption);
        ASSERT_FALSE(text.empty());
        if (c.count) {
            EXPECT_EQ(Count(text, "/Count "), 1u) << text;
            EXPECT_NE(text.find(c.count), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("/Count"), std::string::npos) << text;
        }
    }
    // Viewers show the items closed: only the root's children are listed open.
    const std::string tree = RunTool("mutool show '" + path + "' outline");
    EXPECT_NE(tree.find("+\t\t\"Uno\""), std::string::npos) << tree;
}

}  // namespace
