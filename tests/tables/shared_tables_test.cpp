// Reference tables shared by two desktops (two sessions over one drives root, or another process
// that converts or damages a table): a record is saved only while it still holds what its form
// read; a refused save writes nothing and says so in one box. The form then shows the record as
// it now is: under what was typed when it is still the record read (but for a box the other desk
// changed too, which the box names with the other desk's text), without it when the record is
// another one, empty or gone, every text typed and not kept named; a form whose record can no
// longer be read closes. A lock that another desktop holds is waited for and can be given up.
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>

#include "tables/comuni.h"
#include "tables/comuni_forms.h"
#include "tables/conversion.h"
#include "tables/conversion_form.h"
#include "tables/fortelem.h"
#include "tables_env.h"

namespace {

using tables::RecordBrowser;
using ::testing::ElementsAre;

// The boxes of a refused save, for record n of a table under D:\DATI named as after "tabcom\".
std::string Record(const std::string& file, int record) {
    return "Il record " + std::to_string(record) + " del file d:\\dati\\" + file;
}

std::string Reread(const std::string& file, int record, bool carried) {
    return Record(file, record) +
           " \xE8 stato cambiato da un'altra postazione dopo la lettura: nulla \xE8 stato "
           "memorizzato e il modulo mostra il record com'\xE8 ora" +
           (carried ? ", con le modifiche fatte qui. Memorizzare di nuovo per confermarle." : ".");
}

// Lines "\n- box: text (scritto qui: text)".
std::string BothChanged(const std::string& lines) {
    return "\n\nAnche l'altra postazione ha cambiato questi campi, che ora mostrano il suo valore; "
           "quello scritto qui non \xE8 stato memorizzato:" +
           lines;
}

// was: "conteneva \"...\"" or "era vuoto"; now: "\"...\"".
std::string Another(const std::string& file, int record, const std::string& was,
                    const std::string& now) {
    return Record(file, record) +
           " \xE8 stato cambiato da un'altra postazione dopo la lettura e ora \xE8 un altro "
           "record: " +
           was + ", ora contiene " + now +
           ". Nulla \xE8 stato memorizzato e il modulo mostra il record com'\xE8 ora.";
}

std::string Gone(const std::string& file, int record) {
    return Record(file, record) +
           " non c'\xE8 pi\xF9: un'altra postazione ha cambiato il file dopo la lettura. Nulla "
           "\xE8 stato memorizzato e il modulo mostra il record vuoto.";
}

std::string Unreadable(const std::string& file, int record) {
    return Record(file, record) +
           " non si pu\xF2 leggere: \xE8 stato cambiato dopo la lettura e ora \xE8 danneggiato "
           "(errore di lettura tipo 59). Nulla \xE8 stato memorizzato e il modulo si chiude.";
}

// Lines "\n- box: text".
std::string NotStored(const std::string& lines) {
    return "\n\nNon sono stati memorizzati questi valori scritti qui:" + lines;
}

// Runs body in another process, as another desk of the office, and answers its exit status.
int InAnotherProcess(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    if (child < 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

    // Record 1 of a table form's file holding the box texts, and a form of it on each desk.
    struct TwoDesks {
        tables::BrowserSpec spec;
        std::string file;
        RecordBrowser *a, *b;
        // A box's text in record 1 on disk, outer blanks aside.
        std::string OnDisk(int box) const {
            return tables::Trim(tables::CutRecordText(spec.layout,
                                                      RecordText(file, spec.recLen, 1),
                                                      static_cast<int>(spec.boxes.size()))
                                    .boxes[static_cast<std::size_t>(box)]);
        }
    };
    TwoDesks OpenOnTwoDesks(tables::BrowserSpec (*makeSpec)(),
                            const std::map<int, std::string>& record) {
        TwoDesks desks{makeSpec(), {}, nullptr, nullptr};
        const tables::BrowserSpec& spec = desks.spec;
        std::vector<std::string> boxes(spec.boxes.size() + 1);
        for (const auto& [box, text] : record) boxes[static_cast<std::size_t>(box)] = text;
        desks.file = TableOf(spec.relPath);
        WriteTable(desks.file, spec.recLen, {{1, tables::JoinRecordText(spec.layout, boxes, "")}});
        const auto make = [&](shell::Session& s) -> RecordBrowser* {
            if (makeSpec == tables::TelematicSubjectsSpec) return new tables::Fortelem(s);
            return new RecordBrowser(s, spec);
        };
        desks.a = Keep(make(*session_));
        desks.b = Keep(make(*deskB_));
        return desks;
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

// The table forms, each with record 1 and, per form, a box that desk B changes (not one that
// identifies the record) and one that desk A changes.
struct FormCase {
    tables::BrowserSpec (*spec)();
    std::map<int, std::string> record;  // box texts of record 1
    struct Edit {
        int box;
        std::string text;
    } byB, byA;
};

const FormCase kFormCases[] = {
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
     {3, "14100 ASTI CENTRO AT"},
     {2, "Piazza Alfieri 1"}},
    {tables::TelematicSubjectsSpec,
     {{1, "10"}, {2, "P"}, {4, "ROSSI"}, {5, "MARIO"}},
     {12, "VIA ROMA 1"},
     {5, "MARIA"}},
    {tables::AllowanceTablesSpec,
     {{1, "100"}, {2, "200"}, {145, "T1"}, {146, "NUCLEI"}},
     {1, "150"},
     {2, "250"}},
};

// Both desks show record 1 of each table form; desk B changes one box and saves, desk A then
// another box and saves. A's save writes nothing and says so once; A's form shows B's box and
// keeps its own; saved again, the record holds both. When A typed into B's box too, that box
// shows B's text and the message names it with both texts; saved again, B's text stays.
TEST_F(SharedTables, EveryTableFormRefusesToSaveOverAnotherDesktopsChange) {
    for (const FormCase& c : kFormCases) {
        for (const bool alsoB : {false, true}) {
            const tables::BrowserSpec spec = c.spec();
            SCOPED_TRACE(spec.formName + (alsoB ? " (A types into B's box too)" : ""));
            const TwoDesks desks = OpenOnTwoDesks(c.spec, c.record);
            RecordBrowser *a = desks.a, *b = desks.b;
            const std::string& file = desks.file;
            const auto onDisk = [&](int box) { return desks.OnDisk(box); };
            TypeInto(b, c.byB.box, c.byB.text);
            QTest::keyClick(b->tx[c.byB.box], Qt::Key_F9);
            const std::string afterB = ReadBytes(file);
            ASSERT_EQ(onDisk(c.byB.box), c.byB.text);

            Use(a);
            messages_->shown.clear();
            // An amount box takes digits only.
            const std::string mine = c.byB.box <= spec.amountLast ? "175" : "DI A";
            if (alsoB) TypeInto(a, c.byB.box, mine);
            TypeInto(a, c.byA.box, c.byA.text);
            QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
            const std::string file1 = spec.relPath.substr(1);
            std::string expected = Reread(file1, 1, true);
            if (alsoB)
                expected += BothChanged("\n- " + a->BoxName(c.byB.box) + ": " + c.byB.text +
                                        " (scritto qui: " + mine + ")");
            ASSERT_THAT(Texts(), ElementsAre(expected));
            EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly | platform::kExclamation);
            EXPECT_TRUE(ReadBytes(file) == afterB) << "desk B's save was overwritten";
            EXPECT_EQ(tables::Trim(a->BoxText(c.byB.box)), c.byB.text);
            EXPECT_EQ(a->BoxText(c.byA.box), c.byA.text);
            EXPECT_EQ(a->Current(), 1);

            messages_->shown.clear();
            QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
            EXPECT_TRUE(messages_->shown.empty());
            EXPECT_EQ(onDisk(c.byA.box), c.byA.text);
            EXPECT_EQ(onDisk(c.byB.box), c.byB.text);
            for (const auto& [box, text] : c.record) {
                if (box != c.byA.box && box != c.byB.box) {
                    EXPECT_EQ(onDisk(box), text) << box;
                }
            }
            a->Unload();
            b->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Desk B changes a box that identifies record 1 (its name or code): the record is another one
// now. Desk A's save of a box it typed writes nothing; the box names what the record was and is
// and the text typed; A's form and list show the record as B left it, without what A typed, so
// that saving again stores nothing of it on B's record.
TEST_F(SharedTables, EveryTableFormCarriesNothingOntoAnotherRecord) {
    const struct Case {
        tables::BrowserSpec (*spec)();
        std::map<int, std::string> record;
        FormCase::Edit keyByB, byA;
        const char *was, *now;  // the record as its identifying boxes show it
        const char* row;        // the list's row of record 1 after the refusal ("" no list)
    } cases[] = {
        {tables::BanksSpec,
         {{1, "UNICREDIT"}, {2, "Via Roma 1"}, {5, "02008"}},
         {1, "INTESA"},
         {2, "Via Po 2"},
         "UNICREDIT, 02008",
         "INTESA, 02008",
         "INTESA"},
        {tables::ConcessionsSpec,
         {{1, "042"}, {2, "TORINO"}, {3, "ESATTORIA SPA"}},
         {2, "ASTI"},
         {4, "99999"},
         "042, TORINO",
         "042, ASTI",
         "ESATTORIA SPA"},
        {tables::InpsOfficesSpec,
         {{1, "SEDE DI ASTI"}, {4, "1234"}},
         {4, "5678"},
         {2, "Corso Alfieri 3"},
         "SEDE DI ASTI, 1234",
         "SEDE DI ASTI, 5678",
         "SEDE DI ASTI"},
        {tables::InailOfficesSpec,
         {{1, "SEDE DI ASTI"}, {4, "12345"}},
         {1, "SEDE DI ASTI EST"},
         {2, "Piazza Alfieri 1"},
         "SEDE DI ASTI, 12345",
         "SEDE DI ASTI EST, 12345",
         "SEDE DI ASTI EST"},
        {tables::TelematicSubjectsSpec,
         {{1, "10"}, {2, "P"}, {4, "ROSSI"}, {5, "MARIO"}},
         {4, "ROSSINI"},
         {12, "VIA ROMA 1"},
         "P, ROSSI, MARIO",
         "P, ROSSINI, MARIO",
         "ROSSINIMARIO"},
        {tables::AllowanceTablesSpec,
         {{1, "100"}, {145, "T1"}, {146, "NUCLEI"}},
         {146, "NUCLEI MONOPARENTALI"},
         {2, "250"},
         "T1, NUCLEI",
         "T1, NUCLEI MONOPARENTALI",
         ""},
    };
    for (const Case& c : cases) {
        const tables::BrowserSpec spec = c.spec();
        SCOPED_TRACE(spec.formName);
        const TwoDesks desks = OpenOnTwoDesks(c.spec, c.record);
        RecordBrowser *a = desks.a, *b = desks.b;
        const auto onDisk = [&](int box) { return desks.OnDisk(box); };
        TypeInto(b, c.keyByB.box, c.keyByB.text);
        QTest::keyClick(b->tx[c.keyByB.box], Qt::Key_F9);
        ASSERT_EQ(onDisk(c.keyByB.box), c.keyByB.text);
        const std::string before = tables::Trim(a->BoxText(c.byA.box));

        Use(a);
        messages_->shown.clear();
        TypeInto(a, c.byA.box, c.byA.text);
        QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
        EXPECT_THAT(Texts(), ElementsAre(Another(spec.relPath.substr(1), 1,
                                                 std::string("conteneva \"") + c.was + "\"",
                                                 std::string("\"") + c.now + "\"") +
                                         NotStored("\n- " + a->BoxName(c.byA.box) + ": " +
                                                   c.byA.text)));
        EXPECT_EQ(tables::Trim(a->BoxText(c.keyByB.box)), c.keyByB.text);
        EXPECT_EQ(tables::Trim(a->BoxText(c.byA.box)), before);
        if (a->Lista) {
            EXPECT_EQ(ui::ToAnsi(a->Lista->currentText()), c.row);
        }

        messages_->shown.clear();
        QTest::keyClick(a->tx[c.byA.box], Qt::Key_F9);
        EXPECT_TRUE(messages_->shown.empty());
        EXPECT_EQ(onDisk(c.byA.box), before);
        EXPECT_EQ(onDisk(c.keyByB.box), c.keyByB.text);
        a->Unload();
        b->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Desk B renames an allowance table while desk A types 60 amounts into it. A's refusal, on the
// desktop's own boxes on a 1024x768 screen, fits the screen with its OK button; its first
// paragraph says what happened and every amount typed can be read in the scrolling list under it.
TEST_F(SharedTables, TheRefusalOfManyAllowanceAmountsFitsTheScreen) {
    const TwoDesks desks =
        OpenOnTwoDesks(tables::AllowanceTablesSpec, {{1, "100"}, {145, "T1"}, {146, "NUCLEI"}});
    RecordBrowser *a = desks.a, *b = desks.b;
    TypeInto(b, 146, "NUCLEI MONOPARENTALI");
    QTest::keyClick(b->tx[146], Qt::Key_F9);
    Use(a);
    std::string typed;
    for (int box = 1; box <= 60; ++box) {
        typed += "\n- " + a->BoxName(box) + ": " + std::to_string(2000 + box);
        TypeInto(a, box, std::to_string(2000 + box));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb) return;
        seen = true;
        QAbstractButton* ok = mb->button(QMessageBox::Ok);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mb));
        EXPECT_TRUE(screen.contains(mb->frameGeometry()));
        EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        // The word joiners that keep its path whole on a line aside.
        EXPECT_EQ(ui::ToAnsi(mb->text().remove(QChar(0x2060))), Another("tabef.dat", 1, "conteneva \"T1, NUCLEI\"",
                                                  "\"T1, NUCLEI MONOPARENTALI\""));
        const auto* detail = mb->findChild<QPlainTextEdit*>();
        EXPECT_EQ("\n\n" + (detail ? ui::ToAnsi(detail->toPlainText()) : ""), NotStored(typed));
        ok->click();
    });
    const auto scripted = platform::SetMessageBackend(std::make_shared<ui::QtMessages>());
    QTest::keyClick(a->tx[60], Qt::Key_F9);
    platform::SetMessageBackend(scripted);
    EXPECT_TRUE(seen);
    EXPECT_EQ(desks.OnDisk(146), "NUCLEI MONOPARENTALI");
    EXPECT_EQ(desks.OnDisk(2), "");
    a->Unload();
    b->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Desk A shows record 3 of the banks while desk B converts the DOS banks into a table of two
// records: A's save is refused, writes nothing and shows the record empty, without what A typed,
// which the box names; the list shows the converted banks. Desk A then shows record 5, past the
// end, while desk B fills it: the record is another one, refused the same way.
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
    EXPECT_THAT(Texts(), ElementsAre(Gone("tabcom\\banca.dat", 3) +
                                     NotStored("\n- Azienda di credito: TRE RINOMINATA")));
    EXPECT_TRUE(ReadBytes(banks) == converted) << "the converted table was written over";
    EXPECT_EQ(a->BoxText(1), "");
    EXPECT_EQ(a->BoxText(2), "");
    ASSERT_EQ(a->Lista->count(), 2);
    EXPECT_EQ(a->Lista->itemText(0), "NUOVA UNO");
    EXPECT_EQ(a->Lista->currentIndex(), -1);
    // Saved again, nothing typed before the refusal comes into the file.
    messages_->shown.clear();
    QTest::keyClick(a->tx[1], Qt::Key_F9);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(ReadBytes(banks).find("RINOMINATA"), std::string::npos);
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
    EXPECT_THAT(Texts(),
                ElementsAre(Another("tabcom\\banca.dat", 5, "era vuoto", "\"CINQUE DI B\"") +
                            NotStored("\n- Dipendenza: Via di A")));
    EXPECT_TRUE(ReadBytes(banks) == afterB);
    EXPECT_EQ(tables::TrimRight(a->BoxText(1)), "CINQUE DI B");
    EXPECT_EQ(tables::Trim(a->BoxText(2)), "");
    EXPECT_EQ(a->Lista->currentText(), "CINQUE DI B");
    messages_->shown.clear();
    QTest::keyClick(a->tx[2], Qt::Key_F9);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(ReadBytes(banks).find("Via di A"), std::string::npos);
}

// Both desks show MILANO; B stores a municipal rate of 0.9, then A a regional rate of 1.7 and a
// municipal rate of 0.5. A's store is refused; its form shows B's municipal rate beside its own
// regional one, and the box names the municipal rate with both texts. Stored again, the record
// holds B's municipal and A's regional rate and every field the form does not show as it was.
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
    ui::SetText(a->Tx[8], "0.5");
    messages_->answers = {platform::kYes};
    a->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ",
                                     Reread("tabcom\\comuni.dat", 1, true) +
                                         BothChanged("\n- Addizionale Com.le: 0.9 (scritto qui: "
                                                     "0.5)")));
    EXPECT_TRUE(ReadBytes(archive) == afterB) << "desk B's rate was overwritten";
    EXPECT_EQ(tables::Trim(ui::TextOf(a->Tx[8])), "0.9");
    EXPECT_EQ(ui::TextOf(a->Tx[9]), "1.7");
    EXPECT_EQ(a->Hits(), std::vector<int>{1});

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

// Desk A types a regional rate into MILANO in the archive and hides the form with Esc; desk B
// converts the DOS archive, which puts MONZA in record 1 and MILANO in record 2. Reopened, A's
// form still shows MILANO with the rate; storing it is refused and names the rate, MONZA's
// converted record stays whole, the form shows MONZA without the rate, the hit list finds
// MILANO in record 2, and storing again puts nothing of the rate on MONZA.
TEST_F(SharedTables, TheArchiveHiddenOverAConversionStoresNothingOverTheNewRecord) {
    const std::string archive = Table("tabcom/comuni.dat");
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}});
    OpenAndRun<tables::Frmcomuni>("Frmcomuni", [&](tables::Frmcomuni* f) {
        ShowComune(f, "MILANO");
        ASSERT_EQ(f->Shown(), 1);
        f->SetFocusTo(f->Tx[9]);
        QTest::keyClicks(f->Tx[9], "2.03");
        QTest::keyClick(f->Tx[9], Qt::Key_Escape);
    });

    std::ofstream(Table("tabcom/comuni.tmp"), std::ios::binary)
        << Pad(Comune("F704", "MONZA"), 200) + Pad(Comune("F205", "MILANO"), 200);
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
        EXPECT_EQ(tables::Trim(ui::TextOf(f->Tx[9])), "2.03");
        messages_->answers = {platform::kYes};
        f->Command5->click();
        EXPECT_EQ(tables::TrimRight(ui::TextOf(f->Tx[1])), "MONZA");
        EXPECT_EQ(ui::TextOf(f->Tx[6]), "F704");
        EXPECT_EQ(tables::Trim(ui::TextOf(f->Tx[9])), "1.4");
        EXPECT_EQ(f->Hits(), std::vector<int>{2});
        messages_->answers = {platform::kYes};
        f->Command5->click();
        f->Abandon();
    });
    EXPECT_THAT(Texts(), ElementsAre("Conferma ",
                                     Another("tabcom\\comuni.dat", 1, "conteneva \"MILANO, F205\"",
                                             "\"MONZA, F704\"") +
                                         NotStored("\n- Addizionale Reg.le: 2.03"),
                                     "Conferma "));
    EXPECT_EQ(RecordText(archive, 200, 1).substr(179, 6), "1.4   ");
    EXPECT_EQ(RecordText(archive, 200, 2), Comune("F205", "MILANO").substr(0, 198));
}

