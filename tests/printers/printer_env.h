// A private office for each printer test: a drives root, the program's folder, a settings file,
// scripted message boxes and, when asked, a viewer that only notes what it was given.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/settings.h"
#include "tests/support/detached_children.h"
#include "tests/support/temp_dir.h"

class PrinterEnv : public ::testing::Test {
  public:
    void SetUp() override {
        dir_.emplace("printer");
        root_ = dir_->str();
        std::filesystem::create_directories(root_ + "/drives/c/qorm/formbank");
        std::filesystem::create_directories(root_ + "/prog");
        setenv("QORM_DRIVES", (root_ + "/drives").c_str(), 1);
        setenv("QORM_SETTINGS", (root_ + "/settings.conf").c_str(), 1);
        unsetenv("QORM_VIEWER");
        WriteSettings("");
        messages_ = std::make_shared<platform::ScriptedMessages>();
        platform::SetMessageBackend(messages_);
    }

    void TearDown() override {
        platform::SetMessageBackend(nullptr);
        viewers_.Wait();  // a viewer still running would write into the folder being removed
        dir_.reset();
        unsetenv("QORM_DRIVES");
        unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
    }

    // Settings beyond the program's folder.
    void WriteSettings(const std::string& more) {
        Write(root_ + "/settings.conf", "program_dir = " + root_ + "/prog\n" + more);
        platform::Settings::Reload();
    }

    std::string Qorm(const std::string& rel) const { return root_ + "/drives/c/qorm/" + rel; }

    // Makes the viewer a script that appends the path it is given to <root>/viewed.
    void RecordViewer() {
        Write(root_ + "/viewer.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + root_ + "/viewed\n");
        std::filesystem::permissions(root_ + "/viewer.sh", std::filesystem::perms::owner_all);
        WriteSettings("viewer = " + root_ + "/viewer.sh\ndecimal_separator = ,\n");
    }
    // What the viewers started so far were given, once every one of them has finished.
    std::string Viewed() {
        viewers_.Wait();
        return Read(root_ + "/viewed");
    }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> t;
        for (const auto& box : messages_->shown) t.push_back(box.text);
        return t;
    }
    int MessagesContaining(const std::string& what) const {
        int n = 0;
        for (const auto& box : messages_->shown) n += box.text.find(what) != std::string::npos;
        return n;
    }
    // A run refused before anything was drawn: exit 1, no document, one line holding line.
    template <class RunResult>
    void ExpectRefused(const RunResult& result, const std::string& output,
                       const std::string& line) const {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
        EXPECT_EQ(MessagesContaining(line), 1) << ::testing::PrintToString(Messages());
    }

    std::string root_;
    std::shared_ptr<platform::ScriptedMessages> messages_;

  private:
    std::optional<testsupport::TempDir> dir_;
    testsupport::DetachedChildren viewers_;
};
