// What mapping a Windows path costs when its name is not on disk as written: a folder of n
// files (n from 100 to 10,000) searched for a name whose letter case differs. Exact names are
// found without reading the folder; the others read every entry (the best match is chosen
// among all of them), so their time grows with the folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/paths.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

// A drives root with folders of n files each: "c/d<n>/cedolino<i>.pdf" and, last, one file
// whose name holds an accented letter.
class Drives {
  public:
    Drives() {
        setenv("QORM_DRIVES", root_.c_str(), 1);
        platform::Settings::Reload();
    }
    ~Drives() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void Fill(std::int64_t n) {
        if (filled_[n]) return;
        const fs::path dir = root_ / "c" / ("d" + std::to_string(n));
        fs::create_directories(dir);
        for (std::int64_t i = 0; i < n; ++i) Touch(dir / ("cedolino" + std::to_string(i) + ".pdf"));
        Touch(dir / "Societ\xC3\xA0.dat");
        filled_[n] = true;
    }

  private:
    static void Touch(const fs::path& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0644)); }
    fs::path root_ = fs::temp_directory_path() / ("paths_bench_" + std::to_string(getpid()));
    std::map<std::int64_t, bool> filled_;
};

Drives& TheDrives() {
    static Drives drives;
    return drives;
}

void Map(benchmark::State& state, const std::string& name) {
    TheDrives().Fill(state.range(0));
    const std::string path = "C:\\d" + std::to_string(state.range(0)) + "\\" + name;
    for (auto _ : state) benchmark::DoNotOptimize(platform::MapWindowsPath(path));
    state.SetComplexityN(state.range(0));
}

// Found as written: one access, the folder never read.
void BM_ExactName(benchmark::State& s) {
    Map(s, "cedolino7.pdf");
}
// Other ASCII letter case.
void BM_AsciiCase(benchmark::State& s) {
    Map(s, "CEDOLINO7.PDF");
}
// Upper case by the code page: "SOCIETÀ.DAT" for "Società.dat".
void BM_CodePageCase(benchmark::State& s) {
    Map(s, "SOCIET\xC0.DAT");
}
// Not there at all: every entry compared.
void BM_Missing(benchmark::State& s) {
    Map(s, "MANCANTE.PDF");
}

}  // namespace

BENCHMARK(BM_ExactName)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK(BM_AsciiCase)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK(BM_CodePageCase)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK(BM_Missing)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

BENCHMARK_MAIN();
