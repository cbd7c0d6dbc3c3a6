// Replays the inputs of a fuzz harness through its entry point in the normal test suite: the
// committed seeds, and for a harness that ever failed, the inputs that made it fail. A folder
// that is named must exist and hold inputs: a missing one would pass without replaying anything.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzzreplay {

enum class Regressions { kNone, kReplay };

inline void ReplayFolder(const std::filesystem::path& dir,
                         void (*entry)(const std::uint8_t*, std::size_t)) {
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (!f.is_regular_file()) continue;
        ++replayed;
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        SCOPED_TRACE(f.path().string());
        entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    EXPECT_GT(replayed, 0) << dir << " holds no inputs";
}

inline void Replay(const char* harness, void (*entry)(const std::uint8_t*, std::size_t),
                   Regressions regressions) {
    const std::filesystem::path fuzz = std::filesystem::path(QORM_SOURCE_DIR) / "tests/fuzz";
    ReplayFolder(fuzz / "corpus" / harness, entry);
    if (regressions == Regressions::kReplay) ReplayFolder(fuzz / "regressions" / harness, entry);
}

}  // namespace fuzzreplay
