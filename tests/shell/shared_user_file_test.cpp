// The user file shared by desktops: two desktops (two sessions over one drives root) saving in
// turn, a lock held by another process, saves killed outright, links out of the drives root, a
// file-size limit, and files holding what the desktop never writes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "platform/file_replacement.h"
#include "shell/login_forms.h"
#include "shell_env.h"
#include "tests/support/paused_child.h"
#include "ui/ansi_text.h"

namespace {

using ::testing::ElementsAre;
using records::PasswordCase;

constexpr const char* kChanged =
    "Il file c:\\wqorm\\user.dat \xE8 stato cambiato da un'altra postazione dopo la lettura: "
    "questi dati non sono stati memorizzati e il file \xE8 stato riletto. Memorizzare di nuovo "
    "per confermare le modifiche fatte qui.";
// The refusal when nothing typed here is left to save again, and the paragraphs that name an
// operator row holding another operator now.
constexpr const char* kReread =
    "Il file c:\\wqorm\\user.dat \xE8 stato cambiato da un'altra postazione dopo la lettura: "
    "questi dati non sono stati memorizzati e il file \xE8 stato riletto.";
std::string Another(int row, const std::string& was, const std::string& now) {
    return "\n\nIl nome dell'operatore " + std::to_string(row) +
           " \xE8 stato cambiato da un'altra postazione dopo la lettura: era " + was + ", ora \xE8 " +
           now + ".";
}
std::string Deleted(int row, const std::string& was) {
    return "\n\nL'operatore " + std::to_string(row) +
           " \xE8 stato cancellato da un'altra postazione dopo la lettura: era " + was +
           ", ora \xE8 vuoto.";
}
// The paragraph of a refused save that names an operator's boxes that the other desktop changed
// too; lines "\n- box: its text (scritto qui: typed)".
std::string BothChanged(int row, const std::string& name, const std::string& lines) {
    return "\n\nL'operatore " + std::to_string(row) + ", " + name +
           ", \xE8 stato cambiato anche dall'altra postazione: questi campi ora mostrano il suo "
           "valore e quello scritto qui non \xE8 stato memorizzato:" +
           lines;
}
// The box of a login, or of the own data, refused because the row no longer holds the name
// listed or logged in: renamed ("was" and "now") or deleted (no "now").
std::string RowChanged(int row, const std::string& when, const std::string& was,
                       const std::string& now = "") {
    const std::string n = std::to_string(row);
    if (now.empty())
        return "L'operatore " + n + " \xE8 stato cancellato " + when + ": era " + was +
               ", ora \xE8 vuoto.";
    return "Il nome dell'operatore " + n + " \xE8 stato cambiato " + when + ": era " + was +
           ", ora \xE8 " + now + ".";
}
constexpr const char* kSinceListed = "dopo la lettura dell'elenco";
constexpr const char* kHereSinceListed = "in questa postazione dopo la lettura dell'elenco";
constexpr const char* kListShowsTheFile =
    " L'elenco ora mostra gli operatori come sono nel file: scegliere di nuovo l'operatore.";
std::string PasswordChanged(const std::string& whose) {
    return "La password " + whose +
           " \xE8 stata cambiata da un'altra postazione dopo la lettura. Riprovare con la "
           "password nuova.";
}
// Lines "\n- box: text".
std::string NotStored(const std::string& lines) {
    return "\n\nNon sono stati memorizzati questi valori scritti qui:" + lines;
}
constexpr const char* kGaveWay =
    "Un'altra postazione ha creato il file c:\\wqorm\\user.dat durante questo primo avvio: i "
    "valori iniziali non sono stati memorizzati e si usano gli utenti scritti dall'altra "
    "postazione.";
constexpr const char* kGone =
    "Il file c:\\wqorm\\user.dat \xE8 stato cancellato o svuotato dopo la lettura: questi dati "
    "non sono stati memorizzati e il file non \xE8 stato ricreato. Ripristinare il file da una "
    "copia.";
constexpr const char* kBusy =
    "Un'altra postazione sta memorizzando il file c:\\wqorm\\user.dat. Riprova per attendere "
    "che finisca, Annulla per non memorizzare.";

class SharedUserFile : public ShellEnv {
  public:
    void SetUp() override {
        ShellEnv::SetUp();
        acting_ = UseActingMessages();
        MakeDir("c/wqorm");
    }
    void TearDown() override {
        platform::SetFileReplacementHooks({});
        ShellEnv::TearDown();
    }

    // The office's users: Rossi (1, "UnoA", level A) and Bianchi (2, "DueVecchia", level B).
    void WriteUsers() {
        records::RecordFiles files;
        records::UserTable u;
        u.DataPath = "C:\\WQORM";
        u.UserName.fill(std::string(16, ' '));
        u.UserLevel.fill(" ");
        u.UserName[0] = "Admin";
        u.NewPassword[0] = "Capo";
        u.UserName[1] = "Rossi";
        u.NewPassword[1] = "UnoA";
        u.UserLevel[1] = "A";
        u.UserName[2] = "Bianchi";
        u.NewPassword[2] = "DueVecchia";
        u.UserLevel[2] = "B";
        int reply = 0;
        messages_->answers = {platform::kYes};
        ASSERT_TRUE(records::SaveUsers(files, u, reply));
        messages_->shown.clear();
    }

    std::string UserFile() const { return Local("c/wqorm/user.dat"); }

    records::UserTable OnDisk() {
        records::RecordFiles files;
        records::UserTable u;
        records::LoadUsers(files, u);
        return u;
    }

