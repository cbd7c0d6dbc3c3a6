// AddFont: TrueType files registered, measured and embedded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "content_support.h"
#include "pdf/content/truetype_reader.h"
#include "platform/settings.h"
#include "tests/support/heap_peak.h"
#include "truetype_builder.h"

using contenttest::ContentTest;
using ttftest::BuildFont;
using ttftest::FontSpec;

namespace {

// Writes built fonts into the test folder, then reads back what AddFont left in the finished
// document and in dw_'s font table.
class AddFontTest : public ContentTest {
  protected:
    // Writes the font into the test folder and returns its path.
    std::string FontFile(const FontSpec& spec, const std::string& name = "f.ttf") {
        const ttftest::Bytes bytes = BuildFont(spec);
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The descriptor entries of every TrueType font in the finished document, in order: the text
    // between /FontName's value and the blank that ends them.
    std::vector<std::string> Descriptors() {
        // Ends the document, so this must be the last step that adds to it; later checks can only
        // read Output.
        dw_.EndDoc();
        const std::string out = Output();
        std::vector<std::string> found;
        const std::string key = "/Type /FontDescriptor /FontName /";
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
            // The font name follows the key up to a blank. The entries start after that blank and
            // end at the blank before a newline.
            const std::size_t from = out.find(' ', at + key.size()) + 1;
            found.push_back(out.substr(from, out.find(" \n", from) - from));
        }
        return found;
    }
    // Bytes handed to the output so far.
    std::int64_t Written() const { return dw_.out_.File.Position(); }
    // Entries are read as numbered from 1, so the newest one sits at FontCount.
    const dw::FontEntry& Newest() { return dw_.fonts_.Fonts[dw_.fonts_.FontCount]; }
};

}  // namespace

