// The boxes of a windowless program: when its lines are boxes too, the order of lines and boxes,
// the box program's arguments and answers, what happens when it cannot show a box, and that a box
// never outlives the program that asked for it.
#include "platform/failure_boxes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MessageBox;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An environment variable set for one test and put back after it.
class EnvSetting {
  public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvSetting() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FailureBoxes, BoxesOnlyInAGraphicalSessionWithoutATerminalUnlessLinesAreAsked) {
    const struct {
        const char* setting;
        bool display, terminal;
        bool boxes;
        bool problem;
    } cases[] = {
        {"", true, false, true, false},       // the desktop started the printer
        {"auto", true, false, true, false},   //
        {"", true, true, false, false},       // run from a terminal in the session
        {"", false, false, false, false},     // no display: a service, a cron job
        {"", false, true, false, false},      // a terminal without a display
        {"lines", true, false, false, false}, // a script that reads the lines itself
        {"lines", false, true, false, false},
        // Not understood: lines only, and one line says so; a script that asked for lines with a
        // typing error must never wait on a box.
        {"Lines", true, false, false, true},
        {"boxes", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.display ? " display" : " no display") +
                     (c.terminal ? " terminal" : " no terminal"));
        const platform::BoxChoice choice = platform::ChooseBoxes({c.setting, c.display, c.terminal});
        EXPECT_EQ(choice.boxes, c.boxes);
        if (c.problem)
            EXPECT_EQ(choice.problem, "Impostazione printer_messages non valida: \"" +
                                          std::string(c.setting) +
                                          "\" (valori: auto, lines); i messaggi restano solo righe");
        else
            EXPECT_EQ(choice.problem, "");
    }
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("session");
        std::ofstream(dir_->str() + "/settings.conf") << "printer_messages = auto\n";
        ::setenv("QORM_SETTINGS", (dir_->str() + "/settings.conf").c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        ::unsetenv("QORM_SETTINGS");
        platform::Settings::Reload();
    }
    std::optional<testsupport::TempDir> dir_;
};

// The session as the program finds it: a display named by either variable (an empty one names
// none), the setting overridden by the environment, and whether standard error is a terminal.
TEST_F(SessionTest, ComesFromTheEnvironmentTheSettingAndStandardError) {
    const struct {
        const char* display;
        const char* wayland;
        bool named;
    } displays[] = {{":0", nullptr, true},
                    {nullptr, "wayland-0", true},
                    {"", "", false},
                    {nullptr, nullptr, false}};
    for (const auto& d : displays) {
        const EnvSetting x("DISPLAY", d.display), w("WAYLAND_DISPLAY", d.wayland);
        EXPECT_EQ(platform::CurrentSession().display, d.named)
            << (d.display ? d.display : "-") << " " << (d.wayland ? d.wayland : "-");
    }
    EXPECT_EQ(platform::CurrentSession().setting, "auto");
    {
        const EnvSetting lines(platform::kPrinterMessagesVariable, "lines");
        platform::Settings::Reload();
        EXPECT_EQ(platform::CurrentSession().setting, "lines");
    }
    platform::Settings::Reload();

    // Standard error on a pipe, then on a terminal (a pseudo-terminal's other end).
    const int saved = ::dup(STDERR_FILENO);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::dup2(fds[1], STDERR_FILENO);
    EXPECT_FALSE(platform::CurrentSession().terminal);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ::dup2(terminal, STDERR_FILENO);
    EXPECT_TRUE(platform::CurrentSession().terminal);
    ::dup2(saved, STDERR_FILENO);
    for (int fd : {saved, fds[0], fds[1], master, terminal}) ::close(fd);
}

// Notes each box it is shown in a log shared with another backend, and answers as told.
class LoggingBackend : public platform::MessageBackend {
  public:
    LoggingBackend(std::vector<std::string>& log, std::string kind, int answer)
        : log_(log), kind_(std::move(kind)), answer_(answer) {}
    int Show(const MessageBox& box) override {
        log_.push_back(kind_ + " " + box.title + ": " + box.text);
        return answer_;
    }

