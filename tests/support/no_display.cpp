// Linked into the printers' test programs. A printer shows its failure lines in boxes too when it
// sees a display and no terminal on its standard error, which a test's printer never has; so
// every printer a test starts, in its own process or in the test's, runs without a display,
// whatever the session that started the test has. The one test that wants boxes names its own
// display to its printer.
#include <stdlib.h>

namespace {

[[maybe_unused]] const bool kNoDisplay = [] {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}();

}  // namespace
