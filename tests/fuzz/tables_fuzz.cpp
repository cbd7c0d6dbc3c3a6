/*
 * Libfuzzer entry that runs each input through the table-file read, cut, join and save checks.
 */
#include "tests/fuzz/tables_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tablesfuzz::TableFile(data, size);
    return 0;
}
