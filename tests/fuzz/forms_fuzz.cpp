/*
 * Feeds each libFuzzer input to the form-record harness, which aborts whenever a printer draws
 * wrongly.
 */
#include "tests/fuzz/forms_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    formsfuzz::FormRecords(data, size);
    return 0;
}
