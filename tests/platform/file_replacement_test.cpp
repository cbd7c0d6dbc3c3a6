// Whole-file replacement between real processes: two writers whose lock was taken from under one
// of them, and writers killed outright, on a file system with an atomic exchange and on one that
// takes no rename flags; accounts of one office that share a table by group, whoever made its
// lock file, and a new file that nobody opens who may not open the one it replaces; writers in
// PID namespaces of their own, a lock file a writer may not open, and a folder it may not search;
// and the files an account creates in a folder shared by group.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/core/output_file.h"
#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/new_file_mode.h"
#include "platform/settings.h"
#include "tests/support/acl.h"
#include "tests/support/ci_skip.h"
#include "tests/support/file_race.h"
#include "tests/support/other_user.h"
#include "tests/support/paused_child.h"
#include "tests/support/pid_namespace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_setting.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AccessOf;

// Whether this program's flock is an NFS client's (tests/support/nfs_flock.cpp): an exclusive
// lock only through a descriptor open for writing, a shared one only through one open for reading.
#ifdef QORM_NFS_LOCKS
constexpr bool kNfsLocks = true;
#else
constexpr bool kNfsLocks = false;
#endif

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each writer adds its own line to the file as it finds it: a change lost is a line missing.
bool AddLine(const std::string& path, const std::string& line) {
    platform::FileReplacement writer(path, 0666);
    return writer.Rewrite(1 << 20, [&](const platform::TargetContent& now) {
        if (now.problem) return false;
        writer.Append(now.bytes + line);
        return true;
    });
}

// AddLine as a child process's exit status: 0 saved, 1 declined, else the error's number.
int AddLineStatus(const std::string& path, const std::string& line) {
    try {
        return AddLine(path, line) ? 0 : 1;
    } catch (const platform::RunError& e) {
        return e.number();
    }
}

// Writers of banca.dat that save it over and over in processes of their own, each adding the
// lines <name>0, <name>1, ...; in memory the processes share, they count the times one of them
// was past its last look at the lock while another was too.
class RacingSaves {
  public:
    explicit RacingSaves(int saves) : saves_(saves) {
        void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) shared_ = new (memory) Shared{};
    }
    ~RacingSaves() {
        if (shared_) ::munmap(shared_, sizeof(Shared));
    }
    RacingSaves(const RacingSaves&) = delete;
    RacingSaves& operator=(const RacingSaves&) = delete;
    bool Ready() const { return shared_ != nullptr; }

    // A writer's body: its saves, each past its last look for a moment, so that another writer
    // past it too would be seen; its status is the first failing save's (AddLineStatus).
    std::function<int(testsupport::PausedChild&)> Writer(const std::string& name) {
        names_.push_back(name);
        return [shared = shared_, saves = saves_, name](testsupport::PausedChild&) {
            platform::FileReplacementHooks hooks;
            hooks.lockGrace = std::chrono::milliseconds(20);
            hooks.renaming = [shared](const std::string&) {
                if (shared->past.fetch_add(1) > 0) ++shared->together;
                ::usleep(300);
                shared->past.fetch_sub(1);
            };
            platform::SetFileReplacementHooks(hooks);
            for (int i = 0; i < saves; ++i) {
                const int status = AddLineStatus("banca.dat", name + std::to_string(i) + "\n");
                if (status != 0) return status;
            }
            return 0;
        };
    }
    int Together() const { return shared_->together.load(); }
    // The lines of a table that held "old" once every writer's every save went through, sorted.
    std::vector<std::string> Want() const {
        std::vector<std::string> want{"old"};
        for (const std::string& name : names_)
            for (int i = 0; i < saves_; ++i) want.push_back(name + std::to_string(i));
        std::sort(want.begin(), want.end());
        return want;
    }
    // The lines of the table, sorted.
    static std::vector<std::string> Got(const std::string& table) {
        std::istringstream lines(ReadBytes(table));
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        std::sort(got.begin(), got.end());
        return got;
    }

  private:
    struct Shared {
        std::atomic<int> past;      // writers past their last look at the lock now
        std::atomic<int> together;  // times a writer found another one past it too
    };
    int saves_;
    Shared* shared_ = nullptr;
    std::vector<std::string> names_;
};

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileReplacementTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileReplacementHooks({}); }

    // Searchable from above: the tests of other accounts reach the drives root by its path.
    testsupport::TempDir dir_{"replace", testsupport::SearchableTempBase()};
    std::string target_ = (dir_ / "banca.dat").string();
};

struct RenameKind {
    const char* name;
    bool withoutFlags;
};
constexpr RenameKind kRenameKinds[] = {{"with an atomic exchange", false},
                                       {"without rename flags", true}};

// Writer A stops just before its rename, after its last look at its lock; meanwhile someone
// deletes the lock file and writer B, in another process, takes a new lock and saves. Neither
// change is lost: B's save stands, and A, which was about to replace B's file with one made from
// the file before it, finds out, reads the file again and adds its line to B's.
TEST_F(FileReplacementTest, ADeletedLockFileLosesNoWritersChange) {
    for (const RenameKind& kind : kRenameKinds) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (existed ? ", file there" : ", no file yet"));
            fs::remove(target_);
            if (existed) std::ofstream(target_) << "old\n";
            testsupport::PausedChild a([&](testsupport::PausedChild& self) {
                bool first = true;
                platform::FileReplacementHooks hooks;
                hooks.withoutRenameFlags = kind.withoutFlags;
                hooks.renaming = [&](const std::string&) {
                    if (std::exchange(first, false)) self.Pause();
                };
                platform::SetFileReplacementHooks(hooks);
                try {
                    return AddLine(target_, "A\n") ? 0 : 1;
                } catch (const platform::RunError&) {
                    return 2;
                }
            });
            ASSERT_TRUE(a.WaitForPause()) << "writer A never reached its rename";
            ASSERT_TRUE(fs::remove(dir_ / ".banca.dat.lock"));
            platform::FileReplacementHooks hooks;
            hooks.withoutRenameFlags = kind.withoutFlags;
            platform::SetFileReplacementHooks(hooks);
            EXPECT_TRUE(AddLine(target_, "B\n"));
            const std::string afterB = ReadBytes(target_);
            EXPECT_EQ(a.Finish(), "");
            const std::string before = existed ? "old\n" : "";
            EXPECT_EQ(afterB, before + "B\n");
            EXPECT_EQ(ReadBytes(target_), before + "B\nA\n");
            EXPECT_EQ(Names(dir_.path()),
                      (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
        }
    }
}

