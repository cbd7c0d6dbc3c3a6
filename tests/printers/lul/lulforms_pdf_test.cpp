// The sample office's document read back with PDF tools and byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "lul_env.h"
#include "printers/lul/lulforms.h"

namespace {

class LulPdf : public LulEnv {
  public:
    void SetUp() override {
        LulEnv::SetUp();
        const auto result = lul::RunPayslips();
        ASSERT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
        ASSERT_FALSE(result.templateMissing);
        pdf_ = Read(Output());
    }

    struct Word {
        int page;
        double xMin, yMin, xMax, yMax;
        std::string text;
    };
    // Words with their boxes in points from the top-left corner, by pdftotext -bbox.
    std::vector<Word> Words() const {
        const std::string html = Capture("pdftotext -bbox " + Quoted(Output()) + " - 2>/dev/null");
        std::vector<Word> words;
        int page = 0;
        const std::regex word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
        std::istringstream lines(html);
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (line.find("<page ") != std::string::npos) ++page;
            if (std::regex_search(line, m, word))
                words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                                 std::stod(m[4]), m[5]});
        }
        return words;
    }
    const Word* Find(const std::vector<Word>& words, int page, const std::string& text) const {
        for (const Word& w : words)
            if (w.page == page && w.text == text) return &w;
        return nullptr;
    }

    std::string pdf_;
};

constexpr double kCm = 28.346457;

}  // namespace

TEST_F(LulPdf, EveryEmployeeOnceLabelsAndCompanyTotals) {
    EXPECT_EQ(std::system(("qpdf --check " + Quoted(Output()) + " >/dev/null 2>&1").c_str()), 0);
    const std::string text = Text(Output());
    for (const char* name :
         {"B\xC3\xA0rberi Niccol\xC3\xB2", "Per\xC3\xA8 Mari\xC3\xB9",
          "Cort\xC3\xA0zar In\xC3\xA8s", "Gall\xC3\xAC Agnese", "Rossi Fabrizio"})
        EXPECT_EQ(Occurrences(text, name), 1) << name;
    for (const char* label : {"Totale paga", "IMPONIBILE IPSEMA", "IRPEF TFR/TASS.SEP.",
                              "CONG.IRPEF A DEBITO", "CEDOLINO RIEPILOGATIVO"})
        EXPECT_GE(Occurrences(text, label), 1) << label;
    EXPECT_EQ(Occurrences(text, "CEDOLINI EMESSI N. 5"), 1);
    EXPECT_EQ(Occurrences(text, "Caff\xC3\xA8 Lungomare di B\xC3\xA0rberi S.n.c."), 6);
    // Company totals on the summary page (regional separator ","): contributions, gross and
    // net tax, the IRPEF adjustment, net pay.
    for (const char* total : {" 7524.57", "691,51", "1571,6", "821,6", "557,36", " 5789.96"})
        EXPECT_EQ(Occurrences(text, total), 1) << total;
    EXPECT_EQ(Occurrences(text, "CONG.IRPEF A CREDITO"), 3);  // two employees and the summary
}

TEST_F(LulPdf, TextsStandAtTheirPositions) {
    const auto words = Words();
    struct Case {
        int page;
        const char* word;
        double x, y;  // start and base line, cm from the top-left corner
    } cases[] = {
        {1, "Caff\xC3\xA8", 2.9, 1.2}, {1, "Niccol\xC3\xB2", 8.7 + 8 * 0.6 * 9 / kCm, 2.3},
        {1, "Totale", 17.5, 6.2},      {1, "IMPONIBILE", 2.9, 17.9},
        {2, "Per\xC3\xA8", 8.7, 2.3},  {6, "CEDOLINO", 5.0, 22.8},
        {6, "CEDOLINI", 5.0, 23.2},    {6, "691,51", 7.4, 17.3},
    };
    for (const auto& c : cases) {
        const Word* w = Find(words, c.page, c.word);
        ASSERT_NE(w, nullptr) << c.word;
        EXPECT_NEAR(w->xMin, c.x * kCm, 0.5) << c.word;
        EXPECT_LT(w->yMin, c.y * kCm) << c.word;
        EXPECT_GT(w->yMax, c.y * kCm) << c.word;
        EXPECT_LT(w->yMax - c.y * kCm, 4) << c.word;  // only the descent below the base line
    }
    // The margin text reads upwards from 1.5 cm, 27 cm: a narrow box ending at its origin.
    const Word* inail = Find(words, 1, "Aut.INAIL");
    ASSERT_NE(inail, nullptr);
    EXPECT_LT(inail->xMax - inail->xMin, 12);
    EXPECT_NEAR(inail->xMax, 1.5 * kCm, 4);
    EXPECT_NEAR(inail->yMax, 27 * kCm, 1);
    EXPECT_NEAR(inail->yMax - inail->yMin, 9 * 0.6 * 8, 1);  // nine Courier characters, 8 points
}

