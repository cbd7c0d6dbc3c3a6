// Helpers for tests that write whole documents and read them back with the oracles.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"
#include "platform/clock.h"

#include "tests/support/run_command.h"

namespace doctest {

// Exposes the internals that the tests inspect.
class TestDocwright : public Docwright {
  public:
    using Docwright::AppendContent;
    using Docwright::BuildXmpMetadata;
    using Docwright::CloseObj;
    using Docwright::comp_;
    using Docwright::content_;
    using Docwright::FieldWidget;
    using Docwright::FormObject;
    using Docwright::geo_;
    using Docwright::info_;
    using Docwright::inter_;
    using Docwright::LayerEntry;
    using Docwright::NamedDestination;
    using Docwright::NewObj;
    using Docwright::out_;
    using Docwright::outline_;
    using Docwright::pages_;
    using Docwright::res_;
    using Docwright::sec_;
    using Docwright::WriteLine;
    using Docwright::WriteOutlines;
    using Docwright::WriteStream;
    using Docwright::WriteStreamObject;
    const std::string& ResourcePrefixForTest() const { return ResourcePrefix; }
    // What the open document holds so far (it lives under a temporary name until EndDoc).
    std::string WrittenSoFar() {
        out_.File.Flush();
        std::ifstream in(out_.File.TemporaryPath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A fresh folder per test, removed afterwards; the clock and the random seed fixed.
class DocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::FixClock(platform::LocalTime{2024, 8, 15, 9, 5, 3});
        platform::FixRandomSeed(42);
        // Unique per run: the same test may run in another checkout at the same time.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have "/" in their names: one folder, not a tree left behind.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        std::string tmpl =
            (std::filesystem::temp_directory_path() / ("dwdoc_" + name + "_XXXXXX")).string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        platform::FixClock(std::nullopt);
        platform::FixRandomSeed(std::nullopt);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line (oracles only), returns its standard output; *status gets the exit
// code.
inline std::string RunTool(const std::string& command, int* status = nullptr) {
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    if (status) *status = r.status;
    return r.output;
}

// qpdf --check without errors or warnings.
inline ::testing::AssertionResult QpdfClean(const std::string& path) {
    int status = 0;
    const std::string out = RunTool("qpdf --check '" + path + "' 2>&1", &status);
    if (status == 0 && out.find("WARNING") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf status " << status << ":\n" << out;
}

inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace doctest
