// Replays the form-record harness's seeds and every input that once made it fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fuzz/forms_entry.h"

TEST(FormsFuzzRegressions, SeedsAndRegressionsDrawCleanly) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const char* dir : {"tests/fuzz/corpus/forms", "tests/fuzz/regressions/forms"}) {
        const fs::path d = fs::path(QORM_SOURCE_DIR) / dir;
        if (!fs::exists(d)) continue;
        for (const auto& f : fs::directory_iterator(d)) {
            std::ifstream in(f.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            SCOPED_TRACE(f.path().string());
            formsfuzz::FormRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 4);
    // Inputs of no length and of a single byte reach every layout's short-record path.
    formsfuzz::FormRecords(nullptr, 0);
    const std::uint8_t one = '$';
    formsfuzz::FormRecords(&one, 1);
}
