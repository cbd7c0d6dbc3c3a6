#include "platform/confined_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ConfinedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Drives() / "c" / "qorm" / "formbank");
        fs::create_directories(dir_ / "outside");
        setenv("QORM_DRIVES", Drives().c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        unsetenv("QORM_DRIVES");
        platform::Settings::Reload();
    }
    fs::path Drives() const { return dir_ / "drives"; }
    fs::path Qorm(const std::string& name) const { return Drives() / "c" / "qorm" / name; }
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    testsupport::TempDir dir_{"input-file"};
};

// A file named by a Windows path is read when the folder that holds it, links followed, lies
// inside the drives root, however the links on the way run.
TEST_F(ConfinedFileTest, WindowsPathsReadOnlyFilesWhoseFolderIsInsideTheDrives) {
    const fs::path outside = dir_ / "outside";
    Write(Qorm("modello.pdf"), "dentro");
    Write(outside / "fuori.pdf", "fuori");
    fs::create_symlink("modello.pdf", Qorm("relativo.pdf"));
    fs::create_symlink(Qorm("modello.pdf"), Qorm("assoluto.pdf"));
    fs::create_symlink("relativo.pdf", Qorm("catena.pdf"));
    fs::create_symlink("../modello.pdf", Qorm("formbank/su.pdf"));
    // Out of the drives and back: the file reached is inside.
    fs::create_symlink(Qorm("modello.pdf"), outside / "ritorno.pdf");
    fs::create_symlink(outside / "ritorno.pdf", Qorm("andata.pdf"));
    fs::create_symlink(outside / "fuori.pdf", Qorm("esce.pdf"));
    fs::create_directory_symlink(outside, Qorm("cartella"));
    fs::create_symlink(outside / "manca.pdf", Qorm("pendente.pdf"));
    fs::create_symlink("giro2.pdf", Qorm("giro1.pdf"));
    fs::create_symlink("giro1.pdf", Qorm("giro2.pdf"));
    ASSERT_EQ(::mkfifo(Qorm("coda").c_str(), 0600), 0);

    const struct {
        const char* path;
        int error;  // 0: read, giving `bytes`
        const char* bytes;
    } cases[] = {
        {"C:\\qorm\\modello.pdf", 0, "dentro"},
        {"C:\\QORM\\Relativo.pdf", 0, "dentro"},
        {"C:\\qorm\\assoluto.pdf", 0, "dentro"},
        {"C:\\qorm\\catena.pdf", 0, "dentro"},
        {"C:\\qorm\\formbank\\su.pdf", 0, "dentro"},
        {"C:\\qorm\\andata.pdf", 0, "dentro"},
        {"C:\\qorm\\esce.pdf", platform::kErrBadFileName, ""},
        {"C:\\qorm\\cartella\\fuori.pdf", platform::kErrBadFileName, ""},
        {"C:\\qorm\\pendente.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\manca.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\manca\\modello.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\modello.pdf\\x", platform::kErrPathNotFound, ""},
        {"C:\\qorm\\formbank", platform::kErrPathFileAccess, ""},
        {"C:\\qorm\\formbank\\", platform::kErrPathFileAccess, ""},
        {"C:\\qorm\\coda", platform::kErrPathFileAccess, ""},  // a FIFO, never waited on
        {"C:\\qorm\\giro1.pdf", platform::kErrDeviceIO, ""},   // links in a loop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            const platform::ConfinedFile file = platform::OpenInput(c.path);
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(file.ReadAll(), c.bytes);
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description();
        }
    }
    // A local path is the machine's own: it is not confined.
    EXPECT_EQ(platform::OpenInput((outside / "fuori.pdf").string()).ReadAll(), "fuori");
    EXPECT_EQ(platform::OpenInput(Qorm("esce.pdf").string()).ReadAll(), "fuori");
}

// Opens of a file, seen as the kernel reports them: a FIFO's writer that waits for a reader is
// let go by any open for reading, even one that is closed again at once.
class OpenWatch {
  public:
    explicit OpenWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0) << file;
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // Whether the file was opened since the last call.
    bool Opened() {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (::read(fd_, events, sizeof events) > 0) any = true;
        return any;
    }

  private:
    int fd_;
};

