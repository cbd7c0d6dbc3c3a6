// Object streams that fail and object streams that are large: a damaged stream spoils only the
// pages in it, whatever is asked first, and a valid file whose streams decode to far more than
// may be held at once is read whole.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "pdf/core/docwright.h"
#include "pdf/reader/source_document.h"
#include "pdf_builder.h"
#include "tests/support/heap_peak.h"
#include "tests/support/temp_dir.h"

namespace {

using readertest::PdfBuilder;
using readertest::XrefRow;

class StreamDocwright : public Docwright {
  public:
    void ClearError() { err_.LastErrNumber = 0; }
    dw::SourceDocument* Current() { return CurrentSource(); }
};

std::string Write(const testsupport::TempDir& dir, const std::string& name,
                  const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// 31 pages (objects 10 to 40) in three object streams: page 1 alone in stream 100 with 30 KB
// of noise after it, cut short; pages 2-16 in stream 101, pages 17-31 in stream 102. The font
// of every page lies in stream 103, which counting pages never reads.
std::string DamagedStreamSource() {
    PdfBuilder b;
    std::vector<XrefRow> rows;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 10; k <= 40; ++k) kids += std::to_string(k) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count 31 /MediaBox [0 0 300 200] >>");
    const auto page = [](int k) {
        return std::pair{k, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(200 + k) +
                                " 0 R /Resources << /Font << /F1 5 0 R >> >> >>"};
    };
    std::mt19937 rng(54);
    std::string noise;
    for (int i = 0; i < 30000; ++i) noise += static_cast<char>('0' + rng() % 64);
    const std::string damaged =
        readertest::Zlib("10 0 99 0 " + page(10).second + "\n(" + noise + ")\n");
    b.ObjStm(100, {page(10), {99, "(" + noise + ")"}}, 6,
             static_cast<std::int64_t>(damaged.size()) * 6 / 7);
    std::vector<std::pair<int, std::string>> second, third;
    for (int k = 11; k <= 25; ++k) second.push_back(page(k));
    for (int k = 26; k <= 40; ++k) third.push_back(page(k));
    b.ObjStm(101, second);
    b.ObjStm(102, third);
    b.ObjStm(103, {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
    for (int k = 10; k <= 40; ++k)
        b.Stream(200 + k, "",
                 "BT /F1 12 Tf 20 100 Td (Pagina " + std::to_string(k - 9) + ") Tj ET");
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    rows.push_back({5, 2, 103, 0});
    rows.push_back({10, 2, 100, 0});
    rows.push_back({99, 2, 100, 1});
    for (int k = 11; k <= 25; ++k) rows.push_back({k, 2, 101, k - 11});
    for (int k = 26; k <= 40; ++k) rows.push_back({k, 2, 102, k - 26});
    b.StartXref(b.XrefStream(300, rows, "/Size 301 /Root 1 0 R"));
    return b.bytes;
}

// Page 1's stream fails on its own, with its own error, every time and in any order; the pages
// in good streams import and report their size before and after it.
TEST(ObjectStreams, ADamagedStreamSpoilsOnlyItsOwnPagesWhateverIsAskedFirst) {
    const testsupport::TempDir dir("damaged-objstm");
    const std::string src = Write(dir, "manual.pdf", DamagedStreamSource());
    const std::string own = "Inflate failed: compressed data end early in object stream 100";
    struct Order {
        const char* name;
        std::vector<int> pages;
    };
    for (const Order& order : {Order{"page 1 four times first", {1, 1, 1, 1, 2, 31, 1}},
                               Order{"good pages first", {31, 2, 1, 1, 16, 1, 30}}}) {
        StreamDocwright d;
        ASSERT_EQ(d.GetInfo(src), 31) << order.name << ": " << d.ErrDescription();
        EXPECT_EQ(d.ErrNumber(), 0) << order.name;
        d.BeginDoc((dir / "out.pdf").string());
        d.BeginPage();
        for (const int p : order.pages) {
            d.ClearError();
            d.ImportPage(src, p, 0, 0);
            if (p == 1) {
                EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData) << order.name;
                EXPECT_EQ(d.ErrDescription(), "Invalid data: " + own + " - " + src) << order.name;
            } else {
                EXPECT_EQ(d.ErrNumber(), 0)
                    << order.name << ", page " << p << ": " << d.ErrDescription();
            }
            float w = 0, h = 0;
            if (p == 1) {
                try {
                    d.GetInfoPage(src, p, w, h);
                    ADD_FAILURE() << order.name << ": page 1 answered";
                } catch (const platform::RunError& e) {
                    EXPECT_EQ(e.description(), "Invalid data: " + own) << order.name;
                }
            } else {
                EXPECT_TRUE(d.GetInfoPage(src, p, w, h)) << order.name << ", page " << p;
                EXPECT_EQ(w, 300) << order.name;
                EXPECT_EQ(h, 200) << order.name;
            }
        }
        d.EndPage();
        d.EndDoc();
    }
}

// Pages whose objects, in object streams, decode to about 80 times the file: far beyond what
// may be held at once, and beyond any bound of the bytes decoded over the source's life that a
// small hostile file should be held to. Every page is counted and read, and the streams held
// stay within their bound.
TEST(ObjectStreams, StreamsDecodingFarBeyondWhatIsHeldAreReadWithinThatBound) {
    const testsupport::TempDir dir("large-objstm");
    constexpr int kPages = 8000, kPerStream = 100;
    PdfBuilder b;
    std::vector<XrefRow> rows;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(10 + i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                 " /MediaBox [0 0 300 200] >>");
    b.Stream(3, "", "BT /F1 12 Tf 20 100 Td (Pagina) Tj ET");
    std::string steps;
    for (int i = 0; i < 200; ++i) steps += "step " + std::to_string(i % 7) + " of the procedure; ";
    std::int64_t decoded = 0;
    for (int s = 0; s < kPages / kPerStream; ++s) {
        std::vector<std::pair<int, std::string>> objects;
        for (int i = s * kPerStream; i < (s + 1) * kPerStream; ++i) {
            objects.push_back({10 + i,
                               "<< /Type /Page /Parent 2 0 R /Contents 3 0 R /PieceInfo "
                               "<< /Manual << /Private (" +
                                   std::to_string(i) + " " + steps + ") >> >> >>"});
            decoded += static_cast<std::int64_t>(objects.back().second.size());
            rows.push_back({10 + i, 2, 9000 + s, i - s * kPerStream});
        }
        b.ObjStm(9000 + s, objects, 1);
    }
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    b.StartXref(b.XrefStream(9999, rows, "/Size 10000 /Root 1 0 R"));
    const std::string src = Write(dir, "large.pdf", b.bytes);

    StreamDocwright d;
    std::size_t peak = 0;
    {
        const testsupport::HeapPeak heap;
        ASSERT_EQ(d.GetInfo(src), kPages) << d.ErrDescription();
        // The root's count spares GetInfo the walk; the last page's size takes it through every
        // stream.
        float last = 0;
        ASSERT_TRUE(d.GetInfoPage(src, kPages, last));
        EXPECT_EQ(last, 300);
        peak = heap.Bytes();
    }
    const dw::SourceDocument& read = *d.Current();
    ASSERT_GT(decoded, 60 * static_cast<std::int64_t>(b.bytes.size()));
    ASSERT_GT(decoded, read.HeldStreamBound() * 3 / 2);
    EXPECT_LE(read.StreamBytesHeld(), read.HeldStreamBound());
    EXPECT_LT(peak, static_cast<std::size_t>(read.HeldStreamBound() + (8 << 20)));
    d.BeginDoc((dir / "out.pdf").string());
    for (const int p : {1, kPages / 2, kPages}) {
        d.BeginPage();
        d.ImportPage(src, p, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << p << ": " << d.ErrDescription();
        d.EndPage();
    }
    float w = 0;
    EXPECT_TRUE(d.GetInfoPage(src, kPages - 1, w));
    EXPECT_EQ(w, 300);
    d.EndDoc();
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
}

// The start of zlib data: `head` (at most 65535 bytes) as a stored block, not the final one.
std::string StoredHead(const std::string& head) {
    const auto len = static_cast<std::uint16_t>(head.size());
    std::string out = "\x78\x01";
    out += '\0';  // the rest of the byte is padding
    for (const std::uint16_t v : {len, static_cast<std::uint16_t>(~len)}) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    return out + head;
}

// zlib data of `head` (at most 65535 bytes) and then 1 MiB of blanks: the head as a stored block,
// the blanks as raw Deflate data that zlib makes once for every stream.
std::string HeadThenBlanks(const std::string& head) {
    static const std::string blanks = [] {
        const std::string spaces(std::size_t{1} << 20, ' ');
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, spaces.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.data()));
        z.avail_in = static_cast<uInt>(spaces.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }();
    return StoredHead(head) + blanks;
}

// zlib data of `mebibytes` MiB of blanks: a mebibyte compressed after a full flush, which holds
// nothing of what came before and so is written once and repeated, then an empty final block.
std::string ZlibBlanks(int mebibytes) {
    static const std::string mebibyte = [] {
        const std::string spaces(std::size_t{1} << 20, ' ');
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(2 * deflateBound(&z, spaces.size()), '\0');
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        for (int round = 0; round < 2; ++round) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.data()));
            z.avail_in = static_cast<uInt>(spaces.size());
            if (round == 1) z.next_out = reinterpret_cast<Bytef*>(out.data());
            deflate(&z, Z_FULL_FLUSH);
        }
        out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(z.next_out) - out.data()));
        deflateEnd(&z);
        return out;
    }();
    std::string out = "\x78\xDA";
    for (int i = 0; i < mebibytes; ++i) out += mebibyte;
    return out + std::string("\x03\x00", 2);
}

