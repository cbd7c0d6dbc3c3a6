// ImportPage on hand-made sources: what the form holds, how it is placed, what is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "../core/doc_test_support.h"
#include "../reader/pdf_builder.h"
#include "pdf/reader/object_rewrite.h"
#include "pdf/reader/source_document.h"
#include "platform/settings.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using readertest::PdfBuilder;

// Catalogue 1, page tree 2, page 3 with the given extra entries; `more` adds objects.
std::string OnePage(const std::string& pageEntries,
                    const std::vector<std::pair<int, std::string>>& more = {},
                    const std::string& trailerExtra = {}) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>");
    for (const auto& [n, body] : more) {
        if (body.rfind("STREAM", 0) == 0) {
            // "STREAM<dict>|<data>"
            const auto bar = body.find('|');
            b.Stream(n, body.substr(6, bar - 6), body.substr(bar + 1));
        } else if (body == "BEYOND") {
            b.at[n] = 1 << 20;  // listed at an offset past the end of the file
        } else if (body.rfind("AT|", 0) == 0) {
            b.at[n] = b.at.at(std::stoi(body.substr(3)));  // listed at that object's offset
        } else {
            b.Obj(n, body);
        }
    }
    int size = 4;
    for (const auto& [n, body] : more) size = std::max(size, n + 1);
    const auto x =
        b.ClassicAll("<< /Size " + std::to_string(size) + " /Root 1 0 R " + trailerExtra + " >>");
    b.StartXref(x);
    return b.bytes;
}

