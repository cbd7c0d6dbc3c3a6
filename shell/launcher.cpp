#include "shell/launcher.h"

#include "platform/process.h"

namespace shell {

void ProcessLauncher::Start(const LaunchRequest& request) {
    // A desktop session has no "start minimised" for a process it does not own; the flag is
    // kept for the record and the program opens as it likes.
    platform::StartDetached(request.argv, request.workingDir);
}

}  // namespace shell