// zlib data of `head` (at most 65535 bytes) and then `mebibytes` MiB of blanks.
std::string HeadThenMebibytes(const std::string& head, int mebibytes) {
    return StoredHead(head) + ZlibBlanks(mebibytes).substr(2);
}

// `nodes` nodes under the root (objects 10 on), each holding `perNode` pages (objects 100 on,
// page i as wide as 100 + i) and lying with them in an object stream of its own that decodes to
// `mebibytes` MiB, blanks after the objects; the root's /Count is `rootCount` as written.
std::string PagesUnderNodes(int nodes, int perNode, const std::string& rootCount, int mebibytes) {
    PdfBuilder b;
    std::vector<XrefRow> rows;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 0; k < nodes; ++k) kids += std::to_string(10 + k) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + rootCount + " >>");
    for (int k = 0; k < nodes; ++k) {
        const int number = 5000 + k, node = 10 + k, first = 100 + k * perNode;
        std::string header, body, pages;
        int index = 0;
        const auto put = [&](int n, const std::string& text) {
            rows.push_back({n, 2, number, index++});
            header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
            body += text + "\n";
        };
        for (int i = first; i < first + perNode; ++i) pages += std::to_string(i) + " 0 R ";
        put(node, "<< /Type /Pages /Parent 2 0 R /Kids [" + pages + "] /Count " +
                      std::to_string(perNode) + " >>");
        for (int i = first; i < first + perNode; ++i)
            put(i, "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /MediaBox [0 0 " +
                       std::to_string(i) + " 100] >>");
        b.Stream(number,
                 "/Type /ObjStm /N " + std::to_string(index) + " /First " +
                     std::to_string(header.size()) + " /Filter /FlateDecode",
                 HeadThenMebibytes(header + body, mebibytes));
    }
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    b.StartXref(b.XrefStream(9000, rows, "/Size 9001 /Root 1 0 R"));
    return b.bytes;
}

