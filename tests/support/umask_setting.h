// A umask for the files this process creates while the object lives; the previous one comes back
// when it goes, also when an assertion ends the test early.
#pragma once

#include <sys/stat.h>

namespace testsupport {

class UmaskSetting {
  public:
    explicit UmaskSetting(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskSetting() { ::umask(old_); }
    UmaskSetting(const UmaskSetting&) = delete;
    UmaskSetting& operator=(const UmaskSetting&) = delete;

  private:
    mode_t old_;
};

}  // namespace testsupport
