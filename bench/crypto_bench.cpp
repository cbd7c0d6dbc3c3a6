// Our MD5 and RC4 against OpenSSL's on 64 KB blocks; after the run prints, for each codec, our
// throughput as a fraction of OpenSSL's.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/md5.h"
#include "pdf/core/rc4.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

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

// Prints as the console reporter does and keeps each run's bytes per second.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
        }
    }
    // Compares the medians of the repetitions where there are some.
    void PrintRatio(const char* codec, const std::string& ours, const std::string& peer) const {
        auto a = rates_.find(ours + "_median"), b = rates_.find(peer + "_median");
        if (a == rates_.end() || b == rates_.end()) a = rates_.find(ours), b = rates_.find(peer);
        if (a == rates_.end() || b == rates_.end() || b->second <= 0) return;
        std::printf("%s: ours %.1f MB/s, OpenSSL %.1f MB/s, ratio %.3f\n", codec, a->second / 1e6,
                    b->second / 1e6, a->second / b->second);
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved at random, so a change of machine load touches both peers alike;
    // flags given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=9";
    args.push_back(interleave);
    args.push_back(repetitions);
    for (int k = 1; k < argc; ++k) args.push_back(argv[k]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MD5", "BM_Md5_Ours", "BM_Md5_OpenSSL");
    reporter.PrintRatio("RC4", "BM_Rc4_Ours", "BM_Rc4_OpenSSL");
    benchmark::Shutdown();
    return 0;
}
