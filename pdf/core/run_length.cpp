#include "pdf/core/codecs.h"

namespace dw {

// Runs are cut greedily from the front: two equal bytes always start a repeat run (2 to 128
// bytes), anything else a literal run (1 to 128 bytes); 128 ends the data.
std::string EncodeRunLength(std::string_view data) {
    std::string out;
    out.reserve(data.size() + data.size() / 128 + 2);
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        if (i + 1 < n && data[i] == data[i + 1]) {
            std::size_t run = 2;
            while (run < 128 && i + run < n && data[i + run] == data[i]) ++run;
            out.push_back(static_cast<char>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        std::size_t end = i;
        while (end - i < 128 && end + 1 < n && data[end] != data[end + 1]) ++end;
        // The last byte of the data has no follower to repeat, so it joins an open literal run.
        if (end - i < 128 && end + 1 == n) ++end;
        out.push_back(static_cast<char>(end - i - 1));
        out.append(data.substr(i, end - i));
        i = end;
    }
    out.push_back(static_cast<char>(128));
    return out;
}

}  // namespace dw
