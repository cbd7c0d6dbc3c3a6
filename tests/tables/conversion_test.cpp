// The conversion of the old DOS tables, on fixture sources written by the test.
#include "tables/conversion.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "platform/file_replacement.h"
#include "tables/comuni.h"
#include "tables/comuni_forms.h"
#include "tables/conversion_form.h"
#include "tables_env.h"
#include "tests/support/file_race.h"

namespace {

namespace fs = std::filesystem;

class ConversionTest : public TablesEnv {
  public:
    // A DOS source: count records of recLen bytes; record r names itself and ends in "#".
    void WriteSource(const std::string& name, int recLen, int count,
                     const std::function<std::string(int)>& text = {}) {
        std::string bytes;
        for (int r = 1; r <= count; ++r) {
            std::string rec = text ? text(r) : "$" + name + " " + std::to_string(r);
            rec.resize(static_cast<std::size_t>(recLen - 1), ' ');
            bytes += rec + "#";
        }
        std::ofstream(Table("tabcom/" + name), std::ios::binary) << bytes;
    }

    // comuni.tmp: names in descending order, every seventh record unused.
    static std::string ComuneSource(int r) {
        if (r % 7 == 0) return " unused " + std::to_string(r);
        char name[25];
        std::snprintf(name, sizeof name, "COMUNE %05d", 9000 - r);
        tables::ComuneFields f;
        f[1] = "A001";
        f[3] = name;
        return tables::JoinComune(f);
    }

    void WriteAllSources() {
        WriteSource("comuni.tmp", 200, 8338, ComuneSource);
        WriteSource("conces.tmp", 100, 160);  // longer than its count
        WriteSource("banca.tmp", 128, 99);
        WriteSource("sinps.tmp", 128, 299);
        WriteSource("sinail.tmp", 128, 299);
        WriteSource("soggetto.tmp", 500, 3);
        WriteSource("consul.tmp", 256, 99);
        WriteSource("sindac1.tmp", 256, 99);
    }

    tables::Conversione* ShowForm() {
        auto* f = new tables::Conversione(*session_);
        form_ = f;
        f->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return f;
    }

    void TearDown() override {
        platform::SetFileReplacementHooks({});
        if (form_) delete form_.data();
        TablesEnv::TearDown();
    }

    // The files of tabcom but the writers' lock files, which stay once made.
    std::map<std::string, std::string> Tables() const {
        std::map<std::string, std::string> t;
        for (const auto& e : fs::directory_iterator(Table("tabcom"))) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.' && name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0)
                continue;
            t[name] = ReadBytes(e.path().string());
        }
        return t;
    }

    static std::string TabcomPath(const std::string& name) {
        return tables::TabcomPath("D:\\DATI", name);
    }

    QPointer<tables::Conversione> form_;
};

