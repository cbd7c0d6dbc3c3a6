// A process of a test in a PID namespace of its own, as a sandboxed desktop runs: it sees only
// the processes of its namespace, in /proc as through kill(), and /proc/locks lists no lock that a
// process outside holds. Needs root (CAP_SYS_ADMIN) for the namespaces and the mount of /proc.
#pragma once

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace testsupport {

// What a process that could not enter a namespace of its own exits with.
constexpr int kNoPidNamespace = 120;
constexpr int kNoProcMount = 121;

// The status a process reports for one that ended: its exit status, or 128 + the signal that
// killed it.
inline int StatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Runs body (returning an exit status) in a new PID namespace with a /proc of its own, and
// returns its status as StatusOf tells it (kNoPidNamespace, kNoProcMount: the namespace or its
// /proc could not be made; errno says why). The namespace's first process only waits for the one
// that runs body, which therefore has process id 2 there and dies of a signal as any process
// does. Call it in a child process of the test: it leaves the caller's mount namespace.
template <class Body>
int RunInOwnPidNamespace(Body body) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) return kNoPidNamespace;
    // The /proc mounted below stays in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoProcMount;
    const pid_t init = ::fork();
    if (init < 0) return kNoPidNamespace;
    if (init == 0) {
        if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            ::_exit(kNoProcMount);
        const pid_t worker = ::fork();
        if (worker < 0) ::_exit(kNoPidNamespace);
        if (worker == 0) {
            ::alarm(60);
            ::_exit(body());
        }
        int status = 0;
        while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(StatusOf(status));
    }
    int status = 0;
    while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    return StatusOf(status);
}

// Whether this machine makes PID namespaces for the tests: "" when it does, else why not, and
// through refused whether it was the kernel that refused (not a fault of the test's own).
inline std::string PidNamespaceProblem(bool* refused) {
    *refused = false;
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(report[0]);
        const int status = RunInOwnPidNamespace([] {
            // The worker is process 2 of its namespace, and its /proc says so.
            char self[64] = {};
            const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
            return ::getpid() == 2 && n > 0 && std::string(self) == "2" ? 0 : 1;
        });
        const int err = errno;
        if (::write(report[1], &err, sizeof err) != sizeof err) ::_exit(122);
        ::_exit(status);
    }
    ::close(report[1]);
    int err = 0;
    const bool told = ::read(report[0], &err, sizeof err) == sizeof err;
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const int ended = StatusOf(status);
    if (ended == 0) return "";
    if (ended == kNoPidNamespace || ended == kNoProcMount) {
        // Root is refused a namespace, or a /proc of its own, only by the kernel (or the
        // container that confines it).
        *refused =
            ended == kNoProcMount || (told && (err == EPERM || err == EINVAL || err == ENOSYS ||
                                               err == ENOSPC || err == EUSERS));
        return std::string(ended == kNoPidNamespace ? "unshare(CLONE_NEWPID | CLONE_NEWNS)"
                                                    : "mounting /proc") +
               " failed: " + (told ? std::strerror(err) : "no report");
    }
    return "the namespace's process ended with " + std::to_string(ended);
}

}  // namespace testsupport
