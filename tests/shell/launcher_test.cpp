/*
 * Tests for the desktop items that start programs, open the web site and run the backup. Every
 * test triggers a menu item through `window_->Item` or `Press`. It then checks what the launcher
 * recorded (`argv`, working folder, minimized) and the exact texts of the message boxes.
 * `LauncherTest` sets up a run with the data on drive D and two operators, in entries 0 and 2.
 * Where an item needs a login, `ScriptedLogin` stands in for the `Logog` form, so each test
 * chooses whether the login picks an operator and succeeds. Tests that swap the message backend
 * put `messages_` back before they end.
 */
#include <QAction>
#include <filesystem>
#include <fstream>

#include "shell_env.h"
#include "records/record_files.h"
#include "tests/support/detached_children.h"
#include "ui/message_boxes.h"

namespace {

using ::testing::ElementsAre;

// A scripted operator login: picks an operator and logs in, or is cancelled.
struct ScriptedLogin {
    // Counts the requests for the login form; tests compare it to see whether a start asked for a
    // login again.
    int shown = 0;
    // The user entry the login makes active; 0 leaves `ActiveUser` as it was, which stands for a
    // login cancelled before any pick.
    int pick = 2;
    // Copied into `LoggedIn`; false makes the login count as cancelled.
    bool succeed = true;
    // Registers the handler under the form name `Logog`, so opening that form runs it. The lambda
    // holds `this`, so the object must live as long as the session; as a fixture member it does.
    void Install(shell::Session& s) {
        s.forms.Add("Logog", [this](shell::Session& session, QWidget*) {
            ++shown;
            // Only a non-zero pick changes the active operator.
            if (pick) session.state.ActiveUser = pick;
            session.state.LoggedIn = succeed;
        });
    }
};

class LauncherTest : public ShellEnv {
  public:
    void SetUp() override {
        ShellEnv::SetUp();
        MakeDir("c/wqorm");
        // Every yes/no box shown from here on is answered yes.
        messages_->answers = {platform::kYes};
        StartOffice();
    }
    // A run with the data on drive D and two operators.
    void StartOffice() {
        Start();
        // Boxes shown while starting are dropped, so each test sees only its own.
        messages_->shown.clear();
        auto& users = session_->state.users;
        // Entries 0 and 2 are set, padded to 16 characters; `OperatorText` is expected to give
        // them back with the padding.
        users.DataPath = "D:\\WQORM";
        users.DataDrive = "D:";
        users.UserName[0] = "Admin           ";
        users.UserName[2] = "Rossi           ";
        // Called on each `StartOffice`, so the scripted login is registered on the current
        // `session_`.
        login.Install(*session_);
    }
    // Maps a path on drive D to the local folder that holds it: `Drive("qorm")` gives
    // `Local("d/qorm")`.
    std::string Drive(const std::string& rel) const { return Local("d/" + rel); }

