#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace platform {

void StartDetached(const std::vector<std::string>& argv) { StartDetached(argv, std::string()); }

namespace {

// What a failed start reports through its pipe: the step that failed and its errno.
struct StartFailure {
    enum Step : int { kProgram, kWorkingFolder } step;
    int error;
};

}  // namespace

void StartDetached(const std::vector<std::string>& argv, const std::string& workingDir) {
    if (argv.empty() || argv[0].empty())
        throw RunError(kErrFileNotFound, ErrorDescription(kErrFileNotFound));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The grandchild runs the program; the child exits at once and is reaped here, so nothing is
    // left as a zombie and nothing waits for the program. A close-on-exec pipe carries a failure
    // back, and which step failed: a folder that cannot be entered is no fault of the program.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw ErrorFromErrno(errno);
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        throw ErrorFromErrno(e);
    }
    if (child == 0) {
        close(fds[0]);
        const auto report = [&](StartFailure::Step step) {
            const StartFailure failure{step, errno};
            (void)!write(fds[1], &failure, sizeof failure);
        };
        setsid();
        pid_t grand = fork();
        if (grand < 0) {
            report(StartFailure::kProgram);
            _exit(1);
        }
        if (grand == 0) {
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, STDIN_FILENO);
            if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
                report(StartFailure::kWorkingFolder);
            } else {
                execvp(args[0], args.data());
                report(StartFailure::kProgram);
            }
            _exit(127);
        }
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    StartFailure failure{};
    ssize_t n;
    do {
        n = read(fds[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (n != static_cast<ssize_t>(sizeof failure)) return;
    if (failure.step == StartFailure::kProgram) throw ErrorFromErrno(failure.error);
    const int number = failure.error == ENOENT || failure.error == ENOTDIR
                           ? kErrPathNotFound
                           : ErrorFromErrno(failure.error).number();
    throw WorkingFolderError(number, ErrorDescription(number));
}

std::string ViewerCommand() { return Settings::Get().Value("viewer", "xdg-open"); }

bool OpenWithViewer(const std::string& localPath) {
    std::string viewer = ViewerCommand();
    if (viewer == "none" || viewer.empty()) return false;
    StartDetached({viewer, AbsolutePath(localPath)});
    return true;
}

}  // namespace platform
