// An office that one account set up while its folders were its own, which the administrator then
// shares by hand: the folders given to the office's group, and each file to the group as it
// stands (the user file and c:\disco.ute by name, the tables with the shell's `*`, which skips the
// hidden lock files). The lock files stay as the first account's saves made them, its own. And an
// office that the administrator shares by ACL.
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <sstream>

#include "platform/file_replacement.h"
#include "platform/settings.h"
#include "records/users.h"
#include "tables/table_file.h"
#include "tables_env.h"
#include "tests/support/acl.h"
#include "tests/support/ci_skip.h"
#include "tests/support/other_user.h"

namespace {

using testsupport::AccessOf;

constexpr int kBankRecLen = 128;
constexpr const char* kBanks = "D:\\DATI\\tabcom\\banca.dat";

class FilesSharedByHand : public TablesEnv {
  public:
    static constexpr gid_t kOffice = 4100;
    static constexpr uid_t kA = 4101, kC = 4102;

    void SetUp() override {
        TablesEnv::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
        MakeDir("c/wqorm");
        for (const std::string& dir : {root_, root_ + "/drives", Local("d")})
            ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        // A's own office: folders of A's, a bank table that only A may open.
        for (const char* rel : {"c", "c/wqorm", "d/dati", "d/dati/tabcom"}) {
            ASSERT_EQ(::chown(Local(rel).c_str(), kA, kA), 0);
            ASSERT_EQ(::chmod(Local(rel).c_str(), 0755), 0);
        }
        WriteTable(Banks(), kBankRecLen, {{1, "$VECCHIA"}});
        ASSERT_EQ(::chown(Banks().c_str(), kA, kA), 0);
        ASSERT_EQ(::chmod(Banks().c_str(), 0600), 0);
    }

    std::string Banks() const { return Table("tabcom/banca.dat"); }

    // Starts the desktop as the account (member of the office's group), with its umask, in a
    // process of its own, answering the boxes with answers, then runs steps. Passes when the
    // start showed the boxes expected, steps answered true, and no save waited for a lock.
    void AsAccount(uid_t account, mode_t mask, std::deque<int> answers,
                   std::vector<std::string> expected, const std::function<bool()>& steps) {
        messages_->shown.clear();
        messages_->answers = std::move(answers);
        auto run = [&] {
            ::umask(mask);
            bool ok =
                ::chdir(root_.c_str()) == 0 && testsupport::BecomeUser(account, account, {kOffice});
            setenv("QORM_DRIVES", "drives", 1);
            setenv("QORM_SETTINGS", "settings.conf", 1);
            platform::Settings::Reload();
            bool waited = false;
            platform::FileReplacementHooks hooks;
            hooks.waiting = [&waited](const std::string& target) {
                std::cerr << "waited for the lock of " << target << "\n";
                waited = true;
            };
            platform::SetFileReplacementHooks(hooks);
            Start();
            ok = ok && Texts() == expected;
            for (const auto& t : Texts()) std::cerr << "start: " << t << "\n";
            messages_->shown.clear();
            ok = ok && steps();
            for (const auto& t : Texts()) std::cerr << "then: " << t << "\n";
            std::exit(ok && !waited ? 0 : 1);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    }

    // Operator 1 logs in with the first-start password and stores operator 2 under name; then
    // record 1 of the banks takes text. True when both were saved with no box but the save's
    // confirmation.
    bool SaveOperatorAndBank(const std::string& name, const std::string& text) {
        records::UserTable& users = session_->state.users;
        if (!records::Login(session_->files, users, 1, "QORM", records::PasswordCase::kIgnoreCase))
            return false;
        users.UserName[2] = Pad(name, 16);
        users.UserLevel[2] = "B";
        users.NewPassword[2] = name;
        const bool operatorSaved =
            records::SaveUsers(session_->files, users, session_->ConfirmReply);
        const auto loaded =
            tables::RecordBytesOf(ReadBytes("drives/d/dati/tabcom/banca.dat"), kBankRecLen, 1);
        const bool bankSaved =
            tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, loaded, text).outcome ==
            tables::RecordSaveOutcome::kSaved;
        return operatorSaved && bankSaved && Texts() == std::vector<std::string>{"Conferma "};
    }

