#include "printers/dm10/contribforms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "../../pdf/reader/pdf_builder.h"
#include "../form_env.h"
#include "tests/support/file_race.h"

namespace {

// The return of a small firm, placed at the record positions of the form.
struct Value {
    int position;
    std::string text;
    double x, y;  // where the form prints it, cm; x < 0: never printed
};

double RowY(int row) {
    return row == 1 ? 6.3 : row == 2 ? 6.7 : static_cast<float>(5.9 + 0.421 * row);
}

const std::vector<Value>& ReturnValues() {
    static const std::vector<Value> v = {
        {2, "INPS-Torino-Nord", 3.5, 1.5},
        {42, "Officina", 3.5, 1.9},
        {82, "Corso-Regina-8", 3.5, 2.3},
        {122, "10152-Torino", 3.5, 2.7},
        {162, "Carpenteria", 3.5, 3.1},
        {202, "NOTSHOWN", -1, 0},
        {210, "8123456789", 12.5, 4.2},
        {223, "09876543210", 1.6, 4.2},
        {235, "FFCTRN60A01L219K", 16.2, 4.2},
        {251, "11", 1.1, 5.0},
        {253, "2025", 1.8, 5.0},
        {257, "70502", 18.0, 1.5},
        {282, "Z9", 18.0, 3.0},
        {287, "051500", 5.2, 4.2},
        {293, "Metalmeccanica", 7.3, 4.2},
        {313, "Q", -1, 0},
        {314, "004", 7.0, 5.0},
        {317, "021", 13.3, 5.0},
        // Row 1: C, D, E, F, I.
        {880, "004", 4.7, RowY(1)},
        {1000, "0084", 6.2, RowY(1)},
        {1160, "000672", 8.2, RowY(1)},
        {1400, "9800.00", 11.0, RowY(1)},
        {2306, "3215.38", 18.0, RowY(1)},
        // Row 3: A and B print; D, E and F.
        {320 + 18, "M30", 0.9, RowY(3)},  // row 3 prints A as it stands
        {680 + 10, "2", 3.4, RowY(3)},
        {1000 + 8, "7", 6.2, RowY(3)},
        {1160 + 12, "40", 8.2, RowY(3)},
        {1400 + 18, "410.50", 11.0, RowY(3)},
        // Row 9: every column, H and I one character early.
        {320 + 72, "9000", 0.9, RowY(9)},
        {680 + 40, "9", 3.4, RowY(9)},
        {880 + 24, "18", 4.7, RowY(9)},
        {1000 + 32, "90", 6.2, RowY(9)},
        {1160 + 48, "900", 8.2, RowY(9)},
        {1400 + 72, "337.50", 11.0, RowY(9)},
        {1760 + 72, "11.25", 13.4, RowY(9)},
        {2105 + 45, "R09", 15.5, RowY(9)},
        {2296 + 81, "22.50", 18.0, RowY(9)},
        // Totals.
        {2657, "3215.38", 3.4, 23.2},
        {2681, "9800.00", 10.2, 23.6},
        {2705, "2865.38", 17.0, 23.6},
    };
    return v;
}

class Contribforms : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        Templates({"pdm10.pdf"});
        TestRecord r(3000);
        for (const Value& v : ReturnValues()) r.Put(v.position, v.text);
        // Zero cells: rows 1-3 print a blank, rows 4-39 nothing.
        r.Put(880 + 3, "000").Put(1400 + 9, "     0.00").Put(320 + 27, "        0");
        Records("SCNT.tmp", {r});
    }
    // "DM10 ", the first ten characters of field 2 (eight letters, two blanks), ".pdf".
    std::string Output() const { return Prog("DM10 Officina  .pdf"); }
};

}  // namespace

