// The login forms driven through their widgets, with the user file, year files and data-drive
// file on a private drives root.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/text.h"
#include "shell/login_forms.h"
#include "shell_env.h"
#include "ui/ansi_text.h"
#include "ui/message_boxes.h"

namespace {

using ::testing::ElementsAre;

class LoginsTest : public ShellEnv {
  public:
    // Each test gets a fresh session whose launcher only records starts, with the operators'
    // folder c/wqorm made under the drives root. The login forms are registered on that session,
    // so forms opened by name, such as frmLogin or Logut, can be found.
    void SetUp() override {
        ShellEnv::SetUp();
        MakeDir("c/wqorm");
        session_ = std::make_unique<shell::Session>(std::make_unique<RecordingLauncher>());
        shell::RegisterLoginForms(session_->forms);
    }

    // Writes a user file: data on drive D, operators Rossi (2, "MiXed"), a slot 4 with a
    // password but no name, and the supervisor with the given password.
    void WriteUsers(const std::string& supervisorPassword = "QORM",
                    const std::string& dataPath = "D:\\DATI",
                    const std::function<void(records::UserTable&)>& adjust = {}) {
        // Builds the table in memory and saves it through the same records code the forms use, so
        // each form reads a file it could have written itself.
        records::UserTable u;
        u.DataPath = dataPath;
        // The drive is the path's first two characters: "D:\\DATI" gives "D:", and an empty path
        // gives an empty drive, which the login then writes as "c:".
        u.DataDrive = dataPath.substr(0, 2);
        // Every name slot starts as 16 spaces and every level as one space, the blank slot the
        // forms treat as empty; later checks compare names with their trailing padding.
        u.UserName.fill(std::string(16, ' '));
        u.UserLevel.fill(" ");
        u.UserName[0] = "Admin           ";
        u.NewPassword[0] = supervisorPassword;
        u.UserName[1] = "Bianchi         ";
        u.UserName[2] = "Rossi           ";
        u.NewPassword[2] = "MiXed";
        u.UserLevel[2] = "B";
        // Slot 4 has a password but a blank name, so tests can check that a nameless slot never
        // logs in, even when its password is typed.
        u.NewPassword[4] = "NONAME";
        // adjust runs after the defaults and before the save, so it can overwrite any slot, as the
        // highlighted-operator tests do for slot 1.
        if (adjust) adjust(u);
        // SaveUsers asks for confirmation; the queued Yes answers it and lets the file be written.
        messages_->answers = {platform::kYes};
        int reply = 0;
        ASSERT_TRUE(records::SaveUsers(session_->files, u, reply));
        // The confirmation shown by the save is cleared, so each test's message counts start at
        // zero.
        messages_->shown.clear();
    }

    template <class F>
    F* Show(F* form) {
        // Opens the form without blocking and waits until its window is active, so the key and
        // mouse events sent next reach it; a failed wait is only recorded, and the form is
        // returned either way.
        form->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }

    static void ClickRow(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        // Clicks the centre of the row's rectangle in the viewport, as a user would, so the form
        // sees a real mouse pick rather than a programmatic change of row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    // Delivers the pending deferred deletions, so a form that unloaded itself with deleteLater is
    // destroyed now and any QPointer to it turns null.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template <class F>
    static F* Visible() {
        // Returns the first visible top-level widget of type F, or null; forms that are hidden but
        // still alive are skipped.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<F*>(w); f && f->isVisible()) return f;
        return nullptr;
    }

    // Acts on the form of type F once a call that follows has shown it (modally): looks for it
    // whenever the event loop is idle.
    template <class F>
    static void WhenShown(std::function<void(F*)> act) {
        // An interval of 0 makes the timer fire whenever the event loop is idle, including inside
        // the modal loop started by the Open or trigger that follows, so act runs while that call
        // is still blocked.
        auto* timer = new QTimer;
        // The count lives behind a shared_ptr because the lambda captures by value and is not
        // mutable; every timeout increments the same counter through the pointer.
        auto polls = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, act, polls] {
            F* form = Visible<F>();
            // Keeps polling while the form is absent, giving up after 100000 idle rounds, so a
            // form that never appears ends in a failure instead of polling forever.
            if (!form && ++*polls < 100000) return;
            timer->stop();
            // deleteLater rather than delete, because the timer is still inside its own timeout
            // signal here.
            timer->deleteLater();
            if (!form) return ADD_FAILURE() << "the form was never shown";
            // act runs only after the timer has stopped, so an act that opens another modal form
            // cannot re-enter this poll.
            act(form);
        });
        timer->start(0);
    }

    shell::ShellState& St() { return session_->state; }
};

// The worker login (Logog): picking a row sets the operator and reads or creates that operator's
// year file, and the password is compared ignoring case.
TEST_F(LoginsTest, LogogPickCreatesTheYearFileAndLogsInIgnoringCase) {
    WriteUsers();
    St().LaunchCode = 4;
    QPointer<shell::Logog> form = Show(new shell::Logog(*session_));
    EXPECT_EQ(ui::TextOf(form->Label1), "Silvane");
    EXPECT_FALSE(form->yearFrame->isVisible());
    // The list holds the nine operator slots 1 to 9, not the supervisor's slot 0, so row r is
    // operator r+1: row 1 is slot 2.
    ASSERT_EQ(form->Lista->count(), 9);
    EXPECT_EQ(form->Lista->item(1)->text().toStdString(), "Rossi           ");

    ClickRow(form->Lista, 1);
    EXPECT_EQ(St().ActiveUser, 2);
    // No year file exists yet, so the pick writes one holding the default year 2005, named after
    // the padded operator name.
    EXPECT_EQ(St().WorkYear, "2005");
    EXPECT_EQ(ui::TextOf(form->Text2), "2005");
    const std::string yearFile = Local("c/wqorm/annoRossi           .dat");
    // The file is 10 bytes: two leading bytes, the year's four characters, then four NULs.
    EXPECT_EQ(ReadBytes(yearFile), std::string("\x04\x00" "2005\0\0\0\0", 10));

    // "mixed" matches the stored "MiXed" because this login ignores case.
    QTest::keyClicks(form->Txpw, "mixed");
    form->Command1->click();
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_TRUE(messages_->shown.empty());
    // On login the table's data drive, "D:", is written to disco.ute followed by CRLF.
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "D:\r\n");
    Flush();
    // A successful login unloads the form, so once the deferred delete runs the QPointer is null.
    EXPECT_TRUE(form.isNull());

    // A year file already there is read, not rewritten.
    std::ofstream(Local("c/wqorm/annoBianchi         .dat"), std::ios::binary)
        << std::string("\x04\x00" "2011\0\0\0\0", 10);
    // This file holds 2011 instead of the default, so reading it shows up in WorkYear; row 0 is
    // slot 1.
    form = Show(new shell::Logog(*session_));
    ClickRow(form->Lista, 0);
    EXPECT_EQ(St().WorkYear, "2011");
    form->Command2->click();
    EXPECT_FALSE(St().LoggedIn);
    EXPECT_EQ(St().ActiveUser, 1);  // a cancelled login keeps the operator last picked
    Flush();
}

// Every refusal shows the same critical message, puts the focus back in the password box with its
// whole text selected, and writes no drive file.
TEST_F(LoginsTest, LogogRefusals) {
    WriteUsers();
    struct Case {
        const char* what;
        int row;  // -1: no operator picked
        const char* typed;
    } cases[] = {
        {"no operator picked", -1, "MIXED"},
        {"wrong password", 1, "MIXE"},
        {"empty password for an operator without one", 0, ""},
        {"slot without a name", 3, "NONAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        St().LoggedIn = false;
        QPointer<shell::Logog> form = Show(new shell::Logog(*session_));
        // -1 skips the click, so the form is left with no operator picked.
        if (c.row >= 0) ClickRow(form->Lista, c.row);
        QTest::keyClicks(form->Txpw, c.typed);
        form->Command1->click();
        EXPECT_FALSE(St().LoggedIn);
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, "Password non valida. Riprovare.");
        EXPECT_EQ(messages_->shown[0].title, "Accesso");
        EXPECT_EQ(messages_->shown[0].icon(), platform::kCritical);
        EXPECT_TRUE(form->Txpw->hasFocus());
        // Comparing sizes also covers the empty-password case, where both sizes are 0.
        EXPECT_EQ(form->Txpw->selectedText().size(), form->Txpw->text().size());
        EXPECT_FALSE(std::filesystem::exists(Local("c/disco.ute")));
        // Each case cancels and flushes, so the next case builds a fresh form and no refused form
        // stays open.
        form->Command2->click();
        Flush();
    }
}

