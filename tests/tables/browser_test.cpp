// The reference-table browsers driven through their widgets: keys, focus, list picks and saves,
// with the table files read back byte for byte.
#include <filesystem>

#include "tables/layout.h"
#include "tables_env.h"

namespace {

using ::testing::ElementsAre;
using tables::RecordBrowser;

class BrowserTest : public TablesEnv {};

const std::string kBankFile = "tabcom/banca.dat";

// Builds a bank record of 1 + 34 + 30 + 24 + 2 + 5 + 5 = 101 characters, each field padded to its
// width, with tail appended after them; the name starts at offset 1, the address at 35 and the
// town at 65.
std::string BankText(const std::string& name, const std::string& tail = "") {
    return "$" + TablesEnv::Pad(name, 34) + TablesEnv::Pad("Via Roma 1", 30) +
           TablesEnv::Pad("TORINO", 24) + "TO" + "02008" + "01000" + tail;
}

TEST_F(BrowserTest, BankTypedAndSavedWithF9PadsEveryFieldAndKeepsTheCarriedField) {
    // Record 1 carries a hidden field and text beyond the layout from an older program.
    WriteTable(Table(kBankFile), 128, {{1, BankText("UNICREDIT", "XYZ" "OLDTAIL")}});
    RecordBrowser* f = Show(tables::BanksSpec());
    EXPECT_EQ(ui::TextOf(f->tx[0]), "1");
    EXPECT_EQ(f->BoxText(1), Pad("UNICREDIT", 34));
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), tables::kActionHint);

    f->Command1->click();  // modify: the first box, trimmed and selected
    ASSERT_EQ(Focused(), f->tx[1]);
    EXPECT_EQ(f->BoxText(1), "UNICREDIT");
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Denominazione Banca");
    QTest::keyClicks(f->tx[1], "Banca Sella");
    // Each Return moves from the box just typed into the next one, so the five texts land in boxes
    // 2 to 6 in order and leave the focus on box 6.
    for (const char* typed : {"Piazza Castello 2", "ASTI", "AT", "03268", "123"}) {
        QTest::keyClick(Focused(), Qt::Key_Return);
        QTest::keyClicks(Focused(), typed);
    }
    ASSERT_EQ(Focused(), f->tx[6]);
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Codice CAB");
    QTest::keyClick(Focused(), Qt::Key_F9);
    EXPECT_EQ(Focused(), f->tx[6]);  // F9 saves where it stands
    EXPECT_TRUE(messages_->shown.empty());

    const std::string saved = RecordText(Table(kBankFile), 128, 1);
    // The CAB box starts at 1 + 34 + 30 + 24 + 2 + 5 = 96 and is padded to "123  "; the carried
    // XYZ follows at 101, and the OLDTAIL that stood beyond it is not in the record read back.
    EXPECT_EQ(saved, "$" + Pad("Banca Sella", 34) + Pad("Piazza Castello 2", 30) + Pad("ASTI", 24) +
                         "AT" + "03268" + "123  " + "XYZ");
    EXPECT_EQ(saved.substr(96, 5), "123  ");
    EXPECT_EQ(saved.substr(101), "XYZ");
}

TEST_F(BrowserTest, BankRecordWithoutTheCarriedFieldIsSavedWithoutIt) {
    WriteTable(Table(kBankFile), 128, {{1, BankText("UNICREDIT")}});
    RecordBrowser* f = Show(tables::BanksSpec());
    TypeInto(f, 2, "Corso Francia 9");
    QTest::keyClick(Focused(), Qt::Key_F9);
    const std::string saved = RecordText(Table(kBankFile), 128, 1);
    // With no tail written, the saved text stays at the 101 characters of the fields alone; the
    // address starts after "$" and the 34-character name, at 35.
    EXPECT_EQ(saved.size(), 101u);
    EXPECT_EQ(saved.substr(35, 30), Pad("Corso Francia 9", 30));
}

