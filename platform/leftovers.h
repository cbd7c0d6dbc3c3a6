// Temporary files that a killed writer leaves behind. Every writer names its temporary file with
// its process id ("<prefix><pid>-<rest><suffix>"); a later run of the program removes those whose
// process no longer exists, and leaves those of a live process (or of another machine's
// process that happens to share its number) alone.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether a process with this id exists on this machine (one of another user counts).
bool ProcessExists(long pid);

// Removes the regular files of folder named prefix + pid + "-" + anything + suffix whose process
// no longer exists and on which nobody holds a lock. Failures are ignored: a leftover that cannot
// be removed stays, as it would have without this.
void RemoveLeftoversOfEndedProcesses(const std::string& folder, std::string_view prefix,
                                     std::string_view suffix);
// The same in the folder open at a descriptor (which stays open).
void RemoveLeftoversOfEndedProcessesAt(int folderFd, std::string_view prefix,
                                       std::string_view suffix);

// Removes the regular files of the folder open at a descriptor named prefix + pid + "-" +
// anything + suffix on which nobody holds a lock, whatever process id they carry: for files
// whose writer holds a lock on each from its creation until it is done with it, so that one
// nobody holds was left by a writer that has ended, in whichever PID namespace it ran (where the
// remover runs, its process id may name nobody, or another process). A file this process may not
// open, and so not lock, stays. heldFd, when given, is a file this process holds exclusively (a
// writer's lock file): nobody else holds it, so a leftover that is a second name of it goes too.
void RemoveUnlockedLeftoversAt(int folderFd, std::string_view prefix, std::string_view suffix,
                               int heldFd = -1);

}  // namespace platform