TEST_F(LoginsTest, LogogWithoutDataDriveWritesTheDefaultDrive) {
    // An empty data path gives an empty drive, and the login then writes the lower-case default
    // "c:" to the drive file.
    WriteUsers("QORM", "");
    QPointer<shell::Logog> form = Show(new shell::Logog(*session_));
    ClickRow(form->Lista, 1);
    QTest::keyClicks(form->Txpw, "MIXED");
    form->Command1->click();
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "c:\r\n");
    Flush();
}

TEST_F(LoginsTest, OperatorNamesAreMadeSafeInYearFilePaths) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"Rossi           ", "c:\\wqorm\\annoRossi           .dat"},
        {"..\\..\\x:y*z?    ", "c:\\wqorm\\anno.._.._x_y_z_    .dat"},
        {"a/b\"<>|\t        ", "c:\\wqorm\\annoa_b_____        .dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::YearFilePath(c.name), c.path) << c.name;

    // The file lands in the operators' folder, whatever the name holds.
    records::UserTable u;
    u.DataPath = "C:\\WQORM";
    u.DataDrive = "C:";
    u.UserName.fill(std::string(16, ' '));
    // Slashes become underscores too, and the check on the next lines looks for the file under
    // that changed name.
    u.UserName[1] = "../../evil      ";
    u.NewPassword[1] = "PW";
    messages_->answers = {platform::kYes};
    int reply = 0;
    // The table is saved directly rather than through WriteUsers, because this test needs only
    // slot 1 with the path-like name.
    ASSERT_TRUE(records::SaveUsers(session_->files, u, reply));
    QPointer<shell::Logog> form = Show(new shell::Logog(*session_));
    ClickRow(form->Lista, 0);
    EXPECT_TRUE(std::filesystem::exists(Local("c/wqorm/anno.._.._evil      .dat")));
    // The newly written file holds the default year.
    EXPECT_EQ(St().WorkYear, "2005");
    form->Command2->click();
    Flush();
}

// Triggering a program entry before any login first opens the worker login modally; the program
// starts only after that login succeeds.
TEST_F(LoginsTest, LogogOpensFromTheDesktopBeforeAProgramStart) {
    WriteUsers();
    WriteSettings("program_pt = paghe.exe\n");
    messages_->answers = {platform::kYes};
    Start();  // a new run, with the login forms registered
    shell::RegisterLoginForms(session_->forms);
    messages_->shown.clear();
    // The single-shot timer runs inside the modal loop that the trigger below starts, so it finds
    // the login already visible and fills it in.
    QTimer::singleShot(0, [&] {
        shell::Logog* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = dynamic_cast<shell::Logog*>(w); f && f->isVisible()) form = f;
        ASSERT_NE(form, nullptr);
        ClickRow(form->Lista, 1);
        QTest::keyClicks(form->Txpw, "mixed");
        form->Command1->click();
    });
    window_->Item("pt")->trigger();
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_EQ(St().ActiveUser, 2);
    // The main window shows the picked operator's name with its padding.
    EXPECT_EQ(window_->OperatorText(), "Rossi           ");
    // Exactly one program start is recorded, and only after the login.
    ASSERT_EQ(launcher_->started.size(), 1u);
    Flush();
}

// The bytes of the user file's password records (2-11).
std::string PasswordRecords(const std::string& userFile) {
    // Comparing this tail before and after a save shows whether any stored password changed,
    // without depending on how the hashes are laid out.
    return ShellEnv::ReadBytes(userFile).substr(600);
}

// The supervisor login (FrmLogin): a hint when the stored password is still the configured
// default, and acceptance of either that password or the configured master password.
TEST_F(LoginsTest, SupervisorLoginHintAndPasswords) {
    WriteSettings("default_password = Primo\nmaster_password = ZETA-77\n");
    WriteUsers("Primo");
    QPointer<shell::FrmLogin> form = Show(new shell::FrmLogin(*session_));
    // The hint appears on opening because the supervisor's stored password, "Primo", equals
    // default_password from the settings.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Per accedere alla procedura digita la password Primo");
    EXPECT_EQ(messages_->shown[0].title, "Welcome !");
    EXPECT_EQ(messages_->shown[0].icon(), platform::kInformation);
    EXPECT_EQ(ui::TextOf(form->Label2), "Admin           ");
    EXPECT_EQ(form->txtPassword->echoMode(), QLineEdit::Password);

    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"", false},          {"QORMVELTX", false},  // the built-in master no longer counts
        {"primx", false},     {"zeta-77", true},      // master, whatever the case
        {"pRiMo", true},      {"ZETA-7", false},
        {"ZETA-777", false},
    };
    // An accepted case unloads the form, so the next case opens a new one; a refused case keeps
    // the same form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_->shown.clear();
        St().LoggedIn = false;
        // A newly opened form shows the hint again, which is why the messages are cleared a second
        // time on the next line.
        if (!form) form = Show(new shell::FrmLogin(*session_));
        messages_->shown.clear();
        bool admin = false;
        // onLoggedIn is replaced in every case, so admin reflects only this case's attempt.
        form->onLoggedIn = [&admin] { admin = true; };
        form->txtPassword->clear();
        QTest::keyClicks(form->txtPassword, c.typed);
        // Return in the password box acts as the login button.
        QTest::keyClick(form->txtPassword, Qt::Key_Return);
        EXPECT_EQ(St().LoggedIn, c.accepted);
        EXPECT_EQ(admin, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages_->shown.empty());
            Flush();
            EXPECT_TRUE(form.isNull());
        } else {
            ASSERT_EQ(messages_->shown.size(), 1u);
            EXPECT_EQ(messages_->shown[0].text, "Password non valida. Riprovare.");
            EXPECT_EQ(messages_->shown[0].title, "Accesso");
            EXPECT_TRUE(form->txtPassword->hasFocus());
            EXPECT_EQ(form->txtPassword->selectedText(), form->txtPassword->text());
        }
    }
    // The last case, "ZETA-777", is refused, so the form is still open and has to be unloaded
    // here.
    if (form) form->Unload();
    Flush();
}

// Esc hides the supervisor login without unloading it, so showing it again brings back the same
// form with "abc" still typed.
TEST_F(LoginsTest, SupervisorLoginCancelKeepsTheTextAndNoHintOtherwise) {
    WriteUsers("SEGRETO");
    shell::FrmLogin* form = Show(new shell::FrmLogin(*session_));
    EXPECT_TRUE(messages_->shown.empty());  // not the first-start password: no hint
    QTest::keyClicks(form->txtPassword, "abc");
    QTest::keyClick(form->txtPassword, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(St().LoggedIn);
    form->ShowModeless();
    EXPECT_EQ(form->txtPassword->text(), "abc");
    EXPECT_TRUE(messages_->shown.empty());
    form->Unload();
    Flush();
}

// Saving the general data (Admin) with the password boxes left blank keeps every stored hash
// unchanged, while the name, path and drive file are still written.
TEST_F(LoginsTest, GeneralDataSavedWithoutEditsKeepsEveryPasswordAndWritesTheDrive) {
    WriteUsers("SEGRETO");
    const std::string userFile = Local("c/wqorm/user.dat");
    const std::string before = PasswordRecords(userFile);
    QPointer<shell::Admin> form = Show(new shell::Admin(*session_));
    EXPECT_EQ(form->TX[0]->text(), "D:\\DATI");
    EXPECT_EQ(form->TX[1]->text(), "Admin           ");
    EXPECT_EQ(form->TX[2]->text(), "");  // no form shows a stored password
    EXPECT_EQ(form->TX[3]->text(), "");
    EXPECT_EQ(form->TX[2]->echoMode(), QLineEdit::Password);
    messages_->answers = {platform::kYes};
    form->Command1->click();
    // The only message is the confirmation of the change.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");
    EXPECT_EQ(PasswordRecords(userFile), before);
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "D:\r\n");
    // The name is stored upper-cased and padded: "Admin" becomes "ADMIN           ".
    EXPECT_EQ(St().users.UserName[0], "ADMIN           ");
    EXPECT_EQ(St().users.DataPath, "D:\\DATI");
    Flush();
    EXPECT_TRUE(form.isNull());

    // A login with the old password still works; the next opening shows no hint.
    shell::FrmLogin* login = Show(new shell::FrmLogin(*session_));
    // "segreto" in lower case still logs in because the supervisor login ignores case.
    QTest::keyClicks(login->txtPassword, "segreto");
    login->Command1->click();
    EXPECT_TRUE(St().LoggedIn);
    Flush();
}

