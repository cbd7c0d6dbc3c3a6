/*
 * Checks how the user table is kept in user.dat. A save hashes the passwords and writes 600 × 11
 * bytes. A load reads that file, or a file in the older encoded layout that a successful login
 * then migrates. Each test starts from RecordsEnv's private drive C with a wqorm folder and calls
 * LoadUsers, SaveUsers, Login and PasswordMatches with the shared RecordFiles and reply. It then
 * checks the table, the raw bytes and mode of the file, and the exact texts of the scripted boxes.
 * Tests that need a second system user run as root and check the other side in a child process
 * that exits with 0 on success.
 */
#include "records/users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "records_env.h"
#include "tests/support/other_user.h"
#include "tests/support/umask_setting.h"

namespace {

using records::PasswordCase;
using records::UserTable;

// Adds the wqorm folder on drive C that every user-file test works in; user.dat itself stays
// missing until a test writes, saves or loads it.
class UsersTest : public RecordsEnv {
  public:
    void SetUp() override {
        RecordsEnv::SetUp();
        MakeDir("wqorm");
    }

    std::string UserFile() const { return OnC("wqorm/user.dat"); }

    // A file as the earlier program wrote it: one record, passwords under the transform.
    void WriteLegacyFile(const std::string& usersText, int factor = 2) {
        // The record holds the encoded length in two bytes, low byte first, then the encoded text,
        // then zero bytes up to 600. For example, the 290-byte LegacyText gives bytes 0x22 and
        // 0x01. ASSERT_TRUE in a void helper returns only from the helper, so the caller goes on
        // after a failed encode.
        auto encoded = records::EncodeUserText(usersText, factor);
        ASSERT_TRUE(encoded.has_value());
        std::string record(600, '\0');
        record[0] = static_cast<char>(encoded->size() & 0xFF);
        record[1] = static_cast<char>(encoded->size() >> 8);
        record.replace(2, encoded->size(), *encoded);
        WriteBytes(UserFile(), record);
    }

    // The "$" comes first, then the data path in 20 columns and the supervisor's name in 16 and
    // password in 10. Nine operator entries follow, each 16 for the name, 10 for the password and
    // 1 for the level. Operators 3 to 9 are all blanks. The total is 1 + 20 + 16 + 10 + 9 × 27 =
    // 290 characters.
    static std::string LegacyText() {
        std::string t = "$" + Pad("C:\\WQORM", 20) + Pad("Admin", 16) + Pad("Kx7z", 10);
        t += Pad("Rossi", 16) + Pad("Pw1", 10) + "A";
        t += Pad("Bianchi", 16) + Pad("mIxEd", 10) + "B";
        for (int i = 3; i <= 9; ++i) t += std::string(27, ' ');
        return t;
    }

    // Callers pass s no longer than n, since n - s.size() is unsigned.
    static std::string Pad(std::string s, std::size_t n) {
        return s + std::string(n - s.size(), ' ');
    }

    // Padding is mixed on purpose: the supervisor's name and the path are unpadded and operator
    // 1's name is already padded, so the tests see the save pad them itself.
    UserTable SampleTable() {
        UserTable u;
        u.DataPath = "C:\\WQORM";
        u.UserName[0] = "Admin";
        u.NewPassword[0] = "Segreto1";
        u.UserName[1] = "Rossi           ";
        u.NewPassword[1] = "Pw1";
        u.UserLevel[1] = "A";
        u.UserName[2] = "Bianchi";
        u.NewPassword[2] = "mIxEd";
        u.UserLevel[2] = "C";
        for (int i = 3; i <= 9; ++i) {
            u.UserName[i] = "";
            u.UserLevel[i] = "";
        }
        return u;
    }

    // Passed to every records call; the concurrency test gives its second writer a RecordFiles of
    // its own.
    records::RecordFiles files;
    // Receives the answer to the confirmation box that SaveUsers shows.
    int reply = 0;
};

TEST_F(UsersTest, SaveAndLoadRoundTrip) {
    UserTable saved = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, saved, reply));
    EXPECT_EQ(reply, platform::kYes);
    // The save pads the data path and the supervisor's name in place.
    EXPECT_EQ(saved.DataPath, Pad("C:\\WQORM", 20));
    EXPECT_EQ(saved.UserName[0], Pad("Admin", 16));

    // The load gives the path back trimmed but keeps names at 16 columns, takes DataDrive "C:"
    // from the path, and gives empty operators a one-blank level.
    UserTable loaded;
    records::LoadUsers(files, loaded);
    EXPECT_EQ(loaded.DataPath, "C:\\WQORM");
    EXPECT_EQ(loaded.DataDrive, "C:");
    EXPECT_EQ(loaded.UserName[0], Pad("Admin", 16));
    EXPECT_EQ(loaded.UserName[1], Pad("Rossi", 16));
    EXPECT_EQ(loaded.UserName[2], Pad("Bianchi", 16));
    EXPECT_EQ(loaded.UserName[9], Pad("", 16));
    EXPECT_EQ(loaded.UserLevel[1], "A");
    EXPECT_EQ(loaded.UserLevel[2], "C");
    EXPECT_EQ(loaded.UserLevel[3], " ");
    EXPECT_FALSE(loaded.legacyText.has_value());

    struct Case {
        int user;
        const char* typed;
        PasswordCase mode;
        bool accepted;
    };
    // A trailing blank or a different case fails an exact match. An empty typed password never
    // matches. User 3 has no password, and index 10 is past users 0 to 9.
    const Case cases[] = {
        {0, "Segreto1", PasswordCase::kExact, true},
        {0, "segreto1", PasswordCase::kExact, false},
        {0, "SEGRETO1", PasswordCase::kIgnoreCase, true},
        {1, "Pw1", PasswordCase::kExact, true},
        {1, "Pw1 ", PasswordCase::kExact, false},
        {2, "MIXED", PasswordCase::kExact, false},
        {2, "MIXED", PasswordCase::kIgnoreCase, true},
        {2, "mIxEd", PasswordCase::kExact, true},
        {1, "", PasswordCase::kExact, false},
        {3, "", PasswordCase::kExact, false},
        {3, "x", PasswordCase::kIgnoreCase, false},
        {10, "Pw1", PasswordCase::kExact, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + " " + c.typed);
        EXPECT_EQ(records::PasswordMatches(loaded, c.user, c.typed, c.mode), c.accepted);
    }
    EXPECT_TRUE(Texts().size() == 2u);  // the confirmation, and the probe of the first open
}

