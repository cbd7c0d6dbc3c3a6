// A test that needs something the setup script installs (an oracle, a font, a locale) skips on a
// developer's machine that lacks it, but fails under CI (CI set), where its absence is a fault.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define QORM_SKIP_UNLESS_CI(reason)                                                \
    do {                                                                           \
        if (std::getenv("CI") && *std::getenv("CI")) {                             \
            FAIL() << "missing under CI, where the setup installs it: " << reason; \
        }                                                                          \
        GTEST_SKIP() << reason;                                                    \
    } while (0)
