/*
 * Gives the local time and a splitmix64 random source, each of which a test can pin: FixClock
 * makes Now return a set time, and FixRandomSeed makes each Reseed made while it is set start from
 * that state. Both pins are function-local statics shared by every caller.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {
namespace {

std::optional<LocalTime>& FixedTime() {
    static std::optional<LocalTime> t;
    return t;
}

std::optional<std::uint64_t>& FixedSeed() {
    static std::optional<std::uint64_t> s;
    return s;
}

}  // namespace

LocalTime Now() {
    if (FixedTime()) return *FixedTime();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void FixClock(std::optional<LocalTime> t) { FixedTime() = t; }
void FixRandomSeed(std::optional<std::uint64_t> seed) { FixedSeed() = seed; }

void Random::Reseed() {
    state_ = FixedSeed() ? *FixedSeed()
                         : static_cast<std::uint64_t>(
                               std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

double Random::Next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits scaled by 2^-53 (9007199254740992 is 2^53) give a double in [0, 1).
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace platform
