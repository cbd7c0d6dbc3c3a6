// The main of the window tests: one QApplication on the offscreen platform for all tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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
    // The offscreen screen is the smallest an office desk has, 1024x768, where Qt's own is
    // 800x600. QORM_TEST_SCREEN ("800x600") sets another, for a test that runs tests again on
    // each screen of a table: a second screen would not do, as this platform makes every window
    // on the first screen, and Qt sizes a message box by the screen its window was made on.
    std::optional<testsupport::TempDir> screen;
    if (std::string_view(getenv("QT_QPA_PLATFORM")) == "offscreen") {
        int width = 1024, height = 768;
        if (const char* size = getenv("QORM_TEST_SCREEN"))
            if (std::sscanf(size, "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "QORM_TEST_SCREEN is not WIDTHxHEIGHT: %s\n", size);
                return 2;
            }
        screen.emplace("qt-screen");
        const std::string config = screen->str() + "/screen.json";
        std::ofstream(config) << R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": )"
                              << width << R"(, "height": )" << height
                              << R"(, "logicalDpi": 96}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
    int rc;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Quivane");
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
