/*
 * Libfuzzer entry that loads each input as the user file and checks that the start's look and the
 * load agree.
 */
#include "tests/fuzz/users_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    usersfuzz::UserFile(data, size);
    return 0;
}