// At 2048 units per em each metric is scaled to thousandths and rounded. The 1900 + 500 height
// gives 1172, the 500 descent gives -244, and A's 1010 advance gives 493. The unmapped blank takes
// glyph 0's 1400, which gives 684.
TEST_F(AddFontTest, RegistersMeasuresAndEmbedsTheWholeFile) {
    dw_.SetFont("Courier", 12);
    const std::string path = FontFile(FontSpec{});
    // The alias is the Windows name with its blank removed, and the key is its upper case.
    EXPECT_EQ(dw_.AddFont(path), "DemoSans");
    ASSERT_EQ(dw_.fonts_.FontCount, 2);
    const dw::FontEntry& e = Newest();
    EXPECT_EQ(e.Key, "DEMOSANS");
    EXPECT_EQ(e.Name, "DemoSans");
    EXPECT_EQ(e.IsTrueType, dw::kFontFlagTrue);
    EXPECT_EQ(e.Height, 1172);
    EXPECT_EQ(e.Descent, -244);
    EXPECT_EQ(e.Charset, 0);
    EXPECT_EQ(e.Differences, "");
    EXPECT_EQ(e.Widths['A'], 493);
    EXPECT_EQ(e.Widths[' '], 684);
    // The current font and the version stay as they were.
    EXPECT_EQ(dw_.fonts_.FontName, "CourierNew");
    EXPECT_EQ(dw_.fonts_.FontIndex, 1);

    // The box is glyph 0's -1000 -600 3000 2000 scaled. Ascent and cap height are 1900 scaled to
    // 928, and the x-height is half of that. MaxWidth and AvgWidth come from 3000 and 1000, and
    // flag 32 marks the font nonsymbolic.
    EXPECT_EQ(Descriptors(),
              std::vector<std::string>{
                  "/Flags 32 /FontBBox [-488 -293 1465 977] /MissingWidth 684 /StemV 70 "
                  "/ItalicAngle 0 /CapHeight 928 /XHeight 464 /Ascent 928 /Descent -244 "
                  "/MaxWidth 1465 /AvgWidth 488"});
    const std::string out = Output();
    EXPECT_NE(out.find("/Subtype /TrueType /Name /" + dw_.Prefix() +
                       "DemoSans /BaseFont /DemoSans /FirstChar 32"),
              std::string::npos);
    EXPECT_NE(out.find("/" + dw_.Prefix() + "DemoSans "), std::string::npos);  // listed
    const std::string file = doctest::ReadFile(path);
    // Length1 and Length both equal the file size and the stream holds the file's bytes unchanged,
    // so the whole file is embedded unfiltered.
    EXPECT_NE(out.find("/Length1 " + std::to_string(file.size()) + "\n/Length " +
                       std::to_string(file.size()) + " >>\rstream\n" + file + "\nendstream"),
              std::string::npos);
    EXPECT_NE(out.find("%PDF-1.3"), std::string::npos);
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

TEST_F(AddFontTest, FontWithoutANameIsNamedAfterItsFileAndEmptyGlyphsReachTheBox) {
    FontSpec spec;
    spec.names = {{1, 0, 0, 4, "Mac only"}};  // no record that names a Windows font
    spec.unitsPerEm = 1000;
    spec.glyphs[0] = {500, 1, 0, 0, 100, 100};
    spec.glyphs[1] = {500, 1, 0, 0, 0, 0, true};  // A: no outline, at glyph 2's location
    spec.glyphs[2] = {500, 1, -50, -300, 900, 1200};
    const std::string path = FontFile(spec, "mia font, (v2).ttf");
    // With no Windows name, the alias comes from the file name. The extension goes, and so do the
    // blanks, comma and parentheses of "mia font, (v2).ttf".
    EXPECT_EQ(dw_.AddFont(path), "miafontv2");
    EXPECT_EQ(dw_.ErrNumber(), 0);
    EXPECT_EQ(Newest().Key, "MIAFONTV2");
    dw_.SetFont("MiaFontV2", 10);
    dw_.DrawText(10, 10, "A");
    // At 1000 units per em the box is taken unscaled, and glyph 2's -50 -300 900 1200 covers every
    // other glyph.
    EXPECT_EQ(Descriptors().at(0).substr(0, 40), "/Flags 32 /FontBBox [-50 -300 900 1200] ");
    const std::string out = Output();
    EXPECT_NE(out.find("/BaseFont /miafontv2 "), std::string::npos);
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

TEST_F(AddFontTest, EmbeddedAndEncodingChangeNothing) {
    const std::string path = FontFile(FontSpec{});
    // The third and fourth arguments are the embedded flag and a charset. The entry still has
    // charset 0 and the same widths as the first.
    dw_.AddFont(path, "A");
    dw_.AddFont(path, "B", false, 204);
    EXPECT_EQ(Newest().Charset, 0);
    EXPECT_EQ(Newest().Widths, dw_.fonts_.Fonts[1].Widths);
    dw_.EndDoc();
    // The objects of each font, from its dictionary to the end of its font file.
    const std::string out = Output();
    auto objects = [&](const std::string& alias) {
        const std::size_t dict = out.find("/Name /" + dw_.Prefix() + alias + " /BaseFont");
        const std::size_t end = out.find("endstream\nendobj\n", dict);
        EXPECT_NE(end, std::string::npos) << alias;
        // Object numbers are replaced by N so the two fonts' objects can be compared as text.
        return std::regex_replace(out.substr(dict, end - dict), std::regex("\\b\\d+ 0 (obj|R)"),
                                  "N 0 $1");
    };
    const std::string first = objects("A");
    EXPECT_NE(first.find("/FontFile2 N 0 R"), std::string::npos);
    // Only the object numbers and the resource name differ.
    EXPECT_EQ(std::regex_replace(objects("B"), std::regex("\\+B "), "+A "), first);
}

TEST_F(AddFontTest, AliasKeyAndStyleSuffix) {
    FontSpec bold;
    bold.names = {{3, 1, 1033, 4, "Demo Sans Bold"}};
    // Weight 700 adds ",Bold" to the name written for the font, while the alias and key come from
    // the bare name or from the caller's alias.
    bold.weightClass = 700;
    EXPECT_EQ(dw_.AddFont(FontFile(bold)), "DemoSansBold");
    EXPECT_EQ(Newest().Key, "DEMOSANSBOLD");
    EXPECT_EQ(Newest().Name, "DemoSansBold,Bold");
    EXPECT_EQ(dw_.AddFont(FontFile(bold), "MyFont"), "MyFont");
    EXPECT_EQ(Newest().Key, "MYFONT");
    EXPECT_EQ(Newest().Name, "DemoSansBold,Bold");
    // Blanks stay in a caller's alias.
    EXPECT_EQ(dw_.AddFont(FontFile(bold), "My Font"), "My Font");
    EXPECT_EQ(Newest().Key, "MY FONT");
}

TEST_F(AddFontTest, AnAliasIsFoundInTheCodePagesLetterCase) {
    // Accented letters meet their capitals as code page 1252 folds them.
    EXPECT_EQ(dw_.AddFont(FontFile(FontSpec{}), "Per\xF2\x9C"), "Per\xF2\x9C");
    const std::int32_t count = dw_.fonts_.FontCount;
    const std::int32_t objects = dw_.out_.MaxObject;
    // Selecting by the other letter case finds the entry just added, creating no entry and no
    // object.
    dw_.SetFont("PER\xD2\x8C", 12);
    EXPECT_EQ(dw_.fonts_.FontIndex, count);
    EXPECT_EQ(dw_.fonts_.FontCount, count);
    EXPECT_EQ(dw_.out_.MaxObject, objects);
    // A font named after its file is found the same way.
    FontSpec named;
    named.names = {{3, 1, 1033, 4, "Caff\xE8"}};
    const std::string face = dw_.AddFont(FontFile(named, "c.ttf"));
    dw_.SetFont("CAFF\xC8", 12);
    EXPECT_EQ(dw_.fonts_.FontIndex, count + 1) << face;
    EXPECT_EQ(dw_.fonts_.FontCount, count + 1);
}

TEST_F(AddFontTest, DescriptorFollowsWeightSlantPitchAndMap) {
    const struct {
        const char* what;
        // Each case changes the default spec and gives the expected font name, descriptor flags,
        // StemV and italic angle.
        void (*change)(FontSpec&);
        const char* name;
        const char* flags;
        const char* stemV;
        const char* angle;
    } cases[] = {
        {"upright", [](FontSpec&) {}, "DemoSans", "32", "70", "0"},
        {"weight 500", [](FontSpec& s) { s.weightClass = 500; }, "DemoSans", "32", "70", "0"},
        {"weight 501", [](FontSpec& s) { s.weightClass = 501; }, "DemoSans,Bold", "32", "120", "0"},
        {"italic",
         [](FontSpec& s) {
             // The angle is the integer plus the fraction over 65536: -17 + 43691 / 65536 is about
             // -16.333, written to two places. Italic adds 64 to the flags.
             s.italicInteger = -17;
             s.italicFraction = 43691;
         },
         "DemoSans,Italic", "96", "70", "-16.33"},
        {"bold italic",
         [](FontSpec& s) {
             // -12 + 32768 / 65536 = -11.5, and weight 900 makes the font bold as well.
             s.italicInteger = -12;
             s.italicFraction = 32768;
             s.weightClass = 900;
         },
         "DemoSans,BoldItalic", "96", "120", "-11.5"},
        {"fixed pitch", [](FontSpec& s) { s.fixedPitch = 1; }, "DemoSans", "33", "70", "0"},
        {"symbol map",
         [](FontSpec& s) {
             // Codes 0xF041 to 0xF05A go to glyphs 1 to 26 under a platform 3, encoding 0 map.
             // This makes the font symbolic, so flag 4 replaces 32.
             const auto delta = static_cast<std::int16_t>(1 - 0xF041);
             s.cmaps = {{3, 0, ttftest::Format4({{0xF041, 0xF05A, delta}, {0xFFFF, 0xFFFF, 1}})}};
             s.names = {{3, 0, 1033, 4, "Demo Sans"}};
         },
         "DemoSans", "4", "70", "0"},
    };
    for (const auto& c : cases) {
        FontSpec spec;
        c.change(spec);
        dw_.AddFont(FontFile(spec));
        EXPECT_EQ(Newest().Name, c.name) << c.what;
    }
    // Weights up to 500 keep the plain name and StemV 70, while 501 and above add ",Bold" and
    // StemV 120. Fixed pitch adds 1 to the flags.
    const std::vector<std::string> descriptors = Descriptors();
    // Descriptors come out in the order the fonts were added, so the i-th one matches case i.
    ASSERT_EQ(descriptors.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string& d = descriptors[i];
        EXPECT_EQ(d.substr(0, d.find(" /FontBBox")), std::string("/Flags ") + c.flags) << c.what;
        EXPECT_NE(d.find(std::string("/StemV ") + c.stemV + " /ItalicAngle " + c.angle + " /"),
                  std::string::npos)
            << c.what << ": " << d;
    }
}

TEST_F(AddFontTest, XHeightIsHalfTheAscentRoundedToEven) {
    // 905 / 2 = 452.5 goes to the even 452, and 907 / 2 = 453.5 goes to 454.
    const std::pair<int, const char*> cases[] = {{905, "452"}, {907, "454"}};
    for (const auto& [ascent, xHeight] : cases) {
        FontSpec spec;
        spec.unitsPerEm = 1000;
        spec.winAscent = static_cast<std::uint16_t>(ascent);
        dw_.AddFont(FontFile(spec));
    }
    const std::vector<std::string> descriptors = Descriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& [ascent, xHeight] = cases[i];
        EXPECT_NE(descriptors[i].find("/CapHeight " + std::to_string(ascent) + " /XHeight " +
                                      xHeight + " /Ascent " + std::to_string(ascent) + " "),
                  std::string::npos)
            << ascent;
    }
}

TEST_F(AddFontTest, SetFontFindsTheAliasAndMeasuresWithItsWidths) {
    FontSpec spec;
    spec.unitsPerEm = 1000;
    // The alias Demo has key DEMO, so an upper-case SetFont finds entry 1 without adding one.
    dw_.AddFont(FontFile(spec), "Demo");
    dw_.SetFont("DEMO", 10);
    EXPECT_EQ(dw_.fonts_.FontIndex, 1);
    // Text is written with the resource name as registered, whatever the letter case asked.
    EXPECT_EQ(dw_.fonts_.FontName, "Demo");
    // A = 1010, B = 1020 thousandths of an em, at 10 points.
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("AB"), 20.3f);
    EXPECT_FLOAT_EQ(dw_.GetTextHeight(), 24);  // 1900 + 500
    dw_.DrawText(10, 20, "AB");
    EXPECT_NE(dw_.Content().find("/" + dw_.Prefix() + "Demo 10 Tf"), std::string::npos);
    // Another charset does not find it.
    dw_.SetFont("Demo", 10, 0, 238);
    EXPECT_EQ(dw_.fonts_.FontIndex, 2);
    EXPECT_FALSE(Newest().IsTrueType);
}