// Another process converts the DOS archive and banks while desk A shows MILANO (record 1, a
// regional rate typed) and the bank in record 1 (a branch typed): record 1 becomes COMUNE 00001
// and NUOVA UNO. Each save is refused and names what was typed; the forms and lists show the
// converted records; saving again stores nothing typed on them.
TEST_F(SharedTables, AConversionInAnotherProcessGetsNothingTypedForTheOldRecords) {
    const std::string archive = Table("tabcom/comuni.dat");
    const std::string banks = Table("tabcom/banca.dat");
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}});
    WriteTable(banks, 128, {{1, "$" + Pad("UNICREDIT", 34) + Pad("Via Roma 1", 30)}});
    auto* comuni = Keep(new tables::Frmcomuni(*session_));
    ShowComune(comuni, "MILANO");
    comuni->SetFocusTo(comuni->Tx[9]);
    QTest::keyClicks(comuni->Tx[9], "2.03");
    RecordBrowser* bank = Keep(new RecordBrowser(*session_, tables::BanksSpec()));
    TypeInto(bank, 2, "Via Po 2");

    std::ofstream(Table("tabcom/comuni.tmp"), std::ios::binary)
        << Pad(Comune("X001", "COMUNE 00001"), 200) + Pad(Comune("X002", "COMUNE 00002"), 200) +
               Pad(Comune("F205", "MILANO"), 200);
    std::ofstream(Table("tabcom/banca.tmp"), std::ios::binary)
        << Pad("$NUOVA UNO", 128) + Pad("$NUOVA DUE", 128);
    const int converted = InAnotherProcess([] {
        const std::string data = "D:\\DATI";
        records::RecordFiles files;
        tables::ConversionTargets targets;
        if (!targets.Take({tables::TabcomPath(data, "comuni.dat"),
                           tables::TabcomPath(data, tables::kSortedComuni),
                           tables::TabcomPath(data, "banca.dat")}))
            return 2;
        for (int k : {0, 2})
            if (tables::ConvertArchive(files, data, tables::kConversionBoxes[k], targets) !=
                tables::ConversionOutcome::kDone)
                return 3;
        return tables::BuildSortedComuni(files, data, targets) ? 0 : 4;
    });
    ASSERT_EQ(converted, 0);
    ASSERT_EQ(RecordText(archive, 200, 1).substr(10, 12), "COMUNE 00001");
    const std::string convertedArchive = ReadBytes(archive), convertedBanks = ReadBytes(banks);

    Use(comuni);
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    comuni->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ",
                                     Another("tabcom\\comuni.dat", 1, "conteneva \"MILANO, F205\"",
                                             "\"COMUNE 00001, X001\"") +
                                         NotStored("\n- Addizionale Reg.le: 2.03")));
    EXPECT_TRUE(ReadBytes(archive) == convertedArchive);
    EXPECT_EQ(tables::TrimRight(ui::TextOf(comuni->Tx[1])), "COMUNE 00001");
    EXPECT_EQ(tables::Trim(ui::TextOf(comuni->Tx[9])), "1.4");
    EXPECT_EQ(comuni->Hits(), std::vector<int>{3});
    ASSERT_EQ(comuni->List1->count(), 1);
    EXPECT_EQ(ui::ToAnsi(comuni->List1->item(0)->text()), tables::Fit("MILANO", 24) + " xx");

    Use(bank);
    messages_->shown.clear();
    QTest::keyClick(bank->tx[2], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(Another("tabcom\\banca.dat", 1,
                                             "conteneva \"UNICREDIT\"", "\"NUOVA UNO\"") +
                                     NotStored("\n- Dipendenza: Via Po 2")));
    EXPECT_TRUE(ReadBytes(banks) == convertedBanks);
    EXPECT_EQ(tables::Trim(bank->BoxText(2)), "");
    ASSERT_EQ(bank->Lista->count(), 2);
    EXPECT_EQ(bank->Lista->currentText(), "NUOVA UNO");

    // Saved again, each form stores the converted record as it shows it.
    messages_->shown.clear();
    QTest::keyClick(bank->tx[2], Qt::Key_F9);
    Use(comuni);
    messages_->answers = {platform::kYes};
    comuni->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    EXPECT_EQ(RecordText(archive, 200, 1).substr(179, 6), "1.4   ");
    EXPECT_EQ(ReadBytes(banks).find("Via Po"), std::string::npos);
}

