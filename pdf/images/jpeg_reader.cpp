#include "pdf/images/jpeg_reader.h"

#include <cstdint>

namespace dw {

namespace {

bool IsFrameMarker(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Markers that stand alone, without a length: TEM, the restart markers, SOI and EOI.
bool IsStandalone(std::uint8_t code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD9);
}

// Whether the data from the segment at p runs through a scan to the end-of-image marker: a file
// cut inside its scan data would be passed on to viewers as it is. Inside scan data FF is
// followed only by 00 or a restart marker, so the first FF D9 after the first scan header is
// the end; bytes after it do not matter.
bool Complete(std::string_view bytes, std::size_t p) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t n = bytes.size();
    for (;;) {
        while (p + 1 < n && (at(p) != 0xFF || at(p + 1) == 0xFF)) ++p;
        if (p + 3 >= n) return false;
        const std::uint8_t code = at(p + 1);
        p += 2;
        if (IsStandalone(code)) {
            if (code == 0xD9) return false;
            continue;
        }
        const std::size_t length = std::size_t{at(p)} << 8 | at(p + 1);
        if (length < 2 || length > n - p) return false;
        p += length;
        if (code == 0xDA) return bytes.find("\xFF\xD9", p) != std::string_view::npos;
    }
}

}  // namespace

RasterImage ReadJpeg(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t n = bytes.size();
    // The start-of-image marker and the marker after it; bytes before it are kept in the stream.
    std::size_t p = 0;
    while (p + 2 < n && !(at(p) == 0xFF && at(p + 1) == 0xD8 && at(p + 2) == 0xFF)) ++p;
    if (p + 2 >= n) RefusePicture("no start-of-image marker");
    p += 2;
    bool adobe = false;
    for (;;) {
        // Fill bytes FF FF run up to the marker code.
        while (p + 1 < n && (at(p) != 0xFF || at(p + 1) == 0xFF)) ++p;
        if (p + 1 >= n) RefusePicture("no frame header");
        const std::uint8_t code = at(p + 1);
        p += 2;  // first byte after the marker
        if (IsStandalone(code)) {
            if (code == 0xD9) RefusePicture("no frame header");
            continue;
        }
        if (code == 0xDA) RefusePicture("scan before the frame header");
        if (p + 2 > n) RefusePicture("segment cut short");
        const std::size_t length = std::size_t{at(p)} << 8 | at(p + 1);
        if (length < 2 || length > n - p) RefusePicture("segment cut short");
        if (code == 0xEE && length >= 7 && bytes.substr(p + 2, 5) == std::string_view("Adobe", 5))
            adobe = true;
        if (IsFrameMarker(code)) {
            if (length < 8) RefusePicture("frame header cut short");
            RasterImage img;
            img.Height = static_cast<std::int32_t>(std::uint32_t{at(p + 3)} << 8 | at(p + 4));
            img.Width = static_cast<std::int32_t>(std::uint32_t{at(p + 5)} << 8 | at(p + 6));
            const int components = at(p + 7);
            if (img.Width == 0 || img.Height == 0) RefusePicture("zero size");
            switch (components) {
                case 1: img.ColorSpace = "DeviceGray"; break;
                case 3: img.ColorSpace = "DeviceRGB"; break;
                case 4: img.ColorSpace = "DeviceCMYK"; break;
                default: RefusePicture(std::to_string(components) + " components");
            }
            // An Adobe marker anywhere before the scan says that CMYK samples are stored
            // inverted; it may follow the frame header, so the segments up to the scan are read.
            for (std::size_t q = p + length; !adobe;) {
                while (q + 1 < n && (at(q) != 0xFF || at(q + 1) == 0xFF)) ++q;
                if (q + 3 >= n) break;
                const std::uint8_t c = at(q + 1);
                q += 2;
                if (IsStandalone(c)) {
                    if (c == 0xD9) break;
                    continue;
                }
                if (c == 0xDA) break;
                const std::size_t len = std::size_t{at(q)} << 8 | at(q + 1);
                if (len < 2 || len > n - q) break;
                if (c == 0xEE && len >= 7 && bytes.substr(q + 2, 5) == std::string_view("Adobe", 5))
                    adobe = true;
                q += len;
            }
            if (components == 4 && adobe) img.Decode = "1 0 1 0 1 0 1 0";
            if (!Complete(bytes, p + length)) RefusePicture("no end-of-image marker");
            img.Kind = kImageJpegPng;
            img.Bits = 8;
            img.Filter = "/DCTDecode ";
            img.Samples.assign(bytes);
            return img;
        }
        p += length;
    }
}

}  // namespace dw