    template <class F>
    static F* Show(F* form) {
        form->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Names in the user file's folder other than the file, its lock and the year file.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Local("c/wqorm"))) {
            const std::string name = entry.path().filename().string();
            if (name != "user.dat" && name != ".user.dat.lock" && name != "anno1.dat")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // In a child of the test: with SIGXFSZ as a program starts and a limit below the user file's
    // size, a desktop starts and saves; exits 0 when the save failed as on a full disk, said so,
    // and left the old file alone.
    [[noreturn]] void SaveUnderLimitAndExit(const std::string& before) {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        Start();
        records::UserTable& users = session_->state.users;
        users.NewPassword[1] = "Limite";
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        const bool saved = records::SaveUsers(session_->files, users, session_->ConfirmReply);
        const std::vector<std::string> expected = {
            "Conferma ", "Errore tipo  60 nel file c:\\wqorm\\user.dat al record  7"};
        const bool kept = ReadBytes(UserFile()) == before && Beside().empty();
        std::_Exit(!saved && Texts() == expected && kept ? 0 : 1);
    }

    // Desk A, in a process of its own: loads the user file, makes its change and saves. "" when
    // it was told that the save went through (its confirmation and no other box).
    std::string OtherDeskSaves(const std::function<void(records::UserTable&)>& change) {
        testsupport::PausedChild desk([&](testsupport::PausedChild&) {
            records::RecordFiles files;
            records::UserTable users;
            records::LoadUsers(files, users);
            change(users);
            messages_->shown.clear();
            messages_->answers = {platform::kYes};
            int reply = 0;
            const bool saved = records::SaveUsers(files, users, reply);
            return saved && Texts() == std::vector<std::string>{"Conferma "} ? 0 : 1;
        });
        return desk.Finish();
    }

    std::shared_ptr<ActingMessages> acting_;
};

// Desk B sets operator 2's password while desk A has the operators' form open; desk A then
// renames operator 1. A's save is refused once with one box, keeps what A typed and takes B's
// change; saved again, the file holds both changes and the old password no longer opens.
TEST_F(SharedUserFile, ASaveNeverUndoesAnotherDesktopsSave) {
    WriteUsers();
    shell::Session deskA(std::make_unique<RecordingLauncher>());
    shell::Session deskB(std::make_unique<RecordingLauncher>());

    QPointer<shell::Operatori> operators = Show(new shell::Operatori(deskA));
    EXPECT_EQ(operators->Tx[1]->text(), "Rossi           ");

    deskB.state.ActiveUser = 2;
    QPointer<shell::Operatori2> own = Show(new shell::Operatori2(deskB));
    QTest::keyClicks(own->tx[2], "DueNuova");
    messages_->answers = {platform::kYes};
    own->Command1->click();
    Flush();
    EXPECT_TRUE(own.isNull());
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    const std::string afterB = ReadBytes(UserFile());

    messages_->shown.clear();
    operators->Tx[1]->setText("Rossini");
    operators->Tx[3]->setText("C");
    messages_->answers = {platform::kYes};
    operators->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", kChanged));
    EXPECT_EQ(messages_->shown[1].style, platform::kOkOnly | platform::kExclamation);
    EXPECT_TRUE(ReadBytes(UserFile()) == afterB) << "desk B's save was overwritten";
    // What desk A typed stays, on the form and in its table; desk B's password is taken.
    EXPECT_EQ(operators->Tx[1]->text(), "Rossini");
    EXPECT_EQ(operators->Tx[3]->text(), "C");
    EXPECT_EQ(deskA.state.users.UserName[1], "Rossini");
    EXPECT_TRUE(records::PasswordMatches(deskA.state.users, 2, "DueNuova", PasswordCase::kExact));

    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    operators->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    const records::UserTable disk = OnDisk();
    EXPECT_EQ(disk.UserName[1], "Rossini         ");
    EXPECT_EQ(disk.UserLevel[1], "C");
    EXPECT_EQ(disk.UserName[2], "Bianchi         ");
    EXPECT_EQ(disk.UserLevel[2], "B");
    struct Login {
        int user;
        const char* typed;
        bool opens;
    };
    for (const Login& l : {Login{2, "DueNuova", true}, Login{2, "DueVecchia", false},
                           Login{1, "UnoA", true}, Login{0, "Capo", true}}) {
        SCOPED_TRACE(l.typed);
        EXPECT_EQ(records::PasswordMatches(disk, l.user, l.typed, PasswordCase::kExact), l.opens);
    }
    operators->Unload();
    Flush();
}

// Desk B renames the supervisor and moves the data while desk A has the general data open; A
// types a new data path. After the refusal A's form shows B's name and A's path, and saving
// again keeps both.
TEST_F(SharedUserFile, RefusedSaveShowsTheFileUnderWhatWasTyped) {
    WriteUsers();
    shell::Session deskA(std::make_unique<RecordingLauncher>());
    shell::Session deskB(std::make_unique<RecordingLauncher>());
    QPointer<shell::Admin> admin = Show(new shell::Admin(deskA));

    // Desk B renames the supervisor and moves the data.
    records::LoadUsers(deskB.files, deskB.state.users);
    deskB.state.users.UserName[0] = "Capufficio";
    deskB.state.users.DataPath = "D:\\DATI";
    messages_->answers = {platform::kYes};
    ASSERT_TRUE(records::SaveUsers(deskB.files, deskB.state.users, deskB.ConfirmReply));

    // Desk A types a new data path only.
    messages_->shown.clear();
    admin->TX[0]->setText("E:\\ARCHIVIO");
    messages_->answers = {platform::kYes};
    admin->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", kChanged));
    Flush();
    ASSERT_FALSE(admin.isNull());
    EXPECT_TRUE(admin->isVisible());
    EXPECT_EQ(admin->TX[0]->text(), "E:\\ARCHIVIO");
    EXPECT_EQ(admin->TX[1]->text().toStdString(), "Capufficio      ");
    EXPECT_FALSE(std::filesystem::exists(Local("c/disco.ute")));

    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    admin->Command1->click();
    Flush();
    EXPECT_TRUE(admin.isNull());
    const records::UserTable disk = OnDisk();
    EXPECT_EQ(disk.DataPath, "E:\\ARCHIVIO");
    EXPECT_EQ(disk.UserName[0], "CAPUFFICIO      ");
    EXPECT_TRUE(records::PasswordMatches(disk, 0, "Capo", PasswordCase::kExact));
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "E:\r\n");
}

// Both supervisors show the operators. Desk A, in a process of its own, stores Anna Neri in the
// first empty row (3) and is told so; desk B then stores Marco Blu in the same row. B's save
// writes nothing; its box names the row, whom it holds now and every value typed for Marco Blu;
// B's form shows Anna Neri; and saving again keeps Anna Neri with her level and password.
TEST_F(SharedUserFile, AnOperatorStoredElsewhereInAnEmptyRowIsNeverOverwritten) {
    WriteUsers();
    shell::Session deskB(std::make_unique<RecordingLauncher>());
    QPointer<shell::Operatori> operators = Show(new shell::Operatori(deskB));
    ASSERT_EQ(OtherDeskSaves([](records::UserTable& u) {
                  u.UserName[3] = "Anna Neri";
                  u.NewPassword[3] = "Anna2024";
                  u.UserLevel[3] = "A";
              }),
              "");
    const std::string afterA = ReadBytes(UserFile());

    operators->Command4->click();
    operators->Command4->click();
    ASSERT_EQ(operators->Text7->text(), "3");
    ASSERT_EQ(operators->Tx[1]->text().trimmed(), "");
    operators->SetFocusTo(operators->Tx[1]);
    QTest::keyClicks(operators->Tx[1], "Marco Blu");
    QTest::keyClicks(operators->Tx[2], "Marco77");
    operators->Opzione[1]->click();
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    operators->Command1->click();
    EXPECT_THAT(
        Texts(),
        ElementsAre("Conferma ", kReread + Another(3, "vuoto", "\"Anna Neri\"") +
                                     NotStored("\n- Nome Operatore: Marco Blu\n- Password: (non "
                                               "mostrata)\n- Livello: B")));
    EXPECT_EQ(messages_->shown[1].style, platform::kOkOnly | platform::kExclamation);
    EXPECT_TRUE(ReadBytes(UserFile()) == afterA) << "desk A's operator was overwritten";
    EXPECT_EQ(operators->Text7->text(), "3");
    EXPECT_EQ(operators->Tx[1]->text(), "Anna Neri       ");
    EXPECT_EQ(operators->Tx[2]->text(), "");
    EXPECT_EQ(operators->Tx[3]->text(), "A");
    EXPECT_TRUE(operators->Opzione[0]->isChecked());

    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    operators->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    const records::UserTable disk = OnDisk();
    EXPECT_EQ(disk.UserName[3], "Anna Neri       ");
    EXPECT_EQ(disk.UserLevel[3], "A");
    EXPECT_TRUE(records::PasswordMatches(disk, 3, "Anna2024", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(disk, 3, "Marco77", PasswordCase::kExact));
    operators->Unload();
    Flush();
}

// Desk A, in a process of its own, renames an operator, deletes one, or stores one in an empty
// row where desk B then types only a password. B, which also changed operator 1's level, saves:
// nothing is written; the box names the row and what B typed there, and asks to save again for
// the level; B's form shows the row as A left it. Saved again, the row stays as A left it and
// operator 1 takes B's level.
TEST_F(SharedUserFile, ARowRenamedDeletedOrFilledElsewhereTakesNothingTyped) {
    struct Typed {
        const char* name;  // nullptr: left as it was
        const char* password;
        const char* level;
    };
    struct Case {
        const char* what;
        int row;
        std::function<void(records::UserTable&)> elsewhere;
        Typed typed;
        std::string note;
        std::string name, level, password;  // the row as A left it
    };
    const Case cases[] = {
        {"renamed",
         2,
         [](records::UserTable& u) {
             u.UserName[2] = "Verdi";
             u.NewPassword[2] = "VerdiPw";
             u.UserLevel[2] = "C";
         },
         {nullptr, "Mia", "A"},
         Another(2, "\"Bianchi\"", "\"Verdi\"") +
             NotStored("\n- Password: (non mostrata)\n- Livello: A"),
         "Verdi           ",
         "C",
         "VerdiPw"},
        {"deleted",
         2,
         [](records::UserTable& u) {
             u.UserName[2] = " ";
             u.NewPassword[2] = "";
             u.UserLevel[2] = " ";
         },
         {"Bianchini", nullptr, "A"},
         Deleted(2, "\"Bianchi\"") + NotStored("\n- Nome Operatore: Bianchini\n- Livello: A"),
         "                ",
         " ",
         ""},
        {"filled while empty",
         4,
         [](records::UserTable& u) {
             u.UserName[4] = "Gialli";
             u.NewPassword[4] = "GialliPw";
             u.UserLevel[4] = "B";
         },
         {nullptr, "Quattro", nullptr},
         Another(4, "vuoto", "\"Gialli\"") + NotStored("\n- Password: (non mostrata)"),
         "Gialli          ",
         "B",
         "GialliPw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        shell::Session deskB(std::make_unique<RecordingLauncher>());
        QPointer<shell::Operatori> operators = Show(new shell::Operatori(deskB));
        operators->Opzione[2]->click();  // operator 1: level C
        ASSERT_EQ(OtherDeskSaves(c.elsewhere), "");
        const std::string afterA = ReadBytes(UserFile());

        operators->ShowOperator(c.row);
        if (c.typed.name) operators->Tx[1]->setText(c.typed.name);
        if (c.typed.password) QTest::keyClicks(operators->Tx[2], c.typed.password);
        if (c.typed.level) operators->Tx[3]->setText(c.typed.level);
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        operators->Command1->click();
        EXPECT_THAT(Texts(), ElementsAre("Conferma ", kChanged + c.note));
        EXPECT_TRUE(ReadBytes(UserFile()) == afterA) << "desk A's change was overwritten";
        EXPECT_EQ(ui::ToAnsi(operators->Tx[1]->text()), c.name);
        EXPECT_EQ(operators->Tx[2]->text(), "");
        EXPECT_EQ(ui::ToAnsi(operators->Tx[3]->text()), c.level);

        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        operators->Command1->click();
        EXPECT_THAT(Texts(), ElementsAre("Conferma "));
        const records::UserTable disk = OnDisk();
        EXPECT_EQ(disk.UserName[c.row], c.name);
        EXPECT_EQ(disk.UserLevel[c.row], c.level);
        EXPECT_EQ(records::HasPassword(disk, c.row), !c.password.empty());
        if (!c.password.empty()) {
            EXPECT_TRUE(records::PasswordMatches(disk, c.row, c.password, PasswordCase::kExact));
        }
        if (c.typed.password) {
            EXPECT_FALSE(
                records::PasswordMatches(disk, c.row, c.typed.password, PasswordCase::kExact));
        }
        EXPECT_EQ(disk.UserLevel[1], "C");
        EXPECT_TRUE(records::PasswordMatches(disk, 1, "UnoA", PasswordCase::kExact));
        operators->Unload();
        Flush();
    }
}

// Desk B deletes operator 2 after desk A, in a process of its own, gave the row to Verdi: the
// deletion writes nothing, the box names the emptied values, and Verdi stays.
TEST_F(SharedUserFile, ADeletionNeverDeletesTheOperatorStoredElsewhere) {
    WriteUsers();
    shell::Session deskB(std::make_unique<RecordingLauncher>());
    QPointer<shell::Operatori> operators = Show(new shell::Operatori(deskB));
    operators->ShowOperator(2);
    ASSERT_EQ(OtherDeskSaves([](records::UserTable& u) {
                  u.UserName[2] = "Verdi";
                  u.NewPassword[2] = "VerdiPw";
                  u.UserLevel[2] = "C";
              }),
              "");
    const std::string afterA = ReadBytes(UserFile());
    messages_->shown.clear();
    messages_->answers = {platform::kYes, platform::kYes};
    operators->Command5->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", "Conferma ",
                                     kReread + Another(2, "\"Bianchi\"", "\"Verdi\"") +
                                         NotStored("\n- Nome Operatore: (vuoto)\n- Password: "
                                                   "(vuoto)\n- Livello: (vuoto)")));
    EXPECT_TRUE(ReadBytes(UserFile()) == afterA);
    EXPECT_EQ(operators->Tx[1]->text(), "Verdi           ");
    EXPECT_EQ(operators->Tx[3]->text(), "C");
    const records::UserTable disk = OnDisk();
    EXPECT_TRUE(records::PasswordMatches(disk, 2, "VerdiPw", PasswordCase::kExact));
    operators->Unload();
    Flush();
}

// An operator changes their own data while desk A, in a process of its own, gives their row to
// another operator. The save writes nothing, names what was typed, and the form closes: it no
// longer holds the data of the operator who logged in.
TEST_F(SharedUserFile, OwnDataOfARowGivenToAnotherOperatorCloses) {
    WriteUsers();
    shell::Session desk(std::make_unique<RecordingLauncher>());
    desk.state.ActiveUser = 2;
    QPointer<shell::Operatori2> own = Show(new shell::Operatori2(desk));
    ASSERT_EQ(OtherDeskSaves([](records::UserTable& u) {
                  u.UserName[2] = "Verdi";
                  u.NewPassword[2] = "VerdiPw";
              }),
              "");
    const std::string afterA = ReadBytes(UserFile());
    own->tx[1]->setText("Bianchi Rosa");
    QTest::keyClicks(own->tx[2], "Mia");
    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    own->Command1->click();
    EXPECT_THAT(Texts(),
                ElementsAre("Conferma ", kReread + Another(2, "\"Bianchi\"", "\"Verdi\"") +
                                             NotStored("\n- Nome Operatore: Bianchi Rosa\n- "
                                                       "Password: (non mostrata)")));
    Flush();
    EXPECT_TRUE(own.isNull());
    EXPECT_TRUE(ReadBytes(UserFile()) == afterA);
    EXPECT_EQ(desk.state.users.UserName[2], "Verdi           ");
    EXPECT_FALSE(desk.state.users.NewPassword[2].has_value());
}

// Desk B opens the operator login once and closes it; desk A, in a process of its own, then
// deletes operator 2, gives the row to another operator or resets her password, and is told that
// it saved. On desk B her old password, checked against the file as it is now, opens nothing and
// a box says why; the list then shows the row as the file holds it, and whoever holds the row
// now logs in with the password stored now.
TEST_F(SharedUserFile, AnOperatorLoginChecksTheRowAsTheFileHoldsItNow) {
    struct Case {
        const char* what;
        std::function<void(records::UserTable&)> elsewhere;
        std::string box;
        const char* listedNow;    // row 2 of the list after the refusal
        const char* passwordNow;  // logs in on row 2 afterwards; nullptr: nobody does
    };
    const Case cases[] = {
        {"deleted",
         [](records::UserTable& u) {
             u.UserName[2] = " ";
             u.NewPassword[2] = "";
             u.UserLevel[2] = " ";
         },
         RowChanged(2, kSinceListed, "\"Bianchi\"") + kListShowsTheFile,
         "                ", nullptr},
        {"renamed",
         [](records::UserTable& u) {
             u.UserName[2] = "Marta Gialli";
             u.NewPassword[2] = "MartaPw";
         },
         RowChanged(2, kSinceListed, "\"Bianchi\"", "\"Marta Gialli\"") +
             kListShowsTheFile,
         "Marta Gialli    ", "MartaPw"},
        {"password reset", [](records::UserTable& u) { u.NewPassword[2] = "Azzerata"; },
         PasswordChanged("dell'operatore 2"), "Bianchi         ", "Azzerata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        shell::Session deskB(std::make_unique<RecordingLauncher>());
        QPointer<shell::Logut> login = Show(new shell::Logut(deskB));
        int ownData = 0;
        login->onLoggedIn = [&] { ++ownData; };
        login->Command2->click();
        ASSERT_FALSE(login->isVisible());
        ASSERT_EQ(OtherDeskSaves(c.elsewhere), "");
        const std::string afterA = ReadBytes(UserFile());

        messages_->shown.clear();
        login->ShowModeless();
        EXPECT_EQ(ui::ToAnsi(login->Lista->item(1)->text()), "Bianchi         ");
        login->Lista->setCurrentRow(1);
        QTest::keyClicks(login->Txpw, "DueVecchia");
        login->Command1->click();
        EXPECT_THAT(Texts(), ElementsAre(c.box));
        EXPECT_EQ(messages_->shown[0].title, "Accesso");
        EXPECT_EQ(messages_->shown[0].icon(), platform::kCritical);
        EXPECT_FALSE(deskB.state.LoggedIn);
        EXPECT_EQ(deskB.state.ActiveUser, 0);
        EXPECT_EQ(ownData, 0);
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(ui::ToAnsi(login->Lista->item(1)->text()), c.listedNow);
        EXPECT_TRUE(ReadBytes(UserFile()) == afterA);

        if (c.passwordNow) {
            messages_->shown.clear();
            login->Lista->setCurrentRow(1);
            login->Txpw->setText(c.passwordNow);
            login->Command1->click();
            EXPECT_THAT(Texts(), ElementsAre());
            EXPECT_TRUE(deskB.state.LoggedIn);
            EXPECT_EQ(deskB.state.ActiveUser, 2);
            EXPECT_EQ(ownData, 1);
            EXPECT_EQ(login->LoggedInName(), c.listedNow);
        }
        login->Unload();
        Flush();
    }
}

// The operator login keeps the list of its first opening, so a row whose name changed since is
// refused with a box that says what changed. It says that this desk changed it only where this
// desk's own saves took the row from the name listed to the name in the file: an operator who
// renamed herself (once or twice), or one the supervisor deleted here. A change elsewhere on the
// way, or a change here made before the list was read, leaves the desk unnamed.
TEST_F(SharedUserFile, ALoginRefusedOnARowChangedHereSaysThatThisDeskChangedIt) {
    shell::Session* desk = nullptr;
    const auto renameHerself = [&](const char* name) {
        desk->state.ActiveUser = 2;
        QPointer<shell::Operatori2> own = new shell::Operatori2(*desk);
        own->loginName = OnDisk().UserName[2];
        Show(own.data());
        own->tx[1]->setText(name);
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        own->Command1->click();
        EXPECT_THAT(Texts(), ElementsAre("Conferma ")) << name;
        Flush();
    };
    const auto bySupervisor = [&](const std::function<void(shell::Operatori&)>& change) {
        QPointer<shell::Operatori> operators = Show(new shell::Operatori(*desk));
        operators->ShowOperator(2);
        messages_->shown.clear();
        change(*operators);
        EXPECT_THAT(Texts(), ::testing::Each("Conferma "));
        operators->Unload();
        Flush();
    };
    const auto renameElsewhere = [&](const char* name) {
        ASSERT_EQ(OtherDeskSaves([name](records::UserTable& u) { u.UserName[2] = name; }), "");
    };
    struct Case {
        const char* what;
        std::function<void()> beforeList;
        std::function<void()> afterList;
        std::string box;
    };
    const Case cases[] = {
        {"renamed herself", [] {}, [&] { renameHerself("Bianca"); },
         RowChanged(2, kHereSinceListed, "\"Bianchi\"", "\"Bianca\"")},
        {"renamed herself twice", [] {},
         [&] {
             renameHerself("Bianca");
             renameHerself("Bea");
         },
         RowChanged(2, kHereSinceListed, "\"Bianchi\"", "\"Bea\"")},
        {"deleted by the supervisor here", [] {},
         [&] {
             bySupervisor([&](shell::Operatori& form) {
                 messages_->answers = {platform::kYes, platform::kYes};
                 form.Command5->click();
             });
         },
         RowChanged(2, kHereSinceListed, "\"Bianchi\"")},
        {"renamed here, then elsewhere", [] {},
         [&] {
             renameHerself("Bianca");
             renameElsewhere("Bice");
         },
         RowChanged(2, kSinceListed, "\"Bianchi\"", "\"Bice\"")},
        {"renamed elsewhere, then here by the supervisor", [] {},
         [&] {
             renameElsewhere("Bice");
             bySupervisor([&](shell::Operatori& form) {
                 form.Tx[1]->setText("Bianca");
                 messages_->answers = {platform::kYes};
                 form.Command1->click();
             });
         },
         RowChanged(2, kSinceListed, "\"Bianchi\"", "\"Bianca\"")},
        {"renamed here before the list was read, then back and again elsewhere",
         [&] {
             renameHerself("Bianca");
             renameElsewhere("Bianchi");
         },
         [&] { renameElsewhere("Bianca"); },
         RowChanged(2, kSinceListed, "\"Bianchi\"", "\"Bianca\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        shell::Session session(std::make_unique<RecordingLauncher>());
        desk = &session;
        c.beforeList();
        QPointer<shell::Logut> login = Show(new shell::Logut(session));
        login->Command2->click();
        c.afterList();

        messages_->shown.clear();
        login->ShowModeless();
        ASSERT_EQ(ui::ToAnsi(login->Lista->item(1)->text()), "Bianchi         ");
        login->Lista->setCurrentRow(1);
        QTest::keyClicks(login->Txpw, "DueVecchia");
        login->Command1->click();
        EXPECT_THAT(Texts(), ElementsAre(c.box + kListShowsTheFile));
        EXPECT_FALSE(session.state.LoggedIn);
        EXPECT_EQ(ui::ToAnsi(login->Lista->item(1)->text()), OnDisk().UserName[2]);
        login->Unload();
        Flush();
    }
}

// The own data open only on the row of the operator who logged in: a row emptied or given to
// another operator between the login and the opening shows a box and opens nothing.
TEST_F(SharedUserFile, OwnDataNeverOpensOnAnEmptyRowOrAnotherOperators) {
    struct Case {
        const char* what;
        std::function<void(records::UserTable&)> elsewhere;
        const char* loginName;
        std::string box;
    };
    const Case cases[] = {
        {"renamed", [](records::UserTable& u) { u.UserName[2] = "Verdi"; }, "Bianchi         ",
         RowChanged(2, "dopo l'accesso", "\"Bianchi\"", "\"Verdi\"")},
        {"deleted", [](records::UserTable& u) { u.UserName[2] = " "; }, "Bianchi         ",
         RowChanged(2, "dopo l'accesso", "\"Bianchi\"")},
        {"empty, opened without a login", [](records::UserTable& u) { u.UserName[2] = " "; }, "",
         "L'operatore 2 \xE8 vuoto nel file c:\\wqorm\\user.dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        ASSERT_EQ(OtherDeskSaves(c.elsewhere), "");
        shell::Session desk(std::make_unique<RecordingLauncher>());
        desk.state.ActiveUser = 2;
        QPointer<shell::Operatori2> own = new shell::Operatori2(desk);
        own->loginName = c.loginName;
        messages_->shown.clear();
        own->ShowModeless();
        EXPECT_THAT(Texts(), ElementsAre(c.box + " I dati utente non sono stati aperti."));
        EXPECT_EQ(messages_->shown[0].icon(), platform::kCritical);
        Flush();
        EXPECT_TRUE(own.isNull());
    }
}

// Desk B opens the supervisor login and cancels it; desk A then changes the supervisor's
// password. On B the old password opens nothing, with a box that says why; the new one and the
// master password open the general data. A file that is unusable now lets nobody in, not with
// the master password either.
TEST_F(SharedUserFile, TheSupervisorLoginChecksThePasswordAsTheFileHoldsItNow) {
    WriteUsers();
    shell::Session deskB(std::make_unique<RecordingLauncher>());
    QPointer<shell::FrmLogin> login = Show(new shell::FrmLogin(deskB));
    int opened = 0;
    login->onLoggedIn = [&] { ++opened; };
    login->cmdCancel->click();
    ASSERT_EQ(OtherDeskSaves([](records::UserTable& u) { u.NewPassword[0] = "Nuovo"; }), "");
    const std::string good = ReadBytes(UserFile());

    struct Case {
        const char* typed;
        bool damaged;
        std::vector<std::string> boxes;
    };
    const std::string damagedReport =
        "Il file c:\\wqorm\\user.dat \xE8 danneggiato: il primo record non contiene gli utenti. "
        "Nessun accesso \xE8 possibile: ripristinarlo da una copia.";
    const Case cases[] = {
        {"capo", false, {PasswordChanged("del supervisore")}},
        {"sbagliata", false, {"Password non valida. Riprovare."}},
        {"nuovo", false, {}},
        {"qormveltx", false, {}},
        {"nuovo", true, {damagedReport}},
        {"qormveltx", true, {damagedReport}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.damaged ? " on a damaged file" : ""));
        std::string bytes = good;
        if (c.damaged) bytes[2] = '\x01';
        std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << bytes;
        if (login.isNull()) {
            login = new shell::FrmLogin(deskB);
            login->onLoggedIn = [&] { ++opened; };
        }
        Show(login.data());
        messages_->shown.clear();
        opened = 0;
        deskB.state.LoggedIn = false;
        login->txtPassword->setText(c.typed);
        login->Command1->click();
        EXPECT_EQ(Texts(), c.boxes);
        EXPECT_EQ(opened, c.boxes.empty() ? 1 : 0);
        EXPECT_EQ(deskB.state.LoggedIn, c.boxes.empty());
        EXPECT_TRUE(ReadBytes(UserFile()) == bytes);
        Flush();
    }
    if (!login.isNull()) login->Unload();
    Flush();
}

// Both desks change operator 2: desk A, in a process of its own, her password and level; desk B
// in the operators' form or in her own data. Where both changed the same box, B's save writes
// nothing, its box names the operator and that box, and the form shows A's value; saved again,
// A's values stand. A box that only B changed is kept and stored at the second save.
TEST_F(SharedUserFile, ABoxThatBothDesksChangedKeepsTheOtherDesksValue) {
    struct Case {
        const char* what;
        bool ownData;  // B edits in the operator's own data, else in the operators' form
        const char* typedPassword;
        const char* typedLevel;  // nullptr: left as it was
        std::function<void(records::UserTable&)> elsewhere;
        std::string box;
        const char* passwordAfter;
        const char* levelAfter;
    };
    const Case cases[] = {
        {"password and level in the operators' form", false, "DiB", "A",
         [](records::UserTable& u) {
             u.NewPassword[2] = "DiA";
             u.UserLevel[2] = "C";
         },
         kReread + BothChanged(2, "\"Bianchi\"",
                               "\n- Password: cambiata in tutte e due le postazioni\n- "
                               "Livello: C (scritto qui: A)"),
         "DiA", "C"},
        {"password in the own data", true, "DiB", nullptr,
         [](records::UserTable& u) { u.NewPassword[2] = "DiA"; },
         kReread + BothChanged(2, "\"Bianchi\"",
                               "\n- Password: cambiata in tutte e due le postazioni"),
         "DiA", "B"},
        {"password elsewhere, level here", false, nullptr, "A",
         [](records::UserTable& u) { u.NewPassword[2] = "DiA"; }, kChanged, "DiA", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        shell::Session deskB(std::make_unique<RecordingLauncher>());
        QPointer<ui::Form> form;
        QLineEdit* passwordBox = nullptr;
        QLineEdit* levelBox = nullptr;
        if (c.ownData) {
            deskB.state.ActiveUser = 2;
            auto* own = Show(new shell::Operatori2(deskB));
            form = own;
            passwordBox = own->tx[2];
        } else {
            auto* operators = Show(new shell::Operatori(deskB));
            operators->ShowOperator(2);
            form = operators;
            passwordBox = operators->Tx[2];
            levelBox = operators->Tx[3];
        }
        ASSERT_EQ(OtherDeskSaves(c.elsewhere), "");
        const std::string afterA = ReadBytes(UserFile());
        if (c.typedPassword) QTest::keyClicks(passwordBox, c.typedPassword);
        if (c.typedLevel) levelBox->setText(c.typedLevel);
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        QTest::keyClick(passwordBox, Qt::Key_F9);
        EXPECT_THAT(Texts(), ElementsAre("Conferma ", c.box));
        EXPECT_TRUE(ReadBytes(UserFile()) == afterA) << "desk A's change was overwritten";
        Flush();
        ASSERT_FALSE(form.isNull());
        ASSERT_TRUE(form->isVisible());
        // A password typed here that A changed too is dropped: the box shows A's, empty.
        EXPECT_EQ(passwordBox->text(), "");
        if (levelBox) {
            EXPECT_EQ(levelBox->text().toStdString(), c.levelAfter);
        }

        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        QTest::keyClick(passwordBox, Qt::Key_F9);
        EXPECT_THAT(Texts(), ElementsAre("Conferma "));
        const records::UserTable disk = OnDisk();
        EXPECT_TRUE(records::PasswordMatches(disk, 2, c.passwordAfter, PasswordCase::kExact));
        EXPECT_EQ(disk.UserLevel[2], c.levelAfter);
        EXPECT_EQ(disk.UserName[2], "Bianchi         ");
        if (!form.isNull()) form->Unload();
        Flush();
    }
}

// Two first starts at once: desk B writes its users while desk A asks to confirm its defaults.
// Desk A writes nothing over them, says so once (without asking to save again: there is nothing
// of A's to save), and takes them.
TEST_F(SharedUserFile, FirstStartGivesWayToUsersWrittenMeanwhile) {
    std::unique_ptr<shell::Session> deskB;
    std::unique_ptr<shell::MainWindow> windowB;
    std::string afterB;
    acting_->answers = {platform::kYes, platform::kYes};
    acting_->onShow = [&](const platform::MessageBox& box) {
        ASSERT_EQ(box.title, "Modifica dei dati");
        deskB = std::make_unique<shell::Session>(std::make_unique<RecordingLauncher>());
        windowB = std::make_unique<shell::MainWindow>(*deskB);
        windowB->Load();
        deskB->state.users.UserName[3] = "Verdi";
        deskB->state.users.NewPassword[3] = "Tre";
        messages_->answers.push_front(platform::kYes);
        ASSERT_TRUE(records::SaveUsers(deskB->files, deskB->state.users, deskB->ConfirmReply));
        afterB = ReadBytes(UserFile());
    };
    Start();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", "Conferma ", "Conferma ", kGaveWay));
    EXPECT_TRUE(ReadBytes(UserFile()) == afterB) << "desk B's users were overwritten";
    EXPECT_EQ(session_->state.users.UserName[3], "Verdi           ");
    EXPECT_TRUE(records::PasswordMatches(session_->state.users, 3, "Tre", PasswordCase::kExact));
    EXPECT_FALSE(session_->state.users.damaged);
    windowB.reset();
    deskB.reset();
}

// Someone deletes the hidden lock file while desk A's save holds it, and desk B saves at once:
// B, which no longer waits for A, is told "saved", so A must not overwrite B's change. A finds
// out (its lock is no longer the file at that name, or the file it replaces is not the one it
// read), writes nothing, says so once and keeps what it typed; saving again keeps both.
TEST_F(SharedUserFile, ADeletedLockFileLosesNoDesktopsChange) {
    struct Case {
        const char* when;
        std::function<void(platform::FileReplacementHooks&, std::function<void()>)> pace;
    };
    const Case cases[] = {
        {"while A writes its new file",
         [](platform::FileReplacementHooks& h, std::function<void()> act) {
             h.appended = [act](const std::string&, std::size_t) { act(); };
         }},
        {"after A's last look at its lock, just before its rename",
         [](platform::FileReplacementHooks& h, std::function<void()> act) {
             h.renaming = [act](const std::string&) { act(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        WriteUsers();
        shell::Session deskA(std::make_unique<RecordingLauncher>());
        shell::Session deskB(std::make_unique<RecordingLauncher>());
        records::LoadUsers(deskA.files, deskA.state.users);
        records::LoadUsers(deskB.files, deskB.state.users);
        deskA.state.users.UserName[1] = "Rossini";
        deskB.state.users.UserName[3] = "Verdi";
        deskB.state.users.NewPassword[3] = "Tre";

        bool bSaved = false;
        std::string afterB;
        bool once = true;
        platform::FileReplacementHooks hooks;
        c.pace(hooks, [&] {
            if (!once) return;
            once = false;
            ASSERT_TRUE(std::filesystem::remove(Local("c/wqorm/.user.dat.lock")));
            bSaved = records::SaveUsers(deskB.files, deskB.state.users, deskB.ConfirmReply);
            afterB = ReadBytes(UserFile());
        });
        platform::SetFileReplacementHooks(hooks);
        messages_->shown.clear();
        messages_->answers = {platform::kYes, platform::kYes};
        const bool aSaved = records::SaveUsers(deskA.files, deskA.state.users, deskA.ConfirmReply);
        platform::SetFileReplacementHooks({});

        EXPECT_TRUE(bSaved);
        EXPECT_FALSE(aSaved) << "A overwrote B's save";
        EXPECT_THAT(Texts(), ElementsAre("Conferma ", "Conferma ", kChanged));
        EXPECT_TRUE(ReadBytes(UserFile()) == afterB) << "desk B's save was overwritten";
        EXPECT_EQ(deskA.state.users.UserName[1], "Rossini");
        EXPECT_EQ(deskA.state.users.UserName[3], "Verdi           ");

        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        EXPECT_TRUE(records::SaveUsers(deskA.files, deskA.state.users, deskA.ConfirmReply));
        const records::UserTable disk = OnDisk();
        EXPECT_EQ(disk.UserName[1], "Rossini         ");
        EXPECT_EQ(disk.UserName[3], "Verdi           ");
        EXPECT_TRUE(records::PasswordMatches(disk, 3, "Tre", PasswordCase::kExact));
        EXPECT_TRUE(Beside().empty());
    }
}

// Desk A, in a process of its own, stops just before its rename, after its last look at its lock;
// someone deletes the lock file and desk B saves. On a file system with an atomic exchange and on
// one without rename flags, B's save stands and A is told that its save was refused, not that
// it was saved; saved again, A's save keeps B's change.
TEST_F(SharedUserFile, InAnotherProcessADeletedLockFileLosesNoDesktopsChange) {
    for (const bool withoutFlags : {false, true}) {
        SCOPED_TRACE(withoutFlags ? "without rename flags" : "with an atomic exchange");
        WriteUsers();
        testsupport::PausedChild deskA([&](testsupport::PausedChild& self) {
            bool first = true;
            platform::FileReplacementHooks hooks;
            hooks.withoutRenameFlags = withoutFlags;
            hooks.renaming = [&](const std::string&) {
                if (std::exchange(first, false)) self.Pause();
            };
            platform::SetFileReplacementHooks(hooks);
            records::RecordFiles files;
            records::UserTable users;
            int reply = 0;
            records::LoadUsers(files, users);
            users.UserName[1] = "Rossini";
            messages_->shown.clear();
            messages_->answers = {platform::kYes, platform::kYes};
            const bool firstSaved = records::SaveUsers(files, users, reply);
            const bool told = Texts() == std::vector<std::string>{"Conferma ", kChanged};
            const bool savedAgain = records::SaveUsers(files, users, reply);
            return firstSaved ? 4 : !told ? 5 : !savedAgain ? 6 : 0;
        });
        ASSERT_TRUE(deskA.WaitForPause()) << "desk A never reached its rename";
        ASSERT_TRUE(std::filesystem::remove(Local("c/wqorm/.user.dat.lock")));
        platform::FileReplacementHooks hooks;
        hooks.withoutRenameFlags = withoutFlags;
        platform::SetFileReplacementHooks(hooks);
        records::RecordFiles files;
        records::UserTable deskB;
        records::LoadUsers(files, deskB);
        deskB.UserName[3] = "Verdi";
        deskB.NewPassword[3] = "Tre";
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        int reply = 0;
        EXPECT_TRUE(records::SaveUsers(files, deskB, reply));
        // 4: A was told "saved" over B's change; 5: A was not told what happened.
        EXPECT_EQ(deskA.Finish(), "");
        platform::SetFileReplacementHooks({});
        const records::UserTable disk = OnDisk();
        EXPECT_EQ(disk.UserName[1], "Rossini         ");
        EXPECT_EQ(disk.UserName[3], "Verdi           ");
        EXPECT_TRUE(records::PasswordMatches(disk, 3, "Tre", PasswordCase::kExact));
        EXPECT_TRUE(Beside().empty()) << ::testing::PrintToString(Beside());
    }
}

// Loads of a missing user file create it while another process keeps swapping the file's folder
// for a link out of the drives root and back: the file is only ever created in the folder inside
// the drives root.
TEST_F(SharedUserFile, ALoadCreatesTheMissingUserFileOnlyInsideTheDrivesRoot) {
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    const std::string folder = Local("c/wqorm"), moved = Local("c/wqorm-vera");
    // The folder itself, whatever its name at the moment.
    const int real = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(real, 0);
    records::RecordFiles files;
    records::UserTable users;

    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        ::close(stop[1]);
        ::alarm(60);
        pollfd stopped{stop[0], POLLIN, 0};
        while (::poll(&stopped, 1, 0) == 0) {
            if (::rename(folder.c_str(), moved.c_str()) != 0 ||
                ::symlink(outside.c_str(), folder.c_str()) != 0 || ::unlink(folder.c_str()) != 0 ||
                ::rename(moved.c_str(), folder.c_str()) != 0)
                ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(stop[0]);
    for (int load = 0; load < 300; ++load) {
        ::unlinkat(real, "user.dat", 0);
        messages_->shown.clear();
        records::LoadUsers(files, users);
    }
    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
    ::close(real);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(std::filesystem::is_empty(outside))
        << std::filesystem::directory_iterator(outside)->path();
}

// The user file's folder is swapped for a link out of the drives root while a save runs: before
// the save opens the folder the save is refused; after it (while it waits for the lock) the save
// goes on in the folder it opened. Nothing is ever written outside the drives root.
TEST_F(SharedUserFile, AFolderSwappedForALinkDuringASaveWritesNothingOutside) {
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    const std::string folder = Local("c/wqorm"), moved = Local("c/wqorm-vera");
    const auto swap = [&] {
        std::filesystem::rename(folder, moved);
        std::filesystem::create_directory_symlink(outside, folder);
    };
    struct Case {
        const char* when;
        bool saved;  // in the folder first opened
    };
    for (const Case c : {Case{"before the folder is opened", false},
                         Case{"while the save waits for the lock", true}}) {
        SCOPED_TRACE(c.when);
        WriteUsers();
        shell::Session desk(std::make_unique<RecordingLauncher>());
        records::LoadUsers(desk.files, desk.state.users);
        desk.state.users.UserName[1] = "Fuori";
        const std::string lockPath = folder + "/.user.dat.lock";
        std::optional<HeldLock> held;
        platform::FileReplacementHooks hooks;
        if (c.saved) {
            // The test holds the lock; the save waits for it, and meanwhile the folder goes.
            held.emplace(lockPath);
            hooks.waiting = [&](const std::string&) {
                swap();
                held->Release();
            };
        } else {
            hooks.folderOpening = [&](const std::string&) { swap(); };
        }
        platform::SetFileReplacementHooks(hooks);
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        const bool saved = records::SaveUsers(desk.files, desk.state.users, desk.ConfirmReply);
        platform::SetFileReplacementHooks({});
        EXPECT_TRUE(std::filesystem::is_empty(outside))
            << std::filesystem::directory_iterator(outside)->path();
        EXPECT_EQ(saved, c.saved);
        if (c.saved) {
            EXPECT_THAT(Texts(), ElementsAre("Conferma "));
        } else {
            EXPECT_THAT(Texts(), ElementsAre("Conferma ",
                                             "Errore tipo  64 nell'apertura del file "
                                             "c:\\wqorm\\user.dat"));
        }
        std::filesystem::remove(folder);
        std::filesystem::rename(moved, folder);
        EXPECT_EQ(OnDisk().UserName[1], c.saved ? "Fuori           " : "Rossi           ");
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            std::filesystem::remove_all(entry.path());
    }
}

// The user file is deleted, or emptied, while desk A has the operators' form open. A save is
// refused with one box that says so, and so is the next: nothing writes a user file without a
// supervisor or passwords, and the form keeps what was typed.
TEST_F(SharedUserFile, AUserFileDeletedOrEmptiedMeanwhileIsNeverWrittenAgain) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
        {"emptied", [](const std::string& path) { std::ofstream(path, std::ios::trunc); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        shell::Session desk(std::make_unique<RecordingLauncher>());
        QPointer<shell::Operatori> operators = Show(new shell::Operatori(desk));
        c.make(UserFile());
        const std::string left = c.what == std::string("deleted") ? "absent" : "";
        operators->Tx[1]->setText("Rossini");
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            messages_->shown.clear();
            messages_->answers = {platform::kYes};
            operators->Command1->click();
            EXPECT_THAT(Texts(), ElementsAre("Conferma ", kGone));
            EXPECT_EQ(std::filesystem::exists(UserFile()) ? ReadBytes(UserFile()) : "absent", left);
            EXPECT_EQ(operators->Tx[1]->text(), "Rossini");
            EXPECT_EQ(desk.state.users.UserName[0], "Admin           ");
            EXPECT_TRUE(
                records::PasswordMatches(desk.state.users, 0, "Capo", PasswordCase::kExact));
        }
        operators->Unload();
        Flush();
    }
}

// Another process holds the lock and does not let go: the save says so and lets the operator
// give up (the form stays with what was typed) or wait (the save goes through once the lock is
// free).
TEST_F(SharedUserFile, ALockHeldElsewhereAsksToWaitOrGiveUp) {
    WriteUsers();
    platform::FileReplacementHooks hooks;
    hooks.lockGrace = std::chrono::milliseconds(0);
    platform::SetFileReplacementHooks(hooks);
    // The other process takes the lock, says so, and lets go when the pipe closes (or, should a
    // save never ask, when its alarm ends it).
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string lockPath = Local("c/wqorm/.user.dat.lock");
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(lockPath.c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        ::alarm(30);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(3);
        while (::read(release[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    const std::string before = ReadBytes(UserFile());

    shell::Session desk(std::make_unique<RecordingLauncher>());
    desk.state.ActiveUser = 2;
    QPointer<shell::Operatori2> own = Show(new shell::Operatori2(desk));
    QTest::keyClicks(own->tx[2], "Attesa");
    messages_->answers = {platform::kYes, platform::kCancel};
    own->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", kBusy));
    EXPECT_EQ(messages_->shown[1].style, platform::kRetryCancel | platform::kExclamation);
    Flush();
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own->tx[2]->text(), "Attesa");
    EXPECT_TRUE(ReadBytes(UserFile()) == before);
    EXPECT_TRUE(Beside().empty());

    // Waiting: the other process lets go while the box is up.
    messages_->shown.clear();
    messages_->answers = {platform::kYes, platform::kRetry};
    std::function<void(const platform::MessageBox&)> letGo = [&](const platform::MessageBox& box) {
        if (box.text != kBusy) {
            acting_->onShow = letGo;  // not yet: the confirmation comes first
            return;
        }
        ::close(release[1]);
        int status = 0;
        waitpid(holder, &status, 0);
    };
    acting_->onShow = letGo;
    own->Command1->click();
    EXPECT_THAT(Texts(), ElementsAre("Conferma ", kBusy));
    Flush();
    EXPECT_TRUE(own.isNull());
    EXPECT_TRUE(records::PasswordMatches(OnDisk(), 2, "Attesa", PasswordCase::kExact));
}

// A save killed outright (kill -9) in the middle leaves its temporary file beside the old user
// file; the next start of the desktop removes it, but never one that a running save still holds
// (as every save holds its own), whatever process id the names carry.
TEST_F(SharedUserFile, NextStartRemovesWhatAKilledSaveLeft) {
    WriteUsers();
    const std::string before = ReadBytes(UserFile());
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        platform::FileReplacementHooks hooks;
        hooks.appended = [](const std::string&, std::size_t written) {
            if (written == 3 * 600) ::raise(SIGKILL);
        };
        platform::SetFileReplacementHooks(hooks);
        records::RecordFiles files;
        records::UserTable u;
        records::LoadUsers(files, u);
        u.NewPassword[1] = "Persa";
        int reply = 0;
        records::SaveUsers(files, u, reply);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const auto left = Beside();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".user.dat." + std::to_string(killed) + "-", 0), 0u) << left[0];
    EXPECT_TRUE(ReadBytes(UserFile()) == before);
    // A save that is still running, which holds its file.
    const std::string running = ".user.dat." + std::to_string(getppid()) + "-0.new";
    std::ofstream(Local("c/wqorm/" + running)) << "records";
    const int held = ::open(Local("c/wqorm/" + running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);

    Start();
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_THAT(Beside(), ElementsAre(running));
    EXPECT_TRUE(records::PasswordMatches(session_->state.users, 1, "UnoA", PasswordCase::kExact));
    ::close(held);
}

// Links out of the drives root: the first start writes nothing outside it, neither through a
// folder link nor through a dangling link at the user file's name.
TEST_F(SharedUserFile, WritesStayInsideTheDrivesRoot) {
    const std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the folder links out",
         [&] {
             std::filesystem::remove_all(Local("c/wqorm"));
             std::filesystem::create_directory_symlink(outside, Local("c/wqorm"));
         }},
        {"the user file is a dangling link out",
         [&] {
             std::filesystem::remove_all(Local("c/wqorm"));
             MakeDir("c/wqorm");
             std::filesystem::create_symlink(outside + "/user.dat", UserFile());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        messages_->shown.clear();
        messages_->answers = {platform::kYes};
        Start();
        EXPECT_TRUE(std::filesystem::is_empty(outside))
            << std::filesystem::directory_iterator(outside)->path();
        int refused = 0;
        for (const auto& text : Texts()) refused += text.rfind("Errore tipo  64 ", 0) == 0;
        EXPECT_GE(refused, 1) << ::testing::PrintToString(Texts());
        EXPECT_FALSE(records::PasswordMatches(session_->state.users, 0, "QORM",
                                              PasswordCase::kIgnoreCase));
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            std::filesystem::remove_all(entry.path());
    }
}

// Under a file-size limit smaller than the user file, a save fails with the failure of that limit
// (not of a full disk): the desktop says so and goes on, and the old file stays. Nothing ignores
// SIGXFSZ but the desktop itself.
TEST_F(SharedUserFile, FileSizeLimitFailsTheSaveAndTheOldFileStays) {
    WriteUsers();
    const std::string before = ReadBytes(UserFile());
    EXPECT_EXIT(SaveUnderLimitAndExit(before), ::testing::ExitedWithCode(0), "");
}

// A file that holds what the desktop never writes, or an older form cut short, is reported at
// the start, loads nobody and is left as it is.
TEST_F(SharedUserFile, ValuesTheDesktopNeverWritesAreDamage) {
    WriteUsers();
    const std::string good = ReadBytes(UserFile());
    // Byte offset of 1-based position pos of the users text, and a character stored there.
    auto at = [](std::size_t pos) { return 2 + pos - 1; };
    auto stored = [](char c) { return records::EncodeUserText(std::string(1, c), 2).value(); };
    auto edit = [&](std::size_t offset, const std::string& bytes) {
        std::string b = good;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    const std::string supervisorHash = good.substr(603, 128);
    std::string blankHash = good;
    blankHash.replace(600 + 2 + 1 + 128, 128, 128, ' ');  // the upper-case hash only
    std::string earlyCut = good.substr(0, 600);  // the older hashed form, without its mark
    earlyCut.replace(600 - 8, 8, 8, '\0');
    const struct {
        const char* what;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"level D", edit(at(74), stored('D')),
         "\xE8 danneggiato: il livello dell'operatore 1 non \xE8 A, B, C n\xE9 vuoto"},
        {"level a", edit(at(27 * 2 + 47), stored('a')),
         "\xE8 danneggiato: il livello dell'operatore 2 non \xE8 A, B, C n\xE9 vuoto"},
        {"control character in a name", edit(at(50), stored('\x01')),
         "\xE8 danneggiato: il primo record contiene caratteri che nessuna maschera accetta"},
        {"undefined code in the data path", edit(at(5), stored('\x81')),
         "\xE8 danneggiato: il primo record contiene caratteri che nessuna maschera accetta"},
        {"a password in record 1", edit(at(64), stored('X')),
         "\xE8 danneggiato: la password dell'operatore 1 sta in chiaro nel primo record"},
        {"a hash character that base64 has not", edit(600 + 2 + 1 + 60, "!"),
         "\xE8 danneggiato: la password del supervisore non \xE8 leggibile"},
        {"a hash of another algorithm", edit(600 + 2 + 1 + 7, "x"),
         "\xE8 danneggiato: la password del supervisore non \xE8 leggibile"},
        {"one hash of two", blankHash,
         "\xE8 danneggiato: la password del supervisore non \xE8 leggibile"},
        {"bytes after the last record", good + "x",
         "\xE8 danneggiato: continua dopo l'ultimo record"},
        {"older form cut after record 1", earlyCut,
         "\xE8 danneggiato: mancano le password degli utenti"},
    };
    ASSERT_EQ(supervisorHash.substr(0, 10), "$argon2id$");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << c.bytes;
        messages_->shown.clear();
        Start();
        EXPECT_THAT(Texts(), ElementsAre("Il file c:\\wqorm\\user.dat " + c.problem +
                                         ". Nessun accesso \xE8 possibile: ripristinarlo da una "
                                         "copia."));
        EXPECT_TRUE(session_->state.users.damaged);
        EXPECT_EQ(session_->state.users.UserName[1], "");
        EXPECT_TRUE(ReadBytes(UserFile()) == c.bytes) << "the file was rewritten";
    }
    // The whole file loads again.
    std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << good;
    messages_->shown.clear();
    Start();
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(session_->state.users.UserName[1], "Rossi           ");
}

}  // namespace
