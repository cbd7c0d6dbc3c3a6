#include "pdf/interactive/attached_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace dw {

std::string ReadAttachedFile(const std::string& localPath) {
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw platform::RunError(platform::kErrFileNotFound,
                                     platform::ErrorDescription(platform::kErrFileNotFound));
        throw platform::ErrorFromErrno(err);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw platform::ErrorFromErrno(errno);
    // Only a regular file is a file to embed: a folder, a device or a pipe is not.
    if (!S_ISREG(st.st_mode))
        throw platform::RunError(platform::kErrFileNotFound,
                                 platform::ErrorDescription(platform::kErrFileNotFound));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw platform::ErrorFromErrno(errno);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string AttachmentName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = path.rfind(':');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace dw
