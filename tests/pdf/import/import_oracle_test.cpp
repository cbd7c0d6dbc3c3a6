// Pages imported from sources made by other programs, checked with qpdf and by rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>

#include "../core/doc_test_support.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

namespace fs = std::filesystem;

class ImportOracle : public doctest::DocTest {
  protected:
    static void SetUpTestSuite() {
        sources_ = fs::temp_directory_path() / ("dwimport_sources_" + std::to_string(getpid()));
        fs::remove_all(sources_);
        const std::string cmd = std::string("sh '") + QORM_FIXTURES + "/import/make.sh' '" +
                                sources_.string() + "' >/dev/null 2>&1";
        made_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(sources_); }
    void SetUp() override {
        DocTest::SetUp();
        ASSERT_TRUE(made_) << "fixture script failed";
    }
    static std::string Source(const std::string& name) { return (sources_ / name).string(); }

    static inline fs::path sources_;
    static inline bool made_ = false;
};

// A gray image read from a binary PGM file.
struct Gray {
    int width = 0, height = 0;
    std::string pixels;
};

Gray ReadPgm(const std::string& path) {
    Gray g;
    const std::string bytes = ReadFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    if (magic != "P5" || maxval != 255) return {};
    g.pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
    if (g.pixels.size() != static_cast<std::size_t>(g.width) * g.height) return {};
    return g;
}

Gray Render(const std::string& pdf, const std::string& prefix) {
    RunTool("pdftoppm -r 72 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>&1");
    return ReadPgm(prefix + ".pgm");
}

struct Rect {
    int left, top, right, bottom;  // pixels, top-down
    bool Holds(int x, int y, int margin) const {
        return x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin;
    }
};

// Pixels outside `skip` whose gray levels differ clearly.
int Differences(const Gray& a, const Gray& b, const Rect& skip) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (skip.Holds(x, y, 2)) continue;
            const int d = static_cast<unsigned char>(a.pixels[y * a.width + x]) -
                          static_cast<unsigned char>(b.pixels[y * b.width + x]);
            if (d > 48 || d < -48) ++n;
        }
    return n;
}

// Squares of two by two pixels whose mean gray levels differ clearly: glyphs drawn turned are
// smoothed onto other pixels than upright ones, but not onto other squares.
int SquareDifferences(const Gray& a, const Gray& b) {
    const auto level = [](const Gray& g, int x, int y) {
        return static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]);
    };
    int n = 0;
    for (int y = 0; y + 1 < a.height; y += 2)
        for (int x = 0; x + 1 < a.width; x += 2) {
            int d = 0;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                d += level(a, x + dx, y + dy) - level(b, x + dx, y + dy);
            if (d > 4 * 48 || d < -4 * 48) ++n;
        }
    return n;
}

TEST_F(ImportOracle, TemplateUnderDrawnContentRendersAsTheSource) {
    // The drawn content: a filled rectangle and a line of text below it.
    const Rect box{300, 400, 420, 500};
    for (const char* name : {"gs.pdf", "objstm.pdf", "linear.pdf", "mutool.pdf", "embedded.pdf",
                             "multi.pdf", "offset.pdf"}) {
        SCOPED_TRACE(name);
        doctest::TestDocwright d;
        const std::string out = Path(std::string("on-") + name);
        d.BeginDoc(out);
        float w = 0, h = 0;
        ASSERT_TRUE(d.GetInfoPage(Source(name), 1, w, h));
        d.SetPaperSize(255, w, h);
        d.BeginPage();
        d.ImportPage(Source(name), 1, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.AppendContent("0 g 300 400 120 60 re f");
        d.SetFont("Arial", 14);
        d.DrawText(305, 490, "ROSSI MARIO");
        d.EndPage();
        d.EndDoc();
        EXPECT_TRUE(QpdfClean(out));

        const Gray source = Render(Source(name), Path("source"));
        const Gray ours = Render(out, Path("ours"));
        ASSERT_GT(source.width, 0);
        ASSERT_EQ(ours.width, source.width);
        ASSERT_EQ(ours.height, source.height);
        EXPECT_LE(Differences(source, ours, box), 10);
        // The drawn rectangle and text are there, over the template.
        EXPECT_EQ(ours.pixels[430 * ours.width + 360], '\0');
        int ink = 0;
        for (int y = 475; y < 495; ++y)
            for (int x = 300; x < 420; ++x)
                ink += static_cast<unsigned char>(ours.pixels[y * ours.width + x]) < 128;
        EXPECT_GT(ink, 60);
        // The template is not blank.
        EXPECT_GT(std::count(ours.pixels.begin(), ours.pixels.end(), '\0'), 120 * 60 + 500);
    }
}

// At a negative scale factor a given width is a negative length in points: the page is drawn
// turned half a turn about the corner it is placed at; at its own size it stays upright.
TEST_F(ImportOracle, ANegativeScaleFactorTurnsAGivenSizeHalfATurn) {
    const std::string source = Source("gs.pdf");
    doctest::TestDocwright d;
    float w = 0, h = 0;
    ASSERT_TRUE(d.GetInfoPage(source, 1, w, h));
    const std::string out = Path("turned.pdf");
    d.BeginDoc(out);
    d.SetPaperSize(255, w, h);
    d.SetScale(255, -1);
    d.BeginPage();
    d.ImportPage(source, 1, -w, -h, w);
    d.BeginPage();
    d.ImportPage(source, 1, 0, 0);
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));

    const Gray theirs = Render(source, Path("source"));
    ASSERT_GT(theirs.width, 0);
    Gray turned = theirs;
    std::reverse(turned.pixels.begin(), turned.pixels.end());
    for (const int page : {1, 2}) {
        SCOPED_TRACE(page);
        RunTool("pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " +
                std::to_string(page) + " -singlefile '" + out + "' '" + Path("ours") + "' 2>&1");
        const Gray ours = ReadPgm(Path("ours.pgm"));
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        EXPECT_EQ(SquareDifferences(page == 1 ? turned : theirs, ours), 0);
        // Not a blank page either way.
        EXPECT_GT(std::count(ours.pixels.begin(), ours.pixels.end(), '\0'), 500);
    }
}

