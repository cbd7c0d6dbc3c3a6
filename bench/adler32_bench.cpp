// Our Adler-32 against libdeflate's (libdeflate_adler32) on the same bytes in one process: a
// small picture's rows, buffers that stay in the caches, and one that does not. Each kernel this
// processor can run (the first is the one Adler32 runs; on x86-64 SSE2 is always among them, so
// its speed can be measured on any machine) is timed against the peer and the portable kernel,
// the order turned every round; the table gives the kernel's and the peer's median throughput,
// the median of the per-round ratios to the portable kernel, and that of the per-round ratios to
// the peer (ours over libdeflate's throughput: above 1, ours is faster), with their spread. With
// --benchmark_filter the same work runs as Google Benchmark cases.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "pdf/core/adler32.h"

namespace {

const std::size_t kSizes[] = {1200, 16 << 10, 256 << 10, 4 << 20, 64 << 20};

const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(64 << 20);
        std::mt19937 rng(1);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        return d;
    }();
    return data;
}

std::uint32_t Peer(const std::uint8_t* p, std::size_t n) {
    return libdeflate_adler32(1, p, n);
}

void BM_Ours(benchmark::State& state) {
    const auto& kernel = dw::Adler32Kernels()[static_cast<std::size_t>(state.range(0))];
    const std::size_t n = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(kernel.sum(Data().data(), n));
    state.SetLabel(kernel.name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_Libdeflate(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Peer(Data().data(), n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void Register() {
    for (std::size_t k = 0; k < dw::Adler32Kernels().size(); ++k)
        for (std::size_t n : kSizes)
            benchmark::RegisterBenchmark("BM_Ours", BM_Ours)
                ->Args({static_cast<std::int64_t>(k), static_cast<std::int64_t>(n)});
    for (std::size_t n : kSizes)
        benchmark::RegisterBenchmark("BM_Libdeflate", BM_Libdeflate)
            ->Arg(static_cast<std::int64_t>(n));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bytes per second of `sum` over the first n bytes, summed until 8 MiB have passed at least.
double Rate(std::uint32_t (*sum)(const std::uint8_t*, std::size_t), std::size_t n) {
    const int repeat = static_cast<int>(std::max<std::size_t>(1, (8u << 20) / n));
    std::uint32_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) sink += sum(Data().data(), n);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(sink);
    return static_cast<double>(n) * repeat / seconds;
}

void PrintTable(int rounds) {
    const std::uint32_t want = Peer(Data().data(), Data().size());
    for (const auto& k : dw::Adler32Kernels())
        if (k.sum(Data().data(), Data().size()) != want) {
            std::fprintf(stderr, "kernel %s disagrees with libdeflate\n", k.name);
            std::exit(1);
        }
    const auto portable = dw::Adler32Kernels().back().sum;
    std::printf("%-9s %10s %12s %12s %10s  %s\n", "kernel", "bytes", "ours MB/s", "peer MB/s",
                "/ portable", "ours / libdeflate (spread), interleaved");
    for (const auto& k : dw::Adler32Kernels())
        for (std::size_t n : kSizes) {
            // Each round times the kernel, the peer and the portable kernel, in an order that
            // turns every round, so a change of load touches all three alike.
            std::vector<double> ours, peer, ratio, gain;
            Rate(k.sum, n);  // warm-up: the bytes into the caches
            Rate(Peer, n);
            Rate(portable, n);
            for (int r = 0; r < rounds; ++r) {
                double rate[3];
                const decltype(portable) sums[3] = {k.sum, Peer, portable};
                for (int i = 0; i < 3; ++i) {
                    const int which = (r + i) % 3;
                    rate[which] = Rate(sums[which], n);
                }
                ours.push_back(rate[0]);
                peer.push_back(rate[1]);
                ratio.push_back(rate[0] / rate[1]);
                gain.push_back(rate[0] / rate[2]);
            }
            const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
            std::printf("%-9s %10zu %12.0f %12.0f %10.2f  %.3f (%.3f-%.3f)\n", k.name, n,
                        Median(ours) / 1e6, Median(peer) / 1e6, Median(gain), Median(ratio), *lo,
                        *hi);
        }
}

}  // namespace

int main(int argc, char** argv) {
    const bench::TableRun run = bench::InitialiseTable(argc, argv, 21);
    if (!run.ok) return 1;
    Data();  // made before any timing
    if (run.filtered) {
        Register();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    PrintTable(run.rounds);
    return 0;
}
