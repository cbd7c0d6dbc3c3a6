// Reference renumbering, string re-encoding and stream length in copied object texts; the
// content decoder and the rectangle reader.
#include "pdf/reader/object_rewrite.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "../reader/pdf_builder.h"
#include "platform/error.h"

namespace {

using dw::RewriteHooks;

struct Recorder {
    std::map<std::int64_t, std::int32_t> to;
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    RewriteHooks Hooks() {
        RewriteHooks h;
        h.Reference = [this](std::int64_t n, std::int64_t g) {
            seen.emplace_back(n, g);
            auto it = to.find(n);
            return it == to.end() ? 0 : it->second;
        };
        return h;
    }
};

TEST(RewriteObjectText, References) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<< /Font << /F1 5 0 R /F2 6 0 R >> >>", "<< /Font << /F1 50 0 R /F2 60 0 R >> >>"},
        {"[5 0 R 6 0 R]", "[50 0 R 60 0 R]"},
        {"<</A 5 0 R/B[6 0 R]>>", "<</A 50 0 R/B[60 0 R]>>"},
        // Any generation names the source object; the copy always has generation 0.
        {"/XObject << /Im1 7 3 R >>", "/XObject << /Im1 70 0 R >>"},
        // Names and strings that hold "stream", " R" or reference shapes are not references,
        // and scanning goes on behind them.
        {"<< /stream 5 0 R /N /R /S (x stream 6 0 R) /T 6 0 R >>",
         "<< /stream 50 0 R /N /R /S (x stream 6 0 R) /T 60 0 R >>"},
        {"<< /S (a (nested 5 0 R) \\) 5 0 R) /T <35203020520a> /U 5 0 R >>",
         "<< /S (a (nested 5 0 R) \\) 5 0 R) /T <35203020520a> /U 50 0 R >>"},
        // Not references: wrong shape, signs, reals, a longer keyword.
        {"[1 2] /Size 5 0 -5 0 R 5.0 0 R 5 0 Rx 5 0", "[1 2] /Size 5 0 -5 0 R 5.0 0 R 5 0 Rx 5 0"},
        // Three numbers before R: the last two form the reference.
        {"[1 5 0 R]", "[1 50 0 R]"},
        // Objects that do not exist become null.
        {"<< /A 9 0 R /B 0 0 R /C 99999999999999999999999 0 R >>", "<< /A null /B null /C null >>"},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.to = {{5, 50}, {6, 60}, {7, 70}};
        EXPECT_EQ(dw::RewriteObjectText(c.in, r.Hooks()), c.out) << c.in;
    }
    Recorder r;
    r.to = {{7, 70}};
    dw::RewriteObjectText("7 3 R 7 0 R", r.Hooks());
    EXPECT_EQ(r.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 3}, {7, 0}}));
}

TEST(RewriteObjectText, StreamLengthBecomesDirect) {
    Recorder r;
    r.to = {{8, 80}, {9, 90}};
    RewriteHooks h = r.Hooks();
    h.Length = 42;
    EXPECT_EQ(
        dw::RewriteObjectText(
            "<< /Length 8 0 R /Filter /FlateDecode /DecodeParms << /Length 3 >> /L 9 0 R >>", h),
        "<< /Length 42 /Filter /FlateDecode /DecodeParms << /Length 3 >> /L 90 0 R >>");
    // The indirect length object is not asked for: it is not copied.
    EXPECT_EQ(r.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{9, 0}}));
    EXPECT_EQ(dw::RewriteObjectText("<< /Length 117 /Length1 5 >>", h),
              "<< /Length 42 /Length1 5 >>");
    // The key written with an escape is the same key; the name is copied as it is written.
    EXPECT_EQ(dw::RewriteObjectText("<< /L#65ngth 117 /A#20B 1 >>", h),
              "<< /L#65ngth 42 /A#20B 1 >>");
}

