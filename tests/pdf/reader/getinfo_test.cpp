// GetInfo and GetInfoPage: the source cache, its errors and the page questions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pdf/core/docwright.h"
#include "pdf_builder.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;
using readertest::PdfBuilder;

class ReaderDocwright : public Docwright {
  public:
    void SetScale(float s) { geo_.ScaleFactor = s; }
    std::int32_t Index() const { return reader_.SourceIndex; }
    std::int16_t Count() const { return reader_.SourceCount; }
    dw::SourceDocument* Current() { return CurrentSource(); }
};

class GetInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("dw-getinfo-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        platform::SetMessageBackend(messages_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
    std::shared_ptr<platform::ScriptedMessages> messages_ =
        std::make_shared<platform::ScriptedMessages>();
};

std::string SimplePdf(int pages, const std::string& info = "") {
    PdfBuilder b;
    readertest::AddSimpleDocument(b, pages);
    std::string trailer = "<< /Size " + std::to_string(3 + pages + 1) + " /Root 1 0 R";
    if (!info.empty()) {
        b.Obj(3 + pages, info);
        trailer += " /Info " + std::to_string(3 + pages) + " 0 R";
    }
    b.StartXref(b.ClassicAll(trailer + " >>"));
    return b.bytes;
}

TEST_F(GetInfoTest, ReportsInformationAndCachesByUpperCaseName) {
    const std::string lower =
        Write("a.pdf", SimplePdf(2, "<< /Title (Busta) /Author <4D61726961> /Subject 9 0 R >>"));
    const std::string upper = Write("A.PDF", SimplePdf(5));
    ReaderDocwright d;
    std::string title = "x", subject = "x", author = "x";
    bool enc = true, pdfa = true;
    EXPECT_EQ(d.GetInfo(lower, title, subject, author, enc, pdfa), 2);
    EXPECT_EQ(title, "Busta");
    EXPECT_EQ(author, "Maria");
    EXPECT_EQ(subject, "");  // a reference to no object is null
    EXPECT_FALSE(enc);
    EXPECT_FALSE(pdfa);
    EXPECT_EQ(d.Index(), 1);
    // The same name in other letters is the cached entry, though it names another file here.
    EXPECT_EQ(d.GetInfo(upper), 2);
    EXPECT_EQ(d.Count(), 1);
    // A file deleted after it was cached is missing again.
    fs::remove(lower);
    title = "kept";
    EXPECT_EQ(d.GetInfo(lower, title), 0);
    EXPECT_EQ(title, "kept");
    EXPECT_EQ(d.ErrNumber(), 53);
    EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo");
    EXPECT_EQ(d.ErrDescription(), "File not found - " + lower);
    EXPECT_EQ(d.Index(), 0);
    float w = -1;
    EXPECT_FALSE(d.GetInfoPage(lower, 1, w));
    EXPECT_EQ(w, -1);
    // Abort empties the cache: the other file is read afresh.
    d.Abort();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.GetInfo(upper), 5);
}

TEST_F(GetInfoTest, TextStringsWithoutAMarkArePdfDocEncoding) {
    // Each value as a PDF writer encodes it, and the 1252 text that GetInfo gives back.
    const struct {
        const char* name;
        std::string value;
        std::string text;
    } cases[] = {
        // Em dash, trademark, euro and bullet have other codes in 1252.
        {"punctuation", "(a\x84" "b\x92" "c\xA0" "d\x80" "e)", "a\x97" "b\x99" "c\x80" "d\x95" "e"},
        {"escaped", "(\\204 \\215q\\216 \\226)", "\x97 \x93q\x94 \x8C"},
        // The codes both share keep their bytes; ligatures that 1252 lacks become "?".
        {"shared", "(caff\xE8 \x93\x94)", "caff\xE8 ??"},
        // After the byte-order mark the text is UTF-16 as before.
        {"utf16", "<FEFF 20AC 0020 00E8>", "\x80 \xE8"},
        // Thorn and y diaeresis are letters wherever they stand but at the start, as the mark.
        {"thorn and y diaeresis", "(a\xFE" "b \xFF c)", "a\xFE" "b \xFF c"},
        {"their escapes", "(\\376x\\377)", "\xFEx\xFF"},
        {"reversed mark", "(\xFF\xFE" "ab)", "\xFF\xFE" "ab"},
        // Hex strings are text strings too: every byte is read as PDFDocEncoding.
        {"hex accent", "<436166E9>", "Caf\xE9"},
        {"hex punctuation", "<61 84 62 92 63 A0 64 80 65>", "a\x97" "b\x99" "c\x80" "d\x95" "e"},
        {"hex controls and high letters", "<09 FE 0A FF>", "\t\xFE\n\xFF"},
        {"hex mark alone", "<FEFF>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".pdf",
                                       SimplePdf(1, "<< /Title " + c.value + " >>"));
        ReaderDocwright d;
        std::string title;
        EXPECT_EQ(d.GetInfo(path, title), 1);
        EXPECT_EQ(title, c.text);
    }
}

