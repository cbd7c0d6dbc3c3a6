// The main of the window tests: one QApplication on the offscreen platform for all tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <optional>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Without a runtime folder Qt makes runtime-<user> in the temporary folder and leaves it.
    std::optional<testsupport::TempDir> runtime;
    if (!getenv("XDG_RUNTIME_DIR")) {
        runtime.emplace("qt-runtime");
        setenv("XDG_RUNTIME_DIR", runtime->str().c_str(), 1);
    }
    int rc;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Quivane");
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
