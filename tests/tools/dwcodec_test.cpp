/*
 * Checks the dwcodec command-line tool by running it through a shell and comparing what it prints
 * with reference tools or published vectors. MD5 digests are compared with openssl's over a fixed
 * string suite, RC4 output is hex-dumped with xxd and matched against known key, plaintext and
 * cipher triples, and inflate must undo zlib-flate at three compression levels. Every input goes
 * to a per-process temporary folder that is deleted when the test program exits. The tests expect
 * exit status 2 for bad arguments and 1 for corrupt compressed data.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

using Output = testsupport::CommandResult;
using testsupport::RunCommand;

// The test's folder, removed when the test program ends.
const fs::path& TempDir() {
    // The function-local static is built on the first call, and its destructor runs at program
    // exit, so all tests share one folder whose process-id suffix keeps parallel runs apart.
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("qorm-dwcodec-" + std::to_string(getpid()));
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

fs::path WriteTemp(const std::string& name, const std::string& data) {
    const fs::path& dir = TempDir();
    // TempDir only names the folder, so each write makes sure it exists; a repeated name, like
    // "rc4" below, overwrites the earlier file.
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << data;
    return dir / name;
}

const std::string kTool = std::string(QORM_BIN_DIR) + "/dwcodec";

}  // namespace

TEST(Dwcodec, Md5EqualsOpensslOnTheRfcSuite) {
    const char* suite[] = {"", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                           ("1234567890123456789012345678901234567890123456789012345678901234567890"
                            "1234567890")};
    int i = 0;
    for (const char* s : suite) {
        auto f = WriteTemp("md5-" + std::to_string(i++), s);
        Output ours = RunCommand(kTool + " md5 < '" + f.string() + "'");
        // cut keeps only the digest field of openssl's -r output, so the tool must print the bare
        // hex digest with the same line ending.
        Output ref = RunCommand("openssl md5 -r < '" + f.string() + "' | cut -d' ' -f1");
        EXPECT_EQ(ours.status, 0);
        EXPECT_EQ(ours.output, ref.output) << s;
    }
}

TEST(Dwcodec, Rc4PublishedVectorsAndKeyChecks) {
    struct Case {
        const char *key, *plain, *cipherHex;
    } cases[] = {{"4B6579", "Plaintext", "bbf316e8d940af0ad3"},
                 {"57696B69", "pedia", "1021bf0420"},
                 {"536563726574", "Attack at dawn", "45a01f645fc35b383552544b9bf5"}};
    for (const auto& c : cases) {
        auto f = WriteTemp("rc4", c.plain);
        // Each ciphertext here is short enough for one line of xxd -p, hence the single trailing
        // newline expected.
        Output o = RunCommand(kTool + " rc4 -k " + c.key + " < '" + f.string() + "' | xxd -p");
        EXPECT_EQ(o.output, std::string(c.cipherHex) + "\n") << c.key;
    }
    // A missing key, a key with an odd number of hex digits and a key passed to md5 are all
    // argument errors.
    EXPECT_EQ(RunCommand(kTool + " rc4 < /dev/null 2>/dev/null").status, 2);
    EXPECT_EQ(RunCommand(kTool + " rc4 -k 4B6 < /dev/null 2>/dev/null").status, 2);
    EXPECT_EQ(RunCommand(kTool + " md5 -k 00 < /dev/null 2>/dev/null").status, 2);
}

TEST(Dwcodec, InflateEqualsZlibFlateAndRefusesBadData) {
    // A fixed seed makes the inputs the same on every run: repetitive text that compresses well
    // and random bytes that barely compress.
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "BT /F1 9 Tf " + std::to_string(rng() % 1000) + " Td ET\r";
    std::string random(70000, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    int i = 0;
    // zlib-flate writes nothing at all for empty input, so the empty stream is checked below.
    for (const std::string& data : {std::string("x"), text, random}) {
        auto f = WriteTemp("in-" + std::to_string(i++), data);
        for (const char* level : {"1", "6", "9"}) {
            const std::string z = f.string() + ".z";
            ASSERT_EQ(RunCommand("zlib-flate -compress=" + std::string(level) + " < '" + f.string() +
                               "' > '" + z + "'")
                          .status,
                      0);
            Output ours = RunCommand(kTool + " inflate < '" + z + "'");
            EXPECT_EQ(ours.status, 0);
            EXPECT_EQ(ours.output, data) << "level " << level << " size " << data.size();
        }
    }
    // A complete zlib stream of empty input, which must decode to nothing and succeed.
    auto empty = WriteTemp("empty.z", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    Output none = RunCommand(kTool + " inflate < '" + empty.string() + "'");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "");
    // A valid header followed by undecodable data must fail with status 1.
    auto bad = WriteTemp("bad", "\x78\x9c\xff\xff\xff");
    EXPECT_EQ(RunCommand(kTool + " inflate < '" + bad.string() + "' 2>/dev/null").status, 1);
}