// How PagesInTurn lays its file out.
struct InTurn {
    int pages = 0, streams = 0;
    bool countByReference = false;
    bool underANode = false;
    // With underANode: each stream holds an empty node (objects 4500 on) before its pages, and
    // node 4 lists them all before its pages, so that finding the first page decodes every
    // stream.
    bool emptyNodesFirst = false;
    int rootCount = -1;  // the root's /Count where it is not `pages`
    // The streams numbered from the last to the first, so that the first page lies in the
    // stream that is decoded last where kids are told apart stream by stream.
    bool numbersDown = false;
    // The catalogue's XMP packet and its output intent's /S, where it has them (empty where
    // not). With either, the catalogue lies in an object stream, the metadata's /Length in a
    // second and the intents in a third, which nothing but reading the PDF/A mark decodes.
    std::string metadata = {}, intent = {};
    // As only a hostile file has it: the intents' stream's /Length in a chain of this many
    // object streams of 16 MiB of blanks, each stream's /Length in the next.
    int lengthChain = 0;
};

// `pages` pages (objects 100 and on, page i as wide as 100 + i) taken in turn by `streams` object
// streams, as a writer that fills several streams at once lays them out, each stream ending in
// an object of 1 MiB (null and blanks) after its pages; the root counts them with a number, or
// with a reference to one, and holds them itself or in its only kid, node 4.
std::string PagesInTurn(const InTurn& f) {
    const int pages = f.pages, streams = f.streams;
    PdfBuilder b;
    std::vector<XrefRow> rows;
    if (f.metadata.empty() && f.intent.empty()) {
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    } else {
        // Each stream holds 4 KB of other objects after the mark's, as a writer's streams hold
        // many: more than the few bytes that a reading's spent allowance may leave.
        const auto markStream = [&](int number, std::vector<std::pair<int, std::string>> objects,
                                    const std::string& length = "") {
            const int filler = 20 + number - 4900;
            objects.push_back({filler, "(" + std::string(4096, '.') + ")"});
            std::string header, body;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                rows.push_back({objects[i].first, 2, number, static_cast<std::int64_t>(i)});
                header +=
                    std::to_string(objects[i].first) + " " + std::to_string(body.size()) + " ";
                body += objects[i].second + "\n";
            }
            const std::string dict = "/Type /ObjStm /N " + std::to_string(objects.size()) +
                                     " /First " + std::to_string(header.size()) +
                                     " /Filter /FlateDecode";
            const std::string data = readertest::Zlib(header + body);
            if (length.empty())
                b.Stream(number, dict, data);
            else
                b.Obj(number,
                      "<< " + dict + " /Length " + length + " >>\nstream\n" + data + "\nendstream");
        };
        for (int i = 0; i < f.lengthChain; ++i) {
            const std::string next =
                i + 1 < f.lengthChain ? " /Length " + std::to_string(4951 + i) + " 0 R" : "";
            const std::string data = ZlibBlanks(16);
            rows.push_back({4950 + i, 2, 4910 + i, 0});
            b.Obj(4910 + i, "<< /Type /ObjStm /N 0 /First 1 /Filter /FlateDecode" +
                                (next.empty() ? " /Length " + std::to_string(data.size()) : next) +
                                " >>\nstream\n" + data + "\nendstream");
        }
        std::string marks;
        if (!f.metadata.empty()) {
            marks += " /Metadata 10 0 R";
            b.Obj(10, "<< /Type /Metadata /Subtype /XML /Length 11 0 R >>\nstream\n" + f.metadata +
                          "\nendstream");
            markStream(4901, {{11, std::to_string(f.metadata.size())}});
        }
        if (!f.intent.empty()) {
            marks += " /OutputIntents 12 0 R";
            markStream(4902,
                       {{12, "[13 0 R]"},
                        {13, "<< /Type /OutputIntent /S /" + f.intent +
                                 " /OutputConditionIdentifier (sRGB) >>"}},
                       f.lengthChain > 0 ? "4950 0 R" : "");
        }
        markStream(4900, {{1, "<< /Type /Catalog /Pages 2 0 R" + marks + " >>"}});
    }
    const std::string counted = std::to_string(f.rootCount < 0 ? pages : f.rootCount);
    b.Obj(3, counted);
    std::string kids;
    if (f.emptyNodesFirst)
        for (int s = 0; s < streams; ++s) kids += std::to_string(4500 + s) + " 0 R ";
    for (int i = 0; i < pages; ++i) kids += std::to_string(100 + i) + " 0 R ";
    const std::string count = f.countByReference ? "3 0 R" : counted;
    if (f.underANode) {
        b.Obj(4, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + count + " >>");
        kids = "4 0 R";
    }
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + count + " >>");
    for (int s = 0; s < streams; ++s) {
        const int number = 5000 + (f.numbersDown ? streams - 1 - s : s);
        std::string header, body;
        int index = 0;
        const auto put = [&](int n, const std::string& text) {
            rows.push_back({n, 2, number, index++});
            header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
            body += text + "\n";
        };
        if (f.emptyNodesFirst) put(4500 + s, "<< /Type /Pages /Parent 4 0 R /Kids [] /Count 0 >>");
        for (int i = s; i < pages; i += streams)
            put(100 + i, "<< /Type /Page /Parent " + std::string(f.underANode ? "4" : "2") +
                             " 0 R /MediaBox [0 0 " + std::to_string(100 + i) + " 100] >>");
        put(4000 + s, "null");
        b.Stream(number,
                 "/Type /ObjStm /N " + std::to_string(index) + " /First " +
                     std::to_string(header.size()) + " /Filter /FlateDecode",
                 HeadThenBlanks(header + body));
    }
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    b.StartXref(b.XrefStream(9000, rows, "/Size 9001 /Root 1 0 R"));
    return b.bytes;
}

