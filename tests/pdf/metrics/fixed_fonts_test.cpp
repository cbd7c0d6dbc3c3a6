/*
 * Checks the loaders for the fixed-metric fonts: LoadCourierNewMetrics, which takes a style, and
 * LoadSymbolMetrics and LoadZapfDingbatsMetrics, which take none. Each check starts from
 * testing::Registered, whose stale values expose any field a loader fails to write. The checks
 * confirm that name, key, the TrueType flag, height, descent and widths are written, while Charset
 * and Differences stay as the caller set them. The widths of the two symbolic fonts are
 * spot-checked from Codes lists through ExpectWidths.
 */
#include <gtest/gtest.h>

#include <string>

#include "metrics_helpers.h"
#include "pdf/metrics/metrics.h"

namespace dw {
namespace {

using testing::Codes;
using testing::kAllCharsets;

// Bit 1 selects bold and bit 2 selects italic, and the higher bits are ignored: style 5 gives
// Bold, and 8 | 16 | 3 (27) gives BoldItalic.
TEST(CourierNewMetrics, NameKeyAndFieldsByStyle) {
    struct Case {
        std::int32_t style;
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {0, "CourierNew", "COURIERNEW"},
        {1, "CourierNew,Bold", "COURIERNEW,BOLD"},
        {2, "CourierNew,Italic", "COURIERNEW,ITALIC"},
        {3, "CourierNew,BoldItalic", "COURIERNEW,BOLDITALIC"},
        {4, "CourierNew", "COURIERNEW"},
        {5, "CourierNew,Bold", "COURIERNEW,BOLD"},
        {8 | 16 | 3, "CourierNew,BoldItalic", "COURIERNEW,BOLDITALIC"},
    };
    for (const Case& c : cases) {
        // The result must be the same under every charset, and the charset itself must pass
        // through unchanged.
        for (std::int32_t charset : kAllCharsets) {
            FontEntry e = testing::Registered(charset, "[128 /Euro]");
            LoadCourierNewMetrics(e, c.style);
            EXPECT_EQ(e.Name, c.name);
            EXPECT_EQ(e.Key, c.key);
            EXPECT_EQ(e.IsTrueType, kFontFlagFalse);
            EXPECT_EQ(e.Height, 1133);
            EXPECT_EQ(e.Descent, -300);
            EXPECT_EQ(e.Charset, charset);
            EXPECT_EQ(e.Differences, "[128 /Euro]");
            // Every one of the 256 codes is 600 units wide, whatever the style.
            for (int code = 0; code < 256; ++code) EXPECT_EQ(e.Widths[code], 600) << code;
        }
    }
}

// A loader to test, with the name, key, height and descent it must write.
struct SymbolicCase {
    void (*loader)(FontEntry&);
    const char* name;
    const char* key;
    std::int16_t height;
    std::int32_t descent;
};

TEST(SymbolicFontMetrics, FieldsIgnoreCharsetAndKeepCallerFields) {
    const SymbolicCase cases[] = {
        {LoadSymbolMetrics, "Symbol", "SYMBOL", 1225, -220},
        {LoadZapfDingbatsMetrics, "ZapfDingbats", "ZAPFDINGBATS", 1221, -221}};
    for (const SymbolicCase& c : cases) {
        // Widths loaded under charset 0 serve as the reference for every other charset.
        FontEntry reference = testing::Registered(0);
        c.loader(reference);
        for (std::int32_t charset : kAllCharsets) {
            FontEntry e = testing::Registered(charset, "[128 /Euro]");
            c.loader(e);
            EXPECT_EQ(e.Name, c.name);
            EXPECT_EQ(e.Key, c.key);
            EXPECT_EQ(e.IsTrueType, kFontFlagFalse);
            EXPECT_EQ(e.Height, c.height);
            EXPECT_EQ(e.Descent, c.descent);
            EXPECT_EQ(e.Charset, charset);
            EXPECT_EQ(e.Differences, "[128 /Euro]");
            // The whole width array must be identical under every charset.
            EXPECT_EQ(e.Widths, reference.Widths);
        }
    }
}

// One group of codes that share a width, written as a Codes list such as "0 to 29".
struct WidthRow {
    const char* codes;
    int width;
};

// Loads a single entry under charset 0 and checks every code of every row against that entry.
void ExpectWidths(void (*loader)(FontEntry&), std::initializer_list<WidthRow> rows) {
    FontEntry e = testing::Registered(0);
    loader(e);
    for (const WidthRow& r : rows)
        for (int code : Codes(r.codes)) EXPECT_EQ(e.Widths[code], r.width) << "code " << code;
}

TEST(SymbolicFontMetrics, SymbolWidths) {
    // Control codes 0 to 29 are 332 units wide, while 30, 31 and the unused codes are 600.
    ExpectWidths(LoadSymbolMetrics, {
                                        {"0 to 29", 332},
                                        {"30, 31, 127 to 160, 240, 255", 600},
                                        {"32", 250},   // space
                                        {"33", 333},   // exclam
                                        {"34", 713},   // universal
                                        {"126", 549},  // similar
                                        {"161", 620},  // Upsilon1
                                        {"239", 494},  // braceex
                                        {"241", 329},  // angleright
                                        {"254", 494},  // bracerightbt
                                    });
}

TEST(SymbolicFontMetrics, ZapfDingbatsWidths) {
    // Unused codes are zero units wide here, not 600.
    ExpectWidths(LoadZapfDingbatsMetrics, {
                                              {"0 to 31", 600},
                                              {"127, 142 to 160, 240, 255", 0},
                                              {"32", 278},
                                              {"33", 974},
                                              {"126", 668},
                                              {"128", 390},
                                              {"141", 334},
                                              {"161", 732},
                                              {"172 to 211", 788},
                                              {"212", 894},
                                              {"214", 1016},
                                              {"239", 874},
                                              {"241", 874},
                                              {"254", 918},
                                          });
}

}  // namespace
}  // namespace dw
