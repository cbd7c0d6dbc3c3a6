// The keyboard on every form of the desktop: Tab in reading order, and the got-focus step of the
// box that has the focus as a form opens.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <functional>

#include "shell/login_forms.h"
#include "shell_env.h"
#include "tables/comuni_forms.h"
#include "tables/conversion_form.h"
#include "tables/table_forms.h"
#include "ui/ansi_text.h"

namespace {

class KeyboardTest : public ShellEnv {
  public:
    void SetUp() override {
        ShellEnv::SetUp();
        MakeDir("c/wqorm");
        MakeDir("d/dati/tabcom");
        session_ = std::make_unique<shell::Session>(std::make_unique<RecordingLauncher>());
        records::UserTable u;
        u.DataPath = "D:\\DATI";
        u.DataDrive = "D:";
        u.UserName.fill(std::string(16, ' '));
        u.UserLevel.fill(" ");
        u.UserName[0] = "Admin           ";
        u.NewPassword[0] = "SEGRETO";
        u.UserName[2] = "Rossi           ";
        u.NewPassword[2] = "MiXed";
        u.UserLevel[2] = "B";
        messages_->answers = {platform::kYes};
        int reply = 0;
        ASSERT_TRUE(records::SaveUsers(session_->files, u, reply));
        records::LoadUsers(session_->files, session_->state.users);
        session_->state.ActiveUser = 2;
        messages_->shown.clear();
    }

    template <class F>
    F* Show(F* form) {
        form->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }

    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    struct FormCase {
        const char* name;
        std::function<ui::Form*(shell::Session&)> make;
    };
    static std::vector<FormCase> EveryForm() {
        return {
            {"Logog", [](shell::Session& s) { return new shell::Logog(s); }},
            {"frmLogin", [](shell::Session& s) { return new shell::FrmLogin(s); }},
            {"admin", [](shell::Session& s) { return new shell::Admin(s); }},
            {"operatori", [](shell::Session& s) { return new shell::Operatori(s); }},
            {"Logut", [](shell::Session& s) { return new shell::Logut(s); }},
            {"operatori2", [](shell::Session& s) { return new shell::Operatori2(s); }},
            {"frmAbout", [](shell::Session& s) { return new shell::FrmAbout(s); }},
            {"banche",
             [](shell::Session& s) { return new tables::RecordBrowser(s, tables::BanksSpec()); }},
            {"concessioni",
             [](shell::Session& s) {
                 return new tables::RecordBrowser(s, tables::ConcessionsSpec());
             }},
            {"Frmcomuni", [](shell::Session& s) { return new tables::Frmcomuni(s); }},
            {"conversione", [](shell::Session& s) { return new tables::Conversione(s); }},
        };
    }
};

// Where a control stands on its form.
QRect Place(const QWidget* form, const QWidget* w) {
    return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
}

TEST_F(KeyboardTest, TabFollowsTheReadingOrderOnEveryForm) {
    for (const FormCase& c : EveryForm()) {
        SCOPED_TRACE(c.name);
        ui::Form* form = Show(c.make(*session_));
        messages_->shown.clear();
        QWidget* start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr);
        // Walk the whole cycle from the control focused at the opening.
        std::vector<QWidget*> cycle{start};
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            ASSERT_EQ(now->window(), form) << "Tab left the form";
            if (now == start) break;
            cycle.push_back(now);
        }
        ASSERT_EQ(QApplication::focusWidget(), start) << "Tab never came back";
        ASSERT_GE(cycle.size(), 2u);
        // The cycle starts somewhere: rotate it to its top-left control, then every step goes
        // to the right on the same row or down to a later row.
        const auto first =
            std::min_element(cycle.begin(), cycle.end(), [&](QWidget* a, QWidget* b) {
                const QRect ra = Place(form, a), rb = Place(form, b);
                return std::pair(ra.center().y(), ra.x()) < std::pair(rb.center().y(), rb.x());
            });
        std::rotate(cycle.begin(), first, cycle.end());
        for (std::size_t i = 1; i < cycle.size(); ++i) {
            const QRect a = Place(form, cycle[i - 1]), b = Place(form, cycle[i]);
            const bool sameRow = b.center().y() >= a.top() && b.center().y() <= a.bottom();
            const bool below = b.center().y() > a.bottom();
            EXPECT_TRUE((sameRow && b.x() > a.x()) || below)
                << "step " << i << ": " << cycle[i - 1]->metaObject()->className() << " at ("
                << a.x() << "," << a.y() << ") to " << cycle[i]->metaObject()->className()
                << " at (" << b.x() << "," << b.y() << ")";
        }
        // Shift+Tab walks the same cycle backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* back = QApplication::focusWidget();
        const auto at = std::find(cycle.begin(), cycle.end(), start);
        EXPECT_EQ(back, at == cycle.begin() ? cycle.back() : *(at - 1));
        form->Unload();
        Flush();
    }
}

TEST_F(KeyboardTest, GeneralDataButtonsAreReachedAsTheyStandByTabAndByArrows) {
    // Memorizza, Operatori, Esci stand in this order; the keys that move between buttons take
    // them in it.
    shell::Admin* form = Show(new shell::Admin(*session_));
    const std::vector<QWidget*> row{form->Command1, form->Command4, form->Command2};
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},   {Qt::Key_Right, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 1},  {Qt::Key_Backtab, Qt::ShiftModifier, -1},
        {Qt::Key_Left, Qt::NoModifier, -1}, {Qt::Key_Up, Qt::NoModifier, -1}};
    for (const Case& c : cases) {
        const std::size_t from = c.step > 0 ? 0 : 2;
        form->SetFocusTo(row[from]);
        for (int k = 1; k <= 2; ++k) {
            QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), row[from + static_cast<std::size_t>(c.step * k)])
                << "key " << c.key << ", press " << k;
        }
    }
    form->Unload();
    Flush();
}

TEST_F(KeyboardTest, TabStopsAtTheOptionOfTheLevelTypedWhicheverHadTheFocusBefore) {
    // Operator 2 is at level B. Each letter typed in the level box chooses its option, and Tab
    // goes from the box to that option; Shift+Tab comes back.
    shell::Operatori* form = Show(new shell::Operatori(*session_));
    form->ShowOperator(2);
    form->SetFocusTo(form->Tx[3]);
    const std::pair<const char*, std::size_t> typed[] = {
        {"", 1}, {"c", 2}, {"a", 0}, {"b", 1}, {"c", 2}};
    for (const auto& [letter, option] : typed) {
        SCOPED_TRACE(letter);
        QTest::keyClicks(form->Tx[3], letter);
        ASSERT_TRUE(form->Opzione[option]->isChecked());
        QTest::keyClick(form->Tx[3], Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form->Opzione[option]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), form->Tx[3]);
    }
    form->Unload();
    Flush();
}

TEST_F(KeyboardTest, TheBoxFocusedAsAFormOpensIsTrimmedSelectedAndHelped) {
    // "Dati utente" opens in "Nome Operatore", whose stored name fills the box with blanks.
    shell::Operatori2* form = Show(new shell::Operatori2(*session_));
    QLineEdit* box = form->tx[1];
    ASSERT_TRUE(box->hasFocus());
    // The got-focus step ran: the text without its filling blanks, all of it selected, and the
    // field's help in the status bar.
    EXPECT_EQ(ui::TextOf(box), "Rossi");
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_FALSE(form->StatusBar1->currentMessage().isEmpty());
    // What is typed first replaces the name whole.
    QTest::keyClicks(box, "Russo");
    EXPECT_EQ(ui::TextOf(box), "Russo");
    form->Unload();
    Flush();
}

}  // namespace
