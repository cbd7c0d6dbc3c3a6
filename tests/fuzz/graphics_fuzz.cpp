/*
 * Libfuzzer entry that hands each input to fuzzentry::Graphics and always returns 0.
 */
#include "tests/fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzentry::Graphics(data, size);
    return 0;
}
