// Starting programs: always from an argument vector, never through a shell, never waiting.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// A start refused because its working folder could not be entered, before the program was
// looked for: kErrPathNotFound for a folder that does not exist, else the failure's own number.
class WorkingFolderError : public RunError {
  public:
    using RunError::RunError;
};

// Starts argv[0] (searched on PATH when it has no '/') with the given arguments and returns
// without waiting; the child is reaped. Throws RunError when the program cannot be started.
void StartDetached(const std::vector<std::string>& argv);
// The same, with workingDir (a local path) as the program's current folder; a folder that cannot
// be entered throws WorkingFolderError.
void StartDetached(const std::vector<std::string>& argv, const std::string& workingDir);

// The viewer command: QORM_VIEWER or setting "viewer", else "xdg-open". "none" means no viewer.
std::string ViewerCommand();

// Opens a local file with the viewer, its absolute path as the one argument. Returns false when
// the viewer is "none". Throws RunError when the viewer cannot be started.
bool OpenWithViewer(const std::string& localPath);

}  // namespace platform