// Another process leaves the record damaged (its length runs past the record) before this desk
// saves over it: the save writes nothing and one box says that the record cannot be read,
// naming what was typed; the form unloads rather than keep boxes it did not read. For the record
// browser and the archive.
TEST_F(SharedTables, ARecordLeftDamagedElsewhereUnloadsTheFormThatSavesOverIt) {
    const std::string banks = Table("tabcom/banca.dat");
    const std::string archive = Table("tabcom/comuni.dat");
    WriteTable(banks, 128, {{1, "$UNO"}});
    WriteTable(archive, 200, {{1, Comune("F205", "MILANO")}});
    const QPointer<RecordBrowser> browser = Keep(new RecordBrowser(*session_, tables::BanksSpec()));
    const QPointer<tables::Frmcomuni> comuni = Keep(new tables::Frmcomuni(*session_));
    ShowComune(comuni, "MILANO");
    ASSERT_EQ(InAnotherProcess([&] {
                  for (const std::string& file : {banks, archive}) {
                      std::fstream damage(file, std::ios::in | std::ios::out | std::ios::binary);
                      damage.put('\xFF');
                      if (!damage.flush()) return 2;
                  }
                  return 0;
              }),
              0);
    const std::string damagedBanks = ReadBytes(banks), damagedArchive = ReadBytes(archive);
    ASSERT_EQ(damagedBanks[0], '\xFF');

    Use(browser);
    messages_->shown.clear();
    TypeInto(browser, 1, "UNO BIS");
    QTest::keyClick(browser->tx[1], Qt::Key_F9);
    EXPECT_THAT(Texts(), ElementsAre(Unreadable("tabcom\\banca.dat", 1) +
                                     NotStored("\n- Azienda di credito: UNO BIS")));
    EXPECT_TRUE(browser->IsUnloaded());
    EXPECT_TRUE(ReadBytes(banks) == damagedBanks);

    Use(comuni);
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    ui::SetText(comuni->Tx[8], "0.9");
    comuni->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", Unreadable("tabcom\\comuni.dat", 1) +
                                                      NotStored("\n- Addizionale Com.le: 0.9")));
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
        "Un'altra postazione sta memorizzando il file d:\\dati\\tabcom\\banca.dat. Riprova per "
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