// A valid file whose streams decode to more than may be held, its pages taken in turn by them:
// every page answers whatever was asked before it, the last one first included (then a few in
// each stream's turn, as each page decodes a megabyte), with its count given as a number or as
// a reference, and what is held stays within its bound.
TEST(ObjectStreams, PagesTakenInTurnByStreamsBeyondWhatIsHeldAnswerWhateverIsAskedFirst) {
    const testsupport::TempDir dir("objstm-in-turn");
    constexpr int kPages = 80, kStreams = 40;
    struct Case {
        const char* name;
        bool byReference, lastFirst;
    };
    for (const Case c : {Case{"counted by number, last page first", false, true},
                         Case{"counted by reference, last page first", true, true},
                         Case{"counted by reference, pages in order", true, false}}) {
        SCOPED_TRACE(c.name);
        const std::string src = Write(
            dir, "in-turn.pdf",
            PagesInTurn({.pages = kPages, .streams = kStreams, .countByReference = c.byReference}));
        StreamDocwright d;
        std::vector<int> order = {kPages, 1, kStreams, kStreams + 1, kPages - 1};
        if (!c.lastFirst) {
            order.clear();
            for (int p = 1; p <= kPages; ++p) order.push_back(p);
        }
        for (const int p : order) {
            float w = 0;
            ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p << ": " << d.ErrDescription();
            EXPECT_EQ(w, 99 + p);
        }
        EXPECT_EQ(d.GetInfo(src), kPages);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        const dw::SourceDocument& read = *d.Current();
        ASSERT_GT(std::int64_t{kStreams} << 20, read.HeldStreamBound() * 2);
        EXPECT_LE(read.StreamBytesHeld(), read.HeldStreamBound());
    }
}

