// PDF/A-1b output checked with the PDF/A validator of Debian's PDFBox (preflight): a document
// with every feature that PDF/A allows passes, and the features it forbids are left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"
#include "platform/clock.h"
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
void DrawEveryFeature(Docwright& d, const std::string& attachment) {
    d.SetPDFa(true);
    // Flate and ASCII85 stay; LZW, which PDF/A forbids, is left out.
    d.SetCompression(2 + 4 + 8, 2 + 4, 2 + 4);
    d.SetProtection(0, "segreto", "utente");  // PDF/A forbids encryption
    d.SetDocProperty("Cedolino di luglio \xE0 <prova> & \"altro\"", "Prova PDF/A",
                     "Ufficio paghe \xE8", "Quivane", "", "paghe, luglio");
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
    d.EndPage();

    d.AddBookmark("Cedolino");
    d.AddBookmark("Dettaglio", 1, 2, 100);
    d.AddBookmark("Seconda pagina", 0, 2, 0, 0, 0, 0, {}, "Navy", 1);
    d.SetLabel(1, "Cedolino ");
    d.EndDoc();
}

TEST_F(PdfAOracle, EveryAllowedFeaturePassesTheValidator) {
    const std::string attachment = (dir_ / "allegato.txt").string();
    std::ofstream(attachment) << "allegato\n";
    const std::string path = (dir_ / "pdfa.pdf").string();
    Docwright d;
    d.BeginDoc(path);
    DrawEveryFeature(d, attachment);

    const auto verdict = Preflight(path);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_NE(verdict.output.find("is a valid PDF/A-1b file"), std::string::npos) << verdict.output;

    // What PDF/A forbids is left out, not merely tolerated by this validator.
    const std::string pdf = Slurp(path);
    for (const char* absent :
         {"/Encrypt", "/JavaScript", "/EmbeddedFile", "/FileAttachment", "/OCProperties", "/OC /",
          "/ExtGState", "/CA ", "/BM ", "/LZWDecode", "/PageMode", "/UseOC", "/SMask"})
        EXPECT_EQ(pdf.find(absent), std::string::npos) << absent;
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