// A writer killed outright (kill -9) while it writes, just before its rename, or just after it:
// the file is always whole, the old one or the new one, and the next writer removes what the
// killed one left beside it without touching the file.
TEST_F(FileReplacementTest, AWriterKilledAnywhereLeavesAWholeFile) {
    struct Point {
        const char* name;
        void (*arm)(platform::FileReplacementHooks&);
        bool renamed;
    };
    const Point points[] = {
        {"while writing",
         [](platform::FileReplacementHooks& h) {
             h.appended = [](const std::string&, std::size_t) { ::raise(SIGKILL); };
         },
         false},
        {"before the rename",
         [](platform::FileReplacementHooks& h) {
             h.renaming = [](const std::string&) { ::raise(SIGKILL); };
         },
         false},
        {"after the rename",
         [](platform::FileReplacementHooks& h) {
             h.replaced = [](const std::string&) { ::raise(SIGKILL); };
         },
         true},
    };
    const std::string oldBytes = "old\n", newBytes(100000, 'n');
    for (const RenameKind& kind : kRenameKinds) {
        for (const Point& point : points) {
            SCOPED_TRACE(std::string(kind.name) + ", killed " + point.name);
            std::ofstream(target_, std::ios::trunc) << oldBytes;
            const pid_t killed = ::fork();
            ASSERT_GE(killed, 0);
            if (killed == 0) {
                platform::FileReplacementHooks hooks;
                hooks.withoutRenameFlags = kind.withoutFlags;
                point.arm(hooks);
                platform::SetFileReplacementHooks(hooks);
                try {
                    platform::FileReplacement writer(target_, 0666);
                    writer.Rewrite(1 << 20, [&](const platform::TargetContent&) {
                        writer.Append(newBytes);
                        return true;
                    });
                } catch (const platform::RunError&) {
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(killed, &status, 0), killed);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            const std::string whole = point.renamed ? newBytes : oldBytes;
            EXPECT_TRUE(ReadBytes(target_) == whole);
            if (!point.renamed) {
                EXPECT_EQ(Names(dir_.path()).size(), 3u) << "no temporary file";
            }

            { platform::FileReplacement next(target_, 0666); }
            EXPECT_TRUE(ReadBytes(target_) == whole);
            EXPECT_EQ(Names(dir_.path()),
                      (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
        }
    }
}

// Where an account's process runs: in the test's PID namespace, or in one of its own.
enum class Namespace { kUsual, kOwn };

const char* NameOf(Namespace ns) {
    return ns == Namespace::kOwn ? "in a PID namespace of its own" : "in the test's PID namespace";
}

// The inode at a path; 0 when nothing is there.
ino_t InodeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An office that shares its tables by group: accounts A and B in the group, C outside it.
struct Account {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
constexpr gid_t kOffice = 4100;
const Account kA{"A", 4101, 4101, {kOffice}};
const Account kB{"B", 4102, 4102, {kOffice}};
const Account kC{"C", 4103, 4103, {}};
const Account kRoot{"root", 0, 0, {}};

// The office's folder (2775, root's, of the office's group) and its table banca.dat (664, A's),
// and a descriptor of the folder for the accounts' processes, which reach it relative to it.
class SharedFolderTest : public FileReplacementTest {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the office's accounts";
        ASSERT_TRUE(fs::create_directory(office_));
        ASSERT_EQ(::chown(office_.c_str(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
        folder_ = ::open(office_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
        std::ofstream(table_) << "old\n";
        ASSERT_EQ(::chown(table_.c_str(), kA.uid, kOffice), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0664), 0);
    }
    void TearDown() override {
        if (folder_ >= 0) ::close(folder_);
        FileReplacementTest::TearDown();
    }

    // Starts body in a process of the account's own, in the office's folder, with the umask given,
    // in the test's PID namespace or in one of its own (as a sandboxed desktop runs); body's
    // answer is the process's exit status.
    template <class Body>
    std::unique_ptr<testsupport::PausedChild> Start(const Account& who, Body body,
                                                    mode_t mask = 022,
                                                    Namespace ns = Namespace::kUsual) {
        return std::make_unique<testsupport::PausedChild>(
            [=, this](testsupport::PausedChild& self) {
                ::umask(mask);
                if (::fchdir(folder_) != 0) return 90;
                const auto run = [&] {
                    if (!testsupport::BecomeUser(who.uid, who.gid, who.groups)) return 90;
                    return body(self);
                };
                return ns == Namespace::kOwn ? testsupport::RunInOwnPidNamespace(run) : run();
            });
    }

    // Runs body as Start does and waits for its end: "" when body returned 0, else how the
    // process ended.
    template <class Body>
    std::string As(const Account& who, Body body, mode_t mask = 022,
                   Namespace ns = Namespace::kUsual) {
        return Start(who, body, mask, ns)->Finish();
    }

    // Replaces the table with bytes, as a writer that does not read it first (Commit); "" when
    // it did.
    std::string CommitAs(const Account& who, const std::string& bytes) {
        return As(who, [bytes](testsupport::PausedChild&) {
            platform::FileReplacement writer("banca.dat", 0666);
            writer.Append(bytes);
            writer.Commit();
            return 0;
        });
    }

    // Adds the account's line to the table; "" when saved, "exited with 70" when refused as
    // "Permission denied".
    std::string SaveAs(const Account& who, mode_t mask = 022, Namespace ns = Namespace::kUsual,
                       const std::string& line = {}) {
        return As(
            who,
            [who, line](testsupport::PausedChild&) {
                return AddLineStatus("banca.dat",
                                     line.empty() ? std::string(who.name) + "\n" : line);
            },
            mask, ns);
    }

    // How an account's attempt to add its line to the table ends, with the lock grace given and
    // a busy handler that gives up: "saved", "saved after a wait" (it found the lock held),
    // "gave up waiting" (the busy handler was asked), "refused: lock file unopenable" (the
    // UnopenableLockError that names the lock file, the busy handler not asked), "unchanged"
    // (the target could not be read), or "error N" for any other refusal.
    std::string Attempt(const Account& who, Namespace ns = Namespace::kUsual,
                        std::chrono::milliseconds grace = std::chrono::milliseconds(20),
                        mode_t mask = 022) {
        return Outcome(StartAttempt(who, {}, ns, grace, mask)->Finish());
    }

    // Attempt's save in a process of the account's own, which arm may give hooks of its own
    // (one that stops the save where the test acts, say); Outcome tells how it ended.
    using Arm = std::function<void(platform::FileReplacementHooks&, testsupport::PausedChild&)>;
    std::unique_ptr<testsupport::PausedChild> StartAttempt(
        const Account& who, Arm arm, Namespace ns = Namespace::kUsual,
        std::chrono::milliseconds grace = std::chrono::milliseconds(20), mode_t mask = 022) {
        return Start(
            who,
            [who, grace, arm](testsupport::PausedChild& self) {
                bool waited = false, asked = false;
                platform::FileReplacementHooks hooks;
                hooks.lockGrace = grace;
                hooks.waiting = [&waited](const std::string&) { waited = true; };
                if (arm) arm(hooks, self);
                platform::SetFileReplacementHooks(hooks);
                try {
                    platform::FileReplacement writer("banca.dat", 0666, [&asked] {
                        asked = true;
                        return false;
                    });
                    const bool saved =
                        writer.Rewrite(1 << 20, [&](const platform::TargetContent& now) {
                            if (now.problem) return false;
                            writer.Append(now.bytes + who.name + "\n");
                            return true;
                        });
                    return !saved ? 4 : waited ? 1 : 0;
                } catch (const platform::UnopenableLockError& e) {
                    const bool named =
                        std::string(e.what()).find(".banca.dat.lock") != std::string::npos &&
                        e.lockName() == ".banca.dat.lock";
                    return !asked && named ? 3 : 5;
                } catch (const platform::RunError& e) {
                    if (asked && e.number() == platform::kErrPermissionDenied) return 2;
                    return e.number() < 10 ? 6 : e.number();
                }
            },
            mask, ns);
    }

    static std::string Outcome(const std::string& ended) {
        const char* const named[] = {"saved",
                                     "saved after a wait",
                                     "gave up waiting",
                                     "refused: lock file unopenable",
                                     "unchanged",
                                     "an unopenable lock file refused without its name",
                                     "an error below 10"};
        if (ended.empty()) return named[0];
        const std::string prefix = "exited with ";
        if (ended.rfind(prefix, 0) != 0) return ended;
        const int status = std::stoi(ended.substr(prefix.size()));
        return status < 7 ? named[status] : "error " + std::to_string(status);
    }

    // Starts a save of the account's line that stops just before its rename, past its last look
    // at its lock, until the test lets it go on (PausedChild::Finish).
    std::unique_ptr<testsupport::PausedChild> StartStoppedBeforeRename(
        const Account& who, Namespace ns = Namespace::kUsual) {
        return Start(
            who,
            [who](testsupport::PausedChild& self) {
                bool paused = false;
                platform::FileReplacementHooks hooks;
                hooks.renaming = [&](const std::string&) {
                    if (!std::exchange(paused, true)) self.Pause();
                };
                platform::SetFileReplacementHooks(hooks);
                return AddLineStatus("banca.dat", std::string(who.name) + "\n");
            },
            022, ns);
    }

    // Puts a lock file as an earlier program or another account left it.
    void PutLock(uid_t owner, gid_t group, mode_t mode) {
        std::ofstream{lock_};
        ASSERT_EQ(::chown(lock_.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(lock_.c_str(), mode), 0);
    }

    // Puts another file at the lock file's name, as mv does: one of the owner's with the mode
    // given, or (linkTable) a hard link of the table. Returns the inode put there.
    ino_t MoveOverLock(uid_t owner, gid_t group, mode_t mode, bool linkTable = false) {
        const std::string made = office_ + "/altro";
        if (linkTable) {
            EXPECT_EQ(::link(table_.c_str(), made.c_str()), 0);
        } else {
            std::ofstream{made};
            EXPECT_EQ(::chown(made.c_str(), owner, group), 0);
            EXPECT_EQ(::chmod(made.c_str(), mode), 0);
        }
        const ino_t put = InodeAt(made);
        EXPECT_EQ(::rename(made.c_str(), lock_.c_str()), 0);
        return put;
    }

    // The office's files as a save begins: the table, "old", 664, A's, of the office's group, and
    // its lock file as a save of the group left it (none with noLock).
    void Reset(bool noLock = false) {
        for (const std::string& name : Names(office_)) fs::remove_all(office_ + "/" + name);
        ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
        std::ofstream(table_) << "old\n";
        ASSERT_EQ(::chown(table_.c_str(), kA.uid, kOffice), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0664), 0);
        if (!noLock) PutLock(kA.uid, kOffice, 0664);
    }

    // The hidden files beside the table: temporary files, and lock files being made.
    std::vector<std::string> Hidden() const {
        std::vector<std::string> names;
        for (const std::string& name : Names(office_))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0)
                names.push_back(name);
        return names;
    }

    const std::string office_ = (dir_ / "office").string();
    const std::string table_ = office_ + "/banca.dat";
    const std::string lock_ = office_ + "/.banca.dat.lock";
    int folder_ = -1;
};

// A hook that stops a save once, the first time it is called, until the test lets it go on.
template <class... Args>
std::function<void(Args...)> PauseOnce(testsupport::PausedChild& self) {
    auto paused = std::make_shared<bool>(false);
    return [&self, paused](Args...) {
        if (!std::exchange(*paused, true)) self.Pause();
    };
}

// The steps of a save at which a test acts, each by the hook called there.
struct SaveStep {
    const char* name;
    void (*stopAt)(platform::FileReplacementHooks&, testsupport::PausedChild&);
};
const SaveStep kSaveSteps[] = {
    {"before the folder is opened",
     [](platform::FileReplacementHooks& h, testsupport::PausedChild& self) {
         h.folderOpening = PauseOnce<const std::string&>(self);
     }},
    {"with the lock taken, before the read",
     [](platform::FileReplacementHooks& h, testsupport::PausedChild& self) {
         h.tempCreated = PauseOnce<const std::string&>(self);
     }},
    {"after the read, before the last look at the lock",
     [](platform::FileReplacementHooks& h, testsupport::PausedChild& self) {
         h.appended = PauseOnce<const std::string&, std::size_t>(self);
     }},
    {"past the last look at the lock, before the rename",
     [](platform::FileReplacementHooks& h, testsupport::PausedChild& self) {
         h.renaming = PauseOnce<const std::string&>(self);
     }},
    {"after the rename",
     [](platform::FileReplacementHooks& h, testsupport::PausedChild& self) {
         h.replaced = PauseOnce<const std::string&>(self);
     }},
};

// Whoever saved first, whatever lock file an earlier program or root left that the group may open,
// and whatever the umask, each account of the group that may write the table saves it after the
// other, both ways; the table keeps its mode and group. A lock file that a saver may open serves as
// it stands, and so does every lock file once the table was saved. An outsider's attempt is
// refused and leaves nothing behind that could shut the group out. (A lock file that a saver may
// not open at all: ALockThatAWriterMayNotOpenLeavesTheTablesOwnLock.)
TEST_F(SharedFolderTest, EveryAccountThatMayWriteATableSavesItWhoeverMadeItsLock) {
    struct Case {
        const char* before;
        std::function<void()> make;
        std::vector<const Account*> savers;
        mode_t mask = 022;
        bool lockStays = false;  // the lock file made before serves as it stands
    };
    const Case cases[] = {
        {"nothing: A saves first", [] {}, {&kA, &kB, &kA, &kB}},
        {"nothing: B saves first", [] {}, {&kB, &kA, &kB}},
        {"root saves first", [] {}, {&kRoot, &kB, &kA}},
        {"nothing, a private umask", [] {}, {&kA, &kB, &kA}, 077},
        {"an outsider was refused, in a folder it may write in",
         [&] {
             ASSERT_EQ(::chmod(office_.c_str(), 02777), 0);
             EXPECT_EQ(SaveAs(kC), "exited with 70");
             EXPECT_FALSE(fs::exists(lock_)) << "the refused attempt left a lock file";
             ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
         },
         {&kB, &kA}},
        {"a lock of A's own group, 644",
         [&] { PutLock(kA.uid, kA.gid, 0644); },
         {&kB, &kA},
         022,
         true},
        {"a lock of root's, 644", [&] { PutLock(0, 0, 0644); }, {&kA, &kB}, 022, true},
        {"a lock of A's, 620, that B may open for writing only",
         [&] { PutLock(kA.uid, kOffice, 0620); },
         {&kB, &kA},
         022,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        fs::remove(lock_);
        std::ofstream(table_, std::ios::trunc) << "old\n";
        c.make();
        std::string expected = "old\n";
        ino_t lock = 0;
        if (c.lockStays) {
            struct stat st {};
            ASSERT_EQ(::stat(lock_.c_str(), &st), 0);
            lock = st.st_ino;
        }
        for (const Account* who : c.savers) {
            SCOPED_TRACE(std::string("saved by ") + who->name);
            EXPECT_EQ(SaveAs(*who, c.mask), "");
            expected += std::string(who->name) + "\n";
            EXPECT_EQ(ReadBytes(table_), expected);
            struct stat st {};
            ASSERT_EQ(::stat(lock_.c_str(), &st), 0);
            if (lock != 0) {
                EXPECT_EQ(st.st_ino, lock) << "the lock file was made anew";
            }
            lock = st.st_ino;
        }
        struct stat st {};
        ASSERT_EQ(::stat(table_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u) << std::oct << (st.st_mode & 07777);
        // The owner is the last saver: only root gives a file away.
        EXPECT_EQ(st.st_uid, c.savers.back()->uid);
        EXPECT_EQ(st.st_gid, kOffice);
        EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
    }
}

#ifdef QORM_NFS_LOCKS
// The writer's tests in this program run under an NFS client's rules.
TEST(NfsLocks, AnExclusiveLockNeedsWritingAndASharedOneReading) {
    testsupport::TempDir dir{"nfs"};
    const std::string path = (dir / "file").string();
    std::ofstream(path) << "x";
    const struct {
        int access;
        int operation;
        bool taken;
    } cases[] = {{O_RDONLY, LOCK_EX, false}, {O_RDONLY, LOCK_SH, true}, {O_WRONLY, LOCK_EX, true},
                 {O_WRONLY, LOCK_SH, false}, {O_RDWR, LOCK_EX, true},   {O_RDWR, LOCK_SH, true}};
    for (const auto& c : cases) {
        const int fd = ::open(path.c_str(), c.access | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int err = ::flock(fd, c.operation | LOCK_NB) == 0 ? 0 : errno;
        EXPECT_EQ(err, c.taken ? 0 : EBADF) << c.access << " " << c.operation;
        ::close(fd);
    }
}
#endif

// The temporary files that a writer killed before its rename left are removed, before the next
// save, also by an account that may open the lock file for reading only. (On NFS, where that
// account may only read the leftover too, it cannot lock it, and the leftover stays.)
TEST_F(SharedFolderTest, LeftoversAreRemovedThroughALockOpenForReading) {
    PutLock(kA.uid, kA.gid, 0644);
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string leftover = ".banca.dat." + std::to_string(ended) + "-0.new";
    std::ofstream(office_ + "/" + leftover) << "half";
    ASSERT_EQ(::chown((office_ + "/" + leftover).c_str(), kA.uid, kOffice), 0);
    EXPECT_EQ(As(kB,
                 [](testsupport::PausedChild&) {
                     platform::RemoveReplacementLeftovers("banca.dat");
                     return 0;
                 }),
              "");
    if (kNfsLocks) {
        EXPECT_EQ(Names(office_),
                  (std::vector<std::string>{leftover, ".banca.dat.lock", "banca.dat"}));
    } else {
        EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
    }
}

// A member that may write the table but not read it (others' write, 662) saves it whole beside a
// lock file it may open: its lock of the table is shared where the file system takes a shared
// lock of a file open for writing only, and exclusive where it does not (NFS).
TEST_F(SharedFolderTest, AMemberThatMayOnlyWriteTheTableSavesItBesideTheLockFile) {
    Reset();
    ASSERT_EQ(::chown(table_.c_str(), kA.uid, kA.gid), 0);
    ASSERT_EQ(::chmod(table_.c_str(), 0662), 0);
    EXPECT_EQ(CommitAs(kB, "B\n"), "");
    EXPECT_EQ(ReadBytes(table_), "B\n");
    EXPECT_EQ(AccessOf(lock_), "664 4101:4100");
}

// Whether an account may open, for reading, the temporary file that a writer of the office's
// folder is writing now.
bool MayOpenTheNewFile(const Account& who, int folder) {
    std::string temp;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd/" + std::to_string(folder))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".banca.dat.", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".new") == 0)
            temp = name;
    }
    EXPECT_FALSE(temp.empty()) << "no temporary file";
    testsupport::PausedChild child([&](testsupport::PausedChild&) {
        if (::fchdir(folder) != 0 || !testsupport::BecomeUser(who.uid, who.gid, who.groups))
            return 90;
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW);
        return fd >= 0 ? 0 : errno == EACCES ? 1 : 91;
    });
    const std::string ended = child.Finish();
    EXPECT_TRUE(ended == "" || ended == "exited with 1") << ended;
    return ended.empty();
}

// Root saves the table: from the moment its new file exists, through every piece written into it,
// to its rename, an account that may not open the table never opens the new file; one that may
// open the table may open it once it has the table's access, its ACL's entries included. A table
// made private (chmod, or setfacl -b) after the new file took its access, before the writer reads
// it, gives its bytes to a new file made private in turn.
TEST_F(SharedFolderTest, TheNewFileIsNeverOpenToAnyoneTheTableIsNot) {
    if (!testsupport::HasSetfacl()) QORM_SKIP_UNLESS_CI("setfacl is not installed");
    struct Case {
        mode_t mode;
        const Account* who;
        // Whether the account opens the new file at its creation, after each of two pieces and
        // before the rename.
        std::vector<bool> opens;
        mode_t madePrivate = 0;  // the table's mode from before the writer reads it
        const char* acl = "";    // the table's ACL entries beyond its mode (setfacl -m)
        bool aclTaken = false;   // those entries taken away before the writer reads it
    };
    const Case cases[] = {
        {0600, &kB, {false, false, false, false}},
        {0600, &kC, {false, false, false, false}},
        {0640, &kB, {false, true, true, true}},
        {0640, &kC, {false, false, false, false}},
        {0660, &kB, {false, true, true, true}},
        {0664, &kC, {false, true, true, true}},
        {0664, &kC, {false, false, false, false, false}, 0600},
        {0660, &kC, {false, true, true, true}, 0, "u:4103:rw"},
        {0660, &kC, {false, false, false, false, false}, 0, "u:4103:rw", true},
    };
    const testsupport::UmaskSetting usual(022);
    for (const Case& c : cases) {
        std::ostringstream trace;
        trace << c.who->name << ", table " << std::oct << c.mode << " " << c.acl << " then "
              << c.madePrivate << (c.aclTaken ? " without its ACL" : "");
        SCOPED_TRACE(trace.str());
        ASSERT_EQ(::chmod(table_.c_str(), c.mode), 0);
        ASSERT_EQ(testsupport::Setfacl(*c.acl ? std::string("-m ") + c.acl : "-b", table_), "");
        std::vector<bool> opened;
        const auto look = [&](const std::string&) {
            opened.push_back(MayOpenTheNewFile(*c.who, folder_));
        };
        platform::FileReplacementHooks hooks;
        hooks.tempCreated = look;
        hooks.appended = [&](const std::string& target, std::size_t) { look(target); };
        hooks.renaming = look;
        platform::SetFileReplacementHooks(hooks);
        platform::FileReplacement writer(table_, 0666);
        if (c.madePrivate != 0) {
            ASSERT_EQ(::chmod(table_.c_str(), c.madePrivate), 0);
        }
        if (c.aclTaken) {
            ASSERT_EQ(testsupport::Setfacl("-b", table_), "");
        }
        ASSERT_TRUE(writer.Rewrite(1 << 20, [&](const platform::TargetContent& now) {
            writer.Append(now.bytes);
            writer.Append("root\n");
            return true;
        }));
        platform::SetFileReplacementHooks({});
        EXPECT_EQ(opened, c.opens);
        struct stat st {};
        ASSERT_EQ(::stat(table_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.madePrivate != 0 ? c.madePrivate : c.mode);
    }
}

// The lock file deleted by hand, or replaced (mv) by one the saving account may not open (root's,
// an outsider's, one of A's made under umask 077), by one it may only read, or by a hard link of
// the table, at any step of a save: the save goes through without waiting, for nobody else saves,
// whether its writer is a member with the usual umask or the table's owner with a private one.
// It never waits for a hold of its own (the file it read, or the lock file that is the table).
// A lock file put there stays; one deleted is made anew by a writer that still has to look.
TEST_F(SharedFolderTest, ALockFileChangedAtAnyStepOfASaveNeverMakesItsWriterWait) {
    struct Change {
        const char* name;
        std::function<ino_t()> make;  // the inode put at the name, 0: none
    };
    const Change changes[] = {
        {"deleted", [this] { return fs::remove(lock_) ? ino_t{0} : ino_t{1}; }},
        {"replaced by root's, 600", [this] { return MoveOverLock(0, 0, 0600); }},
        {"replaced by an outsider's, 600", [this] { return MoveOverLock(kC.uid, kC.gid, 0600); }},
        {"replaced by A's, made under umask 077",
         [this] { return MoveOverLock(kA.uid, kA.gid, 0600); }},
        {"replaced by root's, 644", [this] { return MoveOverLock(0, 0, 0644); }},
        {"replaced by a hard link of the table", [this] { return MoveOverLock(0, 0, 0, true); }},
    };
    const struct {
        const Account* who;
        mode_t mask;
    } writers[] = {{&kB, 022}, {&kA, 077}};
    for (const auto& w : writers) {
        for (const SaveStep& step : kSaveSteps) {
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(w.who->name) + ", lock file " + change.name + " " +
                             step.name);
                Reset();
                auto saver = StartAttempt(*w.who, step.stopAt, Namespace::kUsual,
                                          std::chrono::milliseconds(20), w.mask);
                ASSERT_TRUE(saver->WaitForPause()) << "the save never got there";
                const ino_t put = change.make();
                EXPECT_EQ(Outcome(saver->Finish()), "saved");
                EXPECT_EQ(ReadBytes(table_), std::string("old\n") + w.who->name + "\n");
                EXPECT_TRUE(Hidden().empty());
                if (put != 0) {
                    EXPECT_EQ(InodeAt(lock_), put) << "the lock file put there did not stay";
                } else if (InodeAt(lock_) != 0) {
                    EXPECT_EQ(AccessOf(lock_), "664 " + std::to_string(w.who->uid) + ":4100");
                }
            }
        }
    }
}

// A writer with a private umask makes the lock file. Until the lock file has its access (the
// table's, or a new file's of the folder shared by group) it stands under a hidden name, which no
// other writer takes for a leftover, and its own name stays free: another member saving meanwhile
// makes a lock file of its own, which the first writer then uses. So on every file system: a rename
// that never replaces puts it at its name, else a hard link; without hard links it is made there.
TEST_F(SharedFolderTest, ANewLockFileStandsAtItsNameOnlyWithItsAccess) {
    const struct {
        const char* name;
        bool withoutFlags;
        bool withoutLinks;
    } placements[] = {{"put in place by a rename", false, false},
                      {"put in place by a hard link", true, false},
                      {"made at its name", true, true}};
    for (const auto& placement : placements) {
        for (const bool tableThere : {true, false}) {
            for (const bool raced : {false, true}) {
                SCOPED_TRACE(std::string(placement.name) +
                             (tableThere ? ", table" : ", new table") +
                             (raced ? ", another member saving meanwhile" : ""));
                Reset(true);
                if (!tableThere) {
                    ASSERT_TRUE(fs::remove(table_));
                }
                const std::string before = tableThere ? "old\n" : "";
                const std::string access = tableThere ? "664 4101:4100" : "660 4101:4100";
                auto a = StartAttempt(
                    kA,
                    [&](platform::FileReplacementHooks& hooks, testsupport::PausedChild& self) {
                        hooks.withoutRenameFlags = placement.withoutFlags;
                        hooks.withoutHardLinks = placement.withoutLinks;
                        hooks.lockMade = PauseOnce<const std::string&>(self);
                    },
                    Namespace::kUsual, std::chrono::milliseconds(20), 077);
                ASSERT_TRUE(a->WaitForPause()) << "A never made a lock file";
                EXPECT_EQ(AccessOf(lock_), "missing");
                const std::vector<std::string> hidden = Hidden();
                ASSERT_EQ(hidden.size(), 1u);
                EXPECT_EQ(AccessOf(office_ + "/" + hidden[0]), access);
                if (raced) {
                    EXPECT_EQ(Attempt(kB), "saved");
                    EXPECT_EQ(AccessOf(lock_), "664 4102:4100");
                    EXPECT_EQ(Hidden(), hidden) << "A's lock file was taken for a leftover";
                }
                EXPECT_EQ(Outcome(a->Finish()), "saved");
                EXPECT_EQ(ReadBytes(table_), before + (raced ? "B\nA\n" : "A\n"));
                EXPECT_EQ(AccessOf(lock_), raced ? "664 4102:4100" : access);
                EXPECT_EQ(Names(office_),
                          (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
            }
        }
    }
}

// A writer killed while it makes the lock file leaves it under its hidden name, with the lock's
// access: the next writer removes it and makes the lock file. One killed between the hard link
// that put the lock file at its name and the removal of the hidden name leaves a second name of
// the lock file, which the next writer, or a removal of leftovers, takes away; the lock file stays.
TEST_F(SharedFolderTest, AWriterKilledWhileItMakesTheLockFileLeavesNothingBehind) {
    Reset(true);
    const std::string killed = As(
        kA,
        [](testsupport::PausedChild&) {
            platform::FileReplacementHooks hooks;
            hooks.lockMade = [](const std::string&) { ::raise(SIGKILL); };
            platform::SetFileReplacementHooks(hooks);
            return AddLineStatus("banca.dat", "lost\n");
        },
        077);
    EXPECT_TRUE(killed == "killed by Killed" || killed == "exited with 137") << killed;
    EXPECT_EQ(AccessOf(lock_), "missing");
    EXPECT_EQ(Hidden().size(), 1u);
    EXPECT_EQ(Attempt(kB), "saved");
    EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));

    const ino_t lock = InodeAt(lock_);
    const std::string spare = office_ + "/.banca.dat.7-0.new";
    const auto removeLeftovers = [](testsupport::PausedChild&) {
        platform::RemoveReplacementLeftovers("banca.dat");
        return 0;
    };
    const std::function<std::string()> removers[] = {
        [&] { return Attempt(kA); },
        [&] { return As(kB, removeLeftovers).empty() ? "saved" : "failed"; },
    };
    for (const auto& remove : removers) {
        ASSERT_EQ(::link(lock_.c_str(), spare.c_str()), 0);
        EXPECT_EQ(remove(), "saved");
        EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
        EXPECT_EQ(InodeAt(lock_), lock);
    }
    EXPECT_EQ(ReadBytes(table_), "old\nB\nA\n");
}

// The office's accounts, some of them in PID namespaces of their own (a sandboxed desktop): such a
// process sees no process outside its namespace, and /proc/locks lists no lock that one of those
// holds. The tests run where root may make such namespaces; under CI they fail rather than skip,
// unless the kernel refuses them.
class PidNamespaceTest : public SharedFolderTest {
  protected:
    void SetUp() override {
        SharedFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bool refused = false;
        const std::string problem = testsupport::PidNamespaceProblem(&refused);
        if (problem.empty()) return;
        const char* ci = std::getenv("CI");
        if (ci && *ci && !refused) FAIL() << "no PID namespace under CI: " << problem;
        GTEST_SKIP() << "no PID namespace here: " << problem;
    }
};

// A lock file of A's that B may not open in any way (600, as an earlier version left it for A's
// table, which the administrator then gave to the group by hand). With the table there, B locks
// the table itself, from either PID namespace: it saves at once while nobody saves, and while A
// saves (stopped before its rename) it waits for A: it gives up when its busy handler says so,
// and saves after A without one. B never makes the lock file anew or changes it.
TEST_F(PidNamespaceTest, ALockThatAWriterMayNotOpenLeavesTheTablesOwnLock) {
    PutLock(kA.uid, kA.gid, 0600);
    const ino_t lock = InodeAt(lock_);
    std::string expected = "old\n";
    for (const Namespace ns : {Namespace::kUsual, Namespace::kOwn}) {
        SCOPED_TRACE(NameOf(ns));
        EXPECT_EQ(Attempt(kB, ns), "saved");
        expected += "B\n";
        auto a = StartStoppedBeforeRename(kA);
        ASSERT_TRUE(a->WaitForPause()) << "A never reached its rename";
        EXPECT_EQ(Attempt(kB, ns), "gave up waiting");
        EXPECT_EQ(a->Finish(), "");
        expected += "A\n";
        EXPECT_EQ(ReadBytes(table_), expected);

        // Without a busy handler B waits for as long as A saves, and then adds its line to A's.
        a = StartStoppedBeforeRename(kA);
        ASSERT_TRUE(a->WaitForPause()) << "A never reached its rename";
        auto b = Start(
            kB,
            [](testsupport::PausedChild& self) {
                platform::FileReplacementHooks hooks;
                hooks.waiting = [&self](const std::string&) { self.Pause(); };
                platform::SetFileReplacementHooks(hooks);
                return AddLineStatus("banca.dat", "B\n");
            },
            022, ns);
        ASSERT_TRUE(b->WaitForPause()) << "B never waited for A";
        EXPECT_EQ(a->Finish(), "");
        EXPECT_EQ(b->Finish(), "");
        expected += "A\nB\n";
        EXPECT_EQ(ReadBytes(table_), expected);
    }
    EXPECT_EQ(InodeAt(lock_), lock) << "the lock file was made anew";
    EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
}

// Without the table (a new one), a lock file of A's that B may not open tells B nothing of
// whether A is saving: from either PID namespace, with a busy handler or without, B waits a
// grace for it to become one it may open, then refuses with "Permission denied" and a message
// that names it, without asking to wait on; the lock stays as it was, held or not. Once A has
// made the table, the lock file has the table's access and B saves through it.
TEST_F(PidNamespaceTest, ALockThatAWriterMayNotOpenRefusesANewTableAfterAGrace) {
    ASSERT_TRUE(fs::remove(table_));
    PutLock(kA.uid, kA.gid, 0600);
    const ino_t lock = InodeAt(lock_);
    const auto grace = std::chrono::milliseconds(200);
    for (const bool held : {false, true}) {
        std::unique_ptr<testsupport::PausedChild> a;
        if (held) {
            a = StartStoppedBeforeRename(kA);
            ASSERT_TRUE(a->WaitForPause()) << "A never reached its rename";
        }
        for (const Namespace ns : {Namespace::kUsual, Namespace::kOwn}) {
            SCOPED_TRACE(std::string(held ? "A saving, " : "nobody saving, ") + NameOf(ns));
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(Attempt(kB, ns, grace), "refused: lock file unopenable");
            EXPECT_GE(std::chrono::steady_clock::now() - started, grace)
                << "refused without a grace";
            EXPECT_EQ(InodeAt(lock_), lock) << "the lock file was made anew";
            EXPECT_EQ(AccessOf(lock_), "600 4101:4101");
            if (held) {
                const int other = ::open(lock_.c_str(), O_RDWR | O_CLOEXEC);
                EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock was let go";
                ::close(other);
            }
            EXPECT_FALSE(fs::exists(table_));
        }
        if (held) {
            EXPECT_EQ(a->Finish(), "");
        }
    }
    EXPECT_EQ(ReadBytes(table_), "A\n");
    EXPECT_EQ(AccessOf(lock_), "664 4101:4100");
    EXPECT_EQ(Attempt(kB, Namespace::kOwn), "saved");
    EXPECT_EQ(ReadBytes(table_), "A\nB\n");
    EXPECT_EQ(InodeAt(lock_), lock);
}

// A lock file that root, or an account outside the group, left private: no account of the group
// may open it, so none removes or changes it, and each saves the table through the table's own
// lock, from either PID namespace; the outsider, which may not write the table, is refused. Only
// a new table waits for root: the group's saves are refused until root's save makes the table
// and gives the lock file its access.
TEST_F(PidNamespaceTest, ALockNoWriterOfTheGroupMayOpenStopsOnlyANewTable) {
    for (const Account* owner : {&kRoot, &kC}) {
        SCOPED_TRACE(std::string("a lock of ") + owner->name + "'s, 600");
        fs::remove(lock_);
        std::ofstream(table_, std::ios::trunc) << "old\n";
        PutLock(owner->uid, owner->gid, 0600);
        const ino_t lock = InodeAt(lock_);
        const std::string before = AccessOf(lock_);
        EXPECT_EQ(Attempt(kA, Namespace::kOwn), "saved");
        EXPECT_EQ(Attempt(kB), "saved");
        EXPECT_EQ(Attempt(kC, Namespace::kOwn), "error 70");  // may not write the table
        EXPECT_EQ(ReadBytes(table_), "old\nA\nB\n");
        EXPECT_EQ(AccessOf(lock_), before);

        ASSERT_TRUE(fs::remove(table_));
        EXPECT_EQ(Attempt(kA, Namespace::kOwn), "refused: lock file unopenable");
        EXPECT_EQ(Attempt(kB), "refused: lock file unopenable");
        EXPECT_EQ(Attempt(kRoot, Namespace::kOwn), "saved");
        EXPECT_EQ(Attempt(kA, Namespace::kOwn), "saved");
        EXPECT_EQ(Attempt(kB), "saved");
        EXPECT_EQ(ReadBytes(table_), "root\nA\nB\n");
        EXPECT_EQ(AccessOf(lock_), "664 0:4100");  // the table's access as root's save left it
        EXPECT_EQ(InodeAt(lock_), lock);
        EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
    }
}

// A writer stops just before its rename, past its last look at its lock; meanwhile the lock file
// is deleted and another writer, in another PID namespace (where the first one's process id names
// nobody, or somebody else), saves under a new lock: the same clerk on a second desktop, or root,
// so that the table keeps its access. That writer never takes the first one's new file for a
// leftover of an ended writer: the first one still holds it. The first one then finds the other's
// save and adds its line to it.
TEST_F(PidNamespaceTest, ALiveWritersNewFileIsNeverTakenForALeftover) {
    for (const Account* other : {&kA, &kRoot}) {
        for (const Namespace firstNs : {Namespace::kUsual, Namespace::kOwn}) {
            const Namespace otherNs =
                firstNs == Namespace::kOwn ? Namespace::kUsual : Namespace::kOwn;
            SCOPED_TRACE(std::string("A ") + NameOf(firstNs) + ", then " + other->name + " " +
                         NameOf(otherNs));
            std::ofstream(table_, std::ios::trunc) << "old\n";
            auto first = Start(
                kA,
                [](testsupport::PausedChild& self) {
                    bool paused = false;
                    platform::FileReplacementHooks hooks;
                    hooks.renaming = [&](const std::string&) {
                        if (!std::exchange(paused, true)) self.Pause();
                    };
                    platform::SetFileReplacementHooks(hooks);
                    return AddLineStatus("banca.dat", "first\n");
                },
                022, firstNs);
            ASSERT_TRUE(first->WaitForPause()) << "the first writer never reached its rename";
            ASSERT_TRUE(fs::remove(lock_));
            EXPECT_EQ(Names(office_).size(), 2u) << "the first writer's new file is not there";
            EXPECT_EQ(SaveAs(*other, 022, otherNs, "other\n"), "");
            EXPECT_EQ(ReadBytes(table_), "old\nother\n");
            EXPECT_EQ(first->Finish(), "");
            EXPECT_EQ(ReadBytes(table_), "old\nother\nfirst\n");
            EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
        }
    }
}

// A writer killed before its rename leaves its new file; the next writer removes it, whichever
// PID namespace either ran in: whether the killed one's process id names a process where the next
// one runs does not matter, nobody holds the file any more.
TEST_F(PidNamespaceTest, AKilledWritersLeftoverIsRemovedWhateverPidNamespaceItRanIn) {
    for (const Namespace killedNs : {Namespace::kUsual, Namespace::kOwn}) {
        for (const Namespace nextNs : {Namespace::kUsual, Namespace::kOwn}) {
            SCOPED_TRACE(std::string("killed ") + NameOf(killedNs) + ", next " + NameOf(nextNs));
            std::ofstream(table_, std::ios::trunc) << "old\n";
            const std::string killed = As(
                kA,
                [](testsupport::PausedChild&) {
                    platform::FileReplacementHooks hooks;
                    hooks.renaming = [](const std::string&) { ::raise(SIGKILL); };
                    platform::SetFileReplacementHooks(hooks);
                    try {
                        AddLine("banca.dat", "A\n");
                    } catch (const platform::RunError&) {
                    }
                    return 0;
                },
                022, killedNs);
            EXPECT_TRUE(killed == "killed by Killed" || killed == "exited with 137") << killed;
            EXPECT_EQ(Names(office_).size(), 3u) << "no new file left";
            EXPECT_EQ(SaveAs(kB, 022, nextNs), "");
            EXPECT_EQ(ReadBytes(table_), "old\nB\n");
            EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
        }
    }
}

// Three writers save the table over and over at once: root in the test's PID namespace, A and B
// each in one of its own, while another process keeps turning the lock file from an outsider's
// private one (600, C's) to the group's (664) and back, so that A and B lock now the lock file
// and the table, now the table alone. Two of them are never past their last look at the lock
// together, no save is lost or fails, the lock file is never made anew, and nothing is left
// beside the table.
TEST_F(PidNamespaceTest, WritersInAnyPidNamespaceNeverPassTheirLastLockCheckTogether) {
    PutLock(kC.uid, kC.gid, 0600);
    const ino_t lock = InodeAt(lock_);
    RacingSaves saves(40);
    ASSERT_TRUE(saves.Ready());
    testsupport::RepeatingChild turner(1, [this, n = 0]() mutable {
        const bool outsiders = n++ % 2 == 0;
        const bool turned =
            outsiders
                ? ::chown(lock_.c_str(), kC.uid, kC.gid) == 0 && ::chmod(lock_.c_str(), 0600) == 0
                : ::chmod(lock_.c_str(), 0664) == 0 && ::chown(lock_.c_str(), kA.uid, kOffice) == 0;
        return turned ? 0 : 2;
    });
    std::vector<std::unique_ptr<testsupport::PausedChild>> writers;
    writers.push_back(Start(kRoot, saves.Writer("root"), 022, Namespace::kUsual));
    writers.push_back(Start(kA, saves.Writer("A"), 022, Namespace::kOwn));
    writers.push_back(Start(kB, saves.Writer("B"), 022, Namespace::kOwn));
    for (auto& w : writers) EXPECT_EQ(w->Finish(), "");
    EXPECT_TRUE(turner.Stop()) << "the lock file could not be turned";
    EXPECT_EQ(saves.Together(), 0) << "writers past their last lock check together";
    EXPECT_EQ(RacingSaves::Got(table_), saves.Want());
    EXPECT_EQ(InodeAt(lock_), lock);
    EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock", "banca.dat"}));
}

// Four writers save the table over and over at once, without a busy handler (as the desktop's
// start writes c:\disco.ute): root and A with the usual umask, A again with a private one and B,
// those two in PID namespaces of their own. Meanwhile another process, every few milliseconds,
// deletes the lock file or puts at its name one the members may not open (root's, or one of A's
// made under umask 077), forty times in all. No writer ever waits for a hold of its own: every
// save goes through and none is lost, no two writers are ever past their last look at the lock
// together, and nothing is left beside the table.
TEST_F(PidNamespaceTest, WritersWhoseLockFileKeepsChangingNeverWaitForThemselves) {
    RacingSaves saves(20);
    ASSERT_TRUE(saves.Ready());
    // Fewer changes than the rounds a writer takes before it gives up on a lock it keeps losing.
    constexpr int kChanges = 40;
    const std::string made = office_ + "/altro";
    testsupport::RepeatingChild changer(2, [this, &made, n = 0]() mutable {
        if (n >= kChanges) return 0;
        const int kind = n++ % 3;
        if (kind == 0) return ::unlink(lock_.c_str()) == 0 || errno == ENOENT ? 0 : 2;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return 3;
        ::close(fd);
        const uid_t owner = kind == 1 ? 0 : kA.uid;
        if (::chown(made.c_str(), owner, owner) != 0) return 4;
        return ::rename(made.c_str(), lock_.c_str()) == 0 ? 0 : 5;
    });
    std::vector<std::unique_ptr<testsupport::PausedChild>> writers;
    writers.push_back(Start(kRoot, saves.Writer("root"), 022, Namespace::kUsual));
    writers.push_back(Start(kA, saves.Writer("A"), 022, Namespace::kUsual));
    writers.push_back(Start(kA, saves.Writer("a"), 077, Namespace::kOwn));
    writers.push_back(Start(kB, saves.Writer("B"), 022, Namespace::kOwn));
    for (auto& w : writers) EXPECT_EQ(w->Finish(), "");
    EXPECT_TRUE(changer.Stop()) << "the lock file could not be changed";
    EXPECT_EQ(saves.Together(), 0) << "writers past their last lock check together";
    EXPECT_EQ(RacingSaves::Got(table_), saves.Want());
    EXPECT_TRUE(Hidden().empty());
}

// C, outside the office's group, saves a table in an office folder that C may not search (2770,
// 2750, 2710), creates a file there or reads the table: each is refused as its open would be,
// "Permission denied", never as a folder outside the drives root ("Bad file name"), which a folder
// that does lie outside still gets.
TEST_F(SharedFolderTest, AFolderAnAccountMayNotSearchIsDeniedNotOutside) {
    // The drives root is the test's folder, which C may reach by its path.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    testsupport::TempDir outsideDir{"outside", testsupport::SearchableTempBase()};
    ASSERT_EQ(::chmod(outsideDir.path().c_str(), 0755), 0);
    const std::string outside = (outsideDir / "office").string();
    ASSERT_TRUE(fs::create_directory(outside));
    ASSERT_EQ(::chmod(outside.c_str(), 0777), 0);
    std::ofstream(outside + "/banca.dat") << "old\n";
    ASSERT_EQ(::chmod((outside + "/banca.dat").c_str(), 0666), 0);
    ::setenv("QORM_DRIVES", dir_.str().c_str(), 1);
    platform::Settings::Reload();
    // How each of C's attempts ends: its error number, 0 when it went through.
    const auto attempts = [](const std::string& folder) {
        const auto number = [](const std::function<void()>& attempt) {
            try {
                attempt();
                return 0;
            } catch (const platform::RunError& e) {
                return e.number();
            }
        };
        return std::vector<int>{
            number([&] {
                platform::FileReplacement writer(folder + "/banca.dat", 0666, {},
                                                 platform::Confinement::kDrivesRoot);
            }),
            number([&] {
                platform::CreateMissingFile(folder + "/nuovo.dat", 0666,
                                            platform::Confinement::kDrivesRoot);
            }),
            number([&] { platform::OpenInputFile(folder + "/banca.dat", -1, true); }),
        };
    };
    const auto asC = [&](const std::string& folder) {
        std::vector<int> got;
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const std::string ended = As(kC, [&](testsupport::PausedChild&) {
            const std::vector<int> numbers = attempts(folder);
            const ssize_t size = static_cast<ssize_t>(numbers.size() * sizeof(int));
            return ::write(report[1], numbers.data(), static_cast<std::size_t>(size)) == size ? 0
                                                                                              : 1;
        });
        ::close(report[1]);
        int n = 0;
        while (::read(report[0], &n, sizeof n) == sizeof n) got.push_back(n);
        ::close(report[0]);
        EXPECT_EQ(ended, "");
        return got;
    };
    using platform::kErrBadFileName;
    using platform::kErrPermissionDenied;
    for (const mode_t mode : {02770, 02750, 02710}) {
        std::ostringstream trace;
        trace << "office folder " << std::oct << mode;
        SCOPED_TRACE(trace.str());
        ASSERT_EQ(::chmod(office_.c_str(), mode), 0);
        EXPECT_EQ(asC(office_), (std::vector<int>{kErrPermissionDenied, kErrPermissionDenied,
                                                  kErrPermissionDenied}));
        EXPECT_EQ(Names(office_), (std::vector<std::string>{"banca.dat"}));
    }
    // A folder outside the drives root, open to all, is refused as outside.
    EXPECT_EQ(asC(outside), (std::vector<int>{kErrBadFileName, kErrBadFileName, kErrBadFileName}));
    EXPECT_EQ(Names(outside), (std::vector<std::string>{"banca.dat"}));
    ::unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
}

// The writer's rules as its header states them, row by row, each set up for real in the office's
// folder (2775, the table 664, A's, of the office's group unless the row says otherwise) and
// acted out by the office's accounts: A and B in the group, C outside it, root.
TEST_F(SharedFolderTest, TheWritersRulesRowByRow) {
    // A save by root in this process, with hooks for its steps: "" or the error's number.
    const auto rootSaves = [&](const std::string& path, platform::Confinement confinement,
                               platform::FileReplacementHooks hooks = {}) -> std::string {
        platform::SetFileReplacementHooks(std::move(hooks));
        std::string ended;
        try {
            platform::FileReplacement writer(path, 0666, {}, confinement);
            writer.Append("root\n");
            writer.Commit();
        } catch (const platform::RunError& e) {
            ended = std::to_string(e.number());
        }
        platform::SetFileReplacementHooks({});
        return ended;
    };
    const auto holdTable = [&](int operation) {
        const int fd =
            ::open(table_.c_str(), (operation == LOCK_EX ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, operation), 0);
        return fd;
    };
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Names(office_))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0)
                names.push_back(name);
        return names;
    };
    // The administrator gives A's private table, which A saved, to the group by hand.
    const auto sharedByHand = [&] {
        ASSERT_EQ(::chown(table_.c_str(), kA.uid, kA.gid), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0600), 0);
        EXPECT_EQ(Attempt(kA, Namespace::kUsual, std::chrono::milliseconds(20), 077), "saved");
        EXPECT_EQ(AccessOf(lock_), "600 4101:4101");
        ASSERT_EQ(::chown(table_.c_str(), static_cast<uid_t>(-1), kOffice), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0660), 0);
    };
    struct Row {
        const char* id;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"L1 a lock file the writer may open: for writing only, for reading only",
         [&] {
             PutLock(kA.uid, kOffice, 0620);
             const ino_t lock = InodeAt(lock_);
             EXPECT_EQ(Attempt(kB), "saved");
             PutLock(0, 0, 0644);
             EXPECT_EQ(Attempt(kA), "saved");
             EXPECT_EQ(InodeAt(lock_), lock);
             EXPECT_EQ(ReadBytes(table_), "old\nB\nA\n");
         }},
        {"L2 a lock file the writer may not open, the table shared by hand",
         [&] {
             sharedByHand();
             EXPECT_EQ(Attempt(kB, Namespace::kOwn), "saved");
             EXPECT_EQ(Attempt(kB), "saved");
             EXPECT_EQ(AccessOf(lock_), "600 4101:4101");
             EXPECT_EQ(ReadBytes(table_), "old\nA\nB\nB\n");
         }},
        {"L3 a lock file the writer may not open, no table or a link at its name",
         [&] {
             PutLock(kA.uid, kA.gid, 0600);
             ASSERT_TRUE(fs::remove(table_));
             EXPECT_EQ(Attempt(kB), "refused: lock file unopenable");
             EXPECT_EQ(Names(office_), (std::vector<std::string>{".banca.dat.lock"}));
             std::ofstream(office_ + "/altro.dat") << "old\n";
             ASSERT_EQ(::chmod((office_ + "/altro.dat").c_str(), 0666), 0);
             fs::create_symlink("altro.dat", table_);
             EXPECT_EQ(Attempt(kB), "refused: lock file unopenable");
             EXPECT_TRUE(fs::is_symlink(table_));
         }},
        {"L4 a lock file or a table held by another writer",
         [&] {
             PutLock(kA.uid, kOffice, 0664);
             int held = ::open(lock_.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_EQ(::flock(held, LOCK_EX), 0);
             EXPECT_EQ(Attempt(kB), "gave up waiting");
             ::close(held);
             // The table as a writer of the lock file holds it: shared with another such
             // writer, whose lock file was deleted meanwhile; never with a writer without one.
             held = holdTable(LOCK_SH);
             EXPECT_EQ(Attempt(kA), "saved");
             PutLock(kA.uid, kA.gid, 0600);
             EXPECT_EQ(Attempt(kB), "saved");  // the hold is on the table A replaced
             ::close(held);
             held = holdTable(LOCK_SH);
             EXPECT_EQ(Attempt(kB), "gave up waiting");
             ::close(held);
             held = holdTable(LOCK_EX);
             EXPECT_EQ(Attempt(kA), "gave up waiting");
             ::close(held);
             EXPECT_EQ(ReadBytes(table_), "old\nA\nB\n");
         }},
        {"L5 a new lock file, for a table and without one",
         [&] {
             ASSERT_EQ(::chmod(table_.c_str(), 0620), 0);
             EXPECT_EQ(Attempt(kA, Namespace::kUsual, std::chrono::milliseconds(20), 077), "saved");
             EXPECT_EQ(AccessOf(lock_), "660 4101:4100");
             ASSERT_TRUE(fs::remove(table_));
             ASSERT_TRUE(fs::remove(lock_));
             EXPECT_EQ(Attempt(kA, Namespace::kUsual, std::chrono::milliseconds(20), 077), "saved");
             EXPECT_EQ(AccessOf(lock_), "660 4101:4100");
         }},
        {"L6 a lock file without the table's access, set right by its owner or root only",
         [&] {
             sharedByHand();
             EXPECT_EQ(Attempt(kB), "saved");
             EXPECT_EQ(AccessOf(lock_), "600 4101:4101");
             // A writer that only looks, as a save that finds nothing to write does.
             const auto looks = [](testsupport::PausedChild&) {
                 platform::FileReplacement writer("banca.dat", 0666);
                 return 0;
             };
             EXPECT_EQ(As(kA, looks), "");
             EXPECT_EQ(AccessOf(lock_), "660 4101:4100");
             PutLock(kC.uid, kC.gid, 0600);
             EXPECT_EQ(As(kRoot, looks), "");
             EXPECT_EQ(AccessOf(lock_), "660 4102:4100");  // the table is B's since B's save
         }},
        {"L7 the lock file deleted while a writer holds it",
         [&] {
             auto a = Start(kA, [](testsupport::PausedChild& self) {
                 bool paused = false;
                 platform::FileReplacementHooks hooks;
                 hooks.tempCreated = [&](const std::string&) {
                     if (!std::exchange(paused, true)) self.Pause();
                 };
                 platform::SetFileReplacementHooks(hooks);
                 return AddLine("banca.dat", "A\n") ? 0 : 1;
             });
             ASSERT_TRUE(a->WaitForPause());
             ASSERT_TRUE(fs::remove(lock_));
             EXPECT_EQ(Attempt(kB), "saved");
             EXPECT_EQ(a->Finish(), "");
             EXPECT_EQ(ReadBytes(table_), "old\nB\nA\n");
         }},
        {"L8 the new file, once renamed, is its writer's lock of the table until its end",
         [&] {
             PutLock(kC.uid, kC.gid, 0600);  // neither A nor B may open it
             auto a = Start(kA, [](testsupport::PausedChild& self) {
                 platform::FileReplacement writer("banca.dat", 0666);
                 writer.Append("A1\n");
                 writer.Commit();
                 self.Pause();
                 writer.Restart();
                 writer.Append("A2\n");
                 writer.Commit();
                 return 0;
             });
             ASSERT_TRUE(a->WaitForPause());
             EXPECT_EQ(ReadBytes(table_), "A1\n");
             EXPECT_EQ(Attempt(kB), "gave up waiting");
             EXPECT_EQ(Attempt(kRoot), "gave up waiting");  // which may open the lock file
             EXPECT_EQ(a->Finish(), "");
             EXPECT_EQ(ReadBytes(table_), "A2\n");
         }},
        {"L9 the lock lost while the writer holds the table it read",
         [&] {
             // A lock file B may not open put in its place: B locks the table alone, which it
             // holds as the file it read; it lets that go first, with or without a busy handler.
             auto b = StartAttempt(kB, kSaveSteps[2].stopAt);
             ASSERT_TRUE(b->WaitForPause());
             MoveOverLock(0, 0, 0600);
             EXPECT_EQ(Outcome(b->Finish()), "saved");
             b = Start(kB, [](testsupport::PausedChild& self) {
                 platform::FileReplacementHooks hooks;
                 hooks.appended = PauseOnce<const std::string&, std::size_t>(self);
                 platform::SetFileReplacementHooks(hooks);
                 return AddLineStatus("banca.dat", "B\n");
             });
             ASSERT_TRUE(b->WaitForPause());
             MoveOverLock(kC.uid, kC.gid, 0600);
             EXPECT_EQ(b->Finish(), "");
             EXPECT_EQ(ReadBytes(table_), "old\nB\nB\n");
             EXPECT_EQ(AccessOf(lock_), "600 4103:4103");
         }},
        {"F1 a table the writer may not write",
         [&] {
             ASSERT_EQ(::chmod(table_.c_str(), 0444), 0);
             EXPECT_EQ(Attempt(kRoot), "error 70");
             ASSERT_EQ(::chmod(table_.c_str(), 0664), 0);
             EXPECT_EQ(Attempt(kC), "error 70");
             EXPECT_EQ(Names(office_), (std::vector<std::string>{"banca.dat"}));
         }},
        {"F2 a table replaced keeps its access",
         [&] {
             ASSERT_EQ(::chmod(table_.c_str(), 0640), 0);
             std::vector<std::string> whileWritten;
             platform::FileReplacementHooks hooks;
             hooks.tempCreated = [&](const std::string&) {
                 for (const std::string& name : leftovers())
                     whileWritten.push_back(AccessOf(office_ + "/" + name));
             };
             EXPECT_EQ(rootSaves(table_, platform::Confinement::kNone, hooks), "");
             EXPECT_EQ(whileWritten, (std::vector<std::string>{"600 0:4100"}));
             EXPECT_EQ(AccessOf(table_), "640 4101:4100");
             ASSERT_EQ(::chmod(table_.c_str(), 0660), 0);
             EXPECT_EQ(Attempt(kB), "saved");
             EXPECT_EQ(AccessOf(table_), "660 4102:4100");  // only root gives a file away
             // A group B may not set: the office's gets no more than others have. B writes
             // the table, which others may write but not read, whole.
             ASSERT_EQ(::chown(table_.c_str(), kA.uid, kA.gid), 0);
             ASSERT_EQ(::chmod(table_.c_str(), 0662), 0);
             EXPECT_EQ(CommitAs(kB, "B\n"), "");
             EXPECT_EQ(AccessOf(table_), "622 4102:4100");
         }},
        {"F3 a new table",
         [&] {
             ASSERT_TRUE(fs::remove(table_));
             EXPECT_EQ(Attempt(kA, Namespace::kUsual, std::chrono::milliseconds(20), 077), "saved");
             EXPECT_EQ(AccessOf(table_), "660 4101:4100");
             ASSERT_TRUE(fs::remove(table_));
             ASSERT_TRUE(fs::remove(lock_));
             ASSERT_EQ(::chmod(office_.c_str(), 0777), 0);  // no setgid bit: not shared
             EXPECT_EQ(Attempt(kA, Namespace::kUsual, std::chrono::milliseconds(20), 077), "saved");
             EXPECT_EQ(AccessOf(table_), "600 4101:4101");
             ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
         }},
        {"F4 the folder",
         [&] {
             using platform::Confinement;
             EXPECT_EQ(rootSaves(office_ + "/manca/banca.dat", Confinement::kNone), "76");
             ASSERT_TRUE(fs::create_directory(office_ + "/cartella"));
             EXPECT_EQ(rootSaves(office_ + "/cartella", Confinement::kNone), "75");
             ::setenv("QORM_DRIVES", office_.c_str(), 1);
             platform::Settings::Reload();
             EXPECT_EQ(rootSaves(dir_.str() + "/banca.dat", Confinement::kDrivesRoot), "64");
             ::unsetenv("QORM_DRIVES");
             platform::Settings::Reload();
             EXPECT_FALSE(fs::exists(office_ + "/manca"));
             EXPECT_FALSE(fs::exists(dir_ / "banca.dat"));
         }},
        {"T1 the temporary file, held while it is written",
         [&] {
             auto a = Start(
                 kA,
                 [](testsupport::PausedChild& self) {
                     platform::FileReplacementHooks hooks;
                     hooks.tempCreated = [&](const std::string&) { self.Pause(); };
                     platform::SetFileReplacementHooks(hooks);
                     return AddLine("banca.dat", "A\n") ? 0 : 1;
                 },
                 022, Namespace::kOwn);
             ASSERT_TRUE(a->WaitForPause());
             const std::vector<std::string> temp = leftovers();
             ASSERT_EQ(temp.size(), 1u);
             EXPECT_EQ(temp[0].rfind(".banca.dat.2-", 0), 0u) << temp[0];  // pid 2 there
             const int fd = ::open((office_ + "/" + temp[0]).c_str(), O_RDONLY | O_CLOEXEC);
             EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0) << "not held";
             ::close(fd);
             EXPECT_EQ(a->Finish(), "");
             EXPECT_TRUE(leftovers().empty());
         }},
        {"T2 the temporary files nobody holds go, those held stay",
         [&] {
             sharedByHand();  // B removes them through the table's lock
             const auto killed = [](testsupport::PausedChild&) {
                 platform::FileReplacementHooks hooks;
                 hooks.renaming = [](const std::string&) { ::raise(SIGKILL); };
                 platform::SetFileReplacementHooks(hooks);
                 AddLine("banca.dat", "lost\n");
                 return 0;
             };
             EXPECT_NE(As(kA, killed, 022, Namespace::kOwn), "");
             const std::string held = office_ + "/.banca.dat.2-7.new";
             std::ofstream(held) << "a writer in another namespace";
             const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(fd, LOCK_SH), 0);
             ASSERT_EQ(leftovers().size(), 2u);
             EXPECT_EQ(Attempt(kB), "saved");
             EXPECT_EQ(leftovers(), (std::vector<std::string>{".banca.dat.2-7.new"}));
             EXPECT_NE(As(kA, killed, 022, Namespace::kOwn), "");
             EXPECT_EQ(As(kB,
                          [](testsupport::PausedChild&) {
                              platform::RemoveReplacementLeftovers("banca.dat");
                              return 0;
                          }),
                       "");
             EXPECT_EQ(leftovers(), (std::vector<std::string>{".banca.dat.2-7.new"}));
             ::close(fd);
             EXPECT_EQ(ReadBytes(table_), "old\nA\nB\n");
         }},
        {"T3 the table changed by hand between the read and the rename",
         [&] {
             auto a = StartStoppedBeforeRename(kA);
             ASSERT_TRUE(a->WaitForPause());
             const std::string copy = office_ + "/copia";
             std::ofstream(copy) << "old\nhand\n";
             ASSERT_EQ(::chown(copy.c_str(), kA.uid, kOffice), 0);
             ASSERT_EQ(::chmod(copy.c_str(), 0664), 0);
             ASSERT_EQ(::rename(copy.c_str(), table_.c_str()), 0);
             EXPECT_EQ(a->Finish(), "");
             EXPECT_EQ(ReadBytes(table_), "old\nhand\nA\n");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        for (const std::string& name : Names(office_)) fs::remove_all(office_ + "/" + name);
        ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
        std::ofstream(table_) << "old\n";
        ASSERT_EQ(::chown(table_.c_str(), kA.uid, kOffice), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0664), 0);
        row.check();
    }
}

