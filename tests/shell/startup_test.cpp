#include <QComboBox>

#include "records/record_files.h"
#include "ui/ansi_text.h"
#include "records/users.h"
#include "shell_env.h"
#include "tests/support/umask_setting.h"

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
    EXPECT_THAT(
        Texts(),
        ElementsAre(
            // The year file: creation, both steps of the open, the write and the read.
            "Errore tipo  53 nella creazione del file ",
            "Errore tipo  53 nell'apertura del file \\WQORM\\anno1.dat",
            "Errore tipo  53 nell'apertura del file \\WQORM\\anno1.dat",
            "Errore di scrittura tipo  52 nel file \\WQORM\\anno1.dat al record  1",
            "Errore di lettura tipo  52 nel file \\WQORM\\anno1.dat al record  1",
            "Anno non valido - correggi",
            // The user file: creation and open, then the first-start save and the load.
            "Errore tipo  53 nella creazione del file ",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat", "Conferma ",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
            "Errore di scrittura tipo  52 nel file c:\\wqorm\\user.dat al record  2",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
            "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
            "Errore di lettura tipo  52 nel file c:\\wqorm\\user.dat al record  1",
            "Errore di lettura tipo  52 nel file c:\\wqorm\\user.dat al record  2"));
    EXPECT_FALSE(std::filesystem::exists(Local("c/wqorm")));
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "c:\r\n");
}

}  // namespace
