// The municipality archive, its ICI view and the comune picker, on a small comuni.dat written by
// the test.
#include <QListWidget>
#include <QRadioButton>

#include "records/field_checks.h"
#include "tables/comuni.h"
#include "tables/comuni_forms.h"
#include "tables_env.h"

namespace {

using ::testing::ElementsAre;
using tables::ComuneFields;

// A converted record: 198 characters, with bytes in every field the suite does not interpret.
std::string Comune(const std::string& cad, const std::string& name, const std::string& prov,
                   const std::string& cap, const std::string& region, const std::string& conc,
                   const std::string& prefix = "02") {
    // Builds the record from a ComuneFields set filled first with filler, so every field the test
    // leaves alone still holds distinct bytes that a rewrite must keep.
    ComuneFields f;
    // Each field i gets the letter 'a' + i % 26 repeated to its width from kComuneFieldWidth; for
    // example field 1 gets 'b's and field 26 gets 'a's, until the fields the suite reads are set
    // below.
    for (int i = 1; i <= tables::kComuneFields; ++i)
        f[i] = std::string(static_cast<std::size_t>(tables::kComuneFieldWidth[i]),
                           static_cast<char>('a' + i % 26));
    f[1] = cad;
    f[2] = "03";
    f[3] = name;
    f[4] = prov;
    f[5] = cap;
    f[6] = region;
    f[7] = conc;
    f[8] = prefix;
    f[11] = "01514600";
    f[13] = "UFF IVA";
    f[14] = "UFF IMPOSTE";
    f[15] = "0.7";
    f[16] = "103.29";
    f[25] = "0.2";
    f[27] = "1.4";
    // The two raw bytes plus the eleven characters of "TAILBYTES.." add 13 bytes past the joined
    // fields; with them the record reads back at 198 characters, as asserted before the save.
    return tables::JoinComune(f) + "\x01\xff" "TAILBYTES.." ;
}

// Fixture that registers the real comune picker in the session's forms and writes a seven-record
// comuni.dat and a one-record conces.dat before each test.
class ComuniTest : public TablesEnv {
  public:
    void SetUp() override {
        TablesEnv::SetUp();
        tables::RegisterComuniForms(session_->forms);  // the real picker
        // Records are 200 bytes; record 3 begins with a space and is the unused one, records 4 and
        // 5 are the two EE states with no prefix, and the name "mil" matches records 1, 2 and 7.
        WriteTable(Table("tabcom/comuni.dat"), 200,
                   {{1, Comune("F205", "MILANO", "MI", "20100", "LOM", "1")},
                    {2, Comune("F206", "MILAZZO", "ME", "98057", "SIC", "0")},
                    {3, " not in use"},
                    {4, Comune("Z110", "FRANCIA", "EE", "00000", "EST", "0", "")},
                    {5, Comune("Z112", "GERMANIA", "EE", "00000", "EST", "0", "")},
                    {6, Comune("H501", "ROMA", "RM", "00100", "LAZ", "0", "06")},
                    {7, Comune("F207", "MILETO", "VV", "89852", "CAL", "0", "0963")}});
        // Concession record 1 is "$", an 8-digit code, a 55-wide name, a 25-wide place and "042";
        // MILANO's concession field "1" points at it, MILAZZO's "0" at none.
        WriteTable(Table("tabcom/conces.dat"), 100,
                   {{1, "$12345678" + Pad("ESATTORIA MILANESE", 55) + Pad("MILANO", 25) + "042"}});
    }

    // archive_ is a QPointer, so a form that deletes itself on unload leaves it null instead of
    // dangling.
    tables::Frmcomuni* ShowArchive() {
        auto* f = new tables::Frmcomuni(*session_);
        archive_ = f;
        f->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return f;
    }

    static std::vector<std::string> Rows(QListWidget* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i) rows.push_back(ui::ToAnsi(list->item(i)->text()));
        return rows;
    }