// The mode of a new file from the one its creation gave it: only a folder with the setgid bit and
// the group's write adds the group's read and write, and only to a file of the folder's group.
TEST(NewFileMode, TheGroupsReadAndWriteOnlyInAFolderSharedByGroup) {
    const struct {
        mode_t folder;
        gid_t fileGroup;
        mode_t created;
        mode_t expected;
    } cases[] = {
        {S_IFDIR | 02775, 4100, 0640, 0660}, {S_IFDIR | 02775, 4100, 0600, 0660},
        {S_IFDIR | 02775, 4100, 0644, 0664}, {S_IFDIR | 02770, 4100, 0664, 0664},
        {S_IFDIR | 02775, 4101, 0640, 0640},  // not the folder's group
        {S_IFDIR | 02755, 4100, 0640, 0640},  // the group may not write in the folder
        {S_IFDIR | 0775, 4100, 0640, 0640},   // no setgid bit
        {S_IFREG | 02775, 4100, 0640, 0640},  // no folder
    };
    for (const auto& c : cases) {
        struct stat folder {};
        folder.st_mode = c.folder;
        folder.st_gid = 4100;
        EXPECT_EQ(platform::NewFileMode(c.created, c.fileGroup, folder), c.expected)
            << std::oct << c.folder << " " << c.created << " " << std::dec << c.fileGroup;
    }
}

