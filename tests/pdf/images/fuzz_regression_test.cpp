// Replays every input that once made an image harness fail, through the same entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fuzz/drawing_fuzz_entry.h"
#include "tests/fuzz/image_fuzz_entry.h"

namespace {

namespace fs = std::filesystem;

void Replay(const char* harness, void (*entry)(const std::uint8_t*, std::size_t),
            const char* folder = "regressions") {
    const fs::path dir = fs::path(QORM_SOURCE_DIR) / "tests/fuzz" / folder / harness;
    if (!fs::exists(dir)) return;
    for (const auto& f : fs::directory_iterator(dir)) {
        if (!f.is_regular_file()) continue;
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        SCOPED_TRACE(f.path().string());
        entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

TEST(ImageFuzzRegressions, Readers) {
    Replay("jpeg", &imagefuzz::Jpeg);
    Replay("png", &imagefuzz::Png);
    Replay("tga", &imagefuzz::Tga);
    Replay("bmp", &imagefuzz::Bmp);
    Replay("gif", &imagefuzz::Gif);
}

// The drawing converters' output is checked as the harnesses check it, seeds included.
TEST(ImageFuzzRegressions, DrawingConverters) {
    for (const char* folder : {"regressions", "corpus"}) {
        Replay("eps", &drawingfuzz::Eps, folder);
        Replay("wmf", &drawingfuzz::Wmf, folder);
    }
}

}  // namespace