    // Both the current row and the selection are set, since showing a comune needs a selected row:
    // with none selected, Command3 shows nothing.
    static void Select(QListWidget* list, int row) {
        list->setCurrentRow(row);
        list->item(row)->setSelected(true);
    }

    // Deletes the archive form only while the QPointer still holds it; a form already deleted by
    // its own unload is skipped.
    void TearDown() override {
        if (archive_) delete archive_.data();
        TablesEnv::TearDown();
    }

    QPointer<tables::Frmcomuni> archive_;
};

// Opzioni[2] fills List1 with the province list, row 30 being EE; Command1 then searches by it and
// swaps itself for Command3.
TEST_F(ComuniTest, ProvinceEeListsTheForeignStatesAndCountsThem) {
    tables::Frmcomuni* f = ShowArchive();
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Devi selezionare un criterio di ricerca");
    EXPECT_FALSE(f->Command3->isVisible());
    f->Opzioni[2]->click();
    ASSERT_EQ(f->List1->count(), 104);
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Seleziona il Capoluogo di Provincia");
    Select(f->List1, 30);
    EXPECT_EQ(f->List1->item(30)->text().toStdString(), "EE ESTERO");
    f->Command1->click();
    EXPECT_EQ(session_->checks.ComuneSearch, "EE");
    EXPECT_THAT(Rows(f->List1), ElementsAre(Pad("FRANCIA", 24) + " EE", Pad("GERMANIA", 24) + " EE"));
    EXPECT_THAT(f->Hits(), ElementsAre(4, 5));
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Trovati n.  2 Comuni interessati");
    EXPECT_TRUE(f->Command3->isVisible());
    EXPECT_FALSE(f->Command1->isVisible());

    // Regions by the list too: "LAZ".
    f->Opzioni[1]->click();
    // Row 10 of the region list is LAZ, whose one comune is ROMA, record 6.
    Select(f->List1, 10);
    f->Command1->click();
    EXPECT_THAT(f->Hits(), ElementsAre(6));
}

// Name search matches without regard to case: "mil" finds MILANO, MILAZZO and MILETO, listed in
// record order.
TEST_F(ComuniTest, NameSearchShowsAComuneWithItsRegionAndConcession) {
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[3]->click();
    ASSERT_EQ(Focused(), f->Text1);
    QTest::keyClicks(f->Text1, "mil");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(Focused(), f->List1);
    EXPECT_THAT(f->Hits(), ElementsAre(1, 2, 7));
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Trovati n.  3 Comuni interessati");

    // Showing with no row selected shows nothing.
    f->Command3->click();
    EXPECT_EQ(f->Shown(), 0);
    EXPECT_EQ(ui::TextOf(f->Tx[1]), "");

    Select(f->List1, 0);
    // Enter on the list opens the selected row, hides the list and moves the focus to the first
    // box.
    QTest::keyClick(f->List1, Qt::Key_Return);
    EXPECT_EQ(f->Shown(), 1);
    EXPECT_FALSE(f->List1->isVisible());
    EXPECT_EQ(Focused(), f->Tx[1]);
    EXPECT_EQ(ui::TextOf(f->Text2), "1");
    EXPECT_EQ(ui::TextOf(f->Tx[1]), "MILANO");  // trimmed on entering
    EXPECT_EQ(ui::TextOf(f->Tx[4]), "LOMBARDIA");
    EXPECT_EQ(ui::TextOf(f->Tx[6]), "F205");
    // The municipal rate box shows field 25 as stored, "0.2" filled to its width of 6.
    EXPECT_EQ(ui::TextOf(f->Tx[8]), "0.2   ");
    EXPECT_EQ(ui::TextOf(f->Tx[17]), "01514600");
    // The concession number shows right-aligned in two places; MILAZZO's "0" shows below as " 0".
    EXPECT_EQ(ui::TextOf(f->Tx[12]), " 1");
    EXPECT_EQ(ui::TextOf(f->Tx[13]), Pad("ESATTORIA MILANESE", 55));
    EXPECT_EQ(ui::TextOf(f->Tx[14]), "12345678");
    EXPECT_EQ(ui::TextOf(f->Tx[15]), "042");
    EXPECT_EQ(ui::TextOf(f->Tx[16]), Pad("MILANO", 25));

    // A comune without a concession shows 0 and empty concession fields.
    f->List1->show();
    Select(f->List1, 1);
    f->Command3->click();
    EXPECT_EQ(ui::TextOf(f->Tx[12]), " 0");
    EXPECT_EQ(ui::TextOf(f->Tx[13]), "");
    EXPECT_EQ(ui::TextOf(f->Tx[4]), "SICILIA");

    // An empty name lists every record, the unused one as a blank row.
    f->Opzioni[3]->click();
    QTest::keyClick(f->Text1, Qt::Key_Return);
    // All seven records are listed, with no hit limit reached; the blank row is 27 spaces, the
    // width of a 24-character name, a space and a 2-letter province.
    EXPECT_EQ(f->List1->count(), 7);
    EXPECT_EQ(ui::ToAnsi(f->List1->item(2)->text()), std::string(27, ' '));
}

