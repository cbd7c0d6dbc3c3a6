/*
 * Checks dw::Rc4Cipher against fixed keystream vectors, against a plain byte-at-a-time reference
 * over several chunk sizes, in place and after copying, and for refusing an empty key. The cipher
 * keeps its state between Process calls, so splitting the input any way must give the same output
 * as one call.
 */
#include "pdf/core/rc4.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/core/text_utils.h"
#include "platform/error.h"

namespace {

// Turns a hex string into raw bytes for keys and expected output.
std::string Bytes(std::string_view hex) {
    auto v = dw::HexToBytes(hex);
    return std::string(v.begin(), v.end());
}

// The keystream's first 32 bytes for the keys of RFC 6229 (zeros in, keystream out), and the
// classic short examples.
TEST(Rc4, PublishedVectors) {
    struct Case {
        std::string key, plain, cipherHex;
    };
    // Each entry holds a key, an input, and the expected output in hex.
    const Case cases[] = {
        {Bytes("0102030405"), std::string(32, '\0'),
         "B2396305F03DC027CCC3524A0A1118A86982944F18FC82D589C403A47A0D0919"},
        {Bytes("0102030405060708090A0B0C0D0E0F10"), std::string(32, '\0'),
         "9AC7CC9A609D1EF7B2932899CDE41B975248C4959014126A6E8A84F11D1A9E1C"},
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const Case& c : cases) {
        dw::Rc4Cipher cipher(c.key);
        // A new cipher per case means no keystream carries over from one case to the next.
        EXPECT_EQ(cipher.Process(c.plain), Bytes(c.cipherHex)) << c.cipherHex;
    }
}

// The simplest form of the algorithm, to check the word-at-a-time path and its tails.
std::string ReferenceRc4(const std::string& key, const std::string& data) {
    // The key schedule repeats the key cyclically over exactly 256 steps, so key bytes past the
    // 256th are never read.
    unsigned char s[256];
    for (int k = 0; k < 256; ++k) s[k] = static_cast<unsigned char>(k);
    for (int k = 0, j = 0; k < 256; ++k) {
        j = (j + s[k] + static_cast<unsigned char>(key[k % key.size()])) & 255;
        std::swap(s[k], s[j]);
    }
    std::string out = data;
    // Output is produced one byte at a time: each data byte is XORed with the next keystream byte.
    for (std::size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) & 255]);
    }
    return out;
}

TEST(Rc4, ChunkedCallsContinueTheKeystream) {
    std::string data(1000, '\0');
    // Varying, mostly non-zero bytes make any keystream offset error visible.
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>(k * 31 + 7);
    const std::string key(300, 'k');  // longer than 256: the excess takes no part
    const std::string expected = ReferenceRc4(key, data);
    // The sizes 1, 3, 7 and 9 leave remainders against 8, while 8, 64 and 1000 split evenly, so
    // both full words and tails are covered.
    for (std::size_t chunk : {1, 3, 7, 8, 9, 64, 1000}) {
        dw::Rc4Cipher cipher(key);
        std::string got;
        for (std::size_t at = 0; at < data.size(); at += chunk)
            got += cipher.Process(std::string_view(data).substr(at, chunk));
        EXPECT_EQ(got, expected) << "chunk " << chunk;
    }
    // In place, and a copy restarts where its original stood.
    dw::Rc4Cipher original(key);
    // The copy is taken before the original runs, so it holds the fresh key state.
    dw::Rc4Cipher copy = original;
    std::string buf = data;
    auto* p = reinterpret_cast<unsigned char*>(buf.data());
    // Using the same pointer as source and destination checks processing in place.
    original.Process(p, p, buf.size());
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(copy.Process(data), expected);
}

TEST(Rc4, EmptyKeyIsRefused) {
    dw::Rc4Cipher cipher;
    try {
        // SetKey must throw RunError with kErrInvalidCall, and reaching the next line fails the
        // test.
        cipher.SetKey("");
        FAIL() << "no error";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrInvalidCall);
    }
}

}  // namespace
