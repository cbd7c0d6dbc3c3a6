/*
 * Checks that a new Docwright starts with no error and reports its version string.
 */
#include <gtest/gtest.h>

#include "pdf/core/docwright.h"
TEST(Smoke, NewObject) {
    Docwright d;
    EXPECT_EQ(d.ErrNumber(), 0);
    EXPECT_EQ(d.Version(), "2017.1a");
}