TEST_F(BrowserTest, EnterAndUpMoveBetweenBoxesAndOtherKeysKeepTheFocus) {
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // Return and Enter move on, and from box 6 they wrap to box 1; Up moves back but stops at box
    // 1; from the record number box both Up and Return go to box 1; Tab moves on too; Down, F2 and
    // a letter keep the focus.
    const Case cases[] = {
        {1, Qt::Key_Return, 2}, {5, Qt::Key_Enter, 6}, {6, Qt::Key_Return, 1},
        {3, Qt::Key_Up, 2},     {1, Qt::Key_Up, 1},    {0, Qt::Key_Up, 1},
        {0, Qt::Key_Return, 1}, {4, Qt::Key_Down, 4},  {2, Qt::Key_Tab, 3},
        {3, Qt::Key_F2, 3},     {2, Qt::Key_A, 2},
    };
    // With no picker hit, F2 on box 3 changes neither the boxes nor the focus.
    pickerHit = false;
    RecordBrowser* f = Show(tables::BanksSpec());
    for (const Case& c : cases) {
        f->SetFocusTo(f->tx[c.from]);
        QTest::keyClick(f->tx[c.from], c.key);
        EXPECT_EQ(Focused(), f->tx[c.to]) << "from " << c.from << " key " << c.key;
    }
    // Leaving a box fills it with blanks to its width; entering one trims it.
    TypeInto(f, 4, "A");
    QTest::keyClick(Focused(), Qt::Key_Return);
    // The province box, 2 wide, becomes "A " on leaving; box 5 was blank in the empty table and
    // reads "" once entered.
    EXPECT_EQ(f->BoxText(4), "A ");
    EXPECT_EQ(f->BoxText(5), "");
}

TEST_F(BrowserTest, ListRowsOpenTheirOwnRecordsOnEveryListForm) {
    // Records 1 and 3 in use, record 2 not: the second row is record 3, and a save there must
    // leave record 2 alone.
    struct Case {
        tables::BrowserSpec spec;
        std::string file;
    };
    const Case cases[] = {
        {tables::BanksSpec(), "tabcom/banca.dat"},
        {tables::ConcessionsSpec(), "tabcom/conces.dat"},
        {tables::InpsOfficesSpec(), "tabcom/sinps.dat"},
        {tables::InailOfficesSpec(), "tabcom/sinail.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.formName);
        const int n = static_cast<int>(c.spec.boxes.size());
        // Builds a record of n + 1 entries, all "x" except the list box, which holds the name,
        // with no carried text.
        auto record = [&](const std::string& name) {
            std::vector<std::string> boxes(static_cast<std::size_t>(n) + 1, "x");
            boxes[static_cast<std::size_t>(c.spec.listBox)] = name;
            return tables::JoinRecordText(c.spec.layout, boxes, "");
        };
        // Record 2 holds this text and must read back unchanged after the save made on record 3.
        const std::string unused = " not in use";
        WriteTable(Table(c.file), c.spec.recLen,
                   {{1, record("PRIMO")}, {2, unused}, {3, record("TERZO")}});
        RecordBrowser* f = Show(c.spec);
        ASSERT_EQ(f->Lista->count(), 2);
        EXPECT_EQ(f->Lista->itemText(0).toStdString(), "PRIMO");
        EXPECT_EQ(f->Lista->itemText(1).toStdString(), "TERZO");
        f->Lista->setFocus();
        QTest::keyClick(f->Lista, Qt::Key_Down);  // row 0
        QTest::keyClick(f->Lista, Qt::Key_Down);  // row 1
        // The second row maps to record 3, not 2, because the record not in use has no row.
        EXPECT_EQ(f->Current(), 3);
        EXPECT_EQ(ui::TextOf(f->tx[0]), "3");
        EXPECT_EQ(tables::TrimRight(f->BoxText(c.spec.listBox)), "TERZO");
        TypeInto(f, c.spec.listBox, "NUOVO");
        QTest::keyClick(Focused(), Qt::Key_F9);
        EXPECT_EQ(RecordText(Table(c.file), c.spec.recLen, 2), unused);
        const tables::CutRecord cut = tables::CutRecordText(
            c.spec.layout, RecordText(Table(c.file), c.spec.recLen, 3), n);
        EXPECT_EQ(tables::TrimRight(cut.boxes[static_cast<std::size_t>(c.spec.listBox)]), "NUOVO");
        // Stepping shows a record not in use, and its text is not in the list.
        f->Command7->click();
        EXPECT_EQ(f->Current(), 2);
        EXPECT_EQ(f->Lista->currentIndex(), -1);
        f->Unload();
    }
}

TEST_F(BrowserTest, PreviousAndNextStopAtTheFormsLimits) {
    // The concession list ends at 144 while "next" reaches 199.
    WriteTable(Table("tabcom/conces.dat"), 100, {{150, "$12345678CONCESSIONE 150"}});
    RecordBrowser* f = Show(tables::ConcessionsSpec());
    EXPECT_EQ(f->Lista->count(), 0);
    // On record 1 the previous button stays at 1; 210 clicks of the next button are more than the
    // 198 steps to 199, so they show that it stops there.
    f->Command7->click();
    EXPECT_EQ(f->Current(), 1);
    for (int i = 0; i < 210; ++i) f->Command6->click();
    EXPECT_EQ(f->Current(), 199);
    EXPECT_EQ(ui::TextOf(f->tx[0]), "199");
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), tables::kActionHint);
}