  private:
    std::vector<std::string>& log_;
    std::string kind_;
    int answer_;
};

TEST(FailureBoxes, EachLineComesBeforeItsBoxAndTheBoxAnswers) {
    std::vector<std::string> log;
    auto backend = std::make_shared<platform::LinesAndBoxes>(
        std::make_shared<LoggingBackend>(log, "line", platform::kOk),
        std::make_shared<LoggingBackend>(log, "box", platform::kNo));
    platform::SetMessageBackend(backend);
    EXPECT_EQ(platform::MsgBox("Errore tipo  53", platform::kOkOnly, "lulforms"), platform::kNo);
    EXPECT_EQ(platform::MsgBox("Modello non disponibile", platform::kOkOnly, "lulforms"),
              platform::kNo);
    platform::SetMessageBackend(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "line lulforms: Errore tipo  53", "box lulforms: Errore tipo  53",
                       "line lulforms: Modello non disponibile",
                       "box lulforms: Modello non disponibile"}));
}

TEST(FailureBoxes, ABoxTravelsAsThreeArgumentsAndOnlyAWellFormedOneIsShown) {
    const MessageBox box{"Errore tipo  53 nell'apertura del  file binarioc:\\disco.ute \xE8",
                         "lulforms", platform::kOkOnly | platform::kCritical};
    const std::vector<std::string> arguments = platform::BoxArguments(box);
    EXPECT_EQ(arguments, (std::vector<std::string>{"16", box.title, box.text}));
    const auto back = platform::BoxFromArguments(arguments);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text, box.text);
    EXPECT_EQ(back->title, box.title);
    EXPECT_EQ(back->style, box.style);

    // No argument can hold a NUL, nor be longer than 128 KiB.
    const auto cut = platform::BoxArguments(
        {std::string("a\0b", 3) + std::string(platform::kMaxBoxText, 'x'), "t", 0});
    EXPECT_EQ(cut[2].size(), platform::kMaxBoxText);
    EXPECT_EQ(cut[2].substr(0, 4), "a bx");

    const std::vector<std::vector<std::string>> refused = {
        {},
        {"0", "title"},
        {"0", "title", "text", "more"},
        {"", "title", "text"},
        {"-1", "title", "text"},
        {"1x", "title", "text"},
        {"65536", "title", "text"},
        {"999999999999", "title", "text"},
    };
    for (const auto& args : refused)
        EXPECT_FALSE(platform::BoxFromArguments(args).has_value())
            << ::testing::PrintToString(args);
    EXPECT_EQ(platform::BoxFromArguments({"65535", "", ""})->style, 65535);
}

// A box program of the test's own: notes each call's arguments, one a line, and answers with the
// exit status the test asks for.
class BoxProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("box-program");
        root_ = dir_->str();
    }
    std::string Stub(const std::string& body, const std::string& name = "box.sh") {
        const std::string path = root_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" << root_
                            << "/calls'\necho >> '" << root_ << "/calls'\n"
                            << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    std::string Calls() const { return Read(root_ + "/calls"); }

    std::optional<testsupport::TempDir> dir_;
    std::string root_;
};

