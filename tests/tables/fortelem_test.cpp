// The telematic-filing subjects form: record order, the two blocks, the checks and the tax-code
// decode, the list and the picker.
#include <QGroupBox>
#include <QListWidget>

#include "tables/comuni.h"
#include "tables/comuni_forms.h"
#include "tables/fortelem.h"
#include "tables_env.h"

namespace {

using tables::Fortelem;

// Fixture that writes one municipality into the comuni archive before each test, so a tax code
// naming that comune can decode its birthplace and the picker has a row to pick.
class FortelemTest : public TablesEnv {
  public:
    void SetUp() override {
        TablesEnv::SetUp();
        tables::ComuneFields f;
        // Only fields 1, 3, 4 and 5 are set; the tests expect the name, the province and the
        // postcode back in the form's boxes.
        f[1] = "F205";
        f[3] = "MILANO";
        f[4] = "MI";
        f[5] = "20100";
        // Record 1 of a table whose records are 200 bytes long.
        WriteTable(Table("tabcom/comuni.dat"), 200, {{1, tables::JoinComune(f)}});
    }

    Fortelem* ShowForm() {
        // Each form is kept in forms_, and the test waits for the window to be active because the
        // key clicks that follow go to the focused widget.
        auto* f = new Fortelem(*session_);
        forms_.push_back(f);
        f->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return f;
    }