TEST_F(GetInfoTest, TheEnginesOwnTextsReadBackWhole) {
    // Every character of the code page that PDFDocEncoding holds: the engine writes such texts
    // as PDFDocEncoding, and reads them back as it wrote them.
    std::string every;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D &&
            c != 0xAD)
            every += static_cast<char>(c);
    const std::string texts[] = {"a\xFE" "b \xFF c", every};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string path = (dir_ / "written.pdf").string();
        {
            Docwright w;
            w.BeginDoc(path);
            w.SetDocProperty(text, "s " + text, "a " + text);
            w.BeginPage();
            w.EndPage();
            w.EndDoc();
            ASSERT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
        }
        ReaderDocwright d;
        std::string title, subject, author;
        ASSERT_EQ(d.GetInfo(path, title, subject, author), 1) << d.ErrDescription();
        EXPECT_EQ(title, text);
        EXPECT_EQ(subject, "s " + text);
        EXPECT_EQ(author, "a " + text);
    }
}

TEST_F(GetInfoTest, AValueThatCannotBeReadIsLeftOutAndTheSourceKept) {
    // A title of 32,768 characters in each form, one at the limit, which is read whole, and one
    // that is no string.
    std::string hex = "<", octal = "(";
    for (int i = 0; i < 32768; ++i) {
        hex += "61";
        octal += "\\141";
    }
    struct Case {
        const char* name;
        std::string value;
        std::string title;
        int error;
    };
    const Case cases[] = {
        {"literal", "(" + std::string(32768, 'a') + ")", "", platform::kErrOverflow},
        {"hex", hex + ">", "", platform::kErrOverflow},
        {"octal", octal + ")", "", platform::kErrOverflow},
        {"at the limit", "(" + std::string(32767, 'a') + ")", std::string(32767, 'a'), 0},
        {"bad hex", "<4G>", "", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".pdf",
                                       SimplePdf(2, "<< /Title " + c.value + " /Author (Anna) >>"));
        ReaderDocwright d;
        std::string title = "x", subject = "x", author;
        EXPECT_EQ(d.GetInfo(path, title, subject, author), 2);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(author, "Anna");
        EXPECT_EQ(d.ErrNumber(), c.error);
        if (c.error) {
            EXPECT_EQ(d.ErrDescription(), platform::ErrorDescription(c.error) + " - " + path);
        }
        // The source is kept: its pages are there, and a second call is answered from it.
        float w = 0, h = 0;
        EXPECT_TRUE(d.GetInfoPage(path, 2, w, h));
        EXPECT_EQ(w, 595);
        EXPECT_EQ(h, 842);
        EXPECT_EQ(d.GetInfo(path), 2);
        EXPECT_EQ(d.Count(), 1);
    }
    // Information named by a reference to no object is none.
    PdfBuilder b;
    readertest::AddSimpleDocument(b, 2);
    b.StartXref(b.ClassicAll("<< /Size 5 /Root 1 0 R /Info 99 0 R >>"));
    const std::string path = Write("dangling.pdf", b.bytes);
    ReaderDocwright d;
    std::string title = "x";
    EXPECT_EQ(d.GetInfo(path, title), 2);
    EXPECT_EQ(title, "");
    EXPECT_EQ(d.ErrNumber(), 0);
}

