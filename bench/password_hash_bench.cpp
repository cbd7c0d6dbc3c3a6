// The cost of the user file's password hashes at the interactive cost that the desktop stores:
// one hash, one verification (a login), and the save of one changed password (its two hashes).
// The wait cursor covers each of them; the stored cost is bounded by the interactive one.
#include <benchmark/benchmark.h>

#include "records/password_hash.h"

namespace {

void BM_HashPassword(benchmark::State& state) {
    records::SetHashCost(records::HashCost::Interactive());
    for (auto _ : state) benchmark::DoNotOptimize(records::HashPassword("Nicol\xF2-2026"));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyPassword(benchmark::State& state) {
    records::SetHashCost(records::HashCost::Interactive());
    const std::string stored = records::HashPassword("Nicol\xF2-2026").value();
    for (auto _ : state)
        benchmark::DoNotOptimize(records::VerifyPasswordHash(stored, "NICOL\xD2-2026"));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

// Setting one password stores its hash and the hash of its upper-case form.
void BM_SavePassword(benchmark::State& state) {
    records::SetHashCost(records::HashCost::Interactive());
    for (auto _ : state) {
        benchmark::DoNotOptimize(records::HashPassword("per\xF2"));
        benchmark::DoNotOptimize(records::HashPassword("PER\xD2"));
    }
}
BENCHMARK(BM_SavePassword)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