// A walk that needs more decoding than one reading allows stops where the allowance ran out,
// with that reading's error, and goes on in the next reading instead of failing for good: the
// page asked for is read then, and pages before it.
TEST(ObjectStreams, AWalkStoppedByAReadingsAllowanceGoesOnInTheNext) {
    const testsupport::TempDir dir("objstm-walk-allowance");
    constexpr int kPages = 80;
    const std::string src = Write(
        dir, "one-each.pdf", PagesInTurn({.pages = kPages, .streams = kPages, .underANode = true}));
    StreamDocwright d;
    ASSERT_EQ(d.GetInfo(src), kPages) << d.ErrDescription();
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    float w = 0;
    try {
        d.GetInfoPage(src, kPages, w);
        ADD_FAILURE() << "the walk took more than one reading allows";
    } catch (const platform::RunError& e) {
        EXPECT_NE(e.description().find("bytes in one reading"), std::string::npos)
            << e.description();
    }
    const dw::SourceDocument& read = *d.Current();
    ASSERT_GT(std::int64_t{kPages} << 20, read.OpeningDecodeBound());
    ASSERT_TRUE(d.GetInfoPage(src, kPages, w)) << d.ErrDescription();
    EXPECT_EQ(w, 99 + kPages);
    for (const int p : {1, 2, kPages / 2, kPages - 1}) {
        ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p << ": " << d.ErrDescription();
        EXPECT_EQ(w, 99 + p);
    }
    EXPECT_LE(read.StreamBytesHeld(), read.HeldStreamBound());
}

// Nine pages and then a node of two pages under the root, each kid in an object stream of its
// own that decodes to 10 MiB, so that the kids told in one reading are pages; the root counts
// ten, as many as its kids.
std::string NinePagesThenANode() {
    PdfBuilder b;
    std::vector<XrefRow> rows;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2,
          "<< /Type /Pages /Kids [100 0 R 101 0 R 102 0 R 103 0 R 104 0 R 105 0 R 106 0 R "
          "107 0 R 108 0 R 10 0 R] /Count 10 >>");
    for (int s = 0; s < 10; ++s) {
        std::vector<std::pair<int, std::string>> objects;
        if (s < 9) {
            objects.push_back({100 + s, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                                            std::to_string(100 + s) + " 100] >>"});
        } else {
            objects.push_back({10,
                               "<< /Type /Pages /Parent 2 0 R /Kids [200 0 R 201 0 R] "
                               "/Count 2 >>"});
            for (const int n : {200, 201})
                objects.push_back({n, "<< /Type /Page /Parent 10 0 R /MediaBox [0 0 300 100] >>"});
        }
        std::string header, body;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            rows.push_back({objects[i].first, 2, 5000 + s, static_cast<std::int64_t>(i)});
            header += std::to_string(objects[i].first) + " " + std::to_string(body.size()) + " ";
            body += objects[i].second + "\n";
        }
        b.Stream(5000 + s,
                 "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                     std::to_string(header.size()) + " /Filter /FlateDecode",
                 HeadThenMebibytes(header + body, 10));
    }
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    b.StartXref(b.XrefStream(9000, rows, "/Size 9001 /Root 1 0 R"));
    return b.bytes;
}

// How PagesAndNodes lays its file out.
struct PagesAndNodes {
    int before = 0, after = 0;  // pages the root lists before and after its nodes
    int nodes = 0, perNode = 0;
    int nodeCount = 0;  // the /Count each node writes
    int rootCount = 0;
};

