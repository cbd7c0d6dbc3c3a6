// PDF/A-1b output checked with the PDF/A validator of Debian's PDFBox (preflight): a document
// with every feature that PDF/A allows passes, and the features it forbids are left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/ci_skip.h"
#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kJava = "/usr/share/java/";
const std::string kFonts = "/usr/share/fonts/truetype/";
const char* const kFontFiles[] = {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf",
                                  "liberation/LiberationSerif-Italic.ttf"};

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Fixture(const std::string& name) {
    return std::string(QORM_FIXTURES) + "/images/" + name;
}

// The validator's class path; empty when a part of it is not installed.
std::string PreflightClassPath() {
    std::string cp;
    for (const char* jar : {"preflight.jar", "pdfbox2.jar", "fontbox2.jar", "xmpbox.jar",
                            "commons-logging.jar", "javax.activation.jar", "jaxb-api.jar"}) {
        if (!fs::exists(kJava + jar)) return {};
        cp += (cp.empty() ? "" : ":") + kJava + jar;
    }
    return cp;
}

std::uint32_t Be32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at))) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 1))) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 2))) << 8 |
           static_cast<unsigned char>(b.at(at + 3));
}
std::uint16_t Be16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) << 8 |
                                      static_cast<unsigned char>(b.at(at + 1)));
}
void Put16(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v >> 8 & 0xFF);
    b += static_cast<char>(v & 0xFF);
}

// A symbolic font made from a text font: its character map replaced by a single (3,0) map that
// holds the glyphs of codes 0x20-0x7E at U+F020-U+F07E, as symbol fonts do. Empty when the font
// has no Windows Unicode format-4 map.
std::string SymbolicFont(const std::string& text) {
    const std::uint16_t tables = Be16(text, 4);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < tables; ++i)
        if (text.compare(12 + 16 * i, 4, "cmap") == 0) entry = 12 + 16 * i;
    if (entry == 0) return {};
    const std::size_t cmap = Be32(text, entry + 8);
    std::size_t sub = 0;
    for (std::size_t j = 0; j < Be16(text, cmap + 2); ++j) {
        const std::size_t record = cmap + 4 + 8 * j;
        if (Be16(text, record) == 3 && Be16(text, record + 2) == 1) sub = cmap + Be32(text, record + 4);
    }
    if (sub == 0 || Be16(text, sub) != 4) return {};
    const std::size_t segments = Be16(text, sub + 6) / 2;
    auto glyph = [&](std::uint32_t c) -> std::uint16_t {
        for (std::size_t s = 0; s < segments; ++s) {
            const std::uint32_t end = Be16(text, sub + 14 + 2 * s);
            if (end < c) continue;
            const std::uint32_t start = Be16(text, sub + 16 + 2 * segments + 2 * s);
            if (start > c) return 0;
            const std::uint16_t delta = Be16(text, sub + 16 + 4 * segments + 2 * s);
            const std::size_t rangeAt = sub + 16 + 6 * segments + 2 * s;
            const std::uint16_t range = Be16(text, rangeAt);
            if (range == 0) return static_cast<std::uint16_t>(c + delta);
            const std::uint16_t g = Be16(text, rangeAt + range + 2 * (c - start));
            return g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
        }
        return 0;
    };
    // Version, one record (3,0), then format 4 with the range and the closing segment.
    std::string map;
    Put16(map, 0);
    Put16(map, 1);
    Put16(map, 3);
    Put16(map, 0);
    Put16(map, 0);
    Put16(map, 12);
    const std::size_t count = 0x7E - 0x20 + 1;
    Put16(map, 4);
    Put16(map, 16 + 2 * 2 * 4 + 2 * count);
    Put16(map, 0);
    for (std::uint32_t v : {4u, 4u, 1u, 0u}) Put16(map, v);  // segCountX2, search fields
    Put16(map, 0xF07E);
    Put16(map, 0xFFFF);
    Put16(map, 0);
    Put16(map, 0xF020);
    Put16(map, 0xFFFF);
    Put16(map, 0);
    Put16(map, 1);
    Put16(map, 4);  // the glyph array starts two entries on
    Put16(map, 0);
    for (std::uint32_t c = 0x20; c <= 0x7E; ++c) Put16(map, glyph(c));
    // Appended after the other tables, which stay where they are.
    std::string font = text;
    font.resize((font.size() + 3) / 4 * 4, '\0');
    const std::size_t at = font.size();
    font += map;
    std::uint32_t sum = 0;
    std::string padded = map;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    for (std::size_t i = 0; i < padded.size(); i += 4) sum += Be32(padded, i);
    for (std::size_t k = 0; k < 4; ++k) {
        font[entry + 4 + k] = static_cast<char>(sum >> (24 - 8 * k));
        font[entry + 8 + k] = static_cast<char>(at >> (24 - 8 * k));
        font[entry + 12 + k] = static_cast<char>(map.size() >> (24 - 8 * k));
    }
    return font;
}

