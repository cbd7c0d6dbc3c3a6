#include <gtest/gtest.h>

#include "tests/support/ci_skip.h"
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The committed width tables and code-page maps must be what the generator makes from the
// installed fonts; the generator answers 77 when the fonts are not installed.
TEST(GeneratedMetricTables, MatchTheGenerator) {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) QORM_SKIP_UNLESS_CI("python3 not found");
    const std::string command =
        std::string("python3 '") + QORM_SOURCE_DIR + "/tools/gen_metrics.py' --check";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) QORM_SKIP_UNLESS_CI("metric-compatible fonts not installed");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run tools/gen_metrics.py and commit its output";
}

}  // namespace
