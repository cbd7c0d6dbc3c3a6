// The most memory resident at once while a piece of work runs, as the kernel counts the process:
// heap and mapped pages alike. The high-water mark restarts when the object is made
// (/proc/self/clear_refs), so only the process's own pages are touched.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

// AddressSanitizer keeps a byte of shadow memory for every eight the program uses, and writing
// pages makes their shadow resident as well.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kShadowPerByte = 1.0 / 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double kShadowPerByte = 1.0 / 8;
#else
inline constexpr double kShadowPerByte = 0;
#endif
#else
inline constexpr double kShadowPerByte = 0;
#endif

// A field of /proc/self/status given in kB ("VmRSS:", "VmHWM:"), in bytes; 0 when absent.
inline std::size_t ProcStatusBytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name))
            return static_cast<std::size_t>(std::strtoull(line.c_str() + 6, nullptr, 10)) << 10;
    return 0;
}

// The resident peak above what was resident when the object was made.
class ResidentPeak {
  public:
    ResidentPeak() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        restarted_ = static_cast<bool>(clear);
        base_ = ProcStatusBytes("VmRSS:");
    }
    // Whether the high-water mark could be restarted: without it Bytes() means nothing.
    bool Restarted() const { return restarted_; }
    std::size_t Bytes() const {
        const std::size_t high = ProcStatusBytes("VmHWM:");
        return high > base_ ? high - base_ : 0;
    }

  private:
    std::size_t base_ = 0;
    bool restarted_ = false;
};

}  // namespace testsupport
