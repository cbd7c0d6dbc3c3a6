// Opening the table forms through the desktop's registry: Esc hides and keeps the form, the exit
// button unloads it, and the family-allowance tables unload on Esc. Also the allowance grid.
#include "tables_env.h"

namespace {

using tables::RecordBrowser;
using ::testing::ElementsAre;

class LifecycleTest : public TablesEnv {};

TEST_F(LifecycleTest, EscHidesAndKeepsTheFormTheExitButtonStartsAfresh) {
    WriteTable(Table("tabcom/sinps.dat"), 128, {{1, "$SEDE UNO"}, {2, "$SEDE DUE"}});
    OpenAndRun("sedinps", [&](RecordBrowser* f) {
        f->Command6->click();
        TypeInto(f, 2, "Via non salvata");
        // Another slot open elsewhere is closed too.
        session_->files.FileNo = 5;
        session_->files.FilePath[5] = "D:\\DATI\\altro.dat";
        session_->files.RecLen[5] = 10;
        session_->files.OpenRandom();
        QTest::keyClick(Focused(), Qt::Key_Escape);
    });
    EXPECT_FALSE(session_->files.IsOpen(5));
    // Another table form in between moves the shared record number and slot.
    OpenAndRun("sedinail", [&](RecordBrowser* f) { f->Command3->click(); });
    OpenAndRun("sedinps", [&](RecordBrowser* f) {
        EXPECT_EQ(f->Current(), 2);
        EXPECT_EQ(f->BoxText(2), "Via non salvata");
        EXPECT_EQ(f->Lista->count(), 2);
        f->SetFocusTo(f->tx[2]);
        QTest::keyClick(Focused(), Qt::Key_F9);
        f->Command3->click();  // exit: unloaded
    });
    EXPECT_EQ(RecordText(Table("tabcom/sinps.dat"), 128, 2).substr(25, 24), Pad("Via non salvata", 24));
    EXPECT_EQ(RecordText(Table("tabcom/sinps.dat"), 128, 1), "$SEDE UNO");
    OpenAndRun("sedinps", [&](RecordBrowser* f) {
        EXPECT_EQ(f->Current(), 1);
        EXPECT_EQ(f->BoxText(1), "SEDE UNO");
        QTest::keyClick(f->Command6, Qt::Key_Escape);  // Esc on a step button hides too
    });
}

// A table that cannot be read when its form opens: the form says so once and is unloaded, never
// kept with boxes it did not read. Opened again once the table is back, it shows the record, and
// a save keeps every field it did not touch. A record that cannot be read on the way unloads the
// form too.
TEST_F(LifecycleTest, AFormWhoseReadFailedIsUnloadedAndSavesNothingItDidNotRead) {
    const std::string offices = Table("tabcom/sinail.dat");
    std::filesystem::create_directories(offices);
    // Should the form show, the operator closes its message and presses Esc.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* f = dynamic_cast<RecordBrowser*>(QApplication::activeModalWidget())) {
            shown = true;
            QTest::keyClick(f->tx[1], Qt::Key_Escape);
        }
    });
    EXPECT_TRUE(session_->forms.Open("sedinail", *session_, nullptr));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_THAT(messages_->shown[0].text,
                ::testing::StartsWith(
                    "Errore tipo  75 nell'apertura del file D:\\DATI\\tabcom\\sinail.dat"));

    std::filesystem::remove(offices);
    const std::string sede =
        "$" + Pad("SEDE DI ASTI", 24) + Pad("Via Roma 1", 24) + Pad("14100 ASTI AT", 24) + "12345";
    WriteTable(offices, 128, {{1, sede}, {2, std::string("\xFF\x7F") + "damaged"}});
    // The length of record 2 runs past its record: it cannot be read.
    std::string bytes = ReadBytes(offices);
    bytes[128] = '\x7F';
    bytes[129] = '\x00';
    std::ofstream(offices, std::ios::binary | std::ios::trunc) << bytes;
    messages_->shown.clear();
    OpenAndRun("sedinail", [&](RecordBrowser* f) {
        EXPECT_EQ(f->BoxText(2), Pad("Via Roma 1", 24));
        TypeInto(f, 1, "SEDE DI ASTI EST");
        QTest::keyClick(f->tx[1], Qt::Key_F9);
        f->Command6->click();
        EXPECT_TRUE(f->IsUnloaded());
    });
    // Once as the list is filled (the record gets no row), once as the record is shown.
    const std::string unreadable =
        "Errore di lettura tipo  59 nel file D:\\DATI\\tabcom\\sinail.dat al record  2";
    EXPECT_THAT(Texts(), ElementsAre(unreadable, unreadable));
    EXPECT_EQ(RecordText(offices, 128, 1), "$" + Pad("SEDE DI ASTI EST", 24) + sede.substr(25));
}

