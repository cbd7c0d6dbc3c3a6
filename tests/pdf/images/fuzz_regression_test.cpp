// Replays the seeds of the image harnesses, and every input that once made one fail, through the
// same entry points.
#include <gtest/gtest.h>

#include "tests/fuzz/drawing_fuzz_entry.h"
#include "tests/fuzz/image_fuzz_entry.h"
#include "tests/support/fuzz_replay.h"

namespace {

using fuzzreplay::Regressions;
using fuzzreplay::Replay;

TEST(ImageFuzzRegressions, Readers) {
    Replay("jpeg", &imagefuzz::Jpeg, Regressions::kNone);
    Replay("png", &imagefuzz::Png, Regressions::kNone);
    Replay("tga", &imagefuzz::Tga, Regressions::kNone);
    Replay("bmp", &imagefuzz::Bmp, Regressions::kNone);
    Replay("gif", &imagefuzz::Gif, Regressions::kNone);
}

// The drawing converters' output is checked as the harnesses check it, seeds included.
TEST(ImageFuzzRegressions, DrawingConverters) {
    Replay("eps", &drawingfuzz::Eps, Regressions::kNone);
    Replay("wmf", &drawingfuzz::Wmf, Regressions::kReplay);
}

}  // namespace
