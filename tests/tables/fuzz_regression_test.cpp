// Replays the table-file harness's seeds and every input that once made it fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fuzz/tables_entry.h"

namespace {

TEST(TablesFuzzRegressions, SeedsAndRegressionsReadCleanly) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const char* dir : {"tests/fuzz/corpus/tables", "tests/fuzz/regressions/tables"}) {
        const fs::path d = fs::path(QORM_SOURCE_DIR) / dir;
        if (!fs::exists(d)) continue;
        for (const auto& f : fs::directory_iterator(d)) {
            std::ifstream in(f.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            SCOPED_TRACE(f.path().string());
            tablesfuzz::TableFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::filesystem::remove(tablesfuzz::ScratchPath());
    EXPECT_GE(replayed, 2);
    platform::SetMessageBackend(nullptr);
}

}  // namespace
