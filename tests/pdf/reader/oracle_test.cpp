// GetInfo and GetInfoPage against pdfinfo on sources made by other producers, as made and
// with an incremental update appended by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "pdf/core/docwright.h"

#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// Keeps only the output of the command; its exit status is not checked, so a tool that fails shows
// up later as output the callers' asserts cannot parse.
std::string Run(const std::string& cmd) { return testsupport::RunCommand(cmd).output; }

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Expected {
    std::string title, author, subject;
    int pages = 0;
    std::vector<std::array<double, 3>> sizes;  // width, height, rotation
};

// Asking pdfinfo for pages 1 through 9999 makes it print a size line and a rot line for each page
// as well as the document fields.
Expected PdfInfo(const fs::path& file) {
    Expected e;
    const std::string out = Run("pdfinfo -f 1 -l 9999 '" + file.string() + "' 2>/dev/null");
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    const std::regex size(R"(^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    const std::regex rot(R"(^Page\s+(\d+) rot:\s+(-?\d+))");
    auto field = [&](const char* key, std::string& into) {
        if (line.rfind(key, 0) == 0) {
            // Takes the text after the key with the padding spaces skipped, so "Title:
            // Aggiornato" gives "Aggiornato".
            into = line.substr(line.find_first_not_of(' ', std::string(key).size()));
        }
    };
    while (std::getline(in, line)) {
        field("Title:", e.title);
        field("Author:", e.author);
        field("Subject:", e.subject);
        if (line.rfind("Pages:", 0) == 0) e.pages = std::stoi(line.substr(6));
        if (std::regex_search(line, m, size)) {
            // Page numbers are 1-based: "Page    3 size: 612 x 792 pts" grows the vector to at
            // least three entries and fills index 2.
            e.sizes.resize(std::max<std::size_t>(e.sizes.size(), std::stoul(m[1])));
            e.sizes[std::stoul(m[1]) - 1][0] = std::stod(m[2]);
            e.sizes[std::stoul(m[1]) - 1][1] = std::stod(m[3]);
        }
        // Expects the size line of the same page to have come first and sized the vector; the
        // rotation is kept as a double beside width and height.
        if (std::regex_search(line, m, rot)) e.sizes[std::stoul(m[1]) - 1][2] = std::stod(m[2]);
    }
    return e;
}

// Appends an update: a new information dictionary and a new version of page 1 with another
// MediaBox and rotation, in a classic section whose /Prev is the file's newest section.
void AppendUpdate(const fs::path& file) {
    std::string bytes = Slurp(file);
    // The trailer gives the root to keep and /Size, the first free object number, which the new
    // information dictionary takes.
    const std::string trailer = Run("qpdf --show-object=trailer '" + file.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trailer, m, std::regex(R"(/Root (\d+) 0 R)"))) << trailer;
    const std::string root = m[1];
    ASSERT_TRUE(std::regex_search(trailer, m, std::regex(R"(/Size (\d+))")));
    const int size = std::stoi(m[1]);
    const std::string pages = Run("qpdf --show-pages '" + file.string() + "'");
    ASSERT_TRUE(std::regex_search(pages, m, std::regex(R"(page 1: (\d+) 0 R)")));
    const std::string page1 = m[1];
    // Trailing line ends are stripped so that the last ">>" is the one closing the page
    // dictionary.
    std::string page = Run("qpdf --show-object=" + page1 + " '" + file.string() + "'");
    while (!page.empty() && (page.back() == '\n' || page.back() == '\r')) page.pop_back();
    page = std::regex_replace(page, std::regex(R"(/MediaBox \[[^\]]*\])"),
                              "/MediaBox [ 0 0 500 700 ]");
    // Any existing /Rotate is dropped and /Rotate 180 is put before the closing ">>", so the new
    // page always reads 180 whatever it had before.
    page = std::regex_replace(page, std::regex(R"(/Rotate \d+)"), "");
    page = page.substr(0, page.rfind(">>")) + "/Rotate 180 >>";
    const auto sx = bytes.rfind("startxref");
    // The number after "startxref" (nine characters) is the offset of the newest section, chained
    // below as /Prev; stoll skips the line break before it.
    const long long prev = std::stoll(bytes.substr(sx + 9));
    // Makes sure the first appended object starts on a line of its own.
    if (bytes.back() != '\n') bytes += '\n';
    const auto infoAt = bytes.size();
    bytes += std::to_string(size) +
             " 0 obj\n<< /Title (Aggiornato) /Author (Revisore) "
             "/Subject (Seconda versione) >>\nendobj\n";
    const auto pageAt = bytes.size();
    bytes += page1 + " 0 obj\n" + page + "\nendobj\n";
    const auto xref = bytes.size();
    char entry[64];
    // Three subsections: free object 0, the page's new version and the new dictionary. Each entry
    // is 20 bytes, e.g. offset 12345 gives "0000012345 00000 n\r\n".
    bytes += "xref\n0 1\n0000000000 65535 f\r\n";
    bytes += page1 + " 1\n";
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pageAt);
    bytes += entry;
    bytes += std::to_string(size) + " 1\n";
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", infoAt);
    bytes += entry;
    // /Size is one past the new object, and /Root stays the same.
    bytes += "trailer\n<< /Size " + std::to_string(size + 1) + " /Root " + root + " 0 R /Info " +
             std::to_string(size) + " 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    // Rewrites the whole file in place with the update appended.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class OracleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps runs that happen at the same time from sharing a directory; the
        // path is freed in TearDownTestSuite.
        dir_ =
            new fs::path(fs::temp_directory_path() / ("dw-oracle-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        const std::string make =
            std::string(QORM_FIXTURES) + "/reader/make.sh '" + dir_->string() + "' >/dev/null 2>&1";
        // make.sh builds every fixture into the directory, and a nonzero status stops the suite.
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path* dir_;
};
fs::path* OracleTest::dir_ = nullptr;

void CompareWithPdfInfo(const fs::path& file) {
    const Expected want = PdfInfo(file);
    // A page count of zero means pdfinfo read nothing, and the checks below would index empty
    // sizes.
    ASSERT_GT(want.pages, 0) << file;
    Docwright d;
    std::string title, subject, author;
    // GetInfo returns the page count and fills title, subject and author, in that order of
    // arguments.
    ASSERT_EQ(d.GetInfo(file.string(), title, subject, author), want.pages)
        << file << ": " << d.ErrDescription();
    EXPECT_EQ(title, want.title) << file;
    EXPECT_EQ(author, want.author) << file;
    EXPECT_EQ(subject, want.subject) << file;
    for (int p = 1; p <= want.pages; ++p) {
        float w = 0, h = 0;
        // Starts at -1 so a rotation that is never written fails the check.
        std::int16_t r = -1;
        ASSERT_TRUE(d.GetInfoPage(file.string(), p, w, h, r)) << file << " page " << p;
        // pdfinfo prints the size as it is; ours is rounded down to a tenth.
        EXPECT_NEAR(w, want.sizes[p - 1][0], 0.1) << file << " page " << p;
        EXPECT_NEAR(h, want.sizes[p - 1][1], 0.1) << file << " page " << p;
        // Folds the rotation into 0..359 before comparing, e.g. -90 gives 270 and 450 gives 90.
        EXPECT_EQ((r % 360 + 360) % 360, want.sizes[p - 1][2]) << file << " page " << p;
    }
}

const char* const kSources[] = {
    "gs.pdf",      "objstm.pdf", "linear.pdf",           "linear-objstm.pdf",
    "rotated.pdf", "mutool.pdf", "mutool-compressed.pdf"};

TEST_F(OracleTest, AgreesWithPdfInfo) {
    for (const char* name : kSources) CompareWithPdfInfo(*dir_ / name);
}

TEST_F(OracleTest, AgreesWithPdfInfoAfterAnIncrementalUpdate) {
    for (const char* name : kSources) {
        const fs::path copy = *dir_ / (std::string("updated-") + name);
        fs::copy_file(*dir_ / name, copy, fs::copy_options::overwrite_existing);
        AppendUpdate(copy);
        const Expected want = PdfInfo(copy);
        // Checks that pdfinfo sees the update at all, so a badly written section fails here rather
        // than as a disagreement.
        ASSERT_EQ(want.title, "Aggiornato") << name;
        ASSERT_EQ(want.sizes[0][0], 500) << name;
        CompareWithPdfInfo(copy);
    }
}

TEST_F(OracleTest, EncryptedSourceGivesNoPages) {
    Docwright d;
    const std::string path = (*dir_ / "encrypted.pdf").string();
    // An encrypted source gives no pages, and records its error under GetInfo's name.
    EXPECT_EQ(d.GetInfo(path), 0);
    EXPECT_EQ(d.ErrNumber(), 321);
    EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo");
    EXPECT_FALSE(d.GetInfoPage(path, 1));
}

}  // namespace
