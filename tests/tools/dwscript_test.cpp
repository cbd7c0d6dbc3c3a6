/*
 * Runs dwscript end to end on short scripts and checks what it prints, its exit status and the
 * start of the PDF it writes. RunScript writes the script into a folder, runs the binary from
 * there with the script on standard input and standard error merged into the output, and returns
 * the status and output together. TempDir hands each test the same per-process folder, emptied on
 * every call and removed when the program ends. The error tests show that a failing line is
 * reported, the script carries on, and the exit status becomes 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

using ScriptRun = testsupport::CommandResult;

ScriptRun RunScript(const fs::path& dir, const std::string& script, const std::string& opts = {}) {
    const fs::path in = dir / "script.dws";
    std::ofstream(in) << script;
    // opts goes before the redirection so it reaches dwscript as arguments. The script's path is
    // quoted because the temporary folder may contain spaces.
    const std::string cmd = "cd '" + dir.string() + "' && '" + QORM_BIN_DIR + "/dwscript' " + opts +
                            " < '" + in.string() + "' 2>&1";
    return testsupport::RunCommand(cmd);
}

fs::path TempDir() {
    // One folder for the test program, emptied for each test and removed when the program ends.
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("qorm-dwscript-" + std::to_string(getpid()));
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } folder;
    const fs::path& d = folder.path;
    // Emptying the folder on each call keeps a test from seeing files written by the test before
    // it.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace

TEST(Dwscript, BeginDocWritesTheHeaderAndPrintsResults) {
    auto dir = TempDir();
    ScriptRun r = RunScript(dir, "BeginDoc t.pdf\n? ErrNumber\n? Version\nEndDoc\n");
    EXPECT_EQ(r.status, 0);
    // BeginDoc prints the file name, ErrNumber prints 0 and Version prints the library's version.
    EXPECT_EQ(r.output, "t.pdf\n0\n2017.1a\n");
    std::ifstream f(dir / "t.pdf", std::ios::binary);
    std::string head(15, '\0');
    f.read(head.data(), 15);
    // The 15 bytes are the 9 of "%PDF-1.3\n", then "%", four 0xFF bytes and a newline.
    EXPECT_EQ(head, "%PDF-1.3\n%\xFF\xFF\xFF\xFF\n");
    std::string l1, l2, l3;
    f.seekg(0);
    std::getline(f, l1);
    std::getline(f, l2);
    std::getline(f, l3);
    EXPECT_EQ(l3, "% Docwright Library 2017.1a");
}

TEST(Dwscript, QuotedArgumentsAndErrors) {
    auto dir = TempDir();
    // A quoted argument keeps its space, and the error source of the failed BeginDoc is printed.
    // An unknown method and an unclosed quote are each reported.
    ScriptRun r = RunScript(dir,
                      "BeginDoc \"no such dir/a b.pdf\"\n? ErrSource\nNoSuchMethod 1\n"
                      "BeginDoc \"unclosed\n");
    // Status 1 shows the errors were counted, while the output shows the later lines still ran.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no such dir/a b.pdf\nDocwright.BeginDoc\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("unknown method NoSuchMethod"), std::string::npos);
    EXPECT_NE(r.output.find("unclosed quote"), std::string::npos);
}

TEST(Dwscript, APropertyThatRaisesPrintsItsErrorAndTheScriptGoesOn) {
    // A scale factor of 0 makes every position a division by zero.
    auto dir = TempDir();
    // Reading GetX fails with error 11 and is reported with its script line, 3. The next line, "?
    // Version", still prints.
    ScriptRun r = RunScript(dir, "BeginDoc t.pdf\nSetScale 255 0\n? GetX\n? Version\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("dwscript: line 3: error 11: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("2017.1a\n"), std::string::npos) << r.output;
}
