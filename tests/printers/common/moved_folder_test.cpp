// The program folder renamed, or the program_dir link repointed, while a printer writes: the
// payslip printer runs in a process of its own that stops while it draws its pages (as it reads
// its first employee), the test moves the folders, and the run goes on. The document is finished
// in the folder the run began with; the viewer gets the path that leads to it now, never one
// where no document or an older one stands; where no path leads to it, one line says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/settings.h"
#include "printers/lul/lulforms.h"
#include "records/binary_record_file.h"
#include "tests/support/detached_children.h"
#include "tests/support/other_user.h"
#include "tests/support/paused_child.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The sample company's payslips, by their name on disk.
constexpr const char* kDocument = "COPIEPDF/Lul Caff\xC3\xA8 Lung .pdf";
constexpr uid_t kClerk = 4102;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

class MovedFolder : public ::testing::Test {
  public:
    void SetUp() override {
        dir_.emplace("moved", testsupport::SearchableTempBase());
        root_ = dir_->str();
        ::chmod(root_.c_str(), 0755);
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        const std::string qorm = root_ + "/drives/c/qorm";
        fs::create_directories(qorm + "/formbank");
        fs::copy_file(samples + "/qorm/cedn.tmp", qorm + "/cedn.tmp");
        fs::copy_file(samples + "/qorm/lulf.tmp", qorm + "/lulf.tmp");
        fs::copy_file(samples + "/ced1.pdf", qorm + "/formbank/ced1.pdf");
        Write(root_ + "/drives/c/disco.ute", "C:\r\n");
        // What the run leaves for the test, written by the printing account too.
        Write(root_ + "/viewer.sh",
              "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + root_ + "/viewed'\n", 0755);
        for (const char* file : {"viewed", "messages", "output"}) Write(root_ + "/" + file, "", 0666);
        fs::create_directories(root_ + "/prog");
        ::setenv("QORM_DRIVES", (root_ + "/drives").c_str(), 1);
        ::setenv("QORM_SETTINGS", (root_ + "/settings.conf").c_str(), 1);
        ::unsetenv("QORM_VIEWER");
        UseProgramDir("prog");
    }
    void TearDown() override {
        viewers_.Wait();
        ::unsetenv("QORM_DRIVES");
        ::unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
        dir_.reset();
    }

    void UseProgramDir(const std::string& name) {
        Write(root_ + "/settings.conf",
              "program_dir = " + root_ + "/" + name + "\nviewer = " + root_ + "/viewer.sh\n");
        platform::Settings::Reload();
    }

    struct Outcome {
        std::string end;       // "" for exit 0, else how the run's process ended
        std::string messages;  // the run's lines, one each
        std::string output;    // the document's path as the run reports it
        std::string viewed;    // the paths the viewer was given
    };

    // Runs the payslip printer in a process of its own, as uid (0: root), and calls `during`
    // while it draws its pages.
    Outcome Print(const std::function<void()>& during, uid_t uid = 0) {
        testsupport::PausedChild run([&](testsupport::PausedChild& self) {
            if (uid != 0 && !testsupport::BecomeUser(uid, uid)) return 120;
            auto messages = std::make_shared<platform::ScriptedMessages>();
            platform::SetMessageBackend(messages);
            records::SetBinaryReadHook([&self](const std::string& path, double record) {
                if (path == "C:\\qorm\\lulf.tmp" && record == 1) self.Pause();
            });
            const printers::RunResult result = lul::RunPayslips();
            std::ofstream lines(root_ + "/messages");
            for (const auto& box : messages->shown) lines << box.text << "\n";
            std::ofstream(root_ + "/output") << result.outputPath;
            return result.exitCode;
        });
        EXPECT_TRUE(run.WaitForPause());
        during();
        Outcome outcome;
        outcome.end = run.Finish();
        viewers_.Wait();
        outcome.messages = Read(root_ + "/messages");
        outcome.output = Read(root_ + "/output");
        outcome.viewed = Read(root_ + "/viewed");
        return outcome;
    }

    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
    void Rename(const std::string& from, const std::string& to) const {
        ASSERT_EQ(::rename(Path(from).c_str(), Path(to).c_str()), 0) << from << " -> " << to;
    }
    void Link(const std::string& target, const std::string& at) const {
        ASSERT_EQ(::symlink(Path(target).c_str(), Path(at).c_str()), 0) << at;
    }

    std::string root_;

  private:
    std::optional<testsupport::TempDir> dir_;
    testsupport::DetachedChildren viewers_;
};

TEST_F(MovedFolder, TheViewerOpensTheDocumentWrittenByThePathItNowHas) {
    const struct {
        const char* what;
        const char* programDir;  // as the setting names it
        std::function<void(MovedFolder&)> before;
        std::function<void(MovedFolder&)> during;
        const char* written;  // where the document is now, and what the viewer is given
        const char* older;    // a document of the same name that must stay as it was
    } cases[] = {
        {"the program folder renamed", "prog", nullptr,
         [](MovedFolder& t) { t.Rename("prog", "prog-renamed"); }, "prog-renamed", nullptr},
        {"renamed, and a folder put in its place with an older document", "prog", nullptr,
         [](MovedFolder& t) {
             t.Rename("prog", "prog-renamed");
             Write(t.Path("prog/") + kDocument, "older document");
         },
         "prog-renamed", "prog"},
        {"the program_dir link repointed at a folder with an older document", "office",
         [](MovedFolder& t) {
             t.Link("prog", "office");
             Write(t.Path("prog-b/") + kDocument, "older document");
         },
         [](MovedFolder& t) {
             t.Link("prog-b", "office-new");
             t.Rename("office-new", "office");
         },
         "prog", "prog-b"},
        {"COPIEPDF renamed and a link put in its place", "prog",
         [](MovedFolder& t) { Write(t.Path("elsewhere/") + kDocument, "older document"); },
         [](MovedFolder& t) {
             t.Rename("prog/COPIEPDF", "prog/COPIEPDF-old");
             t.Link("elsewhere/COPIEPDF", "prog/COPIEPDF");
         },
         nullptr, "elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"prog", "prog-renamed", "prog-b", "office", "elsewhere"})
            fs::remove_all(Path(name));
        fs::create_directories(Path("prog"));
        Write(Path("viewed"), "", 0666);
        UseProgramDir(c.programDir);
        if (c.before) c.before(*this);
        const Outcome run = Print([&] { c.during(*this); });
        // The COPIEPDF the run began with, under its new name.
        const std::string written =
            c.written ? Path(c.written) + "/" + kDocument
                      : Path("prog/COPIEPDF-old/Lul Caff\xC3\xA8 Lung .pdf");
        EXPECT_EQ(run.end, "");
        EXPECT_EQ(run.messages, "");
        EXPECT_EQ(run.viewed, written + "\n");
        EXPECT_EQ(run.output, written);
        EXPECT_EQ(Read(written).substr(0, 5), "%PDF-");
        if (c.older) {
            EXPECT_EQ(Read(Path(c.older) + "/" + kDocument), "older document");
        }
    }
}

// The folder moved where the printing account may not go: the document is written there, but no
// path of this account's leads to it. One line says so, no viewer starts, and the run fails.
TEST_F(MovedFolder, NoPathLeadsToTheDocumentAndOneLineSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to print as a clerk";
    ASSERT_EQ(::chown(Path("prog").c_str(), kClerk, kClerk), 0);
    fs::create_directories(Path("private"));
    ASSERT_EQ(::chmod(Path("private").c_str(), 0700), 0);
    const Outcome run = Print([&] { Rename("prog", "private/prog"); }, kClerk);
    EXPECT_EQ(run.end, "exited with 1");
    EXPECT_EQ(run.messages, "Il documento " + root_ +
                                "/prog/COPIEPDF/Lul Caff\xE8 Lung .pdf \xE8 stato scritto, ma non si "
                                "trova pi\xF9 a quel percorso: la sua cartella \xE8 stata spostata "
                                "durante la stampa\n");
    EXPECT_EQ(run.viewed, "");
    EXPECT_EQ(Read(Path("private/prog/") + kDocument).substr(0, 5), "%PDF-");
}

}  // namespace
