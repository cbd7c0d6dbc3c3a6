// Barcodes against independent tools: the encoders' modules against zint's where the two
// symbologies agree, and drawn symbols rendered with pdftoppm and read back with zbarimg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../core/doc_test_support.h"
#include "pdf/images/barcodes.h"

using doctest::DocTest;
using doctest::RunTool;

namespace {

// Under CI a missing oracle is a failure; elsewhere the test is skipped.
#define REQUIRE_TOOL(name)                                                              \
    do {                                                                                \
        if (RunTool("command -v " name " >/dev/null 2>&1 && echo yes") != "yes\n") {    \
            if (std::getenv("CI")) FAIL() << name " is not installed";                  \
            GTEST_SKIP() << name " is not installed";                                   \
        }                                                                               \
    } while (0)

// zint's symbol as rows of '1' and '0' modules, trailing spaces dropped.
std::vector<std::string> ZintRows(const std::string& args, const std::string& data) {
    const std::string out = RunTool("zint --dump " + args + " -d '" + data + "' 2>&1");
    std::vector<std::string> rows;
    std::string row;
    std::size_t i = 0;
    auto flush = [&] {
        while (!row.empty() && row.back() == '0') row.pop_back();
        if (!row.empty()) rows.push_back(row);
        row.clear();
    };
    for (; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') {
            flush();
            continue;
        }
        if (c == ' ') continue;
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) return {"zint: " + out};
        for (int bit = 3; bit >= 0; --bit) row += (v >> bit) & 1 ? '1' : '0';
    }
    flush();
    return rows;
}

// Elements "bBwW" as modules with wide elements `ratio` modules wide.
std::string Modules(const std::string& elements, int ratio) {
    std::string out;
    for (char e : elements) {
        const bool bar = e == 'b' || e == 'B';
        const int width = e == 'B' || e == 'W' ? ratio : 1;
        out.append(static_cast<std::size_t>(width), bar ? '1' : '0');
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
    return out;
}

std::string EanModules(const std::string& elements) {
    std::string out = elements;
    for (char& c : out)
        if (c == 'G') c = '1';
    return out;
}

}  // namespace

TEST(BarcodeZint, Code128ModulesAgree) {
    REQUIRE_TOOL("zint");
    // Texts where both choose the same code sets.
    for (const char* text : {"AB", "1234", "Hello World", "123456", "ABC123456", "~ !\"#", "Zz09"}) {
        const auto ours = dw::EncodeCode128(text);
        ASSERT_TRUE(ours.has_value()) << text;
        EXPECT_EQ(std::vector<std::string>{ours->elements}, ZintRows("-b 20", text)) << text;
    }
}

TEST(BarcodeZint, Code39PatternsAgreeForEveryCharacter) {
    REQUIRE_TOOL("zint");
    // zint draws wide elements two modules wide and leaves one module before the stop where
    // ours leaves two narrow widths; apart from that the symbols are the same.
    auto normalised = [](const std::string& text, bool check) {
        std::string e = dw::EncodeCode39(text, check)->elements;
        for (std::size_t p = e.find("ww"); p != std::string::npos; p = e.find("ww", p))
            e.erase(p, 1);
        return Modules(e, 2);
    };
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    for (char c : alphabet) {
        const std::string text = c == ' ' ? "A B" : std::string(1, c);
        EXPECT_EQ(std::vector<std::string>{normalised(text, false)}, ZintRows("-b 8", text))
            << text;
    }
    // The modulo-43 check character and the Full ASCII pairs.
    for (const char* text : {"CODE39", "A", "X-1.5 $/+%"})
        EXPECT_EQ(std::vector<std::string>{normalised(text, true)},
                  ZintRows("-b 8 --vers=1", text))
            << text;
    for (const char* text : {"a", "Hello, World!", "{|}~@[]`_;:"})
        EXPECT_EQ(std::vector<std::string>{normalised(text, false)}, ZintRows("-b 9", text))
            << text;
}