// Path and confirmation checks: each refusal names the problem, gives the focus to the box at
// fault with its text selected, and leaves both the user file and the drive file untouched.
TEST_F(LoginsTest, GeneralDataRefusesBadPathsAndUnconfirmedPasswords) {
    WriteUsers("SEGRETO");
    const std::string userFile = Local("c/wqorm/user.dat");
    const std::string before = ReadBytes(userFile);
    // A path longer than the user file's field is named as such, not as an invalid one.
    const auto tooLong = [](int length) {
        return "Il percorso dichiarato per i dati del path globale \xE8 troppo lungo: ha " +
               std::to_string(length) + " caratteri e il campo ne contiene al massimo 20. Riprova";
    };
    // focus is the index in TX of the box that must hold the focus after the refusal: 0 for the
    // path, 2 for the password. The padded archive path counts as 22, not 24, so trailing spaces
    // are trimmed before the length is measured.
    struct Case {
        const char* path;
        const char* password;
        const char* confirm;
        std::string message;
        int focus;
    } cases[] = {
        {"", "", "", "Il percorso dichiarato per i dati del path globale non e' valido. Riprova",
         0},
        {"C:\\DATI\\ARCHIVIO\\PAG1", "", "", tooLong(21), 0},
        {"C:\\WQORM\\ARCHIVIO-2026", "", "", tooLong(22), 0},
        {"C:\\WQORM\\ARCHIVIO-2026  ", "", "", tooLong(22), 0},
        {"\\DATI", "", "",
         "Il percorso dichiarato per i dati del path globale non e' valido. Riprova", 0},
        {"1:\\DATI", "", "",
         "Il percorso dichiarato per i dati del path globale non e' valido. Riprova", 0},
        {"D:\\DATI", "nuova", "nuovo", "Conferma Password non valida. Riprovare.", 2},
        {"D:\\DATI", "nuova", "", "Conferma Password non valida. Riprovare.", 2},
    };
    // The refusals cover an empty path, paths over 20 characters, a path without a drive, a digit
    // used as the drive, and a confirmation that differs from the password or is empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        messages_->shown.clear();
        QPointer<shell::Admin> form = Show(new shell::Admin(*session_));
        form->TX[0]->setText(c.path);
        QTest::keyClicks(form->TX[2], c.password);
        QTest::keyClicks(form->TX[3], c.confirm);
        form->Command1->click();
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, c.message);
        EXPECT_EQ(messages_->shown[0].title, "Accesso");
        EXPECT_EQ(messages_->shown[0].icon(), platform::kCritical);
        EXPECT_TRUE(form->TX[c.focus]->hasFocus());
        EXPECT_EQ(form->TX[c.focus]->selectedText(), form->TX[c.focus]->text());
        EXPECT_TRUE(form->isVisible());
        // The whole user file is compared, not just its password records.
        EXPECT_EQ(ReadBytes(userFile), before);
        EXPECT_FALSE(std::filesystem::exists(Local("c/disco.ute")));
        // Each case cancels and flushes, so the next case opens a fresh form.
        form->Command2->click();
        Flush();
    }
    // "C:" alone is a valid path, and so is one as long as the field.
    for (const char* path : {"c:", "e:\\DATI\\ARCHIVIO\\PAG"}) {
        // "e:\\DATI\\ARCHIVIO\\PAG" is exactly 20 characters, the longest path the field holds.
        SCOPED_TRACE(path);
        messages_->shown.clear();
        QPointer<shell::Admin> form = Show(new shell::Admin(*session_));
        form->TX[0]->setText(path);
        messages_->answers = {platform::kYes};
        form->Command1->click();
        // The only message is the confirmation; no validation message appears.
        EXPECT_THAT(Texts(), ElementsAre("Conferma "));
        Flush();
        EXPECT_TRUE(form.isNull());
        // Stored paths are upper-cased, so "c:" is stored as "C:".
        EXPECT_EQ(session_->state.users.DataPath, platform::UpperAnsi(path));
    }
    // The last valid path starts with e:, so the drive file ends up holding the upper-case "E:".
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "E:\r\n");
}