// Account A, with umasks that shut its group out, creates every kind of file the suite creates in
// the office's folder: a writer's new target and its lock file, a file made when missing (the user
// file's owner-only request too), a record file and a printed document. In a folder shared by
// group each is the group's to read and write, others' access following the umask, and B, with
// the usual umask, writes each one after A; elsewhere the umask alone decides. A record file
// asked owner-only stays so, and a file that existed keeps its mode.
TEST_F(SharedFolderTest, EveryFileAnAccountCreatesInAFolderSharedByGroupIsTheGroups) {
    struct Made {
        const char* name;
        mode_t shared;     // its mode in a folder shared by group
        mode_t elsewhere;  // in one that is not, with umask 027
    };
    const auto kinds = [](mode_t mask) {
        const mode_t usual = 0666 & ~mask;
        const mode_t group = (usual | 0660) & 0777;
        return std::vector<Made>{
            {"nuovo.dat", group, usual},     {".nuovo.dat.lock", group, usual},
            {"vuoto.dat", group, usual},     {"privato.dat", 0660, 0600},
            {"record.dat", group, usual},    {"soloio.dat", 0600, 0600},
            {"documento.pdf", group, usual}, {"banca.dat", 0640, 0640},
        };
    };
    const auto create = [](testsupport::PausedChild&) {
        try {
            platform::FileReplacement writer("nuovo.dat", 0666);
            writer.Append("nuovo");
            writer.Commit();
            if (!platform::CreateMissingFile("vuoto.dat", 0666, platform::Confinement::kNone) ||
                !platform::CreateMissingFile("privato.dat", S_IRUSR | S_IWUSR,
                                             platform::Confinement::kNone))
                return 1;
            platform::OpenWritableFile("record.dat", O_RDWR | O_CREAT, 0666, false);
            platform::OpenWritableFile("soloio.dat", O_RDWR | O_CREAT, 0600, false, false);
            // An existing file, opened as a record file is, keeps its mode.
            platform::OpenWritableFile("banca.dat", O_RDWR | O_CREAT, 0666, false);
            dw::OutputFile document;
            document.Create("documento.pdf");
            document.Write("%PDF");
            document.Commit();
        } catch (const platform::RunError& e) {
            return e.number();
        }
        return 0;
    };
    const auto writeEach = [](const std::vector<Made>& made) {
        return [made](testsupport::PausedChild&) {
            for (const Made& m : made) {
                const int fd = ::open(m.name, O_WRONLY | O_CLOEXEC);
                if (fd < 0) return 1;
                ::close(fd);
            }
            return 0;
        };
    };
    const struct {
        const char* what;
        mode_t folder;
        mode_t mask;
    } cases[] = {
        {"shared by group, umask 027", 02775, 027},
        {"shared by group, private umask 077", 02775, 077},
        {"shared by group, the usual umask", 02770, 022},
        {"setgid but not writable by the group", 02755, 027},
        {"writable by the group without setgid", 0775, 027},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : Names(office_)) fs::remove(office_ + "/" + name);
        std::ofstream(table_) << "old\n";
        ASSERT_EQ(::chown(table_.c_str(), kA.uid, kOffice), 0);
        ASSERT_EQ(::chmod(table_.c_str(), 0640), 0);
        ASSERT_EQ(::chown(office_.c_str(), kA.uid, kOffice), 0);
        ASSERT_EQ(::chmod(office_.c_str(), c.folder), 0);
        ASSERT_EQ(As(kA, create, c.mask), "");
        const bool shared = (c.folder & 02020) == 02020;
        std::vector<Made> made = kinds(c.mask);
        std::vector<Made> forTheGroup;
        for (const Made& m : made) {
            SCOPED_TRACE(m.name);
            struct stat st {};
            ASSERT_EQ(::stat((office_ + "/" + m.name).c_str(), &st), 0);
            const mode_t expected = shared ? m.shared : m.elsewhere;
            EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_uid, kA.uid);
            if ((st.st_mode & S_IWGRP) != 0) forTheGroup.push_back(m);
        }
        if (shared) {
            EXPECT_EQ(forTheGroup.size(), made.size() - 2);  // all but the owner-only and banca.dat
            EXPECT_EQ(As(kB, writeEach(forTheGroup), 022), "");
        } else {
            EXPECT_TRUE(forTheGroup.empty());
        }
    }
}

}  // namespace
