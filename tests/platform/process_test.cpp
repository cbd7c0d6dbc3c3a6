#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/core/docwright.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "tests/support/detached_children.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder_ = dir_ / "recorder.sh";
        std::ofstream(recorder_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir_ / "args").string()
                                 << ".tmp\"\nmv \"" << (dir_ / "args").string() << ".tmp\" \""
                                 << (dir_ / "args").string() << "\"\n";
        fs::permissions(recorder_, fs::perms::owner_all);
        setenv("QORM_VIEWER", recorder_.c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        unsetenv("QORM_VIEWER");
        platform::Settings::Reload();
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
    fs::current_path(dir_.path());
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
    EXPECT_FALSE(platform::OpenWithViewer("/tmp/x.pdf"));
}

TEST(Process, MissingProgramIsAnError) {
    EXPECT_THROW(platform::StartDetached({"/nonexistent/program"}), platform::RunError);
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
    platform::StartDetached({pwdScript}, (dir_ / "work dir").string());
    EXPECT_EQ(Args(), (dir_ / "work dir").string() + "\n");
    // A folder that cannot be entered fails like a program that cannot start.
    EXPECT_THROW(platform::StartDetached({pwdScript}, (dir_ / "missing").string()),
                 platform::RunError);
}