class PdfAOracle : public ::testing::Test {
  protected:
    void SetUp() override {
        classPath_ = PreflightClassPath();
        if (classPath_.empty() ||
            testsupport::RunCommand("java -XX:-UsePerfData -version >/dev/null 2>&1").status != 0)
            QORM_SKIP_UNLESS_CI("PDFBox's preflight or a Java runtime is not installed");
        for (const char* f : kFontFiles)
            if (!fs::exists(kFonts + f)) QORM_SKIP_UNLESS_CI(kFonts + f + " is not installed");
        dir_ = fs::temp_directory_path() / ("qorm-pdfa-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        platform::FixClock(platform::LocalTime{2026, 7, 31, 9, 5, 0});
    }
    void TearDown() override {
        platform::FixClock(std::nullopt);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The validator's verdict and its list of broken rules. Its font cache and the JVM's
    // files stay in the test folder.
    testsupport::CommandResult Preflight(const std::string& path) const {
        const std::string dir = dir_.string();
        return testsupport::RunCommand(
            "java -XX:-UsePerfData -Duser.home='" + dir + "' -Dpdfbox.fontcache='" + dir +
            "' -Djava.io.tmpdir='" + dir + "' -cp '" + classPath_ +
            "' org.apache.pdfbox.preflight.Validator_A1b '" + path + "' 2>&1");
    }

    std::string classPath_;
    fs::path dir_;
};

// Two pages with everything PDF/A allows, and a call of every feature it forbids, which must
// leave nothing behind.
// The properties: "\x80", typographic quotes and dashes among them.
const char* const kTitle = "Cedolino di luglio \xE0 <prova> & \"altro\" \x80 \x93q\x94";
const char* const kSubject = "Prova PDF/A \x96 1.234,56 \x80";
const char* const kAuthor = "Ufficio paghe \xE8 \x97 \x91Rossi\x92";
const char* const kKeywords = "paghe, luglio, \x84" "fine\x93";

void DrawEveryFeature(Docwright& d, const std::string& attachment, const std::string& symbolFont,
                      const std::string& source) {
    d.SetPDFa(true);
    // Flate and ASCII85 stay; LZW, which PDF/A forbids, is left out.
    d.SetCompression(2 + 4 + 8, 2 + 4, 2 + 4);
    d.SetProtection(0, "segreto", "utente");  // PDF/A forbids encryption
    d.SetDocProperty(kTitle, kSubject, kAuthor, "Quivane", "", kKeywords);
    d.SetViewerPreferences(2 + 8 + 16 + 512);
    d.OnDocEvent(2, "app.alert('aperto');");
    d.AddAttach(attachment);

    d.BeginPage();
    d.OnDocEvent(0, "app.alert('pagina');");
    const std::string sans = d.AddFont(kFonts + kFontFiles[0], "Sans");
    const std::string bold = d.AddFont(kFonts + kFontFiles[1], "SansBold");
    const std::string serif = d.AddFont(kFonts + kFontFiles[2], "Serif");
    d.SetFont(sans, 14);
    d.DrawText(40, 50, "Cedolino di luglio: \xE0\xE8\xE9\xEC\xF2\xF9 \x80 1.234,56");
    d.LinkTo("http://example.invalid/cedolini");
    d.SetFont(serif, 12);
    d.SetColorText("Navy");
    d.DrawText(40, 70,
               "Trattamento di fine rapporto \x93"
               "citato\x94");
    d.LinkTo("page:2");
    d.SetColorText("#000000");

    // Graphics: lines, dashes, filled shapes in RGB and grey, curves.
    d.SetLineWidth(2);
    d.SetColorLine("#C00000");
    d.SetColorFill("#E0E0FF");
    d.DrawRect(40, 90, 150, 60, 4);
    d.SetDash("4 2");
    d.DrawLine(40, 160, 300, 160);
    d.SetDash();
    d.SetColorFill("#808080");
    d.DrawCircle(250, 120, 25, 4);
    d.DrawEllipse(340, 120, 40, 20);
    d.DrawPolygon(430, 120, 25, 6, 6);
    d.MoveTo(40, 200);
    d.DrawCurve(1, 120, 170, 200, 230, 280, 190);

    // The forbidden ones: transparency, blend modes, layers and scripts.
    d.SetAlpha(50);
    d.SetBlend(3);
    d.BeginLayer("Bozza");
    d.DrawText(300, 50, "Livello");
    d.EndLayer();
    d.DrawText(300, 70, "Script");
    d.LinkTo("script:app.alert('x');");
    std::string pin = attachment + "|allegato";
    d.DrawPlaceHolder(pin, 514, 500, 50);

    // Images of every format that keeps its colours in RGB or grey.
    float x = 40;
    for (const char* image : {"rgb.jpg", "grey.jpg", "rgb8.png", "palette4-trns.png", "im-24.bmp",
                              "im-8.bmp", "gif-8.gif", "gif-transparent.gif"}) {
        d.DrawImage(Fixture(image), x, 220, 50, 50);
        x += 62;
    }

    // A barcode without its human-readable line, which would need a built-in font.
    d.SetColorFill("#000000");
    float zoom = 1;
    d.DrawBarCode(0, "800123456789", 40, 300, false, zoom, 40);

    // A table with text in its cells.
    d.SetFont(sans, 9);
    d.BeginTable(40, 370, 16, {120, 80, 80});
    const char* const cells[2][3] = {{"Voce", "Ore", "Importo"}, {"Straordinario", "12", "240,00"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto cell = d.TableCell(r + 1, c + 1, 1, 1, 0);
            d.DrawText(cell[0] + 3, cell[1] + 11, cells[r][c]);
        }
    d.EndTable();

    // Rich text whose tags switch between the embedded fonts.
    d.SetTextTag("b", bold);
    d.SetTextTag("i", serif, 0, -1, 0, "Navy", "#FFFF80");
    d.SetFont(sans, 11);
    d.DrawTextRich(40, 430, 300, 0,
                   "Il <b>netto</b> del mese \xE8 <i>accreditato</i> sul conto del dipendente.");
    d.DrawTextBox(40, 480, 300, 40, "Un testo in un riquadro, su pi\xF9 righe se serve.");

    // Annotations, hidden ones among them: PDF/A wants them printed.
    d.DrawNote("Nota a margine", 380, 430, 120, 40, 2, 0, 0, 0, 2);
    std::string stamp = "Approvato";
    d.DrawPlaceHolder(stamp, 256, 380, 480, 100, 30, 0);
    std::string comment = "Da verificare";
    d.DrawPlaceHolder(comment, 1, 500, 480, 0, 0, 32);
    d.EndPage();

    d.BeginPage();
    d.SetFont(bold, 16);
    d.DrawText(40, 50, "Seconda pagina");
    d.LinkTo("page:1");
    // A symbolic font, and a drawing whose colours are CMYK.
    const std::string symbols = d.AddFont(symbolFont, "Simboli");
    d.SetFont(symbols, 14);
    d.DrawText(40, 80, "Simboli: ABC xyz 123");
    d.DrawImage(std::string(QORM_FIXTURES) + "/drawings/shapes.eps", 40, 100, 200, 100);
    d.EndPage();

    // A page of the engine's own PDF/A output.
    d.BeginPage();
    d.ImportPage(source, 1, 0, 0);
    d.EndPage();

    d.AddBookmark("Cedolino \x93luglio\x94 \x96 \x80");
    d.AddBookmark("Dettaglio \x97 voci", 1, 2, 100);
    d.AddBookmark("Straordinari \x84", -1, 2, 100);
    d.AddBookmark("Seconda pagina", 1, 2, 0, 0, 0, 0, {}, "Navy", 1);
    d.AddBookmark("Pagina importata", 1, 3);
    d.SetLabel(1, "Cedolino \x80 \x93");
    d.EndDoc();
}

// A one-page PDF/A document of the engine with an embedded font, text and an image.
void DrawSource(const std::string& path) {
    Docwright s;
    s.SetPDFa(true);
    s.SetCompression(2, 2);
    s.SetDocProperty("Modello \x80", "Origine", "Ufficio paghe");
    s.BeginDoc(path);
    s.BeginPage();
    s.SetFont(s.AddFont(kFonts + kFontFiles[0], "Sans"), 12);
    s.DrawText(40, 400, "Modello importato");
    s.DrawImage(Fixture("rgb.jpg"), 40, 420, 60, 40);
    s.EndPage();
    s.EndDoc();
}

// The words of a text, in order of first appearance and counted.
std::map<std::string, int> Words(const std::string& text) {
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) ++words[w];
    return words;
}

TEST_F(PdfAOracle, EveryAllowedFeaturePassesTheValidator) {
    const std::string attachment = (dir_ / "allegato.txt").string();
    std::ofstream(attachment) << "allegato\n";
    const std::string path = (dir_ / "pdfa.pdf").string();
    const std::string source = (dir_ / "modello.pdf").string();
    DrawSource(source);
    const auto sourceVerdict = Preflight(source);
    ASSERT_EQ(sourceVerdict.status, 0) << sourceVerdict.output;
    const std::string symbolFont = (dir_ / "DejaVuSymbol.ttf").string();
    std::ofstream(symbolFont, std::ios::binary) << SymbolicFont(Slurp(kFonts + kFontFiles[0]));
    ASSERT_GT(fs::file_size(symbolFont), 1000u);
    Docwright d;
    d.BeginDoc(path);
    DrawEveryFeature(d, attachment, symbolFont, source);

    const auto verdict = Preflight(path);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_NE(verdict.output.find("is a valid PDF/A-1b file"), std::string::npos) << verdict.output;

    // Other readers show the properties as given, and agree on the text.
    const std::string info =
        "\n" + testsupport::RunCommand("pdfinfo -enc UTF-8 '" + path + "'").output;
    const std::pair<const char*, const char*> properties[] = {
        {"Title:           ", kTitle},
        {"Subject:         ", kSubject},
        {"Author:          ", kAuthor},
        {"Keywords:        ", kKeywords}};
    for (const auto& [key, value] : properties)
        EXPECT_NE(info.find(std::string("\n") + key + platform::AnsiToUtf8(value) + "\n"),
                  std::string::npos)
            << key << "\n"
            << info;
    const std::string poppler = testsupport::RunCommand("pdftotext '" + path + "' -").output;
    const std::string mupdf =
        testsupport::RunCommand("mutool draw -F txt -o - '" + path + "' 2>/dev/null").output;
    // mutool also draws the stamp's appearance, which pdftotext leaves out.
    std::map<std::string, int> mupdfWords = Words(mupdf);
    mupdfWords.erase("APPROVED");
    EXPECT_EQ(Words(poppler), mupdfWords) << poppler << "\n----\n" << mupdf;
    EXPECT_NE(poppler.find("Modello importato"), std::string::npos) << poppler;

    // What PDF/A forbids is left out, not merely tolerated by this validator.
    const std::string pdf = Slurp(path);
    for (const char* absent :
         {"/Encrypt", "/JavaScript", "/EmbeddedFile", "/FileAttachment", "/OCProperties", "/OC /",
          "/ExtGState", "/CA ", "/BM ", "/LZWDecode", "/PageMode", "/UseOC", "/SMask"})
        EXPECT_EQ(pdf.find(absent), std::string::npos) << absent;
}

TEST_F(PdfAOracle, PropertiesWithLineBreaksAndControlCodesPassTheValidator) {
    // The information dictionary and the metadata packet must hold the same text: a CR kept
    // through XML, a control code that XML cannot hold, DEL, the bytes of a byte-order mark.
    struct Case {
        const char* name;
        std::string subject;
        std::string shown;  // as pdfinfo shows the subject
    } cases[] = {
        {"crlf.pdf", "Riga uno\r\nRiga due", "Riga uno\r\nRiga due"},
        {"control.pdf",
         "Codice\x1B"
         "fine\x01",
         "Codice fine "},
        {"del.pdf",
         "Cancella\x7F"
         "fine",
         "Cancella\x7F"
         "fine"},
        // Texts that begin with the bytes of a UTF-16LE or a UTF-8 byte-order mark.
        {"little.pdf", "\xFF\xFELE", "\xC3\xBF\xC3\xBELE"},
        {"utf8.pdf", "\xEF\xBB\xBFx", "\xC3\xAF\xC2\xBB\xC2\xBFx"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir_ / c.name).string();
        Docwright d;
        d.SetPDFa(true);
        d.SetDocProperty("Titolo\t" + c.subject, c.subject, "Autore " + c.subject, "", "",
                         c.subject + " chiave");
        d.BeginDoc(path);
        d.BeginPage();
        d.SetFont(d.AddFont(kFonts + kFontFiles[0], "Sans"), 12);
        d.DrawText(40, 50, "Prova");
        d.EndPage();
        d.EndDoc();
        const auto verdict = Preflight(path);
        EXPECT_EQ(verdict.status, 0) << c.name << "\n" << verdict.output;
        const std::string info =
            testsupport::RunCommand("pdfinfo -enc UTF-8 '" + path + "'").output;
        EXPECT_NE(info.find("\nSubject:         " + c.shown + "\n"), std::string::npos)
            << c.name << "\n"
            << info;
    }
}

TEST_F(PdfAOracle, BuiltInFontsAndMissingPdfAAreRefused) {
    // The validator is the oracle of the first test only if it refuses what does not conform:
    // a built-in font, and the same document without the PDF/A switch.
    struct Case {
        const char* name;
        bool pdfA;
        const char* font;
        const char* rule;
    } cases[] = {
        {"builtin.pdf", true, "Arial", "3.1"},
        {"plain.pdf", false, nullptr, "7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / c.name).string();
        Docwright d;
        d.SetPDFa(c.pdfA);
        d.BeginDoc(path);
        d.BeginPage();
        const std::string sans = d.AddFont(kFonts + kFontFiles[0]);
        d.SetFont(c.font ? c.font : sans, 12);
        d.DrawText(40, 50, "Prova");
        d.EndPage();
        d.EndDoc();
        const auto verdict = Preflight(path);
        EXPECT_NE(verdict.status, 0) << verdict.output;
        EXPECT_NE(verdict.output.find(c.rule), std::string::npos) << verdict.output;
    }
}

}  // namespace