    std::vector<std::string> Files() const {
        return {Local("c/wqorm/user.dat"), Local("c/disco.ute"), Banks()};
    }
    std::vector<std::string> Locks() const {
        return {Local("c/wqorm/.user.dat.lock"), Local("c/.disco.ute.lock"),
                Table("tabcom/.banca.dat.lock")};
    }
};

// A's first start, with a private umask, makes the user file and c:\disco.ute, and A saves a bank:
// every file and lock file is A's alone. The administrator then gives the folders and, by hand,
// the files to the office's group. C, a member, starts the desktop (which rewrites c:\disco.ute),
// stores an operator and saves a bank as A would: at once, with no box but the confirmation, and
// without touching the lock files, which only A or root may change. A's next start and saves give
// them the files' access.
TEST_F(FilesSharedByHand, EveryMemberSavesAtOnceWhatTheAdministratorSharedByHand) {
    AsAccount(kA, 077, {platform::kYes, platform::kYes}, {"Conferma "}, [&] {
        const auto loaded =
            tables::RecordBytesOf(ReadBytes("drives/d/dati/tabcom/banca.dat"), kBankRecLen, 1);
        return tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, loaded, "$BANCA A").outcome ==
                   tables::RecordSaveOutcome::kSaved &&
               Texts().empty();
    });
    for (const std::string& lock : Locks()) EXPECT_EQ(AccessOf(lock), "600 4101:4101") << lock;

    // The administrator's hand.
    for (const char* rel : {"c", "c/wqorm", "d/dati/tabcom"}) {
        ASSERT_EQ(::chown(Local(rel).c_str(), static_cast<uid_t>(-1), kOffice), 0);
        ASSERT_EQ(::chmod(Local(rel).c_str(), 02775), 0);
    }
    for (const char* rel : {"c/wqorm/user.dat", "c/wqorm/anno1.dat", "c/disco.ute"}) {
        ASSERT_EQ(::chown(Local(rel).c_str(), static_cast<uid_t>(-1), kOffice), 0);
        ASSERT_EQ(::chmod(Local(rel).c_str(), 0660), 0);
    }
    for (const auto& entry : std::filesystem::directory_iterator(Table("tabcom"))) {
        if (entry.path().filename().string().front() == '.') continue;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        ASSERT_EQ(::chown(entry.path().c_str(), static_cast<uid_t>(-1), kOffice), 0);
        ASSERT_EQ(::chmod(entry.path().c_str(), (st.st_mode & 07777) | 0060), 0);
    }

    const std::string usersBefore = ReadBytes(Local("c/wqorm/user.dat"));
    ASSERT_EQ(::chmod(Local("c/disco.ute").c_str(), 0660), 0);
    std::ofstream(Local("c/disco.ute"), std::ios::trunc) << "X:\r\n";
    AsAccount(kC, 027, {platform::kYes}, {},
              [&] { return SaveOperatorAndBank("Verdi", "$BANCA C"); });
    EXPECT_NE(ReadBytes(Local("c/wqorm/user.dat")), usersBefore);
    EXPECT_EQ(ReadBytes(Local("c/disco.ute")), "C:\r\n") << "the start did not rewrite it";
    EXPECT_EQ(RecordText(Banks(), kBankRecLen, 1), "$BANCA C");
    for (const std::string& lock : Locks()) EXPECT_EQ(AccessOf(lock), "600 4101:4101") << lock;
    for (const char* rel : {"c/wqorm/user.dat", "c/disco.ute"})
        EXPECT_EQ(AccessOf(Local(rel)), "660 4102:4100") << rel;

    AsAccount(kA, 077, {platform::kYes}, {},
              [&] { return SaveOperatorAndBank("Neri", "$BANCA A"); });
    for (const std::string& lock : Locks()) EXPECT_EQ(AccessOf(lock), "660 4101:4100") << lock;
    EXPECT_EQ(RecordText(Banks(), kBankRecLen, 1), "$BANCA A");
}