    // A tax code completed with the check character that passes the check.
    static std::string WithCheckCharacter(const std::string& fifteen) {
        // Tries 'A' to 'Z' as the sixteenth character and keeps the first that CheckCodiceFiscale
        // accepts. While it searches, a scripted backend takes the boxes of the failed tries, and
        // the previous backend is restored afterwards.
        auto scripted = std::make_shared<platform::ScriptedMessages>();
        auto old = platform::SetMessageBackend(scripted);
        std::string code;
        for (char c = 'A'; c <= 'Z' && code.empty(); ++c) {
            records::CheckValues v;
            if (records::CheckCodiceFiscale(fifteen + c, v)) code = fifteen + c;
        }
        platform::SetMessageBackend(old);
        EXPECT_FALSE(code.empty());
        return code;
    }
};

TEST_F(FortelemTest, SavesTheBoxesInRecordOrder) {
    Fortelem* f = ShowForm();
    // Neither block is shown before a subject type is chosen.
    EXPECT_FALSE(f->Frame6->isVisible());
    EXPECT_FALSE(f->Frame1->isVisible());
    f->Lista3->setCurrentRow(5);
    QTest::mouseClick(f->Lista3->viewport(), Qt::LeftButton, {},
                      f->Lista3->visualItemRect(f->Lista3->item(5)).center());
    // Row 5 of Lista3 puts "08" in box 1.
    EXPECT_EQ(f->BoxText(1), "08");
    QTest::mouseClick(f->Lista2->viewport(), Qt::LeftButton, {},
                      f->Lista2->visualItemRect(f->Lista2->item(1)).center());
    // Item 1 of Lista2 sets type "A", shows Frame1, locks box 3 and zeroes the postcode in box 13.
    EXPECT_EQ(f->BoxText(2), "A");
    EXPECT_TRUE(f->Frame1->isVisible());
    EXPECT_FALSE(f->Frame6->isVisible());
    EXPECT_TRUE(f->tx[3]->isReadOnly());
    EXPECT_EQ(f->BoxText(13), "00000");
    // Box 14 is typed last but is stored after the postcodes, and the spaces around box 15's text
    // are trimmed at the save.
    const std::pair<int, const char*> typed[] = {
        {15, "  Studio Rossi srl "}, {16, "TORINO"}, {17, "TO"}, {18, "Via Po 1"}, {19, "10100"},
        {20, "ASTI"}, {21, "AT"}, {22, "Corso Alfieri 2"}, {23, "14100"}, {14, "00000000000"}};
    for (const auto& [box, text] : typed) {
        f->SetFocusTo(f->tx[box]);
        QTest::keyClicks(f->tx[box], text);
    }
    // F9 saves from whichever box has the focus.
    QTest::keyClick(Focused(), Qt::Key_F9);
    const std::string saved = RecordText(Table("tabcom/soggetto.dat"), 500, 1);
    // The ten person boxes 3 to 12 are blank (156 spaces). Summed:
    // 1+2+156+5+60+24+2+35+5+24+2+35+5+11+1 = 368, with the type character last.
    const std::string expected = "$08" + std::string(16 + 24 + 20 + 1 + 8 + 24 + 2 + 24 + 2 + 35, ' ') +
                                 "00000" + Pad("Studio Rossi srl", 60) + Pad("TORINO", 24) + "TO" +
                                 Pad("Via Po 1", 35) + "10100" + Pad("ASTI", 24) + "AT" +
                                 Pad("Corso Alfieri 2", 35) + "14100" + "00000000000" + "A";
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(saved.size(), 368u);
    EXPECT_TRUE(messages_->shown.size() <= 1);  // only the missing table at load
}

TEST_F(FortelemTest, ChoosingAPersonSetsTheCompanyPostcodesAndLocksItsBlock) {
    Fortelem* f = ShowForm();
    // Type 0 is the person: Frame6 is shown, type "P" is set, both company postcodes are zeroed,
    // boxes 14 to 23 are locked and boxes 3 to 13 stay editable.
    f->ChooseSubjectType(0);
    EXPECT_TRUE(f->Frame6->isVisible());
    EXPECT_FALSE(f->Frame1->isVisible());
    EXPECT_EQ(f->BoxText(2), "P");
    EXPECT_EQ(f->BoxText(19), "00000");
    EXPECT_EQ(f->BoxText(23), "00000");
    for (int b = 14; b <= 23; ++b) EXPECT_TRUE(f->tx[b]->isReadOnly()) << b;
    for (int b = 3; b <= 13; ++b) EXPECT_FALSE(f->tx[b]->isReadOnly()) << b;
    // Typing "A" into the type box and leaving it locks the other block, frames unchanged.
    TypeInto(f, 2, "A");
    // Return leaves the type box, which applies the typed type.
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_TRUE(f->tx[5]->isReadOnly());
    EXPECT_EQ(f->BoxText(13), "00000");
    EXPECT_TRUE(f->Frame6->isVisible());
}

TEST_F(FortelemTest, LeavingTheTaxCodeFillsTheBirthDataOnlyWhenItDecodes) {
    const std::string valid = WithCheckCharacter("RSSMRA85A41F205");
    Fortelem* f = ShowForm();
    f->ChooseSubjectType(0);
    messages_->shown.clear();
    TypeInto(f, 3, valid);
    QTest::keyClick(Focused(), Qt::Key_Return);
    // Lets the posted focus move and the decode run before the checks.
    QTest::qWait(0);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(Focused(), f->tx[4]);
    EXPECT_EQ(f->BoxText(6), "F");
    EXPECT_EQ(f->BoxText(7), "01011985");
    EXPECT_EQ(f->BoxText(8), Pad("MILANO", 24));
    EXPECT_EQ(f->BoxText(9), "MI");
    // The comune lookup leaves the session on the table's own file slot.
    EXPECT_EQ(session_->files.FileNo, tables::kTableSlot);

    // A code of a comune the archive does not hold changes none of the four boxes.
    const std::string unknown = WithCheckCharacter("VRDLGU90T15Z999");
    for (int b : {6, 7, 8, 9}) {
        // Each box is preset to a known value, so an unchanged box can be told apart after the
        // decode.
        TypeInto(f, b, b == 7 ? "02031970" : "X");
    }
    TypeInto(f, 3, unknown);
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(f->BoxText(6), "X");
    EXPECT_EQ(f->BoxText(7), "02031970");
    EXPECT_EQ(f->BoxText(8), Pad("X", 24));
    // Box 9 holds two characters, so "X" comes back padded.
    EXPECT_EQ(f->BoxText(9), "X ");

    // A wrong check character: the message, the focus back, and the birth data still decoded.
    std::string wrong = valid;
    // Swaps the check character between 'A' and 'B', so it always differs from the valid one.
    wrong[15] = wrong[15] == 'A' ? 'B' : 'A';
    TypeInto(f, 3, wrong);
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::qWait(0);
    ASSERT_EQ(messages_->shown.size(), 1u);
    // The message ends with the check character the code should have.
    EXPECT_EQ(messages_->shown[0].text, "Codice errato: il cin e'   " + valid.substr(15));
    EXPECT_EQ(Focused(), f->tx[3]);
    EXPECT_EQ(f->BoxText(8), Pad("MILANO", 24));

    // The date check takes the focus back on a failure (with the tax code mended first, since
    // leaving a wrong one asks again).
    f->SetBoxText(3, valid);
    messages_->shown.clear();
    // The 31st of April does not exist.
    TypeInto(f, 7, "31042001");
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::qWait(0);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "La data inserita e' errata");
    EXPECT_EQ(Focused(), f->tx[7]);
}

