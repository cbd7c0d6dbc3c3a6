#include "platform/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/owned_fd.h"

namespace platform {
namespace {

// The process id that a leftover's name carries; -1 when the name is not of that form.
long PidOf(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return -1;
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    long pid = 0;
    std::size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        if (pid > 100000000) return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    if (i == 0 || i >= name.size() || name[i] != '-' || pid <= 0) return -1;
    return pid;
}

}  // namespace

bool ProcessExists(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void RemoveLeftoversOfEndedProcesses(const std::string& folder, std::string_view prefix,
                                     std::string_view suffix) {
    const OwnedFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd) RemoveLeftoversOfEndedProcessesAt(dirFd.get(), prefix, suffix);
}

namespace {

// Whether two files are one.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the leftovers of a folder on which nobody holds a lock; with byProcess, only those whose
// process does not exist either. A name of the file held at heldFd goes too.
void RemoveLeftoversAt(int folderFd, std::string_view prefix, std::string_view suffix,
                       bool byProcess, int heldFd) {
    // The listing takes its own descriptor of the folder, positioned at its start.
    const int dirFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const long pid = PidOf(name, prefix, suffix);
        // Only a regular file is opened: never a FIFO or a device put at such a name.
        if (pid < 0 || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)) continue;
        if (byProcess && (pid == self || ProcessExists(pid))) continue;
        struct stat named {};
        if (entry->d_type == DT_UNKNOWN &&
            (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
             !S_ISREG(named.st_mode)))
            continue;
        // A writer holds a lock on its own temporary file: one still locked is being written,
        // whatever its number says (another machine on a shared folder, another PID namespace).
        // The lock is asked through a descriptor open for writing, as NFS needs for an exclusive
        // lock; where this process may only read the file, NFS refuses it and the file stays.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        OwnedFd fd(::openat(dirFd, entry->d_name, O_WRONLY | kFlags));
        if (!fd && errno == EACCES) fd.Reset(::openat(dirFd, entry->d_name, O_RDONLY | kFlags));
        struct stat st {};
        struct stat held {};
        if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ((heldFd >= 0 && ::fstat(heldFd, &held) == 0 && SameFile(st, held)) ||
             ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

void RemoveLeftoversOfEndedProcessesAt(int folderFd, std::string_view prefix,
                                       std::string_view suffix) {
    RemoveLeftoversAt(folderFd, prefix, suffix, true, -1);
}

void RemoveUnlockedLeftoversAt(int folderFd, std::string_view prefix, std::string_view suffix,
                               int heldFd) {
    RemoveLeftoversAt(folderFd, prefix, suffix, false, heldFd);
}

}  // namespace platform