// Each case runs the "mil" search again, because opening a row hides the list; then it plays the
// keys on the list, presses Enter and checks which record opened.
TEST_F(ComuniTest, TheHitListMovesWithTheKeysAndEnterOpensItsCurrentRow) {
    // Hits of "mil": MILANO (record 1), MILAZZO (2), MILETO (7).
    const struct Case {
        std::vector<Qt::Key> keys;
        int shown;
        const char* name;
    } cases[] = {
        {{}, 1, "MILANO"},
        {{Qt::Key_Down}, 2, "MILAZZO"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 2, "MILAZZO"},
        {{Qt::Key_End}, 7, "MILETO"},
        {{Qt::Key_End, Qt::Key_Home}, 1, "MILANO"},
        {{Qt::Key_PageDown}, 7, "MILETO"},
        {{Qt::Key_PageDown, Qt::Key_PageUp}, 1, "MILANO"},
    };
    tables::Frmcomuni* f = ShowArchive();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        // With three hits, End and PageDown both reach MILETO, record 7, and Down past the last
        // row stays there, so three Downs and an Up give MILAZZO.
        f->Opzioni[3]->click();
        QTest::keyClicks(f->Text1, "mil");
        QTest::keyClick(f->Text1, Qt::Key_Return);
        ASSERT_THAT(f->Hits(), ElementsAre(1, 2, 7));
        for (Qt::Key key : c.keys) {
            QTest::keyClick(f->List1, key);
            EXPECT_TRUE(f->List1->isVisible());
            EXPECT_EQ(Focused(), f->List1);
        }
        QTest::keyClick(f->List1, Qt::Key_Return);
        EXPECT_EQ(f->Shown(), c.shown);
        EXPECT_EQ(ui::TextOf(f->Tx[1]), c.name);
        EXPECT_FALSE(f->List1->isVisible());
        EXPECT_EQ(Focused(), f->Tx[1]);
    }

    // By region: the arrows choose the region, Enter searches and then opens the first hit.
    f->Opzioni[1]->click();
    // In region mode, Enter on the list first runs the search for the highlighted region and
    // leaves the focus on the hit list; a second Enter opens its first hit.
    f->SetFocusTo(f->List1);
    QTest::keyClick(f->List1, Qt::Key_Down);
    QTest::keyClick(f->List1, Qt::Key_Down);
    QTest::keyClick(f->List1, Qt::Key_Return);
    EXPECT_EQ(session_->checks.ComuneSearch, "LOM");
    EXPECT_THAT(f->Hits(), ElementsAre(1));
    EXPECT_EQ(Focused(), f->List1);
    QTest::keyClick(f->List1, Qt::Key_Return);
    EXPECT_EQ(f->Shown(), 1);
    EXPECT_EQ(ui::TextOf(f->Tx[1]), "MILANO");
}

