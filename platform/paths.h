// Windows paths on Linux. "X:\dir\file" maps to <drives root>/x/dir/file; "\dir\file" is on drive
// C. Existing components are matched whatever their letter case, repeated separators collapse,
// and a path that would leave its drive is refused. Paths come in the ANSI code page and leave as
// UTF-8 file-system paths.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The drives root: setting "drives_root" (QORM_DRIVES), else $XDG_DATA_HOME/qorm/drives.
std::string DrivesRoot();

// True for "X:\...", "X:/..." and "X:" (a drive path) and for "\..." (the current drive).
bool IsWindowsPath(std::string_view path);

// A path as the desktop's own boxes name it: a Windows path in small letters, the one form in
// which they write every drive path ("c:\wqorm\user.dat", "c:\wqorm\tabcom\banca.dat"),
// whatever case the data path was typed in; a local path as it is.
std::string ShownPath(std::string_view ansiPath);

// Maps a Windows path to the local file system. Throws RunError (kErrBadFileName) for a path that
// leaves its drive or holds a NUL. A trailing separator is kept.
std::string MapWindowsPath(std::string_view ansiPath);

// A path as the suite gives it, always ANSI text: Windows paths are mapped, a local path is
// converted to UTF-8 (a path of the machine's is handed in as Utf8ToAnsiExact makes it, or, when
// it may hold any letter, as ProgramDir() may, through a descriptor: "/proc/self/fd/<n>/name").
// Throws RunError (kErrBadFileName) for a NUL.
std::string ResolvePath(std::string_view ansiPath);

// The program's own folder (setting "program_dir", else the executable's folder), without a
// trailing separator, as a local UTF-8 path.
std::string ProgramDir();

// The folder of the running executable, whatever program_dir says; "." when it cannot be told.
std::string ExecutableDir();

// The folder of a local path, without a trailing separator: "." for a bare name, "/" for a name
// in the root.
std::string FolderOf(const std::string& localPath);

// The last component of a local path, what follows its last separator: the path itself for a
// bare name, "" for a path that ends in a separator.
std::string FileNameOf(const std::string& localPath);

// The absolute form of a local path (relative to the current folder); no symlinks resolved.
std::string AbsolutePath(const std::string& localPath);

// Whether a folder lies inside the drives root: yes; no; or it cannot be told, because this
// process may not search a folder on the way up (one it could not open anything in either: a
// folder of a group it is not in, 2770, say).
enum class InsideDrivesRoot { kYes, kNo, kDenied };

// Whether the folder open at a descriptor (O_PATH will do) is the drives root or lies inside it,
// as the folder stands now, whatever path led to it: decided by walking up from the folder
// itself, so a folder renamed or swapped within the drives root stays inside, and one removed
// since it was opened counts where it last stood. kNo for a descriptor that is no folder; kDenied
// when the walk meets a folder this process may not search, or the drives root is out of its
// reach.
InsideDrivesRoot DescriptorInsideDrivesRoot(int fd);

// Throws RunError unless the folder open at a descriptor lies inside the drives root: "Bad file
// name" when it lies outside, "Permission denied" when that cannot be told (kDenied), as the open
// of a file in it would be refused.
void RequireInsideDrivesRoot(int fd);

// A path as the suite gives it, for writing: ResolvePath, and for a Windows path the same
// confinement that reads have. Throws RunError "Bad file name" when the file's folder (symlinks
// followed) lies outside the drives root, or when the name is a symlink that leads outside it or
// nowhere (a dangling link would create its file wherever it points); "Permission denied" for a
// symlink that leads through a folder this process may not search, as its open would be. A
// missing folder, or one this process may not search, is left to the write, which reports it.
std::string ResolveWritePath(std::string_view ansiPath);

}  // namespace platform
