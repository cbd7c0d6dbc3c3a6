// An office that shares its files by ACL, as an administrator does it with setfacl: the folder
// root's and private, the office's group given its use, and a default entry for every file made
// there. Members of the group, with their own umasks, save and create files in it; the files and
// their lock files keep what the ACL gives every account it names. And a file system that keeps
// no ACLs, where the permission bits alone decide as before.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/output_file.h"
#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/file_replacement.h"
#include "tests/support/acl.h"
#include "tests/support/ci_skip.h"
#include "tests/support/other_user.h"
#include "tests/support/paused_child.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AccessOf;
using testsupport::AclOf;
using testsupport::Setfacl;

constexpr gid_t kOffice = 4100;

struct Account {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
const Account kRoot{"root", 0, 0, {}};
const Account kB{"B", 4102, 4102, {kOffice}};
const Account kC{"C", 4103, 4103, {kOffice}};
const Account kOutsider{"outsider", 4104, 4104, {}};
// The entries "u:4105:..." name an account of no group here, as an auditor's.

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Adds the account's line to the table, as every whole-file writer saves: 0 saved, else the
// error's number.
int AddLine(const std::string& name, mode_t mode, const std::string& line) {
    try {
        platform::FileReplacement writer(name, mode);
        return writer.Rewrite(1 << 20,
                              [&](const platform::TargetContent& now) {
                                  writer.Append(now.bytes + line);
                                  return true;
                              })
                   ? 0
                   : 1;
    } catch (const platform::RunError& e) {
        return e.number();
    }
}

// Runs body as the account, with its umask, in a process of its own that works in the folder
// open at folder: "" when body returned 0, else how the process ended.
template <class Body>
std::string As(const Account& who, mode_t mask, int folder, Body body) {
    testsupport::PausedChild child([&](testsupport::PausedChild&) {
        ::umask(mask);
        if (::fchdir(folder) != 0) return 90;
        if (who.uid != 0 && !testsupport::BecomeUser(who.uid, who.gid, who.groups)) return 91;
        return body();
    });
    return child.Finish();
}

std::string SaveAs(const Account& who, mode_t mask, int folder, mode_t mode = 0666) {
    return As(who, mask, folder,
              [&] { return AddLine("banca.dat", mode, std::string(who.name) + "\n"); });
}

// The office's folder as the administrator shares it by ACL: root's, 0770, the office's group
// given its use, and a default entry that gives every file made in it to the office.
class SharedByAcl : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the office's accounts";
        if (!testsupport::HasSetfacl()) QORM_SKIP_UNLESS_CI("setfacl is not installed");
        ASSERT_TRUE(fs::create_directory(office_));
        ASSERT_EQ(::chmod(office_.c_str(), 0770), 0);
        ASSERT_EQ(Setfacl("-m g:4100:rwx", office_), "");
        ASSERT_EQ(Setfacl("-d -m g:4100:rw", office_), "");
        folder_ = ::open(office_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
    }
    void TearDown() override {
        if (folder_ >= 0) ::close(folder_);
    }

    // A file made without the entries that the folder's default ACL would give it, as one made
    // before the administrator shared the folder.
    static void MakePlain(const std::string& path, const std::string& bytes) {
        std::ofstream(path) << bytes;
        ASSERT_EQ(Setfacl("-b", path), "");
    }