TEST_F(BrowserTest, ConcessionBoxesRunAgainstTheFieldOrder) {
    RecordBrowser* f = Show(tables::ConcessionsSpec());
    EXPECT_TRUE(messages_->shown.size() == 1);  // the missing table, created empty
    EXPECT_TRUE(std::filesystem::exists(Table("tabcom/conces.dat")));
    messages_->shown.clear();
    TypeInto(f, 1, "042");
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_EQ(Focused(), f->tx[2]);
    QTest::keyClicks(Focused(), QString(30, 'C'));  // the box takes 24
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::keyClicks(Focused(), "ESATTORIA SPA");
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::keyClicks(Focused(), "12345");
    QTest::keyClick(Focused(), Qt::Key_Return);
    // After box 4, Return wraps to box 1. Field[1] takes box 4 padded to 8 and Field[4] takes box
    // 1, so boxes and fields run in opposite order.
    EXPECT_EQ(Focused(), f->tx[1]);
    EXPECT_EQ(session_->files.Field[1], "12345   ");
    EXPECT_EQ(session_->files.Field[4], "042");
    QTest::keyClick(Focused(), Qt::Key_F9);
    const std::string saved = RecordText(Table("tabcom/conces.dat"), 100, 1);
    // 1 + 8 + 55 + 24 + 1 + 3 = 92 characters: the code, the name, the 24 Cs kept of the 30 typed,
    // one blank, then the 042 typed in box 1.
    EXPECT_EQ(saved, "$" + Pad("12345", 8) + Pad("ESATTORIA SPA", 55) + std::string(24, 'C') +
                         " " + "042");
    EXPECT_EQ(saved.size(), 92u);
}

TEST_F(BrowserTest, SaveButtonAsksAndSavesOnlyOnYes) {
    RecordBrowser* f = Show(tables::InailOfficesSpec());
    messages_->shown.clear();
    TypeInto(f, 1, "SEDE DI ASTI");
    // The first click gets No and must leave record 1 absent (""); the second gets Yes and writes
    // it.
    messages_->answers = {platform::kNo, platform::kYes};
    f->Command2->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Conferma ");
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");
    EXPECT_EQ(messages_->shown[0].style, platform::kYesNo | platform::kQuestion);
    EXPECT_EQ(RecordText(Table("tabcom/sinail.dat"), 128, 1), "");
    f->Command2->click();
    // 1 + 24 + 24 + 24 + 5 = 78 characters, with only the name box filled; after the save the
    // focus stands on Command6.
    EXPECT_EQ(RecordText(Table("tabcom/sinail.dat"), 128, 1),
              "$" + Pad("SEDE DI ASTI", 24) + std::string(24 + 24 + 5, ' '));
    EXPECT_EQ(Focused(), f->Command6);
    // F9 on the step buttons goes back to the first box.
    QTest::keyClick(f->Command6, Qt::Key_F9);
    EXPECT_EQ(Focused(), f->tx[1]);
}

