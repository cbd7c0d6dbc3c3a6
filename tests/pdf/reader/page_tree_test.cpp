// Page trees at scale and object streams under attack, against pdfinfo and qpdf: every page of
// large trees of any shape at a cost linear in the file, one answer for damaged counts whatever
// is asked first, boxes inherited along the walk, boxes beyond single precision refused, and
// object-stream bombs bounded in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>

#include "pdf/core/docwright.h"
#include "pdf/reader/source_document.h"
#include "platform/messages.h"
#include "tests/support/ci_skip.h"
#include "tests/support/heap_peak.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class TreeDocwright : public Docwright {
  public:
    dw::SourceDocument* Current() { return CurrentSource(); }
};

struct PageFacts {
    double width = 0, height = 0;
    int rotate = 0;
};

std::string Tool(const std::string& command) { return testsupport::RunCommand(command).output; }

// pdfinfo's sizes and rotations of pages 1 to `last`, and its page count.
std::vector<PageFacts> PdfInfoPages(const std::string& file, int last, int* count = nullptr) {
    const std::string out =
        Tool("pdfinfo -f 1 -l " + std::to_string(last) + " '" + file + "' 2>/dev/null");
    std::vector<PageFacts> pages;
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    const std::regex size(R"(^Page\s+(\d+) size:\s+([-\d.e+]+) x ([-\d.e+]+) pts)");
    const std::regex rot(R"(^Page\s+(\d+) rot:\s+(-?\d+))");
    while (std::getline(in, line)) {
        if (count && line.rfind("Pages:", 0) == 0) *count = std::stoi(line.substr(6));
        if (std::regex_search(line, m, size)) {
            pages.resize(std::max<std::size_t>(pages.size(), std::stoul(m[1])));
            pages[std::stoul(m[1]) - 1].width = std::stod(m[2]);
            pages[std::stoul(m[1]) - 1].height = std::stod(m[3]);
        }
        if (std::regex_search(line, m, rot) && std::stoul(m[1]) <= pages.size())
            pages[std::stoul(m[1]) - 1].rotate = std::stoi(m[2]);
    }
    return pages;
}

// The pages qpdf finds by walking the tree, as its page list gives them.
int QpdfPageCount(const std::string& file) {
    const std::string out = Tool("qpdf --show-pages '" + file + "' 2>/dev/null");
    const std::regex page(R"((^|\n)page \d+: )");
    return static_cast<int>(std::distance(std::sregex_iterator(out.begin(), out.end(), page),
                                          std::sregex_iterator()));
}

class PageTreeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (Tool("for t in qpdf pdfinfo python3; do command -v $t; done | wc -l").find('3') ==
            std::string::npos)
            return;
        dir_ = new testsupport::TempDir("page-trees");
        const std::string make = "python3 '" + std::string(QORM_FIXTURES) +
                                 "/reader/make_trees.py' '" + dir_->str() + "' 3000 2>&1";
        made_ = testsupport::RunCommand(make).status == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_) QORM_SKIP_UNLESS_CI("qpdf, pdfinfo or python3 is missing");
        ASSERT_TRUE(made_) << "make_trees.py failed";
        platform::SetMessageBackend(std::make_shared<platform::ScriptedMessages>());
    }
    void TearDown() override {
        platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
    }
    static std::string Path(const std::string& name) { return (*dir_ / name).string(); }

    static testsupport::TempDir* dir_;
    static bool made_;
};
testsupport::TempDir* PageTreeTest::dir_ = nullptr;
bool PageTreeTest::made_ = false;

