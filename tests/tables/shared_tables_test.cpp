// Reference tables shared by two desktops (two sessions over one drives root): a record is saved
// only while it still holds what its form read; a refused save writes nothing, says so once and
// shows the record as it now is under what was typed; a lock that another desktop holds is
// waited for and can be given up.
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include "tables/comuni.h"
#include "tables/comuni_forms.h"
#include "tables/conversion_form.h"
#include "tables/fortelem.h"
#include "tables_env.h"

namespace {

using tables::RecordBrowser;
using ::testing::ElementsAre;

std::string Changed(const std::string& file, int record) {
    return "Il record " + std::to_string(record) + " del file D:\\DATI\\" + file +
           " e' stato cambiato da un altro desktop dopo la lettura: queste modifiche non sono "
           "state memorizzate e il record e' stato riletto. Memorizzare di nuovo per confermare "
           "le modifiche fatte qui.";
}

std::string Gone(const std::string& file, int record) {
    return "Il record " + std::to_string(record) + " del file D:\\DATI\\" + file +
           " non c'e' piu': un altro desktop ha cambiato il file dopo la lettura. Queste "
           "modifiche non sono state memorizzate e il record ora si presenta vuoto. Memorizzare "
           "di nuovo per scriverlo con le modifiche fatte qui.";
}

class SharedTables : public TablesEnv {
  public:
    void SetUp() override {
        TablesEnv::SetUp();
        acting_ = UseActingMessages();
        deskB_ = std::make_unique<shell::Session>(std::make_unique<RecordingLauncher>());
        deskB_->state.users.DataPath = "D:\\DATI";
        deskB_->state.users.DataDrive = "D:";
        tables::RegisterTableForms(deskB_->forms);
    }

    void TearDown() override {
        platform::SetFileReplacementHooks({});
        for (auto& w : windows_)
            if (w) delete w.data();
        TablesEnv::TearDown();
        deskB_.reset();
    }

    // A form shown modelessly, kept for the tear-down.
    template <class F>
    F* Keep(F* f) {
        windows_.push_back(f);
        f->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return f;
    }