TEST_F(Contribforms, PrintsTheReturnOnItsTemplateAndOpensIt) {
    const auto result = dm10::RunReturn();
    ASSERT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(result.outputPath, Output());
    EXPECT_EQ(Files(Prog("")), (std::vector<std::string>{"COPIEPDF", "DM10 Officina  .pdf"}));
    EXPECT_TRUE(Files(Prog("COPIEPDF")).empty());
    EXPECT_EQ(Pages(Output()), 1);
    EXPECT_TRUE(QpdfClean(Output()));
    EXPECT_EQ(Viewed(), Output() + "\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    const auto words = Words(Output());
    for (const Value& v : ReturnValues()) {
        if (v.x < 0) {
            EXPECT_EQ(Occurrences(Text(Output()), v.text), 0) << v.text;
            continue;
        }
        const Word* w = WordAt(words, 1, v.x, v.y);
        ASSERT_NE(w, nullptr) << v.text << " at " << v.x << ", " << v.y;
        EXPECT_EQ(w->text, v.text);
    }
    // The template's headings under the texts.
    EXPECT_EQ(Occurrences(Text(Output()), "DENUNCIA CONTRIBUTIVA MENSILE"), 1);
}

TEST_F(Contribforms, ContentStreamCarriesBlankedCellsAndTheFormsOperators) {
    ASSERT_EQ(dm10::RunReturn().exitCode, 0) << ::testing::PrintToString(Messages());
    const std::string pdf = Read(Output());
    auto shown = [&](double x, double y, const std::string& text) {
        char tm[80];
        std::snprintf(tm, sizeof tm, "1 0 0 -1 %s %s Tm\r(", Pt(x).c_str(), Pt(y).c_str());
        return Occurrences(pdf, tm + text + ") Tj\rET") == 1;
    };
    const std::string font = "CourierNew,Bold 12 Tf \r";
    // Field 2 at 3.5, 1.9: the whole field, blanks kept, in 12-point bold Courier.
    EXPECT_EQ(Occurrences(pdf, font + "1 0 0 -1 99.213 53.858 Tm\r(Officina" +
                                   std::string(32, ' ') + ") Tj\rET"),
              1);
    EXPECT_TRUE(shown(4.7, 6.7, " "));           // row 2, C: zero -> blank
    EXPECT_TRUE(shown(11.0, 6.7, " "));          // row 2, F: 0.00 -> blank
    EXPECT_TRUE(shown(0.9, RowY(4), ""));        // row 4, A: zero -> empty
    EXPECT_TRUE(shown(13.4, 6.3, ""));           // row 1, G: never printed
    EXPECT_TRUE(shown(15.5, RowY(9), "R09  "));  // row 9, H from its early position
    EXPECT_TRUE(shown(4.7, RowY(1), "004"));
    EXPECT_TRUE(shown(6.2, RowY(3), "7   "));  // D of row 3 when F is not zero
    // The template is placed first, under the texts, and black is set for them.
    EXPECT_TRUE(std::regex_search(
        pdf, std::regex("stream\n1 0 0 -1 0 842 cm \r+q\r1 0 0 -1 0 842 cm\r/[A-Z0-9+]*PDF_1\\.1 "
                        "Do\rQ\r0 0 0 rg\r")));
}

TEST_F(Contribforms, UnwritableOutputStartsNoViewer) {
    std::filesystem::remove_all(Prog(""));
    Write(root_ + "/prog", "not a folder");
    const auto result = dm10::RunReturn();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(MessagesContaining("Impossibile scrivere il documento "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Contribforms, MissingTemplateLeavesTheTextsAndSaysSo) {
    std::filesystem::remove(Qorm("formbank/pdm10.pdf"));
    const auto result = dm10::RunReturn();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.templateMissing);
    EXPECT_EQ(MessagesContaining("Modello non disponibile"), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Occurrences(Text(Output()), "Metalmeccanica"), 1);
    EXPECT_EQ(Occurrences(Text(Output()), "DENUNCIA"), 0);
}

TEST_F(Contribforms, RecordThatCannotBeReadPrintsNothing) {
    Write(Qorm("SCNT.tmp"), "");
    const auto result = dm10::RunReturn();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(Files(Prog("")).empty()) << ::testing::PrintToString(Files(Prog("")));
    EXPECT_EQ(MessagesContaining("Errore di lettura tipo "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Contribforms, CutRecordFilePrintsNothing) {
    // A return cut anywhere (1 byte, inside its fields, one byte short) is never printed as a
    // blank or partial form.
    const std::string whole = Read(Qorm("SCNT.tmp"));
    for (std::size_t size : {std::size_t{1}, std::size_t{120}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        messages_->shown.clear();
        Write(Qorm("SCNT.tmp"), whole.substr(0, size));
        ExpectRefused(dm10::RunReturn(), Output(),
                      "C:\\qorm\\SCNT.tmp finisce dentro il record 1");
    }
}

TEST_F(Contribforms, NameFieldIsCleanedForTheFileName) {
    std::string record = Read(Qorm("SCNT.tmp"));
    record.replace(41, 10, "../a\\b:c*\x01");
    Write(Qorm("SCNT.tmp"), record);
    EXPECT_EQ(dm10::RunReturn().exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Files(Prog("")), (std::vector<std::string>{"COPIEPDF", "DM10 .._a_b_c__.pdf"}));
}

TEST_F(Contribforms, ProgramReportsOnStandardError) {
    std::string err;
    EXPECT_EQ(RunProgram("contribforms", err), 0) << err;
    EXPECT_EQ(Pages(Output()), 1);
    Write(Qorm("SCNT.tmp"), "");
    EXPECT_NE(RunProgram("contribforms", err), 0);
    EXPECT_EQ(Occurrences(err, "\n"), 1) << err;
    EXPECT_NE(err.find("Errore di lettura tipo "), std::string::npos) << err;
}

// The template rewritten in place by another process while the return is printed again and
// again: each run places the template as it read it whole, or says it is not available, and
// none dies of a signal.
TEST_F(Contribforms, TemplateRewrittenWhilePrintingGivesNoSignal) {
    WriteSettings("viewer = none\n");
    // A template of many pages, so that reading it takes a while.
    const std::string bytes = readertest::ManyPages(3000, "DENUNCIA CONTRIBUTIVA");
    Write(Qorm("formbank/pdm10.pdf"), bytes);
    testsupport::Rewriter rewriter(Qorm("formbank/pdm10.pdf"), bytes);
    const std::string printing = testsupport::InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400))
            if (dm10::RunReturn().exitCode != 0) return 10;
        return 0;
    });
    EXPECT_TRUE(rewriter.Stop());
    EXPECT_EQ(printing, "");
}

// The template replaced by a rename again and again, by another process, while the return is
// printed: the name always holds a whole template inside the drives root, so every run places
// one, whichever it opened.
TEST_F(Contribforms, TemplateReplacedByRenameWhilePrintingIsAlwaysPlaced) {
    WriteSettings("viewer = none\n");
    testsupport::Renamer renamer(Qorm("formbank/pdm10.pdf"), Read(Qorm("formbank/pdm10.pdf")));
    const std::string printing = testsupport::InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0;
             run < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
             ++run) {
            const printers::RunResult result = dm10::RunReturn();
            if (result.exitCode != 0 || result.templateMissing) {
                for (const std::string& text : Messages())
                    std::fprintf(stderr, "%s\n", text.c_str());
                return 10;
            }
        }
        return 0;
    });
    EXPECT_TRUE(renamer.Stop());
    EXPECT_EQ(printing, "");
}