// A confined open refuses a FIFO, a device or a file outside the drives root without opening it
// first, whether a link in the drives root leads there or the name itself is a FIFO; so does the
// read of a confined writer's target.
TEST_F(ConfinedFileTest, NothingOutsideTheDrivesAndNoFifoIsEverOpened) {
    const fs::path outside = dir_ / "outside";
    ASSERT_EQ(::mkfifo((outside / "coda").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Qorm("coda").c_str(), 0600), 0);
    Write(outside / "fuori.pdf", "fuori");
    fs::create_symlink(outside / "coda", Qorm("coda-fuori"));
    fs::create_symlink(outside / "fuori.pdf", Qorm("esce.pdf"));
    fs::create_directory_symlink(outside, Qorm("cartella"));
    fs::create_symlink(outside / "coda", outside / "giro");
    fs::create_symlink(outside / "giro", Qorm("giro"));
    fs::create_symlink("/dev/null", Qorm("nulla"));

    const auto read = [](const char* path) { return [path] { platform::OpenInput(path); }; };
    // The writer follows a link at its target's name as a reader does.
    const auto rewrite = [this](const char* name) {
        return [this, name] {
            platform::FileReplacement writer(Qorm(name).string(), 0600, {},
                                             platform::Confinement::kDrivesRoot);
            writer.Rewrite(1 << 20, [](const platform::TargetContent& now) {
                if (now.problem) throw *now.problem;
                return false;
            });
        };
    };
    const struct {
        const char* name;
        std::function<void()> open;
        fs::path watched;
        int error;
    } cases[] = {
        {"link to a FIFO outside", read("C:\\qorm\\coda-fuori"), outside / "coda",
         platform::kErrBadFileName},
        {"FIFO in a folder outside", read("C:\\qorm\\cartella\\coda"), outside / "coda",
         platform::kErrBadFileName},
        {"links to a FIFO outside", read("C:\\qorm\\giro"), outside / "coda",
         platform::kErrBadFileName},
        {"file outside", read("C:\\qorm\\esce.pdf"), outside / "fuori.pdf",
         platform::kErrBadFileName},
        {"FIFO inside", read("C:\\qorm\\coda"), Qorm("coda"), platform::kErrPathFileAccess},
        // Others open /dev/null at any time: only the answer is looked at.
        {"device outside", read("C:\\qorm\\nulla"), {}, platform::kErrBadFileName},
        {"writer's link to a FIFO outside", rewrite("coda-fuori"), outside / "coda",
         platform::kErrBadFileName},
        {"writer's FIFO", rewrite("coda"), Qorm("coda"), platform::kErrPathFileAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OpenWatch> watch;
        if (!c.watched.empty()) watch.emplace(c.watched);
        try {
            c.open();
            ADD_FAILURE() << "opened";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description();
        }
        if (watch) {
            EXPECT_FALSE(watch->Opened()) << c.watched;
        }
    }
}

// A file in a folder that lies inside the drives root under one that the reader may not search
// (an office's folder of a group it is not in, 2770): its read is refused as its open would be,
// "Permission denied", never as one of a file outside the drives root ("Bad file name"), whether
// it is named from the drives root or from a current folder reached before.
TEST_F(ConfinedFileTest, AFolderTheReaderMayNotSearchIsDeniedNotOutside) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    fs::create_directories(Qorm("chiusa") / "aperta");
    Write(Qorm("chiusa") / "aperta" / "modello.pdf", "dentro");
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Qorm("chiusa").c_str(), 02770), 0);
    const int inner = ::open((Qorm("chiusa") / "aperta").c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(inner, 0);
    for (const char* path : {"modello.pdf", "C:\\qorm\\chiusa\\aperta\\modello.pdf"}) {
        SCOPED_TRACE(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::fchdir(inner) != 0 ||
                !testsupport::BecomeUser(testsupport::kNobody, testsupport::kNoGroup))
                ::_exit(90);
            try {
                if (platform::IsWindowsPath(path))
                    platform::OpenInput(path);
                else
                    platform::OpenInputFile(path, platform::kNoSizeLimit, true);
                ::_exit(0);
            } catch (const platform::RunError& e) {
                ::_exit(e.number());
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), platform::kErrPermissionDenied);
    }
    ::close(inner);
}

// A confined writer compares the file it replaced with the one it read; a link put at the
// target's name between its read and its rename is looked at as the read would, so a FIFO
// outside the drives root is not opened then either, and the link is put back.
TEST_F(ConfinedFileTest, AWriterNeverOpensWhatALinkPutAtItsTargetMeanwhileLeadsTo) {
    const fs::path outside = dir_ / "outside";
    ASSERT_EQ(::mkfifo((outside / "coda").c_str(), 0600), 0);
    Write(Qorm("tabella.dat"), "vecchio");
    OpenWatch watch(outside / "coda");
    bool swapped = false;
    platform::FileReplacementHooks hooks;
    hooks.renaming = [&](const std::string& target) {
        if (swapped) return;
        swapped = true;
        fs::remove(target);
        fs::create_symlink(outside / "coda", target);
    };
    platform::SetFileReplacementHooks(hooks);
    int rounds = 0;
    try {
        platform::FileReplacement writer(Qorm("tabella.dat").string(), 0600, {},
                                         platform::Confinement::kDrivesRoot);
        writer.Rewrite(1 << 20, [&](const platform::TargetContent& now) {
            ++rounds;
            if (now.problem) throw *now.problem;
            writer.Append("nuovo");
            return true;
        });
        ADD_FAILURE() << "replaced";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrBadFileName) << e.description();
    }
    platform::SetFileReplacementHooks({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(rounds, 2);
    EXPECT_FALSE(watch.Opened());
    EXPECT_TRUE(fs::is_symlink(Qorm("tabella.dat")));
}

}  // namespace