TEST_F(ComuniTest, TheLayoutStaysWhenTheListHidesAndTheCloseBoxHides) {
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[3]->click();
    QTest::keyClicks(f->Text1, "mil");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    ASSERT_TRUE(f->List1->isVisible());
    // Events are processed so the layout settles before sizes and positions are taken.
    QCoreApplication::processEvents();
    const QSize size = f->size();
    const QPoint save = f->Command5->mapTo(f, QPoint(0, 0));
    const QPoint rates = f->Command6->mapTo(f, QPoint(0, 0));
    Select(f->List1, 0);
    QTest::keyClick(f->List1, Qt::Key_Return);  // shows the comune and hides the list
    ASSERT_FALSE(f->List1->isVisible());
    QCoreApplication::processEvents();
    // The first click lands where the buttons were.
    EXPECT_EQ(f->size(), size);
    EXPECT_EQ(f->Command5->mapTo(f, QPoint(0, 0)), save);
    EXPECT_EQ(f->Command6->mapTo(f, QPoint(0, 0)), rates);

    // The window's close box hides the form, as "Abbandona": it keeps the comune shown.
    f->close();
    EXPECT_FALSE(f->isVisible());
    // Flushing deferred deletes shows that closing did not schedule the form's deletion: archive_
    // stays set and the form can be shown again with the same comune.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(archive_.isNull());
    EXPECT_FALSE(f->IsUnloaded());
    f->ShowModeless();
    EXPECT_EQ(f->Shown(), 1);
    EXPECT_EQ(ui::TextOf(f->Tx[6]), "F205");
}

// Command4 enters edit mode with the focus on the municipal rate; the record is compared field by
// field before and after a save.
TEST_F(ComuniTest, SavingRewritesOnlyTheFieldsTheFormShows) {
    const std::string before = RecordText(Table("tabcom/comuni.dat"), 200, 1);
    ASSERT_EQ(before.size(), 198u);
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[3]->click();
    QTest::keyClicks(f->Text1, "MILANO");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    Select(f->List1, 0);
    f->Command3->click();
    f->Command4->click();
    ASSERT_EQ(Focused(), f->Tx[8]);
    const int beeps = ui::BeepCount();
    // The letter is refused with one beep, so "0.8" stays and Backspace leaves "0.".
    QTest::keyClicks(Focused(), "0.8a");
    EXPECT_EQ(ui::BeepCount() - beeps, 1);
    QTest::keyClick(Focused(), Qt::Key_Backspace);
    EXPECT_EQ(ui::TextOf(f->Tx[8]), "0.");
    QTest::keyClicks(Focused(), "8");
    EXPECT_EQ(ui::BeepCount() - beeps, 1);
    EXPECT_EQ(ui::TextOf(f->Tx[8]), "0.8");
    QTest::keyClick(Focused(), Qt::Key_Return);
    ASSERT_EQ(Focused(), f->Tx[9]);
    QTest::keyClicks(Focused(), "1.23");
    messages_->answers = {platform::kYes};
    // Enter on the regional rate, the last box, saves at once after one confirmation box, answered
    // Yes.
    QTest::keyClick(Focused(), Qt::Key_Return);  // stores at once
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");

    const std::string after = RecordText(Table("tabcom/comuni.dat"), 200, 1);
    // The rewritten record is 185 characters, the joined fields without the 13 trailing bytes the
    // helper added.
    ASSERT_EQ(after.size(), 185u);
    // The regional rate still had the focus: it is written as typed, filled to its width.
    EXPECT_EQ(after.substr(167, 6), "0.8   ");
    // Field 27 starts at offset 179 and field 25 at 167, both 6 wide, so "1.23" is stored as "1.23
    // ".
    EXPECT_EQ(after.substr(179, 6), "1.23  ");
    const tables::ComuneFields fieldsBefore = tables::CutComune(before),
                               fieldsAfter = tables::CutComune(after);
    // Every field but the two edited rates must match the original, filler included.
    for (int field = 1; field <= tables::kComuneFields; ++field) {
        if (field == 25 || field == 27) continue;
        const auto f = static_cast<std::size_t>(field);
        EXPECT_EQ(fieldsAfter[f], fieldsBefore[f]) << "field " << field;
    }
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Seleziona un'azione");
}