    // Brings a desktop's window to the front, as the operator of that desk clicks into it.
    static void Use(QWidget* w) {
        w->raise();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // The local path of a table from its path after the data path ("\\tabcom\\banca.dat").
    std::string TableOf(std::string rel) const {
        for (char& c : rel)
            if (c == '\\') c = '/';
        return Table(rel.substr(1));
    }

    // A comune as the conversion leaves it: 198 characters, the rates in fields 25 and 27.
    static std::string Comune(const std::string& cad, const std::string& name) {
        tables::ComuneFields f;
        for (int i = 1; i <= tables::kComuneFields; ++i)
            f[i] = std::string(static_cast<std::size_t>(tables::kComuneFieldWidth[i]), 'x');
        f[1] = cad;
        f[3] = name;
        f[7] = "0";
        f[25] = "0.2";
        f[27] = "1.4";
        return tables::JoinComune(f) + std::string(13, 'T');
    }

    // The archive form showing the first hit of a name search.
    static void ShowComune(tables::Frmcomuni* f, const char* name) {
        f->Opzioni[3]->click();
        QTest::keyClicks(f->Text1, name);
        QTest::keyClick(f->Text1, Qt::Key_Return);
        f->List1->setCurrentRow(0);
        f->List1->item(0)->setSelected(true);
        f->Command3->click();
    }

    std::shared_ptr<ActingMessages> acting_;
    std::unique_ptr<shell::Session> deskB_;
    std::vector<QPointer<QWidget>> windows_;
};

// Both desks show record 1 of each table form; desk B changes one box and saves, desk A then
// another box and saves. A's save writes nothing and says so once; A's form shows B's box and
// keeps its own; saved again, the record holds both.
TEST_F(SharedTables, EveryTableFormRefusesToSaveOverAnotherDesktopsChange) {
    struct Edit {
        int box;
        std::string text;
    };
    struct Case {
        tables::BrowserSpec (*spec)();
        std::map<int, std::string> record;  // box texts of record 1
        Edit byB, byA;
    };
    const Case cases[] = {
        {tables::BanksSpec,
         {{1, "UNICREDIT"}, {2, "Via Roma 1"}, {3, "TORINO"}, {4, "TO"}, {5, "02008"}},
         {2, "Corso Francia 9"},
         {5, "03069"}},
        {tables::ConcessionsSpec,
         {{1, "042"}, {2, "TORINO"}, {3, "ESATTORIA SPA"}, {4, "12345"}},
         {3, "RISCOSSIONE SPA"},
         {4, "99999"}},
        {tables::InpsOfficesSpec,
         {{1, "SEDE DI ASTI"}, {2, "Via Roma 1"}, {3, "14100 ASTI AT"}, {4, "1234"}},
         {2, "Corso Alfieri 3"},
         {4, "4321"}},
        {tables::InailOfficesSpec,
         {{1, "SEDE DI ASTI"}, {2, "Via Roma 1"}, {3, "14100 ASTI AT"}, {4, "12345"}},
         {1, "SEDE DI ASTI EST"},
         {2, "Piazza Alfieri 1"}},
        {tables::TelematicSubjectsSpec,
         {{1, "10"}, {2, "P"}, {4, "ROSSI"}, {5, "MARIO"}},
         {4, "ROSSINI"},
         {5, "MARIA"}},
        {tables::AllowanceTablesSpec,
         {{1, "100"}, {2, "200"}, {145, "T1"}, {146, "NUCLEI"}},
         {1, "150"},
         {2, "250"}},
    };
    for (const Case& c : cases) {
        const tables::BrowserSpec spec = c.spec();
        SCOPED_TRACE(spec.formName);
        const auto make = [&](shell::Session& s) -> RecordBrowser* {
            if (c.spec == tables::TelematicSubjectsSpec) return new tables::Fortelem(s);
            return new RecordBrowser(s, spec);
        };
        const int n = static_cast<int>(spec.boxes.size());
        std::vector<std::string> boxes(static_cast<std::size_t>(n) + 1);
        for (const auto& [box, text] : c.record) boxes[static_cast<std::size_t>(box)] = text;
        const std::string file = TableOf(spec.relPath);
        WriteTable(file, spec.recLen, {{1, tables::JoinRecordText(spec.layout, boxes, "")}});

        RecordBrowser* a = Keep(make(*session_));
        RecordBrowser* b = Keep(make(*deskB_));
        TypeInto(b, c.byB.box, c.byB.text);
        QTest::keyClick(b->tx[c.byB.box], Qt::Key_F9);
        const std::string afterB = ReadBytes(file);
        ASSERT_EQ(
            tables::Trim(tables::CutRecordText(spec.layout, RecordText(file, spec.recLen, 1), n)
                             .boxes[static_cast<std::size_t>(c.byB.box)]),
            c.byB.text);

        Use(a);
        messages_->shown.clear();
        TypeInto(a, c.byA.box, c.byA.text);
        QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
        ASSERT_THAT(Texts(), ElementsAre(Changed(spec.relPath.substr(1), 1)));
        EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly | platform::kExclamation);
        EXPECT_TRUE(ReadBytes(file) == afterB) << "desk B's save was overwritten";
        EXPECT_EQ(tables::Trim(a->BoxText(c.byB.box)), c.byB.text);
        EXPECT_EQ(a->BoxText(c.byA.box), c.byA.text);
        EXPECT_EQ(a->Current(), 1);

        messages_->shown.clear();
        QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
        EXPECT_TRUE(messages_->shown.empty());
        const tables::CutRecord both =
            tables::CutRecordText(spec.layout, RecordText(file, spec.recLen, 1), n);
        EXPECT_EQ(tables::Trim(both.boxes[static_cast<std::size_t>(c.byA.box)]), c.byA.text);
        EXPECT_EQ(tables::Trim(both.boxes[static_cast<std::size_t>(c.byB.box)]), c.byB.text);
        for (const auto& [box, text] : c.record) {
            if (box != c.byA.box && box != c.byB.box) {
                EXPECT_EQ(tables::Trim(both.boxes[static_cast<std::size_t>(box)]), text) << box;
            }
        }
        a->Unload();
        b->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Desk A shows record 3 of the banks while desk B converts the DOS banks into a table of two
// records: A's save is refused, writes nothing and shows the record empty under what A typed.
// Desk A then shows record 5, past the end, while desk B fills it: refused the same way.
TEST_F(SharedTables, ARecordReplacedOrCutAwayOrFilledElsewhereIsNotWrittenOver) {
    const std::string banks = Table("tabcom/banca.dat");
    WriteTable(banks, 128, {{1, "$UNO"}, {2, "$DUE"}, {3, "$" + Pad("TRE", 34) + "Via Tre"}});
    RecordBrowser* a = Keep(new RecordBrowser(*session_, tables::BanksSpec()));
    a->Command6->click();
    a->Command6->click();
    ASSERT_EQ(tables::TrimRight(a->BoxText(1)), "TRE");

    std::string source;
    for (const char* name : {"$NUOVA UNO", "$NUOVA DUE"}) source += Pad(name, 128);
    std::ofstream(Table("tabcom/banca.tmp"), std::ios::binary) << source;
    auto* conversion = Keep(new tables::Conversione(*deskB_));
    for (int k = 1; k <= 10; ++k) conversion->Opzioni[k]->setChecked(k == 3);
    messages_->answers = {platform::kYes};
    conversion->Command1->click();
    conversion->Hide();
    ASSERT_EQ(std::filesystem::file_size(banks), 256u);
    const std::string converted = ReadBytes(banks);

    Use(a);
    messages_->shown.clear();
    TypeInto(a, 1, "TRE RINOMINATA");
    QTest::keyClick(a->tx[1], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(Gone("tabcom\\banca.dat", 3)));
    EXPECT_TRUE(ReadBytes(banks) == converted) << "the converted table was written over";
    EXPECT_EQ(a->BoxText(1), "TRE RINOMINATA");
    EXPECT_EQ(a->BoxText(2), "");
    // Saved again, the record comes into being with what was typed.
    messages_->shown.clear();
    QTest::keyClick(a->tx[1], Qt::Key_F9);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(RecordText(banks, 128, 3).substr(0, 15), "$TRE RINOMINATA");
    EXPECT_EQ(RecordText(banks, 128, 2).substr(0, 10), "$NUOVA DUE");

    // Record 5 lies past the end on both desks; B fills it first.
    a->Command6->click();
    a->Command6->click();
    RecordBrowser* b = Keep(new RecordBrowser(*deskB_, tables::BanksSpec()));
    for (int i = 0; i < 4; ++i) b->Command6->click();
    ASSERT_EQ(b->Current(), 5);
    TypeInto(b, 1, "CINQUE DI B");
    QTest::keyClick(b->tx[1], Qt::Key_F9);
    const std::string afterB = ReadBytes(banks);
    Use(a);
    messages_->shown.clear();
    TypeInto(a, 2, "Via di A");
    QTest::keyClick(a->tx[2], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(Changed("tabcom\\banca.dat", 5)));
    EXPECT_TRUE(ReadBytes(banks) == afterB);
    EXPECT_EQ(tables::TrimRight(a->BoxText(1)), "CINQUE DI B");
    EXPECT_EQ(a->BoxText(2), "Via di A");
}

// Both desks show MILANO; B stores a municipal rate of 0.9, then A a regional rate. A's store is
// refused and its form shows B's rate beside its own; stored again, the record holds both and
// every field the form does not show stays as it was.
TEST_F(SharedTables, TheArchiveKeepsARateAnotherDesktopStored) {
    const std::string archive = Table("tabcom/comuni.dat");
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}, {2, Comune("F704", "MONZA")}});
    const std::string before = RecordText(archive, 200, 1);
    auto* a = Keep(new tables::Frmcomuni(*session_));
    ShowComune(a, "MILANO");
    auto* b = Keep(new tables::Frmcomuni(*deskB_));
    ShowComune(b, "MILANO");
    ui::SetText(b->Tx[8], "0.9");
    messages_->answers = {platform::kYes};
    b->Command5->click();
    ASSERT_EQ(RecordText(archive, 200, 1).substr(167, 6), "0.9   ");
    const std::string afterB = ReadBytes(archive);

