#include "records/password_hash.h"

#include <sodium.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace records {
namespace {

HashCost& Cost() {
    static HashCost cost = HashCost::Interactive();
    return cost;
}

HashWaitHandler& WaitHandler() {
    static HashWaitHandler handler;
    return handler;
}

// The handler hears of the wait for as long as this lives.
class HashWait {
  public:
    HashWait() {
        if (WaitHandler()) WaitHandler()(true);
    }
    ~HashWait() {
        if (WaitHandler()) WaitHandler()(false);
    }
    HashWait(const HashWait&) = delete;
    HashWait& operator=(const HashWait&) = delete;
};

void InitSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

// Reads "<name>=<digits>" at the front of s and moves past it; at most 10 digits, no sign.
bool TakeNumber(std::string_view& s, std::string_view name, std::uint64_t& value) {
    if (s.substr(0, name.size()) != name || s.size() <= name.size() || s[name.size()] != '=')
        return false;
    s.remove_prefix(name.size() + 1);
    std::size_t digits = 0;
    value = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
        if (++digits > 10) return false;
        value = value * 10 + static_cast<std::uint64_t>(s[digits - 1] - '0');
    }
    if (digits == 0) return false;
    s.remove_prefix(digits);
    return true;
}

bool Take(std::string_view& s, std::string_view text) {
    if (s.substr(0, text.size()) != text) return false;
    s.remove_prefix(text.size());
    return true;
}

// Whether a stored form is the one HashPassword writes, at no more than the interactive cost.
// The verification runs at the cost the stored form names, so a crafted form could otherwise
// make one login take gigabytes and minutes.
bool WithinInteractiveCost(const std::string& stored) {
    std::string_view s = stored;
    std::uint64_t kib = 0, passes = 0, lanes = 0;
    if (!Take(s, "$argon2id$v=19$") || !TakeNumber(s, "m", kib) || !Take(s, ",") ||
        !TakeNumber(s, "t", passes) || !Take(s, ",") || !TakeNumber(s, "p", lanes) ||
        !Take(s, "$"))
        return false;
    const HashCost limit = HashCost::Interactive();
    return lanes == 1 && passes >= 1 && passes <= limit.opsLimit && kib >= 1 &&
           kib <= limit.memLimit / 1024;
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

void SetHashWaitHandler(HashWaitHandler handler) { WaitHandler() = std::move(handler); }

const HashWaitHandler& CurrentHashWaitHandler() { return WaitHandler(); }

std::optional<std::string> HashPassword(std::string_view password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    const HashWait wait;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), Cost().opsLimit,
                              Cost().memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool IsStoredHash(std::string_view stored) {
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    if (!WithinInteractiveCost(std::string(stored))) return false;
    // After the parameters: the salt and the hash in unpadded base64, joined by "$".
    std::string_view rest = stored.substr(stored.rfind(",p=") + 3);
    rest.remove_prefix(rest.find('$') + 1);
    const auto join = rest.find('$');
    if (join == 0 || join == std::string_view::npos || join + 1 == rest.size()) return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!base64 && i != join) return false;
    }
    return true;
}

bool VerifyPasswordHash(const std::string& stored, std::string_view password) {
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    if (!WithinInteractiveCost(stored)) return false;
    InitSodium();
    const HashWait wait;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace records
