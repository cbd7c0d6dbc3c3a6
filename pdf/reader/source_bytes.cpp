// Opening a source file and holding its bytes.
#include "pdf/reader/source_bytes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_file.h"

namespace dw {

namespace {

bool IsNetworkFileSystem(long type) {
    constexpr long kCifs = 0xFF534D42, kSmb2 = 0xFE534D42, kFuse = 0x65735546, kCeph = 0x00C36400,
                   kAfs = 0x5346414F;
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifs || type == kSmb2 ||
           type == kFuse || type == kCeph || type == kAfs || type == CODA_SUPER_MAGIC;
}

}  // namespace

void SourceBytes::Open(const std::string& path, std::int64_t maxBytes, bool confined) {
    // Never waits on a FIFO, reads only a regular file of a sane size, and a file named by a
    // Windows path only inside the drives root.
    platform::InputFile file = platform::OpenInputFile(path, maxBytes, confined);
    const int fd = file.fd();
    const auto size = static_cast<std::size_t>(file.Size());
    Close();
    // A local file is mapped: the readers touch its cross-reference data and the objects they
    // need, a small part of a large file. Files on network shares are read whole, since a
    // mapping turns their I/O errors into signals.
    struct statfs fs {};
    const bool local = ::fstatfs(fd, &fs) == 0 && !IsNetworkFileSystem(fs.f_type);
    if (local && size > 0) {
        // Each page asked for opens the source again: the mapping of the last opening serves
        // while the file is the same one, unchanged, since mapping a file anew costs far more
        // than reading one page of it.
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        if (map_ && known && st.st_dev == mapStat_.st_dev && st.st_ino == mapStat_.st_ino &&
            static_cast<std::size_t>(st.st_size) == mapSize_ && mapSize_ == size &&
            st.st_mtim.tv_sec == mapStat_.st_mtim.tv_sec &&
            st.st_mtim.tv_nsec == mapStat_.st_mtim.tv_nsec) {
            bytes_ = std::string_view(static_cast<const char*>(map_), size);
            open_ = true;
            return;
        }
        Unmap();
        void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            map_ = m;
            mapSize_ = size;
            mapStat_ = known ? st : decltype(mapStat_){};
            bytes_ = std::string_view(static_cast<const char*>(m), size);
            open_ = true;
            return;
        }
    }
    Unmap();
    // Storage that is not zeroed first: zeroing a large file costs more than parsing its table.
    // A file that shrinks meanwhile is taken as far as it goes.
    auto buffer = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, buffer.get() + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    buffer_ = std::move(buffer);
    bytes_ = std::string_view(buffer_.get(), got);
    open_ = true;
}

void SourceBytes::OpenBytes(std::string bytes) {
    Close();
    Unmap();
    owned_ = std::move(bytes);
    bytes_ = owned_;
    open_ = true;
}

void SourceBytes::Unmap() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
}

void SourceBytes::Close() {
    // The mapping stays for the next opening; nothing reads it while the source is closed.
    bytes_ = {};
    buffer_.reset();
    owned_.clear();
    owned_.shrink_to_fit();
    open_ = false;
}

}  // namespace dw