// Keywords and parentheses inside strings and comments are no syntax, and a name is the name
// its escapes spell: a node keeps its kids and a page its box, and pages inherit from the node.
TEST_F(GetInfoTest, StringsCommentsAndNameEscapesLeaveObjectsWhole) {
    struct Case {
        const char* name;
        std::string node;  // entries of node 4, between its /Parent and its kids
        std::string kids;  // the key of its kids
        std::string page;  // entries of page 5, before its box
        std::string box;   // the key of the box
    };
    const Case cases[] = {
        {"endobj in strings", "/T (a endobj\nb)", "/Kids", "/Note (see endobj\r\nhere)",
         "/MediaBox"},
        {"nested and escaped parentheses", "/T (a (endobj\n) \\) endobj\n)", "/Kids",
         "/Note (\\( endobj \\\\\\) endobj\n)", "/MediaBox"},
        {"stream in strings", "/T (stream\n)", "/Kids", "/Note (x stream\r\n)", "/MediaBox"},
        {"endobj in comments", "% endobj\n", "/Kids", "% (endobj\n", "/MediaBox"},
        {"escaped names", "", "/K#69ds", "", "/#4Dedia#42ox"},
        {"all of them", "/T (endobj\n)", "/#4B#69#64#73", "/N (endobj\n)", "/Media#42ox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
        b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
        b.Obj(4, "<< /Type /Pages /Parent 2 0 R " + c.node + " " + c.kids +
                     " [5 0 R 6 0 R] /Count 2 " + c.box + " [0 0 400 300] >>");
        b.Obj(5, "<< /Type /Page /Parent 4 0 R " + c.page + " " + c.box + " [0 0 300 200] >>");
        b.Obj(6, "<< /Type /Page /Parent 4 0 R >>");
        b.StartXref(b.ClassicAll("<< /Size 7 /Root 1 0 R >>"));
        const std::string path = Write("tree.pdf", b.bytes);
        ReaderDocwright d;
        ASSERT_EQ(d.GetInfo(path), 3) << d.ErrDescription();
        const float want[][2] = {{595, 842}, {300, 200}, {400, 300}};
        for (int p = 1; p <= 3; ++p) {
            float w = 0, h = 0;
            ASSERT_TRUE(d.GetInfoPage(path, p, w, h)) << p;
            EXPECT_EQ(w, want[p - 1][0]) << p;
            EXPECT_EQ(h, want[p - 1][1]) << p;
        }
    }
}

// Comments are white space in object headers too, wherever a header is read: objects stored in
// the file, before the header's number and between its tokens, a comment spelling "obj" or a
// whole header among them; the cross-reference stream's own header; the number pairs that head
// an object stream; and the trailer, where the catalogue is named. Every page answers and
// imports with its content and resources. A comment that spells the header asked for makes no
// header: an entry that points at object 5, whose comment reads "4 0 obj", still points at
// another object.
TEST_F(GetInfoTest, CommentsInObjectHeadersAreWhiteSpace) {
    const std::string page3 = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>";
    const std::string page4 =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 6 0 R "
        "/Resources << /Font << /F1 8 0 R >> >> >>";
    const std::string content = "BT /F1 24 Tf 20 20 Td (Quirk) Tj ET";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const auto common = [&](PdfBuilder& b, const std::string& catalogue, const std::string& tree) {
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>", catalogue);
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", tree);
        b.Stream(6, "", content, "6 0 % obj 9 0 obj\r\nobj\n");
        b.Obj(8, font, std::string("%font obj\n8\t0\f%\n%\n") + '\0' + "obj ");
    };
    PdfBuilder table;
    common(table, "1 0 % the catalogue\nobj\n", "2% the tree\r0 obj\r");
    table.Obj(3, page3, "3 0 %page\nobj");
    table.Obj(4, page4, "% 4 0 obj\n4 0 obj\n");
    table.StartXref(
        table.ClassicAll("<< /Size 9 % objects 1 to 8\n/Root 1 0 % the catalogue\nR >>"));

    PdfBuilder streams;
    common(streams, "", "");
    const std::string pairs =
        "3\f0 % the first page\n4 " + std::to_string(page3.size() + 1) + "%the second\n";
    streams.Stream(
        5, "/Type /ObjStm /N 2 /First " + std::to_string(pairs.size()) + " /Filter /FlateDecode",
        readertest::Zlib(pairs + page3 + "\n" + page4 + "\n"), "5 0 % the object stream\nobj\n");
    std::vector<readertest::XrefRow> rows = {{3, 2, 5, 0}, {4, 2, 5, 1}};
    for (const int n : {1, 2, 5, 6, 8}) rows.push_back({n, 1, streams.at[n], 0});
    streams.StartXref(streams.XrefStream(9, rows, "/Size 10 /Root 1 0 R", "/FlateDecode", false,
                                         "9 0 % obj\nobj\n"));

    for (const auto& [name, bytes] :
         {std::pair{"classic table", table.bytes},
          std::pair{"object and cross-reference streams", streams.bytes}}) {
        SCOPED_TRACE(name);
        const std::string path = Write("headers.pdf", bytes);
        ReaderDocwright d;
        ASSERT_EQ(d.GetInfo(path), 2) << d.ErrDescription();
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        const float want[][2] = {{300, 200}, {400, 300}};
        for (int p = 1; p <= 2; ++p) {
            float w = 0, h = 0;
            ASSERT_TRUE(d.GetInfoPage(path, p, w, h)) << p << ": " << d.ErrDescription();
            EXPECT_EQ(w, want[p - 1][0]) << p;
            EXPECT_EQ(h, want[p - 1][1]) << p;
        }
        const std::string out = (dir_ / "out.pdf").string();
        d.SetCompression(0, 0, 0);
        d.BeginDoc(out);
        d.BeginPage();
        d.ImportPage(path, 2, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.EndPage();
        d.EndDoc();
        std::ifstream in(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(written.find("stream\r\n" + content + "\r"), std::string::npos) << written;
        // The copied font is its dictionary alone, nothing of its header.
        const auto fontAt = written.find(font);
        ASSERT_NE(fontAt, std::string::npos) << written;
        const auto headerEnd = written.rfind(" 0 obj\n", fontAt);
        ASSERT_NE(headerEnd, std::string::npos) << written;
        EXPECT_EQ(written.find_first_not_of(' ', headerEnd + 7), fontAt) << written;
    }

    PdfBuilder spelled;
    spelled.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    spelled.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    spelled.Obj(3, page3);
    spelled.Obj(5, font, "5 0 % 4 0 obj\nobj\n");
    std::vector<std::pair<int, std::int64_t>> entries;
    for (const auto& [n, at] : spelled.at) entries.emplace_back(n, at);
    entries.emplace_back(4, spelled.at[5]);
    entries.emplace_back(0, -1);
    spelled.StartXref(spelled.Classic(entries, "<< /Size 6 /Root 1 0 R >>"));
    const std::string path = Write("spelled.pdf", spelled.bytes);
    ReaderDocwright d;
    ASSERT_EQ(d.GetInfo(path), 2) << d.ErrDescription();
    float w = 0;
    EXPECT_TRUE(d.GetInfoPage(path, 1, w));
    try {
        d.GetInfoPage(path, 2, w);
        ADD_FAILURE() << "page 2 was read";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.description(), "Invalid data: the entry of object 4 points at another object");
    }
}

TEST_F(GetInfoTest, EncryptedSourcesAreRefusedEveryTime) {
    PdfBuilder b;
    readertest::AddSimpleDocument(b, 1);
    b.Obj(4, "<< /Filter /Standard /V 1 /R 2 >>");
    b.StartXref(b.ClassicAll("<< /Size 5 /Root 1 0 R /Encrypt 4 0 R >>"));
    const std::string path = Write("enc.pdf", b.bytes);
    ReaderDocwright d;
    for (int round = 0; round < 2; ++round) {
        bool enc = false;
        std::string t = "keep", s, a;
        EXPECT_EQ(d.GetInfo(path, t, s, a, enc), 0);
        EXPECT_EQ(t, "keep");
        EXPECT_FALSE(enc);
        EXPECT_EQ(d.ErrNumber(), 321);
        EXPECT_EQ(d.ErrDescription(), "Invalid file format - " + path);
        EXPECT_EQ(d.Count(), 0);
    }
}

TEST_F(GetInfoTest, ASourceThatFailedIsRememberedUntilAbort) {
    const std::string good = SimplePdf(3);
    const std::string path =
        Write("late.pdf", good.substr(0, good.size() / 2) + good.substr(good.size() - 60));
    ReaderDocwright d;
    EXPECT_EQ(d.GetInfo(path), 0);
    const int number = d.ErrNumber();
    EXPECT_NE(number, 0);
    EXPECT_EQ(d.Count(), 0);
    // A template that failed is not read again for every page: the same failure is recorded.
    Write("late.pdf", good);
    EXPECT_EQ(d.GetInfo(path), 0);
    EXPECT_EQ(d.ErrNumber(), number);
    EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo");
    d.Abort();
    EXPECT_EQ(d.GetInfo(path), 3);
    // A broken first section shows its message once and keeps nothing.
    std::string broken = good;
    broken.insert(broken.find("\nxref") + 1, "%");
    const std::string bad = Write("bad.pdf", broken);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.GetInfo(bad), 0);
        EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
    }
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Parsing XRef error");
    EXPECT_EQ(d.Count(), 1);
}

