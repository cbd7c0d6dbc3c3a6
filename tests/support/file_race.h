// Two processes racing over one file: a rewriter that cuts a file and writes it again in place,
// or a renamer that replaces it whole by a rename, over and over; and the code under test run in
// a child of its own, so that a signal kills the child and is reported instead of ending the test
// program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

// A process that rewrites `path` in place with `bytes` over and over, as "cp new.pdf old.pdf"
// does: cut to nothing, then written again in pieces, then left whole for a few milliseconds.
// It stops when Stop closes the pipe it watches.
class Rewriter {
  public:
    Rewriter(const std::string& path, const std::string& bytes) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(fds[1]);
            pollfd stop{fds[0], POLLIN, 0};
            while (::poll(&stop, 1, 3) == 0) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
                if (fd < 0) ::_exit(2);
                for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024) {
                    const std::size_t n = std::min<std::size_t>(64 * 1024, bytes.size() - at);
                    if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) ::_exit(3);
                }
                ::close(fd);
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        stop_ = fds[1];
    }
    ~Rewriter() {
        if (stop_ >= 0) Stop();
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // Stops the process; true when it ran without fault.
    bool Stop() {
        ::close(stop_);
        stop_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

// A process that replaces `path` with `bytes` over and over, as an editor or a copy tool that
// writes beside the file does: the whole new file is written under another name in the same
// folder and renamed over the old one, which is unlinked. The name always holds a whole file.
// It stops when Stop closes the pipe it watches.
class Renamer {
  public:
    Renamer(const std::string& path, const std::string& bytes) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(fds[1]);
            const std::string beside = path + ".new";
            pollfd stop{fds[0], POLLIN, 0};
            while (::poll(&stop, 1, 0) == 0) {
                const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0) ::_exit(2);
                if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                    ::_exit(3);
                ::close(fd);
                if (::rename(beside.c_str(), path.c_str()) != 0) ::_exit(4);
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        stop_ = fds[1];
    }
    ~Renamer() {
        if (stop_ >= 0) Stop();
    }
    Renamer(const Renamer&) = delete;
    Renamer& operator=(const Renamer&) = delete;

    // Stops the process; true when it ran without fault.
    bool Stop() {
        ::close(stop_);
        stop_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

// Runs `body` (returning an exit status) in a child process and says how the child ended: ""
// when it exited with 0, else the signal that killed it or the status it exited with.
template <class F>
std::string InChild(F body) {
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
    return "";
}

}  // namespace testsupport