// A root that lists pages, then nodes, then pages again; page i of the tree (1-based) is as wide
// as 99 + i. The pages the root lists lie in object streams of 66 pages and 5 MiB each, counted
// within one reading; each node lies with its pages in a stream of its own, numbered after
// those, the first node's of 16 MiB, so that one reading's allowance runs out on it, the others'
// of 1 MiB.
std::string RootPagesAndNodes(const PagesAndNodes& f) {
    PdfBuilder b;
    std::vector<XrefRow> rows;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    std::vector<std::pair<int, std::string>> rootPages;  // object, text
    int page = 0;                                         // pages of the tree so far
    const auto pageText = [&](int parent) {
        ++page;
        return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " +
               std::to_string(99 + page) + " 100] >>";
    };
    const auto objectStream = [&](int number, const std::vector<std::pair<int, std::string>>& objs,
                                  int mebibytes) {
        std::string header, body;
        for (std::size_t i = 0; i < objs.size(); ++i) {
            rows.push_back({objs[i].first, 2, number, static_cast<std::int64_t>(i)});
            header += std::to_string(objs[i].first) + " " + std::to_string(body.size()) + " ";
            body += objs[i].second + "\n";
        }
        b.Stream(number,
                 "/Type /ObjStm /N " + std::to_string(objs.size()) + " /First " +
                     std::to_string(header.size()) + " /Filter /FlateDecode",
                 HeadThenMebibytes(header + body, mebibytes));
    };
    const auto rootPage = [&] {
        const int n = 10000 + static_cast<int>(rootPages.size());
        kids += std::to_string(n) + " 0 R ";
        rootPages.push_back({n, pageText(2)});
    };
    for (int i = 0; i < f.before; ++i) rootPage();
    for (int k = 0; k < f.nodes; ++k) {
        const int node = 10 + k, first = 20000 + k * f.perNode;
        kids += std::to_string(node) + " 0 R ";
        std::string pages;
        for (int i = first; i < first + f.perNode; ++i) pages += std::to_string(i) + " 0 R ";
        std::vector<std::pair<int, std::string>> objs = {
            {node, "<< /Type /Pages /Parent 2 0 R /Kids [" + pages + "] /Count " +
                       std::to_string(f.nodeCount) + " >>"}};
        for (int i = first; i < first + f.perNode; ++i) objs.push_back({i, pageText(node)});
        objectStream(6000 + k, objs, k == 0 ? 16 : 1);
    }
    for (int i = 0; i < f.after; ++i) rootPage();
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(f.rootCount) + " >>");
    for (std::size_t at = 0; at < rootPages.size(); at += 66)
        objectStream(5000 + static_cast<int>(at / 66),
                     {rootPages.begin() + static_cast<std::ptrdiff_t>(at),
                      rootPages.begin() + static_cast<std::ptrdiff_t>(
                                              std::min(at + 66, rootPages.size()))},
                     5);
    for (const auto& [n, at] : b.at) rows.push_back({n, 1, at, 0});
    b.StartXref(b.XrefStream(9000, rows, "/Size 30000 /Root 1 0 R"));
    return b.bytes;
}