TEST_F(ConversionTest, ConvertsEveryTickedArchiveAndIndexesTheComuni) {
    WriteAllSources();
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(f->Opzioni[k]->isChecked(), k != 9) << k;
    EXPECT_THAT(ui::TextOf(f->Label1), ::testing::StartsWith("Attenzione!!! Il programma converte"));
    messages_->answers = {platform::kYes};
    f->Command1->click();
    ASSERT_EQ(messages_->shown.size(), 2u);
    EXPECT_EQ(messages_->shown[0].buttons(), platform::kYesNo);
    EXPECT_EQ(messages_->shown[1].text, "Conversione regolarmente effettuata");

    const std::pair<const char*, int> counts[] = {
        {"comuni.dat", 8338 * 200}, {"conces.dat", 150 * 100}, {"banca.dat", 99 * 128},
        {"sinps.dat", 299 * 128},   {"sinail.dat", 299 * 128}, {"soggetto.dat", 1 * 500},
        {"consul.dat", 99 * 256},   {"sindac.dat", 99 * 256}};
    for (const auto& [name, size] : counts)
        EXPECT_EQ(fs::file_size(Table(std::string("tabcom/") + name)), static_cast<std::uintmax_t>(size))
            << name;
    for (const char* src : {"comuni.tmp", "conces.tmp", "banca.tmp", "sinps.tmp", "sinail.tmp",
                            "soggetto.tmp", "consul.tmp", "sindac1.tmp"})
        EXPECT_FALSE(fs::exists(Table(std::string("tabcom/") + src))) << src;
    // A record keeps the first L - 2 characters of its source.
    const std::string banca = RecordText(Table("tabcom/banca.dat"), 128, 99);
    EXPECT_EQ(banca.size(), 126u);
    EXPECT_EQ(banca.substr(0, 13), "$banca.tmp 99");
    EXPECT_EQ(RecordText(Table("tabcom/comuni.dat"), 200, 7).substr(0, 10), " unused 7 ");

    // comuni.srt: the records in use, by name: the last source record first.
    const std::string srt = Table("tabcom/comuni.srt");
    const int inUse = 8338 - 8338 / 7;
    ASSERT_EQ(fs::file_size(srt), static_cast<std::uintmax_t>(inUse * 200));
    EXPECT_EQ(RecordText(srt, 200, 1), RecordText(Table("tabcom/comuni.dat"), 200, 8338));
    const std::string sorted = ReadBytes(srt);
    std::string previous;
    for (int k = 1; k <= inUse; ++k) {
        const std::string name = RecordTextOf(sorted, 200, k).substr(10, 24);
        ASSERT_LT(previous, name) << k;
        previous = name;
    }
    EXPECT_EQ(session_->state.users.DataPath, "D:\\DATI             ");
}

TEST_F(ConversionTest, ASecondRunWithTheSourcesGoneKeepsEveryTable) {
    WriteAllSources();
    tables::Conversione* f = ShowForm();
    messages_->answers = {platform::kYes};
    f->Command1->click();
    const auto before = Tables();
    messages_->shown.clear();
    f->Command1->click();
    EXPECT_EQ(Tables(), before);
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "Archivio da convertire non trovato: d:\\dati\\tabcom\\comuni.tmp");
    EXPECT_EQ(texts[7], "Archivio da convertire non trovato: d:\\dati\\tabcom\\sindac1.tmp");
    EXPECT_EQ(texts[8],
              "Conversione non effettuata per: Comuni d'Italia, Concessionari, Banche, Sedi INPS, "
              "Sedi INAIL, Fornitore telematico, Consulenti procedura INPS, Sindacati da Paghe "
              "normali");
}

TEST_F(ConversionTest, AShortSourceStopsAtItsEndAndNothingTickedOnlyTellsTheOutcome) {
    WriteSource("conces.tmp", 100, 3);
    WriteTable(Table("tabcom/banca.dat"), 128, {{1, "$OLD"}});
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 2);
    messages_->answers = {platform::kYes};
    f->Command1->click();
    EXPECT_THAT(Texts(), ::testing::ElementsAre(::testing::HasSubstr("\n- Concessionari\n"),
                                                "Conversione regolarmente effettuata"));
    EXPECT_EQ(fs::file_size(Table("tabcom/conces.dat")), 300u);
    EXPECT_EQ(RecordText(Table("tabcom/conces.dat"), 100, 3).substr(0, 13), "$conces.tmp 3");
    EXPECT_EQ(RecordText(Table("tabcom/banca.dat"), 128, 1), "$OLD");

    messages_->shown.clear();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(false);
    f->Command1->click();
    EXPECT_THAT(Texts(), ::testing::ElementsAre("Conversione regolarmente effettuata"));
}

TEST_F(ConversionTest, ATargetThatCannotBeReplacedKeepsItsSource) {
    WriteSource("banca.tmp", 128, 5);
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directories(Table("tabcom/banca.dat/keep"));
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 3);
    messages_->answers = {platform::kYes};
    f->Command1->click();
    EXPECT_TRUE(fs::exists(Table("tabcom/banca.tmp")));
    EXPECT_TRUE(fs::is_directory(Table("tabcom/banca.dat/keep")));
    EXPECT_FALSE(fs::exists(Table("tabcom/banca.dat.new")));
    ASSERT_FALSE(messages_->shown.empty());
    EXPECT_EQ(messages_->shown.back().text, "Conversione non effettuata per: Banche");
}