    ScriptedLogin login;
};

TEST_F(LauncherTest, FirstStartLogsInLaterStartsGoStraightThrough) {
    WriteSettings("program_pt = paghe.exe\nprogram_expt = expnorm.exe\n");
    MakeDir("d/wqorm");
    MakeDir("d/qorm/tabcom");

    window_->Item("pt")->trigger();
    EXPECT_EQ(login.shown, 1);
    EXPECT_EQ(session_->state.LaunchCode, 3);
    // The active operator's name is shown as stored, with its blanks.
    EXPECT_EQ(window_->OperatorText(), "Rossi           ");
    ASSERT_EQ(launcher_->started.size(), 1u);
    EXPECT_THAT(launcher_->started[0].argv, ElementsAre(Drive("wqorm/paghe.exe")));
    // The program lies in `wqorm` but runs in `qorm`.
    EXPECT_EQ(launcher_->started[0].workingDir, Drive("qorm"));
    EXPECT_FALSE(launcher_->started[0].minimized);

    // Same run: no second login; the export items start in the tabcom folder.
    window_->Item("expt")->trigger();
    // The first login lasts for the run, so the count stays at 1.
    EXPECT_EQ(login.shown, 1);
    ASSERT_EQ(launcher_->started.size(), 2u);
    EXPECT_THAT(launcher_->started[1].argv, ElementsAre(Drive("qorm/tabcom/expnorm.exe")));
    EXPECT_EQ(launcher_->started[1].workingDir, Drive("qorm/tabcom"));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(LauncherTest, CancelledLoginStartsNothingAndSupervisorLoginStillAsks) {
    WriteSettings("program_dramon = conta.exe\n");
    login.succeed = false;
    window_->Item("dramon")->trigger();
    EXPECT_EQ(login.shown, 1);
    EXPECT_TRUE(launcher_->started.empty());
    EXPECT_TRUE(messages_->shown.empty());

    // A supervisor login sets LoggedIn but no operator: the start asks again.
    session_->state.LoggedIn = true;
    // `LoggedIn` with entry 0 counts as no operator: the next start asks again, so the count
    // reaches 2.
    session_->state.ActiveUser = 0;
    login.succeed = true;
    window_->Item("dramon")->trigger();
    EXPECT_EQ(login.shown, 2);
    EXPECT_EQ(launcher_->started.size(), 1u);
}

TEST_F(LauncherTest, AProgramThatDoesNotStartIsNamedAndTheDesktopStays) {
    WriteSettings("program_pm = marittimi.exe\n");
    // Makes the recording launcher report a start failure.
    launcher_->fail = true;
    window_->Item("pm")->trigger();
    // Texts are compared exactly, including the two blanks after "tipo".
    EXPECT_THAT(Texts(),
                ElementsAre("Errore tipo  53 nell'avvio del programma D:\\wqorm\\marittimi.exe"));
    EXPECT_FALSE(window_->IsUnloaded());

    // On the desktop's boxes the number comes with what it means.
    messages_->shown.clear();
    // Boxes from here on carry a second line that says what the number means.
    platform::SetMessageBackend(std::make_shared<ui::ExplainedFailures>(messages_));
    window_->Item("pm")->trigger();
    EXPECT_THAT(Texts(), ElementsAre("Errore tipo  53 nell'avvio del programma "
                                     "D:\\wqorm\\marittimi.exe\n"
                                     "Il programma non esiste: controllare il suo percorso."));
    // Restored, so the later parts compare the plain texts.
    platform::SetMessageBackend(messages_);

    // A program name that would leave its drive is refused the same way, before any start.
    launcher_->fail = false;
    messages_->shown.clear();
    // A relative name that climbs above the drive's folder.
    WriteSettings("program_pm = ..\\..\\..\\bin\\sh\n");
    window_->Item("pm")->trigger();
    EXPECT_TRUE(launcher_->started.empty());
    ASSERT_EQ(messages_->shown.size(), 1u);
    // `rfind` from position 0 returning 0 checks that the text begins with this prefix.
    EXPECT_EQ(Texts()[0].rfind("Errore tipo  64 nell'avvio del programma", 0), 0u) << Texts()[0];

    // Without a program name the item says so.
    messages_->shown.clear();
    WriteSettings("");
    window_->Item("pm")->trigger();
    EXPECT_THAT(Texts(), ElementsAre("Programma \"Paghe Marittimi\" non impostato"));
}

// Started as the desktop starts them, by the process launcher: a working folder that is missing
// is named in the box, and the program is not blamed for it. With both missing the folder is
// named: it is entered first, and the program is not looked for.
TEST_F(LauncherTest, AMissingWorkingFolderIsNamedNotTheProgram) {
    WriteSettings("program_f24 = f24.sh\nprogram_expt = esporta.sh\nprogram_usl = belvan.sh\n");
    // Real processes are started here; `launcher_` is cleared, and the cases are checked by their
    // boxes alone.
    session_->launcher = std::make_unique<shell::ProcessLauncher>();
    launcher_ = nullptr;
    platform::SetMessageBackend(std::make_shared<ui::ExplainedFailures>(messages_));
    // Writes a shell script that exits at once and gives its owner every permission, so it can
    // run.
    const auto program = [this](const std::string& rel) {
        MakeDir(rel.substr(0, rel.rfind('/')));
        std::ofstream(Local(rel)) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(Local(rel), std::filesystem::perms::owner_all);
    };
    const std::string notStarted = ": il programma non \xE8 stato avviato.";
    const struct {
        const char* what;
        const char* item;
        std::vector<std::string> programs, folders;  // below the drives root
        std::string box;                             // empty: started
    } cases[] = {
        {"the program without its folder", "f24", {"d/wqorm/f24.sh"}, {},
         "Errore tipo  76 nell'avvio del programma D:\\wqorm\\f24.sh\n"
         "La cartella di lavoro d:\\qorm non esiste" + notStarted},
        {"the folder without the program", "f24", {}, {"d/qorm"},
         "Errore tipo  53 nell'avvio del programma D:\\wqorm\\f24.sh\n"
         "Il programma non esiste: controllare il suo percorso."},
        {"neither", "f24", {}, {},
         "Errore tipo  76 nell'avvio del programma D:\\wqorm\\f24.sh\n"
         "La cartella di lavoro d:\\qorm non esiste" + notStarted},
        {"both", "f24", {"d/wqorm/f24.sh"}, {"d/qorm"}, ""},
        {"an export without tabcom", "expt", {}, {"d/qorm"},
         "Errore tipo  76 nell'avvio del programma D:\\qorm\\tabcom\\esporta.sh\n"
         "La cartella di lavoro d:\\qorm\\tabcom non esiste" + notStarted},
        {"the medical program without its folder", "usl", {}, {"c/wqorm"},
         "Errore tipo  76 nell'avvio del programma c:\\wqorm\\belvan\\belvan.sh\n"
         "La cartella di lavoro c:\\wqorm\\belvan non esiste" + notStarted},
    };
    // Each case lists the files and folders it wants; everything else under d and belvan is
    // removed first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Local("d"));
        std::filesystem::remove_all(Local("c/wqorm/belvan"));
        for (const std::string& rel : c.programs) program(rel);
        for (const std::string& rel : c.folders) MakeDir(rel);
        messages_->shown.clear();
        testsupport::DetachedChildren started;
        window_->Item(c.item)->trigger();
        started.Wait();
        // An empty expected box means the start must go through with no message at all.
        if (c.box.empty()) {
            EXPECT_TRUE(messages_->shown.empty());
        } else {
            EXPECT_THAT(Texts(), ElementsAre(c.box));
        }
        EXPECT_FALSE(window_->IsUnloaded());
    }
    platform::SetMessageBackend(messages_);
}

// A folder the operator's system user may not enter, or that fails otherwise, is named as well.
TEST_F(LauncherTest, AWorkingFolderThatCannotBeEnteredIsNamed) {
    WriteSettings("program_pt = paghe.exe\n");
    const struct {
        int number;
        std::string problem;
    } cases[] = {
        {platform::kErrPermissionDenied, "non pu\xF2 essere aperta da questo utente del sistema"},
        {platform::kErrDeviceIO, "non pu\xF2 essere aperta"},
    };
    for (const auto& c : cases) {
        messages_->shown.clear();
        // Makes the recording launcher fail to enter the working folder with this error number.
        launcher_->folderFailure = c.number;
        window_->Item("pt")->trigger();
        // The number is formatted by `records::MessageNumber`, so the text matches however the
        // program pads it.
        EXPECT_THAT(Texts(), ElementsAre("Errore tipo " + records::MessageNumber(c.number) +
                                         " nell'avvio del programma D:\\wqorm\\paghe.exe\n"
                                         "La cartella di lavoro d:\\qorm " + c.problem +
                                         ": il programma non \xE8 stato avviato."));
    }
}

TEST_F(LauncherTest, ChangeOperatorShowsTheChosenName) {
    // The scripted login picks entry 2 and succeeds.
    window_->Item("cambio")->trigger();
    EXPECT_EQ(window_->OperatorText(), "Rossi           ");
    // Cancelled before any operator was picked: the supervisor's name (entry 0).
    StartOffice();
    login.shown = 0;
    login.pick = 0;
    login.succeed = false;
    window_->Item("cambio")->trigger();
    EXPECT_EQ(login.shown, 1);
    // With `pick` 0 the active user stays at entry 0, whose name is shown.
    EXPECT_EQ(window_->OperatorText(), "Admin           ");
}

TEST_F(LauncherTest, MedicalProgramClosesTheDesktopOnlyWhenItStarted) {
    // The medical program lives on drive C, not on the data drive.
    MakeDir("c/wqorm/belvan");
    launcher_->fail = true;
    window_->Item("usl")->trigger();
    EXPECT_THAT(Texts(),
                ElementsAre("Errore tipo  53 nell'avvio del programma c:\\wqorm\\belvan\\belvan.exe"));
    EXPECT_FALSE(window_->IsUnloaded());

    launcher_->fail = false;
    window_->Item("usl")->trigger();
    ASSERT_EQ(launcher_->started.size(), 1u);
    EXPECT_THAT(launcher_->started[0].argv, ElementsAre(Local("c/wqorm/belvan/belvan.exe")));
    EXPECT_EQ(launcher_->started[0].workingDir, Local("c/wqorm/belvan"));
    // Only a successful start closes the desktop, unlike the failed try above.
    EXPECT_TRUE(window_->IsUnloaded());
}

TEST_F(LauncherTest, NetworkUpdateReportsSuccessOnlyAfterAStart) {
    WriteSettings("program_attiva = aggiorna-utenti\n");
    launcher_->fail = true;
    window_->Item("attiva")->trigger();
    // A name with no path is kept as written, with no drive prefix.
    EXPECT_THAT(Texts(), ElementsAre("Errore tipo  53 nell'avvio del programma aggiorna-utenti"));

    launcher_->fail = false;
    messages_->shown.clear();
    window_->Item("attiva")->trigger();
    ASSERT_EQ(launcher_->started.size(), 1u);
    EXPECT_THAT(launcher_->started[0].argv, ElementsAre("aggiorna-utenti"));
    EXPECT_TRUE(launcher_->started[0].minimized);
    EXPECT_THAT(Texts(), ElementsAre("Aggiornamento utenti regolarmente effettuato"));
    // The success box offers only OK.
    EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly);
}