TEST_F(AddFontTest, SameAliasTwiceMakesTwoFontsAndSetFontTakesTheFirst) {
    const std::string path = FontFile(FontSpec{});
    EXPECT_EQ(dw_.AddFont(path, "Same"), "Same");
    EXPECT_EQ(dw_.AddFont(path, "Same"), "Same");
    // Registering the same alias again adds a second entry instead of replacing the first.
    EXPECT_EQ(dw_.fonts_.FontCount, 2);
    dw_.SetFont("Same");
    EXPECT_EQ(dw_.fonts_.FontIndex, 1);
    // One resource name for each font object.
    EXPECT_EQ(dw_.res_.FontResources.find("/" + dw_.Prefix() + "Same "), 0u);
    EXPECT_EQ(doctest::Count(dw_.res_.FontResources, "/" + dw_.Prefix() + "Same "), 1u);
    dw_.EndDoc();
    EXPECT_EQ(doctest::Count(Output(), "/Subtype /TrueType"), 2u);
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

TEST_F(AddFontTest, MissingFileReturnsNothingAndRecordsError53) {
    dw_.SetFont("Arial");
    const auto written = Written();
    // A path that does not exist and a path that is a folder are both reported as error 53, with
    // the path in the description.
    for (const std::string& path : {Path("none.ttf"), dir_.string()}) {
        EXPECT_EQ(dw_.AddFont(path, "Alias"), "") << path;
        EXPECT_EQ(dw_.ErrNumber(), 53);
        EXPECT_EQ(dw_.ErrSource(), "Docwright.AddFont");
        EXPECT_EQ(dw_.ErrDescription(), "File not found - " + path);
    }
    // Only the Arial entry remains, and no byte reaches the output.
    EXPECT_EQ(dw_.fonts_.FontCount, 1);
    EXPECT_EQ(Written(), written);
    // A later success leaves the error properties as they were.
    EXPECT_EQ(dw_.AddFont(FontFile(FontSpec{})), "DemoSans");
    EXPECT_EQ(dw_.ErrNumber(), 53);
}

// Font files are named as every input file: ANSI names of files whose names on disk are UTF-8,
// and drive paths matched in the code page's letter case and kept inside the drives root.
TEST_F(AddFontTest, FilesAreNamedInTheCodePageAndByDrivePaths) {
    namespace fs = std::filesystem;
    // Builds a drives root whose drive c holds a folder with a UTF-8 name, plus a link leading out
    // of the root to a folder beside it.
    const fs::path drives = Path("drives");
    fs::create_directories(drives / "c" / "Societ\xC3\xA0");
    fs::create_directories(Path("fuori"));
    fs::create_directory_symlink(Path("fuori"), drives / "c" / "fuori");
    const std::string font = FontFile(FontSpec{}, "citt\xC3\xA0.ttf");
    fs::copy_file(font, drives / "c" / "Societ\xC3\xA0" / "Demo.ttf");
    fs::copy_file(font, Path("fuori/demo.ttf"));
    // The drives root is read from QORM_DRIVES, so settings are reloaded after it is set and again
    // after it is unset at the end.
    setenv("QORM_DRIVES", drives.c_str(), 1);
    platform::Settings::Reload();
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {Path("citt\xE0.ttf"), 0},
        {"C:\\SOCIET\xC0\\DEMO.TTF", 0},
        {"C:\\FUORI\\DEMO.TTF", platform::kErrBadFileName},
        {"C:\\SOCIET\xC0\\MANCA.TTF", platform::kErrFileNotFound},
    };
    // The ANSI name reaches the UTF-8 file, and the upper-case drive path reaches the mixed-case
    // folder. The link out of the root is refused as a bad name, and the absent file as not found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files found come first: a success leaves the error properties as they were.
        const std::int32_t fonts = dw_.fonts_.FontCount;
        // A success returns the alias, while a failure returns an empty string.
        EXPECT_EQ(dw_.AddFont(c.name, "Demo") == "Demo", c.error == 0);
        EXPECT_EQ(dw_.ErrNumber(), c.error) << dw_.ErrDescription();
        EXPECT_EQ(dw_.fonts_.FontCount, fonts + (c.error == 0 ? 1 : 0));
    }
    unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
}

