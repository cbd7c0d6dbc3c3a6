/*
 * Checks two functions. ChooseFontFamily maps a requested face name to a family and a metrics
 * table. FontRequestName builds, from that choice, a style and a charset, the name the request is
 * registered under.
 */
#include <gtest/gtest.h>

#include "pdf/content/font_family.h"

using dw::FontMetricsKind;

// Blanks and letter case are ignored. A name matching no known family, "Times-Roman" included,
// keeps its blank-free spelling and gets Arial metrics; the empty name stays empty.
TEST(FontFamily, FamilyTableIgnoresBlanksAndCase) {
    struct Case {
        const char* in;
        const char* family;
        FontMetricsKind metrics;
    } cases[] = {
        {"Times New Roman", "TimesNewRoman", FontMetricsKind::kTimesNewRoman},
        {"times", "TimesNewRoman", FontMetricsKind::kTimesNewRoman},
        {"TIMESNEWROMAN", "TimesNewRoman", FontMetricsKind::kTimesNewRoman},
        {"Times NewRoman", "TimesNewRoman", FontMetricsKind::kTimesNewRoman},
        {"Times-Roman", "Times-Roman", FontMetricsKind::kArial},
        {"courier", "CourierNew", FontMetricsKind::kCourierNew},
        {"Courier New", "CourierNew", FontMetricsKind::kCourierNew},
        {"helvetica", "Arial", FontMetricsKind::kArial},
        {"ARIAL", "Arial", FontMetricsKind::kArial},
        {" symbol ", "Symbol", FontMetricsKind::kSymbol},
        {"Zapf Dingbats", "ZapfDingbats", FontMetricsKind::kZapfDingbats},
        {"My Face", "MyFace", FontMetricsKind::kArial},
        {"", "", FontMetricsKind::kArial},
    };
    for (const auto& c : cases) {
        const auto choice = dw::ChooseFontFamily(c.in);
        EXPECT_EQ(choice.Family, c.family) << c.in;
        EXPECT_EQ(choice.Metrics, c.metrics) << c.in;
    }
}

// Only Arial, CourierNew and TimesNewRoman add ",Bold", ",Italic" or ",BoldItalic" for styles 1, 2
// and 3, and "-charset" when the charset is non-zero. Bits 4, 8 and 16 add nothing, and other
// families keep the bare name.
TEST(FontFamily, RequestNamesCarryStyleAndCharsetOnlyForTheThreeStyledFamilies) {
    struct Case {
        const char* family;
        int style, encoding;
        const char* name;
    } cases[] = {
        {"CourierNew", 1, 0, "CourierNew,Bold"},
        {"Times New Roman", 3, 0, "TimesNewRoman,BoldItalic"},
        {"helvetica", 0, 238, "Arial-238"},
        {"Arial", 1, 238, "Arial,Bold-238"},
        {"times", 2, 204, "TimesNewRoman,Italic-204"},
        {"Arial", 4 | 8 | 16, 0, "Arial"},
        {"Symbol", 1, 0, "Symbol"},
        {"ZapfDingbats", 3, 204, "ZapfDingbats"},
        {"My Face", 2, 238, "MyFace"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dw::FontRequestName(dw::ChooseFontFamily(c.family), c.style, c.encoding), c.name)
            << c.family << " " << c.style << " " << c.encoding;
}
