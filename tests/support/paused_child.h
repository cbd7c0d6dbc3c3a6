// A second process of a test that stops at one point of its work until the test lets it go on:
// the test acts in between (another desktop's save, say) and then reads how the child ended.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

class PausedChild {
  public:
    // Forks; the child runs body(*this), which calls Pause where the test must act, and exits
    // with what body returns (an alarm ends a child that is never let go on).
    template <class Body>
    explicit PausedChild(Body body) {
        if (::pipe(paused_) != 0 || ::pipe(resume_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(paused_[0]);
            ::close(resume_[1]);
            ::alarm(60);
            ::_exit(body(*this));
        }
        ::close(paused_[1]);
        ::close(resume_[0]);
    }
    ~PausedChild() {
        if (pid_ > 0) Finish();
    }
    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    // In the child: tells the test it is here and waits until the test lets it go on (writes to
    // the pipe, or closes its end: another child of the test may hold a copy of that end, which
    // it got by its fork, so the write is what counts).
    void Pause() {
        char c = 'p';
        if (::write(paused_[1], &c, 1) != 1 || ::read(resume_[0], &c, 1) < 0) ::_exit(99);
    }

    // In the test: whether the child reached its pause (false: it ended before).
    bool WaitForPause() {
        char c = 0;
        paused_at_ = ::read(paused_[0], &c, 1) == 1;
        return paused_at_;
    }

    // In the test: lets the child go on and waits for its end; "" when it exited with 0, else
    // the status it exited with or the signal that ended it.
    std::string Finish() {
        // A child seen paused is reading the pipe, so the write never meets a closed end.
        char go = 'g';
        if (paused_at_ && ::write(resume_[1], &go, 1) != 1) paused_at_ = false;
        ::close(resume_[1]);
        ::close(paused_[0]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
        if (WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
        return "";
    }

  private:
    pid_t pid_ = -1;
    int paused_[2] = {-1, -1};
    int resume_[2] = {-1, -1};
    bool paused_at_ = false;  // the child was seen at its pause
};

}  // namespace testsupport
