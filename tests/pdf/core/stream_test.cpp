/*
 * Tests WriteStream byte for byte. For each combination of data, filter, Length1 value and kind,
 * it compares what the call appended from /Length onward with a fixed expectation. It also checks
 * that the filter name "none" bypasses the filters set through SetCompression, how SetCompression
 * splits its packed arguments, and the whole object that WriteStreamObject writes.
 */
#include <gtest/gtest.h>

#include "doc_test_support.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::TestDocwright;

class StreamTest : public doctest::DocTest {};

// One WriteStream call: its inputs and the exact bytes it must append.
struct StreamCase {
    const char* name;
    std::string data;
    std::string filter;
    std::int32_t length1;
    int kind;
    std::string written;  // everything after the dictionary head
};

TEST_F(StreamTest, Layout) {
    // An empty stream drops the caller's filter, and a Length1 of zero or less is left out.
    // "/DCTDecode " is written inside an array while "/FlateDecode" is written bare. The newline
    // before endstream is never counted in /Length.
    const StreamCase cases[] = {
        {"no filter", "q Q", "", 0, 0, "/Length 3 >>\rstream\nq Q\nendstream\n"},
        {"empty", "", "", 0, 0, "/Length 0 >>\rstream\nendstream\n"},
        {"empty keeps no caller filter", "", "/DCTDecode ", 0, 1,
         "/Length 0 >>\rstream\nendstream\n"},
        {"one byte", "x", "", 0, 0, "/Length 1 >>\rstream\nx\nendstream\n"},
        {"binary", std::string("\0\r\n\xFF", 4), "", 0, 2,
         std::string("/Length 4 >>\rstream\n\0\r\n\xFF\nendstream\n", 35)},
        {"length1", "abcd", "", 4, 2, "/Length1 4\n/Length 4 >>\rstream\nabcd\nendstream\n"},
        {"length1 zero or less", "abcd", "", -1, 2, "/Length 4 >>\rstream\nabcd\nendstream\n"},
        {"jpeg", "JPEG", "/DCTDecode ", 0, 1,
         "/Filter [/DCTDecode ]\n/Length 4 >>\rstream\nJPEG\nendstream\n"},
        {"png", "PNG", "/FlateDecode", 0, 1,
         "/Filter /FlateDecode\n/Length 3 >>\rstream\nPNG\nendstream\n"},
        {"none", "<x/>", "none", 0, 0, "/Length 4 >>\rstream\n<x/>\nendstream\n"},
        {"other kind", "q", "", 0, 7, "/Length 1 >>\rstream\nq\nendstream\n"},
    };
    for (const auto& c : cases) {
        TestDocwright d;
        const std::string path = Path("s.pdf");
        d.BeginDoc(path);
        const auto start = d.out_.File.Position();
        std::string data = c.data;
        d.WriteStream(data, 0, c.filter, c.length1, c.kind);
        const auto end = d.out_.File.Position();
        // Only the bytes between the two file positions are compared, which leaves out everything
        // BeginDoc wrote.
        const std::string pdf = d.WrittenSoFar();
        EXPECT_EQ(
            pdf.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
            c.written)
            << c.name;
    }
}

TEST_F(StreamTest, NoneKeepsEveryStageOff) {
    // "none" with filters chosen for text streams: the data stays as given and no filter is named.
    TestDocwright d;
    d.BeginDoc(Path("n.pdf"));
    d.SetCompression(2 + 8 + 16);
    const auto start = d.out_.File.Position();
    std::string data = "abc";
    // Kind 0 with the filter "none" must come out exactly like the unfiltered case.
    d.WriteStream(data, 0, "none", 0, 0);
    const auto end = d.out_.File.Position();
    EXPECT_EQ(d.WrittenSoFar()
                  .substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
              "/Length 3 >>\rstream\nabc\nendstream\n");
}

TEST_F(StreamTest, SetCompressionSplitsFiltersAndLevels) {
    TestDocwright d;
    // Each argument packs filter bits in its low byte and a level in bits 8 to 11. So 0xFFFF gives
    // 255 and 15, and 8 + 4096 + 3 × 256 gives 8 and 3, because 4096 lies outside those bits.
    d.SetCompression(2 + 5 * 256, 0xFFFF, 8 + 4096 + 3 * 256);
    EXPECT_EQ(d.comp_.TextFilters, 2);
    EXPECT_EQ(d.comp_.TextLevel, 5);
    EXPECT_EQ(d.comp_.ImageFilters, 255);
    EXPECT_EQ(d.comp_.ImageLevel, 15);
    EXPECT_EQ(d.comp_.FileFilters, 8);
    EXPECT_EQ(d.comp_.FileLevel, 3);
    // Calling it with no arguments resets every filter and level to 0.
    d.SetCompression();
    EXPECT_EQ(d.comp_.TextFilters | d.comp_.ImageFilters | d.comp_.FileFilters, 0);
    EXPECT_EQ(d.comp_.TextLevel | d.comp_.ImageLevel | d.comp_.FileLevel, 0);
}

TEST_F(StreamTest, StreamObjectHoldsOnlyTheStream) {
    TestDocwright d;
    const std::string path = Path("so.pdf");
    d.BeginDoc(path);
    // The first free object number after BeginDoc is 4.
    const std::int32_t n = d.WriteStreamObject("app.alert('x');");
    EXPECT_EQ(n, 4);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    // The object holds only the /Length dictionary and the stream, with nothing else inside.
    EXPECT_NE(ReadFile(path).find(
                  "\n4 0 obj\n<<\n/Length 15 >>\rstream\napp.alert('x');\nendstream\nendobj\n"),
              std::string::npos);
}

}  // namespace
