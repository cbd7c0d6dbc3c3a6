#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/owned_fd.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The entry of dir that a name given in the code page (ansi; utf8 is its form on disk) names:
// the name itself when it exists; else an entry that differs from it only in the case of ASCII
// letters, its accented letters as written; else one equal to it in the code page's letter case
// ("Societ\xC3\xA0" for "SOCIET\xC0"); else the name, for the caller to create or to miss.
std::string MatchEntry(const std::string& dir, std::string_view ansi, const std::string& utf8) {
    if (access((dir + "/" + utf8).c_str(), F_OK) == 0) return utf8;
    DIR* d = opendir(dir.c_str());
    if (!d) return utf8;
    std::string found;  // the first entry equal in the code page's case, until a closer one
    while (dirent* e = readdir(d)) {
        if (EqualsNoCase(e->d_name, utf8)) {
            found = e->d_name;
            break;
        }
        if (found.empty() && EqualsNoCaseOnDisk(e->d_name, ansi)) found = e->d_name;
    }
    closedir(d);
    return found.empty() ? utf8 : found;
}

}  // namespace

std::string DrivesRoot() {
    std::string r = Settings::Get().Value("drives_root", DataHome() + "/qorm/drives");
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

bool IsWindowsPath(std::string_view p) {
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':') return true;
    return !p.empty() && p[0] == '\\';
}

std::string ShownPath(std::string_view ansi) {
    return IsWindowsPath(ansi) ? LowerAscii(ansi) : std::string(ansi);
}

std::string MapWindowsPath(std::string_view ansi) {
    if (ansi.find('\0') != std::string_view::npos)
        throw RunError(kErrBadFileName, ErrorDescription(kErrBadFileName));
    char drive = 'c';
    std::string_view rest = ansi;
    if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
        drive = LowerAscii(std::string(1, rest[0]))[0];
        rest.remove_prefix(2);
    }
    const bool trailing = !rest.empty() && IsSep(rest.back());

    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSep(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        if (j > i) {
            std::string comp(rest.substr(i, j - i));
            if (comp == "..") {
                if (parts.empty())
                    throw RunError(kErrBadFileName, ErrorDescription(kErrBadFileName));
                parts.pop_back();
            } else if (comp != ".") {
                parts.push_back(std::move(comp));
            }
        }
        i = j;
    }

    std::string root = DrivesRoot();
    std::string path = root + "/" + MatchEntry(root, std::string(1, drive), std::string(1, drive));
    for (const auto& c : parts) path += "/" + MatchEntry(path, c, AnsiToUtf8(c));
    if (trailing) path += "/";
    return path;
}

std::string ResolvePath(std::string_view ansi) {
    if (IsWindowsPath(ansi)) return MapWindowsPath(ansi);
    // A name is code-page text whatever its bytes look like: "\xC8\x92" is two characters even
    // though it would also read as one in UTF-8. The machine's own paths are converted to the
    // code page where they come in. A NUL would end the name the system sees early.
    if (ansi.find('\0') != std::string_view::npos)
        throw RunError(kErrBadFileName, ErrorDescription(kErrBadFileName));
    return AnsiToUtf8(ansi);
}

std::string ProgramDir() {
    if (auto d = Settings::Get().Value("program_dir")) {
        std::string r = *d;
        while (r.size() > 1 && r.back() == '/') r.pop_back();
        return r;
    }
    return ExecutableDir();
}

std::string ExecutableDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    return FolderOf(std::string(buf, static_cast<std::size_t>(n)));
}

namespace {

// A search refused by a folder's permissions: what lies beyond cannot be told.
bool Denied(int err) {
    return err == EACCES || err == EPERM;
}

// Whether a path with every link resolved lies inside the drives root (or is the root).
InsideDrivesRoot ResolvedInsideDrivesRoot(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(DrivesRoot().c_str(), buf))
        return Denied(errno) ? InsideDrivesRoot::kDenied : InsideDrivesRoot::kNo;
    const std::string root = buf;
    if (root == "/" || path == root) return InsideDrivesRoot::kYes;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                   path[root.size()] == '/'
               ? InsideDrivesRoot::kYes
               : InsideDrivesRoot::kNo;
}

