#include "records/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace records {
namespace {

HashCost& Cost() {
    static HashCost cost = HashCost::Interactive();
    return cost;
}

void InitSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

HashCost HashCost::Interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::Minimal() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void SetHashCost(const HashCost& cost) {
    Cost() = cost;
}

std::optional<std::string> HashPassword(std::string_view password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), Cost().opsLimit,
                              Cost().memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool VerifyPasswordHash(const std::string& stored, std::string_view password) {
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    InitSodium();
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace records