TEST_F(BrowserTest, TypingInTheRecordNumberBoxMovesNothing) {
    WriteTable(Table(kBankFile), 128, {{1, BankText("UNO")}, {2, BankText("DUE")}});
    RecordBrowser* f = Show(tables::BanksSpec());
    f->SetFocusTo(f->tx[0]);
    // The "2" typed into the record number box does not move to record 2: the F9 save goes to
    // record 1, and record 2 reads back as it was written.
    QTest::keyClicks(f->tx[0], "2");
    TypeInto(f, 1, "ALTRO");
    QTest::keyClick(Focused(), Qt::Key_F9);
    EXPECT_EQ(RecordText(Table(kBankFile), 128, 2), BankText("DUE"));
    EXPECT_EQ(RecordText(Table(kBankFile), 128, 1).substr(1, 34), Pad("ALTRO", 34));
}

TEST_F(BrowserTest, AClickIntoTheRecordNumberSelectsItAsEveryBoxIs) {
    WriteTable(Table(kBankFile), 128, {{1, BankText("UNO")}, {2, BankText("DUE")}});
    RecordBrowser* f = Show(tables::BanksSpec());
    f->Command6->click();
    ASSERT_EQ(ui::TextOf(f->tx[0]), "2");
    // From a box, and from a button: the click's own placing of the cursor does not undo it.
    for (QWidget* from : {static_cast<QWidget*>(f->tx[1]), static_cast<QWidget*>(f->Command7)}) {
        f->SetFocusTo(from);
        QTest::mouseClick(f->tx[0], Qt::LeftButton, {}, f->tx[0]->rect().center());
        ASSERT_TRUE(f->tx[0]->hasFocus());
        EXPECT_EQ(f->tx[0]->selectedText(), "2");
        QTest::keyClicks(f->tx[0], "5");
        EXPECT_EQ(ui::TextOf(f->tx[0]), "5");
        // Restores "2" so that the next pass has the same text to select.
        ui::SetText(f->tx[0], "2");
    }
}

TEST_F(BrowserTest, ComunePickerFillsTheBankAndTheInpsOffice) {
    WriteTable(Table(kBankFile), 128, {{1, BankText("UNO")}, {2, BankText("DUE")}});
    RecordBrowser* bank = Show(tables::BanksSpec());
    bank->Command6->click();
    TypeInto(bank, 3, "mil");
    QTest::keyClick(Focused(), Qt::Key_F2);
    // The search text is the typed box in upper case. The picker fills the town padded to 24 and
    // the province, while the current record and the file slot stay as they were before it ran.
    EXPECT_THAT(searches, ElementsAre("MIL"));
    EXPECT_EQ(bank->BoxText(3), "MILANO                  ");
    EXPECT_EQ(bank->BoxText(4), "MI");
    EXPECT_EQ(bank->Current(), 2);
    EXPECT_EQ(session_->files.FileNo, tables::kTableSlot);
    // F2 elsewhere opens nothing.
    TypeInto(bank, 1, "mil");
    QTest::keyClick(Focused(), Qt::Key_F2);
    // Still one search: F2 in box 1 does not call the picker.
    EXPECT_EQ(searches.size(), 1u);
    QTest::keyClick(Focused(), Qt::Key_F9);
    // The town starts at offset 1 + 34 + 30 = 65 and is followed by the province: 24 + 2 = 26
    // characters.
    EXPECT_EQ(RecordText(Table(kBankFile), 128, 2).substr(65, 26), "MILANO                  MI");

    // The INPS line is longer than its box: it is cut to 24, and the code keeps its place.
    RecordBrowser* inps = Show(tables::InpsOfficesSpec());
    TypeInto(inps, 4, "1234");
    TypeInto(inps, 1, "sede mil");
    QTest::keyClick(Focused(), Qt::Key_F2);
    // In the INPS form the picker is called from box 1 and searches its text in upper case, while
    // box 1 keeps its own text; the picked line goes into box 3.
    EXPECT_EQ(searches.back(), "SEDE MIL");
    EXPECT_EQ(inps->BoxText(1), "sede mil");
    EXPECT_EQ(inps->BoxText(3), Pad("20100 MILANO MI", 24));
    // These values are changed after the pick, yet the save below still writes "20100 MILANO MI",
    // so the saved text comes from box 3 and not from the session.
    session_->checks.ComuneName = std::string(24, 'X');
    session_->checks.ComuneCap = "00000";
    session_->checks.ComuneProvince = "XX";
    QTest::keyClick(Focused(), Qt::Key_F9);
    const std::string saved = RecordText(Table("tabcom/sinps.dat"), 128, 1);
    // Box 3 starts at 1 + 24 + 24 = 49 and is followed by the code 1234, typed in box 4 before the
    // pick.
    EXPECT_EQ(saved.substr(49), Pad("20100 MILANO MI", 24) + "1234");
}