TEST_F(GetInfoTest, SourcesThatAreNoPlainFilesAreRefusedWithoutWaiting) {
    // A FIFO would block an ordinary open for ever; a folder is no document either.
    const std::string fifo = (dir_ / "pipe.pdf").string(), folder = (dir_ / "folder.pdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    for (const std::string& name : {fifo, folder}) {
        SCOPED_TRACE(name);
        ReaderDocwright d;
        EXPECT_EQ(d.GetInfo(name), 0);
        EXPECT_NE(d.ErrNumber(), 0);
    }
}

TEST_F(GetInfoTest, PageSizesAreInheritedRoundedDownAndInUserUnits) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /MediaBox [0 0 595 842] /Rotate 90 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    b.Obj(5, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /MediaBox 8 0 R >>");
    b.Obj(6, "<< /Type /Page /Parent 5 0 R /Rotate -90 >>");
    b.Obj(7, "<< /Type /Page /Parent 5 0 R /MediaBox [ 10  20 \n 430.5 617.25 ] /Rotate 0 >>");
    b.Obj(8, "[0 0 612 792]");
    b.StartXref(b.ClassicAll("<< /Size 9 /Root 1 0 R >>"));
    const std::string path = Write("tree.pdf", b.bytes);
    ReaderDocwright d;
    ASSERT_EQ(d.GetInfo(path), 3);
    struct Want {
        float w, h;
        std::int16_t rot;
    };
    const Want pts[] = {{595, 842, 90}, {612, 792, -90}, {420.5f, 597.2f, 0}};
    for (int p = 1; p <= 3; ++p) {
        float w = 0, h = 0;
        std::int16_t r = 7;
        ASSERT_TRUE(d.GetInfoPage(path, p, w, h, r)) << p;
        EXPECT_FLOAT_EQ(w, pts[p - 1].w) << p;
        EXPECT_FLOAT_EQ(h, pts[p - 1].h) << p;
        EXPECT_EQ(r, pts[p - 1].rot) << p;
    }
    d.SetScale(2.8346455f);  // millimetres
    float w = 0, h = 0;
    ASSERT_TRUE(d.GetInfoPage(path, 1, w, h));
    EXPECT_FLOAT_EQ(w, 209.9f);
    EXPECT_FLOAT_EQ(h, 297.0f);
    for (int bad : {0, -1, 4}) {
        float keep = 5;
        EXPECT_FALSE(d.GetInfoPage(path, bad, keep)) << bad;
        EXPECT_EQ(keep, 5) << bad;
    }
}