// A new supervisor password is stored only as a hash, and Enter and Up move the focus between the
// Admin boxes in a fixed cycle.
TEST_F(LoginsTest, GeneralDataNewPasswordIsHashedAndEditingKeysMove) {
    WriteUsers("SEGRETO");
    const std::string userFile = Local("c/wqorm/user.dat");
    shell::Admin* form = Show(new shell::Admin(*session_));
    // Entering the name box shows its status hint and the trimmed, upper-cased name.
    form->SetFocusTo(form->TX[1]);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Nome Amministratore/Supervisore");
    EXPECT_EQ(form->TX[1]->text(), "ADMIN");  // trimmed and in upper case while edited
    QTest::keyClick(form->TX[1], Qt::Key_Return);
    EXPECT_TRUE(form->TX[2]->hasFocus());
    // Leaving the box pads the name back to 16 characters.
    EXPECT_EQ(form->TX[1]->text(), "ADMIN           ");
    QTest::keyClicks(form->TX[2], "Nuova1");
    QTest::keyClick(form->TX[2], Qt::Key_Return);
    EXPECT_TRUE(form->TX[3]->hasFocus());
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Conferma password");
    QTest::keyClicks(form->TX[3], "nuova1");
    QTest::keyClick(form->TX[3], Qt::Key_Return);
    // Return in the confirmation box wraps around to the name box, not to the path box.
    EXPECT_TRUE(form->TX[1]->hasFocus());
    QTest::keyClick(form->TX[1], Qt::Key_Up);
    EXPECT_TRUE(form->TX[1]->hasFocus());
    form->SetFocusTo(form->TX[0]);
    QTest::keyClick(form->TX[0], Qt::Key_Up);
    // Up from the path box goes to the name box, and Up in the name box stays there.
    EXPECT_TRUE(form->TX[1]->hasFocus());
    messages_->answers = {platform::kYes};
    // "Nuova1" and its confirmation "nuova1" differ only in case, and the save is accepted.
    form->Command1->click();
    Flush();

    const std::string file = ReadBytes(userFile);
    // No plain-text password appears in the file in any case form, neither the supervisor's old or
    // new one nor slot 2's.
    for (const char* secret : {"SEGRETO", "NUOVA1", "Nuova1", "nuova1", "MiXed", "MIXED"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    shell::FrmLogin* login = Show(new shell::FrmLogin(*session_));
    QTest::keyClicks(login->txtPassword, "segreto");
    login->Command1->click();
    // The old password is refused once the change is saved, and the new one typed in capitals is
    // accepted.
    EXPECT_FALSE(St().LoggedIn);
    login->txtPassword->clear();
    QTest::keyClicks(login->txtPassword, "NUOVA1");
    login->Command1->click();
    EXPECT_TRUE(St().LoggedIn);
    Flush();
}

// Reset (Command3) asks twice, then restores the first-start table in the file while keeping the
// other operators.
TEST_F(LoginsTest, GeneralDataResetRestoresTheFirstStartValues) {
    WriteUsers("SEGRETO");
    shell::Admin* form = Show(new shell::Admin(*session_));
    messages_->answers = {platform::kYes, platform::kYes};
    form->Command3->click();
    EXPECT_EQ(messages_->shown.size(), 2u);
    // The form shows the restored path at once, and the password box stays blank.
    EXPECT_EQ(form->TX[0]->text(), "c:\\WQORM");
    EXPECT_EQ(form->TX[2]->text(), "");
    form->Unload();
    Flush();

    records::UserTable u;
    records::LoadUsers(session_->files, u);
    EXPECT_EQ(u.DataPath, "c:\\WQORM");
    EXPECT_EQ(u.UserName[0], "Admin           ");
    EXPECT_EQ(u.UserName[1], "Admin           ");
    // Reset also puts Admin in slot 1 at level A, while slot 2 keeps its operator.
    EXPECT_EQ(u.UserLevel[1], "A");
    EXPECT_EQ(u.UserName[2], "Rossi           ");
    // Both reset slots get "QORM", and the check compares it exactly.
    for (int user : {0, 1})
        EXPECT_TRUE(records::PasswordMatches(u, user, "QORM", records::PasswordCase::kExact));

    // Back to the defaults: the hint shows again.
    messages_->shown.clear();
    shell::FrmLogin* login = Show(new shell::FrmLogin(*session_));
    // With the supervisor password back at QORM, the opening hint returns.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Per accedere alla procedura digita la password QORM");
    login->Unload();
    Flush();
}

// The operators form (Operatori) browses slots 1 to 9, edits one slot and deletes another, and
// never shows a stored password.
TEST_F(LoginsTest, OperatorsFormBrowsesEditsAndDeletes) {
    WriteUsers("SEGRETO");
    const std::string userFile = Local("c/wqorm/user.dat");
    QPointer<shell::Operatori> form = Show(new shell::Operatori(*session_));
    // Text7 holds the current operator number; Command3 steps back and Command4 steps forward.
    EXPECT_EQ(form->Text7->text(), "1");
    EXPECT_EQ(form->Tx[1]->text(), "Bianchi         ");
    EXPECT_EQ(form->StatusBar1->currentMessage().toStdString(),
              "Seleziona l'azione tramite i pulsanti   oppure <F9>=modifica  <Esc>=Abbandona");
    form->Command3->click();
    EXPECT_EQ(form->Text7->text(), "1");  // not below 1
    form->Command4->click();
    EXPECT_EQ(form->Tx[1]->text(), "Rossi           ");
    EXPECT_EQ(form->Tx[2]->text(), "");  // never shows the stored password
    EXPECT_EQ(form->Tx[3]->text(), "B");
    // Level B checks the second option.
    EXPECT_TRUE(form->Opzione[1]->isChecked());
    // Nine steps forward from 2 stop at 9.
    for (int i = 0; i < 9; ++i) form->Command4->click();
    EXPECT_EQ(form->Text7->text(), "9");  // not above 9

    // Editing operator 3: Enter cycles the boxes, an option sets the level.
    form->ShowOperator(3);
    // The form is on slot 3, which is blank, so the typed name is the whole name.
    form->SetFocusTo(form->Tx[1]);
    QTest::keyClicks(form->Tx[1], "Verdi");
    QTest::keyClick(form->Tx[1], Qt::Key_Return);
    // The status bar hint follows the box that holds the focus.
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Password");
    QTest::keyClicks(form->Tx[2], "Pw3");
    QTest::keyClick(form->Tx[2], Qt::Key_Return);
    // Choosing the third option writes "C" into the level box.
    form->Opzione[2]->click();
    EXPECT_EQ(form->Tx[3]->text(), "C");
    QTest::keyClick(form->Tx[3], Qt::Key_Return);
    // Return in the level box wraps around to the name box.
    EXPECT_TRUE(form->Tx[1]->hasFocus());
    messages_->answers = {platform::kYes};
    // Saving here keeps the form open, unlike the general data form.
    form->Command1->click();
    EXPECT_TRUE(form->isVisible());

    records::UserTable u;
    records::LoadUsers(session_->files, u);
    EXPECT_EQ(u.UserName[3], "Verdi           ");
    EXPECT_EQ(u.UserLevel[3], "C");
    // Slot 2's hash is untouched while slot 3 gets a new one.
    EXPECT_TRUE(records::PasswordMatches(u, 3, "Pw3", records::PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(u, 2, "MiXed", records::PasswordCase::kExact));
    const std::string file = ReadBytes(userFile);
    for (const char* secret : {"Pw3", "PW3", "MiXed", "MIXED", "SEGRETO"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;

    // Deleting Rossi: two Yes answers blank the operator; a No leaves the file alone.
    form->ShowOperator(2);
    // A single No answers the first question, which cancels the deletion and sends the focus to
    // Text7.
    const std::string beforeNo = ReadBytes(userFile);
    messages_->answers = {platform::kNo};
    form->Command5->click();
    EXPECT_EQ(ReadBytes(userFile), beforeNo);
    EXPECT_TRUE(form->Text7->hasFocus());
    messages_->shown.clear();
    // Two Yes answers get through the deletion question and then the save confirmation.
    messages_->answers = {platform::kYes, platform::kYes};
    form->Command5->click();
    ASSERT_EQ(messages_->shown.size(), 2u);
    EXPECT_EQ(messages_->shown[0].title, "Cancella dati");
    EXPECT_EQ(messages_->shown[1].title, "Modifica dei dati");
    records::LoadUsers(session_->files, u);
    EXPECT_EQ(u.UserName[2], std::string(16, ' '));
    EXPECT_EQ(u.UserLevel[2], " ");
    // Deletion blanks the name, the level and the password, and slot 3 is left as it was.
    EXPECT_FALSE(records::HasPassword(u, 2));
    EXPECT_EQ(u.UserName[3], "Verdi           ");

    // Esc hides: the next showing is where it was left.
    form->SetFocusTo(form->Tx[1]);
    QTest::keyClick(form->Tx[1], Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    form->ShowModeless();
    // The hidden form kept its position, operator 2.
    EXPECT_EQ(form->Text7->text(), "2");
    // Command2 unloads the form, so the flush destroys it.
    form->Command2->click();
    Flush();
    EXPECT_TRUE(form.isNull());
}

// Unloads the form when the scope ends: a failed assertion must not leave it open for the tests
// that follow.
template <class F>
auto UnloadAtEnd(QPointer<F>& form) {
    // The lambda captures the QPointer by reference, so it acts on whatever form the pointer holds
    // when the scope ends, including one assigned after the guard was made.
    return qScopeGuard([&form] {
        // A form that is already deleted leaves the pointer null, and only the deferred deletions
        // are flushed.
        if (form) form->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

// Logs in through the form made by make, after reach has highlighted a row of its list: another
// operator's password is refused, the highlighted operator's is taken.
template <class F>
void LoginAfter(LoginsTest* test, const std::function<F*()>& make,
                const std::function<void(QListWidget*)>& reach, int highlighted) {
    // The list is indexed by operator number: passwords[h] is operator h's password and
    // passwords[3 - h] the other's. For h = 1 the form is first given "MiXed", then "Primo1"; for
    // h = 2 it is given "Primo1", then "MiXed".
    const char* const passwords[] = {"", "Primo1", "MiXed"};
    QPointer<F> form = make();
    // The guard unloads the form even when an ASSERT below returns early.
    const auto unload = UnloadAtEnd(form);
    reach(form->Lista);
    // The row framed as current is the row highlighted.
    ASSERT_EQ(form->Lista->selectedItems().size(), 1);
    EXPECT_EQ(form->Lista->row(form->Lista->selectedItems().front()), highlighted - 1);
    EXPECT_EQ(form->Lista->currentRow(), highlighted - 1);
    shell::ShellState& st = test->session_->state;
    auto& shown = test->messages_->shown;
    shown.clear();
    // The other operator's password must be refused, proving the login uses the highlighted row
    // and not merely a row that has a password.
    QTest::keyClicks(form->Txpw, passwords[3 - highlighted]);
    QTest::keyClick(form->Txpw, Qt::Key_Return);
    EXPECT_FALSE(st.LoggedIn);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Password non valida. Riprovare.");
    form->Txpw->clear();
    QTest::keyClicks(form->Txpw, passwords[highlighted]);
    QTest::keyClick(form->Txpw, Qt::Key_Return);
    EXPECT_TRUE(st.LoggedIn);
    EXPECT_EQ(st.ActiveUser, highlighted);
    // shown still holds only the refusal, because a success adds no message.
    EXPECT_EQ(shown.size(), 1u);
}

// Slot 1 is given "Primo1", so rows 0 and 1 both have passwords; the year files hold 2011 for slot
// 1 and 2013 for slot 2, padded to 16 characters as the forms name them. The test then reaches a
// row through many mouse and key paths and checks that each login acts on the highlighted row.
TEST_F(LoginsTest, TheHighlightedOperatorLogsInHoweverItsRowWasReached) {
    // Bianchi (row 0) and Rossi (row 1) both have a password.
    WriteUsers("SEGRETO", "D:\\DATI", [](records::UserTable& u) { u.NewPassword[1] = "Primo1"; });
    // Each operator's year file tells whose was read.
    for (const auto& [name, year] : {std::pair{"Bianchi", "2011"}, std::pair{"Rossi", "2013"}})
        std::ofstream(
            Local("c/wqorm/anno" + std::string(name).append(16 - strlen(name), ' ') + ".dat"),
            std::ios::binary)
            << std::string("\x04\x00", 2) << year << std::string(4, '\0');

    using List = QListWidget*;
    // Gives the list the focus first, so the keys reach it rather than the password box.
    auto keys = [](List l, std::initializer_list<Qt::Key> ks,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        l->setFocus();
        for (Qt::Key k : ks) QTest::keyClick(l, k, modifiers);
    };
    auto ctrlClick = [](List l, int row) {
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          l->visualItemRect(l->item(row)).center());
    };
    const struct Case {
        const char* what;
        std::function<void(List)> reach;
        int highlighted;
    } cases[] = {
        {"a click on Bianchi, then Down",
         [&](List l) {
             ClickRow(l, 0);
             keys(l, {Qt::Key_Down});
         },
         2},
        {"a click on Rossi, then Up",
         [&](List l) {
             ClickRow(l, 1);
             keys(l, {Qt::Key_Up});
         },
         1},
        {"End, then Up seven times",
         [&](List l) {
             // End makes the ninth row, index 8, current; seven Ups bring it to index 1, operator
             // 2.
             keys(l, {Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up,
                      Qt::Key_Up, Qt::Key_Up});
         },
         2},
        {"End, then Home", [&](List l) { keys(l, {Qt::Key_End, Qt::Key_Home}); }, 1},
        {"typing its first letter", [&](List l) { keys(l, {Qt::Key_R}); }, 2},
        // From no row, the first move picks row 1, End the last row.
        {"the first Down", [&](List l) { keys(l, {Qt::Key_Down}); }, 1},
        {"Down twice", [&](List l) { keys(l, {Qt::Key_Down, Qt::Key_Down}); }, 2},
        {"the first Up", [&](List l) { keys(l, {Qt::Key_Up}); }, 1},
        {"the first Home", [&](List l) { keys(l, {Qt::Key_Home}); }, 1},
        {"PageDown, then Home", [&](List l) { keys(l, {Qt::Key_PageDown, Qt::Key_Home}); }, 1},
        {"End, then Up seven times, with the focus given by Shift+Tab",
         [&](List l) {
             // Tab leaves the list and Backtab from whatever took the focus returns it, so the
             // list regains the focus by keyboard before the moves.
             l->setFocus();
             QTest::keyClick(l, Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
             ASSERT_TRUE(l->hasFocus());
             for (Qt::Key k : {Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up,
                               Qt::Key_Up, Qt::Key_Up, Qt::Key_Up})
                 QTest::keyClick(l, k);
         },
         2},
        // A pick moves but is never undone.
        {"a Ctrl+click on the chosen Rossi",
         [&](List l) {
             ClickRow(l, 1);
             // A Ctrl+click on the row already chosen leaves it chosen.
             ctrlClick(l, 1);
         },
         2},
        {"Ctrl+Down from Bianchi",
         [&](List l) {
             ClickRow(l, 0);
             // Down with Ctrl held still moves the pick to the next row.
             keys(l, {Qt::Key_Down}, Qt::ControlModifier);
         },
         2},
        {"a click below the last row after Rossi",
         [&](List l) {
             ClickRow(l, 1);
             // A point 2 pixels above the bottom of the viewport at its left edge, below the nine
             // rows; itemAt confirms that no row lies under it.
             const QPoint below(5, l->viewport()->height() - 2);
             ASSERT_EQ(l->itemAt(below), nullptr);
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, below);
         },
         2},
    };
    // Each case runs on both operator logins: Logog also reads the picked operator's year file and
    // writes the drive file, while Logut only logs in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("Utenti");
            St().LoggedIn = false;
            LoginAfter<shell::Logog>(
                this, [this] { return Show(new shell::Logog(*session_)); }, c.reach, c.highlighted);
            // The year tells whose file was read: 2011 for operator 1, 2013 for operator 2.
            EXPECT_EQ(St().WorkYear, c.highlighted == 1 ? "2011" : "2013");
            EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "D:\r\n");
        }
        {
            SCOPED_TRACE("Operatore");
            St().LoggedIn = false;
            LoginAfter<shell::Logut>(
                this, [this] { return Show(new shell::Logut(*session_)); }, c.reach, c.highlighted);
        }
    }
}

// The list's rows as drawn.
QImage Drawn(QListWidget* list) { return list->viewport()->grab().toImage(); }

// Drives a login whose first operator, Admin, has the password "Primo1": open shows the form
// (first and second time), cancel closes it. Until a row is picked, nothing is drawn as chosen,
// whether the list has the focus or not, and Admin's password is refused; the first Down picks
// Admin.
template <class F>
void NothingChosenBeforeAPick(LoginsTest* test, const std::function<F*()>& open,
                              const std::function<void(F*)>& cancel) {
    shell::ShellState& st = test->session_->state;
    auto& shown = test->messages_->shown;
    // form starts null and is set at each opening, and the guard sees the latest value because it
    // holds the pointer by reference.
    QPointer<F> form;
    const auto unload = UnloadAtEnd(form);
    // A plain widget shown between the showings to take the activation away from the form, as the
    // desktop would.
    QWidget desk;
    // The first image taken becomes the reference, and each later image is compared with it, so
    // any row drawn as current or selected differs.
    QImage unchosen;
    auto nothingChosen = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(form->Lista->currentRow(), -1);
        EXPECT_TRUE(form->Lista->selectedItems().isEmpty());
        if (unchosen.isNull()) unchosen = Drawn(form->Lista);
        EXPECT_TRUE(Drawn(form->Lista) == unchosen) << "a row is drawn as current or chosen";
    };
    // First showing: open, Tab, Backtab, then cancel. Second showing: open, Tab, then break with
    // the focus in the password box.
    for (const char* showing : {"first showing", "second showing"}) {
        SCOPED_TRACE(showing);
        form = open();
        // Opening gives the focus to the list without making any row current.
        ASSERT_EQ(QApplication::focusWidget(), form->Lista);
        nothingChosen("as the form opens");
        QTest::keyClick(form->Lista, Qt::Key_Tab);
        ASSERT_TRUE(form->Txpw->hasFocus());
        nothingChosen("after Tab");
        // The break leaves the second showing open for the login attempts below.
        if (!std::string_view(showing).starts_with("first")) break;
        QTest::keyClick(form->Txpw, Qt::Key_Backtab);
        ASSERT_TRUE(form->Lista->hasFocus());
        cancel(form);
        // The desktop is active between the showings.
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&desk));
    }

    shown.clear();
    st.LoggedIn = false;
    QTest::keyClicks(form->Txpw, "Primo1");
    QTest::keyClick(form->Txpw, Qt::Key_Return);
    // "Primo1" is operator 1's password, but with no row picked it is refused.
    EXPECT_FALSE(st.LoggedIn);
    EXPECT_THAT(test->Texts(), ElementsAre("Password non valida. Riprovare."));
    EXPECT_TRUE(form->Txpw->hasFocus());

    QTest::keyClick(form->Txpw, Qt::Key_Backtab);
    ASSERT_TRUE(form->Lista->hasFocus());
    nothingChosen("back in the list");
    // With no row current, the first Down makes row 0, operator 1, current and selected.
    QTest::keyClick(form->Lista, Qt::Key_Down);
    EXPECT_EQ(form->Lista->currentRow(), 0);
    ASSERT_EQ(form->Lista->selectedItems().size(), 1);
    EXPECT_EQ(form->Lista->selectedItems().front(), form->Lista->item(0));
    EXPECT_FALSE(Drawn(form->Lista) == unchosen) << "the pick is not drawn";
    QTest::keyClick(form->Lista, Qt::Key_Tab);
    form->Txpw->clear();
    QTest::keyClicks(form->Txpw, "Primo1");
    QTest::keyClick(form->Txpw, Qt::Key_Return);
    EXPECT_TRUE(st.LoggedIn);
    EXPECT_EQ(st.ActiveUser, 1);
    // shown still holds only the earlier refusal, because the success adds nothing.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LoginsTest, NoOperatorIsChosenOrDrawnAsChosenBeforeAPick) {
    // Slot 1 becomes Admin with "Primo1", so the list's first row is the operator these checks log
    // in.
    WriteUsers("SEGRETO", "D:\\DATI", [](records::UserTable& u) {
        u.UserName[1] = "Admin           ";
        u.NewPassword[1] = "Primo1";
    });
    {
        SCOPED_TRACE("Utenti");
        NothingChosenBeforeAPick<shell::Logog>(
            this, [this] { return Show(new shell::Logog(*session_)); },
            [](shell::Logog* form) { QTest::keyClick(form->Lista, Qt::Key_Escape); });
    }
    {
        SCOPED_TRACE("Operatore");
        // The operator login is hidden, not unloaded: its second showing is the same form.
        QPointer<shell::Logut> kept;
        NothingChosenBeforeAPick<shell::Logut>(
            this,
            [this, &kept] {
                // The form is created once and shown again, so the second showing is the same
                // hidden Logut.
                if (!kept) kept = new shell::Logut(*session_);
                return Show(kept.data());
            },
            [](shell::Logut* form) {
                QTest::keyClick(form->Lista, Qt::Key_Escape);
                EXPECT_FALSE(form->isVisible());
            });
    }
}

// In the operators form, the level box and the options follow each other, and an invalid level
// blocks every kind of save with a message naming it.
TEST_F(LoginsTest, TypedLevelsMoveTheOptionsAndALevelTheFileCannotHoldIsNamed) {
    WriteUsers("SEGRETO");
    const std::string userFile = Local("c/wqorm/user.dat");
    const std::string before = ReadBytes(userFile);
    QPointer<shell::Operatori> form = Show(new shell::Operatori(*session_));
    form->ShowOperator(3);
    // The options follow what is typed in the level box.
    const std::pair<const char*, int> typed[] = {{"A", 0}, {"b", 1}, {"C", 2}, {"x", -1},
                                                 {"", -1}, {"c", 2}, {"x", -1}};
    // The pairs are a typed text and the index of the option expected to be checked, with -1
    // meaning none. Lower case picks the same option as its capital, and the last entry leaves "x"
    // in the box for the saves below.
    for (const auto& [text, option] : typed) {
        // Entering the box selects its letter, so typing replaces it.
        form->SetFocusTo(form->Tx[1]);
        // Moving through Tx[1] makes the focus enter the level box anew, which selects its letter,
        // so the typing replaces it; an empty entry is sent as Backspace on that selection.
        form->SetFocusTo(form->Tx[3]);
        if (*text)
            QTest::keyClicks(form->Tx[3], text);
        else
            QTest::keyClick(form->Tx[3], Qt::Key_Backspace);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(form->Opzione[k]->isChecked(), k == option) << "typed " << text;
    }

    // Every way to save names the field, the operator and the value, asks nothing, writes
    // nothing and leaves the level's box selected, showing that operator.
    const std::string expected =
        "Il campo \"Livello\" dell'operatore 3 contiene \"x\": il livello pu\xF2 essere A "
        "(Alto), B (Intermedio), C (Basso) oppure vuoto. Nulla \xE8 stato memorizzato.";
    // Four ways to save: Memorizza, F9, Memorizza after stepping to another operator, and Cancella
    // on another operator.
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"Memorizza", [&] { form->Command1->click(); }},
        {"F9", [&] { QTest::keyClick(form->Tx[1], Qt::Key_F9); }},
        {"Memorizza on another operator",
         [&] {
             // Two steps forward move from slot 3 to slot 5 before the save; the check afterwards
             // finds the form back on operator 3.
             form->Command4->click();
             form->Command4->click();
             form->Command1->click();
         }},
        {"Cancella on another operator",
         [&] {
             // Deleting slot 2 is refused as well, because operator 3's level is still invalid.
             form->ShowOperator(2);
             form->Command5->click();
         }},
    };
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        messages_->shown.clear();
        // Two Yes answers are queued so any confirmation would be answered; the single message
        // shown proves that none was asked.
        messages_->answers = {platform::kYes, platform::kYes};
        form->SetFocusTo(form->Tx[1]);
        save();
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, expected);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Current(), 3);
        EXPECT_TRUE(form->Tx[3]->hasFocus());
        EXPECT_EQ(form->Tx[3]->selectedText(), "x");
        EXPECT_EQ(ReadBytes(userFile), before);
    }
    EXPECT_EQ(St().users.UserName[2], "Rossi           ");  // the deletion did not happen

    // Put right, the level is stored as its capital.
    messages_->shown.clear();
    // The box still holds "x" selected, so typing "a" replaces it.
    QTest::keyClicks(form->Tx[3], "a");
    EXPECT_TRUE(form->Opzione[0]->isChecked());
    messages_->answers = {platform::kYes};
    form->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    records::UserTable u;
    records::LoadUsers(session_->files, u);
    // The lower-case "a" is stored as the capital "A".
    EXPECT_EQ(u.UserLevel[3], "A");
    form->Unload();
    Flush();
}