TEST_F(AddFontTest, FilesThatAreNotTrueTypeFontsChangeNothing) {
    const ttftest::Bytes good = BuildFont(FontSpec{});
    FontSpec cff;
    // Both specs write a first field other than the 0x00010000 of the default, and the reader
    // refuses each of them.
    cff.version = 0x4F54544F;
    FontSpec collection;
    collection.version = 0x74746366;
    const struct {
        const char* what;
        ttftest::Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", ttftest::Bytes(500, 0xA5)},
        {"truncated", ttftest::Bytes(good.begin(), good.begin() + 300)},
        {"CFF", BuildFont(cff)},
        {"collection", BuildFont(collection)},
    };
    dw_.SetFont("Arial");
    const auto written = Written();
    const auto resources = dw_.res_.FontResources;
    for (const auto& c : cases) {
        const std::string path = Path("bad.ttf");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(dw_.AddFont(path, "Bad"), "") << c.what;
        EXPECT_EQ(dw_.ErrNumber(), platform::kErrInvalidData) << c.what;
        EXPECT_EQ(dw_.ErrSource(), "Docwright.AddFont");
        // Only the end of the description is fixed: " - " followed by the path.
        EXPECT_EQ(dw_.ErrDescription().substr(dw_.ErrDescription().size() - path.size() - 3),
                  " - " + path);
    }
    EXPECT_EQ(dw_.fonts_.FontCount, 1);
    EXPECT_EQ(dw_.fonts_.FontIndex, 1);
    EXPECT_EQ(Written(), written);
    // Nothing was written or registered, not even a resource name.
    EXPECT_EQ(dw_.res_.FontResources, resources);
    dw_.SetFont("Bad");  // not found: registered with the built-in metrics
    EXPECT_FALSE(Newest().IsTrueType);
}

