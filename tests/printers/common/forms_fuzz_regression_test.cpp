// Replays the form-record harness's seeds through its entry point.
#include <gtest/gtest.h>

#include "tests/fuzz/forms_entry.h"
#include "tests/support/fuzz_replay.h"

TEST(FormsFuzzRegressions, SeedsDrawCleanly) {
    fuzzreplay::Replay("forms", &formsfuzz::FormRecords, fuzzreplay::Regressions::kNone);
    // Inputs of no length and of a single byte reach every layout's short-record path.
    formsfuzz::FormRecords(nullptr, 0);
    const std::uint8_t one = '$';
    formsfuzz::FormRecords(&one, 1);
}
