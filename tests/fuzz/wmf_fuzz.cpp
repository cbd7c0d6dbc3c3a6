/*
 * Libfuzzer entry that hands each input to drawingfuzz::Wmf and always returns 0.
 */
#include "tests/fuzz/drawing_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    drawingfuzz::Wmf(data, size);
    return 0;
}