    Use(a);
    messages_->shown.clear();
    ui::SetText(a->Tx[9], "1.7");
    messages_->answers = {platform::kYes};
    a->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", Changed("tabcom\\comuni.dat", 1)));
    EXPECT_TRUE(ReadBytes(archive) == afterB) << "desk B's rate was overwritten";
    EXPECT_EQ(tables::Trim(ui::TextOf(a->Tx[8])), "0.9");
    EXPECT_EQ(ui::TextOf(a->Tx[9]), "1.7");

    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    a->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    const std::string both = RecordText(archive, 200, 1);
    EXPECT_EQ(both.substr(167, 6), "0.9   ");
    EXPECT_EQ(both.substr(179, 6), "1.7   ");
    EXPECT_EQ(both.substr(0, 167), before.substr(0, 167));
    EXPECT_EQ(RecordText(archive, 200, 2), Comune("F704", "MONZA"));
}

// Desk A shows MILANO in the archive and hides the form with Esc; desk B converts the DOS
// archive, which puts MONZA in record 1. Reopened, A's form still shows MILANO; storing it is
// refused, MONZA's converted record stays whole, and the form shows MONZA.
TEST_F(SharedTables, TheArchiveHiddenOverAConversionStoresNothingOverTheNewRecord) {
    const std::string archive = Table("tabcom/comuni.dat");
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}});
    OpenAndRun<tables::Frmcomuni>("Frmcomuni", [&](tables::Frmcomuni* f) {
        ShowComune(f, "MILANO");
        ASSERT_EQ(f->Shown(), 1);
        QTest::keyClick(f->Tx[1], Qt::Key_Escape);
    });

    std::ofstream(Table("tabcom/comuni.tmp"), std::ios::binary)
        << Pad(Comune("F704", "MONZA"), 200);
    auto* conversion = Keep(new tables::Conversione(*deskB_));
    for (int k = 1; k <= 10; ++k) conversion->Opzioni[k]->setChecked(k == 1);
    messages_->answers = {platform::kYes};
    conversion->Command1->click();
    conversion->Hide();
    const std::string monza = RecordText(archive, 200, 1);
    ASSERT_EQ(monza.substr(10, 5), "MONZA");
    ASSERT_EQ(monza.size(), 198u);

    messages_->shown.clear();
    OpenAndRun<tables::Frmcomuni>("Frmcomuni", [&](tables::Frmcomuni* f) {
        EXPECT_EQ(tables::TrimRight(ui::TextOf(f->Tx[1])), "MILANO");
        messages_->answers = {platform::kYes};
        f->Command5->click();
        EXPECT_EQ(tables::TrimRight(ui::TextOf(f->Tx[1])), "MONZA");
        EXPECT_EQ(ui::TextOf(f->Tx[6]), "F704");
        f->Abandon();
    });
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", Changed("tabcom\\comuni.dat", 1)));
    EXPECT_EQ(RecordText(archive, 200, 1), monza);
}

