/*
 * Exercises font selection on a content fixture: SetFont resolves a family, registers each new
 * combination once as a font entry, an object number and a resource-list entry, then makes it
 * current. The document writer later turns each entry into a font dictionary. The tests read
 * fonts_, res_ and out_ directly after each call. They fix which selections share an entry, which
 * name the current font and the page text use, and what Abort and a missing document leave behind.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "content_support.h"
#include "pdf/metrics/metrics.h"

using contenttest::ContentDocwright;
using contenttest::ContentTest;

namespace {

// The names of the entries of a font resource list ("/name n 0 R ").
std::vector<std::string> ResourceNames(const std::string& list) {
    std::vector<std::string> names;
    // An entry is a slash, a name without blanks, an object number and " 0 R " with its trailing
    // blank, so every entry of the list must end in a blank to be found.
    std::regex entry("/(\\S+) (\\d+) 0 R ");
    for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

}  // namespace

using FontSelection = ContentTest;

// The first SetFont without a size gives 10; later a size of 0 keeps the current 14 even while
// family and style change. SetFontSize touches only the size, never the index or name.
TEST_F(FontSelection, SizeDefaultsToTenOnceAndZeroKeepsTheSize) {
    dw_.SetFont("Arial");
    EXPECT_EQ(dw_.fonts_.FontSize, 10);
    dw_.SetFont("Arial", 14);
    dw_.SetFont("Courier", 0, 1);
    EXPECT_EQ(dw_.fonts_.FontSize, 14);
    const auto index = dw_.fonts_.FontIndex;
    dw_.SetFontSize(7);
    EXPECT_EQ(dw_.fonts_.FontSize, 7);
    EXPECT_EQ(dw_.fonts_.FontIndex, index);
    EXPECT_EQ(dw_.fonts_.FontName, "CourierNew,Bold");
    dw_.SetFontSize(-3);  // stored as given
    EXPECT_EQ(dw_.fonts_.FontSize, -3);
}

// Spellings differing only in blanks and case reach entry 1 again: no new object number, no new
// resource, nothing in the page. FontFamily still records the caller's spelling.
TEST_F(FontSelection, RepeatedSelectionsFindTheRegisteredFont) {
    dw_.SetFont("CourierNew", 12, 1);
    const auto objects = dw_.out_.MaxObject;
    const auto resources = dw_.res_.FontResources;
    for (const char* family : {"CourierNew", "Courier New", "courier", "COURIER NEW"}) {
        dw_.SetFont(family, 9, 1);
        EXPECT_EQ(dw_.fonts_.FontIndex, 1) << family;
        EXPECT_EQ(dw_.fonts_.FontName, "CourierNew,Bold") << family;
        EXPECT_EQ(dw_.fonts_.FontFamily, family);
    }
    EXPECT_EQ(dw_.fonts_.FontCount, 1);
    EXPECT_EQ(dw_.out_.MaxObject, objects);
    EXPECT_EQ(dw_.res_.FontResources, resources);
    EXPECT_EQ(dw_.Content(), "");  // selection writes nothing into the page
}

TEST_F(FontSelection, EachCharsetAndStyleOfAStyledFamilyIsItsOwnFont) {
    dw_.SetFont("Arial", 10, 1);
    // Same family and style under charset 238 is a second entry. Its Name equals the first one's,
    // but its Key and resource name carry "-238", and it has that charset's Differences and
    // widths.
    dw_.SetFont("Arial", 10, 1, 238);
    dw_.SetFont("Times New Roman", 10, 3, 204);
    ASSERT_EQ(dw_.fonts_.FontCount, 3);
    const auto& western = dw_.fonts_.Fonts[1];
    const auto& central = dw_.fonts_.Fonts[2];
    EXPECT_EQ(western.Name, "Arial,Bold");
    EXPECT_EQ(western.Differences, "");
    EXPECT_EQ(central.Name, "Arial,Bold");
    EXPECT_EQ(central.Key, "ARIAL,BOLD-238");
    EXPECT_EQ(central.Charset, 238);
    EXPECT_EQ(central.Differences, dw::CharsetDifferences(238));
    EXPECT_NE(central.Widths, western.Widths);  // the Central European table
    EXPECT_EQ(dw_.fonts_.Fonts[3].Name, "TimesNewRoman,BoldItalic");
    // The current FontName and the resource names carry the charset suffix that the entry Name
    // lacks.
    EXPECT_EQ(dw_.fonts_.FontName, "TimesNewRoman,BoldItalic-204");
    EXPECT_EQ(ResourceNames(dw_.res_.FontResources),
              (std::vector<std::string>{dw_.Prefix() + "Arial,Bold",
                                        dw_.Prefix() + "Arial,Bold-238",
                                        dw_.Prefix() + "TimesNewRoman,BoldItalic-204"}));
}

// ZapfDingbats stores the charset but builds no Differences and drops the style from its names,
// though FontStyle still records 3.
TEST_F(FontSelection, SymbolicFontsTakeNoStyleAndNoDifferences) {
    dw_.SetFont("ZapfDingbats", 10, 3, 204);
    const auto& e = dw_.fonts_.Fonts[1];
    EXPECT_EQ(e.Name, "ZapfDingbats");
    EXPECT_EQ(e.Charset, 204);
    EXPECT_EQ(e.Differences, "");
    EXPECT_EQ(dw_.fonts_.FontName, "ZapfDingbats");
    EXPECT_EQ(dw_.fonts_.FontStyle, 3);
}

// "MYFACE" matches the "My Face" entry, so the current name is the registered "MyFace" and the Tf
// operator names that resource at the new size 12.
TEST_F(FontSelection, FontNameComesFromTheRegisteredEntryNotTheCallersSpelling) {
    dw_.SetFont("My Face", 10);
    dw_.SetFont("Arial", 10);
    dw_.SetFont("MYFACE", 12);
    EXPECT_EQ(dw_.fonts_.FontCount, 2);
    EXPECT_EQ(dw_.fonts_.FontIndex, 1);
    EXPECT_EQ(dw_.fonts_.FontName, "MyFace");
    EXPECT_EQ(dw_.fonts_.FontFamily, "MYFACE");
    dw_.DrawText(1, 2, "x");
    // The text names the resource that was registered.
    EXPECT_NE(dw_.Content().find("/" + dw_.Prefix() + "MyFace 12 Tf "), std::string::npos);
    EXPECT_EQ(ResourceNames(dw_.res_.FontResources)[0], dw_.Prefix() + "MyFace");
}

TEST_F(FontSelection, OneResourceNameStandsForOneFontObject) {
    // Families whose names carry no charset, selected under two charsets.
    const struct {
        const char* family;
        int style, encoding;
    } requests[] = {
        {"Symbol", 0, 0},   {"Symbol", 0, 204},      {"ZapfDingbats", 0, 0},
        {"ZapfDingbats", 0, 204}, {"My Face", 0, 0}, {"My Face", 1, 238},
        {"MyFace-238", 0, 0},  // a family that spells the name made for the request above
        {"", 0, 0},         {"", 0, 161},
    };
    // Keeps each request's index and name so the second pass can check that repeating a request
    // lands on the same entry.
    std::vector<std::pair<std::int32_t, std::string>> chosen;
    for (const auto& r : requests) {
        dw_.SetFont(r.family, 10, r.style, r.encoding);
        chosen.emplace_back(dw_.fonts_.FontIndex, dw_.fonts_.FontName);
    }
    EXPECT_EQ(dw_.fonts_.FontCount, 9);
    const auto names = ResourceNames(dw_.res_.FontResources);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(chosen[0].second, "Symbol");
    // The second Symbol request, under another charset, is given a distinct name so its resource
    // does not clash with the first.
    EXPECT_EQ(chosen[1].second, "Symbol-204");
    EXPECT_EQ(chosen[4].second, "MyFace");
    // Every request made again returns its own entry under its own name.
    for (std::size_t i = 0; i < std::size(requests); ++i) {
        dw_.SetFont(requests[i].family, 10, requests[i].style, requests[i].encoding);
        EXPECT_EQ(dw_.fonts_.FontIndex, chosen[i].first) << i;
        EXPECT_EQ(dw_.fonts_.FontName, chosen[i].second) << i;
    }
    // A family without metrics of its own, asked for in another style under the same charset,
    // is found under its first registration.
    dw_.SetFont("My Face", 10, 2);
    EXPECT_EQ(dw_.fonts_.FontIndex, chosen[4].first);
    EXPECT_EQ(dw_.fonts_.FontCount, 9);
}

// A size of 0 on the first selection also gives 10. Because the current name is empty, the Tf
// operator names the bare prefix followed by a blank.
TEST_F(FontSelection, EmptyFamilyIsMeasuredAsArialUnderAnEmptyName) {
    dw_.SetFont("", 0);
    EXPECT_EQ(dw_.fonts_.Fonts[1].Name, "Arial");
    EXPECT_EQ(dw_.fonts_.FontName, "");
    dw_.DrawText(0, 0, "e");
    EXPECT_NE(dw_.Content().find("\r/" + dw_.Prefix() + " 10 Tf "), std::string::npos);
}

// Parentheses, '#' and '/' are written as #xx codes in the resource list, the Tf operator and the
// font dictionary, while FontName keeps the raw spelling. BaseFont is Arial because the family is
// unknown.
TEST_F(FontSelection, NamesWithDelimitersAreEscapedWhereverTheyAreWritten) {
    dw_.SetFont("A(b)#c/d", 10);
    EXPECT_EQ(dw_.fonts_.FontName, "A(b)#c/d");
    const std::string escaped = "/" + dw_.Prefix() + "A#28b#29#23c#2Fd";
    // rfind from position 0 succeeds only if the escaped name opens the resource list.
    EXPECT_EQ(dw_.res_.FontResources.rfind(escaped + " ", 0), 0u);
    dw_.DrawText(0, 10, "x");
    EXPECT_NE(dw_.Content().find(escaped + " 10 Tf "), std::string::npos);
    dw_.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
    const std::string out = doctest::ReadFile(pdf_);
    EXPECT_NE(out.find("/Name " + escaped + " /BaseFont /Arial "), std::string::npos);
    EXPECT_NE(out.find("/Font <<\r" + escaped + " "), std::string::npos);
}

// Abort resets count, family, size and encoding but leaves style and FontName. Until a new
// SetFont, DrawText throws and writes nothing, and GetTextWidth gives 0.
TEST_F(FontSelection, AbortForgetsTheFontsAndDrawingNeedsANewSelection) {
    dw_.SetFont("Arial", 12, 4, 238);
    dw_.Abort();
    EXPECT_EQ(dw_.fonts_.FontCount, 0);
    EXPECT_EQ(dw_.fonts_.FontFamily, "");
    EXPECT_EQ(dw_.fonts_.FontSize, 0);
    EXPECT_EQ(dw_.fonts_.FontEncoding, 0);
    EXPECT_EQ(dw_.fonts_.FontStyle, 4);  // kept
    EXPECT_EQ(dw_.fonts_.FontName, "Arial-238");
    dw_.BeginDoc(Path("second.pdf"));
    dw_.BeginPage();
    // The old font belongs to the abandoned document: it is not drawn or measured with.
    EXPECT_THROW(dw_.DrawText(1, 1, "x"), DocwrightError);
    EXPECT_EQ(dw_.Content(), "");
    EXPECT_EQ(dw_.GetTextWidth("x"), 0);
    dw_.SetFont("Arial");
    EXPECT_EQ(dw_.fonts_.FontCount, 1);
    EXPECT_EQ(dw_.fonts_.FontSize, 10);
    dw_.DrawText(1, 1, "x");
    dw_.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(Path("second.pdf")));
}

// Without BeginDoc, SetFont throws before it registers anything.
TEST(FontSelectionWithoutDocument, FailsWithoutRegisteringAnything) {
    ContentDocwright d;
    EXPECT_THROW(d.SetFont("Arial"), DocwrightError);
    EXPECT_EQ(d.fonts_.FontCount, 0);
    EXPECT_EQ(d.res_.FontResources, "");
}

// ---- Font dictionaries ----

using FontDictionary = ContentTest;

// The entry takes the highest object number at selection time and is written as a Type1 dictionary
// whose encoding adds the charset's Differences to WinAnsiEncoding.
TEST_F(FontDictionary, BuiltInFontWithDifferences) {
    dw_.SetFont("Arial", 10, 1, 238);
    const std::int32_t n = dw_.out_.MaxObject;
    EXPECT_EQ(dw_.res_.FontResources,
              "/" + dw_.Prefix() + "Arial,Bold-238 " + std::to_string(n) + " 0 R ");
    dw_.EndDoc();
    const std::string expected =
        std::to_string(n) + " 0 obj\n<< /Type /Font /Subtype /Type1 /Name /" + dw_.Prefix() +
        "Arial,Bold-238 /BaseFont /Arial,Bold /FirstChar 32 /LastChar 255\n"
        "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences " +
        dw::CharsetDifferences(238) + " >>\n >>\nendobj\n";
    EXPECT_NE(doctest::ReadFile(pdf_).find(expected), std::string::npos);
}

// Courier at charset 0 still gets an encoding dictionary, with an empty Differences slot leaving
// two blanks. Symbol and ZapfDingbats get none whatever the charset, and no built-in font writes
// Widths or a FontDescriptor.
TEST_F(FontDictionary, EncodingLineBySortOfFont) {
    dw_.SetFont("Courier", 10);
    dw_.SetFont("Symbol", 10, 0, 238);
    dw_.SetFont("ZapfDingbats");
    dw_.EndDoc();
    const std::string out = doctest::ReadFile(pdf_);
    EXPECT_NE(out.find("/BaseFont /CourierNew /FirstChar 32 /LastChar 255\n"
                       "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding  >>\n >>\n"),
              std::string::npos);
    EXPECT_NE(out.find("/BaseFont /Symbol /FirstChar 32 /LastChar 255\n >>\nendobj"),
              std::string::npos);
    EXPECT_NE(out.find("/BaseFont /ZapfDingbats /FirstChar 32 /LastChar 255\n >>\nendobj"),
              std::string::npos);
    EXPECT_EQ(doctest::Count(out, "/Encoding <<"), 1u);
    EXPECT_EQ(doctest::Count(out, "/Widths"), 0u);
    EXPECT_EQ(doctest::Count(out, "/FontDescriptor"), 0u);
}

class FontFileDictionary : public ContentTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FontFileDictionary, TrueTypeFontHasWidthsDescriptorAndOptionalFile) {
    const bool embedded = GetParam();
    auto& f = dw_.fonts_;
    // Builds entry 1 by hand, without SetFont, so WriteFont is checked alone; FontResourceNames is
    // sized alongside Fonts.
    f.Fonts.resize(2);
    f.FontResourceNames.resize(2);
    f.FontCount = 1;
    dw::FontEntry& e = f.Fonts[1];
    e.IsTrueType = dw::kFontFlagTrue;
    e.Name = "Face,Bold";
    // The width of code c is 2c, so the array for codes 32 to 255 reads 64 66 … 510.
    for (int c = 0; c < 256; ++c) e.Widths[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c * 2);
    const std::string file("\x00\x01\x00\x00TTFDATA", 11);
    // WriteFont returns the font object number n; the descriptor is n+1 and an embedded file n+2.
    // A length of 0 leaves the file out.
    const std::int32_t n = dw_.WriteFont("Face", file, embedded ? 11 : 0, "/Flags 32 /Ascent 905");
    dw_.EndDoc();
    const std::string out = doctest::ReadFile(pdf_);

    std::string widths;
    for (int c = 32; c <= 255; ++c) {
        widths += std::to_string(c * 2) + " ";
        // A break follows each code whose successor is a multiple of 16: 47, 63, … 255, fourteen
        // in all.
        if ((c + 1) % 16 == 0) widths += "\r";
    }
    const std::string dict = std::to_string(n) + " 0 obj\n<< /Type /Font /Subtype /TrueType /Name /" +
                             dw_.Prefix() + "Face /BaseFont /Face,Bold /FirstChar 32 /LastChar 255\n" +
                             "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding  >>\n" +
                             "/FontDescriptor " + std::to_string(n + 1) + " 0 R\r/Widths [" +
                             widths + "]\r>>\nendobj\n" + std::to_string(n + 1) +
                             " 0 obj\n<< /Type /FontDescriptor /FontName /Face,Bold /Flags 32 "
                             "/Ascent 905 \n";
    EXPECT_NE(out.find(dict), std::string::npos);
    EXPECT_EQ(doctest::Count(widths, "\r"), 14u);
    // Embedded, the descriptor ends with a FontFile2 reference, and the stream gives 11, the file
    // size, as both Length1 and Length.
    if (embedded) {
        EXPECT_NE(out.find(dict + "/FontFile2 " + std::to_string(n + 2) + " 0 R >>\nendobj\n" +
                           std::to_string(n + 2) + " 0 obj\n<<\n/Length1 11\n/Length 11 >>\rstream\n" +
                           file + "\nendstream\nendobj\n"),
                  std::string::npos);
    } else {
        EXPECT_NE(out.find(dict + " >>\nendobj\n"), std::string::npos);
        EXPECT_EQ(out.find("/FontFile2"), std::string::npos);
    }
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

INSTANTIATE_TEST_SUITE_P(Embedding, FontFileDictionary, ::testing::Bool());
