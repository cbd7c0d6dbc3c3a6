/*
 * Tests password hashing over libsodium's argon2id strings. It checks that a wait handler is told
 * of each hash and verification, that a stored cost above the interactive limits is refused, and
 * that altered or malformed stored strings are refused. TearDown restores the minimal cost so one
 * test's cost setting does not carry into the next.
 */
#include "records/password_hash.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace {

using records::HashCost;
using records::HashPassword;
using records::VerifyPasswordHash;

class PasswordHashTest : public ::testing::Test {
  public:
    void TearDown() override { records::SetHashCost(HashCost::Minimal()); }

    // A hash of the password made at the given cost.
    static std::string HashAt(unsigned long long ops, std::size_t kib, const std::string& pw) {
        // SetHashCost takes passes and memory in bytes, hence kib × 1024.
        records::SetHashCost({ops, kib * 1024});
        auto h = HashPassword(pw);
        EXPECT_TRUE(h.has_value());
        // An empty string keeps the test running after a failed hash; the expectation above has
        // already recorded the failure.
        return h.value_or("");
    }
};

// The handler receives true before and false after each hash. A wrong password is still hashed, so
// each verify adds "()". A stored string refused on its form adds nothing, and a null handler
// silences the calls.
TEST_F(PasswordHashTest, TheWaitHandlerHearsOfEveryHashAndVerification) {
    std::string heard;
    records::SetHashWaitHandler([&heard](bool busy) { heard += busy ? "(" : ")"; });
    const std::string stored = HashPassword("segreto").value();
    EXPECT_EQ(heard, "()");
    EXPECT_TRUE(VerifyPasswordHash(stored, "segreto"));
    EXPECT_FALSE(VerifyPasswordHash(stored, "altro"));
    EXPECT_EQ(heard, "()()()");
    // A refused stored form is not hashed at all: no wait.
    EXPECT_FALSE(VerifyPasswordHash("$argon2id$v=19$m=999999999,t=9,p=1$x$y", "segreto"));
    EXPECT_EQ(heard, "()()()");
    records::SetHashWaitHandler(nullptr);
    HashPassword("segreto");
    EXPECT_EQ(heard, "()()()");
}

// A stored hash is accepted up to libsodium's interactive passes and memory and refused one unit
// beyond either, even though its password is right.
TEST_F(PasswordHashTest, StoredCostIsBoundedByTheInteractiveCost) {
    const unsigned long long maxOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t maxKib = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
    struct Case {
        const char* name;
        unsigned long long ops;
        std::size_t kib;
        bool accepted;
    };
    // Each hash is right for the password: a refusal can only come from its cost.
    const Case cases[] = {
        {"smallest cost", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN / 1024, true},
        {"passes at the limit", maxOps, 8, true},
        {"memory at the limit", 1, maxKib, true},
        {"one pass more", maxOps + 1, 8, false},
        {"one KiB more", 1, maxKib + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string h = HashAt(c.ops, c.kib, "Segreto1");
        EXPECT_EQ(VerifyPasswordHash(h, "Segreto1"), c.accepted);
        // A password differing only in case is always refused.
        EXPECT_FALSE(VerifyPasswordHash(h, "segreto1"));
    }
}

TEST_F(PasswordHashTest, CraftedOrMalformedStoredFormsAreRefused) {
    const std::string good = HashAt(1, 8, "pw");
    ASSERT_TRUE(VerifyPasswordHash(good, "pw"));
    // Everything from the first "$" after "p=", which is the salt and hash part. Each head below
    // is put in front of it, so only the parameters differ from the valid hash.
    const std::string tail = good.substr(good.find("$", good.find("p=")));  // "$salt$hash"
    const char* const heads[] = {
        // 4 GiB: refused before any memory is taken.
        "$argon2id$v=19$m=4194304,t=3,p=1",
        "$argon2id$v=19$m=8,t=1,p=2",
        "$argon2id$v=19$m=8,t=1,p=0",
        "$argon2id$v=19$m=8,t=0,p=1",
        "$argon2id$v=19$m=99999999999999999999999,t=1,p=1",
        "$argon2id$v=19$m=8,t=1",
        "$argon2id$v=19$m=+8,t=1,p=1",
        "$argon2id$v=19$m=8,t=1,p=1,x=1",
        "$argon2id$v=16$m=8,t=1,p=1",
        "$argon2i$v=19$m=8,t=1,p=1",
        "$argon2id$m=8,t=1,p=1",
    };
    // Refused: 4 GiB of memory (4194304 KiB), parallelism other than 1, zero passes, a number that
    // overflows, a missing or extra parameter, a plus sign, version 16, the argon2i variant and a
    // missing version.
    for (const char* head : heads) {
        SCOPED_TRACE(head);
        EXPECT_FALSE(VerifyPasswordHash(head + tail, "pw"));
    }
    EXPECT_FALSE(VerifyPasswordHash("", "pw"));
    // The empty string and a hash missing its last four characters are both refused.
    EXPECT_FALSE(VerifyPasswordHash(good.substr(0, good.size() - 4), "pw"));
}

}  // namespace