// The operator login (Logut) compares passwords with case, and only a success calls onLoggedIn,
// which leads to the operator's own data.
TEST_F(LoginsTest, OperatorLoginComparesExactlyAndLeadsToOwnData) {
    WriteUsers("SEGRETO");
    shell::Logut* form = Show(new shell::Logut(*session_));
    ASSERT_EQ(form->Lista->count(), 9);
    int shownOwnData = 0;
    // Counts how many times onLoggedIn is called.
    form->onLoggedIn = [&] { ++shownOwnData; };

    struct Case {
        const char* what;
        int row;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"before a pick", -1, "MiXed", false},
        {"mixed case typed in capitals", 1, "MIXED", false},
        {"exact", 1, "MiXed", true},
        {"slot without a name", 3, "NONAME", false},
        {"operator without a password, empty box", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        St().LoggedIn = false;
        // ActiveUser is reset to 0, so a refused case shows that it was not set.
        St().ActiveUser = 0;
        // A success hides the form, so every case shows it again first.
        form->ShowModeless();
        if (c.row >= 0) ClickRow(form->Lista, c.row);
        form->Txpw->clear();
        QTest::keyClicks(form->Txpw, c.typed);
        form->Command1->click();
        EXPECT_EQ(St().LoggedIn, c.accepted);
        // A success sets ActiveUser to row + 1, the operator's slot.
        EXPECT_EQ(St().ActiveUser, c.accepted ? c.row + 1 : 0);
        EXPECT_EQ(messages_->shown.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(form->isVisible(), !c.accepted);
    }
    // Only the exact case reached onLoggedIn.
    EXPECT_EQ(shownOwnData, 1);
    form->Unload();
    Flush();
}

// The own-data form (Operatori2) edits only the logged-in operator's slot.
TEST_F(LoginsTest, OwnDataChangesNameAndPasswordOfTheLoggedInOperator) {
    WriteUsers("SEGRETO");
    // ActiveUser is set before the form is built, so it opens on slot 2.
    St().ActiveUser = 2;
    QPointer<shell::Operatori2> form = Show(new shell::Operatori2(*session_));
    EXPECT_EQ(ui::TextOf(form->Label6), "2");
    // The name box has the focus as the form opens: trimmed and selected.
    EXPECT_TRUE(form->tx[1]->hasFocus());
    EXPECT_EQ(form->tx[1]->text(), "Rossi");
    EXPECT_EQ(form->tx[1]->selectedText(), "Rossi");
    EXPECT_EQ(form->tx[2]->text(), "");
    form->SetFocusTo(form->tx[1]);
    // setText replaces the selected name in one step.
    form->tx[1]->setText("Russo");
    QTest::keyClick(form->tx[1], Qt::Key_Return);
    EXPECT_TRUE(form->tx[2]->hasFocus());
    EXPECT_EQ(form->StatusBar1->currentMessage(),
              "Password       <F9>=Memorizza  <Esc>=Abbandona");
    QTest::keyClicks(form->tx[2], "Nuova");
    QTest::keyClick(form->tx[2], Qt::Key_Return);
    EXPECT_TRUE(form->tx[1]->hasFocus());
    messages_->answers = {platform::kYes};
    // F9 saves after the confirmation and unloads the form.
    QTest::keyClick(form->tx[1], Qt::Key_F9);
    Flush();
    EXPECT_TRUE(form.isNull());

    records::UserTable u;
    records::LoadUsers(session_->files, u);
    EXPECT_EQ(u.UserName[2], "Russo           ");
    EXPECT_TRUE(records::PasswordMatches(u, 2, "Nuova", records::PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(u, 2, "MiXed", records::PasswordCase::kExact));
    // Slot 1 is unchanged.
    EXPECT_EQ(u.UserName[1], "Bianchi         ");
}

TEST_F(LoginsTest, AboutBoxVersionAndSystemInformation) {
    auto* launcher = new RecordingLauncher;
    // The session owns the launcher; the raw pointer is kept to read its starts and to make it
    // fail.
    session_ = std::make_unique<shell::Session>(std::unique_ptr<shell::Launcher>(launcher));
    QPointer<shell::FrmAbout> form = Show(new shell::FrmAbout(*session_));
    EXPECT_EQ(form->windowTitle(), "Informazioni");
    const std::string version = ui::TextOf(form->lblVersion);
    EXPECT_EQ(version, shell::VersionText());
    EXPECT_EQ(version.rfind("Versione ", 0), 0u);
    // The version reads "Versione " followed by three dot-separated numbers.
    EXPECT_THAT(version, ::testing::MatchesRegex("Versione [0-9]+\\.[0-9]+\\.[0-9]+"));
    // The maker's particulars reach nobody: a postcode that no place has, and a telephone number
    // from the range kept for fiction.
    const std::string address = ui::TextOf(form->Label3);
    EXPECT_NE(address.find(", 00000 "), std::string::npos) << address;
    EXPECT_THAT(address, ::testing::EndsWith("Tel. +44 20 7946 0000"));

    form->cmdSysInfo->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Informazioni sul sistema non disponibili in questa fase.");
    // Without a configured program, the box shows an OK-only message with an empty title and
    // starts nothing.
    EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly);
    EXPECT_EQ(messages_->shown[0].title, "");
    EXPECT_TRUE(launcher->started.empty());

    // The setting is written after the form opened, and the next click uses it, so the program is
    // looked up at click time.
    WriteSettings("sysinfo_program = /usr/bin/sysinfo-tool\n");
    messages_->shown.clear();
    form->cmdSysInfo->click();
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_THAT(launcher->started[0].argv, ElementsAre("/usr/bin/sysinfo-tool"));
    // The program is started normally, not minimised.
    EXPECT_FALSE(launcher->started[0].minimized);
    EXPECT_TRUE(messages_->shown.empty());

    launcher->fail = true;  // a program that does not start ends in the same message
    form->cmdSysInfo->click();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Informazioni sul sistema non disponibili in questa fase.");

    // Esc closes the box and unloads it.
    QTest::keyClick(form->cmdSysInfo, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(form.isNull());
}

TEST_F(LoginsTest, AboutBoxOpensModelessFromTheToolbar) {
    messages_->answers = {platform::kYes};
    Start();
    shell::RegisterLoginForms(session_->forms);
    // Press returns while the box is still open, which shows that it is modeless.
    Press("info");
    shell::FrmAbout* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<shell::FrmAbout*>(w); f && f->isVisible()) about = f;
    ASSERT_NE(about, nullptr);  // the call returned with the box still open
    EXPECT_FALSE(about->IsShownModal());
    about->Unload();
    Flush();
}

// ---- the window's close button and the default keys ----

TEST_F(LoginsTest, ClosingTheOperatorLoginStartsNothing) {
    // Closing the worker login window counts as a cancel: no program starts and the login state is
    // cleared.
    WriteUsers();
    WriteSettings("program_pt = paghe.exe\n");
    messages_->answers = {platform::kYes};
    Start();
    shell::RegisterLoginForms(session_->forms);
    St().LoggedIn = true;  // after a supervisor login: no operator is active yet
    // The poll is registered before the trigger, whose modal login it then closes.
    WhenShown<shell::Logog>([](shell::Logog* form) { form->close(); });
    window_->Item("pt")->trigger();
    // The close cleared the login set just before.
    EXPECT_FALSE(St().LoggedIn);
    EXPECT_TRUE(launcher_->started.empty());

    // "Cambia utente attivo": an operator picked, then the window closed.
    St().LoggedIn = true;
    // "cambio" opens the worker login again; the poll picks operator 2 and then closes the window.
    WhenShown<shell::Logog>([](shell::Logog* form) {
        ClickRow(form->Lista, 1);
        form->close();
    });
    window_->Item("cambio")->trigger();
    EXPECT_FALSE(St().LoggedIn);
    // The pick made before the close is kept.
    EXPECT_EQ(St().ActiveUser, 2);
    WhenShown<shell::Logog>([](shell::Logog* form) { form->close(); });
    window_->Item("pt")->trigger();
    EXPECT_FALSE(St().LoggedIn);
    EXPECT_TRUE(launcher_->started.empty());
    Flush();
}

TEST_F(LoginsTest, ClosingALoginFormIsItsCancel) {
    WriteUsers("SEGRETO");
    // The supervisor login hides, keeping what was typed, and opens no general data.
    St().LoggedIn = true;
    // FrmLogin is closed with text typed; Open blocks in the modal form until the close.
    WhenShown<shell::FrmLogin>([](shell::FrmLogin* form) {
        QTest::keyClicks(form->txtPassword, "segreto");
        form->close();
    });
    session_->forms.Open("frmLogin", *session_, nullptr);
    EXPECT_FALSE(St().LoggedIn);
    // The close opened no general data form.
    EXPECT_EQ(Visible<shell::Admin>(), nullptr);
    // Two polls are queued before one Open: the first acts on the login, and the second keeps
    // polling until the general data form appears after the login.
    WhenShown<shell::FrmLogin>([](shell::FrmLogin* form) {
        EXPECT_EQ(form->txtPassword->text(), "segreto");
        form->Command1->click();  // now logged in: the general data opens
    });
    WhenShown<shell::Admin>([this](shell::Admin* form) {
        // The file is read inside the act, just before the close, so the comparison covers only
        // the close.
        const std::string before = ReadBytes(Local("c/wqorm/user.dat"));
        form->close();  // as "Esci": nothing saved, the operators form not opened
        EXPECT_EQ(ReadBytes(Local("c/wqorm/user.dat")), before);
    });
    session_->forms.Open("frmLogin", *session_, nullptr);
    EXPECT_TRUE(St().LoggedIn);
    Flush();
    // After the flush, neither the general data form nor the operators form is visible.
    EXPECT_EQ(Visible<shell::Admin>(), nullptr);
    EXPECT_EQ(Visible<shell::Operatori>(), nullptr);

    // The operator login is hidden, never unloaded: the list, the operator chosen and the
    // password box stay for the run.
    QPointer<shell::Logut> logut;
    // Keeps the form's pointer, so the second showing can be checked to be the same object.
    WhenShown<shell::Logut>([&logut](shell::Logut* form) {
        logut = form;
        ClickRow(form->Lista, 1);
        QTest::keyClicks(form->Txpw, "MiXe");
        form->close();
    });
    session_->forms.Open("Logut", *session_, nullptr);
    EXPECT_FALSE(St().LoggedIn);
    Flush();
    // Closing only hid the form, so it survives the flush.
    ASSERT_FALSE(logut.isNull());
    WhenShown<shell::Logut>([&logut](shell::Logut* form) {
        EXPECT_EQ(form, logut.data());
        EXPECT_EQ(form->Lista->currentRow(), 1);
        EXPECT_EQ(form->Txpw->text(), "MiXe");
        // "MiXe" plus "d" gives "MiXed", the exact stored password.
        QTest::keyClicks(form->Txpw, "d");
        QTest::keyClick(form->Txpw, Qt::Key_Return);  // Enter: Accedi
    });
    // A successful operator login opens the own-data form, which the poll closes at once.
    WhenShown<shell::Operatori2>([](shell::Operatori2* form) { form->close(); });
    session_->forms.Open("Logut", *session_, nullptr);
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_EQ(St().ActiveUser, 2);
    Flush();
    ASSERT_FALSE(logut.isNull());
    // Closing only hides this form, so it has to be unloaded explicitly.
    logut->Unload();
    Flush();
}

// Enter and Esc in both operator logins, with Logog ignoring case and Logut comparing with case.
TEST_F(LoginsTest, EnterLogsInAndEscCancelsInTheOperatorLogins) {
    WriteUsers();
    // Logog: Enter in the password box is Accedi, Esc is Annulla.
    QPointer<shell::Logog> logog = Show(new shell::Logog(*session_));
    ClickRow(logog->Lista, 1);
    QTest::keyClicks(logog->Txpw, "MIXED");
    // Logog ignores case, so "MIXED" is accepted.
    QTest::keyClick(logog->Txpw, Qt::Key_Return);
    EXPECT_TRUE(St().LoggedIn);
    Flush();
    EXPECT_TRUE(logog.isNull());
    logog = Show(new shell::Logog(*session_));
    ClickRow(logog->Lista, 1);
    // Esc in the list is Annulla and unloads the form.
    QTest::keyClick(logog->Lista, Qt::Key_Escape);
    EXPECT_FALSE(St().LoggedIn);
    Flush();
    EXPECT_TRUE(logog.isNull());
    // Enter on "Annulla" presses Annulla.
    St().LoggedIn = true;
    // LoggedIn is set first, so Annulla clearing it shows that the button ran.
    logog = Show(new shell::Logog(*session_));
    logog->Command2->setFocus();
    // Return on the focused Annulla button presses it, not Accedi.
    QTest::keyClick(logog->Command2, Qt::Key_Return);
    EXPECT_FALSE(St().LoggedIn);
    Flush();
    EXPECT_TRUE(logog.isNull());

    // Logut: a wrong password by Enter gets the message; the right one logs in.
    QPointer<shell::Logut> logut = Show(new shell::Logut(*session_));
    int ownData = 0;
    logut->onLoggedIn = [&ownData] { ++ownData; };
    ClickRow(logut->Lista, 1);
    QTest::keyClicks(logut->Txpw, "MIXED");
    // Logut compares with case, so "MIXED" is refused.
    QTest::keyClick(logut->Txpw, Qt::Key_Return);
    EXPECT_THAT(Texts(), ElementsAre("Password non valida. Riprovare."));
    logut->Txpw->clear();
    QTest::keyClicks(logut->Txpw, "MiXed");
    QTest::keyClick(logut->Txpw, Qt::Key_Return);
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_EQ(ownData, 1);
    logut->Unload();
    Flush();
}

// ---- accented letters ----

TEST_F(LoginsTest, AccentedNamesAreStoredInTheCodePagesCapitals) {
    // Accented letters are upper-cased through the code page in names and passwords, and the
    // supervisor login ignores their case.
    WriteUsers("SEGRETO");
    QPointer<shell::Admin> form = Show(new shell::Admin(*session_));
    form->SetFocusTo(form->TX[0]);
    form->TX[1]->setText(QString::fromUtf8("Nicol\u00f2"));
    // The name is set while the focus is elsewhere; entering the box shows it upper-cased, with
    // the accented capital.
    form->SetFocusTo(form->TX[1]);
    EXPECT_EQ(form->TX[1]->text(), QString::fromUtf8("NICOL\u00d2"));
    form->SetFocusTo(form->TX[2]);
    form->TX[2]->setText(QString::fromUtf8("per\u00f2"));
    // The password and its confirmation differ only in case, including the accented letter, and
    // the save is accepted.
    form->TX[3]->setText(QString::fromUtf8("PER\u00d2"));
    messages_->answers = {platform::kYes};
    form->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    Flush();
    EXPECT_TRUE(form.isNull());

    records::UserTable u;
    records::LoadUsers(session_->files, u);
    // The name is stored with the code page's single byte for the capital, then padded: 6
    // characters plus 10 spaces.
    EXPECT_EQ(u.UserName[0], "NICOL\xD2          ");
    EXPECT_EQ(u.UserName[2], "Rossi           ");

    // The supervisor login ignores case by the code page: "pero" with a grave accent, any case.
    for (const char* typed : {"per\u00f2", "PER\u00d2"}) {
        // Both cases of the accented password log in.
        St().LoggedIn = false;
        QPointer<shell::FrmLogin> login = Show(new shell::FrmLogin(*session_));
        login->txtPassword->setText(QString::fromUtf8(typed));
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        EXPECT_TRUE(St().LoggedIn) << typed;
        Flush();
    }
}

// When the user file cannot be written, the form stays open with everything typed, and no drive
// file is written.
TEST_F(LoginsTest, AFailedSaveKeepsTheFormOpenWithWhatWasTyped) {
    WriteUsers("SEGRETO");
    QPointer<shell::Admin> form = Show(new shell::Admin(*session_));
    form->TX[0]->setText("E:\\ARCHIVIO");
    QTest::keyClicks(form->TX[2], "nuova");
    QTest::keyClicks(form->TX[3], "nuova");
    // The user file cannot be written any more.
    std::filesystem::remove(Local("c/wqorm/user.dat"));
    // A directory under the user file's name makes the write fail.
    std::filesystem::create_directory(Local("c/wqorm/user.dat"));
    messages_->answers = {platform::kYes};
    form->Command1->click();
    // At least two messages appear: the confirmation, then the failure.
    EXPECT_GT(messages_->shown.size(), 1u);  // the confirmation, then the failure
    Flush();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->TX[0]->text(), "E:\\ARCHIVIO");
    EXPECT_EQ(form->TX[2]->text(), "nuova");
    // The session's table already holds the typed path, compared on its first 11 characters, while
    // the drive file stays unwritten.
    EXPECT_EQ(St().users.DataPath.substr(0, 11), "E:\\ARCHIVIO");
    EXPECT_FALSE(std::filesystem::exists(Local("c/disco.ute")));
    form->Unload();
    Flush();
}

