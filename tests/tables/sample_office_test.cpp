// The sample office's reference tables, as sample_tables writes them: every table form opens on
// them without an error and lists their rows.
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QProcess>
#include <QStatusBar>

#include "tables/comuni_forms.h"
#include "tables/fortelem.h"
#include "tables_env.h"

namespace {

// Fixture that runs the sample_tables tool against the test's drives, then points the session's
// data path at c:\WQORM.
class SampleOfficeTest : public TablesEnv {
  public:
    void SetUp() override {
        TablesEnv::SetUp();
        MakeDir("c/wqorm");
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QORM_DRIVES makes the tool write under the test's local root.
        env.insert("QORM_DRIVES", QString::fromStdString(Local("")));
        tool.setProcessEnvironment(env);
        tool.start(QORM_BIN_DIR "/sample_tables", {});
        // Waits with no timeout. A nonzero exit code prints the tool's standard error.
        ASSERT_TRUE(tool.waitForFinished(-1));
        ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        session_->state.users.DataPath = "c:\\WQORM";
        session_->state.users.DataDrive = "C:";
    }
};

TEST_F(SampleOfficeTest, EveryTableFormOpensOnRows) {
    struct Case {
        tables::BrowserSpec spec;
        // A rows value of -1 skips the list check.
        int rows;  // in the list; -1 for a form without one
        int box;
        const char* first;  // box's text in record 1
    };
    const Case cases[] = {
        {tables::BanksSpec(), 3, 1, "BANCA DI ESEMPIO SPA"},
        {tables::ConcessionsSpec(), 2, 3, "ESATTORIA MILANESE"},
        {tables::InpsOfficesSpec(), 3, 1, "MILANO NORD"},
        {tables::InailOfficesSpec(), 2, 1, "MILANO CENTRO"},
        {tables::TelematicSubjectsSpec(), 1, 15, "STUDIO ESEMPIO SRL"},
        {tables::AllowanceTablesSpec(), -1, 145, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.formName);
        messages_->shown.clear();
        tables::RecordBrowser* f = Show(c.spec);
        // front() is read only when the expectation fails, which means there is a message.
        EXPECT_TRUE(messages_->shown.empty()) << messages_->shown.front().text;
        if (c.rows >= 0) {
            EXPECT_EQ(f->Lista->count(), c.rows);
        }
        // Box text comes back padded, so it is trimmed before the comparison.
        EXPECT_EQ(tables::Trim(f->BoxText(c.box)), c.first);
        // Every box shows its text whole, and the status bar every help.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::ShowsWhole(f->StatusBar1)) << f->StatusBar1->currentMessage().toStdString();
        for (std::size_t i = 1; i < f->tx.size(); ++i) {
            QLineEdit* box = f->tx[i];
            // Trailing padding is removed through the ANSI conversion, so it does not count
            // against the box's width.
            const QString shown = ui::FromAnsi(tables::TrimRight(ui::ToAnsi(box->text())));
            EXPECT_LE(ui::WidthFor(box, shown), box->width()) << "box " << i;
            // Hidden boxes still get the width check, but not the focus and status-bar check.
            if (!box->isVisibleTo(f)) continue;
            f->SetFocusTo(box);
            QCoreApplication::processEvents();
            EXPECT_TRUE(ui::ShowsWhole(f->StatusBar1))
                << f->StatusBar1->currentMessage().toStdString();
        }
        // Each form is unloaded before the next case opens.
        f->Unload();
    }

    // The municipality archive finds its comuni and their concession.
    messages_->shown.clear();
    QPointer<tables::Frmcomuni> archive = new tables::Frmcomuni(*session_);
    archive->ShowModeless();
    // Option 3 with "mi" gives exactly one hit in the sample archive.
    archive->Opzioni[3]->click();
    QTest::keyClicks(archive->Text1, "mi");
    QTest::keyClick(archive->Text1, Qt::Key_Return);
    ASSERT_EQ(archive->Hits().size(), 1u);
    archive->List1->setCurrentRow(0);
    archive->List1->item(0)->setSelected(true);
    archive->Command3->click();
    // Command3 opens the selected comune, whose concession box holds 55 characters.
    EXPECT_EQ(ui::TextOf(archive->Tx[13]), Pad("ESATTORIA MILANESE", 55));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->shown.front().text;
    // The QPointer's data() is deleted directly, because the archive form is not unloaded through
    // the session.
    delete archive.data();
}

}  // namespace
