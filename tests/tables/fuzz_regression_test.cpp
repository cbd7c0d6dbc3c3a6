// Replays the table-file harness's seeds through its entry point.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/messages.h"
#include "tests/fuzz/tables_entry.h"
#include "tests/support/fuzz_replay.h"

namespace {

TEST(TablesFuzzRegressions, SeedsReadCleanly) {
    fuzzreplay::Replay("tables", &tablesfuzz::TableFile, fuzzreplay::Regressions::kNone);
    std::filesystem::remove(tablesfuzz::ScratchPath());
    platform::SetMessageBackend(nullptr);
}

}  // namespace