TEST_F(GetInfoTest, PdfAMarkFromMetadataAndOutputIntents) {
    struct Case {
        const char* name;
        std::string catalogueExtra;
        bool pdfa;
    };
    const Case cases[] = {
        {"metadata only", "/Metadata 4 0 R", true},
        {"intent in line", "/Metadata 4 0 R /OutputIntents [<< /S /GTS_PDFA1 >>]", true},
        {"other intent in line", "/Metadata 4 0 R /OutputIntents [<< /S /GTS_PDFX >>]", false},
        {"intent by reference", "/OutputIntents [5 0 R]", true},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + c.catalogueExtra + " >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R] >>");
        b.Obj(3, "<< /Type /Page /MediaBox [0 0 1 1] >>");
        b.Stream(4, "/Type /Metadata /Subtype /XML",
                 "<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"/>");
        b.Obj(5, "<< /Type /OutputIntent /S /GTS_PDFA1 >>");
        b.StartXref(b.ClassicAll("<< /Size 6 /Root 1 0 R >>"));
        const std::string path = Write(std::string(c.name) + ".pdf", b.bytes);
        ReaderDocwright d;
        std::string t, s, a;
        bool enc = false, pdfa = !c.pdfa;
        EXPECT_EQ(d.GetInfo(path, t, s, a, enc, pdfa), 1) << c.name;
        EXPECT_EQ(pdfa, c.pdfa) << c.name;
    }
}

}  // namespace

