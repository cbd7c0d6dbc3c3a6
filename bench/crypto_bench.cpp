// Our MD5 and RC4 against OpenSSL's on 64 KB blocks; after the run prints, for each codec, our
// throughput as a fraction of OpenSSL's, with the spread over the repetitions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "pdf/core/md5.h"
#include "pdf/core/rc4.h"

namespace {

// The block size every case processes per iteration and reports as bytes processed.
constexpr std::size_t kBlock = 64 * 1024;

// Built once from a linear congruential generator with a fixed seed. Each byte is the state's top
// eight bits.
const std::string& Block() {
    static const std::string data = [] {
        std::string d(kBlock, '\0');
        std::uint32_t x = 12345;
        for (auto& c : d) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return d;
    }();
    return data;
}

// The same 16-byte key for both RC4 implementations.
const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_Md5_Ours(benchmark::State& state) {
    const std::string& d = Block();
    for (auto _ : state) benchmark::DoNotOptimize(dw::Md5(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

void BM_Md5_OpenSSL(benchmark::State& state) {
    const std::string& d = Block();
    unsigned char out[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5(reinterpret_cast<const unsigned char*>(d.data()), d.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

void BM_Rc4_Ours(benchmark::State& state) {
    const std::string& d = Block();
    std::string out(kBlock, '\0');
    // The cipher is made once outside the loop, so each iteration continues the keystream.
    // OpenSSL's RC4_KEY below also advances across calls, so both sides do the same work.
    dw::Rc4Cipher cipher(std::string_view(reinterpret_cast<const char*>(kKey), sizeof kKey));
    for (auto _ : state) {
        cipher.Process(reinterpret_cast<const unsigned char*>(d.data()),
                       reinterpret_cast<unsigned char*>(out.data()), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

void BM_Rc4_OpenSSL(benchmark::State& state) {
    const std::string& d = Block();
    std::string out(kBlock, '\0');
    RC4_KEY key;
    RC4_set_key(&key, sizeof kKey, kKey);
    for (auto _ : state) {
        RC4(&key, kBlock, reinterpret_cast<const unsigned char*>(d.data()),
            reinterpret_cast<unsigned char*>(out.data()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

BENCHMARK(BM_Md5_Ours);
BENCHMARK(BM_Md5_OpenSSL);
BENCHMARK(BM_Rc4_Ours);
BENCHMARK(BM_Rc4_OpenSSL);

// Prints as the console reporter does and keeps each repetition's bytes per second.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps only per-repetition runs, skipping aggregates such as mean and median. Rates are kept
    // per benchmark name in the order reported, so the k-th entries of two names are the k-th
    // repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_[r.benchmark_name()].push_back(it->second.value);
        }
    }
    // Our rate over the peer's: the median, and the spread, of the ratios of the repetitions
    // taken in turn (the k-th of ours over the k-th of the peer's).
    void PrintRatio(const char* codec, const std::string& ours, const std::string& peer) const {
        // Prints nothing if either benchmark has no rates, as when a filter left it out.
        auto a = rates_.find(ours), b = rates_.find(peer);
        if (a == rates_.end() || b == rates_.end()) return;
        // Pairs only as many repetitions as the shorter list has.
        const std::size_t n = std::min(a->second.size(), b->second.size());
        if (n == 0) return;
        std::vector<double> ratio;
        // For example, 410 MB/s for ours over 400 MB/s for OpenSSL gives 1.025.
        for (std::size_t k = 0; k < n; ++k) ratio.push_back(a->second[k] / b->second[k]);
        std::sort(ratio.begin(), ratio.end());
        std::printf("%s: ours %.1f MB/s, OpenSSL %.1f MB/s, ratio %.3f (%.3f-%.3f over %zu)\n",
                    codec, Median(a->second) / 1e6, Median(b->second) / 1e6, Median(ratio),
                    ratio.front(), ratio.back(), n);
    }

  private:
    // Median of a sorted copy; with an even count it averages the middle two, so {1, 3, 5, 7}
    // gives 4.
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitialiseInterleaved(argc, argv, 15)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The rates are gathered while the benchmarks run, so these calls must follow
    // RunSpecifiedBenchmarks.
    reporter.PrintRatio("MD5", "BM_Md5_Ours", "BM_Md5_OpenSSL");
    reporter.PrintRatio("RC4", "BM_Rc4_Ours", "BM_Rc4_OpenSSL");
    benchmark::Shutdown();
    return 0;
}
