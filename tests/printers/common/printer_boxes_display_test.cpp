// A printer's failure boxes on a real display: the built lulforms started as the desktop starts
// it, on an X server of the test's own (Xvfb) with standard error not a terminal, on an office
// whose data-drive file is missing. Each failure line is written, then its box appears with the
// program's title and the run waits for it; OK (xdotool presses Return) lets the run go on to the
// next line and box, and at the end to the viewer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ci_skip.h"
#include "tests/support/detached_children.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Installed(const std::string& tool) {
    return testsupport::RunCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

// Starts a program with an environment of its own; it ends with the test's process.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& errFile, int keepFd = -1) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// An X server of the test's own on a free display, ended with the test.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::string& errFile) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string xvfb = testsupport::RunCommand("command -v Xvfb").output;
        pid_ = Start({xvfb.substr(0, xvfb.find('\n')), "-displayfd", std::to_string(fds[1]),
                      "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                     {"PATH=/usr/bin:/bin"}, errFile, fds[1]);
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }  // empty when the server did not start

  private:
    pid_t pid_ = -1;
    std::string name_;
};

class PrinterOnADisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!Installed(tool)) QORM_SKIP_UNLESS_CI(std::string(tool) + " is not installed");
        if (!fs::exists(std::string(QORM_BIN_DIR) + "/printerbox"))
            QORM_SKIP_UNLESS_CI("printerbox is built only with the desktop");
        dir_.emplace("display");
        root_ = dir_->str();
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        fs::create_directories(root_ + "/drives/c/qorm/formbank");
        fs::create_directories(root_ + "/prog");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        fs::copy_file(samples + "/qorm/cedn.tmp", root_ + "/drives/c/qorm/cedn.tmp");
        fs::copy_file(samples + "/qorm/lulf.tmp", root_ + "/drives/c/qorm/lulf.tmp");
        fs::copy_file(samples + "/ced1.pdf", root_ + "/drives/c/qorm/formbank/ced1.pdf");
        // No c:\disco.ute: its open fails, and no template is found.
        std::ofstream(root_ + "/viewer.sh")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << root_ << "/viewed'\n";
        fs::permissions(root_ + "/viewer.sh", fs::perms::owner_all);
        std::ofstream(root_ + "/settings.conf")
            << "program_dir = " << root_ << "/prog\nviewer = " << root_ << "/viewer.sh\n";
    }

    // xdotool on the test's display; its output.
    std::string XDoTool(const std::string& display, const std::string& arguments) const {
        return testsupport::RunCommand("DISPLAY=" + display + " timeout 60 xdotool " + arguments +
                                       " 2>/dev/null")
            .output;
    }

    std::optional<testsupport::TempDir> dir_;
    std::string root_;
};

// The process the printer runs its box in, if any.
pid_t BoxProcess(pid_t printer) {
    const std::string children = Read("/proc/" + std::to_string(printer) + "/task/" +
                                      std::to_string(printer) + "/children");
    return children.empty() ? 0 : std::stoi(children);
}

TEST_F(PrinterOnADisplay, EachFailureLineShowsItsBoxAndTheRunGoesOnAfterOk) {
    const VirtualDisplay display(root_ + "/xvfb.err");
    ASSERT_FALSE(display.name().empty()) << Read(root_ + "/xvfb.err");
    // The viewer the run starts, detached; the X server, started before, is not waited for.
    testsupport::DetachedChildren viewers;
    const std::string err = root_ + "/err";
    std::vector<std::string> env = {"DISPLAY=" + display.name(),
                                    "QORM_DRIVES=" + root_ + "/drives",
                                    "QORM_SETTINGS=" + root_ + "/settings.conf",
                                    "HOME=" + root_,
                                    "XDG_RUNTIME_DIR=" + root_ + "/runtime",
                                    "PATH=/usr/bin:/bin"};
    // A sanitizer build's options reach the printer and its box program as they reach the test,
    // but for the strict string checks: the X keyboard library under Qt's X11 platform copies
    // names with strndup out of reply buffers that hold no terminating NUL, which is correct, but
    // which the strict checks, reading up to a NUL, take for an overflow.
    for (char** e = environ; *e != nullptr; ++e)
        for (const char* prefix : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="})
            if (std::strncmp(*e, prefix, std::strlen(prefix)) == 0)
                env.push_back(*e + std::string(prefix[0] == 'A' ? ":strict_string_checks=0" : ""));
    const pid_t printer = Start({std::string(QORM_BIN_DIR) + "/lulforms"}, env, err);
    ASSERT_GT(printer, 0);

    const std::string lines[] = {
        "lulforms: Errore tipo  53 nell'apertura del  file binarioc:\\disco.ute\n",
        "lulforms: Modello non disponibile, le pagine portano solo i testi: "
        ":\\\\qorm\\formbank\\ced1.pdf (File not found - :\\\\qorm\\formbank\\ced1.pdf)\n"};
    std::string written;
    int status = 0;
    bool ended = false;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        written += line;
        // Waits for the box: a window of the printer's box process titled with the program's
        // name. A run that ends first fails here.
        std::string window;
        pid_t box = 0;
        while (window.empty()) {
            if (::waitpid(printer, &status, WNOHANG) == printer) {
                ended = true;
                break;
            }
            box = BoxProcess(printer);
            if (box > 0)
                window = XDoTool(display.name(), "search --all --onlyvisible --pid " +
                                                     std::to_string(box) + " --name '^lulforms$'");
            if (window.empty()) ::usleep(50'000);
        }
        ASSERT_FALSE(ended) << "the run ended without its box:\n" << Read(err);
        window = window.substr(0, window.find('\n'));
        // The line came first, and nothing after it while the box waits.
        EXPECT_EQ(Read(err), written);
        EXPECT_EQ(XDoTool(display.name(), "getwindowname " + window), "lulforms\n");
        XDoTool(display.name(), "windowfocus --sync " + window + " key Return");
        // OK ends the box's process, which the printer waits for before it goes on.
        while (::kill(box, 0) == 0 && BoxProcess(printer) == box) ::usleep(20'000);
    }
    ASSERT_EQ(::waitpid(printer, &status, 0), printer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(Read(err), written);
    // After the last box the run went on to its end: the document written and shown.
    const std::string document = root_ + "/prog/COPIEPDF/Lul Caff\xC3\xA8 Lung .pdf";
    EXPECT_TRUE(fs::exists(document));
    viewers.Wait();
    EXPECT_EQ(Read(root_ + "/viewed"), document + "\n");
}

}  // namespace