class ImportPageTest : public doctest::DocTest {
  protected:
    std::string Source(const std::string& bytes, const std::string& name = "src.pdf") {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // A document of one page on which `place` runs; returns the output's bytes.
    template <class F>
    std::string Write(F place, const std::string& out = "out.pdf") {
        d.BeginDoc(Path(out));
        if (protect_) d.SetProtection(4096 + 4, "proprietario", "utente");
        d.BeginPage();
        place();
        d.EndPage();
        d.EndDoc();
        return ReadFile(Path(out));
    }
    // The text of the form XObject object in `pdf`.
    static std::string Form(const std::string& pdf) {
        const auto at = pdf.find("/Subtype /Form /FormType 1");
        if (at == std::string::npos) return {};
        const auto start = pdf.rfind(" 0 obj", at);
        return pdf.substr(start, pdf.find("endobj", at) - start);
    }
    static std::string StreamData(const std::string& form) {
        const auto s = form.find("stream\r\n");
        const auto e = form.rfind("\rendstream");
        return s == std::string::npos || e == std::string::npos ? "?"
                                                                : form.substr(s + 8, e - s - 8);
    }

    // The test document, with the drawing state in view too.
    struct ImportDocwright : doctest::TestDocwright {
        using Docwright::gfx_;
    } d;
    bool protect_ = false;
};

TEST_F(ImportPageTest, FailuresAreRecordedAndPlaceNothing) {
    const std::string good =
        OnePage("/MediaBox [0 0 200 100] /Contents 4 0 R", {{4, "STREAM|0 0 m 10 10 l S"}});
    // Forty numbers listed at the offset of one object of a megabyte, all named as resources.
    std::string properties;
    std::vector<std::pair<int, std::string>> shared = {
        {4, "STREAM|0 0 m"}, {10, "<< /Pad true >>\n%" + std::string(1 << 20, 'x')}};
    for (int n = 10; n < 50; ++n) {
        properties += "/P" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
        if (n > 10) shared.emplace_back(n, "AT|10");
    }
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        int page;
        int error;
    };
    const Case cases[] = {
        {"missing file", "", 1, platform::kErrFileNotFound},
        {"not a PDF", std::string(200, 'x'), 1, platform::kErrInvalidData},
        {"encrypted",
         OnePage("/MediaBox [0 0 200 100]", {{9, "<< /Filter /Standard >>"}}, "/Encrypt 9 0 R"), 1,
         321},
        {"page 0", good, 0, platform::kErrSubscript},
        {"negative page", good, -1, platform::kErrSubscript},
        {"page beyond the last", good, 2, platform::kErrSubscript},
        {"zero-size MediaBox", OnePage("/MediaBox [0 0 0 100]"), 1, platform::kErrInvalidData},
        {"MediaBox of three numbers", OnePage("/MediaBox [0 0 100]"), 1, 13},
        {"empty /Contents array", OnePage("/MediaBox [0 0 200 100] /Contents []"), 1,
         platform::kErrInvalidData},
        {"contents not a stream",
         OnePage("/MediaBox [0 0 200 100] /Contents 4 0 R", {{4, "<< /A 1 >>"}}), 1,
         platform::kErrInvalidData},
        {"undecodable stream among several",
         OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R 5 0 R]",
                 {{4, "STREAM|0 0 m"}, {5, "STREAM/Filter /FlateDecode|not deflate data"}}),
         1, platform::kErrInvalidData},
        {"unsupported filter among several",
         OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R 5 0 R]",
                 {{4, "STREAM|0 0 m"}, {5, "STREAM/Filter /LZWDecode|\x80\x0b\x60\x50\x22"}}),
         1, platform::kErrInvalidData},
        // A few hundred bytes that inflate twice to 64 MB, named nine times: the joined contents
        // stop at their ceiling instead of growing with every reference.
        {"one bomb named many times",
         OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R 4 0 R 4 0 R 4 0 R 4 0 R 4 0 R 4 0 R "
                 "4 0 R 4 0 R]",
                 {{4, "STREAM/Filter [/FlateDecode /FlateDecode]|" +
                          readertest::Zlib(readertest::Zlib(std::string(64 << 20, '\0')))}}),
         1, platform::kErrInvalidData},
        // Copying would write each number's copy of the large object: the copy stops early.
        {"many numbers listed at one large object",
         OnePage("/MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Properties << " +
                     properties + ">> >>",
                 shared),
         1, platform::kErrInvalidData},
        // A resource that cannot be loaded, after others were copied: the document stays whole.
        {"resource beyond the file",
         OnePage("/MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
                 "/F2 6 0 R >> >>",
                 {{4, "STREAM|0 0 m"},
                  {5, "<< /Type /Font /Next 7 0 R >>"},
                  {6, "BEYOND"},
                  {7, "<< /Back 5 0 R >>"}}),
         1, platform::kErrBadRecordNumber},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file name of its own: the source cache knows files by name.
        const std::string name = "src" + std::to_string(++index) + ".pdf";
        const std::string file = c.bytes.empty() ? Path("none.pdf") : Source(c.bytes, name);
        // Twice: a repeated failure is recorded again, not taken for success.
        d.Abort();
        const std::string pdf = Write([&] {
            for (int i = 0; i < 2; ++i) {
                d.ImportPage(file, c.page, 0, 0);
                EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage");
                EXPECT_EQ(d.ErrNumber(), c.error) << d.ErrDescription();
                d.Abort();
                d.BeginDoc(Path("scratch.pdf"));
                d.BeginPage();
            }
            d.Abort();
            d.BeginDoc(Path("out.pdf"));
            d.BeginPage();
            d.ImportPage(file, c.page, 0, 0);
        });
        EXPECT_EQ(pdf.find(" Do\r"), std::string::npos);
        EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
        EXPECT_TRUE(QpdfClean(Path("out.pdf")));
    }
}

// Forty objects whose headers stand inside the data of one stream of a megabyte, each of them
// a stream running to that stream's end, all named as resources: copying them would write the
// megabyte forty times. The copy stops, and says what it exceeded.
TEST_F(ImportPageTest, ObjectsNestedInOneStreamStopTheCopyAndSayWhatWasExceeded) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string properties;
    for (int n = 10; n <= 50; ++n)
        properties += "/P" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    b.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
          "/Resources << /Properties << " +
              properties + ">> >> >>");
    b.Stream(4, "", "0 0 m");
    std::string inner;
    std::vector<std::size_t> within;
    for (int n = 11; n <= 50; ++n) {
        within.push_back(inner.size());
        inner += std::to_string(n) + " 0 obj\n<< /Length 1 >>\nstream\n";
    }
    inner += std::string(1 << 20, 'x');
    const auto outer = b.Stream(10, "", inner);
    const auto data = static_cast<std::int64_t>(b.bytes.find("stream\n", outer) + 7);
    for (int n = 11; n <= 50; ++n) b.at[n] = data + static_cast<std::int64_t>(within[n - 11]);
    b.StartXref(b.ClassicAll("<< /Size 51 /Root 1 0 R >>"));
    const std::string file = Source(b.bytes);
    Write([&] { d.ImportPage(file, 1, 0, 0); });
    EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage");
    EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
    EXPECT_NE(d.ErrDescription().find("objects copied for the page exceed"), std::string::npos)
        << d.ErrDescription();
}

