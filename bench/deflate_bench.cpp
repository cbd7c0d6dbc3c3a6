// Our Deflate encoder against zlib's compress2 on page-sized content streams and on 10 MB.
// Each pair of benchmarks reports bytes out; the last lines print our time and size relative to
// zlib level 6 for the same input.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/deflate.h"

namespace {

// Page content as the form printers draw it: text placed at varying positions, rules, boxes.
std::string ContentStream(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    static const char* kTexts[] = {"ROSSI MARIO", "Imponibile INPS", "Retribuzione lorda",
                                   "Trattenute",  "Netto in busta",  "Matricola",
                                   "Qualifica"};
    while (s.size() < size) {
        const double x = 28.35 + rng() % 5000 / 10.0, y = 40 + rng() % 7600 / 10.0;
        switch (rng() % 4) {
            case 0:
            case 1:
                std::snprintf(line, sizeof line, "BT /F%u %u Tf %.3f %.3f Td (%s) Tj ET\n",
                              static_cast<unsigned>(rng() % 3 + 1),
                              static_cast<unsigned>(rng() % 4 + 8), x, y, kTexts[rng() % 7]);
                break;
            case 2:
                std::snprintf(line, sizeof line, "BT /F1 9 Tf %.3f %.3f Td (%lu,%02lu) Tj ET\n", x,
                              y, static_cast<unsigned long>(rng() % 100000),
                              static_cast<unsigned long>(rng() % 100));
                break;
            default:
                std::snprintf(line, sizeof line, "0.5 w %.3f %.3f m %.3f %.3f l S\n", x, y,
                              x + rng() % 200, y);
        }
        s += line;
    }
    s.resize(size);
    return s;
}

constexpr int kPages = 64;
constexpr std::size_t kPageSize = 3000;

const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kPages; ++i) v.push_back(ContentStream(kPageSize, 100 + i));
        return v;
    }();
    return pages;
}

const std::string& Large() {
    static const std::string large = [] {
        std::string s = ContentStream(10u << 20, 7);
        // A tenth of noise, as embedded images and fonts bring.
        std::mt19937 rng(8);
        for (std::size_t i = 0; i < s.size(); i += 4096)
            if (rng() % 10 == 0)
                for (std::size_t k = i; k < i + 4096 && k < s.size(); ++k)
                    s[k] = static_cast<char>(rng());
        return s;
    }();
    return large;
}

std::size_t OursOnce(dw::DeflateEncoder& e, const std::string& in, int level) {
    return e.Encode(in, level).size();
}

std::size_t ZlibOnce(const std::string& in, int level) {
    uLongf size = compressBound(in.size());
    static std::vector<Bytef> out;
    out.resize(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(in.data()), in.size(), level);
    return size;
}

void BM_OursPages(benchmark::State& state) {
    dw::DeflateEncoder e;
    e.PrepareTables();
    const int level = static_cast<int>(state.range(0));
    std::size_t out = 0;
    for (auto _ : state) {
        out = 0;
        for (const auto& p : Pages()) out += OursOnce(e, p, level);
    }
    state.SetBytesProcessed(state.iterations() * kPages * kPageSize);
    state.counters["bytes_out"] = static_cast<double>(out);
}

void BM_ZlibPages(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::size_t out = 0;
    for (auto _ : state) {
        out = 0;
        for (const auto& p : Pages()) out += ZlibOnce(p, level);
    }
    state.SetBytesProcessed(state.iterations() * kPages * kPageSize);
    state.counters["bytes_out"] = static_cast<double>(out);
}

void BM_OursLarge(benchmark::State& state) {
    dw::DeflateEncoder e;
    e.PrepareTables();
    const int level = static_cast<int>(state.range(0));
    std::size_t out = 0;
    for (auto _ : state) out = OursOnce(e, Large(), level);
    state.SetBytesProcessed(state.iterations() * Large().size());
    state.counters["bytes_out"] = static_cast<double>(out);
}

void BM_ZlibLarge(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::size_t out = 0;
    for (auto _ : state) out = ZlibOnce(Large(), level);
    state.SetBytesProcessed(state.iterations() * Large().size());
    state.counters["bytes_out"] = static_cast<double>(out);
}

BENCHMARK(BM_OursPages)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibPages)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursLarge)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLarge)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Time per call, measured back to back in interleaved rounds so both see the same machine load.
template <class F>
double SecondsPerRound(F f, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void PrintRatios() {
    dw::DeflateEncoder e;
    e.PrepareTables();
    std::size_t oursBytes = 0, zlibBytes = 0;
    double ours = 1e9, zlib = 1e9;
    for (int trial = 0; trial < 5; ++trial) {
        ours = std::min(ours, SecondsPerRound(
                                  [&] {
                                      oursBytes = 0;
                                      for (const auto& p : Pages()) oursBytes += OursOnce(e, p, 5);
                                  },
                                  20));
        zlib = std::min(zlib, SecondsPerRound(
                                  [&] {
                                      zlibBytes = 0;
                                      for (const auto& p : Pages()) zlibBytes += ZlibOnce(p, 6);
                                  },
                                  20));
    }
    std::printf(
        "page streams (%zu bytes): ours level 5 %.1f us, zlib level 6 %.1f us per stream; "
        "time ratio %.3f, size ratio %.4f\n",
        kPageSize, ours / kPages * 1e6, zlib / kPages * 1e6, ours / zlib,
        static_cast<double>(oursBytes) / zlibBytes);
    const double oursLarge = SecondsPerRound([&] { oursBytes = OursOnce(e, Large(), 5); }, 1);
    const double zlibLarge = SecondsPerRound([&] { zlibBytes = ZlibOnce(Large(), 6); }, 1);
    std::printf(
        "10 MB: ours level 5 %.0f ms, zlib level 6 %.0f ms; time ratio %.3f, size ratio %.4f\n",
        oursLarge * 1e3, zlibLarge * 1e3, oursLarge / zlibLarge,
        static_cast<double>(oursBytes) / zlibBytes);
}

}  // namespace

int main(int argc, char** argv) {
    // compress2 allocates about 270 KB per call; keep that on a warm heap instead of fresh mmaps
    // and trimmed pages, so zlib is measured at its best and runs compare alike.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
