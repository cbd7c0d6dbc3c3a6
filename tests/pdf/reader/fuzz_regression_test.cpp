// Replays every input that once made a fuzz harness fail through the same entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fuzz/fuzz_entry.h"

namespace {

namespace fs = std::filesystem;

void Replay(const char* harness, void (*entry)(const std::uint8_t*, std::size_t)) {
    const fs::path dir = fs::path(QORM_SOURCE_DIR) / "tests/fuzz/regressions" / harness;
    if (!fs::exists(dir)) return;
    for (const auto& f : fs::directory_iterator(dir)) {
        if (!f.is_regular_file()) continue;
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        SCOPED_TRACE(f.path().string());
        entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

TEST(FuzzRegressions, Inflate) {
    Replay("inflate", &fuzzentry::Inflate);
}
TEST(FuzzRegressions, GetInfo) {
    Replay("getinfo", &fuzzentry::GetInfo);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, ImportPage) {
    Replay("import", &fuzzentry::ImportPage);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, Graphics) {
    Replay("graphics", &fuzzentry::Graphics);
}

TEST(FuzzRegressions, Draw) {
    Replay("draw", &fuzzentry::Draw);
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(FuzzRegressions, TrueType) {
    Replay("truetype", &fuzzentry::TrueType);
}

}  // namespace
