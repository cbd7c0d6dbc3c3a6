// A private drives root, settings file and scripted message boxes for each test.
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
#include "records/password_hash.h"
#include "tests/support/temp_dir.h"

class RecordsEnv : public ::testing::Test {
  public:
    // Each test gets a fresh temporary folder, and the drives and settings variables point into
    // it, so drive C and the settings resolve there. The empty settings file is written and
    // reloaded before any test body reads a setting. The scripted backend records boxes instead of
    // showing them. The minimal hash cost keeps the many password hashes of these tests fast.
    void SetUp() override {
        dir_.emplace("records");
        root_ = dir_->str();
        std::filesystem::create_directories(root_ + "/drives/c");
        setenv("QORM_DRIVES", (root_ + "/drives").c_str(), 1);
        setenv("QORM_SETTINGS", (root_ + "/settings.conf").c_str(), 1);
        WriteSettings("");
        messages_ = std::make_shared<platform::ScriptedMessages>();
        platform::SetMessageBackend(messages_);
        records::SetHashCost(records::HashCost::Minimal());
    }

    // The message backend is unplugged before the folder goes. The settings are reloaded after
    // both variables are unset, so a later test does not see this test's values.
    void TearDown() override {
        platform::SetMessageBackend(nullptr);
        dir_.reset();
        unsetenv("QORM_DRIVES");
        unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
    }

    // Overwrites the whole settings file and reloads it, so the text replaces whatever an earlier
    // call wrote rather than adding to it.
    void WriteSettings(const std::string& text) {
        std::ofstream(root_ + "/settings.conf") << text;
        platform::Settings::Reload();
    }

    // The local path of a file on drive C, from its path below the drive ("qorm/x.dat").
    std::string OnC(const std::string& rel) const { return root_ + "/drives/c/" + rel; }

    void MakeDir(const std::string& rel) { std::filesystem::create_directories(OnC(rel)); }

    static std::string ReadBytes(const std::string& local) {
        std::ifstream f(local, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Missing parent folders are created first, so a file can be written where no folder exists
    // yet; an existing file is truncated.
    static void WriteBytes(const std::string& local, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(local).parent_path());
        std::ofstream(local, std::ios::binary) << bytes;
    }

    // Texts of the boxes in messages_->shown, in that vector's order; tests clear shown to compare
    // only the boxes of the steps that follow.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& box : messages_->shown) t.push_back(box.text);
        return t;
    }

    std::string root_;
    // Optional so that SetUp creates the folder and TearDown destroys it at chosen points.
    std::optional<testsupport::TempDir> dir_;
    std::shared_ptr<platform::ScriptedMessages> messages_;
};
