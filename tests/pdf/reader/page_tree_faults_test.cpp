// Page trees that break a rule: more pages than a source may have, loops, nodes reached twice and
// trees whose counts do not say what they hold. A fault spoils what lies beyond it, never the
// pages found before it, and every question about a source gets one answer whatever was asked
// before it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"
#include "pdf_builder.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "tests/support/temp_dir.h"

namespace {

using readertest::PdfBuilder;

constexpr const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

std::string Ref(int n) {
    return std::to_string(n) + " 0 R";
}

// A page as wide as its number says, so that a page found in the wrong place shows.
std::string PageOf(int parent, int width) {
    return "<< /Type /Page /Parent " + Ref(parent) + " /MediaBox [0 0 " + std::to_string(width) +
           " 100] >>";
}

std::string Node(int parent, const std::string& kids, const std::string& count) {
    return "<< /Type /Pages" + (parent ? " /Parent " + Ref(parent) : std::string()) + " /Kids [" +
           kids + "]" + (count.empty() ? "" : " /Count " + count) + " >>";
}

std::string Finish(PdfBuilder& b) {
    const int size = b.at.rbegin()->first + 1;
    b.StartXref(b.ClassicAll("<< /Size " + std::to_string(size) + " /Root 1 0 R >>"));
    return b.bytes;
}

int WidthOf(int page) {
    return 100 + page % 400;
}

// `pages` pages of widths WidthOf(1), WidthOf(2), ...: all in the root's /Kids (`perNode` 0), or
// in nodes of `perNode` pages under the root. `rootCount` is the root's /Count as written (empty
// for none).
std::string ManyPages(int pages, int perNode, const std::string& rootCount) {
    PdfBuilder b;
    b.Obj(1, kCatalog);
    const int nodes = perNode ? (pages + perNode - 1) / perNode : 0;
    const int firstPage = 3 + nodes;
    std::string rootKids;
    if (perNode) {
        for (int k = 0; k < nodes; ++k) {
            std::string kids;
            const int last = std::min(pages, (k + 1) * perNode);
            for (int p = k * perNode; p < last; ++p) kids += Ref(firstPage + p) + " ";
            b.Obj(3 + k, Node(2, kids, std::to_string(last - k * perNode)));
            rootKids += Ref(3 + k) + " ";
        }
    } else {
        for (int p = 0; p < pages; ++p) rootKids += Ref(firstPage + p) + " ";
    }
    b.Obj(2, Node(0, rootKids, rootCount));
    for (int p = 0; p < pages; ++p)
        b.Obj(firstPage + p, PageOf(perNode ? 3 + p / perNode : 2, WidthOf(p + 1)));
    return Finish(b);
}

// The error properties keep the last error recorded, and a call that succeeds leaves them as
// they were: a test that reads what one call recorded clears them before it.
class ClearableDocwright : public Docwright {
  public:
    void ClearErrors() { err_ = {}; }
};

class PageTreeFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetMessageBackend(std::make_shared<platform::ScriptedMessages>());
    }
    void TearDown() override {
        platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    testsupport::TempDir dir_{"page-tree-faults"};
};