TEST_F(ConversionTest, AsksFirstNamingTheTablesThatWillBeReplaced) {
    WriteSource("conces.tmp", 100, 2);
    WriteSource("banca.tmp", 128, 2);
    WriteTable(Table("tabcom/banca.dat"), 128, {{1, "$EDITED THIS MORNING"}});
    tables::Conversione* f = ShowForm();
    // Every box but 9 ticked; only two old archives are there.
    messages_->answers = {platform::kNo};
    f->Command1->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    const platform::MessageBox& ask = messages_->shown[0];
    EXPECT_EQ(ask.buttons(), platform::kYesNo);
    EXPECT_EQ(ask.icon(), platform::kQuestion);
    EXPECT_EQ(platform::DefaultAnswer(ask.style), platform::kNo);
    EXPECT_THAT(ask.text, ::testing::HasSubstr("\n- Concessionari\n- Banche\n"));
    EXPECT_THAT(ask.text, ::testing::Not(::testing::HasSubstr("Comuni d'Italia")));
    // No: nothing converted, nothing else said.
    EXPECT_EQ(RecordText(Table("tabcom/banca.dat"), 128, 1), "$EDITED THIS MORNING");
    EXPECT_TRUE(fs::exists(Table("tabcom/banca.tmp")));
    EXPECT_FALSE(fs::exists(Table("tabcom/conces.dat")));

    // The keys: Enter on a box presses Elabora, which asks again; the arrows move between the
    // boxes; Esc closes the form.
    messages_->shown.clear();
    messages_->answers = {platform::kNo};
    f->SetFocusTo(f->Opzioni[3]);
    QTest::keyClick(f->Opzioni[3], Qt::Key_Down);
    EXPECT_EQ(Focused(), f->Opzioni[4]);
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_EQ(messages_->shown.size(), 1u);
    QTest::keyClick(Focused(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->IsUnloaded());
}

TEST_F(ConversionTest, FormsKeptHiddenStartAfreshOnTheTablesAConversionReplaced) {
    auto comune = [](const std::string& cad, const std::string& name) {
        tables::ComuneFields f;
        f[1] = cad;
        f[3] = name;
        f[25] = "0.5";
        return tables::JoinComune(f);
    };
    WriteTable(Table("tabcom/comuni.dat"), 200, {{1, comune("F205", "MILANO")}});
    WriteTable(Table("tabcom/banca.dat"), 128, {{1, "$BANCA VECCHIA"}});
    // The archive form shows MILANO and is hidden by Esc; the banks form is hidden on record 1.
    OpenAndRun<tables::Frmcomuni>("Frmcomuni", [&](tables::Frmcomuni* f) {
        f->Opzioni[3]->click();
        QTest::keyClicks(f->Text1, "MIL");
        QTest::keyClick(f->Text1, Qt::Key_Return);
        f->List1->setCurrentRow(0);
        f->List1->item(0)->setSelected(true);
        f->Command3->click();
        ASSERT_EQ(f->Shown(), 1);
        QTest::keyClick(f->Tx[1], Qt::Key_Escape);
    });
    OpenAndRun<tables::RecordBrowser>("banche", [&](tables::RecordBrowser* f) {
        EXPECT_EQ(f->BoxText(1).substr(0, 13), "BANCA VECCHIA");
        QTest::keyClick(f->tx[1], Qt::Key_Escape);
    });

    // The conversion replaces both tables.
    WriteSource("comuni.tmp", 200, 1, [&](int) { return comune("H501", "ROMA"); });
    WriteSource("banca.tmp", 128, 1, [](int) { return std::string("$BANCA NUOVA"); });
    tables::Conversione* conversion = ShowForm();
    for (int k = 1; k <= 10; ++k) conversion->Opzioni[k]->setChecked(k == 1 || k == 3);
    messages_->answers = {platform::kYes};
    conversion->Command1->click();
    conversion->Hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string roma = RecordText(Table("tabcom/comuni.dat"), 200, 1);
    ASSERT_EQ(roma.substr(10, 4), "ROMA");

    // Opened again, neither shows a record of the old tables, and saving writes none over the
    // new ones.
    OpenAndRun<tables::Frmcomuni>("Frmcomuni", [&](tables::Frmcomuni* f) {
        EXPECT_EQ(f->Shown(), 0);
        EXPECT_EQ(ui::TextOf(f->Tx[1]), "");
        messages_->answers = {platform::kYes};
        f->Command5->click();
        f->Abandon();
    });
    EXPECT_EQ(RecordText(Table("tabcom/comuni.dat"), 200, 1), roma);
    OpenAndRun<tables::RecordBrowser>("banche", [&](tables::RecordBrowser* f) {
        EXPECT_EQ(f->BoxText(1).substr(0, 11), "BANCA NUOVA");
        f->Command3->click();
    });
}

// Another desktop holds the lock of the banks, the third table to convert. The conversion waits
// quietly under the wait cursor, then asks; Annulla leaves every table as it was, the
// municipalities (converted before the banks) too, and every old archive in place. Riprova waits on
// and converts.
TEST_F(ConversionTest, ABusyTableIsWaitedForAndAnnullaLeavesEveryTableAsItWas) {
    auto acting = UseActingMessages();
    WriteSource("comuni.tmp", 200, 3, ComuneSource);
    WriteSource("banca.tmp", 128, 2);
    WriteTable(Table("tabcom/comuni.dat"), 200, {{1, "$OLD COMUNE"}});
    WriteTable(Table("tabcom/banca.dat"), 128, {{1, "$OLD BANK"}});
    const auto before = Tables();
    HeldLock held(Table("tabcom/.banca.dat.lock"));
    LockWaits waits;
    const std::string busy =
        "Un'altra postazione sta memorizzando il file d:\\dati\\tabcom\\banca.dat. Riprova per "
        "attendere che finisca, Annulla per non convertire nessun archivio.";

    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 1 || k == 3);
    messages_->answers = {platform::kYes, platform::kCancel};
    WhenShown(*acting, busy, [&] { waits.UnderBox(); });
    f->Command1->click();
    EXPECT_THAT(Texts(), ::testing::ElementsAre(::testing::StartsWith("Gli archivi seguenti"), busy,
                                                tables::kConversionCancelled));
    EXPECT_EQ(messages_->shown[1].style, platform::kRetryCancel | platform::kExclamation);
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    messages_->shown.clear();
    messages_->answers = {platform::kYes, platform::kRetry};
    WhenShown(*acting, busy, [&] {
        waits.UnderBox();
        held.Release();
    });
    f->Command1->click();
    EXPECT_THAT(Texts(), ::testing::ElementsAre(::testing::StartsWith("Gli archivi seguenti"), busy,
                                                "Conversione regolarmente effettuata"));
    EXPECT_EQ(RecordText(Table("tabcom/banca.dat"), 128, 2).substr(0, 12), "$banca.tmp 2");
    EXPECT_EQ(fs::file_size(Table("tabcom/comuni.dat")), 3u * 200);
    EXPECT_THAT(waits.cursorWhileWaiting, ::testing::ElementsAre(true, true));
    EXPECT_THAT(waits.cursorUnderBox, ::testing::ElementsAre(false, false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The tables' folder is swapped for a link out of the drives root during a conversion. While it
// waits for a table's lock: nothing is written outside, and the table and its old archive stay.
// Just before the converted table's rename, its source read whole: the table and the removal of
// its old archive still go to the folder the conversion opened, and nothing is written outside.
TEST_F(ConversionTest, WritesStayInsideTheDrivesRoot) {
    const std::string outside = root_ + "/outside";
    const auto swap = [&] {
        fs::rename(Table("tabcom"), Table("tabcom-vera"));
        fs::create_directory_symlink(outside, Table("tabcom"));
    };
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 3);
    for (const bool beforeRename : {false, true}) {
        SCOPED_TRACE(beforeRename ? "just before the rename" : "while it waits for the lock");
        WriteSource("banca.tmp", 128, 2);
        WriteTable(Table("tabcom/banca.dat"), 128, {{1, "$OLD BANK"}});
        fs::create_directories(outside);
        HeldLock held(Table("tabcom/.banca.dat.lock"));
        platform::FileReplacementHooks hooks;
        if (beforeRename) {
            held.Release();
            hooks.renaming = [&](const std::string&) { swap(); };
        } else {
            hooks.waiting = [&](const std::string&) {
                swap();
                held.Release();
            };
        }
        platform::SetFileReplacementHooks(hooks);
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        f->Command1->click();
        platform::SetFileReplacementHooks({});
        EXPECT_TRUE(fs::is_empty(outside)) << fs::directory_iterator(outside)->path();
        ASSERT_FALSE(messages_->shown.empty());
        if (beforeRename) {
            EXPECT_EQ(RecordText(Table("tabcom-vera/banca.dat"), 128, 2).substr(0, 12),
                      "$banca.tmp 2");
            EXPECT_FALSE(fs::exists(Table("tabcom-vera/banca.tmp")));
            EXPECT_EQ(messages_->shown.back().text, "Conversione regolarmente effettuata");
        } else {
            EXPECT_EQ(RecordText(Table("tabcom-vera/banca.dat"), 128, 1), "$OLD BANK");
            EXPECT_TRUE(fs::exists(Table("tabcom-vera/banca.tmp")));
            EXPECT_EQ(messages_->shown.back().text, "Conversione non effettuata per: Banche");
        }
        fs::remove(Table("tabcom"));
        fs::rename(Table("tabcom-vera"), Table("tabcom"));
    }
}

// The municipalities' sorted index cannot be written (a folder stands at its name): their table
// is converted, the banks too, the concessions' source is missing. The box names each outcome,
// and the municipalities' source stays for a second run, which, with the index writable again,
// converts them whole and only then deletes it.
TEST_F(ConversionTest, AConversionThatFailsPartWayNamesWhatItWroteAndKeepsTheSource) {
    WriteSource("comuni.tmp", 200, 3, ComuneSource);
    WriteSource("banca.tmp", 128, 2);
    fs::create_directories(Table("tabcom/comuni.srt/keep"));
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k <= 3);
    messages_->answers = {platform::kYes};
    f->Command1->click();
    EXPECT_THAT(Texts(),
                ::testing::ElementsAre(
                    ::testing::StartsWith("Gli archivi seguenti"),
                    "Errore tipo  75 nella creazione del file D:\\DATI\\tabcom\\comuni.srt",
                    "Archivio da convertire non trovato: d:\\dati\\tabcom\\conces.tmp",
                    "Conversione effettuata per: Banche\n"
                    "Conversione effettuata in parte per: Comuni d'Italia (scritto comuni.dat, non "
                    "scritto comuni.srt; comuni.tmp non \xE8 stato cancellato)\n"
                    "Conversione non effettuata per: Concessionari"));
    EXPECT_EQ(messages_->shown.back().icon(), platform::kExclamation);
    EXPECT_EQ(fs::file_size(Table("tabcom/comuni.dat")), 3u * 200);
    EXPECT_TRUE(fs::exists(Table("tabcom/comuni.tmp")));
    EXPECT_EQ(RecordText(Table("tabcom/banca.dat"), 128, 2).substr(0, 12), "$banca.tmp 2");
    EXPECT_FALSE(fs::exists(Table("tabcom/banca.tmp")));

    fs::remove_all(Table("tabcom/comuni.srt"));
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 1);
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    f->Command1->click();
    EXPECT_EQ(messages_->shown.back().text, "Conversione regolarmente effettuata");
    EXPECT_FALSE(fs::exists(Table("tabcom/comuni.tmp")));
    EXPECT_EQ(fs::file_size(Table("tabcom/comuni.srt")), 3u * 200);
}

