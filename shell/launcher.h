// How the desktop starts the office's other programs. The desktop asks a Launcher; the program
// uses the process launcher, tests a recording one.
#pragma once

#include <string>
#include <vector>

namespace shell {

struct LaunchRequest {
    std::vector<std::string> argv;  // local paths and arguments, never a command line
    std::string workingDir;         // local path; empty keeps the desktop's own
    bool minimized = false;         // started minimised and without the focus
};

class Launcher {
  public:
    virtual ~Launcher() = default;
    // Starts the program without waiting for it. Throws platform::RunError when it cannot start,
    // platform::WorkingFolderError when its working folder cannot be entered.
    virtual void Start(const LaunchRequest& request) = 0;
};

// Starts programs as separate processes from an argument vector (platform::StartDetached).
class ProcessLauncher : public Launcher {
  public:
    void Start(const LaunchRequest& request) override;
};

}  // namespace shell