// A source of more than 32,767 pages keeps its first 32,767 and records the overflow, whether
// the pages are counted by the tree's counts or found by walking it.
TEST_F(PageTreeFaultTest, PagesBeyondTheLimitAreCutAndTheOverflowRecorded) {
    struct Case {
        const char* name;
        int perNode;
        std::string rootCount;
    };
    const Case cases[] = {
        {"flat, counted", 0, "40000"},
        {"flat, no count", 0, ""},
        {"in nodes, counted", 250, "40000"},
        {"in nodes, root count wrong", 250, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = Write("many.pdf", ManyPages(40000, c.perNode, c.rootCount));
        ClearableDocwright d;
        EXPECT_EQ(d.GetInfo(src), 32767);
        EXPECT_EQ(d.ErrNumber(), platform::kErrOverflow);
        EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo");
        for (const int page : {32767, 1, 20000}) {
            float w = 0;
            ASSERT_TRUE(d.GetInfoPage(src, page, w)) << page;
            EXPECT_EQ(w, WidthOf(page)) << page;
        }
        float w = -1;
        EXPECT_FALSE(d.GetInfoPage(src, 32768, w));
        EXPECT_EQ(w, -1);
        const testsupport::TempDir out("page-tree-faults-out");
        d.BeginDoc((out / "out.pdf").string());
        d.BeginPage();
        d.ClearErrors();
        d.ImportPage(src, 32767, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        EXPECT_EQ(d.GetInfo(src), 32767);  // from the cache, the same
        d.Abort();
    }
}

// Only a node met again on the path from the root is a loop: the walk ends there and the pages
// found before it stay, as the error says, recorded by GetInfo where it walked the whole tree to
// count it, else raised for each page beyond the loop. A node reached twice otherwise (named
// twice in one /Kids, or under two parents) gives its pages twice, as pdfinfo, qpdf and mutool
// read them.
TEST_F(PageTreeFaultTest, LoopsEndTheWalkAndNodesReachedTwiceGiveTheirPagesTwice) {
    struct Case {
        const char* name;
        std::map<int, std::string> objects;
        int count;                // as GetInfo says
        std::vector<int> widths;  // of the pages read
        bool loops;
    };
    const std::string loopBelowPageOne = Node(2, "5 0 R 2 0 R", "2");
    const std::vector<Case> cases = {
        {"loop below the first page, counted",
         {{2, Node(0, "3 0 R 4 0 R 6 0 R", "4")},
          {3, PageOf(2, 100)},
          {4, loopBelowPageOne},
          {5, PageOf(4, 200)},
          {6, PageOf(2, 300)}},
         4,
         {100, 200},
         true},
        {"loop below the first page, not counted",
         {{2, Node(0, "3 0 R 4 0 R 6 0 R", "")},
          {3, PageOf(2, 100)},
          {4, loopBelowPageOne},
          {5, PageOf(4, 200)},
          {6, PageOf(2, 300)}},
         2,
         {100, 200},
         true},
        {"root naming itself after a page",
         {{2, Node(0, "3 0 R 2 0 R", "2")}, {3, PageOf(2, 100)}},
         1,
         {100},
         true},
        {"node named twice",
         {{2, Node(0, "4 0 R 4 0 R", "4")},
          {4, Node(2, "5 0 R 6 0 R", "2")},
          {5, PageOf(4, 100)},
          {6, PageOf(4, 200)}},
         4,
         {100, 200, 100, 200},
         false},
        {"node under two parents",
         {{2, Node(0, "3 0 R 4 0 R", "4")},
          {3, Node(2, "7 0 R", "2")},
          {4, Node(2, "7 0 R", "2")},
          {7, Node(3, "5 0 R 6 0 R", "2")},
          {5, PageOf(7, 100)},
          {6, PageOf(7, 200)}},
         4,
         {100, 200, 100, 200},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        b.Obj(1, kCatalog);
        for (const auto& [n, body] : c.objects) b.Obj(n, body);
        const std::string src = Write("tree.pdf", Finish(b));
        const int found = static_cast<int>(c.widths.size());
        ClearableDocwright d;
        EXPECT_EQ(d.GetInfo(src), c.count);
        if (c.loops && c.count == found) {
            EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
            EXPECT_NE(d.ErrDescription().find("page tree loops"), std::string::npos)
                << d.ErrDescription();
        } else {
            EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        }
        for (int p = 1; p <= c.count; ++p) {
            float w = 0;
            if (p <= found) {
                ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p;
                EXPECT_EQ(w, c.widths[static_cast<std::size_t>(p) - 1]) << p;
                continue;
            }
            try {
                d.GetInfoPage(src, p, w);
                ADD_FAILURE() << "page " << p << " beyond the loop was read";
            } catch (const platform::RunError& e) {
                EXPECT_NE(std::string(e.what()).find("page tree loops"), std::string::npos)
                    << e.what();
            }
        }
        const testsupport::TempDir out("page-tree-faults-out");
        d.BeginDoc((out / "out.pdf").string());
        d.BeginPage();
        d.ClearErrors();
        d.ImportPage(src, found, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        if (found < c.count) {
            d.ImportPage(src, found + 1, 0, 0);
            EXPECT_NE(d.ErrDescription().find("page tree loops"), std::string::npos)
                << d.ErrDescription();
        }
        d.Abort();
    }
}

// A chain of nodes each naming the next twice reaches its bottom 2^40 times: the walk stops long
// before, keeping what it found, with a page at the bottom and without one.
TEST_F(PageTreeFaultTest, ATreeThatDoublesAtEveryLevelIsBounded) {
    for (const bool pageAtTheBottom : {true, false}) {
        SCOPED_TRACE(pageAtTheBottom ? "a page at the bottom" : "nothing at the bottom");
        PdfBuilder b;
        b.Obj(1, kCatalog);
        constexpr int kLevels = 40;
        for (int level = 0; level < kLevels; ++level) {
            const int self = 2 + level, next = self + 1;
            const std::string kids = level + 1 < kLevels
                                         ? Ref(next) + " " + Ref(next)
                                         : (pageAtTheBottom ? Ref(2 + kLevels) : std::string());
            b.Obj(self, Node(level ? self - 1 : 0, kids, ""));
        }
        b.Obj(2 + kLevels, PageOf(1 + kLevels, 123));
        const std::string src = Write("doubling.pdf", Finish(b));
        Docwright d;
        const std::int32_t pages = d.GetInfo(src);
        EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData) << d.ErrDescription();
        if (pageAtTheBottom) {
            EXPECT_GT(pages, 1000);
            EXPECT_LE(pages, 32767);
            float w = 0;
            EXPECT_TRUE(d.GetInfoPage(src, pages, w));
            EXPECT_EQ(w, 123);
        } else {
            EXPECT_EQ(pages, 0);
        }
    }
}

// A root /Count that its kids' own counts (1 for a page, a node's /Count) do not add up to is not
// taken: the tree is walked and counted as it is, so that a count too large gives no pages that
// are not there and one too small hides none, with the pages stored directly, in object streams
// or written in the array.
TEST_F(PageTreeFaultTest, ARootCountItsKidsDoNotAddUpToIsNotTaken) {
    struct Case {
        const char* name;
        std::map<int, std::string> objects;  // objects 10 and above go in an object stream
        std::vector<int> widths;             // of the pages the tree holds, in order
    };
    const std::vector<Case> cases = {
        {"three counted over one page", {{2, Node(0, "3 0 R", "3")}, {3, PageOf(2, 100)}}, {100}},
        {"one counted over a node of three pages",
         {{2, Node(0, "3 0 R", "1")},
          {3, Node(2, "4 0 R 5 0 R 6 0 R", "3")},
          {4, PageOf(3, 100)},
          {5, PageOf(3, 200)},
          {6, PageOf(3, 300)}},
         {100, 200, 300}},
        {"five counted over a page and one written in the array",
         {{2, Node(0, "3 0 R << /Type /Page /MediaBox [0 0 200 100] >>", "5")},
          {3, PageOf(2, 100)}},
         {100, 200}},
        {"a count beyond 32 bits over two pages",
         {{2, Node(0, "3 0 R 4 0 R", "99999999999")}, {3, PageOf(2, 100)}, {4, PageOf(2, 200)}},
         {100, 200}},
        {"one counted over a node that counts beyond 32 bits",
         {{2, Node(0, "3 0 R", "1")}, {3, Node(2, "4 0 R", "99999999999")}, {4, PageOf(3, 100)}},
         {100}},
        {"four counted over two pages in an object stream",
         {{2, Node(0, "10 0 R 11 0 R", "4")}, {10, PageOf(2, 100)}, {11, PageOf(2, 200)}},
         {100, 200}},
        {"two counted over a page and a node of two in an object stream",
         {{2, Node(0, "3 0 R 10 0 R", "2")},
          {3, PageOf(2, 100)},
          {10, Node(2, "11 0 R 12 0 R", "2")},
          {11, PageOf(10, 200)},
          {12, PageOf(10, 300)}},
         {100, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        std::vector<readertest::XrefRow> rows;
        std::vector<std::pair<int, std::string>> packed;
        b.Obj(1, kCatalog);
        for (const auto& [n, body] : c.objects) {
            if (n < 10) {
                b.Obj(n, body);
            } else {
                rows.push_back({n, 2, 9, static_cast<std::int64_t>(packed.size())});
                packed.emplace_back(n, body);
            }
        }
        if (!packed.empty()) b.ObjStm(9, packed);
        for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
        b.StartXref(b.XrefStream(20, rows, "/Size 21 /Root 1 0 R"));
        const std::string src = Write("lying.pdf", b.bytes);
        const int count = static_cast<int>(c.widths.size());

        ClearableDocwright d;
        EXPECT_EQ(d.GetInfo(src), count);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        for (int p = 1; p <= count; ++p) {
            float w = 0;
            ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p << ": " << d.ErrDescription();
            EXPECT_EQ(w, c.widths[static_cast<std::size_t>(p) - 1]) << p;
        }
        float w = -1;
        EXPECT_FALSE(d.GetInfoPage(src, count + 1, w));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        const testsupport::TempDir out("page-tree-faults-out");
        d.BeginDoc((out / "out.pdf").string());
        d.BeginPage();
        d.ImportPage(src, count, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.Abort();
    }
}

// What a caller can learn of one page: found or not, its width, or the error that refused it;
// and what importing it recorded.
struct PageAnswer {
    std::string info, import;
    bool operator==(const PageAnswer&) const = default;
};

// Damaged trees answer each question the same whatever was asked first: the count stays what
// GetInfo first said, and a page number always names the same page, or fails the same way. The
// root's count is taken where its kids' own counts add up to it; a page within it that the tree
// does not hold is refused with an error that names it, by GetInfoPage as by ImportPage.
TEST_F(PageTreeFaultTest, ADamagedTreeGivesOneAnswerWhateverIsAskedFirst) {
    struct Case {
        const char* name;
        std::map<int, std::string> objects;
        int count;        // as GetInfo says
        int missing = 0;  // a page within the count that the tree does not hold
    };
    const std::vector<Case> cases = {
        {"counts that disagree below the root",
         {{2, Node(0, "3 0 R 5 0 R", "3")},
          {3, Node(2, "4 0 R", "2")},
          {4, PageOf(3, 100)},
          {5, PageOf(2, 200)}},
         3,
         3},
        {"a root count too small for its kids",
         {{2, Node(0, "3 0 R 4 0 R 5 0 R", "2")},
          {3, PageOf(2, 100)},
          {4, PageOf(2, 200)},
          {5, PageOf(2, 300)}},
         3},
        {"a node counted as one page",
         {{2, Node(0, "3 0 R 4 0 R 7 0 R", "3")},
          {3, PageOf(2, 100)},
          {4, Node(2, "5 0 R 6 0 R", "2")},
          {5, PageOf(4, 200)},
          {6, PageOf(4, 300)},
          {7, PageOf(2, 400)}},
         4},
        {"a kid that is no page",
         {{2, Node(0, "3 0 R 4 0 R 5 0 R", "3")},
          {3, PageOf(2, 100)},
          {4, "(no page)"},
          {5, PageOf(2, 300)}},
         2},
        {"a kid whose entry points at another object",
         {{2, Node(0, "3 0 R 4 0 R 5 0 R", "3")},
          {3, PageOf(2, 100)},
          {4, PageOf(2, 200)},
          {5, PageOf(2, 300)}},
         3},
        {"a loop below a counted node",
         {{2, Node(0, "3 0 R 4 0 R 5 0 R", "3")},
          {3, PageOf(2, 100)},
          {4, Node(2, "2 0 R", "1")},
          {5, PageOf(2, 300)}},
         3},
        {"a loop the walk shows",
         {{2, Node(0, "3 0 R 4 0 R 6 0 R", "")},
          {3, PageOf(2, 100)},
          {4, Node(2, "5 0 R 2 0 R", "2")},
          {5, PageOf(4, 200)},
          {6, PageOf(2, 300)}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        b.Obj(1, kCatalog);
        for (const auto& [n, body] : c.objects) b.Obj(n, body);
        std::string bytes = Finish(b);
        if (std::string(c.name).find("another object") != std::string::npos) {
            // Object 4's entry names object 3's offset.
            const std::string right = std::to_string(b.at[4]);
            const std::string wrong = std::to_string(b.at[3]);
            const std::string entry = std::string(10 - right.size(), '0') + right + " 00000 n";
            bytes.replace(bytes.rfind(entry), 10, std::string(10 - wrong.size(), '0') + wrong);
        }
        const std::string src = Write("damaged.pdf", bytes);
        const int last = c.count + 1;  // one beyond the count

        // Asks the questions in `order` ('c' the count, 'p' a page's size, 'i' its import) on a
        // fresh object, and gives the count and every page's answers.
        const auto ask = [&](const std::vector<std::pair<char, int>>& order) {
            const testsupport::TempDir out("page-tree-faults-out");
            ClearableDocwright d;
            d.BeginDoc((out / "out.pdf").string());
            d.BeginPage();
            std::vector<int> counts;
            std::map<int, PageAnswer> pages;
            for (const auto& [kind, page] : order) {
                if (kind == 'c') {
                    counts.push_back(d.GetInfo(src));
                } else if (kind == 'p') {
                    float w = 0;
                    d.ClearErrors();
                    try {
                        // With what GetInfoPage recorded itself (not the count it asked for).
                        pages[page].info = d.GetInfoPage(src, page, w)
                                               ? "width " + std::to_string(w)
                                           : d.ErrSource() == "Docwright.GetInfoPage"
                                               ? "no page: " + std::to_string(d.ErrNumber()) + " " +
                                                     d.ErrDescription()
                                               : std::string("no page");
                    } catch (const platform::RunError& e) {
                        pages[page].info = "error " + std::string(e.what());
                    }
                } else {
                    d.ClearErrors();
                    d.ImportPage(src, page, 0, 0);
                    pages[page].import = std::to_string(d.ErrNumber()) + " " + d.ErrDescription();
                }
            }
            counts.push_back(d.GetInfo(src));
            d.Abort();
            return std::make_pair(counts, pages);
        };
        // The reference: the count, then each page in turn, then each import.
        std::vector<std::pair<char, int>> first = {{'c', 0}};
        for (int p = 1; p <= last; ++p) first.emplace_back('p', p);
        for (int p = 1; p <= last; ++p) first.emplace_back('i', p);
        const auto want = ask(first);
        ASSERT_EQ(want.first.front(), c.count);
        EXPECT_EQ(want.first.back(), c.count);
        EXPECT_EQ(want.second.at(1).info, "width 100.000000");
        // Beyond the count there is no page, and nothing to report.
        EXPECT_EQ(want.second.at(last).info, "no page");
        if (c.missing) {
            const std::string refusal = "Invalid data: page " + std::to_string(c.missing) +
                                        " is not in the page tree, which counts " +
                                        std::to_string(c.count) + " - " + src;
            EXPECT_EQ(want.second.at(c.missing).info, "no page: 2000 " + refusal);
            EXPECT_EQ(want.second.at(c.missing).import, "2000 " + refusal);
        }

        // Every page asked first, by size or by import; then the rest backwards.
        for (int start = 1; start <= last; ++start) {
            for (const char kind : {'p', 'i'}) {
                SCOPED_TRACE(std::string(1, kind) + std::to_string(start) + " first");
                std::vector<std::pair<char, int>> order = {{kind, start}};
                for (int p = last; p >= 1; --p) {
                    if (p != start || kind != 'p') order.emplace_back('p', p);
                    if (p != start || kind != 'i') order.emplace_back('i', p);
                }
                order.emplace_back('c', 0);
                const auto got = ask(order);
                for (const int n : got.first) EXPECT_EQ(n, c.count);
                for (int p = 1; p <= last; ++p) {
                    EXPECT_EQ(got.second.at(p).info, want.second.at(p).info) << "page " << p;
                    EXPECT_EQ(got.second.at(p).import, want.second.at(p).import) << "page " << p;
                }
            }
        }
    }
}

}  // namespace