// A comune whose record cannot be read when it is to be shown (damaged after the search) unloads
// the archive form: its boxes are never stored over the record.
TEST_F(ComuniTest, AComuneThatCannotBeReadUnloadsTheForm) {
    // The search succeeds first; only then is the file damaged, so the failure comes when the
    // comune is read for showing.
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[3]->click();
    QTest::keyClicks(f->Text1, "MILANO");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    ASSERT_THAT(f->Hits(), ElementsAre(1));
    std::string bytes = ReadBytes(Table("tabcom/comuni.dat"));
    bytes[0] = '\xFF';  // a length past the record
    std::ofstream(Table("tabcom/comuni.dat"), std::ios::binary | std::ios::trunc) << bytes;
    Select(f->List1, 0);
    const QPointer<tables::Frmcomuni> form(f);
    // Answers are queued for the boxes the failed read may raise.
    messages_->answers = {platform::kOk, platform::kYes};
    f->Command3->click();
    EXPECT_TRUE(f->IsUnloaded());
    EXPECT_FALSE(f->isVisible());
    // A click on save after the unload must write nothing, which the byte-for-byte comparison at
    // the end checks.
    f->Command5->click();  // whatever may still reach it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The unloaded form has deleted itself once deferred deletes run, so TearDown finds archive_
    // null.
    EXPECT_TRUE(form.isNull());
    EXPECT_THAT(Texts(), ElementsAre("Errore di lettura tipo  59 nel file "
                                     "D:\\DATI\\tabcom\\comuni.dat al record  1"));
    EXPECT_TRUE(ReadBytes(Table("tabcom/comuni.dat")) == bytes);
}

TEST_F(ComuniTest, HitListsStopAtTheirRowLimit) {
    std::map<int, std::string> many;
    // kMaxHits + 50 records all share postcode 14100, so the postcode search "141" matches more
    // than the list may hold.
    for (int r = 1; r <= tables::kMaxHits + 50; ++r)
        many[r] = Comune("A001", "PAESE " + std::to_string(r), "AT", "14100", "PIE", "0");
    WriteTable(Table("tabcom/comuni.dat"), 200, many);
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[5]->click();
    QTest::keyClicks(f->Text1, "141");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(f->List1->count(), tables::kMaxHits);
    // The list keeps the first kMaxHits matches in record order, so the last hit is record
    // kMaxHits; the status line here expects 9000.
    EXPECT_EQ(f->Hits().back(), tables::kMaxHits);
    EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Trovati n.  9000 Comuni interessati");
}

TEST_F(ComuniTest, IciViewShowsTheRatesOfTheComuneShown) {
    tables::Frmcomuni* f = ShowArchive();
    // Opzioni[4] searches by telephone prefix; "06" matches only ROMA, record 6.
    f->Opzioni[4]->click();
    QTest::keyClicks(f->Text1, "06");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    Select(f->List1, 0);
    f->Command3->click();
    ASSERT_EQ(f->Shown(), 6);
    bool seen = false;
    // The ICI view opens modally, so Command6's click blocks; this zero-delay timer runs inside
    // its loop, checks fields 15 and 16 at widths 6 and 12, and closes it with Command1.
    QTimer::singleShot(0, [&] {
        auto* view = dynamic_cast<tables::FrmIci*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(ui::TextOf(view->Text1), "0.7   ");
        EXPECT_EQ(ui::TextOf(view->Text2), Pad("103.29", 12));
        seen = true;
        view->Command1->click();
    });
    f->Command6->click();
    EXPECT_TRUE(seen);
}