// After a refused confirmation shown in a real message box, the focus returns to the password box
// with its hint and its text selected.
TEST_F(LoginsTest, FocusAfterARefusedConfirmationShowsThePasswordsHelp) {
    WriteUsers("SEGRETO");
    shell::Admin* form = Show(new shell::Admin(*session_));
    QTest::keyClicks(form->TX[2], "uno");
    form->SetFocusTo(form->TX[3]);
    QTest::keyClicks(form->TX[3], "due");
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Conferma password");
    // A real box: the form's window loses the activation while it is open.
    ui::UseQtMessages();
    // Real Qt message boxes make the form truly lose the activation; this single shot clicks OK
    // once the box runs its modal loop.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) box->button(QMessageBox::Ok)->click();
    });
    form->Command1->click();
    // Activating the form again lets the focus it set come back.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_TRUE(form->TX[2]->hasFocus());
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Password");
    // The typed "uno" is shown selected as "UNO", upper-cased by the box.
    EXPECT_EQ(form->TX[2]->selectedText(), "UNO");
    // The recording backend is put back before unloading, so later messages are recorded again.
    platform::SetMessageBackend(messages_);
    form->Unload();
    Flush();
}

// The login's hashing runs under the wait cursor, and the cursor is restored afterwards.
TEST_F(LoginsTest, TheWaitCursorShowsWhileALoginHashes) {
    WriteUsers();
    // The desktop's own handler, watched: the cursor while it hashes, and after.
    const records::HashWaitHandler desktop = records::CurrentHashWaitHandler();
    // The wrapper calls the desktop's handler first, so the cursor it checks is the one that
    // handler set.
    ASSERT_TRUE(desktop);
    int hashes = 0, waitingHashes = 0;
    records::SetHashWaitHandler([&](bool busy) {
        desktop(busy);
        // Only the busy calls are counted; the call that ends the wait just passes through.
        if (!busy) return;
        ++hashes;
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++waitingHashes;
    });
    QPointer<shell::Logog> form = Show(new shell::Logog(*session_));
    ClickRow(form->Lista, 1);
    QTest::keyClicks(form->Txpw, "mixed");
    form->Command1->click();
    EXPECT_TRUE(St().LoggedIn);
    EXPECT_GT(hashes, 0);
    // Every hash ran under the wait cursor, and no override cursor is left once the login ends.
    EXPECT_EQ(waitingHashes, hashes);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The desktop's handler is put back for the tests that follow.
    records::SetHashWaitHandler(desktop);
    Flush();
}

