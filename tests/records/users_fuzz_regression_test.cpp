// Replays the user-file harness's seeds through its entry point.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/messages.h"
#include "platform/settings.h"
#include "tests/fuzz/users_entry.h"
#include "tests/support/fuzz_replay.h"

namespace {

// This test does not use RecordsEnv, so the cleanup it would give is done by hand: the folder four
// parent_path steps above the harness's user file is removed, then the backend, both variables and
// the settings are reset.
TEST(UsersFuzzRegressions, SeedsLoadCleanly) {
    fuzzreplay::Replay("users", &usersfuzz::UserFile, fuzzreplay::Regressions::kNone);
    std::filesystem::remove_all(
        std::filesystem::path(usersfuzz::UserFilePath()).parent_path().parent_path().parent_path()
            .parent_path());
    platform::SetMessageBackend(nullptr);
    unsetenv("QORM_DRIVES");
    unsetenv("QORM_SETTINGS");
    platform::Settings::Reload();
}

}  // namespace