// Both union boxes convert the one source they share; it goes once both have written their table.
TEST_F(ConversionTest, BoxesThatShareASourceBothConvertItBeforeItIsDeleted) {
    WriteSource("sindac1.tmp", 256, 4);
    tables::Conversione* f = ShowForm();
    for (int k = 1; k <= 10; ++k) f->Opzioni[k]->setChecked(k == 8 || k == 9);
    messages_->answers = {platform::kYes};
    f->Command1->click();
    EXPECT_EQ(messages_->shown.back().text, "Conversione regolarmente effettuata");
    EXPECT_EQ(fs::file_size(Table("tabcom/sindac.dat")), 4u * 256);
    EXPECT_FALSE(fs::exists(Table("tabcom/sindac1.tmp")));
}

// Another process turns the tables' folder, over and over, between a link to the real folder and
// one out of the drives root, where a municipalities' and a banks' source lie. In 200
// conversions of the two, nothing outside is created, opened, read or written, and no table or
// index ever holds a record of the sources outside; a source is deleted only where its tables
// were written.
TEST_F(ConversionTest, UnderAFolderTurnedOutOfTheDrivesRootNothingOutsideIsTouched) {
    const std::string outside = root_ + "/outside";
    const std::string real = Table("tabcom-vera");
    fs::create_directories(outside);
    fs::rename(Table("tabcom"), real);
    fs::create_directory_symlink(real, Table("tabcom"));
    const auto source = [](const std::string& mark, int recLen, int count) {
        std::string bytes;
        for (int r = 1; r <= count; ++r) {
            tables::ComuneFields fields;
            fields[1] = "A001";
            fields[3] = mark + " " + std::to_string(r);
            std::string rec = recLen == 200 ? tables::JoinComune(fields) : "$" + fields[3];
            rec.resize(static_cast<std::size_t>(recLen), ' ');
            bytes += rec;
        }
        return bytes;
    };
    std::ofstream(outside + "/comuni.tmp", std::ios::binary) << source("FUORI", 200, 5);
    std::ofstream(outside + "/banca.tmp", std::ios::binary) << source("FUORI", 128, 5);
    testsupport::FolderWatch watch(outside);
    const std::vector<std::string> targets = {TabcomPath("comuni.dat"), TabcomPath("comuni.srt"),
                                              TabcomPath("banca.dat")};
    int converted = 0;
    {
        testsupport::LinkTurner turner(Table("tabcom"), outside, real);
        for (int round = 0; round < 200; ++round) {
            for (const char* name : {"comuni.tmp", "banca.tmp"})
                if (!fs::exists(real + "/" + name))
                    std::ofstream(real + "/" + name, std::ios::binary)
                        << source("DENTRO", name[0] == 'c' ? 200 : 128, 5);
            messages_->shown.clear();
            std::vector<tables::BoxConversion> done;
            {
                tables::ConversionTargets writers;
                ASSERT_TRUE(writers.Take(targets));
                for (const int box : {0, 2}) {
                    done.push_back(tables::ConvertBox(session_->files, "D:\\DATI",
                                                      tables::kConversionBoxes[box], writers));
                    converted += done.back().notWritten.empty();
                }
                tables::RemoveConvertedSources(done, "D:\\DATI", writers);
            }
            for (const tables::BoxConversion& c : done)
                EXPECT_EQ(fs::exists(real + "/" + c.box->source), !c.notWritten.empty())
                    << round << " " << c.box->source;
        }
        EXPECT_TRUE(turner.Stop());
    }
    EXPECT_EQ(watch.Touched(), std::set<std::string>{});
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"banca.tmp", "comuni.tmp"}));
    for (const char* table : {"comuni.dat", "comuni.srt", "banca.dat"}) {
        const std::string bytes = ReadBytes(real + "/" + table);
        EXPECT_EQ(bytes.find("FUORI"), std::string::npos) << table;
    }
    // Which rounds met the link turned out is the scheduler's business; the test asks nothing of
    // it, but says how many conversions went through.
    std::cerr << converted << " of 400 conversions done\n";
}

TEST(ShellSortTest, OrdersByNameAndKeepsEmptyEntriesFirst) {
    // Records 5, 2 and 9 in use; 2 sorts before 9, 9 before 5.
    std::vector<std::string> names(11);
    std::vector<int> numbers(11, 0);
    names[5] = "ZOLDO";
    numbers[5] = 5;
    names[2] = "ABANO";
    numbers[2] = 2;
    names[9] = "MILANO";
    numbers[9] = 9;
    const std::vector<int> order = tables::ShellSortByName(names, numbers);
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()), (std::vector<int>{2, 9, 5}));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], 0);
}

}  // namespace