// Another desktop leaves the record damaged (its length runs past the record) before this desk
// saves over it: the save writes nothing, says so, then names the record it cannot read, and the
// form unloads rather than keep boxes it did not read. For the record browser and the archive.
TEST_F(SharedTables, ARecordLeftDamagedElsewhereUnloadsTheFormThatSavesOverIt) {
    const std::string banks = Table("tabcom/banca.dat");
    const std::string archive = Table("tabcom/comuni.dat");
    WriteTable(banks, 128, {{1, "$UNO"}});
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}});
    const QPointer<RecordBrowser> browser = Keep(new RecordBrowser(*session_, tables::BanksSpec()));
    const QPointer<tables::Frmcomuni> comuni = Keep(new tables::Frmcomuni(*session_));
    ShowComune(comuni, "MILANO");
    for (const std::string& file : {banks, archive}) {
        std::string bytes = ReadBytes(file);
        bytes[0] = '\xFF';
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string damagedBanks = ReadBytes(banks), damagedArchive = ReadBytes(archive);
    const auto unreadable = [](const std::string& file) {
        return "Errore di lettura tipo  59 nel file D:\\DATI\\" + file + " al record  1";
    };

    Use(browser);
    messages_->shown.clear();
    TypeInto(browser, 1, "UNO BIS");
    QTest::keyClick(browser->tx[1], Qt::Key_F9);
    EXPECT_THAT(Texts(),
                ElementsAre(Changed("tabcom\\banca.dat", 1), unreadable("tabcom\\banca.dat")));
    EXPECT_TRUE(browser->IsUnloaded());
    EXPECT_TRUE(ReadBytes(banks) == damagedBanks);

    Use(comuni);
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    ui::SetText(comuni->Tx[8], "0.9");
    comuni->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", Changed("tabcom\\comuni.dat", 1),
                                     unreadable("tabcom\\comuni.dat")));
    EXPECT_TRUE(comuni->IsUnloaded());
    EXPECT_TRUE(ReadBytes(archive) == damagedArchive);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(browser.isNull());
    EXPECT_TRUE(comuni.isNull());
}

