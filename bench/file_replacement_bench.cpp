// The cost of a whole-file save as the desktop makes it: a table rewritten under its lock, with
// the table and its lock file already there (every save after the first), and a first save that
// makes the lock file and the table. Each save syncs its new file, so the disk sets most of the
// time; the system calls per save are counted apart (strace -c over the fixed number of saves each runs).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_replacement.h"
#include "platform/settings.h"

namespace {

// A private folder under the temporary folder, removed with what it holds.
class Folder {
  public:
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qorm-save-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Rewrites the file with what it holds.
bool Save(const std::string& path,
          platform::Confinement confinement = platform::Confinement::kNone) {
    platform::FileReplacement writer(path, 0666, {}, confinement);
    return writer.Rewrite(std::int64_t{1} << 26, [&](const platform::TargetContent& now) {
        writer.Append(now.bytes);
        return true;
    });
}

// A table of the size given (bytes), shared by group, saved again and again.
void BM_TableSave(benchmark::State& state) {
    Folder folder;
    const std::string table = folder.path() + "/banca.dat";
    std::ofstream(table, std::ios::binary)
        << std::string(static_cast<std::size_t>(state.range(0)), 'x');
    ::chmod(table.c_str(), 0664);
    Save(table);  // the lock file is there from now on
    for (auto _ : state)
        if (!Save(table)) state.SkipWithError("not saved");
}
BENCHMARK(BM_TableSave)
    ->Arg(4 << 10)
    ->Arg(256 << 10)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same, as the desktop saves its tables: confined to the drives root, the table four folders
// down (c/wqorm/tabcom).
void BM_ConfinedTableSave(benchmark::State& state) {
    Folder folder;
    const std::filesystem::path tabcom = std::filesystem::path(folder.path()) / "c/wqorm/tabcom";
    std::filesystem::create_directories(tabcom);
    ::setenv("QORM_DRIVES", folder.path().c_str(), 1);
    platform::Settings::Reload();
    const std::string table = (tabcom / "banca.dat").string();
    std::ofstream(table, std::ios::binary)
        << std::string(static_cast<std::size_t>(state.range(0)), 'x');
    ::chmod(table.c_str(), 0664);
    Save(table, platform::Confinement::kDrivesRoot);
    for (auto _ : state)
        if (!Save(table, platform::Confinement::kDrivesRoot)) state.SkipWithError("not saved");
    ::unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
}
BENCHMARK(BM_ConfinedTableSave)
    ->Arg(4 << 10)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The first save of a table: no lock file yet, nor the table.
void BM_FirstSave(benchmark::State& state) {
    Folder folder;
    const std::string table = folder.path() + "/banca.dat";
    const std::string lock = folder.path() + "/.banca.dat.lock";
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(table.c_str());
        ::unlink(lock.c_str());
        state.ResumeTiming();
        if (!Save(table)) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_FirstSave)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