    // A table as the administrator leaves it: its owner, group and mode, then setfacl -m.
    void PutTable(uid_t owner, gid_t group, mode_t mode, const std::string& entries) {
        fs::remove(table_);
        MakePlain(table_, "old\n");
        ASSERT_EQ(::chown(table_.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(table_.c_str(), mode), 0);
        if (!entries.empty()) {
            ASSERT_EQ(Setfacl("-m " + entries, table_), "");
        }
    }

    testsupport::TempDir dir_{"acl", testsupport::SearchableTempBase()};
    const std::string office_ = (dir_ / "office").string();
    const std::string table_ = office_ + "/banca.dat";
    const std::string lock_ = office_ + "/.banca.dat.lock";
    int folder_ = -1;
};

// A table that the administrator shares by ACL keeps every entry through the saves of members
// with any umask, and so does its lock file (with reading wherever writing is given): every
// member saves after the other, and an outsider stays out. A group the saver may not set stays
// the saver's own, with no more than others have; root keeps owner and group. The user file's
// mode takes others' access away and leaves the named entries. A lock file that has the table's
// mode and group but not its ACL is given the ACL by its owner's save.
TEST_F(SharedByAcl, ATableSharedByAclStaysSharedWhoeverSavesIt) {
    struct Save {
        const Account* who;
        mode_t mask;
    };
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* entries;  // setfacl -m
        std::function<void()> before;
        mode_t writerMode;  // 0666: a table, c:\disco.ute; 0660: the user file
        std::vector<Save> saves;
        const char* table;  // the table's ACL after each save
        const char* lock;   // the lock file's
        gid_t groupAfter;   // 0: the last saver's own
    };
    const Case cases[] = {
        {"root's table shared with the office",
         0, 0, 0660, "g:4100:rw", [] {}, 0666,
         {{&kB, 022}, {&kC, 077}, {&kB, 077}, {&kC, 022}},
         "u::rw-,g::---,g:4100:rw-,m::rw-,o::---", "u::rw-,g::---,g:4100:rw-,m::rw-,o::---", 0},
        {"others may read it: the saver's own group gets that much",
         0, 0, 0664, "g:4100:rw", [] {}, 0666,
         {{&kB, 077}, {&kC, 022}},
         "u::rw-,g::r--,g:4100:rw-,m::rw-,o::r--", "u::rw-,g::r--,g:4100:rw-,m::rw-,o::r--", 0},
        {"the user file: others' reading taken away, the office's entry kept",
         0, 0, 0664, "g:4100:rw", [] {}, 0660,
         {{&kB, 077}, {&kC, 022}},
         "u::rw-,g::---,g:4100:rw-,m::rw-,o::---", "u::rw-,g::---,g:4100:rw-,m::rw-,o::---", 0},
        {"a write-only entry, which its lock file gives reading",
         0, 0, 0660, "g:4100:rw,u:4105:w", [] {}, 0666,
         {{&kB, 022}, {&kC, 077}},
         "u::rw-,u:4105:-w-,g::---,g:4100:rw-,m::rw-,o::---",
         "u::rw-,u:4105:rw-,g::---,g:4100:rw-,m::rw-,o::---", 0},
        {"a table of the office's group, which every member keeps",
         0, kOffice, 0660, "u:4105:rw", [] {}, 0666,
         {{&kB, 077}, {&kC, 022}},
         "u::rw-,u:4105:rw-,g::rw-,m::rw-,o::---", "u::rw-,u:4105:rw-,g::rw-,m::rw-,o::---",
         kOffice},
        {"root saves: owner and group kept, every entry as it was",
         0, 0, 0660, "g:4100:rw", [] {}, 0666,
         {{&kRoot, 077}, {&kRoot, 022}},
         "u::rw-,g::rw-,g:4100:rw-,m::rw-,o::---", "u::rw-,g::rw-,g:4100:rw-,m::rw-,o::---", 0},
        {"B's lock file of the table's mode and group, made before the ACL was given",
         0, kOffice, 0660, "u:4105:rw",
         [this] {
             MakePlain(lock_, "");
             ASSERT_EQ(::chown(lock_.c_str(), kB.uid, kOffice), 0);
             ASSERT_EQ(::chmod(lock_.c_str(), 0660), 0);
         },
         0666, {{&kB, 022}},
         "u::rw-,u:4105:rw-,g::rw-,m::rw-,o::---", "u::rw-,u:4105:rw-,g::rw-,m::rw-,o::---",
         kOffice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lock_);
        PutTable(c.owner, c.group, c.mode, c.entries);
        c.before();
        std::string expected = "old\n";
        for (const Save& save : c.saves) {
            std::ostringstream trace;
            trace << "saved by " << save.who->name << ", umask " << std::oct << save.mask;
            SCOPED_TRACE(trace.str());
            EXPECT_EQ(SaveAs(*save.who, save.mask, folder_, c.writerMode), "");
            expected += std::string(save.who->name) + "\n";
            EXPECT_EQ(ReadBytes(table_), expected);
            EXPECT_EQ(AclOf(table_), c.table);
            EXPECT_EQ(AclOf(lock_), c.lock);
            struct stat st {};
            ASSERT_EQ(::stat(table_.c_str(), &st), 0);
            const bool root = save.who->uid == 0;
            EXPECT_EQ(st.st_uid, root ? c.owner : save.who->uid);
            EXPECT_EQ(st.st_gid, root ? c.group : c.groupAfter != 0 ? c.groupAfter : save.who->gid);
        }
        EXPECT_EQ(SaveAs(kOutsider, 022, folder_), "exited with 70");
        EXPECT_EQ(ReadBytes(table_), expected);
    }
}

