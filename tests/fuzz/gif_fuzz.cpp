/*
 * Libfuzzer entry that passes each input to the GIF reader check, with the frame chosen by the
 * input's last byte.
 */
#include "tests/fuzz/image_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    imagefuzz::Gif(data, size);
    return 0;
}
