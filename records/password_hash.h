// Salted slow password hashes (Argon2id in libsodium's crypto_pwhash_str form). The cost is the
// interactive one unless a test lowers it; verification reads the cost from the stored string and
// refuses one above the interactive cost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace records {

struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
    static HashCost Interactive();
    // The smallest cost the algorithm allows, for tests only.
    static HashCost Minimal();
};

void SetHashCost(const HashCost& cost);

// Told true before and false after each hash and each verification, which take a noticeable
// time at the interactive cost: the desktop shows its wait cursor meanwhile. None by default.
using HashWaitHandler = std::function<void(bool busy)>;
void SetHashWaitHandler(HashWaitHandler handler);
const HashWaitHandler& CurrentHashWaitHandler();

// The stored form of a password; empty when hashing failed (out of memory).
std::optional<std::string> HashPassword(std::string_view password);

// Whether a stored form is one that HashPassword writes (at no more than the interactive cost):
// the algorithm's parameters, then a salt and a hash in base64.
bool IsStoredHash(std::string_view stored);

// Whether the password matches a stored form; false, without hashing, for an empty or malformed
// stored form and for one above the interactive cost (more passes, more memory or more lanes).
bool VerifyPasswordHash(const std::string& stored, std::string_view password);

}  // namespace records
