// A private drives root and settings file, scripted message boxes and a recording launcher for
// each desktop test.
#pragma once

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "records/password_hash.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "tests/support/temp_dir.h"

// A writer's lock file held as another desktop's save holds it, until Release or the end of
// the scope.
class HeldLock {
  public:
    explicit HeldLock(const std::string& lockPath)
        : fd_(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

class RecordingLauncher : public shell::Launcher {
  public:
    void Start(const shell::LaunchRequest& request) override {
        if (folderFailure)
            throw platform::WorkingFolderError(folderFailure,
                                               platform::ErrorDescription(folderFailure));
        if (fail) throw platform::RunError(platform::kErrFileNotFound, "File not found");
        started.push_back(request);
    }
    std::vector<shell::LaunchRequest> started;
    bool fail = false;
    int folderFailure = 0;  // the number of a working folder that cannot be entered
};

// Scripted boxes that also let the test act once while a box is up (another desktop's step);
// the action is taken off before it runs, so boxes that it shows itself do not run it again.
class ActingMessages : public platform::ScriptedMessages {
  public:
    int Show(const platform::MessageBox& box) override {
        const int answer = ScriptedMessages::Show(box);
        if (onShow) {
            auto act = std::move(onShow);
            onShow = nullptr;
            act(box);
        }
        return answer;
    }
    std::function<void(const platform::MessageBox&)> onShow;
};

class ShellEnv : public ::testing::Test {
  public:
    void SetUp() override {
        dir_.emplace("shell");
        root_ = dir_->str();
        std::filesystem::create_directories(root_ + "/drives/c");
        setenv("QORM_DRIVES", (root_ + "/drives").c_str(), 1);
        setenv("QORM_SETTINGS", (root_ + "/settings.conf").c_str(), 1);
        WriteSettings("");
        messages_ = std::make_shared<platform::ScriptedMessages>();
        platform::SetMessageBackend(messages_);
        records::SetHashCost(records::HashCost::Minimal());
    }

    void TearDown() override {
        window_.reset();
        session_.reset();
        platform::SetMessageBackend(nullptr);
        dir_.reset();
        unsetenv("QORM_DRIVES");
        unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
    }

    // A new run of the desktop: session, main window and its load event.
    shell::MainWindow& Start() {
        window_.reset();
        auto launcher = std::make_unique<RecordingLauncher>();
        launcher_ = launcher.get();
        session_ = std::make_unique<shell::Session>(std::move(launcher));
        window_ = std::make_unique<shell::MainWindow>(*session_);
        window_->Load();
        return *window_;
    }

    // Boxes that can also act while they are up (ActingMessages), in place of the scripted ones.
    std::shared_ptr<ActingMessages> UseActingMessages() {
        auto acting = std::make_shared<ActingMessages>();
        messages_ = acting;
        platform::SetMessageBackend(messages_);
        return acting;
    }

    void WriteSettings(const std::string& text) {
        std::ofstream(root_ + "/settings.conf") << text;
        platform::Settings::Reload();
    }

    // The local path of a file from its path below the drives root ("c/wqorm/user.dat").
    std::string Local(const std::string& rel) const { return root_ + "/drives/" + rel; }
    void MakeDir(const std::string& rel) { std::filesystem::create_directories(Local(rel)); }

    static std::string ReadBytes(const std::string& local) {
        std::ifstream f(local, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& box : messages_->shown) t.push_back(box.text);
        return t;
    }

    // Triggers a toolbar button by its key.
    void Press(const std::string& key) {
        for (QAction* a : window_->ToolBar()->actions())
            if (a->data().toString().toStdString() == key) return a->trigger();
        ADD_FAILURE() << "no toolbar key " << key;
    }

    std::string root_;
    std::optional<testsupport::TempDir> dir_;
    std::shared_ptr<platform::ScriptedMessages> messages_;
    std::unique_ptr<shell::Session> session_;
    std::unique_ptr<shell::MainWindow> window_;
    RecordingLauncher* launcher_ = nullptr;
};