TEST_F(LauncherTest, ConversionStartsItsProgramThenOpensTheForm) {
    WriteSettings("program_cvtab = cvdos.exe\n");
    MakeDir("d/wqorm");
    bool formShownAfterStart = false;
    // Replaces the form, recording whether the program had already started when the form was
    // opened.
    session_->forms.Add("conversione", [&](shell::Session&, QWidget*) {
        formShownAfterStart = launcher_->started.size() == 1;
    });
    window_->Item("cvtab")->trigger();
    ASSERT_EQ(launcher_->started.size(), 1u);
    EXPECT_THAT(launcher_->started[0].argv, ElementsAre(Drive("wqorm/cvdos.exe")));
    EXPECT_TRUE(launcher_->started[0].minimized);
    EXPECT_TRUE(formShownAfterStart);
}

TEST_F(LauncherTest, WebSiteOpensTheAddressOfTheSetting) {
    window_->Item("colle")->trigger();
    // With no `web_address` setting nothing is started.
    EXPECT_THAT(Texts(), ElementsAre("Indirizzo del sito non impostato"));
    EXPECT_TRUE(launcher_->started.empty());

    WriteSettings("web_address = https://example.org/studio?a=1&b=2\n");
    // The same action is reached here through the button, not the menu item.
    Press("web");
    ASSERT_EQ(launcher_->started.size(), 1u);
    // The address goes to `xdg-open` as one argument, with `&` and `?` left as they are.
    EXPECT_THAT(launcher_->started[0].argv,
                ElementsAre("xdg-open", "https://example.org/studio?a=1&b=2"));
}