// Roots whose kids lie in object streams that decode to more than one reading allows (no file
// reaches 300 KB): a reading tells only some of the kids apart, and a kid left may be a page or
// a node of any number of pages, so nothing the reading holds tells the count true. The file is
// refused with an error that names the root's count, the first time and every time after,
// whatever is asked first (tried on two shapes, as the refusal is remembered alike for any):
// GetInfo, GetInfoPage and ImportPage of any page, within the count or beyond it, record the
// same. The shapes: 1,000 pages that the root lists, counted right, short,
// as none and long; ten nodes of 100 pages; 990 pages and ten such nodes, last or in the middle,
// counted 1,500 where the tree holds 1,990, or 1,000 where each node counts one page; nine pages
// and a node of two, counted ten. A root without a count is walked, and the walk's allowance
// refuses it the same way. Where the streams fit one reading, the same trees are counted by
// their pages whatever their root says, and so is a tree whose root's count does not fit 32
// bits. What is held stays within its bound.
TEST(ObjectStreams, ARootWhoseKidsOneReadingCannotTellApartIsRefusedEveryTime) {
    const testsupport::TempDir dir("objstm-root-kids");
    const auto flat = [](int rootCount, int streams) {
        return PagesInTurn({.pages = 1000, .streams = streams, .rootCount = rootCount});
    };
    const auto pagesAndNodes = [](int before, int after, int nodeCount, int rootCount) {
        return RootPagesAndNodes({.before = before,
                                  .after = after,
                                  .nodes = 10,
                                  .perNode = 100,
                                  .nodeCount = nodeCount,
                                  .rootCount = rootCount});
    };
    struct Case {
        std::string name, bytes;
        std::string rootCount;    // as the refusal names it; empty for a tree walked to its end
        int pages;                // what GetInfo answers where the file is read; 0 where refused
        bool everyOrder = false;  // asked first for a page as well as for the count
    };
    const std::vector<Case> cases = {
        {"1000 listed pages counted right", flat(1000, 100), "1000", 0, true},
        {"1000 listed pages counted 500", flat(500, 100), "500", 0},
        {"1000 listed pages counted 0", flat(0, 100), "0", 0},
        {"1000 listed pages counted 1002", flat(1002, 100), "1002", 0},
        {"ten nodes counted 500", PagesUnderNodes(10, 100, "500", 10), "500", 0},
        {"ten nodes counted 5", PagesUnderNodes(10, 100, "5", 10), "5", 0},
        {"ten nodes counted right", PagesUnderNodes(10, 100, "1000", 10), "1000", 0},
        {"ten nodes not counted", PagesUnderNodes(10, 100, "-5", 10), "", 0},
        {"990 pages, then nodes", pagesAndNodes(990, 0, 100, 1500), "1500", 0, true},
        {"nodes amid 990 pages", pagesAndNodes(495, 495, 100, 1500), "1500", 0},
        {"990 pages, then nodes counting one page", pagesAndNodes(990, 0, 1, 1000), "1000", 0},
        {"nine pages, then a node", NinePagesThenANode(), "10", 0},
        {"1000 listed pages in one reading", flat(500, 20), "", 1000},
        {"ten nodes in one reading counted 500", PagesUnderNodes(10, 100, "500", 1), "", 1000},
        {"ten nodes in one reading counted 5", PagesUnderNodes(10, 100, "5", 1), "", 1000},
        {"ten nodes in one reading counted right", PagesUnderNodes(10, 100, "1000", 1), "", 1000},
        {"ten nodes counted beyond 32 bits", PagesUnderNodes(10, 100, "99999999999", 0), "", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 300u << 10);
        const std::string src = Write(dir, "tree.pdf", c.bytes);
        dw::SourceDocument read;
        read.OpenBytes(c.bytes);
        if (c.pages > 0) {
            StreamDocwright d;
            ASSERT_EQ(d.GetInfo(src), c.pages) << d.ErrDescription();
            EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
            for (const int p : {c.pages, 501, 1, 11, 750}) {
                float w = 0;
                ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p << ": " << d.ErrDescription();
                EXPECT_EQ(w, 99 + p) << p;
            }
            EXPECT_LE(d.Current()->StreamBytesHeld(), d.Current()->HeldStreamBound());
            continue;
        }
        const std::string refusal =
            "Invalid data: " +
            (c.rootCount.empty()
                 ? "object and cross-reference streams decode to more than " +
                       std::to_string(read.OpeningDecodeBound()) + " bytes in one reading"
                 : "the page tree's root counts " + c.rootCount +
                       " pages, and its kids' own counts take more decoding than one reading "
                       "allows") +
            " - " + src;
        // Asked first for the count, for a page beyond any count, for the first page.
        for (const int first : c.everyOrder ? std::vector<int>{0, 1501, 1} : std::vector<int>{0}) {
            SCOPED_TRACE("first asked " + std::to_string(first));
            StreamDocwright d;
            d.BeginDoc((dir / "out.pdf").string());
            d.BeginPage();
            for (const int p : {first, 0, 1, 10, 11, 1000, 1001, 1500, 1501, 1990}) {
                d.ClearError();
                float w = -1;
                if (p == 0) {
                    EXPECT_EQ(d.GetInfo(src), 0);
                    EXPECT_EQ(d.ErrSource(), "Docwright.GetInfo");
                } else {
                    EXPECT_FALSE(d.GetInfoPage(src, p, w)) << p;
                    EXPECT_EQ(w, -1) << p;
                }
                EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData) << p;
                EXPECT_EQ(d.ErrDescription(), refusal) << p;
                if (p == 0) continue;
                d.ClearError();
                d.ImportPage(src, p, 0, 0);
                EXPECT_EQ(d.ErrSource(), "Docwright.ImportPage") << p;
                EXPECT_EQ(d.ErrDescription(), refusal) << p;
            }
            d.EndPage();
            d.EndDoc();
        }
    }
    // The shapes are as told: one reading tells every page the root lists before its nodes and
    // none of them, and the nodes' streams fit the reading where the test says so.
    dw::SourceDocument read;
    read.OpenBytes(pagesAndNodes(990, 0, 100, 1500));
    const std::int64_t listed = (990 + 65) / 66 * (5 << 20);
    EXPECT_LT(listed, read.OpeningDecodeBound());
    EXPECT_GT(listed + (16 << 20), read.OpeningDecodeBound());
    read.OpenBytes(flat(1000, 100));
    EXPECT_GT(std::int64_t{100} << 20, read.OpeningDecodeBound());
    EXPECT_LT(std::int64_t{20} << 20, read.OpeningDecodeBound());
    read.OpenBytes(PagesUnderNodes(10, 100, "1000", 10));
    EXPECT_GT(std::int64_t{100} << 20, read.OpeningDecodeBound());
    EXPECT_LT(std::int64_t{10} << 20, read.OpeningDecodeBound());
}