TEST(BarcodeZint, EanModulesAgree) {
    REQUIRE_TOOL("zint");
    for (const char* text : {"400638133393", "012345678901", "978020137962", "590123412345",
                             "999999999999", "111111111111"})
        EXPECT_EQ(std::vector<std::string>{EanModules(dw::EncodeEan13(text).elements)},
                  ZintRows("-b 13", text))
            << text;
    for (const char* text : {"9638507", "5512345", "0000000", "7351353"})
        EXPECT_EQ(std::vector<std::string>{EanModules(dw::EncodeEan8(text).elements)},
                  ZintRows("-b 13", text))
            << text;
}

TEST(BarcodeZint, Interleaved2of5ModulesAgree) {
    REQUIRE_TOOL("zint");
    for (const char* text : {"123", "1234", "0123456789", "98765", "00"})
        EXPECT_EQ(std::vector<std::string>{Modules(dw::EncodeInterleaved2of5(text, false).elements, 3)},
                  ZintRows("-b 3", text))
            << text;
    for (const char* text : {"123", "1234", "4711"})
        EXPECT_EQ(std::vector<std::string>{Modules(dw::EncodeInterleaved2of5(text, true).elements, 3)},
                  ZintRows("-b 3 --vers=1", text))
            << text;
}

TEST(BarcodeZint, PostnetBarsAgree) {
    REQUIRE_TOOL("zint");
    // zint draws a bar every second module: the full bars in its top row, all bars in the other.
    const struct {
        const char* ours;
        const char* zint;
    } cases[] = {{"12345", "12345"}, {"90210", "90210"}, {"12345-6789", "123456789"}};
    for (const auto& c : cases) {
        const std::vector<std::string> rows = ZintRows("-b 40", c.zint);
        ASSERT_EQ(rows.size(), 2u) << c.zint;
        std::string bars;
        for (std::size_t i = 0; i < rows[1].size(); i += 2) {
            EXPECT_EQ(rows[1][i], '1');
            bars += i < rows[0].size() && rows[0][i] == '1' ? 'F' : 'h';
        }
        EXPECT_EQ(dw::EncodePostnet(c.ours).elements, bars) << c.ours;
    }
}

using BarcodeZbar = DocTest;

TEST_F(BarcodeZbar, DrawnSymbolsDecode) {
    REQUIRE_TOOL("zbarimg");
    REQUIRE_TOOL("pdftoppm");
    const struct {
        int type;
        const char* code;
        bool check;
        const char* zbarOptions;
        const char* expected;  // zbar's raw text
    } cases[] = {
        {4, "Hello World", false, "", "Hello World"},  // set B
        {4, "12345678", false, "", "12345678"},        // set C
        {4, "A1234567", false, "", "A1234567"},        // B, C, B
        {4, "12345", false, "", "12345"},
        {1, "CODE39", false, "", "CODE39"},
        {1, "A", true, "", "AA"},
        {1, "a", false, "", "+A"},
        {1, "Ab-1", true, "", "A+B-1D"},
        {0, "400638133393", false, "", "4006381333931"},
        {0, "4006381333930", false, "", "4006381333931"},
        {5, "9638507", false, "", "96385074"},
        {2, "123", false, "-Si25.min-length=4", "0123"},
        {2, "123", true, "-Si25.min-length=4", "1236"},
        {2, "0123456789", false, "-Si25.min-length=10", "0123456789"},
    };
    const std::string pdf = Path("codes.pdf");
    {
        Docwright d;
        d.BeginDoc(pdf);
        for (const auto& c : cases) {
            d.BeginPage();
            d.SetColorFill("Black");
            d.DrawBarCode(c.type, c.code, 40, 40, true, 2, 0, c.check);
        }
        d.EndDoc();
    }
    // The symbols stand in the page's top-left corner: only that part is rendered.
    RunTool("pdftoppm -r 600 -gray -png -x 0 -y 0 -W 3400 -H 2200 '" + pdf + "' '" + Path("p") + "'");
    int page = 0;
    for (const auto& c : cases) {
        ++page;
        char name[32];
        std::snprintf(name, sizeof name, "p-%02d.png", page);
        int status = 0;
        const std::string out = RunTool("zbarimg -q --raw " + std::string(c.zbarOptions) + " '" +
                                            Path(name) + "' 2>/dev/null",
                                        &status);
        EXPECT_EQ(out, std::string(c.expected) + "\n") << c.type << " " << c.code;
    }
}