// Files that B, with a umask that shuts everyone out, creates in a folder whose default ACL gives
// them to the office keep what that ACL gives: a new table and its lock file, a file made when
// missing, a record file and a printed document, in a folder of root's group and in one shared by
// setgid too (where the group's bits are set as in any folder shared by group). C writes each.
// A file asked for its owner alone (the user file's first making) is the office's too, as it is
// the group's in a folder shared by setgid.
TEST_F(SharedByAcl, AFileMadeInAFolderWithADefaultAclKeepsWhatItGives) {
    const std::vector<std::string> shared = {"nuovo.dat",  ".nuovo.dat.lock", "vuoto.dat",
                                             "privato.dat", "record.dat",     "documento.pdf"};
    const auto create = [] {
        try {
            platform::FileReplacement writer("nuovo.dat", 0666);
            writer.Append("nuovo");
            writer.Commit();
            if (!platform::CreateMissingFile("vuoto.dat", 0666, platform::Confinement::kNone) ||
                !platform::CreateMissingFile("privato.dat", S_IRUSR | S_IWUSR,
                                             platform::Confinement::kNone))
                return 1;
            platform::OpenWritableFile("record.dat", O_RDWR | O_CREAT, 0666, false);
            dw::OutputFile document;
            document.Create("documento.pdf");
            document.Write("%PDF");
            document.Commit();
        } catch (const platform::RunError& e) {
            return e.number();
        }
        return 0;
    };
    const auto writeEach = [&shared] {
        for (const std::string& name : shared) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return 1;
            ::close(fd);
        }
        return 0;
    };
    const struct {
        const char* what;
        gid_t group;
        mode_t mode;
    } folders[] = {
        {"root's folder", 0, 0770},
        {"the office's folder, setgid", kOffice, 02770},
    };
    for (const auto& folder : folders) {
        for (const mode_t mask : {mode_t{077}, mode_t{022}}) {
            std::ostringstream trace;
            trace << folder.what << ", umask " << std::oct << mask;
            SCOPED_TRACE(trace.str());
            for (const auto& entry : fs::directory_iterator(office_)) fs::remove(entry.path());
            ASSERT_EQ(::chown(office_.c_str(), 0, folder.group), 0);
            ASSERT_EQ(::chmod(office_.c_str(), folder.mode), 0);
            ASSERT_EQ(As(kB, mask, folder_, create), "");
            for (const std::string& name : shared) {
                SCOPED_TRACE(name);
                EXPECT_EQ(AclOf(office_ + "/" + name), "u::rw-,g::rwx,g:4100:rw-,m::rw-,o::---");
            }
            EXPECT_EQ(As(kC, 022, folder_, writeEach), "");
        }
    }
}