TEST_F(ImportPageTest, SeveralStreamsAreDecodedAndJoinedWithLineEnds) {
    const std::string a = "0 0 m 50 50 l", b = "S 1 w", c = "0 0 1 rg";
    const std::string src =
        Source(OnePage("/MediaBox [0 0 200 100] /Contents 9 0 R",
                       {{9, "[4 0 R 5 0 R 6 0 R]"},
                        {4, "STREAM/Filter /FlateDecode|" + readertest::Zlib(a)},
                        {5, "STREAM/Filter [/FlateDecode /FlateDecode] /DecodeParms [null null]|" +
                                readertest::Zlib(readertest::Zlib(b))},
                        {6, "STREAM|" + c}}));
    const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    const std::string form = Form(pdf);
    EXPECT_EQ(StreamData(form), a + "\n" + b + "\n" + c);
    EXPECT_EQ(form.find("/Filter"), std::string::npos);
    EXPECT_NE(form.find("/Length " + std::to_string(a.size() + b.size() + c.size() + 2)),
              std::string::npos);
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));
}

// Pages that share their content streams: each page's form holds the joined contents, and
// the contents decoded for one page serve the next. The decoded contents of a page are capped,
// with an error that says so.
TEST_F(ImportPageTest, SharedStreamsAndTheCeilingOnDecodedContents) {
    const std::string a = "0 0 m 50 50 l", b = "S";
    PdfBuilder shared;
    shared.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    shared.Obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R] /Count 3 >>");
    for (int page : {3, 6, 7})
        shared.Obj(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents [4 0 R "
                         "5 0 R] >>");
    shared.Stream(4, "/Filter /FlateDecode", readertest::Zlib(a));
    shared.Stream(5, "", b);
    shared.StartXref(shared.ClassicAll("<< /Size 8 /Root 1 0 R >>"));
    const std::string src = Source(shared.bytes, "shared.pdf");
    const std::string pdf = Write([&] {
        for (int page = 1; page <= 3; ++page) d.ImportPage(src, page, 0, 0);
    });
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    EXPECT_EQ(Count(pdf, "/Subtype /Form"), 3);
    EXPECT_EQ(StreamData(Form(pdf)), a + "\n" + b);
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));

    // Decoded sizes just past the ceiling: one stream (a few hundred bytes inflating twice),
    // and two streams each within it but not together.
    const std::size_t ceiling = dw::kDecodeCeiling;
    const std::string half = readertest::ZlibSpaces(ceiling / 2 + 1);
    const struct {
        const char* what;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"one stream",
         OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R 5 0 R]",
                 {{4, "STREAM/Filter [/FlateDecode /FlateDecode]|" +
                          readertest::Zlib(readertest::ZlibSpaces(ceiling + 1))},
                  {5, "STREAM|S"}}),
         "stream decodes to more than " + std::to_string(ceiling) + " bytes"},
        {"two streams",
         OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R 5 0 R]",
                 {{4, "STREAM/Filter /FlateDecode|" + half}, {5, "STREAM/Filter /FlateDecode|" + half}}),
         "content streams decode to more than " + std::to_string(ceiling) + " bytes"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Source(c.bytes, "large" + std::to_string(++index) + ".pdf");
        d.Abort();
        const std::string out = Write([&] { d.ImportPage(file, 1, 0, 0); });
        EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
        EXPECT_NE(d.ErrDescription().find(c.says), std::string::npos) << d.ErrDescription();
        EXPECT_EQ(out.find("/XObject"), std::string::npos);
    }
}