TEST(RewriteObjectText, StringsPassThroughTheHookAsLiterals) {
    Recorder r;
    r.to = {{5, 50}};
    RewriteHooks h = r.Hooks();
    h.Strings = [](const std::string& s) { return "[" + s + "]"; };
    // Escapes, octal codes, nested parentheses and hex strings arrive as their bytes.
    EXPECT_EQ(dw::RewriteObjectText("<< /T (a\\(b\\)\\101\\n(c)) /H <41 42 4> /R 5 0 R >>", h),
              "<< /T ([a\\(b\\)A\\n\\(c\\)]) /H ([AB@]) /R 50 0 R >>");
    // Without the hook strings keep their text exactly.
    EXPECT_EQ(dw::RewriteObjectText("(a\\101) <4142>", r.Hooks()), "(a\\101) <4142>");
    // ... even when they would not decode: only the hook needs their bytes.
    EXPECT_EQ(dw::RewriteObjectText("<< /H <4G> >>", r.Hooks()), "<< /H <4G> >>");
    // A string that never ends is taken to the end of the text, nothing more.
    EXPECT_EQ(dw::RewriteObjectText("<< /T (open 5 0 R", r.Hooks()), "<< /T (open 5 0 R");
}

TEST(StringBytes, LiteralAndHex) {
    EXPECT_EQ(dw::LiteralStringBytes("a\\nb\\r\\t\\b\\f\\\\\\(\\)\\0\\12\\1234\\q"),
              std::string("a\nb\r\t\b\f\\()\0\n", 12) + "S4q");
    EXPECT_EQ(dw::HexStringBytes("48 65\n6C6c6"), "Hell`");
    EXPECT_THROW(dw::HexStringBytes("4G"), platform::RunError);
}

TEST(DecodeFilters, NamesArraysAndRefusals) {
    const std::string plain = "0 0 m 100 100 l S";
    const std::string z = readertest::Zlib(plain);
    EXPECT_EQ(dw::DecodeFilters(plain, "", ""), plain);
    EXPECT_EQ(dw::DecodeFilters(z, "/FlateDecode", ""), plain);
    EXPECT_EQ(dw::DecodeFilters(z, "[ /FlateDecode ]", ""), plain);
    EXPECT_EQ(dw::DecodeFilters(readertest::Zlib(z), "[/FlateDecode /FlateDecode]", ""), plain);
    EXPECT_EQ(dw::DecodeFilters(z, "/FlateDecode", "<< /Predictor 1 >>"), plain);
    EXPECT_EQ(dw::DecodeFilters(z, "[/Fl#61teDecode]", "<< /Pr#65dictor 1 >>"), plain);
    struct Bad {
        std::string data, filter, parms;
    };
    for (const Bad& b : {Bad{z, "/LZWDecode", ""}, Bad{z, "[/ASCII85Decode /FlateDecode]", ""},
                         Bad{z, "/FlateDecode", "<< /Predictor 12 /Columns 4 >>"},
                         Bad{z, "/FlateDecode", "<< /Pr#65dictor 12 >>"},
                         Bad{plain, "/FlateDecode", ""}, Bad{z, "5 0 R", ""}}) {
        try {
            dw::DecodeFilters(b.data, b.filter, b.parms);
            ADD_FAILURE() << b.filter << " " << b.parms;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidData) << b.filter;
        }
    }
}

// The caller's budget bounds every stage, so joined streams can share one ceiling.
TEST(DecodeFilters, OutputBeyondTheBudgetIsInvalid) {
    const std::string plain(4000, 'x');
    const std::string z = readertest::Zlib(plain);
    EXPECT_EQ(dw::DecodeFilters(z, "/FlateDecode", "", 4000), plain);
    const std::pair<std::string, std::string> cases[] = {
        {z, "/FlateDecode"}, {readertest::Zlib(z), "[/FlateDecode /FlateDecode]"}};
    for (const auto& [data, filter] : cases) {
        try {
            dw::DecodeFilters(data, filter, "", 3999);
            ADD_FAILURE() << filter;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidData) << filter;
        }
    }
}

TEST(RectangleNumbers, OrderedCornersAndRefusals) {
    using A = std::array<double, 4>;
    EXPECT_EQ(dw::RectangleNumbers("[0 0 595 842]"), (A{0, 0, 595, 842}));
    EXPECT_EQ(dw::RectangleNumbers(" [ 10.5 -20 430.25 617 ] "), (A{10.5, -20, 430.25, 617}));
    EXPECT_EQ(dw::RectangleNumbers("[612 792 0 0]"), (A{0, 0, 612, 792}));
    for (const char* bad : {"", "[0 0 595]", "[0 0 595 842 1]", "[0 0 a 842]", "[0 0 nan 842]",
                            "[0 0 0x10 842]", "5 0 R"})
        EXPECT_THROW(dw::RectangleNumbers(bad), platform::RunError) << bad;
}

}  // namespace