namespace {

// Each ends with a recorded error; only a page tree that fails after its first page keeps what
// it found before the fault (a root that names itself after its page).
TEST_F(GetInfoTest, HostileSourcesEndWithARecordedError) {
    const struct {
        const char* name;
        std::int32_t pages;
    } files[] = {{"cyclic-prev.pdf", 0},
                 {"huge-size.pdf", 0},
                 {"cyclic-kids-parent.pdf", 1},
                 {"truncated.pdf", 0},
                 {"xref-stream-bad-w-bomb.pdf", 0},
                 {"xref-stream-bomb-rows.pdf", 0},
                 {"repeated-large-kid.pdf", 0}};
    for (const auto& [name, pages] : files) {
        const fs::path src = fs::path(QORM_SOURCE_DIR) / "tests/fuzz/regressions/getinfo" / name;
        ReaderDocwright d;
        EXPECT_EQ(d.GetInfo(src.string()), pages) << name;
        EXPECT_NE(d.ErrNumber(), 0) << name;
        EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo") << name;
        EXPECT_EQ(d.Count(), pages ? 1 : 0) << name;
    }
}

}  // namespace

namespace {

// Repeated kids are accepted, but a page tree that makes the reader go over the same large text
// again and again is refused: its cost would grow with the square of the file's size.
TEST_F(GetInfoTest, PageTreesThatReadTheSameTextOverAndOverAreRefused) {
    struct Case {
        const char* name;
        std::size_t padding;  // bytes of comment inside the page object
        std::int32_t pages;
    };
    for (const Case& c : {Case{"small page named 300 times", 0, 300},
                          Case{"one-megabyte page named 300 times", 1 << 20, 0}}) {
        PdfBuilder b;
        std::string kids;
        for (int i = 0; i < 300; ++i) kids += "3 0 R ";
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count 300 >>");
        b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\n%" +
                     std::string(c.padding, 'x'));
        b.StartXref(b.ClassicAll("<< /Size 4 /Root 1 0 R >>"));
        ReaderDocwright d;
        EXPECT_EQ(d.GetInfo(Write(std::to_string(c.padding) + ".pdf", b.bytes)), c.pages) << c.name;
        EXPECT_EQ(d.ErrNumber(), c.pages ? 0 : platform::kErrInvalidData) << c.name;
        // The refusal says what was exceeded.
        if (!c.pages) {
            EXPECT_NE(d.ErrDescription().find(
                          "bytes of object text, 8 times the file and its object streams"),
                      std::string::npos)
                << d.ErrDescription();
        }
    }
}

}  // namespace

namespace {

// A chain of cross-reference stream sections whose dictionaries all run up to one shared stream
// mark: each section would read the text of every later one. Short chains stay readable.
TEST_F(GetInfoTest, SectionsSharingOneStreamMarkAreReadOnlyWhileCheap) {
    for (const int sections : {3, 1500}) {
        std::string pdf = "%PDF-1.5\n";
        std::vector<std::int64_t> at;
        for (const std::string body :
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"}) {
            at.push_back(static_cast<std::int64_t>(pdf.size()));
            pdf += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
        }
        std::string rows = {0, 0, 0, 0, 0, '\xff'};
        for (const std::int64_t off : at)
            rows += {1, 0, 0, static_cast<char>(off >> 8), static_cast<char>(off & 0xFF), 0};
        const std::string data = readertest::Zlib(rows);
        // Fixed-width numbers give every section the same length.
        const auto section = [&](int i, std::int64_t prev) {
            char p[16];
            std::snprintf(p, sizeof p, "%010lld", static_cast<long long>(prev));
            return std::to_string(1000 + i) +
                   " 0 obj << /Type /XRef /Size 4 /W [1 4 1] /Root 1 0 R " +
                   "/Filter /FlateDecode /Length " + std::to_string(data.size()) +
                   (prev ? " /Prev " : " /Xxxx ") + p + " >>\n";
        };
        const auto first = static_cast<std::int64_t>(pdf.size());
        const auto length = static_cast<std::int64_t>(section(0, 0).size());
        for (int i = 0; i < sections; ++i)
            pdf += section(i, i + 1 < sections ? first + (i + 1) * length : 0);
        pdf += "stream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(first) +
               "\n%%EOF\n";
        ReaderDocwright d;
        const int expected = sections < 10 ? 1 : 0;
        EXPECT_EQ(d.GetInfo(Write(std::to_string(sections) + ".pdf", pdf)), expected) << sections;
        EXPECT_EQ(d.ErrNumber(), expected ? 0 : platform::kErrInvalidData)
            << sections << " " << d.ErrDescription();
    }
}

}  // namespace
