// flock as an NFS client gives it, for test programs linked with this file: the client emulates
// flock by byte-range locks on the whole file, so an exclusive lock needs a descriptor open for
// writing and a shared one a descriptor open for reading; any other is refused with EBADF. The
// definition takes the place of the C library's for every caller in the program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" int flock(int fd, int operation) noexcept {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    const int access = flags & O_ACCMODE;
    if (((operation & LOCK_EX) != 0 && access == O_RDONLY) ||
        ((operation & LOCK_SH) != 0 && access == O_WRONLY)) {
        errno = EBADF;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
