// What a save does to the permissions of the file it replaces, for every writer that replaces a
// whole file (a table record, the user file, c:\disco.ute, a conversion's target): a file that
// this process may not write is refused in the box of its open and left alone; a replaced file
// keeps its mode, owner and group. And the mode of the files the desktop creates in the folders
// of an office shared by group.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/settings.h"
#include "records/users.h"
#include "shell/session.h"
#include "tables/conversion.h"
#include "tables/table_file.h"
#include "tables_env.h"
#include "tests/support/other_user.h"
#include "tests/support/umask_setting.h"
#include "ui/message_boxes.h"

namespace {

using ::testing::ElementsAreArray;

constexpr int kBankRecLen = 128;
constexpr const char* kBanks = "D:\\DATI\\tabcom\\banca.dat";

// What a refusal by a lock file that this system user may not open says under its numbered
// line: the lock file, and last who can set it right (a lock file that an account may only read
// serves no exclusive lock on NFS, so it must be writable too).
std::string LockLines(const std::string& lock, const std::string& file) {
    return "\nIl file di blocco " + lock +
           " non pu\xF2 essere usato da questo utente del sistema, quindi non si pu\xF2 sapere "
           "se un'altra postazione sta memorizzando.\nIl proprietario del file di blocco o "
           "l'amministratore (root) possono renderlo leggibile e scrivibile da chi pu\xF2 "
           "modificare " +
           file + ", oppure cancellarlo quando nessuna postazione lo usa.";
}

class SavedFileModes : public TablesEnv {
  public:
    void SetUp() override {
        TablesEnv::SetUp();
        MakeDir("c/wqorm");
    }

    // The user file as a desktop saved it: Rossi, operator 1.
    static void WriteUsers() {
        records::RecordFiles files;
        records::UserTable u;
        u.DataPath = "C:\\WQORM";
        u.UserName[0] = "Admin";
        u.NewPassword[0] = "Capo";
        u.UserName[1] = "Rossi";
        u.UserLevel[1] = "A";
        int reply = 0;
        ASSERT_TRUE(records::SaveUsers(files, u, reply));
    }

    // Saves record 1 of the banks as a form that read it saves it.
    static tables::RecordSaveOutcome SaveBank(const std::string& local) {
        const auto loaded = tables::RecordBytesOf(ReadBytes(local), kBankRecLen, 1);
        return tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, loaded, "$NUOVA BANCA")
            .outcome;
    }

    // Temporary files left in a folder.
    static std::vector<std::string> Temporaries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0)
                names.push_back(name);
        }
        return names;
    }
};