TEST_F(LauncherTest, BackupWritesTheBatchFileInTheDataDrivesCurrentFolder) {
    MakeDir("d/qorm");
    // Before any start the data drive's current folder is its root.
    Press("copia");
    // The batch file ends in CR LF and is written even when no copy command is set.
    EXPECT_EQ(ReadBytes(Drive("backup.bat")), "backup *. a:\r\n");
    EXPECT_THAT(Texts(), ElementsAre("Comando di copia non impostato"));

    // After a start it is \qorm; the command gets the file as its one argument.
    WriteSettings("program_pt = paghe.exe\nbackup_command = /usr/local/bin/copia-archivi\n");
    // The start changes the data drive's current folder to `\qorm`, so the next batch file is
    // written there.
    window_->Item("pt")->trigger();
    messages_->shown.clear();
    Press("copia");
    EXPECT_EQ(ReadBytes(Drive("qorm/backup.bat")), "backup *. a:\r\n");
    // The first start was the program; the second is the backup command.
    ASSERT_EQ(launcher_->started.size(), 2u);
    EXPECT_THAT(launcher_->started[1].argv,
                ElementsAre("/usr/local/bin/copia-archivi", Drive("qorm/backup.bat")));
    EXPECT_EQ(launcher_->started[1].workingDir, Drive("qorm"));
    EXPECT_TRUE(messages_->shown.empty());
}

}  // namespace