// A source keeps what it decoded for import, and what failed: a page that names a stream
// another page decoded reads nothing again, even with the file closed.
TEST(DecodedContent, KeptPerSourceUntilForgotten) {
    const std::string bytes = OnePage(
        "/MediaBox [0 0 200 100]", {{4, "STREAM/Filter /FlateDecode|" + readertest::Zlib("0 0 m")},
                                    {5, "STREAM/Filter /FlateDecode|not deflate data"},
                                    {6, "<< /NotAStream true >>"}});
    dw::SourceDocument src;
    src.OpenBytes(bytes);
    std::int32_t root = 0, info = 0;
    src.ReadXref(src.FindStartXref(), root, info);
    const auto failure = [&](std::int32_t n) {
        try {
            src.DecodedContent(n);
        } catch (const platform::RunError& e) {
            return e.description();
        }
        return std::string("no error");
    };
    EXPECT_EQ(src.DecodedContent(4), "0 0 m");
    const std::string bad = failure(5), notStream = failure(6);
    EXPECT_NE(bad.find("Inflate failed"), std::string::npos) << bad;
    EXPECT_NE(notStream.find("not a stream"), std::string::npos) << notStream;
    src.Close();
    EXPECT_EQ(src.DecodedContent(4), "0 0 m");
    EXPECT_EQ(failure(5), bad);
    EXPECT_EQ(failure(6), notStream);
    src.ForgetDecoded();
    EXPECT_NE(failure(4), "no error");  // read again, from a closed file
}

TEST_F(ImportPageTest, OneStreamIsCopiedAsStoredWithItsDecodeParms) {
    const std::string z = readertest::Zlib("0 0 m 50 50 l S");
    const std::string src =
        Source(OnePage("/MediaBox [0 0 200 100] /Contents [4 0 R]",
                       {{4, "STREAM/Filter /FlateDecode /DecodeParms << /Predictor 1 >>|" + z}}));
    const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
    const std::string form = Form(pdf);
    EXPECT_EQ(StreamData(form), z);
    EXPECT_NE(form.find("   /Filter /FlateDecode\n   /DecodeParms << /Predictor 1 >>\n"),
              std::string::npos)
        << form;
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));
}

// A page whose strings hold "endobj" keeps its box and contents; names written with escapes
// are the names they spell, and are copied as they are written, valid names still.
TEST_F(ImportPageTest, StringsAndEscapedNamesOfThePageAreReadWhole) {
    const std::string content = "0 0 m 300 200 l S", a = "0 0 m", b = "10 10 l S";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string z = readertest::Zlib(content);
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::pair<int, std::string>> more;
        std::string data;    // the form's stream data
        std::string inForm;  // a line of the form's dictionary
    };
    const Case cases[] = {
        {"endobj in strings",
         "/Note (see endobj\nhere) /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> "
         ">> /Contents 4 0 R",
         {{4, "STREAM|" + content}, {5, font}},
         content,
         "   /Resources << /Font << /F1 "},
        {"escaped keys",
         "/Media#42ox [0 0 300 200] /Res#6Furces << /Font << /F#31 5 0 R >> >> /Con#74ents 4 0 R",
         {{4, "<< /L#65ngth 17 >>\nstream\n" + content + "\nendstream"}, {5, font}},
         content,
         "   /Resources << /Font << /F#31 "},
        {"escaped filter, copied as written",
         "/MediaBox [0 0 300 200] /Contents 4 0 R",
         {{4, "STREAM/Fi#6Cter /Fl#61teDecode|" + z}},
         z,
         "   /Filter /Fl#61teDecode\n"},
        {"escaped filters, decoded and joined",
         "/MediaBox [0 0 300 200] /Contents [4 0 R 6 0 R]",
         {{4, "STREAM/Fi#6Cter /Fl#61teDecode|" + readertest::Zlib(a)},
          {6, "STREAM/Filter [/Fl#61teDecode]|" + readertest::Zlib(b)}},
         a + "\n" + b,
         "   /Length " + std::to_string(a.size() + 1 + b.size()) + "\n"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src =
            Source(OnePage(c.page, c.more), "src" + std::to_string(++index) + ".pdf");
        d.Abort();
        const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        const std::string form = Form(pdf);
        EXPECT_NE(form.find("   /BBox [0 0 300 200 ]\n"), std::string::npos) << form;
        EXPECT_NE(form.find(c.inForm), std::string::npos) << form;
        EXPECT_EQ(StreamData(form), c.data);
        EXPECT_TRUE(QpdfClean(Path("out.pdf")));
    }
}

