// Replays the seeds of the engine's fuzz harnesses, and every input that once made one fail,
// through the same entry points.
#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_entry.h"
#include "tests/support/fuzz_replay.h"

namespace {

using fuzzreplay::Regressions;
using fuzzreplay::Replay;

TEST(FuzzRegressions, Inflate) {
    Replay("inflate", &fuzzentry::Inflate, Regressions::kReplay);
}
TEST(FuzzRegressions, GetInfo) {
    Replay("getinfo", &fuzzentry::GetInfo, Regressions::kReplay);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, ImportPage) {
    Replay("import", &fuzzentry::ImportPage, Regressions::kReplay);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, Graphics) {
    Replay("graphics", &fuzzentry::Graphics, Regressions::kNone);
}

TEST(FuzzRegressions, Draw) {
    Replay("draw", &fuzzentry::Draw, Regressions::kReplay);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, TrueType) {
    Replay("truetype", &fuzzentry::TrueType, Regressions::kNone);
}

}  // namespace