// Whether a local path, links resolved now, lies inside the drives root; nothing when it does
// not resolve (it is missing, or a folder on the way is being renamed this instant); kDenied when
// a folder on the way may not be searched.
std::optional<InsideDrivesRoot> ResolvedInside(const std::string& localPath) {
    char buf[PATH_MAX];
    if (!::realpath(localPath.c_str(), buf)) {
        if (Denied(errno)) return InsideDrivesRoot::kDenied;
        return std::nullopt;
    }
    return ResolvedInsideDrivesRoot(buf);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InsideDrivesRoot DescriptorInsideDrivesRoot(int fd) {
    constexpr InsideDrivesRoot kNo = InsideDrivesRoot::kNo;
    struct stat root {};
    struct stat here {};
    if (fd < 0 || ::fstat(fd, &here) != 0 || !S_ISDIR(here.st_mode)) return kNo;
    if (::stat(DrivesRoot().c_str(), &root) != 0)
        return Denied(errno) ? InsideDrivesRoot::kDenied : kNo;
    // Up from the folder itself through the kernel's "..", never by a name looked up again: a
    // folder renamed or swapped anywhere inside the drives root meanwhile is still found inside,
    // and a removed one where it last stood (nothing can be made or opened in it any more).
    OwnedFd up;
    for (int level = 0; level < PATH_MAX / 2; ++level) {
        if (SameFile(here, root)) return InsideDrivesRoot::kYes;
        const int parent =
            ::openat(level == 0 ? fd : up.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A folder that this process may not search hides its parent: where it lies cannot be
        // told, and nothing in it can be opened by this process anyway.
        if (parent < 0) return Denied(errno) ? InsideDrivesRoot::kDenied : kNo;
        up.Reset(parent);
        struct stat above {};
        // The top of the file system is its own parent.
        if (::fstat(parent, &above) != 0 || SameFile(above, here)) return kNo;
        here = above;
    }
    return kNo;
}

void RequireInsideDrivesRoot(int fd) {
    switch (DescriptorInsideDrivesRoot(fd)) {
        case InsideDrivesRoot::kYes: return;
        case InsideDrivesRoot::kDenied:
            throw RunError(kErrPermissionDenied, ErrorDescription(kErrPermissionDenied));
        case InsideDrivesRoot::kNo: break;
    }
    throw RunError(kErrBadFileName, ErrorDescription(kErrBadFileName));
}

std::string ResolveWritePath(std::string_view ansi) {
    std::string local = ResolvePath(ansi);
    if (!IsWindowsPath(ansi)) return local;
    const auto refuse = [] { throw RunError(kErrBadFileName, ErrorDescription(kErrBadFileName)); };
    std::string name = local;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    // A folder that does not resolve this instant (missing, or being renamed), or that this
    // process may not search, is the write's to report; the write checks the folder it opens
    // anyway.
    if (ResolvedInside(folder) == InsideDrivesRoot::kNo) refuse();
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link that leads nowhere is refused as one that leads outside; one that leads through
        // a folder this process may not search, as its open would be.
        const auto inside = ResolvedInside(name).value_or(InsideDrivesRoot::kNo);
        if (inside == InsideDrivesRoot::kDenied)
            throw RunError(kErrPermissionDenied, ErrorDescription(kErrPermissionDenied));
        if (inside == InsideDrivesRoot::kNo) refuse();
    }
    return local;
}

std::string FolderOf(const std::string& localPath) {
    const auto slash = localPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : localPath.substr(0, slash);
}

std::string FileNameOf(const std::string& localPath) {
    const auto slash = localPath.rfind('/');
    return slash == std::string::npos ? localPath : localPath.substr(slash + 1);
}

std::string AbsolutePath(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return p;
    std::string cwd = buf;
    return cwd == "/" ? "/" + p : cwd + "/" + p;
}

}  // namespace platform