TEST_F(UsersTest, FileHoldsNoPasswordAndIsPrivate) {
    UserTable u = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    // 600 × 11 = 6600 bytes.
    const std::string bytes = ReadBytes(UserFile());
    EXPECT_EQ(bytes.size(), 600u * 11);
    // Salts and hashes are random base64 and hold any short text now and then: look outside them.
    const std::string outside_hashes =
        std::regex_replace(bytes, std::regex(R"(\$argon2id\$[A-Za-z0-9+/=$,]*)"), "");
    for (const std::string pw : {"Segreto1", "Pw1", "mIxEd", "SEGRETO1", "MIXED"}) {
        SCOPED_TRACE(pw);
        EXPECT_EQ(outside_hashes.find(pw), std::string::npos);
        // Also looks for each password as the factor-2 transform would have stored it.
        EXPECT_EQ(outside_hashes.find(*records::EncodeUserText(pw, 2)), std::string::npos);
    }
    // Record 1 keeps its layout with blank password fields.
    const std::size_t len =
        static_cast<unsigned char>(bytes[0]) + 256 * static_cast<unsigned char>(bytes[1]);
    ASSERT_EQ(len, 290u);
    const std::string text = records::DecodeUserText(bytes.substr(2, len), 2);
    // 47 = 1 + 20 + 16 + 10: the "$", the data path, the supervisor's name, and a password field
    // that is now blank.
    EXPECT_EQ(text.substr(0, 47), "$" + Pad("C:\\WQORM", 20) + Pad("Admin", 16) + Pad("", 10));
    EXPECT_EQ(text.substr(47, 27), Pad("Rossi", 16) + Pad("", 10) + "A");
    // Record 2, the supervisor's: "$" and Argon2id strings.
    EXPECT_EQ(bytes.substr(602, 11), "$$argon2id$");
    struct stat st {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    // Only the owner may read and write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UsersTest, LegacyFileIsReadAndMigratedAtTheFirstSuccessfulLogin) {
    WriteLegacyFile(LegacyText());
    // Copied in readable by everyone: the load takes others' access away, the group keeps its.
    chmod(UserFile().c_str(), 0644);
    UserTable u;
    // legacyText staying set marks the file as not yet migrated.
    records::LoadUsers(files, u);
    ASSERT_TRUE(u.legacyText.has_value());
    EXPECT_EQ(u.DataPath, "C:\\WQORM");
    EXPECT_EQ(u.UserName[2], Pad("Bianchi", 16));
    EXPECT_EQ(u.UserLevel[2], "B");

    // A failed login leaves the file as it was.
    const std::string before = ReadBytes(UserFile());
    // Operator 1's password is Pw1, so this login fails and must not migrate anything.
    EXPECT_FALSE(records::Login(files, u, 1, "wrong", PasswordCase::kExact));
    EXPECT_EQ(ReadBytes(UserFile()), before);
    // The operators' edits not saved yet must not reach the file through the migration.
    u.UserName[3] = Pad("Unsaved", 16);

    // Operator 2's stored password is mIxEd, so the case-ignoring login takes MIXED; this success
    // rewrites the file with hashes.
    EXPECT_TRUE(records::Login(files, u, 2, "MIXED", PasswordCase::kIgnoreCase));
    EXPECT_FALSE(u.legacyText.has_value());
    const std::string after = ReadBytes(UserFile());
    // Neither the supervisor's password nor operator 2's is left in its old encoded form.
    EXPECT_EQ(after.find(*records::EncodeUserText("Kx7z", 2)), std::string::npos);
    EXPECT_EQ(after.find(*records::EncodeUserText("mIxEd", 2)), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    // The rewrite keeps the 0640 that the load left: the group's access stays.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    UserTable again;
    records::LoadUsers(files, again);
    EXPECT_FALSE(again.legacyText.has_value());
    EXPECT_EQ(again.UserName[1], Pad("Rossi", 16));
    // The migration wrote the table as it was loaded, so the unsaved operator 3 never reached the
    // file.
    EXPECT_EQ(again.UserName[3], Pad("", 16));
    EXPECT_EQ(again.UserLevel[1], "A");
    // Migrated passwords keep the case they were stored with, not the MIXED typed at the login.
    EXPECT_TRUE(records::PasswordMatches(again, 0, "Kx7z", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(again, 1, "Pw1", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(again, 2, "mIxEd", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(again, 2, "MIXED", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(again, 3, "", PasswordCase::kExact));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(UsersTest, CutOrDamagedFileIsReportedAndNeitherLoadedNorRewritten) {
    // The whole box text for a problem: the file's name, the problem, and the advice that no
    // access is possible and the file must be restored from a copy.
    auto report = [](const std::string& problem) {
        return "Il file c:\\wqorm\\user.dat " + problem +
               ". Nessun accesso \xE8 possibile: ripristinarlo da una copia.";
    };
    const std::string noPasswords = "\xE8 danneggiato: mancano le password degli utenti";
    const std::string noUsers = "\xE8 danneggiato: il primo record non contiene gli utenti";
    struct Case {
        const char* name;
        bool legacy;  // damage a legacy file instead of a hashed one
        void (*damage)(std::string&);
        std::string problem;
    };
    // Cuts at 600, 700, 3000 and one byte short leave out hash records. The length 0x122 = 290
    // becomes 0, 0x7f22 (past the record) or 0x121 = 289. Cuts below 600 fall inside record 1, and
    // the message gives the size. Replacing byte 2, the leading "$", leaves no users text. Zeroing
    // offset 1800 blanks the fourth record.
    const Case cases[] = {
        {"only record 1 left", false, [](std::string& b) { b.resize(600); }, noPasswords},
        {"cut inside the supervisor's record", false, [](std::string& b) { b.resize(700); },
         noPasswords},
        {"cut after four hash records", false, [](std::string& b) { b.resize(600 * 5); },
         noPasswords},
        {"last byte missing", false, [](std::string& b) { b.pop_back(); }, noPasswords},
        {"a hash record zeroed", false, [](std::string& b) { b.replace(600 * 3, 600, 600, '\0'); },
         noPasswords},
        {"record 1's length zeroed", false, [](std::string& b) { b[0] = b[1] = '\0'; }, noUsers},
        {"record 1's length past the record", false, [](std::string& b) { b[1] = '\x7f'; },
         noUsers},
        {"record 1 one character short", false, [](std::string& b) { b[0] = '\x21'; }, noUsers},
        {"cut inside record 1", false, [](std::string& b) { b.resize(290); },
         "\xE8 danneggiato: finisce dentro il primo record (290 byte)"},
        {"legacy file cut inside record 1", true, [](std::string& b) { b.resize(300); },
         "\xE8 danneggiato: finisce dentro il primo record (300 byte)"},
        {"legacy file cut before its padding", true, [](std::string& b) { b.resize(599); },
         "\xE8 danneggiato: finisce dentro il primo record (599 byte)"},
        {"legacy file with part of a second record", true, [](std::string& b) { b.resize(700); },
         noPasswords},
        {"not a users text", false, [](std::string& b) { b.replace(2, 1, "X"); }, noUsers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.legacy) {
            WriteLegacyFile(LegacyText());
        } else {
            UserTable saved = SampleTable();
            ASSERT_TRUE(records::SaveUsers(files, saved, reply));
        }
        std::string bytes = ReadBytes(UserFile());
        c.damage(bytes);
        WriteBytes(UserFile(), bytes);
        // Cleared after the save or legacy write, so only the boxes of the load are compared.
        messages_->shown.clear();

        // CheckUserFile shows no box; its problem text is the one the load's box then quotes.
        EXPECT_EQ(records::CheckUserFile().kind, records::UserFileState::kUnusable);
        EXPECT_EQ(records::CheckUserFile().problem, c.problem);
        UserTable u;
        records::LoadUsers(files, u);
        EXPECT_EQ(Texts(), std::vector<std::string>{report(c.problem)});
        EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly | platform::kCritical);
        EXPECT_TRUE(u.damaged);
        // Nothing of it is taken: no names, no data path, never a file without passwords.
        EXPECT_EQ(u.UserName[1], "");
        EXPECT_EQ(u.DataDrive, "");
        EXPECT_FALSE(u.legacyText.has_value());
        // Includes the empty and all-blank passwords, so a file without password fields lets
        // nobody in.
        for (const char* typed : {"Segreto1", "Kx7z", "", "    "})
            EXPECT_FALSE(records::PasswordMatches(u, 0, typed, PasswordCase::kIgnoreCase));

        // Neither a login nor a save rewrites what is left of the file.
        EXPECT_FALSE(records::Login(files, u, 0, "Segreto1", PasswordCase::kExact));
        EXPECT_FALSE(records::Login(files, u, 1, "Pw1", PasswordCase::kExact));
        // Cleared so that the save's two boxes are compared alone: the confirmation, then the
        // refusal saying the damaged file is not rewritten.
        messages_->shown.clear();
        u.NewPassword[3] = "Nuova";
        EXPECT_FALSE(records::SaveUsers(files, u, reply));
        EXPECT_EQ(Texts(), (std::vector<std::string>{
                               "Conferma ", report("\xE8 danneggiato e non viene riscritto")}));
        EXPECT_TRUE(ReadBytes(UserFile()) == bytes) << "the file was rewritten";
        // Removed so the next case starts from a fresh save or legacy write.
        std::filesystem::remove(UserFile());
    }
}

// Two saves at once: the first pauses after its fifth record (a controlled pause, not a sleep)
// and starts the second, which must wait for the lock; the file on disk stays the old one until
// the first renames its own whole file, and ends as the second's whole table.
TEST_F(UsersTest, TwoSavesAtOnceGiveOneWholeTableAndAFailedSaveLeavesTheOldFile) {
    UserTable original = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, original, reply));
    const std::string before = ReadBytes(UserFile());

    UserTable first = SampleTable();
    first.NewPassword[1] = "PrimoUno";
    first.NewPassword[2] = "PrimoDue";
    UserTable second = SampleTable();
    second.UserName[3] = "Verdi";
    second.NewPassword[1] = "SecondoUno";
    second.NewPassword[2] = "SecondoDue";

    std::mutex m;
    std::condition_variable cv;
    bool secondWaiting = false;
    bool secondSaved = false;
    std::string onDiskDuringPause;
    std::thread secondWriter;
    // Both saves call the same hooks; only the first thread's fifth record starts the pause.
    const auto firstThread = std::this_thread::get_id();
    platform::FileReplacementHooks hooks;
    // Tells the paused first save that the second one has reached the lock.
    hooks.waiting = [&](const std::string&) {
        std::lock_guard<std::mutex> lock(m);
        secondWaiting = true;
        cv.notify_all();
    };
    // After 5 × 600 = 3000 bytes of the first save, this starts the second save on its own
    // RecordFiles and blocks until that save waits for the lock. It then copies user.dat as it is
    // on disk in the middle of the first write.
    hooks.appended = [&](const std::string&, std::size_t written) {
        if (std::this_thread::get_id() != firstThread || written != 5 * 600) return;
        // The lambda captures by reference; the thread is joined only after the first save
        // returns.
        secondWriter = std::thread([&] {
            records::RecordFiles ownFiles;
            int ownReply = 0;
            secondSaved = records::SaveUsers(ownFiles, second, ownReply);
        });
        std::unique_lock<std::mutex> lock(m);
        // The first save stays inside its write while this waits, so the lock it holds cannot pass
        // to the second before the copy below is taken.
        cv.wait(lock, [&] { return secondWaiting; });
        onDiskDuringPause = ReadBytes(UserFile());
    };
    platform::SetFileReplacementHooks(hooks);
    messages_->shown.clear();
    const bool firstSaved = records::SaveUsers(files, first, reply);
    // The second save can finish only once the first has released the lock, so the join must come
    // after the first save.
    secondWriter.join();
    platform::SetFileReplacementHooks({});

    EXPECT_TRUE(firstSaved);
    EXPECT_TRUE(secondSaved);
    EXPECT_TRUE(secondWaiting);
    // The first save's records were not written into user.dat itself, so during the pause it still
    // held the original table.
    EXPECT_TRUE(onDiskDuringPause == before) << "the old file changed while it was rewritten";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Conferma ", "Conferma "}));
    UserTable loaded;
    records::LoadUsers(files, loaded);
    EXPECT_FALSE(loaded.damaged);
    // The file ends as the second table alone: Verdi is present, and slots 1 and 2 hold the
    // second's passwords.
    EXPECT_EQ(loaded.UserName[3], Pad("Verdi", 16));
    EXPECT_TRUE(records::PasswordMatches(loaded, 1, "SecondoUno", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(loaded, 2, "SecondoDue", PasswordCase::kExact));
    // Slot 1 takes neither of the first's passwords nor slot 2's, so no password shifted between
    // records.
    for (const char* typed : {"PrimoUno", "PrimoDue", "SecondoDue"})
        EXPECT_FALSE(records::PasswordMatches(loaded, 1, typed, PasswordCase::kExact)) << typed;
    EXPECT_FALSE(records::PasswordMatches(loaded, 2, "SecondoUno", PasswordCase::kExact));

    // A write that fails in the middle (a full disk at the third record) leaves the old file
    // whole and no temporary file beside it.
    const std::string whole = ReadBytes(UserFile());
    hooks = {};
    // Throws disk full once three records (1800 bytes) are written; the box then names record 3.
    hooks.appended = [](const std::string&, std::size_t written) {
        if (written == 3 * 600)
            throw platform::RunError(platform::kErrDiskFull,
                                     platform::ErrorDescription(platform::kErrDiskFull));
    };
    platform::SetFileReplacementHooks(hooks);
    messages_->shown.clear();
    UserTable third = SampleTable();
    third.NewPassword[1] = "Terzo";
    EXPECT_FALSE(records::SaveUsers(files, third, reply));
    platform::SetFileReplacementHooks({});
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Conferma ",
                           "Errore tipo  61 nel file c:\\wqorm\\user.dat al record  3"}));
    EXPECT_TRUE(ReadBytes(UserFile()) == whole);
    // The lock file stays after saves; any other name in the folder would be a leftover of the
    // failed write.
    for (const auto& entry : std::filesystem::directory_iterator(OnC("wqorm"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "user.dat" || name == ".user.dat.lock") << name;
    }
}

TEST_F(UsersTest, HashedFileOfTheEarlierWriterStillLoads) {
    // The earlier writer left record 1's padding zero: its hash records are read as they are.
    UserTable saved = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, saved, reply));
    std::string bytes = ReadBytes(UserFile());
    // Zeroes record 1 after its 290 text bytes: 600 − 2 − 290 = 308 bytes from offset 292.
    bytes.replace(2 + 290, 600 - 2 - 290, 600 - 2 - 290, '\0');
    WriteBytes(UserFile(), bytes);
    messages_->shown.clear();
    UserTable u;
    records::LoadUsers(files, u);
    // Zero padding is taken with no box and no damage flag.
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(u.damaged);
    EXPECT_FALSE(u.legacyText.has_value());
    EXPECT_TRUE(records::PasswordMatches(u, 1, "Pw1", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(u, 2, "MIXED", PasswordCase::kIgnoreCase));
}

TEST_F(UsersTest, UserFileIsCreatedPrivateWhateverTheUmask) {
    // With umask 0 nothing is masked off the mode the code asks for, so a 0600 result shows that
    // the code itself asks for 0600.
    const testsupport::UmaskSetting permissive(0);
    // Loading creates a missing file; saving writes one the shell created empty.
    UserTable u;
    records::LoadUsers(files, u);
    struct stat st {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The save below then makes the file anew and must give it 0600 as well.
    std::filesystem::remove(UserFile());
    u = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Root's file, open to everyone, in root's folder: another account may not narrow its mode, nor
// make the new file of a save beside it. Its start goes on without a box and its logins work; a
// save is refused with a box that says who may write there, never "in use".
TEST_F(UsersTest, AFileThisAccountMayNotNarrowLoadsAndAFolderItMayNotWriteIsNamed) {
    // Making a file that another user cannot chmod, and dropping to that user in a child, both
    // need root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user cannot chmod";
    UserTable saved = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, saved, reply));
    // 0666 lets nobody read and write the file, but only its owner, root, may change its mode.
    ASSERT_EQ(chmod(UserFile().c_str(), 0666), 0);
    // With these folders at 0755, others can reach the file but cannot create a file beside it.
    for (const std::string& dir : {root_, root_ + "/drives", OnC(""), OnC("wqorm")})
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string before = ReadBytes(UserFile());
    messages_->shown.clear();
    const std::string refused =
        "Il file c:\\wqorm\\user.dat sta in una cartella che pu\xF2 essere modificata solo dal "
        "suo proprietario, l'utente del sistema root (gruppo root): questi dati non sono stati "
        "memorizzati.";

    // Runs as nobody in a child process, which ends with 0 when all went as it should.
    auto asAnotherUser = [&] {
        // Drops to the nobody account in the forked child, with the test folder still reachable.
        bool ok = testsupport::BecomeNobodyWhoCanStillReachTheTestFolder();
        UserTable u;
        records::LoadUsers(files, u);
        // The load shows no box even though it cannot narrow the mode.
        ok = ok && Texts().empty();
        ok = ok && records::PasswordMatches(u, 1, "Pw1", PasswordCase::kExact);
        u.NewPassword[3] = "Nuova";
        ok = ok && !records::SaveUsers(files, u, reply);
        // The refusal names root as the owner and group of the folder, and the box is an
        // exclamation, not a critical one.
        ok = ok && Texts() == std::vector<std::string>{"Conferma ", refused};
        ok = ok && messages_->shown.back().style == (platform::kOkOnly | platform::kExclamation);
        ok = ok && ReadBytes(UserFile()) == before;
        // Printed to stderr so that a failing child shows what it saw.
        for (const auto& t : Texts()) std::cerr << t << "\n";
        std::exit(ok ? 0 : 1);
    };
    // EXPECT_EXIT runs the lambda in a child process, so the identity change never reaches the
    // test process; the empty regex accepts any stderr.
    EXPECT_EXIT(asAnotherUser(), ::testing::ExitedWithCode(0), "");
    struct stat st {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    // The child changed nothing, so the mode is still 0666.
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    // Its owner's next load takes others' access away.
    UserTable u;
    records::LoadUsers(files, u);
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    // Root's load takes others' access away and keeps the group's: 0666 becomes 0660.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// A user file that this system user may not read (another one's private file, or one in a folder
// closed to it) may well be whole: its reports say so, naming the file's owner and group where
// the file can be looked at, never that it is damaged or that a copy should be restored over it,
// which would shut its owner out. Nobody logs in, nothing is written.
TEST_F(UsersTest, AFileThisSystemUserMayNotReadIsNoDamage) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to be another system user";
    UserTable saved = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, saved, reply));
    const std::string before = ReadBytes(UserFile());
    // Opens root_ so that the child, as nobody, can enter it.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    // With folder 0755, only the file's own 0600 stops nobody, and the report can name the owner.
    // With 0700, nobody cannot look at the file at all, and the report names no owner.
    const struct {
        const char* name;
        mode_t folderMode;
        std::string problem;
        std::string advice;
    } cases[] = {
        {"root's private file", 0755,
         "\xE8 riservato al suo proprietario, l'utente del sistema root (gruppo root)",
         ". Nessun accesso \xE8 possibile: avviare il programma con l'utente del sistema root."},
        {"a folder closed to others", 0700,
         "appartiene a un altro utente del sistema o \xE8 protetto",
         ". Nessun accesso \xE8 possibile: avviare il programma con l'utente del sistema che "
         "pu\xF2 leggere il file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& problem = c.problem;
        const std::string& advice = c.advice;
        ASSERT_EQ(chmod(OnC("wqorm").c_str(), c.folderMode), 0);
        messages_->shown.clear();
        // Runs as nobody in a child process, which ends with 0 when all went as it should.
        auto asAnotherUser = [&] {
            // The directory is changed while still root; after the drop, the variables below are
            // relative to root_.
            bool ok = ::chdir(root_.c_str()) == 0 &&
                      testsupport::BecomeUser(testsupport::kNobody, testsupport::kNoGroup);
            // Set and reloaded in the child after the identity change, so the settings and drives
            // are resolved as nobody.
            setenv("QORM_DRIVES", "drives", 1);
            setenv("QORM_SETTINGS", "settings.conf", 1);
            platform::Settings::Reload();
            const records::UserFileState state = records::CheckUserFile();
            ok = ok && state.kind == records::UserFileState::kUnusable && state.problem == problem;
            UserTable u;
            records::LoadUsers(files, u);
            ok = ok && Texts() == std::vector<std::string>{"Il file c:\\wqorm\\user.dat " +
                                                           problem + advice};
            ok = ok && messages_->shown[0].style == (platform::kOkOnly | platform::kCritical);
            // Both damaged and forbidden are set, no name is taken, and the login is refused.
            ok = ok && u.damaged && u.forbidden && u.UserName[1].empty() &&
                 !records::Login(files, u, 1, "Pw1", PasswordCase::kExact);
            u.NewPassword[3] = "Nuova";
            ok = ok && !records::SaveUsers(files, u, reply);
            // The save's refusal puts " e non viene riscritto" between the problem and the same
            // advice.
            ok =
                ok && Texts() == std::vector<std::string>{
                                     "Il file c:\\wqorm\\user.dat " + problem + advice, "Conferma ",
                                     "Il file c:\\wqorm\\user.dat " + problem +
                                         " e non viene riscritto" + advice};
            for (const auto& t : Texts()) std::cerr << t << "\n";
            std::exit(ok ? 0 : 1);
        };
        EXPECT_EXIT(asAnotherUser(), ::testing::ExitedWithCode(0), "");
        // Checked in the parent, as root: bytes, owner 0 and mode 0600 are unchanged.
        EXPECT_TRUE(ReadBytes(UserFile()) == before) << "the user file was rewritten";
        struct stat st {};
        ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// An account's user file that root's desktop saved once is saved by the account's own desktop
// afterwards: the lock file root made beside it is the account's, as the file is.
TEST_F(UsersTest, AnAccountSavesItsFileAfterRootSavedIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save another account's file";
    // A numeric uid and gid; chown accepts them without an account entry.
    constexpr uid_t kAccount = 4101;
    UserTable saved = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, saved, reply));
    for (const std::string& dir : {root_, root_ + "/drives", OnC("")})
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // The folder and file go to the account. Root's lock file is removed, so root's next save
    // makes a new one.
    for (const std::string& path : {OnC("wqorm"), UserFile()})
        ASSERT_EQ(chown(path.c_str(), kAccount, kAccount), 0);
    std::filesystem::remove(OnC("wqorm/.user.dat.lock"));
    UserTable u;
    records::LoadUsers(files, u);
    u.NewPassword[2] = "DiRoot";
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    // Root's save made the new lock file belong to the account, as the user file does, so the
    // account can take the lock later.
    struct stat lock {};
    ASSERT_EQ(stat(OnC("wqorm/.user.dat.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_uid, kAccount);
    messages_->shown.clear();

    // Runs as the account in a child process, which ends with 0 when all went as it should.
    auto asTheAccount = [&] {
        bool ok = testsupport::BecomeWhoCanStillReachTheTestFolder(kAccount, kAccount);
        UserTable mine;
        records::LoadUsers(files, mine);
        mine.NewPassword[2] = "Mia";
        // The account's own save succeeds, and its only box is the confirmation.
        ok = ok && records::SaveUsers(files, mine, reply);
        ok = ok && Texts() == std::vector<std::string>{"Conferma "};
        for (const auto& t : Texts()) std::cerr << t << "\n";
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(asTheAccount(), ::testing::ExitedWithCode(0), "");
    // Root reloads: the account's password for slot 2 replaced the one root saved.
    records::LoadUsers(files, u);
    EXPECT_TRUE(records::PasswordMatches(u, 2, "Mia", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(u, 2, "DiRoot", PasswordCase::kExact));
}

TEST_F(UsersTest, LegacyValuesAreCutAsStored) {
    // A supervisor password of 4 characters loads without its blanks, the name with them.
    WriteLegacyFile(LegacyText());
    UserTable u;
    records::LoadUsers(files, u);
    // The name keeps its 16 columns, but the 10-column password field holding Kx7z loses its six
    // trailing blanks.
    EXPECT_EQ(u.UserName[0], Pad("Admin", 16));
    EXPECT_TRUE(records::PasswordMatches(u, 0, "Kx7z", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(u, 0, "Kx7z  ", PasswordCase::kExact));
    EXPECT_FALSE(records::PasswordMatches(u, 0, "kx7z", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(u, 0, "KX7Z", PasswordCase::kIgnoreCase));
}

TEST_F(UsersTest, MissingOrEmptyFileEmptiesEveryValue) {
    UserTable u = SampleTable();
    // Set so that the load is seen to clear it too.
    u.DataDrive = "C:";
    records::LoadUsers(files, u);
    // A missing file gives this error box and is created empty with mode 0600.
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat"});
    EXPECT_EQ(std::filesystem::file_size(UserFile()), 0u);
    struct stat st {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(u.DataPath, "");
    EXPECT_EQ(u.DataDrive, "");
    EXPECT_EQ(u.UserName[0], "");
    EXPECT_EQ(u.UserName[9], "");
    EXPECT_EQ(u.UserLevel[1], "");
    EXPECT_FALSE(records::HasPassword(u, 0));
    // The load leaves the user slot closed.
    EXPECT_FALSE(files.IsOpen(records::kUserSlot));

    messages_->shown.clear();
    records::LoadUsers(files, u);  // now an empty file: no message
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(u.DataDrive, "");
}

TEST_F(UsersTest, AnsweringNoWritesNothing) {
    UserTable u = SampleTable();
    // The first confirmation box is answered with no.
    messages_->answers.push_back(platform::kNo);
    EXPECT_FALSE(records::SaveUsers(files, u, reply));
    EXPECT_EQ(reply, platform::kNo);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    // After a no, the path and name keep their unpadded values, where a confirmed save pads them.
    EXPECT_EQ(u.DataPath, "C:\\WQORM");
    EXPECT_EQ(u.UserName[0], "Admin");
    EXPECT_EQ(u.NewPassword[0], "Segreto1");
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Conferma ");
    EXPECT_EQ(messages_->shown[0].title, "Modifica dei dati");
    EXPECT_EQ(messages_->shown[0].style, platform::kYesNo | platform::kQuestion);
}

TEST_F(UsersTest, ConfirmDeleteStoresTheAnswer) {
    messages_->answers = {platform::kYes, platform::kNo};
    EXPECT_EQ(records::ConfirmDelete(reply), platform::kYes);
    // The stored reply is the box's numeric answer: 6 for yes and 7 for no here.
    EXPECT_EQ(reply, 6);
    EXPECT_EQ(records::ConfirmDelete(reply), platform::kNo);
    EXPECT_EQ(reply, 7);
    EXPECT_EQ(messages_->shown[0].text, "Conferma ");
    EXPECT_EQ(messages_->shown[0].title, "Cancella dati");
    EXPECT_EQ(messages_->shown[0].style, platform::kYesNo | platform::kQuestion);
}

TEST_F(UsersTest, ValuesTheLayoutCannotHoldAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        void (*edit)(UserTable&);
        const char* message;
    };
    // 17 is past the 16-column name, and 21 is past the 20-column path; both are reported against
    // record 1.
    const Case cases[] = {
        {"name wider than 16", [](UserTable& u) { u.UserName[4] = std::string(17, 'N'); },
         "Errore tipo  5 nel file c:\\wqorm\\user.dat al record  1"},
        {"data path wider than 20", [](UserTable& u) { u.DataPath = std::string(21, 'P'); },
         "Errore tipo  5 nel file c:\\wqorm\\user.dat al record  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLegacyFile(LegacyText());
        const std::string before = ReadBytes(UserFile());
        UserTable u = SampleTable();
        c.edit(u);
        messages_->shown.clear();
        EXPECT_FALSE(records::SaveUsers(files, u, reply));
        // The confirmation comes first, then the error.
        ASSERT_EQ(Texts().size(), 2u);
        EXPECT_EQ(Texts()[1], c.message);
        // The legacy file written before stays byte for byte.
        EXPECT_EQ(ReadBytes(UserFile()), before);
    }
}

TEST_F(UsersTest, ClearingAPasswordRemovesIt) {
    UserTable u = SampleTable();
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    // Deleting operator 1 leaves one blank in each of its values.
    u.UserName[1] = " ";
    // A one-blank new password removes the stored hash instead of hashing a blank.
    u.NewPassword[1] = " ";
    u.UserLevel[1] = " ";
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    UserTable loaded;
    records::LoadUsers(files, loaded);
    EXPECT_EQ(loaded.UserName[1], Pad("", 16));
    EXPECT_FALSE(records::HasPassword(loaded, 1));
    EXPECT_FALSE(records::PasswordMatches(loaded, 1, "Pw1", PasswordCase::kExact));
    // The other passwords were kept without being set again.
    EXPECT_TRUE(records::PasswordMatches(loaded, 0, "Segreto1", PasswordCase::kExact));
    EXPECT_TRUE(records::PasswordMatches(loaded, 2, "mIxEd", PasswordCase::kExact));
}

TEST_F(UsersTest, SettingsGiveTheBuiltInValues) {
    // With SetUp's empty settings file, the built-in values apply.
    EXPECT_EQ(records::MasterPassword(), "QORMVELTX");
    EXPECT_EQ(records::DefaultPassword(), "QORM");
    EXPECT_EQ(records::UserTextFactor(), 2);
    WriteSettings("master_password = Altra\ndefault_password = Prima\nuser_text_factor = 1\n");
    EXPECT_EQ(records::MasterPassword(), "Altra");
    EXPECT_EQ(records::DefaultPassword(), "Prima");
    EXPECT_EQ(records::UserTextFactor(), 1);
    // Zero, out-of-range, non-numeric, negative and empty factors all fall back to 2;
    // EncodeUserText likewise refuses 0 and 256.
    for (const char* bad : {"0", "256", "x", "-2", ""}) {
        WriteSettings(std::string("user_text_factor = ") + bad + "\n");
        EXPECT_EQ(records::UserTextFactor(), 2) << bad;
    }
}

TEST_F(UsersTest, FactorSettingReadsAFileWrittenWithIt) {
    WriteSettings("user_text_factor = 1\n");
    // Written with factor 1, which loads only because the setting also says 1.
    WriteLegacyFile(LegacyText(), 1);
    UserTable u;
    records::LoadUsers(files, u);
    EXPECT_EQ(u.DataPath, "C:\\WQORM");
    EXPECT_TRUE(records::PasswordMatches(u, 1, "Pw1", PasswordCase::kExact));
}

TEST(UserText, TransformStoresEveryCodeAndReadsOldBytesAsBefore) {
    // With factor 2 each code below 0x80 is doubled: 'A' 0x41 gives 0x82, and 'a' 0x61 gives 0xC2.
    EXPECT_EQ(*records::EncodeUserText("Aa", 2), "\x82\xC2");
    EXPECT_EQ(records::DecodeUserText("\x82\xC2", 2), "Aa");
    // An accented name takes an odd byte with the factor 2: no file written before holds one.
    EXPECT_EQ(*records::EncodeUserText("Nicol\xF2", 2), "\x9C\xD2\xC6\xDE\xD8\xE5");
    EXPECT_EQ(*records::EncodeUserText("\x80\xFF", 2), "\x01\xFF");
    EXPECT_EQ(*records::EncodeUserText("\x80", 1), "\x80");
    // Factors 0 and 256 give nullopt instead of a text.
    EXPECT_FALSE(records::EncodeUserText("A", 0).has_value());
    EXPECT_FALSE(records::EncodeUserText("A", 256).has_value());

    std::string all;
    for (int c = 0; c <= 255; ++c) all.push_back(static_cast<char>(c));
    // For every factor from 1 to 255, the 256 codes must map one to one and decode back.
    for (int factor = 1; factor <= 255; ++factor) {
        SCOPED_TRACE(factor);
        const std::string stored = records::EncodeUserText(all, factor).value();
        // One byte for one character, every character back as it was.
        ASSERT_EQ(records::DecodeUserText(stored, factor), all);
        // What the multiplying transform could store is stored and read as it always was.
        for (int c = 0; c * factor <= 255; ++c) {
            ASSERT_EQ(static_cast<unsigned char>(stored[static_cast<std::size_t>(c)]), c * factor);
            const std::string old(1, static_cast<char>(c * factor));
            ASSERT_EQ(records::DecodeUserText(old, factor), std::string(1, static_cast<char>(c)));
        }
    }
}

TEST_F(UsersTest, AccentedNamesAndPathAreSavedAndLoaded) {
    UserTable u;
    // Every name starts as 16 blanks and every level as one blank, so the slots left untouched
    // save as empty users.
    u.UserName.fill(std::string(16, ' '));
    u.UserLevel.fill(" ");
    u.DataPath = "C:\\CITT\xC0";
    u.UserName[0] = "Nicol\xF2          ";
    // Bytes above 0x7F in names and passwords must pass through the save unchanged.
    u.UserName[3] = "\xC9lo\xEFse \x8A\xFF";
    u.NewPassword[3] = "per\xF2";
    // A legacy file lies on disk first, and the save replaces it.
    WriteLegacyFile(LegacyText());
    messages_->answers = {platform::kYes};
    int reply = 0;
    ASSERT_TRUE(records::SaveUsers(files, u, reply));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Conferma "});  // and no failure

    UserTable back;
    records::LoadUsers(files, back);
    EXPECT_EQ(back.DataPath, "C:\\CITT\xC0");
    EXPECT_EQ(back.UserName[0], "Nicol\xF2          ");
    // A 9-character name, padded with 7 blanks to 16.
    EXPECT_EQ(back.UserName[3], "\xC9lo\xEFse \x8A\xFF" + std::string(7, ' '));
    EXPECT_EQ(back.UserName[4], std::string(16, ' '));
    // The login that ignores case takes the code page's capitals.
    EXPECT_TRUE(records::PasswordMatches(back, 3, "PER\xD2", PasswordCase::kIgnoreCase));
    EXPECT_TRUE(records::PasswordMatches(back, 3, "Per\xF2", PasswordCase::kIgnoreCase));
    EXPECT_FALSE(records::PasswordMatches(back, 3, "PER\xD2", PasswordCase::kExact));

    // An upper-case hash stored when only a-z were upper-cased still takes the password.
    back.stored[3].upperHash = records::HashPassword("PER\xF2").value();
    // per\xF2 still matches, though the current upper-casing gives PER\xD2 and not the older
    // hash's PER\xF2.
    EXPECT_TRUE(records::PasswordMatches(back, 3, "per\xF2", PasswordCase::kIgnoreCase));
    // A different password still fails against the older hash.
    EXPECT_FALSE(records::PasswordMatches(back, 3, "PERO", PasswordCase::kIgnoreCase));
}

}  // namespace