// Another desktop holds the table's lock: the save waits quietly under the wait cursor, then
// asks; Annulla writes nothing and keeps what was typed, Riprova waits on and saves.
TEST_F(SharedTables, ASaveWaitsForABusyLockAndCanGiveUp) {
    const std::string banks = Table("tabcom/banca.dat");
    WriteTable(banks, 128, {{1, "$UNO"}});
    const std::string before = ReadBytes(banks);
    HeldLock held(Table("tabcom/.banca.dat.lock"));
    LockWaits waits;
    const std::string busy =
        "Un altro desktop sta memorizzando il file D:\\DATI\\tabcom\\banca.dat. Riprova per "
        "attendere che finisca, Annulla per non memorizzare.";

    RecordBrowser* f = Keep(new RecordBrowser(*session_, tables::BanksSpec()));
    TypeInto(f, 1, "UNO BIS");
    messages_->shown.clear();
    messages_->answers = {platform::kCancel};
    WhenShown(*acting_, busy, [&] { waits.UnderBox(); });
    QTest::keyClick(f->tx[1], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(busy));
    EXPECT_EQ(messages_->shown[0].style, platform::kRetryCancel | platform::kExclamation);
    EXPECT_TRUE(ReadBytes(banks) == before);
    EXPECT_EQ(f->BoxText(1), "UNO BIS");

    messages_->shown.clear();
    messages_->answers = {platform::kRetry};
    WhenShown(*acting_, busy, [&] {
        waits.UnderBox();
        held.Release();
    });
    QTest::keyClick(f->tx[1], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(busy));
    EXPECT_EQ(RecordText(banks, 128, 1).substr(0, 8), "$UNO BIS");
    EXPECT_THAT(waits.cursorWhileWaiting, ElementsAre(true, true));
    EXPECT_THAT(waits.cursorUnderBox, ElementsAre(false, false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