TEST_F(FortelemTest, EachListRowOpensItsOwnRecordAndTheSaveButtonRefreshesTheList) {
    // 3 + 161 = 164 puts the name at box 15's offset; offset 367, the last of the 368 bytes, holds
    // the type "A".
    std::string company = "$10" + std::string(161, ' ') + Pad("STUDIO BIANCHI", 60);
    company = Pad(company, 367) + "A";
    // A record whose type is a space gets no row, so three records make two rows.
    std::string blankType = Pad("$10" + Pad("", 16) + Pad("NESSUNO", 24), 367) + " ";
    WriteTable(Table("tabcom/soggetto.dat"), 500,
               {{1, Pad("$10" + Pad("", 16) + Pad("ROSSI", 24) + Pad("MARIO", 20), 367) + "P"},
                {2, blankType},
                {3, company}});
    Fortelem* f = ShowForm();
    EXPECT_TRUE(f->Frame6->isVisible());
    ASSERT_EQ(f->Lista->count(), 2);
    // The row joins the trimmed surname and name.
    EXPECT_EQ(f->Lista->itemText(0).toStdString(), "ROSSIMARIO");
    EXPECT_EQ(f->Lista->itemText(1).toStdString(), "STUDIO BIANCHI");
    f->Lista->setFocus();
    QTest::keyClick(f->Lista, Qt::Key_Down);
    // Two Down presses reach record 3, because record 2 has no row.
    QTest::keyClick(f->Lista, Qt::Key_Down);
    EXPECT_EQ(f->Current(), 3);
    EXPECT_EQ(f->BoxText(15), Pad("STUDIO BIANCHI", 60));

    f->Command6->click();  // record 4, new
    f->ChooseSubjectType(1);
    TypeInto(f, 15, "NUOVO STUDIO");
    // Answers yes to the question the save asks.
    messages_->answers = {platform::kYes};
    f->Command2->click();
    // The new record is added as the third row, and the form stays on record 4.
    ASSERT_EQ(f->Lista->count(), 3);
    EXPECT_EQ(f->Lista->itemText(2).toStdString(), "NUOVO STUDIO");
    EXPECT_EQ(f->Current(), 4);
}

TEST_F(FortelemTest, PickerFillsResidenceWithItsPostcode) {
    // Registers the comuni forms, so that F2 can open the Cercacomune picker.
    tables::RegisterComuniForms(session_->forms);
    Fortelem* f = ShowForm();
    f->ChooseSubjectType(0);
    TypeInto(f, 10, "mi");
    bool picked = false;
    // The picker is answered from a timer while the F2 key click runs: every 5 ms it looks for a
    // visible picker among the top-level widgets, then stops itself and clicks Command1.
    auto* poll = new QTimer(f);
    QObject::connect(poll, &QTimer::timeout, [poll, &picked] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<tables::Cercacomune*>(w); p && p->isVisible()) {
                poll->stop();
                picked = true;
                p->Command1->click();
                return;
            }
    });
    poll->start(5);
    QTest::keyClick(Focused(), Qt::Key_F2);
    EXPECT_EQ(f->BoxText(10), Pad("MILANO", 24));
    EXPECT_EQ(f->BoxText(11), "MI");
    EXPECT_TRUE(picked);
    // Picking the residence also fills the company postcode box with the comune's postcode.
    EXPECT_EQ(f->BoxText(13), "20100");
    // Deletes the widgets queued for deferred deletion before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
