// Whole-file replacement between real processes: two writers whose lock was taken from under one
// of them, and writers killed outright, on a file system with an atomic exchange and on one that
// takes no rename flags.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "tests/support/paused_child.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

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

    testsupport::TempDir dir_{"replace"};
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

}  // namespace