// A document printed again over one that the administrator shared by ACL keeps its entries,
// whoever prints it; the engine reads them through the document's folder and name.
TEST_F(SharedByAcl, ADocumentPrintedAgainKeepsItsAcl) {
    const std::string document = office_ + "/cedolini.pdf";
    MakePlain(document, "%PDF old");
    ASSERT_EQ(::chmod(document.c_str(), 0640), 0);
    ASSERT_EQ(Setfacl("-m g:4100:rw,u:4105:r", document), "");
    const auto print = [] {
        try {
            dw::OutputFile out;
            out.Create("cedolini.pdf");
            out.Write("%PDF new");
            out.Commit();
        } catch (const platform::RunError& e) {
            return e.number();
        }
        return 0;
    };
    for (const Account* who : {&kB, &kC}) {
        SCOPED_TRACE(who->name);
        EXPECT_EQ(As(*who, 077, folder_, print), "");
        EXPECT_EQ(AclOf(document), "u::rw-,u:4105:r--,g::---,g:4100:rw-,m::rw-,o::---");
        EXPECT_EQ(AccessOf(document), "660 " + std::to_string(who->uid) + ":" +
                                          std::to_string(who->gid));
    }
}

// What a process that could not make a file system without ACLs exits with.
constexpr int kNoMountNamespace = 120;
constexpr int kNoRamfs = 121;

// On a file system that keeps no ACLs (ramfs, mounted in a mount namespace of the test's own), a
// table shared by group keeps its mode and group through every save as before, its lock file takes
// the table's mode with reading wherever writing is given, and a document printed again keeps its
// mode and group.
TEST_F(SharedByAcl, WithoutAclsThePermissionBitsDecideAsBefore) {
    const std::string mountPoint = (dir_ / "ramfs").string();
    const std::string report = (dir_ / "report").string();
    ASSERT_TRUE(fs::create_directory(mountPoint));
    const auto run = [&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kNoMountNamespace;
        if (::mount("none", mountPoint.c_str(), "ramfs", 0, nullptr) != 0) return kNoRamfs;
        const std::string office = mountPoint + "/office";
        const std::string table = office + "/banca.dat";
        const std::string document = office + "/cedolini.pdf";
        if (::mkdir(office.c_str(), 0700) != 0 || ::chown(office.c_str(), 0, kOffice) != 0 ||
            ::chmod(office.c_str(), 02775) != 0)
            return 1;
        for (const auto& [path, mode] : {std::pair{table, 0664}, std::pair{document, 0640}}) {
            std::ofstream(path) << "old\n";
            if (::chown(path.c_str(), 0, kOffice) != 0 || ::chmod(path.c_str(), mode) != 0)
                return 2;
        }
        const int folder = ::open(office.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::ofstream out(report);
        out << AclOf(table) << "\n";
        for (const Account* who : {&kB, &kC, &kB}) {
            const std::string saved = SaveAs(*who, 077, folder);
            out << who->name << " " << (saved.empty() ? "saved" : saved) << ": "
                << AccessOf(table) << ", lock " << AccessOf(office + "/.banca.dat.lock") << "\n";
        }
        const std::string printed = As(kC, 077, folder, [] {
            try {
                dw::OutputFile doc;
                doc.Create("cedolini.pdf");
                doc.Write("%PDF");
                doc.Commit();
                return 0;
            } catch (const platform::RunError& e) {
                return e.number();
            }
        });
        out << "C " << (printed.empty() ? "printed" : printed) << ": " << AccessOf(document)
            << "\n";
        return 0;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(run());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoMountNamespace || WEXITSTATUS(status) == kNoRamfs) {
        const char* ci = std::getenv("CI");
        if (ci && *ci) FAIL() << "no ramfs in a mount namespace of the test's own under CI";
        GTEST_SKIP() << "no ramfs in a mount namespace of the test's own here";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(report),
              "unsupported\n"
              "B saved: 664 4102:4100, lock 664 4102:4100\n"
              "C saved: 664 4103:4100, lock 664 4102:4100\n"
              "B saved: 664 4102:4100, lock 664 4102:4100\n"
              "C printed: 640 4103:4100\n");
}

}  // namespace