// A file without any write bit is refused, whoever runs the desktop (root included), with the
// box of its open; nothing is written and its mode stays. A file that may be written keeps its
// mode (whatever the umask), its owner and its group; a file that did not exist gets the mode
// given less the umask. The user file is never others': its load takes their access away, and a
// read-only one is refused with a box that says so.
TEST_F(SavedFileModes, AReadOnlyFileIsRefusedAndAReplacedFileKeepsItsModeOwnerAndGroup) {
    const testsupport::UmaskSetting usual(022);
    const bool root = ::geteuid() == 0;
    struct Writer {
        const char* name;
        std::string local;
        std::function<void()> make;  // the file as it stands before the save
        std::function<void()> save;
        std::vector<std::string> refused;  // the boxes of a refused save
        bool ownerOnly;
        bool converts;  // a refused conversion keeps its source
    };
    const std::string banks = Table("tabcom/banca.dat");
    const std::string source = Table("tabcom/banca.tmp");
    const Writer writers[] = {
        {"a table record",
         banks,
         [&] {
             WriteTable(banks, kBankRecLen, {{1, "$VECCHIA"}});
         },
         [&] { SaveBank(banks); },
         {"Errore tipo  70 nell'apertura del file D:\\DATI\\tabcom\\banca.dat"},
         false,
         false},
        {"the user file",
         Local("c/wqorm/user.dat"),
         [&] { WriteUsers(); },
         [&] {
             records::RecordFiles files;
             records::UserTable u;
             records::LoadUsers(files, u);
             u.UserName[1] = "Rossini";
             int reply = 0;
             records::SaveUsers(files, u, reply);
         },
         {"Conferma ",
          "Il file c:\\wqorm\\user.dat \xE8 in sola lettura: questi dati non sono stati "
          "memorizzati."},
         true,
         false},
        {"c:\\disco.ute",
         Local("c/disco.ute"),
         [&] { std::ofstream(Local("c/disco.ute")) << "C:\r\n"; },
         [&] { shell::WriteDataDriveFile(session_->files, "D:"); },
         {"Errore tipo  70 nell'apertura del file sequenzialec:\\disco.ute"},
         false,
         false},
        {"a conversion's target",
         banks,
         [&] {
             WriteTable(banks, kBankRecLen, {{1, "$VECCHIA"}});
             std::ofstream(source, std::ios::binary) << Pad("$CONVERTITA", kBankRecLen);
         },
         [&] {
             tables::ConversionTargets targets;
             ASSERT_TRUE(targets.Take({kBanks}));
             tables::RemoveConvertedSources(
                 {tables::ConvertBox(session_->files, "D:\\DATI", tables::kConversionBoxes[2],
                                     targets)},
                 "D:\\DATI", targets);
         },
         {"Errore tipo  70 nella creazione del file D:\\DATI\\tabcom\\banca.dat"},
         false,
         true},
    };
    // -1: no file before the save.
    for (const int mode : {0444, 0400, 0664, 0640, 0600, -1}) {
        for (const Writer& w : writers) {
            std::ostringstream trace;
            trace << w.name << ", mode " << std::oct << mode;
            SCOPED_TRACE(trace.str());
            std::filesystem::remove(w.local);
            std::filesystem::remove(source);
            mode_t expected = 0;
            std::string before;
            if (mode >= 0) {
                w.make();
                ASSERT_EQ(::chmod(w.local.c_str(), static_cast<mode_t>(mode)), 0);
                // Root's desktop saves a file of another user's.
                if (root) {
                    ASSERT_EQ(::chown(w.local.c_str(), testsupport::kNobody, testsupport::kNoGroup),
                              0);
                }
                before = ReadBytes(w.local);
                expected = static_cast<mode_t>(mode);
                if (w.ownerOnly && (expected & 07) != 0) expected = (expected & 0660) | 0400;
            } else {
                if (w.ownerOnly) continue;  // the first start's own case
                if (w.converts) w.make();
                std::filesystem::remove(w.local);
                expected = 0644;
            }
            messages_->shown.clear();
            messages_->answers = {platform::kYes};
            w.save();
            const bool refused = mode >= 0 && (mode & 0222) == 0;
            if (refused) {
                EXPECT_THAT(Texts(), ElementsAreArray(w.refused));
                EXPECT_TRUE(ReadBytes(w.local) == before) << "a read-only file was written";
            } else {
                EXPECT_EQ(Texts().size(), w.ownerOnly ? 1u : 0u)
                    << ::testing::PrintToString(Texts());
                EXPECT_FALSE(ReadBytes(w.local) == before) << "nothing was saved";
            }
            struct stat st {};
            ASSERT_EQ(::stat(w.local.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << (st.st_mode & 07777);
            const bool other = root && mode >= 0;
            EXPECT_EQ(st.st_uid, other ? testsupport::kNobody : ::geteuid());
            EXPECT_EQ(st.st_gid, other ? testsupport::kNoGroup : ::getegid());
            EXPECT_TRUE(Temporaries(Local("c")).empty());
            EXPECT_TRUE(Temporaries(Local("c/wqorm")).empty());
            EXPECT_TRUE(Temporaries(Table("tabcom")).empty());
            if (w.converts) {
                EXPECT_EQ(std::filesystem::exists(source), refused);
            }
        }
    }
}

// A desktop run by another user, in a process of its own, in a folder that everyone may write:
// root's table that this user may only read is refused and stays root's, not replaced by a file
// of this user's; this user's own table keeps its mode, and the group it cannot keep (one it is
// not in) gets no more than others have.
TEST_F(SavedFileModes, AnotherUsersDesktopWritesOnlyWhatItMayWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a desktop as another user";
    const std::string banks = Table("tabcom/banca.dat");
    for (const std::string& dir : {root_, root_ + "/drives", Local("d"), Local("d/dati")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Table("tabcom").c_str(), 0777), 0);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool saved;
        uid_t ownerAfter;
        gid_t groupAfter;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"root's table, readable by all", 0, 0, 0644, false, 0, 0, 0644},
        {"its own table, of root's group", testsupport::kNobody, 0, 0660, true,
         testsupport::kNobody, testsupport::kNoGroup, 0600},
        {"its own table, writable by all", testsupport::kNobody, 0, 0666, true,
         testsupport::kNobody, testsupport::kNoGroup, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Table("tabcom/.banca.dat.lock"));
        std::filesystem::remove(banks);
        WriteTable(banks, kBankRecLen, {{1, "$VECCHIA"}});
        ASSERT_EQ(::chown(banks.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(banks.c_str(), c.mode), 0);
        const std::string before = ReadBytes(banks);
        messages_->shown.clear();
        const auto asAnotherUser = [&] {
            bool ok = testsupport::BecomeNobodyWhoCanStillReachTheTestFolder();
            const tables::RecordSaveOutcome outcome = SaveBank(banks);
            ok = ok && outcome == (c.saved ? tables::RecordSaveOutcome::kSaved
                                           : tables::RecordSaveOutcome::kFailed);
            const std::vector<std::string> boxes =
                c.saved ? std::vector<std::string>{}
                        : std::vector<std::string>{
                              "Errore tipo  70 nell'apertura del file D:\\DATI\\tabcom\\banca.dat"};
            ok = ok && Texts() == boxes;
            for (const auto& t : Texts()) std::cerr << t << "\n";
            std::exit(ok ? 0 : 1);
        };
        EXPECT_EXIT(asAnotherUser(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadBytes(banks) == before, !c.saved);
        // A refused attempt leaves no lock file that could shut out those who may write.
        EXPECT_EQ(std::filesystem::exists(Table("tabcom/.banca.dat.lock")), c.saved);
        struct stat st {};
        ASSERT_EQ(::stat(banks.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.ownerAfter);
        EXPECT_EQ(st.st_gid, c.groupAfter);
        EXPECT_EQ(st.st_mode & 07777, c.modeAfter) << std::oct << (st.st_mode & 07777);
        EXPECT_TRUE(Temporaries(Table("tabcom")).empty());
    }
}

// Two accounts of an office that shares its tables by group (folder 2775, table 664, the usual
// umask) save a record of one table in turn, after root saved it too: neither is ever refused,
// and the table keeps its mode and group.
TEST_F(SavedFileModes, AccountsOfOneGroupSaveATableInTurn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
    constexpr gid_t kOffice = 4100;
    const std::string banks = Table("tabcom/banca.dat");
    for (const std::string& dir : {root_, root_ + "/drives", Local("d"), Local("d/dati")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(Table("tabcom").c_str(), 0, kOffice), 0);
    ASSERT_EQ(::chmod(Table("tabcom").c_str(), 02775), 0);
    WriteTable(banks, kBankRecLen, {{1, "$VECCHIA"}});
    ASSERT_EQ(::chown(banks.c_str(), 4101, kOffice), 0);
    ASSERT_EQ(::chmod(banks.c_str(), 0664), 0);
    const testsupport::UmaskSetting usual(022);
    // Saves record 1 with the saver's name; true when saved without a box.
    const auto save = [&](const std::string& name) {
        const auto loaded = tables::RecordBytesOf(ReadBytes(banks), kBankRecLen, 1);
        const auto outcome =
            tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, loaded, "$BANCA " + name).outcome;
        for (const auto& t : Texts()) std::cerr << t << "\n";
        return outcome == tables::RecordSaveOutcome::kSaved && Texts().empty();
    };
    ASSERT_TRUE(save("ROOT"));
    for (const uid_t account : {4101u, 4102u, 4101u, 4102u}) {
        SCOPED_TRACE("account " + std::to_string(account));
        const std::string name = std::to_string(account);
        const auto asAccount = [&] {
            const bool ok =
                testsupport::BecomeWhoCanStillReachTheTestFolder(account, account, {kOffice});
            std::exit(ok && save(name) ? 0 : 1);
        };
        EXPECT_EXIT(asAccount(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(RecordText(banks, kBankRecLen, 1), "$BANCA " + name);
        struct stat st {};
        ASSERT_EQ(::stat(banks.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, kOffice);
    }
}

// A lock file that a member of the group may open in no way (left private by root): the member
// saves the table through the table's own lock, and leaves the lock file as it is. Without the
// table (a new one) the lock file cannot tell whether another desk is saving: the member's save
// is refused, nothing is made and the lock stays as it is, and the box names the lock file and
// who can set it right. Root's next save gives the lock the table's access, and the member saves.
TEST_F(SavedFileModes, ALockFileAMemberMayNotOpenIsNamedInTheRefusal) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
    constexpr gid_t kOffice = 4100;
    const std::string banks = Table("tabcom/banca.dat");
    const std::string lock = Table("tabcom/.banca.dat.lock");
    for (const std::string& dir : {root_, root_ + "/drives", Local("d"), Local("d/dati")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(Table("tabcom").c_str(), 0, kOffice), 0);
    ASSERT_EQ(::chmod(Table("tabcom").c_str(), 02775), 0);
    WriteTable(banks, kBankRecLen, {{1, "$VECCHIA"}});
    ASSERT_EQ(::chown(banks.c_str(), 4101, kOffice), 0);
    ASSERT_EQ(::chmod(banks.c_str(), 0664), 0);
    std::ofstream(lock).close();
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    struct stat lockBefore {};
    ASSERT_EQ(::stat(lock.c_str(), &lockBefore), 0);
    const std::string before = ReadBytes(banks);
    const auto saveAsMember = [&](bool refused) {
        const auto asMember = [&] {
            // No capability left, so that the lock's mode holds: the drives are reached from
            // the test folder, entered first.
            bool ok = ::chdir(root_.c_str()) == 0 && ::setenv("QORM_DRIVES", "drives", 1) == 0 &&
                      testsupport::BecomeUser(4102, 4102, {kOffice});
            platform::Settings::Reload();
            // A short grace: the refusal comes after it, whatever its length.
            platform::FileReplacementHooks hooks;
            hooks.lockGrace = std::chrono::milliseconds(50);
            platform::SetFileReplacementHooks(hooks);
            const auto outcome = SaveBank("drives/d/dati/tabcom/banca.dat");
            for (const auto& t : Texts()) std::cerr << t << "\n";
            if (refused)
                ok = ok && outcome == tables::RecordSaveOutcome::kFailed &&
                     Texts() == std::vector<std::string>{
                                    "Errore tipo  70 nell'apertura del file "
                                    "D:\\DATI\\tabcom\\banca.dat" +
                                    LockLines("d:\\dati\\tabcom\\.banca.dat.lock",
                                              "d:\\dati\\tabcom\\banca.dat")};
            else
                ok = ok && outcome == tables::RecordSaveOutcome::kSaved && Texts().empty();
            std::exit(ok ? 0 : 1);
        };
        EXPECT_EXIT(asMember(), ::testing::ExitedWithCode(0), "");
    };
    const auto lockStays = [&] {
        struct stat lockAfter {};
        ASSERT_EQ(::stat(lock.c_str(), &lockAfter), 0);
        EXPECT_EQ(lockAfter.st_ino, lockBefore.st_ino);
        EXPECT_EQ(lockAfter.st_mode & 07777, 0600u);
        EXPECT_EQ(lockAfter.st_uid, 0u);
        EXPECT_TRUE(Temporaries(Table("tabcom")).empty());
    };
    saveAsMember(false);
    EXPECT_EQ(RecordText(banks, kBankRecLen, 1), "$NUOVA BANCA");
    EXPECT_NE(ReadBytes(banks), before);
    lockStays();

    ASSERT_TRUE(std::filesystem::remove(banks));
    saveAsMember(true);
    EXPECT_FALSE(std::filesystem::exists(banks));
    lockStays();
    ASSERT_EQ(SaveBank(banks), tables::RecordSaveOutcome::kSaved);
    saveAsMember(false);
    EXPECT_EQ(RecordText(banks, kBankRecLen, 1), "$NUOVA BANCA");
}

// A lock file that nobody of the office's group may open (left private by root) beside a file
// that does not exist yet cannot tell whether another desk is making that file: a member's new
// table record, conversion and c:\disco.ute are refused. The box, as the desktop shows it, says
// what happened once: its numbered line, the lock file by name, and last who can set the lock
// file right, with no general words about the file after them. Nothing is made, and the lock
// stays as it was.
TEST_F(SavedFileModes, ALockFileNobodyMayOpenIsNamedWithWhoCanSetItRight) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
    constexpr gid_t kOffice = 4100;
    for (const std::string& dir : {root_, root_ + "/drives", Local("d")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    for (const std::string& dir : {Local("c"), Local("d/dati"), Table("tabcom")}) {
        ASSERT_EQ(::chown(dir.c_str(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
    }
    struct Case {
        const char* what;
        std::string target;  // local
        std::string lock;    // local
        std::function<void()> write;
        std::string box;
    };
    const Case cases[] = {
        {"a new table's first record", Table("tabcom/banca.dat"), Table("tabcom/.banca.dat.lock"),
         [] { tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, {}, "$BANCA"); },
         "Errore tipo  70 nell'apertura del file D:\\DATI\\tabcom\\banca.dat" +
             LockLines("d:\\dati\\tabcom\\.banca.dat.lock", "d:\\dati\\tabcom\\banca.dat")},
        {"a conversion's new table", Table("tabcom/comuni.dat"), Table("tabcom/.comuni.dat.lock"),
         [] {
             tables::ConversionTargets targets;
             targets.Take({tables::TabcomPath("D:\\DATI", "comuni.dat")});
         },
         "Errore tipo  70 nella creazione del file D:\\DATI\\tabcom\\comuni.dat" +
             LockLines("d:\\dati\\tabcom\\.comuni.dat.lock", "d:\\dati\\tabcom\\comuni.dat")},
        {"c:\\disco.ute", Local("c/disco.ute"), Local("c/.disco.ute.lock"),
         [this] { shell::WriteDataDriveFile(session_->files, "D:"); },
         "Errore tipo  70 nell'apertura del file sequenzialec:\\disco.ute" +
             LockLines("c:\\.disco.ute.lock", "c:\\disco.ute")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(c.lock).close();
        ASSERT_EQ(::chmod(c.lock.c_str(), 0600), 0);
        struct stat before {};
        ASSERT_EQ(::stat(c.lock.c_str(), &before), 0);
        const auto asMember = [&] {
            // No capability left, so that the lock's mode holds: the drives are reached from
            // the test folder, entered first.
            bool ok = ::chdir(root_.c_str()) == 0 && ::setenv("QORM_DRIVES", "drives", 1) == 0 &&
                      testsupport::BecomeUser(4102, 4102, {kOffice});
            platform::Settings::Reload();
            platform::FileReplacementHooks hooks;
            hooks.lockGrace = std::chrono::milliseconds(0);
            platform::SetFileReplacementHooks(hooks);
            // The desktop's boxes: a numbered failure is explained unless it says what happened.
            messages_->shown.clear();
            platform::SetMessageBackend(std::make_shared<ui::ExplainedFailures>(messages_));
            c.write();
            for (const auto& t : Texts()) std::cerr << t << "\n";
            std::exit(ok && Texts() == std::vector<std::string>{c.box} ? 0 : 1);
        };
        EXPECT_EXIT(asMember(), ::testing::ExitedWithCode(0), "");
        EXPECT_FALSE(std::filesystem::exists(c.target));
        struct stat after {};
        ASSERT_EQ(::stat(c.lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(after.st_uid, 0u);
    }
}

// The office's folders are shared by group (2775). Account A, whose umask shuts its group out
// (027), is the first to convert the municipalities, to make a new table by saving its first
// record and another by opening it, to write c:\disco.ute and to open the year file; then B, with
// the usual umask, does all of it again, and A once more. Nobody is refused: every file A made,
// lock files too, is the group's to read and write, others getting nothing as A's umask says, and
// keeps that mode through the others' saves.
TEST_F(SavedFileModes, WhatOneAccountOfTheGroupCreatesTheOthersWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run desktops as the office's accounts";
    constexpr gid_t kOffice = 4100;
    for (const std::string& dir : {root_, root_ + "/drives", Local("d")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    for (const std::string& dir :
         {Local("c"), Local("c/wqorm"), Local("d/dati"), Table("tabcom")}) {
        ASSERT_EQ(::chown(dir.c_str(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
    }
    struct Account {
        uid_t uid;
        mode_t mask;
    };
    const Account accounts[] = {{4101, 027}, {4102, 022}, {4101, 027}};
    for (const Account& who : accounts) {
        SCOPED_TRACE("account " + std::to_string(who.uid));
        std::string comuni;
        for (int r = 1; r <= 3; ++r) comuni += Pad("$" + std::to_string(r) + "   A001", 200);
        std::ofstream(Table("tabcom/comuni.tmp"), std::ios::binary) << comuni;
        const auto asAccount = [&] {
            bool ok = testsupport::BecomeWhoCanStillReachTheTestFolder(who.uid, who.uid, {kOffice});
            ::umask(who.mask);
            messages_->shown.clear();
            records::RecordFiles& files = session_->files;
            {
                tables::ConversionTargets targets;
                const std::string dat = tables::TabcomPath("D:\\DATI", "comuni.dat");
                const std::string srt = tables::TabcomPath("D:\\DATI", tables::kSortedComuni);
                ok = ok && targets.Take({dat, srt});
                const tables::BoxConversion done =
                    tables::ConvertBox(files, "D:\\DATI", tables::kConversionBoxes[0], targets);
                ok = ok && done.notWritten.empty();
                tables::RemoveConvertedSources({done}, "D:\\DATI", targets);
            }
            const auto loaded =
                tables::RecordBytesOf(ReadBytes(Table("tabcom/banca.dat")), kBankRecLen, 1);
            ok = ok && tables::SaveRecordIfUnchanged(kBanks, kBankRecLen, 1, loaded,
                                                     "$BANCA " + std::to_string(who.uid))
                               .outcome == tables::RecordSaveOutcome::kSaved;
            files.FileNo = 1;
            files.FilePath[1] = "D:\\DATI\\tabcom\\sinps.dat";
            files.RecLen[1] = 128;
            files.OpenRandom();
            ok = ok && files.IsOpen(1);
            files.RecNo = 1;
            files.WriteBuffer[1] = "$SEDE " + std::to_string(who.uid);
            ok = ok && files.WriteRecord();
            files.Close(1);
            shell::WriteDataDriveFile(files, "D:");
            shell::OpenOrCreate(files, "\\WQORM\\anno1.dat", 10);
            files.WriteBuffer[10] = "2026";
            ok = ok && files.WriteRecord();
            files.CloseAll();
            // Only the first open of sinps.dat, which makes it, says that it was missing.
            const std::vector<std::string> expected =
                &who == &accounts[0]
                    ? std::vector<std::string>{"Errore tipo  53 nell'apertura del file "
                                               "D:\\DATI\\tabcom\\sinps.dat"}
                    : std::vector<std::string>{};
            for (const auto& t : Texts()) std::cerr << t << "\n";
            std::exit(ok && Texts() == expected ? 0 : 1);
        };
        EXPECT_EXIT(asAccount(), ::testing::ExitedWithCode(0), "");
        EXPECT_FALSE(std::filesystem::exists(Table("tabcom/comuni.tmp")));
        EXPECT_EQ(RecordText(Table("tabcom/banca.dat"), kBankRecLen, 1),
                  "$BANCA " + std::to_string(who.uid));
        for (const std::string& made :
             {Table("tabcom/comuni.dat"), Table("tabcom/comuni.srt"), Table("tabcom/banca.dat"),
              Table("tabcom/sinps.dat"), Table("tabcom/.comuni.dat.lock"),
              Table("tabcom/.comuni.srt.lock"), Table("tabcom/.banca.dat.lock"),
              Local("c/disco.ute"), Local("c/.disco.ute.lock"), Local("c/wqorm/anno1.dat")}) {
            SCOPED_TRACE(made);
            struct stat st {};
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0660u) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_gid, kOffice);
        }
    }
}

}  // namespace