TEST_F(BrowserTest, PickerWithoutAHitLeavesTheBoxesAlone) {
    pickerHit = false;
    RecordBrowser* f = Show(tables::BanksSpec());
    session_->checks.ComuneName = "VECCHIO";
    TypeInto(f, 4, "TO");
    TypeInto(f, 3, "zzz");
    QTest::keyClick(Focused(), Qt::Key_F2);
    EXPECT_THAT(searches, ElementsAre("ZZZ"));
    EXPECT_EQ(f->BoxText(3), "zzz");
    EXPECT_EQ(f->BoxText(4), "TO");
}

TEST_F(BrowserTest, LongInpsLineIsCutToItsField) {
    // A name of 24 characters makes a 33-character line.
    session_->forms.Add("cercacomune", [](shell::Session& s, QWidget*) {
        s.checks.ComuneName = "SAN GIOVANNI IN PERSICET";
        s.checks.ComuneProvince = "BO";
        s.checks.ComuneCap = "40017";
    });
    RecordBrowser* f = Show(tables::InpsOfficesSpec());
    TypeInto(f, 4, "9876");
    TypeInto(f, 1, "S");
    QTest::keyClick(Focused(), Qt::Key_F2);
    QTest::keyClick(Focused(), Qt::Key_F9);
    const std::string saved = RecordText(Table("tabcom/sinps.dat"), 128, 1);
    // 1 + 24 + 24 + 24 + 4 = 77. The 33-character line is cut at 24, inside the name, and the code
    // 9876 keeps its place at 73.
    ASSERT_EQ(saved.size(), 77u);
    EXPECT_EQ(saved.substr(49, 24), "40017 SAN GIOVANNI IN PE");
    EXPECT_EQ(saved.substr(73), "9876");
}

TEST_F(BrowserTest, UnopenableTableIsReportedOnceAndUnloadsTheForm) {
    // A folder where the table should be cannot be opened as a file, not even by root.
    std::filesystem::create_directories(Table(kBankFile));
    // The form is made with new and watched through a QPointer, so the check at the end shows that
    // the form deleted itself once deferred deletes were processed.
    auto* f = new RecordBrowser(*session_, tables::BanksSpec());
    const QPointer<RecordBrowser> form(f);
    f->ShowModeless();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_THAT(messages_->shown[0].text, ::testing::StartsWith("Errore tipo "));
    EXPECT_THAT(messages_->shown[0].text, ::testing::HasSubstr("banca.dat"));
    EXPECT_TRUE(f->IsUnloaded());
    EXPECT_FALSE(f->isVisible());
    // The failure leaves the table slot closed.
    EXPECT_FALSE(session_->files.IsOpen(tables::kTableSlot));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(BrowserTest, MissingTableOpensEmptyAndTheFirstSaveCreatesRecordOne) {
    RecordBrowser* f = Show(tables::BanksSpec());
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(f->Lista->count(), 0);
    TypeInto(f, 1, "BANCA NUOVA");
    QTest::keyClick(Focused(), Qt::Key_F9);
    // The first save writes record 1 as the typed name padded to 34, followed by the other five
    // fields all blank (30 + 24 + 2 + 5 + 5 = 66 characters).
    EXPECT_EQ(RecordText(Table(kBankFile), 128, 1),
              "$" + Pad("BANCA NUOVA", 34) + std::string(30 + 24 + 2 + 5 + 5, ' '));
}

}  // namespace
