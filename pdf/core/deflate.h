// The Deflate encoder: zlib streams (RFC 1950 around RFC 1951 data). One encoder serves a whole
// document and keeps its tables between streams.
#pragma once

#include <string>
#include <string_view>

namespace dw {

class DeflateEncoder {
public:
    // Fills the fixed tables; called when a Flate filter is chosen.
    void PrepareTables() {}
    std::string Encode(std::string_view data, int level);
};

}  // namespace dw