TEST_F(ImportPageTest, PagesWithoutResourcesOrContents) {
    // Neither the page nor its parent has /Resources; there is no /Contents at all.
    const std::string src = Source(OnePage("/MediaBox [0 0 200 100]"));
    const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    const std::string form = Form(pdf);
    EXPECT_NE(form.find("   /Resources << >>\n   /Length 0\n>>\nstream\r\nendstream\n"),
              std::string::npos)
        << form;
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));
}

TEST_F(ImportPageTest, ResourcesAreCopiedOnceWithCyclesAndSharedObjects) {
    const std::string font = "/Type /Font /Subtype /Type1 /BaseFont /Helvetica";
    const std::string src = Source(
        OnePage("/MediaBox [0 0 200 100] /Resources 10 0 R /Contents 4 0 R",
                {{4, "STREAM|BT /F1 12 Tf 10 10 Td (Hi) Tj ET /Im1 Do"},
                 // Resources by reference, in line in the form; a generation other than 0.
                 {10, "<< /Font << /F1 11 0 R /F2 12 1 R >> /XObject << /Im1 13 0 R >> >>"},
                 // Both fonts share object 14; 14 and 15 refer to each other.
                 {11, "<< " + font + " /Shared 14 0 R >>"},
                 {12, "<< " + font + " /Shared 14 0 R >>"},
                 {14, "<< /Kind (stream 5 0 R) /Next 15 0 R >>"},
                 {15, "<< /Back 14 0 R /Missing 77 0 R >>"},
                 // An image whose /Length is an indirect reference.
                 {13,
                  "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8 /Length 16 0 R >>\nstream\n\x80\nendstream"},
                 {16, "1"}}));
    const std::string pdf = Write([&] {
        d.ImportPage(src, 1, 0, 0);
        d.ImportPage(src, 1, 10, 10);
    });
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    const std::string form = Form(pdf);
    EXPECT_NE(form.find("/Resources << /Font << /F1 "), std::string::npos) << form;
    EXPECT_EQ(Count(pdf, "/BaseFont /Helvetica"), 2u);
    EXPECT_EQ(Count(pdf, "/Kind (stream 5 0 R)"), 1u);
    EXPECT_EQ(Count(pdf, "/Back "), 1u);
    EXPECT_NE(pdf.find("/Missing null"), std::string::npos);
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    EXPECT_EQ(Count(pdf, "PDF_1.1 Do\r"), 2u);
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));
    // The copies are linked as the originals were.
    std::smatch m;
    const std::regex shared("/Shared (\\d+) 0 R");
    std::vector<std::string> targets;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), shared);
         it != std::sregex_iterator(); ++it)
        targets.push_back((*it)[1]);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], targets[1]);
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("\n(\\d+) 0 obj\n<< /Back (\\d+) 0 R")));
    EXPECT_EQ(m[2].str(), targets[0]);
    EXPECT_NE(pdf.find("\n" + targets[0] + " 0 obj\n<< /Kind (stream 5 0 R) /Next " + m[1].str() +
                       " 0 R"),
              std::string::npos);
}

