// A private office for each run of the payslip printer: drives root with the sample records and
// template, the program's folder, a settings file and a viewer that only notes what it was given.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/settings.h"

class LulEnv : public ::testing::Test {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/qorm-lul-XXXXXX";
        root_ = mkdtemp(tmpl);
        namespace fs = std::filesystem;
        fs::create_directories(root_ + "/drives/c/qorm/formbank");
        fs::create_directories(root_ + "/prog");
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        fs::copy_file(samples + "/qorm/cedn.tmp", Qorm("cedn.tmp"));
        fs::copy_file(samples + "/qorm/lulf.tmp", Qorm("lulf.tmp"));
        fs::copy_file(samples + "/ced1.pdf", Qorm("formbank/ced1.pdf"));
        Write(root_ + "/drives/c/disco.ute", "C:\r\n");
        // The viewer notes its argument in a file.
        Write(root_ + "/viewer.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + root_ + "/viewed\n");
        std::filesystem::permissions(root_ + "/viewer.sh", fs::perms::owner_all);
        setenv("QORM_DRIVES", (root_ + "/drives").c_str(), 1);
        setenv("QORM_SETTINGS", (root_ + "/settings.conf").c_str(), 1);
        unsetenv("QORM_VIEWER");
        Write(root_ + "/settings.conf", "program_dir = " + root_ + "/prog\nviewer = " + root_ +
                                            "/viewer.sh\ndecimal_separator = ,\n");
        platform::Settings::Reload();
        messages_ = std::make_shared<platform::ScriptedMessages>();
        platform::SetMessageBackend(messages_);
    }

    void TearDown() override {
        platform::SetMessageBackend(nullptr);
        std::filesystem::remove_all(root_);
        unsetenv("QORM_DRIVES");
        unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
    }

    std::string Qorm(const std::string& rel) const { return root_ + "/drives/c/qorm/" + rel; }
    // The sample company's document ("Lul Caffè Nazi .pdf", UTF-8 on disk).
    std::string Output() const { return root_ + "/prog/COPIEPDF/Lul Caff\xC3\xA8 Nazi .pdf"; }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Standard output of a command.
    static std::string Capture(const std::string& command) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    int Pages(const std::string& pdf) const {
        const std::string info = Capture("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string Text(const std::string& pdf) const {
        return Capture("pdftotext -layout " + Quoted(pdf) + " - 2>/dev/null");
    }
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // What the viewer was given; waits a little for it, since it runs detached.
    std::string Viewed(bool expectSomething) const {
        for (int i = 0; i < (expectSomething ? 100 : 5); ++i) {
            const std::string v = Read(root_ + "/viewed");
            if (!v.empty()) return v;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Read(root_ + "/viewed");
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

    std::string root_;
    std::shared_ptr<platform::ScriptedMessages> messages_;
};