// Every status bar hint fits its bar, and every form has a fixed size with no maximise button.
TEST_F(LoginsTest, EveryHintShowsWholeAndTheFormsAreFixed) {
    WriteUsers("SEGRETO");
    // The own-data form needs a logged-in operator, so slot 2 is made active first.
    St().ActiveUser = 2;
    auto check = [](ui::Form* form, QStatusBar* bar, std::vector<QLineEdit*> boxes) {
        // Pending events are processed, so the bar's new message is laid out before it is
        // measured.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::ShowsWhole(bar)) << bar->currentMessage().toStdString();
        for (QLineEdit* box : boxes) {
            form->SetFocusTo(box);
            QCoreApplication::processEvents();
            EXPECT_TRUE(ui::ShowsWhole(bar)) << bar->currentMessage().toStdString();
        }
        // A fixed dialog: no resizing, no maximising.
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        form->Unload();
    };
    shell::Admin* admin = Show(new shell::Admin(*session_));
    check(admin, admin->StatusBar1, {admin->TX[1], admin->TX[2], admin->TX[3]});
    shell::Operatori* operators = Show(new shell::Operatori(*session_));
    check(operators, operators->StatusBar1, {operators->Tx[1], operators->Tx[2], operators->Tx[3]});
    shell::Operatori2* own = Show(new shell::Operatori2(*session_));
    check(own, own->StatusBar1, {own->tx[1], own->tx[2]});
    // The remaining forms have no status bar, so only their fixed size is checked.
    for (ui::Form* form : std::initializer_list<ui::Form*>{
             Show(new shell::Logog(*session_)), Show(new shell::FrmLogin(*session_)),
             Show(new shell::Logut(*session_)), Show(new shell::FrmAbout(*session_))}) {
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        form->Unload();
    }
    Flush();
}

}  // namespace
