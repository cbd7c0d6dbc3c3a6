// Google Benchmark set up for peers timed side by side: repetitions interleaved at random, so a
// change of machine load touches both peers alike. Flags given on the command line come later and
// win.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// False when the command line holds a flag the library does not know (it has said which).
inline bool InitialiseInterleaved(int argc, char** argv, int repetitions) {
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string times = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::vector<char*> args{argv[0], interleave.data(), times.data()};
    for (int k = 1; k < argc; ++k) args.push_back(argv[k]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// For a benchmark that prints its own table of rounds, each round every contender once: takes
// --rounds=N off the command line and hands the rest to the library.
struct TableRun {
    int rounds;
    bool filtered;  // --benchmark_filter was given: run the library's cases, not the table
    bool ok;        // false when the command line holds a flag the library does not know
};

inline TableRun InitialiseTable(int argc, char** argv, int rounds) {
    TableRun run{rounds, false, true};
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--rounds=")) {
            run.rounds = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        run.filtered = run.filtered || arg.starts_with("--benchmark_filter=");
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    run.ok = !benchmark::ReportUnrecognizedArguments(count, args.data());
    return run;
}

}  // namespace bench