// A PDF/A file whose 100 pages lie under a node that lists an empty node in each of 100 streams
// before them, the streams decoding to more than one reading allows, its catalogue, its
// metadata's /Length and its output intent each in an object stream of its own: the page tree
// spends the reading's allowance before its first page and the mark is read, yet the mark is
// read whole, the file is kept and says whether it is PDF/A.
TEST(ObjectStreams, APdfAMarkInObjectStreamsIsReadAfterThePageTreeSpentTheAllowance) {
    const testsupport::TempDir dir("objstm-pdfa-mark");
    constexpr int kPages = 100;
    const std::string pdfa =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'><pdfaid:part>1</pdfaid:part>"
        "<pdfaid:conformance>B</pdfaid:conformance></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    const std::string plain =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'/></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    struct Case {
        const char* name;
        std::string metadata, intent;
        bool pdfa;
    };
    const std::vector<Case> cases = {
        {"metadata names PDF/A", pdfa, "", true},
        {"output intent for PDF/A", "", "GTS_PDFA1", true},
        {"both", pdfa, "GTS_PDFA1", true},
        {"plain metadata, output intent for PDF/X", plain, "GTS_PDFX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = PagesInTurn({.pages = kPages,
                                               .streams = kPages,
                                               .underANode = true,
                                               .emptyNodesFirst = true,
                                               .metadata = c.metadata,
                                               .intent = c.intent});
        const std::string src = Write(dir, "pdfa.pdf", bytes);
        StreamDocwright d;
        std::string title, subject, author;
        bool encrypted = false, isPdfA = !c.pdfa;
        ASSERT_EQ(d.GetInfo(src, title, subject, author, encrypted, isPdfA), kPages)
            << d.ErrDescription();
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        EXPECT_EQ(isPdfA, c.pdfa);
        const dw::SourceDocument& read = *d.Current();
        ASSERT_GT(std::int64_t{kPages} << 20, read.OpeningDecodeBound());
        ASSERT_TRUE(read.SourcePages.empty()) << "the tree did not spend the reading's allowance";
        // Kept, and asked again it answers the same.
        isPdfA = !c.pdfa;
        EXPECT_EQ(d.GetInfo(src, title, subject, author, encrypted, isPdfA), kPages);
        EXPECT_EQ(isPdfA, c.pdfa);
        for (const int p : {kPages, 1}) {
            float w = 0;
            ASSERT_TRUE(d.GetInfoPage(src, p, w)) << p << ": " << d.ErrDescription();
            EXPECT_EQ(w, 99 + p) << p;
        }
        EXPECT_LE(read.StreamBytesHeld(), read.HeldStreamBound());
    }
}

// The mark's allowance is a bound all the same: a catalogue whose intents' stream takes its
// /Length from a chain of object streams that decode to more than it, read after a page tree that
// spent the reading's own, fails the reading with what was exceeded, holding no more than its
// bound of streams.
TEST(ObjectStreams, APdfAMarkThatDecodesToMoreThanItsAllowanceFailsWithinIt) {
    const testsupport::TempDir dir("objstm-pdfa-bomb");
    constexpr int kPages = 100, kChain = 8;
    const std::string bytes = PagesInTurn({.pages = kPages,
                                           .streams = kPages,
                                           .underANode = true,
                                           .emptyNodesFirst = true,
                                           .intent = "GTS_PDFA1",
                                           .lengthChain = kChain});
    dw::SourceDocument read;
    read.OpenBytes(bytes);
    ASSERT_GT(std::int64_t{kChain} << 24, read.MarkDecodeBound());
    ASSERT_GT(std::int64_t{kPages} << 20, read.OpeningDecodeBound());
    const std::string exceeded = "object streams read for the PDF/A mark decode to more than " +
                                 std::to_string(read.MarkDecodeBound()) + " bytes in one reading";
    const std::string src = Write(dir, "pdfa-bomb.pdf", bytes);
    StreamDocwright d;
    EXPECT_EQ(d.GetInfo(src), 0);
    EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidData);
    EXPECT_EQ(d.ErrDescription(), "Invalid data: " + exceeded + " - " + src);
    // The same steps on the source itself: the tree keeps its count, the mark fails.
    std::int32_t root = 0, info = 0;
    read.ReadXref(read.FindStartXref(), root, info);
    read.ReadCatalogue(root);
    EXPECT_EQ(read.SourcePageCount(), kPages);
    ASSERT_TRUE(read.SourcePages.empty()) << "the tree did not spend the reading's allowance";
    try {
        read.ReadPdfAMark(root);
        ADD_FAILURE() << "the mark was read";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.description(), "Invalid data: " + exceeded);
    }
    EXPECT_LE(read.StreamBytesHeld(), read.HeldStreamBound());
}

}  // namespace
