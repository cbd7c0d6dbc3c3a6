// Two processes racing over one file: a rewriter that cuts a file and writes it again in place,
// or a renamer that replaces it whole by a rename, over and over; a link that a process turns
// from one folder to another over and over, and a watch on what is done to the files of a folder;
// and the code under test run in a child of its own, so that a signal kills the child and is
// reported instead of ending the test program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace testsupport {

// A process that does one step over and over, `pauseMs` milliseconds apart, until Stop closes
// the pipe it watches. A step answers 0 to go on, or the status the process ends with.
class RepeatingChild {
  public:
    template <class Step>
    RepeatingChild(int pauseMs, Step step) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(fds[1]);
            pollfd stop{fds[0], POLLIN, 0};
            while (::poll(&stop, 1, pauseMs) == 0)
                if (const int status = step()) ::_exit(status);
            ::_exit(0);
        }
        ::close(fds[0]);
        stop_ = fds[1];
    }
    ~RepeatingChild() {
        if (stop_ >= 0) Stop();
    }
    RepeatingChild(const RepeatingChild&) = delete;
    RepeatingChild& operator=(const RepeatingChild&) = delete;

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

// A process that rewrites `path` in place with `bytes` over and over, as "cp new.pdf old.pdf"
// does: cut to nothing, then written again in pieces, then left whole for a few milliseconds.
class Rewriter : public RepeatingChild {
  public:
    Rewriter(const std::string& path, const std::string& bytes)
        : RepeatingChild(3, [&path, &bytes] {
              const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
              if (fd < 0) return 2;
              for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024) {
                  const std::size_t n = std::min<std::size_t>(64 * 1024, bytes.size() - at);
                  if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) return 3;
              }
              ::close(fd);
              return 0;
          }) {}
};

// A process that replaces `path` with `bytes` over and over, as an editor or a copy tool that
// writes beside the file does: the whole new file is written under another name in the same
// folder and renamed over the old one, which is unlinked. The name always holds a whole file.
class Renamer : public RepeatingChild {
  public:
    Renamer(const std::string& path, const std::string& bytes)
        : RepeatingChild(0, [&path, &bytes, beside = path + ".new"] {
              const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
              if (fd < 0) return 2;
              const bool whole =
                  ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
              ::close(fd);
              if (!whole) return 3;
              return ::rename(beside.c_str(), path.c_str()) == 0 ? 0 : 4;
          }) {}
};

// A process that turns the link at `path` to `first`, then to `second`, and so on, each time by
// renaming a new link over it (the name always holds one of the two).
class LinkTurner : public RepeatingChild {
  public:
    LinkTurner(const std::string& path, const std::string& first, const std::string& second)
        : RepeatingChild(0, [&path, &first, &second, beside = path + ".turn", n = 0]() mutable {
              const std::string& to = n++ % 2 == 0 ? first : second;
              ::unlink(beside.c_str());
              if (::symlink(to.c_str(), beside.c_str()) != 0) return 2;
              return ::rename(beside.c_str(), path.c_str()) == 0 ? 0 : 3;
          }) {}
};

// What is done to the files of a folder (not to the folder itself), as the kernel reports it:
// the names of those created, opened, read, written, changed or removed since the watch began.
class FolderWatch {
  public:
    explicit FolderWatch(const std::string& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_CREATE | IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB |
                                               IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
            throw std::runtime_error("inotify");
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    std::set<std::string> Touched() {
        alignas(inotify_event) char events[4096];
        ssize_t n;
        while ((n = ::read(fd_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0) touched_.insert(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return touched_;
    }

  private:
    int fd_;
    std::set<std::string> touched_;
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
