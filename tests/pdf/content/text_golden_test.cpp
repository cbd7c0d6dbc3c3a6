// A whole uncompressed document of varied text lines compared byte for byte with a stored file:
// any change in the text path's output (operators, number texts, colours around lines, the page
// streams) shows up here. Set QORM_WRITE_GOLDEN=1 to rewrite the stored file after a deliberate
// change of output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../core/doc_test_support.h"
#include "content_support.h"

namespace {

using contenttest::ContentDocwright;

const std::string kGolden = std::string(QORM_FIXTURES) + "/text/varied_texts.pdf";

// Texts with blanks, escapes and high Windows-1252 bytes.
const char* const kTexts[] = {"Totale competenze", "a(b)c\\d", "  due  spazi  ",
                              "\xe8 \xe0 \x80 1.234,56", "", "X"};

void DrawVariedTexts(ContentDocwright& d) {
    struct FontCase {
        const char* family;
        float size;
        int style;
        int encoding;
    };
    const FontCase fonts[] = {{"Arial", 9, 0, 0},         {"Arial", 11.5f, 1, 0},
                              {"CourierNew", 8, 2, 0},    {"TimesNewRoman", 12, 3, 0},
                              {"Arial", 10, 4, 0},        {"TimesNewRoman", 7.25f, 8 | 1, 0},
                              {"CourierNew", 14, 16, 0},  {"Arial", 9, 4 | 8 | 16, 0},
                              {"Symbol", 10, 0, 0},       {"Arial", 10, 0, 238}};
    const char* colours[] = {"#FF8000", "%30", "@10;20;30;40", "Red", "", "#000000",
                             "MyPattern", "MyPattern|#102030"};
    const int aligns[] = {1, 2, 4, 8, 0, 3};

    d.SetColorFill("#336699");
    int n = 0;
    for (const auto& f : fonts) {
        d.SetFont(f.family, f.size, f.style, f.encoding);
        for (const char* text : kTexts) {
            const float x = 10.25f + static_cast<float>(n % 7) * 31.7f;
            const float y = 40 + static_cast<float>(n) * 3.3f;
            d.SetColorText(colours[n % 8]);
            d.DrawText(x, y, text, aligns[n % 6]);
            // Twice at the same baseline: what is remembered between lines must still hold.
            if (n % 5 == 0) d.DrawText(x + 3, y, text, aligns[(n + 1) % 6]);
            ++n;
        }
    }

    // Spacings and scaling read by measuring, changed between lines of one font.
    d.SetFont("Arial", 10);
    d.SetColorText("#00FF00");
    const struct {
        float charSpacing, wordSpacing, scaling, lineSpacing;
    } spacings[] = {{0, 0, 100, 1}, {1.5f, 0, 100, 1}, {0, 2, 80, 1.2f}, {0.3f, 1, 120, 1}};
    for (const auto& s : spacings) {
        d.text_.CharSpacing = s.charSpacing;
        d.text_.WordSpacing = s.wordSpacing;
        d.text_.HorizontalScaling = s.scaling;
        d.text_.LineSpacing = s.lineSpacing;
        for (int align : {1, 2, 4}) d.DrawText(300, 200, "uno due tre", align);
        // Justified, fitted and squeezed lines, with and without a new line after them.
        for (int flags : {64, 64 | 2, 128, 256, 128 | 4}) {
            for (const char* t : {"uno  due tre ", "una riga molto lunga da stringere", "ab"}) {
                std::string text = t;
                d.DrawTextLine(20, 220, 90, text, flags & 64 ? 0 : 4.5f, flags, flags == 128);
            }
        }
    }

    // Precision and scale changes between lines at the same place.
    d.SetFont("CourierNew", 9.87654f);
    for (int precision : {0, 1, 3, 6, 2}) {
        d.SetPrecision(precision);
        d.DrawText(12.345678f, 300.987654f, "precisione", 1);
        d.DrawText(12.345678f, 300.987654f, "precisione", 4);
    }
    d.SetScale(2);  // millimetres
    d.DrawText(20, 120, "in millimetri");
    d.DrawText(20, 120, "in millimetri", 2);
    d.SetScale(255, 1.5f);
    d.DrawText(20, 120, "fattore 1,5");
    d.SetFontSize(6);
    d.DrawText(20, 120, "fattore 1,5");
    d.SetScale(0);

    // A turned local space.
    d.BeginSpace(100, 400, 1.5f, 0.75f, 30);
    d.SetColorText("%50");
    d.DrawText(0, 0, "ruotato");
    d.DrawText(10, 10, "ruotato", 2);
    d.EndSpace();
    d.DrawText(100, 400, "dopo lo spazio");
}

}  // namespace

using TextGolden = doctest::DocTest;

TEST_F(TextGolden, VariedTextsMatchTheStoredDocument) {
    const std::string pdf = Path("varied.pdf");
    {
        ContentDocwright d;
        // An abandoned document first: nothing remembered from it may leak into the next one.
        d.BeginDoc(Path("abandoned.pdf"));
        d.BeginPage();
        d.SetFont("Arial", 9);
        d.SetColorText("#FF0000");
        d.SetPrecision(1);
        d.SetScale(1);
        d.DrawText(0.5f, 0.5f, "abbandonato");
        d.Abort();
        d.BeginDoc(pdf);
        d.SetCompression(0, 0, 0);
        d.BeginPage();
        DrawVariedTexts(d);
        // A second page with margins: the page state is set up again for it.
        d.SetMargins(20, 20, 30, 30, true);
        d.BeginPage();
        d.SetFont("TimesNewRoman", 11, 1);
        d.SetColorText("Blue");
        d.DrawText(50, 50, "seconda pagina");
        d.SetPrecision(4);
        d.DrawText(50, 50, "seconda pagina", 4);
        d.EndPage();
        d.EndDoc();
        ASSERT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    }
    const std::string actual = doctest::ReadFile(pdf);
    ASSERT_GT(actual.size(), 1000u);
    if (std::getenv("QORM_WRITE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << actual;
        GTEST_SKIP() << "golden file written";
    }
    const std::string golden = doctest::ReadFile(kGolden);
    ASSERT_FALSE(golden.empty()) << kGolden;
    // First differing byte, for a readable failure.
    std::size_t i = 0;
    while (i < actual.size() && i < golden.size() && actual[i] == golden[i]) ++i;
    EXPECT_EQ(actual.size(), golden.size());
    EXPECT_EQ(i, golden.size()) << "first difference at byte " << i << ": "
                                << actual.substr(i > 40 ? i - 40 : 0, 120);
}