// A font is read whole and copied into the document, so its size is capped: a sound font made
// one byte too large (sparse, so the test writes almost nothing) is refused before it is read.
TEST_F(AddFontTest, FontLargerThanTheCapIsRefusedUnread) {
    const std::string path = FontFile(FontSpec{}, "large.ttf");
    const auto written = Written();
    // truncate grows the file to one byte past kMaxFontFileBytes without writing data.
    ASSERT_EQ(::truncate(path.c_str(), dw::kMaxFontFileBytes + 1), 0);
    const testsupport::HeapPeak peak;
    EXPECT_EQ(dw_.AddFont(path, "Larger"), "");
    // A heap peak under 1 MiB shows the file was never read into memory.
    EXPECT_LT(peak.Bytes(), std::size_t{1} << 20);
    EXPECT_EQ(dw_.ErrNumber(), platform::kErrInvalidData);
    EXPECT_NE(dw_.ErrDescription().find("larger than"), std::string::npos) << dw_.ErrDescription();
    EXPECT_EQ(Written(), written);
}

TEST_F(AddFontTest, WithoutAnOpenDocumentNothingIsRegistered) {
    // A fresh object with no BeginDoc makes AddFont fail with kErrBadFileNumber, and nothing is
    // registered.
    contenttest::ContentDocwright d;
    EXPECT_EQ(d.AddFont(FontFile(FontSpec{})), "");
    EXPECT_EQ(d.ErrNumber(), platform::kErrBadFileNumber);
    EXPECT_EQ(d.ErrSource(), "Docwright.AddFont");
    EXPECT_EQ(d.fonts_.FontCount, 0);
    EXPECT_EQ(d.res_.FontResources, "");
    // Once a document is open the same call works.
    d.BeginDoc(Path("later.pdf"));
    EXPECT_EQ(d.AddFont(FontFile(FontSpec{})), "DemoSans");
    // No font was set before, so the added font is the only entry.
    EXPECT_EQ(d.fonts_.FontCount, 1);
}