// A source is one file whatever letter case names it, accented letters folded by the code page
// as the drive-path mapper matches them: its page is read and written once.
TEST_F(ImportPageTest, ASourceNamedInAnotherLetterCaseIsReadOnce) {
    namespace fs = std::filesystem;
    const fs::path drives = dir_ / "drives";
    fs::create_directories(drives / "c" / "uno");
    std::ofstream(drives / "c" / "uno" / "Citt\xC3\xA0.pdf", std::ios::binary)
        << OnePage("/MediaBox [0 0 200 100] /Contents 4 0 R", {{4, "STREAM|0 0 m 10 10 l S"}});
    setenv("QORM_DRIVES", drives.c_str(), 1);
    platform::Settings::Reload();
    const std::string names[] = {"c:\\uno\\Citt\xE0.pdf", "C:\\UNO\\CITT\xC0.PDF",
                                 "c:\\Uno\\citt\xE0.Pdf"};
    const std::string pdf = Write([&] {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            d.ImportPage(name, 1, 0, 0);
            EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        }
    });
    unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
    EXPECT_EQ(Count(pdf, "/Subtype /Form"), 1u);
    EXPECT_EQ(Count(pdf, "PDF_1.1 Do\r"), 3u);
    EXPECT_EQ(Count(pdf, "PDF_2."), 0u);
}

// Strings in copied objects and in the form's own resources are encrypted with the key of the
// object that holds them: a reader decrypting each object with its own key gets them back.
TEST_F(ImportPageTest, StringsUnderProtectionUseTheirObjectsKeys) {
    const std::string src = Source(OnePage(
        "/MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Properties << /P1 << /Title "
        "(Riservato) /Code <414243> >> >> /ExtGState << /G1 5 0 R >> >>",
        {{4, "STREAM|/P1 BDC EMC /G1 gs"},
         {5, "<< /Type /ExtGState /CA 1 /Note (Stato \\(civile\\)) /Next 6 0 R >>"},
         {6, "<< /Label (Foglio) >>"}}));
    protect_ = true;
    const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    // As strings: a bare "ABC" also turns up in the file's random hex (IDs, resource names).
    for (const char* clear : {"Riservato", "Stato", "Foglio", "<414243>", "(ABC)"})
        EXPECT_EQ(pdf.find(clear), std::string::npos) << clear;
    int status = 0;
    const std::string plain = doctest::RunTool(
        "qpdf --password=utente --decrypt --qdf '" + Path("out.pdf") + "' - 2>&1", &status);
    EXPECT_EQ(status, 0) << plain;
    for (const char* text :
         {"/Title (Riservato)", "/Code (ABC)", "/Note (Stato \\(civile\\))", "/Label (Foglio)"})
        EXPECT_NE(plain.find(text), std::string::npos) << text << "\n" << plain;
    EXPECT_NE(plain.find("/P1 BDC EMC /G1 gs"), std::string::npos);
}

// The output declares at least the source's version, never less than it would without it.
TEST_F(ImportPageTest, HeaderVersionFollowsTheSourceUpwards) {
    struct Case {
        const char* source;
        const char* output;
    };
    int index = 0;
    for (const Case c : {Case{"%PDF-1.2", "%PDF-1.3"}, Case{"%PDF-1.3", "%PDF-1.3"},
                         Case{"%PDF-1.5", "%PDF-1.5"}, Case{"%PDF-1.7", "%PDF-1.7"}}) {
        SCOPED_TRACE(c.source);
        std::string bytes = OnePage("/MediaBox [0 0 200 100]");
        bytes.replace(0, 8, c.source);
        const std::string src = Source(bytes, "v" + std::to_string(++index) + ".pdf");
        d.Abort();
        EXPECT_EQ(Write([&] { d.ImportPage(src, 1, 0, 0); }).substr(0, 8), c.output);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    }
}

