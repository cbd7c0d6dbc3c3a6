/*
 * Decides whether a windowless program's messages also appear in boxes, and shows each box by
 * running a separate program. CurrentSession gathers the setting, the display variables and
 * whether standard error is a terminal. ChooseBoxes turns that into a BoxChoice, and
 * WindowlessMessages builds either lines alone or a LinesAndBoxes over lines and a BoxProgram.
 * BoxProgram encodes a box with BoxArguments, forks and execs the program, and takes its exit
 * status as the answer. Once the program fails to start or to answer, it is marked unusable and
 * every later box returns its default answer.
 */
#include "platform/failure_boxes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/owned_fd.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace platform {
namespace {

// An empty value counts as unset, so DISPLAY="" names no display.
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// A line of the program's own, as its failures are written.
void WriteLine(const std::string& ansiText) {
    // Written through a HeadlessMessages of its own, so a failure of the box program is never
    // itself sent to a box.
    HeadlessMessages().Show(MessageBox{ansiText, {}, kOkOnly});
}

}  // namespace

Session CurrentSession() {
    return Session{Settings::Get().Value(kPrinterMessagesKey, ""),
                   Named("DISPLAY") || Named("WAYLAND_DISPLAY"), ::isatty(STDERR_FILENO) == 1};
}

BoxChoice ChooseBoxes(const Session& session) {
    // The match is exact: "Lines" is not understood, and it gets the problem line below.
    if (session.setting == "lines") return {false, {}};
    if (!session.setting.empty() && session.setting != "auto")
        return {false, "Impostazione " + std::string(kPrinterMessagesKey) + " non valida: \"" +
                           Utf8ToAnsi(session.setting) +
                           "\" (valori: auto, lines); i messaggi restano solo righe"};
    // A display with standard error redirected to a file gives boxes; a run from a terminal gives
    // lines only.
    return {session.display && !session.terminal, {}};
}

int LinesAndBoxes::Show(const MessageBox& box) {
    lines_->Show(box);
    return boxes_->Show(box);
}

std::vector<std::string> BoxArguments(const MessageBox& box) {
    std::string text = box.text.substr(0, kMaxBoxText);
    std::string title = box.title.substr(0, kMaxBoxText);
    // Arguments end at a NUL, so "a\0b" is passed as "a b" instead of being cut to "a".
    for (std::string* s : {&text, &title})
        for (char& c : *s)
            if (c == '\0') c = ' ';
    return {std::to_string(box.style), std::move(title), std::move(text)};
}

std::optional<MessageBox> BoxFromArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) return std::nullopt;
    const std::string& style = arguments[0];
    // At most five digits keeps std::stoi from throwing or overflowing; "99999" passes here and is
    // refused below; "-1" and "" are refused.
    if (style.empty() || style.size() > 5 ||
        style.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(style);
    if (value > 0xFFFF) return std::nullopt;
    return MessageBox{arguments[2], arguments[1], value};
}

void BoxProgram::GiveUp(const std::string& why) {
    unusable_ = true;
    WriteLine("I messaggi non si possono mostrare in una finestra: " + Utf8ToAnsi(program_) + " " +
              why);
}

int BoxProgram::Show(const MessageBox& box) {
    const int fallback = DefaultAnswer(box.style);
    if (unusable_) return fallback;
    MessageBox titled = box;
    if (titled.title.empty()) titled.title = ProgramTitle();
    std::vector<std::string> arguments = BoxArguments(titled);
    // The program path becomes argv[0], which execv also uses as the file to run.
    arguments.insert(arguments.begin(), program_);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A close-on-exec pipe carries an exec failure back.
    int fds[2];
    // A successful exec closes the write end, so the parent reads end of file; a failed exec
    // writes its errno there.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        GiveUp("non si avvia: " + ErrorFromErrno(errno).description());
        return fallback;
    }
    OwnedFd readEnd(fds[0]);
    // Read before fork so that the child can tell whether its parent ended before PR_SET_PDEATHSIG
    // took effect.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what is safe between fork and exec. The box goes with the program that asked for
        // it: one ended by a signal leaves no box waiting on the screen.
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDONLY);
        // If /dev/null cannot be opened, standard input stays as inherited.
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        const int err = errno;
        (void)!::write(fds[1], &err, sizeof err);
        ::_exit(127);
    }
    // Saved before close, which may change errno.
    const int forkErr = errno;
    ::close(fds[1]);
    if (child < 0) {
        GiveUp("non si avvia: " + ErrorFromErrno(forkErr).description());
        return fallback;
    }
    int execErr = 0;
    ssize_t n;
    do {
        n = ::read(readEnd.get(), &execErr, sizeof execErr);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A whole int means exec failed; a missing program gives ENOENT, so the line says "File not
    // found".
    if (n == static_cast<ssize_t>(sizeof execErr)) {
        GiveUp("non si avvia: " + ErrorFromErrno(execErr).description());
        return fallback;
    }
    // Only statuses from kOk to kNo count as answers; 127 from a child that ended itself does not.
    if (WIFEXITED(status) && WEXITSTATUS(status) >= kOk && WEXITSTATUS(status) <= kNo)
        return WEXITSTATUS(status);
    GiveUp(WIFSIGNALED(status)
               ? "\xE8 terminato dal segnale " + std::to_string(WTERMSIG(status))
               : "\xE8 terminato senza risposta (" + std::to_string(WEXITSTATUS(status)) + ")");
    return fallback;
}

std::shared_ptr<MessageBackend> WindowlessMessages(const std::string& boxProgram) {
    const BoxChoice choice = ChooseBoxes(CurrentSession());
    if (!choice.problem.empty()) WriteLine(choice.problem);
    auto lines = std::make_shared<HeadlessMessages>();
    if (!choice.boxes) return lines;
    // The same line backend writes every line, whether or not boxes are shown.
    return std::make_shared<LinesAndBoxes>(lines, std::make_shared<BoxProgram>(boxProgram));
}

}  // namespace platform