// The administrator shares the office by ACL instead of by setgid folders: the folders root's,
// 0770, the office's group given their use with setfacl -m and a default entry with setfacl -d -m,
// and the user file, c:\disco.ute and the banks root's, 0660, each given to the office with
// setfacl -m (root's first start made them; no lock file was left). A (umask 022) and C (077)
// start the desktop, store an operator and save a bank in turn, at once and with no box but the
// confirmation; after each, every file and its lock file still gives the office reading and
// writing, and the saver's own group no more than others.
TEST_F(FilesSharedByHand, EveryMemberSavesWhatTheAdministratorSharedByAcl) {
    if (!testsupport::HasSetfacl()) QORM_SKIP_UNLESS_CI("setfacl is not installed");
    AsAccount(0, 022, {platform::kYes, platform::kYes}, {"Conferma "}, [] { return true; });
    for (const std::string& lock : Locks()) std::filesystem::remove(lock);
    for (const char* rel : {"c", "c/wqorm", "d/dati/tabcom"}) {
        ASSERT_EQ(::chown(Local(rel).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(Local(rel).c_str(), 0770), 0);
        ASSERT_EQ(testsupport::Setfacl("-m g:4100:rwx", Local(rel)), "");
        ASSERT_EQ(testsupport::Setfacl("-d -m g:4100:rw", Local(rel)), "");
    }
    for (const std::string& file : Files()) {
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        ASSERT_EQ(testsupport::Setfacl("-m g:4100:rw", file), "");
    }
    const struct {
        uid_t uid;
        mode_t mask;
        const char* name;
    } saves[] = {{kA, 022, "Verdi"}, {kC, 077, "Neri"}, {kA, 077, "Bianchi"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        const std::string bank = std::string("$BANCA ") + save.name;
        AsAccount(save.uid, save.mask, {platform::kYes}, {},
                  [&] { return SaveOperatorAndBank(save.name, bank); });
        EXPECT_EQ(RecordText(Banks(), kBankRecLen, 1), bank);
        for (const std::vector<std::string>& paths : {Files(), Locks()}) {
            for (const std::string& path : paths) {
                EXPECT_EQ(testsupport::AclOf(path), "u::rw-,g::---,g:4100:rw-,m::rw-,o::---")
                    << path;
            }
        }
    }
}

// The office shared by ACL before any desktop started: the first start of A (umask 022) makes the
// user file and c:\disco.ute in folders whose default ACL gives them to the office; C (077) then
// starts at once, logs in and stores an operator as A would. The user file keeps what the default
// ACL gives the office (which a file made for its owner alone would lose), and nothing for others.
TEST_F(FilesSharedByHand, TheFirstStartInAFolderSharedByAclMakesTheUserFileTheOffices) {
    if (!testsupport::HasSetfacl()) QORM_SKIP_UNLESS_CI("setfacl is not installed");
    for (const char* rel : {"c", "c/wqorm", "d/dati/tabcom"}) {
        ASSERT_EQ(::chown(Local(rel).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(Local(rel).c_str(), 0770), 0);
        ASSERT_EQ(testsupport::Setfacl("-m g:4100:rwx", Local(rel)), "");
        ASSERT_EQ(testsupport::Setfacl("-d -m g:4100:rw,o::r", Local(rel)), "");
    }
    ASSERT_EQ(::chown(Banks().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(Banks().c_str(), 0660), 0);
    ASSERT_EQ(testsupport::Setfacl("-m g:4100:rw", Banks()), "");
    AsAccount(kA, 022, {platform::kYes, platform::kYes}, {"Conferma "}, [] { return true; });
    const std::string userFile = Local("c/wqorm/user.dat");
    EXPECT_EQ(testsupport::AclOf(userFile), "u::rw-,g::rwx,g:4100:rw-,m::rw-,o::---");
    AsAccount(kC, 077, {platform::kYes}, {},
              [&] { return SaveOperatorAndBank("Verdi", "$BANCA C"); });
    EXPECT_EQ(RecordText(Banks(), kBankRecLen, 1), "$BANCA C");
    // C may not give the file A's group, which then gets no more than others.
    EXPECT_EQ(testsupport::AclOf(userFile), "u::rw-,g::---,g:4100:rw-,m::rw-,o::---");
}

}  // namespace
