#include "pdf/images/png_reader.h"

#include <algorithm>
#include <cstdint>

#include "pdf/core/adler32.h"
#include "pdf/reader/inflate.h"

namespace dw {

namespace {

std::uint32_t Be32(std::string_view b, std::size_t p) {
    return std::uint32_t{static_cast<std::uint8_t>(b[p])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(b[p + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(b[p + 2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(b[p + 3])};
}

// Room past the rows that image data may decode to: as much again as the rows, and at least
// this much for small pictures.
constexpr std::uint64_t kSurplusFloor = std::uint64_t{64} << 10;

// The image data must be what a viewer can decode into the picture the header describes: a
// zlib stream (Deflate, a window of at most 32 KB, no preset dictionary, a sound header check)
// that fills every row, each row led by a known filter type, and whose Adler-32 matches.
// Anything else would be placed and shown garbled or not at all. Data that go on past the rows
// are placed as stored: viewers stop once the rows are full. Their surplus is decoded too, for
// the check value covers it, but only within a bound set by the picture's size, so a small
// header cannot make the check decode without end.
void CheckImageData(std::string_view zlib, std::uint32_t height, std::uint64_t rowBytes) {
    if (zlib.size() < 2) RefusePicture("image data cut short");
    const unsigned cmf = static_cast<std::uint8_t>(zlib[0]),
                   flg = static_cast<std::uint8_t>(zlib[1]);
    if ((cmf & 0x0F) != 8)
        RefusePicture("image data: compression method " + std::to_string(cmf & 0x0F) +
                      ", not Deflate");
    if ((cmf >> 4) > 7)
        RefusePicture("image data: window of 2^" + std::to_string((cmf >> 4) + 8) +
                      " bytes, over 32 KB");
    if ((cmf * 256 + flg) % 31 != 0) RefusePicture("image data: bad zlib header check");
    if (flg & 0x20) RefusePicture("image data: preset dictionary");

    const std::uint64_t expected = std::uint64_t{height} * (rowBytes + 1);
    const std::uint64_t surplus = std::max(expected, kSurplusFloor);
    std::string rows;
    std::size_t used = 0;
    const InflateStatus st =
        Inflate(zlib.substr(2), rows, static_cast<std::size_t>(expected + surplus),
                static_cast<std::size_t>(expected), &used);
    if (st == InflateStatus::OutputLimit)
        RefusePicture("image data overfills the rows by more than " + std::to_string(surplus) +
                      " bytes");
    if (st != InflateStatus::Ok)
        RefusePicture(st == InflateStatus::Truncated
                          ? std::string("image data cut short")
                          : std::string("image data: ") + InflateStatusText(st));
    if (rows.size() < expected) RefusePicture("image data ends before the last row");
    for (std::uint64_t r = 0; r < height; ++r) {
        const unsigned type = static_cast<std::uint8_t>(rows[r * (rowBytes + 1)]);
        if (type > 4)
            RefusePicture("image data: row " + std::to_string(r + 1) + " has filter type " +
                          std::to_string(type));
    }
    // The check value closes the stream: a stream that stops without one, or with another
    // value, does not hold the rows it was made from. Bytes after it are left alone, as
    // viewers leave them.
    const std::uint32_t sum =
        Adler32(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size());
    const std::size_t at = 2 + used;
    if (zlib.size() < at + 4 || Be32(zlib, at) != sum)
        RefusePicture("image data: Adler-32 check value wrong or missing");
}

}  // namespace

RasterImage ReadPng(std::string_view bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 33 || bytes.substr(0, 8) != kSignature) RefusePicture("not a PNG file");
    if (bytes.substr(12, 4) != "IHDR" || Be32(bytes, 8) < 13) RefusePicture("no header chunk");
    const std::uint32_t width = Be32(bytes, 16), height = Be32(bytes, 20);
    const int depth = at(24), colorType = at(25);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        RefusePicture("bad size");
    if (std::uint64_t{width} * height > static_cast<std::uint64_t>(kMaxImagePixels))
        RefusePicture("picture too large");
    if (at(26) != 0 || at(27) != 0) RefusePicture("unknown compression or filter method");
    if (at(28) != 0) RefusePicture("interlaced");
    if (depth > 8) RefusePicture(std::to_string(depth) + "-bit samples");
    const bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    RasterImage img;
    img.Width = static_cast<std::int32_t>(width);
    img.Height = static_cast<std::int32_t>(height);
    img.Kind = kImageJpegPng;
    img.Bits = static_cast<std::uint8_t>(depth);
    img.Filter = "/FlateDecode";
    switch (colorType) {
        case 0:
            if (!depthOk) RefusePicture("bad bit depth");
            img.ColorSpace = "DeviceGray";
            img.PredictorColors = 1;
            break;
        case 2:
            if (depth != 8) RefusePicture("bad bit depth");
            img.ColorSpace = "DeviceRGB";
            img.PredictorColors = 3;
            break;
        case 3:
            if (!depthOk) RefusePicture("bad bit depth");
            img.PredictorColors = 1;
            break;
        case 4:
        case 6: RefusePicture("alpha channel");
        default: RefusePicture("unknown colour type");
    }

    std::string palette;
    bool sawPalette = false, sawData = false;
    std::uint64_t p = 33;
    const std::uint64_t size = bytes.size();
    while (p + 8 <= size) {
        const std::uint64_t n = Be32(bytes, static_cast<std::size_t>(p));
        const std::string_view type = bytes.substr(static_cast<std::size_t>(p) + 4, 4);
        p += 8;
        if (type == "IEND") break;
        if (n > size - p) RefusePicture("chunk runs past the end of the data");
        const std::string_view data = bytes.substr(static_cast<std::size_t>(p),
                                                   static_cast<std::size_t>(n));
        if (type == "PLTE") {
            // Only a palette image uses its palette; others may carry a suggested one.
            if (colorType == 3) {
                if (n % 3 != 0 || n == 0 || n > 768) RefusePicture("bad palette");
                palette.assign(data);
                sawPalette = true;
            }
        } else if (type == "tRNS") {
            if (colorType == 3) {
                // The first fully transparent entry becomes the colour key; partial alpha is
                // ignored, since only colour keys are written.
                for (std::size_t i = 0; i < data.size(); ++i)
                    if (data[i] == '\0') {
                        img.Mask = std::to_string(i) + " " + std::to_string(i);
                        break;
                    }
            } else {
                const std::size_t samples = colorType == 0 ? 1 : 3;
                if (data.size() >= samples * 2) {
                    img.Mask.clear();
                    for (std::size_t i = 0; i < samples; ++i) {
                        const std::string v =
                            std::to_string(static_cast<std::uint8_t>(data[2 * i + 1]));
                        img.Mask += v + " " + v + " ";
                    }
                }
            }
        } else if (type == "IDAT") {
            img.Samples.append(data);
            sawData = true;
        }
        p += n + 4;  // data and CRC
    }
    if (colorType == 3) {
        if (!sawPalette) RefusePicture("palette image without a palette");
        img.Palette = std::move(palette);
        img.PaletteEntries = static_cast<std::int32_t>(img.Palette.size() / 3);
    }
    if (!sawData) RefusePicture("no image data");
    const std::uint64_t rowBytes =
        (std::uint64_t{width} * static_cast<std::uint64_t>(img.PredictorColors) *
             static_cast<std::uint64_t>(depth) + 7) / 8;
    CheckImageData(img.Samples, height, rowBytes);
    return img;
}

}  // namespace dw