// An encrypted template is refused as the method's own failure, and nothing is drawn.
TEST_F(ImportOracle, EncryptedSourceIsRefused) {
    doctest::TestDocwright d;
    d.BeginDoc(Path("out.pdf"));
    d.BeginPage();
    d.ImportPage(Source("encrypted.pdf"), 1, 0, 0);
    EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage");
    EXPECT_EQ(d.ErrNumber(), 321);
    d.EndPage();
    d.EndDoc();
    EXPECT_EQ(doctest::Count(ReadFile(Path("out.pdf")), "/Subtype /Form"), 0u);
}

// Under protection the copied streams (content, fonts) are encrypted with their new objects'
// keys: the file opens with the password and looks as the unprotected one.
TEST_F(ImportOracle, ProtectedDocumentRendersAsTheUnprotectedOne) {
    for (const char* name : {"embedded.pdf", "multi.pdf", "objstm.pdf"}) {
        SCOPED_TRACE(name);
        Gray pictures[2];
        for (const bool protect : {false, true}) {
            doctest::TestDocwright d;
            const std::string out = Path(protect ? "protected.pdf" : "plain.pdf");
            d.BeginDoc(out);
            if (protect) d.SetProtection(4096 + 4, "proprietario", "utente");
            d.SetPaperSize(255, 595, 842);
            d.BeginPage();
            d.ImportPage(Source(name), 1, 0, 0);
            EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
            d.AppendContent("0 g 300 400 120 60 re f");
            d.EndPage();
            d.EndDoc();
            int status = 0;
            const std::string check =
                RunTool("qpdf --password=utente --check '" + out + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << check;
            EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
            if (protect) {
                EXPECT_NE(check.find("R = 3"), std::string::npos) << check;
                // The copied font programs decrypt with their objects' keys and inflate.
                const std::string bytes = ReadFile(out);
                const std::regex fontFile("/FontFile[23]? (\\d+) 0 R");
                int fonts = 0;
                for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), fontFile);
                     it != std::sregex_iterator(); ++it, ++fonts) {
                    const std::string data =
                        RunTool("qpdf --password=utente --show-object=" + (*it)[1].str() +
                                    " --filtered-stream-data '" + out + "' 2>/dev/null",
                                &status);
                    EXPECT_EQ(status, 0);
                    EXPECT_GT(data.size(), 100u);
                }
                EXPECT_EQ(fonts, std::string(name) == "embedded.pdf" ? 2 : 0);
            }
            RunTool("pdftoppm -r 72 -gray -upw utente -singlefile '" + out + "' '" +
                    Path(protect ? "p" : "u") + "' 2>&1");
            pictures[protect] = ReadPgm(Path(protect ? "p.pgm" : "u.pgm"));
        }
        ASSERT_GT(pictures[0].width, 0);
        ASSERT_EQ(pictures[1].width, pictures[0].width);
        EXPECT_EQ(pictures[1].pixels, pictures[0].pixels);
    }
}

// The form is written once however many pages place it; the header follows the source's
// version upwards only.
TEST_F(ImportOracle, ThousandPagesShareOneFormAndTheHeaderFollowsTheSource) {
    struct Case {
        const char* source;
        int pages;
        const char* header;
    };
    for (const Case c : {Case{"embedded.pdf", 1000, "%PDF-1.5"}, Case{"gs.pdf", 3, "%PDF-1.4"}}) {
        SCOPED_TRACE(c.source);
        doctest::TestDocwright d;
        const std::string out = Path("many.pdf");
        d.BeginDoc(out);
        for (int i = 0; i < c.pages; ++i) {
            d.BeginPage();
            d.ImportPage(Source(c.source), 1, 0, 0);
            d.AppendContent("0 g 10 10 20 20 re f");
            d.EndPage();
        }
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.EndDoc();
        const std::string bytes = ReadFile(out);
        EXPECT_EQ(bytes.substr(0, 8), c.header);
        EXPECT_EQ(doctest::Count(bytes, "/Subtype /Form"), 1u);
        EXPECT_EQ(doctest::Count(bytes, "/FontFile"), c.pages == 1000 ? 2u : 0u);
        EXPECT_TRUE(QpdfClean(out));
        const std::string info = RunTool("pdfinfo '" + out + "' 2>&1");
        const auto at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + at + 6), c.pages) << info;
    }
}

}  // namespace