TEST_F(LifecycleTest, AllowanceTableSavesAmountsAndItsNumberTwiceAndUnloadsOnEsc) {
    OpenAndRun("assegnifam", [&](RecordBrowser* f) {
        EXPECT_EQ(f->tx[0], nullptr);
        EXPECT_EQ(f->Lista, nullptr);
        EXPECT_FALSE(f->Command2->isVisible());
        EXPECT_FALSE(f->Command1->isVisible());
        f->Command6->click();
        f->Command6->click();
        EXPECT_EQ(f->Current(), 3);
        TypeInto(f, 145, "T3");
        QTest::keyClick(Focused(), Qt::Key_Return);
        EXPECT_EQ(Focused(), f->tx[146]);
        QTest::keyClicks(Focused(), "Tabella dei nuclei, anche con virgole");
        QTest::keyClick(Focused(), Qt::Key_Return);
        EXPECT_EQ(Focused(), f->tx[1]);
        EXPECT_EQ(f->StatusBar1->currentMessage().toStdString(), "Inserire l'importo");
        QTest::keyClicks(Focused(), "1234.56");
        TypeInto(f, 144, "99");
        QTest::keyClick(Focused(), Qt::Key_F9);
        QTest::keyClick(Focused(), Qt::Key_Escape);
    });
    const std::string saved = RecordText(Table("tabef.dat"), 2000, 3);
    ASSERT_EQ(saved.size(), 1922u);
    EXPECT_EQ(saved.substr(0, 4), "$T3 ");
    EXPECT_EQ(saved.substr(4, 37), std::string(37, ' '));
    EXPECT_EQ(saved.substr(41, 12), "1234.56     ");
    EXPECT_EQ(saved.substr(53, 12), std::string(12, ' '));
    EXPECT_EQ(saved.substr(1757, 12), Pad("99", 12));
    EXPECT_EQ(saved.substr(1769, 3), "T3 ");
    EXPECT_EQ(saved.substr(1772), Pad("Tabella dei nuclei, anche con virgole", 150));
    EXPECT_EQ(RecordText(Table("tabef.dat"), 2000, 1), "");

    // Esc unloaded the form: it opens again on table 1.
    OpenAndRun("assegnifam", [&](RecordBrowser* f) {
        EXPECT_EQ(f->Current(), 1);
        f->Command6->click();
        f->Command6->click();
        EXPECT_EQ(f->BoxText(1), "1234.56     ");
        EXPECT_EQ(f->BoxText(145), "T3 ");
        for (int i = 0; i < 60; ++i) f->Command6->click();
        EXPECT_EQ(f->Current(), 49);
        EXPECT_EQ(f->BoxText(1), "");
        QTest::keyClick(f->Command7, Qt::Key_Escape);
    });
}

TEST_F(LifecycleTest, AmountBoxesTakeNumbersWithADecimalCommaOrPointAndRefuseOthersAtTheSave) {
    OpenAndRun("assegnifam", [&](RecordBrowser* f) {
        // Amount box 7 takes its keys as the rate boxes do.
        CheckDecimalTyping(f->tx[7], [f] {
            f->SetFocusTo(f->tx[8]);
            f->SetFocusTo(f->tx[7]);
        });
        // Letters, commas and Backspace are fine in the number and the description.
        const int beeps = ui::BeepCount();
        TypeInto(f, 146, "ab,c");
        QTest::keyClick(Focused(), Qt::Key_Backspace);
        TypeInto(f, 145, "x");
        EXPECT_EQ(f->BoxText(146), Pad("ab,", 150));
        EXPECT_EQ(f->BoxText(145), "x");  // still in the box: not filled yet
        EXPECT_EQ(ui::BeepCount() - beeps, 0);

        // At the save (F9) every amount must be a number; the first that is not is named,
        // nothing is written, and its box is selected for typing it again.
        TypeInto(f, 1, "137,50");
        const struct Refused {
            int box;
            const char* text;
            const char* named;
        } refused[] = {
            {12, "1.2.3", "L'importo in riga 2, colonna \"1\" non \xE8 un numero: \"1.2.3\""},
            {2, ".", "L'importo in riga 1, colonna \"a\" non \xE8 un numero: \".\""},
            {144, "1 000", "L'importo in riga 16, colonna \"7\" non \xE8 un numero: \"1 000\""},
            {102, "12,5,0", "L'importo in riga 12, colonna \"1\" non \xE8 un numero: \"12.5.0\""},
        };
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.text);
            ui::SetText(f->tx[r.box], r.text);  // pasted
            messages_->shown.clear();
            f->SetFocusTo(f->tx[146]);
            QTest::keyClick(Focused(), Qt::Key_F9);
            ASSERT_EQ(messages_->shown.size(), 1u);
            EXPECT_EQ(messages_->shown[0].text,
                      std::string(r.named) +
                          ". Indicare cifre con al pi\xF9 un separatore decimale, punto o virgola "
                          "(per esempio 137.50). Nulla \xE8 stato memorizzato.");
            EXPECT_EQ(RecordText(Table("tabef.dat"), 2000, 1), "");
            EXPECT_EQ(Focused(), f->tx[r.box]);
            EXPECT_EQ(f->tx[r.box]->selectedText(), f->tx[r.box]->text());
            ui::SetText(f->tx[r.box], "");
        }
        // Put right, with a comma pasted elsewhere: every amount is stored with its point.
        ui::SetText(f->tx[20], "12,5");
        messages_->shown.clear();
        QTest::keyClick(Focused(), Qt::Key_F9);
        EXPECT_TRUE(messages_->shown.empty());
        const std::string saved = RecordText(Table("tabef.dat"), 2000, 1);
        ASSERT_EQ(saved.size(), 1922u);
        EXPECT_EQ(saved.substr(41, 12), "137.50      ");
        EXPECT_EQ(saved.substr(12 * 20 + 29, 12), Pad("12.5", 12));
        EXPECT_EQ(saved.substr(12 * 7 + 29, 12), Pad(".73", 12));  // as the keys left it
        f->Command3->click();
    });
}

}  // namespace
