// The clock and the random source, both fixable so tests can compare whole documents.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The local date and time, or the fixed one.
LocalTime Now();
void FixClock(std::optional<LocalTime> t);

// A random source reseeded from the clock, or from the fixed seed when one is set.
class Random {
public:
    Random() { Reseed(); }
    void Reseed();
    // Uniform in [0, 1).
    double Next();

private:
    std::uint64_t state_ = 0;
};
void FixRandomSeed(std::optional<std::uint64_t> seed);

}  // namespace platform
