// Waits for the programs a test starts detached (a viewer stub, say), which no waitpid can reach:
// each inherits the write end of a pipe, so the read end meets end-of-file only once every
// program started since the last wait has exited.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

class DetachedChildren {
  public:
    DetachedChildren() { Open(); }
    ~DetachedChildren() { Drain(); }
    DetachedChildren(const DetachedChildren&) = delete;
    DetachedChildren& operator=(const DetachedChildren&) = delete;

    // Returns once every program started from this process since the last call has exited.
    void Wait() {
        Drain();
        Open();
    }

  private:
    // Only the write end is inherited by what the test starts.
    void Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        read_ = fds[0];
        write_ = fds[1];
        ::fcntl(write_, F_SETFD, 0);
    }
    void Drain() {
        ::close(write_);
        char buf[64];
        while (true) {
            const ssize_t n = ::read(read_, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        ::close(read_);
        read_ = write_ = -1;
    }

    int read_ = -1;
    int write_ = -1;
};

}  // namespace testsupport