TEST_F(LulPdf, OperatorsOfTheFirstPage) {
    // Uncompressed content: a text object per field, positions in points.
    const std::string id = "/[A-Z0-9+]*CourierNew,Bold ";
    const struct {
        const char* what;
        std::string pattern;
    } cases[] = {
        {"company name at 2.9, 1.2 in 9 points",
         "BT\r" + id +
             "9 Tf \r1 0 0 -1 82\\.205 34\\.016 Tm\r\\(Caff\xE8 Lungomare di B\xE0rberi "
             "S\\.n\\.c\\. \\) Tj\rET"},
        {"net pay at 15.4, 23.7 in 12 points",
         "BT\r" + id + "12 Tf \r1 0 0 -1 436\\.535 671\\.811 Tm\r\\(  1302\\.13\\) Tj\rET"},
        {"last pay row at 1.9, 16.5", "1 0 0 -1 53\\.858 467\\.717 Tm\r\\(   \\) Tj"},
        {"INAIL text turned at 1.5, 27",
         "q\r1 0 0 1 42\\.52 765\\.354 cm\r0 -1 1 0 0 0 cm\r0 0 0 rg\rBT\r" + id +
             "8 Tf \r1 0 0 -1 0 0 Tm\r\\(Aut\\.INAIL n\\.12 del 1/2/11\\) Tj\rET\r"},
        {"signature text turned at 1.5, 22",
         "q\r1 0 0 1 42\\.52 623\\.622 cm\r0 -1 1 0 0 0 cm\r0 0 0 rg\rBT\r" + id +
             "8 Tf \r1 0 0 -1 0 0 Tm\r\\(Data e firma di ricevuta e quietanza_{49}\\) Tj\rET\r"},
        {"summary heading at 5, 22.8 in 10 points",
         "BT\r" + id +
             "10 Tf \r1 0 0 -1 141\\.732 646\\.299 Tm\r\\(CEDOLINO RIEPILOGATIVO\\) Tj\rET"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::regex_search(pdf_, std::regex(c.pattern))) << c.what;
    // The template is one form object, placed first on each of the six pages, under the texts.
    const std::regex placed(
        "stream\n1 0 0 -1 0 842 cm \r+q\r1 0 0 -1 0 842 cm\r/[A-Z0-9+]*PDF_1\\.1 Do\rQ\rq\r1 0 0 1 "
        "42\\.52");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf_.begin(), pdf_.end(), placed),
                            std::sregex_iterator()),
              6);
    EXPECT_EQ(Occurrences(pdf_, "/Subtype /Form"), 1);
}

TEST_F(LulEnv, TemplateFromTheDriveInTheDataDriveFile) {
    // Templates on D, data still on C.
    std::filesystem::create_directories(root_ + "/drives/d/qorm/formbank");
    std::filesystem::rename(Qorm("formbank/ced1.pdf"), root_ + "/drives/d/qorm/formbank/ced1.pdf");
    Write(root_ + "/drives/c/disco.ute", "D:\r\n");
    const auto result = lul::RunPayslips();
    EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_FALSE(result.templateMissing);
    EXPECT_EQ(result.employeesPrinted, 5);
    // The template's own headings are on the pages.
    EXPECT_EQ(Occurrences(Text(Output()), "LIBRO UNICO DEL LAVORO"), 6);
}

