#include "pdf/core/codecs.h"

#include "pdf/core/deflate.h"

namespace dw {

std::string EncodeStages(std::string& data, int filterBits, int level,
                         const std::string& callerFilter, bool pdfA, DeflateEncoder& deflate) {
    std::string list = callerFilter;
    // Empty data is written as it is. "none" asks for the bytes exactly as given, so no stage
    // runs for it either (it marks the metadata stream, which readers expect unfiltered).
    if (data.empty() || callerFilter == "none") return list;
    auto ran = [&list](const char* name) { list.insert(0, name); };
    if (callerFilter.empty()) {
        if (filterBits & kRunLength) {
            data = EncodeRunLength(data);
            ran("/RunLengthDecode ");
        }
        if (filterBits & kFlate) {
            data = deflate.Encode(data, level);
            ran("/FlateDecode ");
        }
        if ((filterBits & kLzw) && !pdfA) {
            data = EncodeLzw(data, level);
            ran("/LZWDecode ");
        }
    }
    if (filterBits & kAscii85) {
        data = EncodeAscii85(data);
        ran("/ASCII85Decode ");
    }
    if (filterBits & kAsciiHex) {
        data = EncodeAsciiHex(data);
        ran("/ASCIIHexDecode ");
    }
    return list;
}

}  // namespace dw