// Every page of 3,000-page trees, flat and as a chain of 750 nodes, with and without object
// streams, asked for in a shuffled order and then imported: each answers as pdfinfo does, and
// the object text read in all stays within a few times the tree's own size (asking for a page
// reads no list from its start).
TEST_F(PageTreeTest, EveryPageOfLargeTreesAnswersAsPdfInfoAtLinearCost) {
    struct Case {
        const char* file;
        const char* plain;  // the same objects without object streams
    };
    for (const Case c : {Case{"flat.pdf", "flat.pdf"}, Case{"chain.pdf", "chain.pdf"},
                         Case{"flat-objstm.pdf", "flat.pdf"},
                         Case{"chain-objstm.pdf", "chain.pdf"}}) {
        SCOPED_TRACE(c.file);
        const std::string src = Path(c.file);
        const auto treeBytes = static_cast<std::int64_t>(fs::file_size(Path(c.plain)));
        int count = 0;
        const std::vector<PageFacts> want = PdfInfoPages(src, 3000, &count);
        ASSERT_EQ(count, 3000);
        ASSERT_EQ(QpdfPageCount(src), 3000);
        ASSERT_EQ(want.size(), 3000u);

        TreeDocwright d;
        ASSERT_EQ(d.GetInfo(src), 3000) << d.ErrDescription();
        std::vector<int> order(3000);
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
        int wrong = 0;
        for (const int p : order) {
            float w = 0, h = 0;
            std::int16_t r = -1;
            ASSERT_TRUE(d.GetInfoPage(src, p, w, h, r)) << p << ": " << d.ErrDescription();
            const PageFacts& f = want[static_cast<std::size_t>(p) - 1];
            if (std::abs(w - f.width) > 0.1 || std::abs(h - f.height) > 0.1 || r != f.rotate) {
                if (++wrong <= 3)
                    ADD_FAILURE() << "page " << p << ": " << w << " x " << h << " rot " << r
                                  << ", pdfinfo " << f.width << " x " << f.height << " rot "
                                  << f.rotate;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LE(d.Current()->TextBytesRead(), 4 * treeBytes);

        const testsupport::TempDir out("page-trees-out");
        TreeDocwright importer;
        importer.BeginDoc((out / "all.pdf").string());
        importer.BeginPage();
        for (const int p : order) importer.ImportPage(src, p, 0, 0, 10, 10);
        EXPECT_EQ(importer.ErrNumber(), 0) << importer.ErrDescription();
        EXPECT_LE(importer.Current()->TextBytesRead(), 4 * treeBytes);
        importer.Abort();
    }
}

// Inner counts that do not match the pages below them: the count is the root's, as pdfinfo
// gives it, and the page that a number gives is the page the walk finds there, as qpdf lists
// them, or none beyond them, whatever was asked before.
TEST_F(PageTreeTest, WrongInnerCountsGiveOneAnswerWhateverIsAskedFirst) {
    struct Step {
        char kind;  // 'c' GetInfo, 'p' GetInfoPage, 'i' ImportPage
        int page;
    };
    struct Order {
        const char* name;
        std::vector<Step> steps;
    };
    const Order orders[] = {
        {"count first", {{'c', 0}, {'p', 1}, {'p', 2}, {'p', 3}, {'p', 4}, {'c', 0}}},
        {"last page first", {{'p', 4}, {'p', 3}, {'p', 2}, {'c', 0}, {'p', 1}, {'c', 0}}},
        {"third page first", {{'p', 3}, {'p', 2}, {'c', 0}, {'p', 4}, {'p', 1}}},
        {"import first", {{'i', 2}, {'p', 3}, {'c', 0}, {'p', 2}, {'p', 1}, {'p', 4}}},
    };
    for (const char* file : {"wrong-counts.pdf", "short-counts.pdf"}) {
        const std::string src = Path(file);
        const int walked = QpdfPageCount(src);
        ASSERT_GT(walked, 0) << file;
        int count = 0;
        const std::vector<PageFacts> want = PdfInfoPages(src, walked, &count);
        ASSERT_EQ(static_cast<int>(want.size()), walked) << file;
        ASSERT_GE(count, walked) << file;
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(file) + ", " + order.name);
            const testsupport::TempDir out("page-trees-out");
            Docwright d;
            d.BeginDoc((out / "out.pdf").string());
            d.BeginPage();
            for (const Step& s : order.steps) {
                if (s.kind == 'c') {
                    EXPECT_EQ(d.GetInfo(src), count);
                } else if (s.kind == 'i') {
                    d.ImportPage(src, s.page, 0, 0);
                    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
                } else {
                    float w = 0;
                    const bool found = d.GetInfoPage(src, s.page, w);
                    EXPECT_EQ(found, s.page <= walked) << "page " << s.page;
                    if (found && s.page <= walked) {
                        EXPECT_EQ(w, want[static_cast<std::size_t>(s.page) - 1].width)
                            << "page " << s.page;
                    }
                }
            }
            d.Abort();
        }
    }
}

