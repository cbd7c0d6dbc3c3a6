// Writing documents of empty pages: the time per page should stay the same from 1k to 10k pages
// (linear time), and the peak resident set should not grow with the page count (the page content
// goes to the file at each EndPage; only the small page records stay).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/core/docwright.h"

namespace {

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The resident set before any document is written.
const long kBaselineRssKb = PeakRssKb();

void BM_EmptyPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pages_bench_" + std::to_string(getpid()) + ".pdf"))
                                 .string();
    for (auto _ : state) {
        Docwright d;
        d.BeginDoc(path);
        for (int i = 0; i < pages; ++i) {
            d.BeginPage();
            d.EndPage();
        }
        d.EndDoc();
        benchmark::DoNotOptimize(d.FileSize());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["us_per_page"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pages,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    state.counters["rss_bytes_per_page"] =
        static_cast<double>(PeakRssKb() - kBaselineRssKb) * 1024.0 / pages;
}

BENCHMARK(BM_EmptyPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
