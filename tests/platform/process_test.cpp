/*
 * Tests starting outside programs detached and opening documents in a viewer. The ViewerTest
 * fixture points QORM_VIEWER at a recorder script and reloads settings, so each test can read back
 * exactly which arguments, or which starting folder, the started program saw. Args() waits for the
 * detached children before reading, so results are complete. The plain Process tests check which
 * error type and number a failed start gives, including when the working folder, rather than the
 * program, is at fault.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/core/docwright.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "tests/support/detached_children.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder_ = dir_ / "recorder.sh";
        // The recorder writes the argument count, then each argument on its own line, to a .tmp
        // file and renames it, so the args file never appears half-written; one argument "x y"
        // gives "1\nx y\n".
        std::ofstream(recorder_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir_ / "args").string()
                                 << ".tmp\"\nmv \"" << (dir_ / "args").string() << ".tmp\" \""
                                 << (dir_ / "args").string() << "\"\n";
        fs::permissions(recorder_, fs::perms::owner_all);
        // Settings are reloaded after each change to the variable, since it is not seen otherwise;
        // TearDown undoes both steps.
        setenv("QORM_VIEWER", recorder_.c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        unsetenv("QORM_VIEWER");
        platform::Settings::Reload();
        // Waits for every started viewer before the fixture's members are destroyed.
        viewers_.Wait();
    }
    // What the viewer was given, once it has finished.
    std::string Args() {
        viewers_.Wait();
        std::ifstream f(dir_ / "args");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    testsupport::TempDir dir_{"viewer"};
    testsupport::DetachedChildren viewers_;
    fs::path recorder_;
};

}  // namespace

TEST_F(ViewerTest, OpenDocPassesTheAbsolutePathAsOneArgument) {
    const auto old = fs::current_path();
    // The name is relative to this folder, so the expected absolute path shows that OpenDoc
    // resolved it against the current directory.
    fs::current_path(dir_.path());
    // Spaces, a semicolon and a command substitution would split the argument or run a command if
    // a shell saw them; "1\n" and the absent pwned files show neither happened.
    const std::string name = "a b;$(touch pwned).pdf";
    Docwright d;
    d.BeginDoc(name);
    d.OpenDoc();
    fs::current_path(old);
    EXPECT_EQ(Args(), "1\n" + (dir_ / name).string() + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists(old / "pwned"));
}

TEST_F(ViewerTest, ViewerNoneStartsNothing) {
    setenv("QORM_VIEWER", "none", 1);
    platform::Settings::Reload();
    // False means no viewer was started.
    EXPECT_FALSE(platform::OpenWithViewer("/tmp/x.pdf"));
}

TEST(Process, MissingProgramIsAnError) {
    EXPECT_THROW(platform::StartDetached({"/nonexistent/program"}), platform::RunError);
    // An empty argument list is also an error, not a no-op.
    EXPECT_THROW(platform::StartDetached({}), platform::RunError);
}

TEST(Process, AProgramInUseIsAnAccessErrorNotADeviceError) {
    // A program file still being written, or a busy device, is reported as a file in use.
    for (int err : {ETXTBSY, EBUSY})
        EXPECT_EQ(platform::ErrorFromErrno(err).number(), platform::kErrPathFileAccess) << err;
}

TEST_F(ViewerTest, StartsInTheWorkingFolderWithoutAShell) {
    fs::create_directories(dir_ / "work dir");
    const std::string pwdScript = (dir_ / "pwd.sh").string();
    std::ofstream(pwdScript) << "#!/bin/sh\npwd > \"" << (dir_ / "args").string() << ".tmp\"\nmv \""
                             << (dir_ / "args").string() << ".tmp\" \"" << (dir_ / "args").string()
                             << "\"\n";
    fs::permissions(pwdScript, fs::perms::owner_all);
    // The second argument is the working folder; the script's pwd reports where it started, and
    // the space in the name must survive without a shell.
    platform::StartDetached({pwdScript}, (dir_ / "work dir").string());
    EXPECT_EQ(Args(), (dir_ / "work dir").string() + "\n");
}

// A start tells a working folder that cannot be entered from a program that cannot start: the
// folder is entered first, so with both missing it is the folder.
TEST(Process, AWorkingFolderThatCannotBeEnteredIsNoFaultOfTheProgram) {
    testsupport::TempDir dir("start");
    const std::string program = dir.str() + "/program.sh";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(dir.str() + "/a-file");
    const struct {
        const char* what;
        std::string program, folder;
        bool folderFails;
        int number;
    } cases[] = {
        {"a missing folder", program, dir.str() + "/missing", true, platform::kErrPathNotFound},
        {"a file in the folder's place", program, dir.str() + "/a-file", true,
         platform::kErrPathNotFound},
        {"a missing program", dir.str() + "/missing.sh", dir.str(), false,
         platform::kErrFileNotFound},
        {"both missing", dir.str() + "/missing.sh", dir.str() + "/missing", true,
         platform::kErrPathNotFound},
    };
    // Each case's folderFails says whether it must land in the folder branch or the program
    // branch; starting at all is a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            platform::StartDetached({c.program}, c.folder);
            ADD_FAILURE() << "started";
        } catch (const platform::WorkingFolderError& e) {
            EXPECT_TRUE(c.folderFails);
            EXPECT_EQ(e.number(), c.number);
        } catch (const platform::RunError& e) {
            EXPECT_FALSE(c.folderFails);
            EXPECT_EQ(e.number(), c.number);
        }
    }
}

// A folder this system user may not enter: its own number, permission denied. Root enters any
// folder, so a test run as root tries as another user.
TEST(Process, AWorkingFolderThatMayNotBeEnteredIsPermissionDenied) {
    testsupport::TempDir dir("start");
    // The temp folder is opened to others so that user 4242 can reach closed, leaving closed's own
    // mode as the only barrier.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path closed = dir.path() / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::none);
    // Forked so that changing user affects only the child; its exit code carries the result: 2
    // could not become user, 3 wrong number, 4 started or another error.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && !testsupport::BecomeUser(4242, 4242)) ::_exit(2);
        try {
            platform::StartDetached({"/bin/true"}, closed.string());
        } catch (const platform::WorkingFolderError& e) {
            ::_exit(e.number() == platform::kErrPermissionDenied ? 0 : 3);
        } catch (...) {
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Gives the owner access again so the temp folder can be removed.
    fs::permissions(closed, fs::perms::owner_all);
}
