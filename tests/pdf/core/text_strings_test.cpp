// Text strings (document properties, outline titles, page-label prefixes, notes, fields, layers)
// read back in other readers as the caller's Windows-1252 text; byte strings keep their bytes.
#include <gtest/gtest.h>

#include <set>

#include "doc_test_support.h"
#include "platform/text.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;
using doctest::TestDocwright;

class TextStringTest : public doctest::DocTest {};

// Every text qpdf shows as text ("u:" and the text) in its JSON, as UTF-8.
std::set<std::string> QpdfTexts(const std::string& path) {
    const std::string json = RunTool("qpdf --json '" + path + "'");
    std::set<std::string> texts;
    const auto hex = [&](std::size_t at) { return std::stoul(json.substr(at, 4), nullptr, 16); };
    for (std::size_t at = json.find("\"u:"); at != std::string::npos; at = json.find("\"u:", at)) {
        std::string text;
        std::size_t i = at + 3;
        for (; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\') {
                text += json[i];
                continue;
            }
            const char e = json[++i];
            if (e != 'u') {
                text += e == 'n'   ? '\n'
                        : e == 'r' ? '\r'
                        : e == 't' ? '\t'
                        : e == 'b' ? '\b'
                        : e == 'f' ? '\f'
                                   : e;
                continue;
            }
            // As UTF-8; Windows-1252 text lies in the basic plane, one unit a character.
            const unsigned long u = hex(i + 1);
            i += 4;
            if (u < 0x80) {
                text += static_cast<char>(u);
            } else if (u < 0x800) {
                text += static_cast<char>(0xC0 | u >> 6);
                text += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                text += static_cast<char>(0xE0 | u >> 12);
                text += static_cast<char>(0x80 | (u >> 6 & 0x3F));
                text += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        texts.insert(text);
        at = i;
    }
    return texts;
}

// The document title as mutool reads it, in UTF-8.
std::string MutoolTitle(const std::string& path, const std::string& folder) {
    const std::string script = folder + "/title.js";
    std::ofstream(script) << "print(new PDFDocument(scriptArgs[0]).getMetaData('info:Title'));\n";
    std::string out = RunTool("mutool run '" + script + "' '" + path + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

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
    // Texts that begin with the bytes of a byte-order mark (UTF-16BE, UTF-16LE, UTF-8) would be
    // read in that encoding: they go as UTF-16BE after its own mark.
    {"mark", "\xFE\xFFx", std::string("(\xFE\xFF\0\xFE\0\xFF\0x)", 10)},
    {"little", "\xFF\xFELE", std::string("(\xFE\xFF\0\xFF\0\xFE\0L\0E)", 12)},
    {"utf8", "\xEF\xBB\xBFx", std::string("(\xFE\xFF\0\xEF\0\xBB\0\xBF\0x)", 12)},
    // The same characters further on are no mark.
    {"inside", "x\xFF\xFE\xEF\xBB\xBF", "(x\xFF\xFE\xEF\xBB\xBF)"},
    // NUL has no code in PDFDocEncoding.
    {"nul", std::string("a\0b", 3), std::string("(\xFE\xFF\0a\0\0\0b)", 9)},
};

TEST_F(TextStringTest, PropertiesReadBackAsGiven) {
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.name);
        const std::string path = Path(std::string(t.name) + ".pdf");
        TestDocwright d;
        // qpdf shows a string as bytes when more than a fifth of it lies above ASCII: the
        // keywords have a long ASCII tail.
        const std::string keywords = " parole chiave del documento";
        d.SetDocProperty(t.ansi, t.ansi + " s", t.ansi + " a", "", "", t.ansi + keywords);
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
                                                       : keywords;
            std::string line = std::string(key);
            line.resize(17, ' ');
            EXPECT_NE(info.find("\n" + line + utf8 + suffix + "\n"), std::string::npos)
                << key << "\n"
                << info;
        }
        EXPECT_EQ(QpdfTexts(path).count(utf8 + keywords), 1u);
        // mutool's strings end at a NUL.
        EXPECT_EQ(MutoolTitle(path, dir_.string()), utf8.substr(0, utf8.find('\0')));
        // Our own reader drops NUL, which UTF-16 strings of other writers often end with.
        std::string title, subject, author;
        TestDocwright r;
        EXPECT_EQ(r.GetInfo(path, title, subject, author), 1);
        std::string withoutNul = t.ansi;
        std::erase(withoutNul, '\0');
        EXPECT_EQ(title, withoutNul);
        EXPECT_EQ(author, title + " a");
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

// Each Windows-1252 code, in a text of its own, in every place that writes a text string:
// pdfinfo and qpdf read back the character it stands for, control codes, DEL and the codes that
// PDFDocEncoding lacks among them.
TEST_F(TextStringTest, EveryCodeReadsBackInEveryPlace) {
    // The code's number and letters around it: layer names are told apart without regard to
    // case, and qpdf shows a string as bytes when more than a fifth of it lies above ASCII.
    const auto text = [](char place, int code) {
        return std::string(1, place) + std::to_string(code) + "ab" + static_cast<char>(code) + "yz";
    };
    // The information dictionary holds six values: six codes a document.
    const char* const keys[] = {
        "Title:", "Subject:", "Author:", "Creator:", "Producer:", "Keywords:"};
    for (int first = 0; first <= 255; first += 6) {
        std::string v[6];
        for (int k = 0; k < 6; ++k) v[k] = text('i', std::min(first + k, 255));
        const std::string path = Path("info" + std::to_string(first) + ".pdf");
        TestDocwright d;
        d.SetDocProperty(v[0], v[1], v[2], v[3], v[4], v[5]);
        d.BeginDoc(path);
        d.EndDoc();
        const std::string info = "\n" + RunTool("pdfinfo -enc UTF-8 '" + path + "'");
        const std::set<std::string> texts = QpdfTexts(path);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(std::string(keys[k]) + " code " + std::to_string(first + k));
            std::string line = keys[k];
            line.resize(17, ' ');
            const std::string utf8 = platform::AnsiToUtf8(v[k]);
            EXPECT_NE(info.find("\n" + line + utf8 + "\n"), std::string::npos) << info;
            EXPECT_EQ(texts.count(utf8), 1u);
        }
    }

    // Outline titles, page-label prefixes, notes and their titles, field names, values and
    // tooltips, layer names, attachment names and descriptions, file-attachment pins: a page
    // for each code.
    const std::string path = Path("places.pdf");
    const std::string attached = Path("allegato.txt");
    std::ofstream(attached) << "allegato\n";
    TestDocwright d;
    d.BeginDoc(path);
    for (int code = 0; code <= 255; ++code) {
        d.BeginPage();
        d.SetDocProperty("Radice", "", text('a', code));  // the author titles the notes
        d.AddBookmark(text('b', code));
        d.SetLabel(1, text('p', code));
        d.DrawNote(text('n', code), 10, 10, 50, 20);
        d.DrawField(text('f', code), 0, 10, 40, 50, 20, text('v', code), "", text('t', code));
        d.BeginLayer(text('l', code));
        d.EndLayer();
        d.AddAttach(attached, text('e', code), text('d', code));
        d.DrawPlaceHolder(attached + "|" + text('q', code), 512, 10, 80, 20, 20);
        d.EndPage();
    }
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::set<std::string> texts = QpdfTexts(path);
    for (int code = 0; code <= 255; ++code)
        for (const char place : {'a', 'b', 'p', 'n', 'f', 'v', 't', 'l', 'e', 'd', 'q'})
            EXPECT_EQ(texts.count(platform::AnsiToUtf8(text(place, code))), 1u)
                << place << " code " << code;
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