// Drives the picker that F2 opens: once it shows, the steps run inside it.
void WithPicker(std::function<void(tables::Cercacomune*)> steps) {
    // The steps are queued before the key that opens the picker, because that key click returns
    // only once the picker is done; the timer checks the top-level widgets every 5 ms.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, steps] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* picker = dynamic_cast<tables::Cercacomune*>(w);
            // Hidden or unloaded pickers from earlier runs may still exist until deferred deletes
            // run, so only a visible live one is taken.
            if (!picker || !picker->isVisible() || picker->IsUnloaded()) continue;
            // The timer stops and deletes itself at the first match, so each call drives exactly
            // one picker.
            poll->stop();
            poll->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
            steps(picker);
            return;
        }
    });
    poll->start();
}

TEST_F(ComuniTest, PickerReturnsTheChosenRowOrNothingWithoutAHit) {
    // On the banks form, box 3 holds the name searched by F2 and box 4 the province it fills.
    tables::RecordBrowser* bank = Show(tables::BanksSpec());
    TypeInto(bank, 4, "XX");
    TypeInto(bank, 3, "mil");
    WithPicker([&](tables::Cercacomune* p) {
        EXPECT_THAT(p->Hits(), ElementsAre(1, 2, 7));
        EXPECT_EQ(ui::ToAnsi(p->List1->item(1)->text()), Pad("MILAZZO", 24) + " ME");
        // The first hit stands in advance.
        EXPECT_EQ(session_->checks.ComuneName, Pad("MILANO", 24));
        // A double click on the second row.
        p->List1->setCurrentRow(1);
        emit p->List1->itemDoubleClicked(p->List1->item(1));
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(bank->BoxText(3), Pad("MILAZZO", 24));
    EXPECT_EQ(bank->BoxText(4), "ME");

    // Back to the bank form after each picker.
    const auto back = [bank] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        bank->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(bank));
        bank->SetFocusTo(bank->tx[1]);
    };
    // No hit: empty values, and the boxes stay.
    back();
    TypeInto(bank, 3, "zzz");
    WithPicker([&](tables::Cercacomune* p) {
        EXPECT_EQ(p->List1->count(), 0);
        p->Command1->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // With no hit the session name is emptied, while both boxes keep what was typed.
    EXPECT_EQ(session_->checks.ComuneName, "");
    EXPECT_EQ(bank->BoxText(3), "zzz");
    EXPECT_EQ(bank->BoxText(4), "ME");

    // Closed without a choice: the first hit.
    back();
    TypeInto(bank, 3, "ro");
    // "ro" matches only ROMA, so closing the picker without a choice returns it.
    WithPicker([&](tables::Cercacomune* p) { p->close(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(bank->BoxText(3), Pad("ROMA", 24));
    EXPECT_EQ(bank->BoxText(4), "RM");

    // INPS: the chosen row's postcode goes into the line.
    tables::RecordBrowser* inps = Show(tables::InpsOfficesSpec());
    TypeInto(inps, 1, "mil");
    WithPicker([&](tables::Cercacomune* p) {
        p->List1->setCurrentRow(2);
        p->Command1->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // On the INPS form the chosen row fills one box with postcode, name and province, padded to
    // 24.
    EXPECT_EQ(inps->BoxText(3), Pad("89852 MILETO VV", 24));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ComuniTest, RateBoxesTakeNumbersWithAPointAndRefuseOthersAtTheSave) {
    tables::Frmcomuni* f = ShowArchive();
    f->Opzioni[3]->click();
    QTest::keyClicks(f->Text1, "MILANO");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    Select(f->List1, 0);
    f->Command3->click();
    // Keys typed into the municipal rate after entering it.
    CheckDecimalTyping(f->Tx[8], [f] {
        f->SetFocusTo(f->Tx[9]);
        f->SetFocusTo(f->Tx[8]);
    });

    // A click into the box keeps the selection the focus made: typing replaces the rate.
    f->SetFocusTo(f->Tx[8]);
    ui::SetText(f->Tx[8], "1.73");
    f->SetFocusTo(f->Tx[9]);
    // Focusing the box selects its text, and the mouse click keeps that selection, so "2.03"
    // replaces "1.73" instead of being inserted into it.
    QTest::mouseClick(f->Tx[8], Qt::LeftButton, {}, f->Tx[8]->rect().center());
    ASSERT_TRUE(f->Tx[8]->hasFocus());
    QTest::keyClicks(f->Tx[8], "2.03");
    EXPECT_EQ(ui::TextOf(f->Tx[8]), "2.03");

    // A rate that is not a number (pasted, or typed after a moved cursor) is refused at the save
    // with its field named; nothing is asked and nothing written.
    const std::string before = RecordText(Table("tabcom/comuni.dat"), 200, 1);
    // Two decimal points make the rate not a number; the save refuses it before any confirmation.
    ui::SetText(f->Tx[8], "1.732.");
    messages_->shown.clear();
    f->Command5->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    // Named, with an example in the style of the allowance amounts' box.
    EXPECT_EQ(messages_->shown[0].text,
              "Il campo \"Addizionale Com.le\" non \xE8 un numero: \"1.732.\". Indicare cifre con "
              "al pi\xF9 un separatore decimale, punto o virgola (per esempio 0.8). Nulla \xE8 "
              "stato memorizzato.");
    EXPECT_EQ(RecordText(Table("tabcom/comuni.dat"), 200, 1), before);
    EXPECT_EQ(Focused(), f->Tx[8]);
    // Fixed, and with a comma pasted into the regional rate: stored with points.
    ui::SetText(f->Tx[8], "1.73");
    // A comma is taken as the decimal separator and stored as a point, "0.9   ".
    ui::SetText(f->Tx[9], "0,9");
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    f->Command5->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");
    const std::string after = RecordText(Table("tabcom/comuni.dat"), 200, 1);
    EXPECT_EQ(after.substr(167, 6), "1.73  ");
    EXPECT_EQ(after.substr(179, 6), "0.9   ");
}

TEST_F(ComuniTest, PickerAndIciViewTakeEnterEscAndTheArrows) {
    // The picker: the arrows move the selected row, from the list or from its button; Enter
    // takes it; Esc closes with the first hit.
    session_->checks.ComuneSearch = "MIL";
    // A picker built directly searches the session's ComuneSearch; "MIL" gives the three rows.
    auto* picker = new tables::Cercacomune(*session_);
    QPointer<tables::Cercacomune> alive(picker);
    picker->ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    ASSERT_EQ(picker->List1->count(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    picker->Command1->setFocus();
    QTest::keyClick(picker->Command1, Qt::Key_Down);
    ASSERT_NE(picker->List1->currentItem(), nullptr);
    // Only the row left current after the keys is read; the name stored must be that row's.
    const int row = picker->List1->currentRow();
    EXPECT_TRUE(picker->List1->currentItem()->isSelected());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    const char* names[] = {"MILANO", "MILAZZO", "MILETO"};
    ASSERT_GE(row, 0);
    EXPECT_EQ(session_->checks.ComuneName, Pad(names[row], 24));

    session_->checks.ComuneSearch = "MIL";
    picker = new tables::Cercacomune(*session_);
    alive = picker;
    picker->ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Esc closes with the first hit even after the selection moved down.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(session_->checks.ComuneName, Pad("MILANO", 24));

    // The ICI view closes on Esc and on Enter.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The ICI view opened on record 1 shows MILANO's field 15, then must delete itself on
        // either key.
        auto* view = new tables::FrmIci(*session_, 1);
        QPointer<tables::FrmIci> open(view);
        view->ShowModeless();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        EXPECT_EQ(ui::TextOf(view->Text1), "0.7   ");
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull()) << key;
    }
}

}  // namespace