// A page without /Parent takes the box and rotation of the node that lists it, as pdfinfo
// does, in GetInfoPage and in import.
TEST_F(PageTreeTest, APageWithoutParentInheritsAlongThePathOfTheWalk) {
    const std::string src = Path("no-parent.pdf");
    const std::vector<PageFacts> want = PdfInfoPages(src, 2);
    ASSERT_EQ(want.size(), 2u);
    ASSERT_EQ(want[1].width, 300);  // the node's box, not the root's
    Docwright d;
    for (int p = 1; p <= 2; ++p) {
        float w = 0, h = 0;
        std::int16_t r = -1;
        ASSERT_TRUE(d.GetInfoPage(src, p, w, h, r)) << p;
        EXPECT_EQ(w, want[p - 1].width) << p;
        EXPECT_EQ(h, want[p - 1].height) << p;
        EXPECT_EQ(r, want[p - 1].rotate) << p;
    }
    const testsupport::TempDir out("page-trees-out");
    const std::string pdf = (out / "out.pdf").string();
    Docwright w;
    w.SetCompression(0, 0, 0);
    w.BeginDoc(pdf);
    w.BeginPage();
    w.ImportPage(src, 2, 0, 0);
    EXPECT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
    w.EndPage();
    w.EndDoc();
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes.find("/BBox [0 0 300 200 ]"), std::string::npos);
    float width = 0;
    std::int16_t rotate = 0;
    float height = 0;
    ASSERT_TRUE(w.GetInfoPage(src, 2, width, height, rotate));
    EXPECT_EQ(rotate, 90);
}

// A page box with a number that single precision cannot hold (pdfinfo shows it as it is) is
// refused as a bad box by GetInfoPage and by ImportPage alike, on the page or inherited; the
// sound page between them is read.
TEST_F(PageTreeTest, BoxesBeyondSinglePrecisionAreRefusedAsBadBoxes) {
    const std::string src = Path("huge-box.pdf");
    const std::vector<PageFacts> want = PdfInfoPages(src, 3);
    ASSERT_EQ(want.size(), 3u);
    ASSERT_GT(want[0].width, FLT_MAX);
    Docwright d;
    const testsupport::TempDir out("page-trees-out");
    d.BeginDoc((out / "out.pdf").string());
    d.BeginPage();
    for (const int p : {1, 3}) {
        SCOPED_TRACE(p);
        float w = -1, h = -1;
        EXPECT_FALSE(d.GetInfoPage(src, p, w, h));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
        EXPECT_EQ(d.ErrSource(), "Docwright.GetInfoPage");
        const std::string refusal = d.ErrDescription();
        EXPECT_NE(refusal.find("MediaBox beyond single precision"), std::string::npos) << refusal;
        d.ImportPage(src, p, 0, 0);
        EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage");
        EXPECT_EQ(d.ErrDescription(), refusal);
    }
    float w = 0;
    EXPECT_TRUE(d.GetInfoPage(src, 2, w));
    EXPECT_EQ(w, want[1].width);
    d.Abort();
}

// Object streams of a 780 KB file each inflate to 255 MiB: a streaming reader (pdfinfo) reads
// its pages; ours counts them too, and refuses each page in its bomb, every time it is asked
// for, in GetInfoPage and ImportPage, within memory far below the bound of 512 MB.
TEST_F(PageTreeTest, ObjectStreamBombsAreRefusedWithinTheirBound) {
    const std::string src = Path("objstm-bomb.pdf");
    ASSERT_LT(fs::file_size(src), 1u << 20);
    int count = 0;
    PdfInfoPages(src, 1, &count);
    ASSERT_EQ(count, 3);
    const testsupport::TempDir out("page-trees-out");
    const testsupport::HeapPeak heap;
    TreeDocwright d;
    EXPECT_EQ(d.GetInfo(src), 3);
    EXPECT_EQ(d.ErrNumber(), 0);
    float w = -1;
    for (int p = 1; p <= 3; ++p) {
        try {
            d.GetInfoPage(src, p, w);
            ADD_FAILURE() << "page " << p << " read";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidData);
            EXPECT_NE(e.description().find("stream decodes to more than"), std::string::npos)
                << e.description();
        }
    }
    EXPECT_EQ(w, -1);
    d.BeginDoc((out / "out.pdf").string());
    d.BeginPage();
    for (int round = 0; round < 2; ++round) {
        for (int p = 1; p <= 3; ++p) {
            d.ImportPage(src, p, 0, 0);
            EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
            EXPECT_NE(d.ErrDescription().find("stream decodes to more than"), std::string::npos)
                << d.ErrDescription();
        }
    }
    // Nothing of the bombs is held.
    EXPECT_EQ(d.Current()->StreamBytesHeld(), 0);
    d.Abort();
    // One stream of a 780 KB file may decode to under 30 MiB.
    EXPECT_LT(heap.Bytes(), std::size_t{64} << 20);
}

}  // namespace
