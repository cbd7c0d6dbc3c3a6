/*
 * Checks dw::Md5 three ways: against fixed pairs of input text and expected digest, against the
 * openssl command on pseudo-random data whose lengths fall on both sides of the 64-byte block and
 * padding limits, and that an input of kMd5MaxInput bytes is refused with a RunError carrying
 * kErrOverflow. Hex turns the raw digest into lowercase hex text, so that both comparisons are
 * made on strings.
 */
#include "pdf/core/md5.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace {

// Each byte becomes two lowercase hex digits, high nibble first: byte 0xA7 gives digits[10] = 'a',
// then digits[7] = '7'. Reading the bytes as unsigned char keeps values above 127 from becoming
// negative indexes.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // On failure the input is printed in quotes, so the empty input shows as "".
    for (const Case& c : cases) EXPECT_EQ(Hex(dw::Md5(c.input)), c.digest) << '"' << c.input << '"';
}

// Lengths around the padding boundaries (55/56 bytes fit one final block or need two) and bytes
// of every value, compared with the openssl command.
TEST(Md5, AgreesWithOpenSslAtBlockBoundaries) {
    const testsupport::TempDir dir("md5");
    // A fixed seed gives the same data on every run, so any failure can be reproduced.
    std::uint32_t x = 7;
    for (std::size_t len : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 70000}) {
        std::string data(len, '\0');
        for (auto& c : data) {
            // One linear congruential step, wrapping modulo 2^32 in unsigned arithmetic. Only the
            // top byte is kept because the low bits of such a generator repeat with short periods.
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        const auto file = dir / ("in" + std::to_string(len));
        std::ofstream(file, std::ios::binary) << data;
        const std::string cmd = "openssl md5 -r '" + file.string() + "'";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 256> line{};
        ASSERT_NE(std::fgets(line.data(), line.size(), pipe), nullptr);
        ASSERT_EQ(pclose(pipe), 0);
        // Only the first 32 characters are compared, because with -r the hex digest comes before
        // the file name.
        EXPECT_EQ(Hex(dw::Md5(data)), std::string(line.data(), 32)) << "length " << len;
    }
}

TEST(Md5, RefusesInputsTooLongForItsLengthField) {
    // The length is exactly kMd5MaxInput, and it must be refused, so the accepted range stops
    // below that value.
    const std::string huge(dw::kMd5MaxInput, 'a');
    try {
        dw::Md5(huge);
        FAIL() << "no error";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrOverflow);
    }
}

}  // namespace