TEST_F(AddFontTest, PdfANamesWinAnsiForTextFontsAndNoEncodingForSymbolFonts) {
    // The encoding of each font dictionary: the text between /LastChar 255 and /FontDescriptor.
    FontSpec symbol;
    const auto delta = static_cast<std::int16_t>(1 - 0xF041);
    symbol.cmaps = {{3, 0, ttftest::Format4({{0xF041, 0xF05A, delta}, {0xFFFF, 0xFFFF, 1}})}};
    symbol.names = {{3, 0, 1033, 4, "Demo Sans"}};
    // Built-in fonts, and TrueType fonts outside PDF/A, get this encoding dictionary.
    const std::string dictionary =
        "\n/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding  >>\n";
    const struct {
        bool pdfA;
        bool symbolic;
        std::string encoding;
    } cases[] = {
        {false, false, dictionary},
        {false, true, dictionary},
        {true, false, "\n/Encoding /WinAnsiEncoding\n"},
        {true, true, "\n"},
    };
    for (const auto& c : cases) {
        // Each font takes the PDF/A setting in force when AddFont is called. Under PDF/A a text
        // font gets the WinAnsiEncoding name and a symbolic font gets no encoding.
        dw_.SetPDFa(c.pdfA);
        dw_.AddFont(FontFile(c.symbolic ? symbol : FontSpec{}));
    }
    dw_.SetFont("Arial", 10);  // under PDF/A still: a built-in font keeps its dictionary
    dw_.EndDoc();
    const std::string out = Output();
    const std::size_t arial = out.find("/BaseFont /Arial");
    ASSERT_NE(arial, std::string::npos);
    EXPECT_EQ(out.compare(out.find('\n', arial), dictionary.size(), dictionary), 0);
    std::vector<std::string> found;
    for (std::size_t at = out.find("/Subtype /TrueType"); at != std::string::npos;
         at = out.find("/Subtype /TrueType", at + 1)) {
        // 13 is the length of "/LastChar 255", so the slice starts right after it.
        const std::size_t from = out.find("/LastChar 255", at) + 13;
        found.push_back(out.substr(from, out.find("/FontDescriptor", from) - from));
    }
    ASSERT_EQ(found.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(found[i], cases[i].encoding)
            << "PDF/A " << cases[i].pdfA << ", symbolic " << cases[i].symbolic;
}

TEST_F(AddFontTest, SymbolicFontsMeasureEachCodeByTheirSymbolMap) {
    // Glyph g (1 to 26) advances 1000 + 10 g units at 1000 units per em, glyph 0 1400.
    const auto symbolMap = [](std::vector<ttftest::Segment> segments) {
        segments.push_back({0xFFFF, 0xFFFF, 1});
        return std::vector<ttftest::CmapRecord>{{3, 0, ttftest::Format4(segments)}};
    };
    // A delta of 1 - code sends the segment's first code to glyph 1.
    const auto toGlyph1 = [](std::uint16_t code) { return static_cast<std::int16_t>(1 - code); };
    // PrivateUse and AtCode give AB = (1010 + 1020) / 100 = 20.3, and the unmapped "[" takes glyph
    // 0 at 14. In Both, "[" maps at its own code to glyph 23 at 12.3. AB would measure 24.3 at its
    // own codes but reads 20.3 from the private-use segment.
    const struct {
        const char* what;  // also the alias
        std::vector<ttftest::CmapRecord> cmaps;
        float widthAB, widthOther;  // "AB" and "[" at 10 points
    } cases[] = {
        {"PrivateUse", symbolMap({{0xF041, 0xF05A, toGlyph1(0xF041)}}), 20.3f, 14},
        {"AtCode", symbolMap({{0x41, 0x5A, toGlyph1(0x41)}}), 20.3f, 14},
        // Where both hold the code, the private-use one counts; "[" only at c.
        {"Both", symbolMap({{0x41, 0x42, static_cast<std::int16_t>(toGlyph1(0x41) + 20)},
                            {0x5B, 0x5B, static_cast<std::int16_t>(toGlyph1(0x5B) + 22)},
                            {0xF041, 0xF042, toGlyph1(0xF041)}}),
         20.3f, 12.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontSpec spec;
        spec.unitsPerEm = 1000;
        spec.cmaps = c.cmaps;
        spec.names = {{3, 0, 1033, 4, "Demo Symbol"}};
        const std::string alias = dw_.AddFont(FontFile(spec), c.what);
        ASSERT_EQ(alias, c.what);
        dw_.SetFont(alias, 10);
        EXPECT_FLOAT_EQ(dw_.GetTextWidth("AB"), c.widthAB);
        EXPECT_FLOAT_EQ(dw_.GetTextWidth("["), c.widthOther);
    }
    // The widths array holds the same advances.
    dw_.EndDoc();
    // Code 32 is unmapped and comes first, so the array opens with glyph 0's 1400. The first two
    // fonts map A, B and C to 1010, 1020 and 1030.
    EXPECT_NE(Output().find("/Widths [1400 "), std::string::npos);
    EXPECT_NE(Output().find(" 1010 1020 1030 "), std::string::npos);
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

TEST_F(AddFontTest, FontsNamedAfterFilesOfOneNameInOtherFoldersGetTheirOwnAliases) {
    // No Windows name: each font is named after its file, "lettera.ttf", in three folders.
    std::vector<std::string> paths;
    // The copies differ only in units per em, so the width of A shows which file a name selects.
    for (const std::uint16_t unitsPerEm : {1000, 2000, 500}) {
        FontSpec spec;
        spec.names = {{1, 0, 0, 4, "Mac only"}};
        spec.unitsPerEm = unitsPerEm;
        const std::string folder = "f" + std::to_string(unitsPerEm);
        std::filesystem::create_directories(Path(folder));
        paths.push_back(FontFile(spec, folder + "/lettera.ttf"));
    }
    // An alias taken from a file name gets a number from 2 upward when another file already holds
    // the name, while the same file again returns its first alias.
    EXPECT_EQ(dw_.AddFont(paths[0]), "lettera");
    EXPECT_EQ(dw_.AddFont(paths[1]), "lettera2");
    EXPECT_EQ(dw_.AddFont(paths[0]), "lettera");  // the same file keeps its name
    EXPECT_EQ(dw_.AddFont(paths[2]), "lettera3");
    EXPECT_EQ(dw_.ErrNumber(), 0);
    // Each alias selects its own file: "A" advances 1010 units.
    const std::pair<const char*, float> widths[] = {
        {"lettera", 10.1f}, {"LETTERA2", 5.05f}, {"lettera3", 20.2f}};
    for (const auto& [alias, width] : widths) {
        dw_.SetFont(alias, 10);
        EXPECT_FLOAT_EQ(dw_.GetTextWidth("A"), width) << alias;
        dw_.DrawText(10, 10, "A");
    }
    dw_.EndDoc();
    const std::string out = Output();
    for (const char* name : {"/BaseFont /lettera ", "/BaseFont /lettera2 ", "/BaseFont /lettera3 "})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}
