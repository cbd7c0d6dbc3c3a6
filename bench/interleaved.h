// Google Benchmark set up for peers timed side by side: repetitions interleaved at random, so a
// change of machine load touches both peers alike. Flags given on the command line come later and
// win.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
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

}  // namespace bench