TEST_F(BoxProgramTest, RunsTheProgramWithTheBoxAndAnswersItsExitStatus) {
    platform::BoxProgram boxes(Stub("exit 7"));
    platform::SetProgramTitle("severforms");
    testing::internal::CaptureStderr();
    EXPECT_EQ(boxes.Show({"Errore 6: Overflow", "", platform::kOkOnly | platform::kCritical}),
              platform::kNo);
    EXPECT_EQ(boxes.Show({"Fine", "Titolo", platform::kYesNo}), platform::kNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A box without a title carries the program's.
    EXPECT_EQ(Calls(), "[16][severforms][Errore 6: Overflow]\n[4][Titolo][Fine]\n");
}

// A box program that cannot be started, or that ends without an answer: one line says so, the
// box answers its default button, and no later box tries it again.
TEST_F(BoxProgramTest, OneThatFailsIsNamedOnceAndTheRunGoesOn) {
    const struct {
        const char* what;
        std::string program;
        std::string line;
        long calls;  // runs of the program that got as far as its first line
    } cases[] = {
        {"missing", root_ + "/missing", root_ + "/missing non si avvia: File not found", 0},
        {"not executable", root_ + "/calls", root_ + "/calls non si avvia: Permission denied", 0},
        {"bad arguments", Stub("exit 64", "usage.sh"),
         root_ + "/usage.sh \xC3\xA8 terminato senza risposta (64)", 1},
        {"killed", Stub("kill -9 $$", "killed.sh"),
         root_ + "/killed.sh \xC3\xA8 terminato dal segnale 9", 1},
    };
    platform::SetProgramTitle("lulforms");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(root_ + "/calls", std::ios::trunc).close();
        platform::BoxProgram boxes(c.program);
        testing::internal::CaptureStderr();
        EXPECT_EQ(boxes.Show({"Errore", "", platform::kOkOnly}), platform::kOk);
        EXPECT_EQ(boxes.Show({"Conferma", "", platform::kYesNo | platform::kDefaultButton2}),
                  platform::kNo);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "lulforms: I messaggi non si possono mostrare in una finestra: " + c.line + "\n");
        const std::string calls = Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), c.calls) << calls;
    }
}

// A program ended while its box is open (SIGTERM, a kill from the desktop) takes the box with it.
TEST_F(BoxProgramTest, TheBoxEndsWithTheProgramThatAskedForIt) {
    // The stub tells its process number through a FIFO, then waits as a box does.
    const std::string started = root_ + "/started";
    ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
    const std::string stub = Stub("echo $$ > '" + started + "'\nexec sleep 600");
    const pid_t printer = ::fork();
    ASSERT_GE(printer, 0);
    if (printer == 0) {
        platform::BoxProgram boxes(stub);
        boxes.Show({"Errore", "lulforms", platform::kOkOnly});
        ::_exit(0);
    }
    const pid_t box = std::atoi(Read(started).c_str());
    ASSERT_GT(box, 0);
    const int boxFd = static_cast<int>(::syscall(SYS_pidfd_open, box, 0));
    ASSERT_GE(boxFd, 0);
    ::kill(printer, SIGKILL);
    int status = 0;
    ::waitpid(printer, &status, 0);
    // Readable once the box's process has ended; a box left waiting fails here, after a minute.
    pollfd ended{boxFd, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 60000), 1);
    if (ended.revents == 0) ::kill(box, SIGKILL);
    ::close(boxFd);
}

// The backend a printer installs: lines only, or lines and boxes, as the session says.
TEST_F(BoxProgramTest, AWindowlessProgramShowsBoxesWhereTheSessionAsks) {
    const std::string program = Stub("exit 1");
    const struct {
        const char* display;
        const char* setting;
        bool boxes;
        std::string problem;
    } cases[] = {
        {":0", nullptr, true, ""},
        {nullptr, nullptr, false, ""},
        {":0", "lines", false, ""},
        {":0", "box",
         false,
         "test_platform: Impostazione printer_messages non valida: \"box\" (valori: auto, "
         "lines); i messaggi restano solo righe\n"},
    };
    platform::SetProgramTitle("test_platform");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "no display") + " " +
                     (c.setting ? c.setting : "unset"));
        std::ofstream(root_ + "/calls", std::ios::trunc).close();
        const EnvSetting display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr),
            setting(platform::kPrinterMessagesVariable, c.setting);
        platform::Settings::Reload();
        // Standard error is captured into a file: no terminal.
        testing::internal::CaptureStderr();
        platform::SetMessageBackend(platform::WindowlessMessages(program));
        platform::MsgBox("Errore tipo  53", platform::kOkOnly, "lulforms");
        platform::SetMessageBackend(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.problem + "lulforms: Errore tipo  53\n");
        EXPECT_EQ(Calls(), c.boxes ? "[0][lulforms][Errore tipo  53]\n" : "");
    }
    platform::Settings::Reload();
}

}  // namespace