TEST_F(ImportPageTest, PlacementMatrixAndEntries) {
    const std::string src =
        Source(OnePage("/MediaBox [0 0 595 842] /Contents 4 0 R", {{4, "STREAM|0 0 m"}}));
    struct Case {
        float k;  // the scale factor
        float x, y, w, h;
        const char* cm;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, "1 0 0 -1 0 842 cm"},
        {1, 10, 20, 297.5f, 0, "0.5 0 0 -0.5 10 441 cm"},           // height follows the width
        {1, 10, 20, 0, 421, "0.5 0 0 -0.5 10 441 cm"},              // width follows the height
        {1, 0, 0, 595, 421, "1 0 0 -0.5 0 421 cm"},                 // both given: distorted
        {2.8346455f, 10, 20, 0, 0, "1 0 0 -1 28.346 898.693 cm"},  // millimetres, natural size
        // A negative factor: the natural size stays upright, a given one is turned about the
        // corner.
        {-1, -10, -20, 0, 0, "1 0 0 -1 10 862 cm"},
        {-2, -10, -20, 297.5f, 0, "-1 0 0 1 20 -802 cm"},
        {-1, -10, -20, 0, 421, "-0.5 0 0 0.5 10 -401 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cm);
        d.Abort();
        d.SetScale(255, c.k);
        const std::string pdf = Write([&] { d.ImportPage(src, 1, c.x, c.y, c.w, c.h); });
        const std::string name = d.ResourcePrefixForTest() + "PDF_1.1";
        EXPECT_NE(pdf.find("\rq\r" + std::string(c.cm) + "\r/" + name + " Do\rQ"),
                  std::string::npos);
        EXPECT_NE(pdf.find("/" + name + " 4 0 R \r"), std::string::npos);
        // The last box is the placed rectangle in points, y upwards from the page's bottom.
        const float k = d.geo_.ScaleFactor, h = d.geo_.PageHeight;
        const float w = c.w ? c.w : c.h ? c.h * 595 / 842 : 595 / k;
        const float ht = c.h ? c.h : c.w ? c.w * 842 / 595 : 842 / k;
        EXPECT_FLOAT_EQ(d.gfx_.LastBox.X1, c.x * k);
        EXPECT_FLOAT_EQ(d.gfx_.LastBox.Y1, h - c.y * k);
        EXPECT_FLOAT_EQ(d.gfx_.LastBox.X2, (c.x + w) * k);
        EXPECT_FLOAT_EQ(d.gfx_.LastBox.Y2, h - (c.y + ht) * k);
    }
}

// A size that divides by a scale factor of 0, or that leaves the float range, fails the call,
// which writes nothing, the page's form object included, and moves nothing.
TEST_F(ImportPageTest, PlacementThatFailsWritesNothing) {
    const std::string src =
        Source(OnePage("/MediaBox [0 0 595 842] /Contents 4 0 R", {{4, "STREAM|0 0 m"}}));
    struct Case {
        const char* what;
        float k, w, h;
        int error;
    };
    const Case cases[] = {
        {"natural size at 0", 0, 0, 0, platform::kErrDivisionByZero},
        {"natural size beyond the float range", 1e-36f, 0, 0, platform::kErrOverflow},
        {"a width from the height beyond the float range", 1, 0, 3e38f, platform::kErrOverflow},
        {"a height from the width beyond the float range", -1, -3e38f, 0, platform::kErrOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.Abort();
        const std::string pdf = Write([&] {
            d.SetScale(255, c.k);
            d.SetXY(0.5f, 0.5f);
            const float x = d.geo_.CurrentX, y = d.geo_.CurrentY;
            d.ImportPage(src, 1, 0, 0, c.w, c.h);
            EXPECT_EQ(d.ErrNumber(), c.error);
            EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage");
            EXPECT_EQ(d.geo_.CurrentX, x);
            EXPECT_EQ(d.geo_.CurrentY, y);
        });
        EXPECT_EQ(Form(pdf), "");
        EXPECT_EQ(pdf.find("PDF_1.1"), std::string::npos);
    }
}

TEST_F(ImportPageTest, MediaBoxAwayFromTheOriginIsMovedToIt) {
    const std::string src =
        Source(OnePage("/MediaBox [612 792 100 200] /Contents 4 0 R", {{4, "STREAM|0 0 m"}}));
    const std::string pdf = Write([&] { d.ImportPage(src, 1, 0, 0); });
    const std::string form = Form(pdf);
    EXPECT_NE(form.find("   /BBox [100 200 612 792 ]\n   /Matrix [1 0 0 1 -100 -200]\n"),
              std::string::npos)
        << form;
    EXPECT_NE(pdf.find("1 0 0 -1 0 592 cm"), std::string::npos);
}

}  // namespace
