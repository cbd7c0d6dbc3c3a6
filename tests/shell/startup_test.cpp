#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QComboBox>
#include <deque>
#include <functional>

#include "platform/file_replacement.h"
#include "records/record_files.h"
#include "records/users.h"
#include "shell_env.h"
#include "tests/support/other_user.h"
#include "tests/support/umask_setting.h"
#include "ui/ansi_text.h"

namespace {

using ::testing::ElementsAre;

class StartupTest : public ShellEnv {
  public:
    records::UserTable LoadedUsers() {
        records::RecordFiles files;
        records::UserTable users;
        records::LoadUsers(files, users);
        return users;
    }
    void WriteYear(const std::string& text) {
        records::RecordFiles files;
        files.FileNo = 10;
        files.FilePath[10] = "c:\\wqorm\\anno1.dat";
        files.RecLen[10] = 10;
        files.CreateEmptyFile();
        files.OpenRandom();
        files.RecNo = 1;
        files.WriteBuffer[10] = text;
        files.WriteRecord();
    }
    // A first start answered Yes, so later starts find a user file.
    void FirstStart() {
        MakeDir("c/wqorm");
        messages_->answers = {platform::kYes};
        Start();
        messages_->shown.clear();
    }
};

TEST_F(StartupTest, FirstStartInAnEmptyFolderCreatesTheFiles) {
    MakeDir("c/wqorm");
    WriteSettings("default_password = Prima7\n");
    messages_->answers = {platform::kYes};
    shell::MainWindow& w = Start();

    // Exactly one box: the confirmation of the save.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Conferma ");
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");
    EXPECT_EQ(messages_->shown[0].style, platform::kYesNo | platform::kQuestion);

    // The year file: record 1 holds "2006" behind its two-byte length.
    const std::string year = ReadBytes(Local("c/wqorm/anno1.dat"));
    ASSERT_EQ(year.size(), 10u);
    EXPECT_EQ(year.substr(0, 6), std::string("\x04\x00" "2006", 6));
    EXPECT_EQ(ui::TextOf(w.YearBox()), "2006");
    EXPECT_FALSE(w.YearBox()->isVisible());

    // The user file: owner only, no password in any readable form.
    struct stat st {};
    ASSERT_EQ(stat(Local("c/wqorm/user.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = ReadBytes(Local("c/wqorm/user.dat"));
    EXPECT_EQ(bytes.find("Prima7"), std::string::npos);
    EXPECT_EQ(bytes.find(*records::EncodeUserText("Prima", 2)), std::string::npos);
    records::UserTable users = LoadedUsers();
    EXPECT_EQ(users.DataPath, "C:\\WQORM");
    EXPECT_EQ(users.DataDrive, "C:");
    for (int user : {0, 1}) {
        EXPECT_EQ(users.UserName[user], "Admin           ");
        EXPECT_TRUE(records::PasswordMatches(users, user, "Prima7", records::PasswordCase::kExact));
        EXPECT_FALSE(records::PasswordMatches(users, user, "QORM", records::PasswordCase::kExact));
    }
    EXPECT_EQ(users.UserLevel[1], "A");
    for (int user = 2; user <= 9; ++user) {
        EXPECT_EQ(users.UserName[user], std::string(16, ' '));
        EXPECT_EQ(users.UserLevel[user], " ");
        EXPECT_FALSE(records::HasPassword(users, user));
    }
    // The session holds what the file holds.
    EXPECT_EQ(session_->state.users.UserName[1], "Admin           ");

    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "C:\r\n");
}

TEST_F(StartupTest, FirstStartAnsweredNoIsOfferedAgainAtTheNextStart) {
    MakeDir("c/wqorm");
    messages_->answers = {platform::kNo};
    Start();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    EXPECT_EQ(ReadBytes(Local("c/wqorm/user.dat")), "");
    // Nothing was loaded, so the data drive is empty and the file names drive c.
    EXPECT_EQ(session_->state.users.DataDrive, "");
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "c:\r\n");

    messages_->shown.clear();
    messages_->answers = {platform::kYes};
    Start();
    EXPECT_THAT(Texts(), ElementsAre("Conferma "));
    EXPECT_EQ(LoadedUsers().UserName[0], "Admin           ");
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "C:\r\n");
}

// Notes the user file's mode when each box is shown.
class ModeAtEachBox : public platform::ScriptedMessages {
  public:
    explicit ModeAtEachBox(std::string file) : file_(std::move(file)) {}
    int Show(const platform::MessageBox& box) override {
        struct stat st {};
        modes.push_back(stat(file_.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1);
        return ScriptedMessages::Show(box);
    }
    std::vector<int> modes;

  private:
    std::string file_;
};

TEST_F(StartupTest, UserFileIsPrivateFromItsCreationWhateverTheUmask) {
    MakeDir("c/wqorm");
    auto boxes = std::make_shared<ModeAtEachBox>(Local("c/wqorm/user.dat"));
    messages_ = boxes;
    platform::SetMessageBackend(messages_);
    const testsupport::UmaskSetting permissive(0);
    for (int answer : {platform::kNo, platform::kYes}) {
        SCOPED_TRACE(answer);
        boxes->modes.clear();
        messages_->answers = {answer};
        Start();
        // The confirmation waits for the operator with the file already there.
        EXPECT_THAT(Texts(), ElementsAre("Conferma "));
        EXPECT_THAT(boxes->modes, ElementsAre(0600));
        struct stat st {};
        ASSERT_EQ(stat(Local("c/wqorm/user.dat").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        messages_->shown.clear();
        std::filesystem::remove(Local("c/wqorm/user.dat"));
    }
    // Other files keep the umask's mode.
    struct stat st {};
    ASSERT_EQ(stat(Local("c/wqorm/anno1.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST_F(StartupTest, LaterStartKeepsTheUsersAndWritesTheirDataDrive) {
    FirstStart();
    records::RecordFiles files;
    records::UserTable users = LoadedUsers();
    users.DataPath = "D:\\UFFICIO";
    users.UserName[3] = "Rossi";
    int reply = 0;
    messages_->answers = {platform::kYes};
    ASSERT_TRUE(records::SaveUsers(files, users, reply));
    messages_->shown.clear();

    Start();
    EXPECT_TRUE(messages_->shown.empty()) << messages_->shown.front().text;
    EXPECT_EQ(session_->state.users.DataDrive, "D:");
    EXPECT_EQ(session_->state.users.UserName[3], "Rossi           ");
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "D:\r\n");
}

TEST_F(StartupTest, UnusableUserFileIsReportedNeverTakenForAFirstStartAndLeftAsItWas) {
    FirstStart();
    const std::string userFile = Local("c/wqorm/user.dat");
    const std::string good = ReadBytes(userFile);
    // Another drives root's whole user file, reached through a symlink from ours.
    const std::string outside = root_ + "/outside.dat";
    std::ofstream(outside, std::ios::binary) << good;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string problem;
    };
    auto write = [&](std::string bytes) {
        return [&, bytes] {
            std::filesystem::remove_all(userFile);
            std::ofstream(userFile, std::ios::binary) << bytes;
        };
    };
    std::string zeroedLength = good;
    zeroedLength[0] = zeroedLength[1] = '\0';
    std::string random(6600, '\0');
    unsigned seed = 12345;
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string cutRecord1 = "\xE8 danneggiato: finisce dentro il primo record";
    const Case cases[] = {
        {"length bytes zeroed", write(zeroedLength),
         "\xE8 danneggiato: il primo record non contiene gli utenti"},
        {"cut to 1 byte", write(good.substr(0, 1)), cutRecord1 + " (1 byte)"},
        {"cut to 290 bytes", write(good.substr(0, 290)), cutRecord1 + " (290 byte)"},
        {"cut to 450 bytes", write(good.substr(0, 450)), cutRecord1 + " (450 byte)"},
        {"cut to 599 bytes", write(good.substr(0, 599)), cutRecord1 + " (599 byte)"},
        {"random content", write(random),
         "\xE8 danneggiato: il primo record non contiene gli utenti"},
        {"a folder",
         [&] {
             std::filesystem::remove_all(userFile);
             std::filesystem::create_directory(userFile);
         },
         "non \xE8 un file normale (\xE8 una cartella, una coda o un dispositivo)"},
        {"a FIFO",
         [&] {
             std::filesystem::remove_all(userFile);
             ASSERT_EQ(mkfifo(userFile.c_str(), 0600), 0);
         },
         "non \xE8 un file normale (\xE8 una cartella, una coda o un dispositivo)"},
        {"a symlink out of the drives root",
         [&] {
             std::filesystem::remove_all(userFile);
             std::filesystem::create_symlink(outside, userFile);
         },
         "porta fuori dalla cartella dei dischi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto type = std::filesystem::symlink_status(userFile).type();
        const bool regular = type == std::filesystem::file_type::regular;
        const std::string before = regular ? ReadBytes(userFile) : std::string();
        std::filesystem::remove(Local("c/disco.ute"));
        messages_->shown.clear();
        messages_->answers = {platform::kYes};

        Start();
        // One report naming the file and what is wrong; no first-start confirmation.
        EXPECT_THAT(Texts(), ElementsAre("Il file c:\\wqorm\\user.dat " + c.problem +
                                         ". Nessun accesso \xE8 possibile: ripristinarlo da una "
                                         "copia."));
        EXPECT_EQ(std::filesystem::symlink_status(userFile).type(), type);
        if (regular) {
            EXPECT_TRUE(ReadBytes(userFile) == before) << "the user file was rewritten";
        }
        EXPECT_TRUE(ReadBytes(outside) == good);
        // Nobody logs in on it, not with the first-start password either.
        const records::UserTable& users = session_->state.users;
        EXPECT_TRUE(users.damaged);
        EXPECT_EQ(users.UserName[0], "");
        for (int user : {0, 1})
            EXPECT_FALSE(
                records::PasswordMatches(users, user, "QORM", records::PasswordCase::kIgnoreCase));
        EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "c:\r\n");
        // No leftovers beside it: no temporary file, no created file.
        for (const auto& entry : std::filesystem::directory_iterator(Local("c/wqorm"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "user.dat" || name == "anno1.dat" || name == ".user.dat.lock")
                << name;
        }
    }
    // Restored from a copy, it loads again.
    std::filesystem::remove_all(userFile);
    std::ofstream(userFile, std::ios::binary) << good;
    messages_->shown.clear();
    Start();
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(session_->state.users.UserName[0], "Admin           ");
}

// A second system user starts the desktop on the office that the first one set up, whose user
// file is the first one's own. The one box names its owner and group, without asking for a copy
// of a file that may well be whole; nothing is taken for a first start and nothing is written over
// the file.
TEST_F(StartupTest, AnotherSystemUsersPrivateUserFileIsReportedAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to be another system user";
    FirstStart();
    const std::string userFile = Local("c/wqorm/user.dat");
    const std::string before = ReadBytes(userFile);
    // The office's folders and its other files are shared; the user file stays private.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    for (const char* rel : {"c", "c/wqorm"}) ASSERT_EQ(chmod(Local(rel).c_str(), 0777), 0);
    for (const char* rel : {"c/disco.ute", "c/.disco.ute.lock", "c/wqorm/anno1.dat"})
        ASSERT_EQ(chmod(Local(rel).c_str(), 0666), 0);
    messages_->answers = {platform::kYes};
    auto asAnotherUser = [&] {
        bool ok = ::chdir(root_.c_str()) == 0 &&
                  testsupport::BecomeUser(testsupport::kNobody, testsupport::kNoGroup);
        setenv("QORM_DRIVES", "drives", 1);
        setenv("QORM_SETTINGS", "settings.conf", 1);
        platform::Settings::Reload();
        Start();
        ok = ok && Texts() == std::vector<std::string>{
                                  "Il file c:\\wqorm\\user.dat \xE8 riservato al suo proprietario, "
                                  "l'utente del sistema root (gruppo root). Nessun accesso \xE8 "
                                  "possibile: avviare il programma con l'utente del sistema root."};
        ok = ok && session_->state.users.damaged && session_->state.users.UserName[0].empty();
        for (const auto& t : Texts()) std::cerr << t << "\n";
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(asAnotherUser(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ReadBytes(userFile) == before) << "the user file was rewritten";
    struct stat st {};
    ASSERT_EQ(stat(userFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An office that shares its folders by group (2775, accounts B and C in the group, umask 027) and
// an account outside it, each starting its desktop in a process of its own.
class OfficeGroupStartup : public StartupTest {
  public:
    static constexpr gid_t kOffice = 4100;
    static constexpr uid_t kB = 4101, kC = 4102, kOutsider = 4103;

    void SetUp() override {
        StartupTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
        ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(Local("").c_str(), 0755), 0);
        MakeDir("c/wqorm");
        for (const char* rel : {"c", "c/wqorm"}) {
            ASSERT_EQ(chown(Local(rel).c_str(), 0, kOffice), 0);
            ASSERT_EQ(chmod(Local(rel).c_str(), 02775), 0);
        }
        // The office's other files are the group's already.
        WriteYear("2006");
        std::ofstream(Local("c/disco.ute")) << "C:\r\n";
        for (const char* rel : {"c/disco.ute", "c/wqorm/anno1.dat"})
            ASSERT_EQ(chmod(Local(rel).c_str(), 0666), 0);
    }

    // Starts the desktop as an account of the office, with its umask, answering the boxes with
    // answers, then runs steps; passes when the start showed the boxes expected and steps
    // answered true.
    void StartAs(uid_t account, std::deque<int> answers, std::vector<std::string> expected,
                 const std::function<bool()>& steps = [] { return true; }) {
        messages_->shown.clear();
        messages_->answers = std::move(answers);
        auto run = [&] {
            ::umask(027);
            bool ok =
                ::chdir(root_.c_str()) == 0 && testsupport::BecomeUser(account, account, {kOffice});
            setenv("QORM_DRIVES", "drives", 1);
            setenv("QORM_SETTINGS", "settings.conf", 1);
            platform::Settings::Reload();
            Start();
            ok = ok && Texts() == expected;
            for (const auto& t : Texts()) std::cerr << "start: " << t << "\n";
            messages_->shown.clear();
            ok = ok && steps();
            for (const auto& t : Texts()) std::cerr << "then: " << t << "\n";
            std::exit(ok ? 0 : 1);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    }

    // Operator 1 logs in with the first-start password; with name set, operator 2 is stored
    // under that name and password. True when all went through with the save's confirmation alone.
    bool LogInAndSave(const std::string& name) {
        records::UserTable& users = session_->state.users;
        if (!records::Login(session_->files, users, 1, "QORM", records::PasswordCase::kIgnoreCase))
            return false;
        users.UserName[2] = name + std::string(16 - name.size(), ' ');
        users.UserLevel[2] = "B";
        users.NewPassword[2] = name;
        return records::SaveUsers(session_->files, users, session_->ConfirmReply) &&
               Texts() == std::vector<std::string>{"Conferma "};
    }

    struct Access {
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool operator==(const Access&) const = default;
    };
    Access UserFileAccess() const {
        struct stat st {};
        EXPECT_EQ(stat(Local("c/wqorm/user.dat").c_str(), &st), 0);
        return {st.st_uid, st.st_gid, st.st_mode & 07777};
    }
    void GiveUserFile(uid_t owner, mode_t mode) const {
        ASSERT_EQ(chown(Local("c/wqorm/user.dat").c_str(), owner, kOffice), 0);
        ASSERT_EQ(chmod(Local("c/wqorm/user.dat").c_str(), mode), 0);
    }

    static std::string AccountName(uid_t uid) {
        const passwd* p = getpwuid(uid);
        return p ? p->pw_name : std::to_string(uid);
    }
    static std::string GroupName(gid_t gid) {
        const group* g = getgrgid(gid);
        return g ? g->gr_name : std::to_string(gid);
    }
};

// B's first start creates the user file for the group whatever B's umask; C logs in and saves an
// operator, and B then logs in as that operator. The file is the group's wherever an
// administrator gave it to the group, and a start never narrows the group's access.
TEST_F(OfficeGroupStartup, EveryAccountOfTheGroupLogsInAndSaves) {
    StartAs(kB, {platform::kYes}, {"Conferma "});
    EXPECT_EQ(UserFileAccess(), (Access{kB, kOffice, 0660}));

    StartAs(kC, {platform::kYes}, {}, [&] { return LogInAndSave("Verdi"); });
    EXPECT_EQ(UserFileAccess(), (Access{kC, kOffice, 0660}));
    StartAs(kB, {}, {}, [&] {
        return records::PasswordMatches(session_->state.users, 2, "Verdi",
                                        records::PasswordCase::kExact);
    });
    EXPECT_EQ(UserFileAccess(), (Access{kC, kOffice, 0660}));

    // Given to the group by its administrator, it stays the group's across its owner's start.
    GiveUserFile(kB, 0660);
    StartAs(kB, {}, {});
    EXPECT_EQ(UserFileAccess(), (Access{kB, kOffice, 0660}));
    StartAs(kC, {platform::kYes}, {}, [&] { return LogInAndSave("Neri"); });
    EXPECT_EQ(UserFileAccess(), (Access{kC, kOffice, 0660}));
}

// Open to others too (664): the owner's start takes their access away; a start by another
// account of the group, which may not change the mode, goes on without a box, and its save
// writes the file without others' access.
TEST_F(OfficeGroupStartup, OthersLoseTheirAccessWithoutFailingAnyStart) {
    StartAs(kB, {platform::kYes}, {"Conferma "});
    GiveUserFile(kB, 0664);
    StartAs(kC, {}, {}, [&] { return !session_->state.users.damaged; });
    EXPECT_EQ(UserFileAccess(), (Access{kB, kOffice, 0664}));
    StartAs(kB, {}, {});
    EXPECT_EQ(UserFileAccess(), (Access{kB, kOffice, 0660}));

    GiveUserFile(kB, 0664);
    StartAs(kC, {platform::kYes}, {}, [&] { return LogInAndSave("Verdi"); });
    EXPECT_EQ(UserFileAccess(), (Access{kC, kOffice, 0660}));
}

// Where the file is not the group's, or not given to the group to write, the box names its owner
// and group and who may use it; nothing says "in use", and the table forms say why they have no
// data path instead of reporting their table missing.
TEST_F(OfficeGroupStartup, TheBoxesNameWhoMayUseTheFile) {
    StartAs(kB, {platform::kYes}, {"Conferma "});
    const std::string b = AccountName(kB), office = GroupName(kOffice);
    const std::string prefix = "Il file c:\\wqorm\\user.dat ";

    // As the earlier version left it: B's alone.
    GiveUserFile(kB, 0600);
    const std::string before = ReadBytes(Local("c/wqorm/user.dat"));
    StartAs(kC, {},
            {prefix + "\xE8 riservato al suo proprietario, l'utente del sistema " + b +
             " (gruppo " + office +
             "). Nessun accesso \xE8 possibile: avviare il programma "
             "con l'utente del sistema " +
             b + ", oppure dare al gruppo " + office + " la lettura e la scrittura del file."},
            [&] {
                window_->Item("banca")->trigger();
                return Texts() == std::vector<std::string>{shell::kNoDataPathText};
            });
    EXPECT_TRUE(ReadBytes(Local("c/wqorm/user.dat")) == before);
    EXPECT_EQ(UserFileAccess(), (Access{kB, kOffice, 0600}));

    // The group may read it but not write it: C logs in, and its save is refused.
    GiveUserFile(kB, 0640);
    StartAs(kC, {platform::kYes}, {}, [&] {
        return !LogInAndSave("Verdi") &&
               Texts() ==
                   std::vector<std::string>{
                       "Conferma ", prefix +
                                        "pu\xF2 essere modificato solo dal suo proprietario, "
                                        "l'utente del sistema " +
                                        b + " (gruppo " + office +
                                        "): questi dati non sono stati memorizzati."};
    });
    EXPECT_TRUE(ReadBytes(Local("c/wqorm/user.dat")) == before);

    // An account outside the group.
    GiveUserFile(kB, 0660);
    messages_->shown.clear();
    auto outside = [&] {
        ::umask(027);
        bool ok = ::chdir(root_.c_str()) == 0 && testsupport::BecomeUser(kOutsider, kOutsider);
        setenv("QORM_DRIVES", "drives", 1);
        setenv("QORM_SETTINGS", "settings.conf", 1);
        platform::Settings::Reload();
        Start();
        // The data drive file of the group's folder is refused too: it is not the user file's.
        ok = ok && !Texts().empty() &&
             Texts().front() == prefix +
                                    "\xE8 riservato al suo proprietario, l'utente del "
                                    "sistema " +
                                    b + ", e al gruppo " + office +
                                    ". Nessun accesso \xE8 possibile: avviare il programma con "
                                    "l'utente del sistema " +
                                    b + " o con un utente del gruppo " + office + ".";
        ok = ok && messages_->shown.front().style == (platform::kOkOnly | platform::kCritical);
        for (const auto& t : Texts()) std::cerr << t << "\n";
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(outside(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, DataDriveFileIsReplacedWholeUnderItsLock) {
    FirstStart();
    // While the new line is written, a printer still reads the old drive, never an empty file.
    std::vector<std::string> seen;
    platform::FileReplacementHooks hooks;
    hooks.appended = [&](const std::string& target, std::size_t) {
        if (target.size() >= 9 && target.compare(target.size() - 9, 9, "disco.ute") == 0)
            seen.push_back(ReadBytes(Local("c/disco.ute")));
    };
    platform::SetFileReplacementHooks(hooks);
    shell::WriteDataDriveFile(session_->files, "D:");
    platform::SetFileReplacementHooks({});
    EXPECT_THAT(seen, ElementsAre("C:\r\n"));
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "D:\r\n");
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(StartupTest, YearBelow2000OnlyWarns) {
    FirstStart();
    struct Case {
        std::string year;
        bool warned;
    };
    const Case cases[] = {{"1999", true}, {"    ", true}, {"anno", true}, {"", true},
                          {"2000", false}, {"2011x", false}};
    for (const Case& c : cases) {
        WriteYear(c.year);
        std::filesystem::remove(Local("c/disco.ute"));
        messages_->shown.clear();
        Start();
        if (c.warned) {
            EXPECT_THAT(Texts(), ElementsAre("Anno non valido - correggi")) << c.year;
            EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly);
            EXPECT_EQ(messages_->shown[0].title, "");  // the program's title
        } else {
            EXPECT_TRUE(messages_->shown.empty()) << c.year;
        }
        // The start goes on either way.
        EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "C:\r\n") << c.year;
    }
}

TEST_F(StartupTest, WithoutTheFolderEveryStepReportsAndTheStartCompletes) {
    messages_->answers = {platform::kYes};
    Start();
    EXPECT_THAT(Texts(),
                ElementsAre(
                    // The year file: creation, both steps of the open, the write and the read.
                    "Errore tipo  53 nella creazione del file ",
                    "Errore tipo  53 nell'apertura del file \\WQORM\\anno1.dat",
                    "Errore tipo  53 nell'apertura del file \\WQORM\\anno1.dat",
                    "Errore di scrittura tipo  52 nel file \\WQORM\\anno1.dat al record  1",
                    "Errore di lettura tipo  52 nel file \\WQORM\\anno1.dat al record  1",
                    "Anno non valido - correggi",
                    // The user file: its creation in the missing folder, then the first-start save
                    // and the load.
                    "Errore tipo  76 nell'apertura del file c:\\wqorm\\user.dat", "Conferma ",
                    // The save: the missing file, then its folder, which the new file needs.
                    "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
                    "Errore tipo  76 nell'apertura del file c:\\wqorm\\user.dat",
                    // The load of a missing file: the probe, the creation, the read.
                    "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
                    "Errore tipo  76 nell'apertura del file c:\\wqorm\\user.dat",
                    "Errore di lettura tipo  52 nel file c:\\wqorm\\user.dat al record  1"));
    EXPECT_FALSE(std::filesystem::exists(Local("c/wqorm")));
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "c:\r\n");
}

}  // namespace
