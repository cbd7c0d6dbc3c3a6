/*
 * Decodes an uncompressed or run-length true-colour TGA into 8-bit RGB samples, with the bottom
 * row first. The header is checked, and the picture's size is bounded by the pixel limit and by
 * the bytes that remain, before the sample buffer is allocated. Pixels are then read in file order
 * (blue, green, red, then alpha) into that buffer. Finally the buffer is flipped vertically and
 * horizontally as the descriptor demands.
 */
#include "pdf/images/tga_reader.h"

#include <algorithm>
#include <cstdint>

namespace dw {

RasterImage ReadTga(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 18) RefusePicture("header cut short");
    const int type = at(2);
    if (type != 2 && type != 10) RefusePicture("image type " + std::to_string(type));
    const int depth = at(16), descriptor = at(17);
    if (depth != 24 && depth != 32) RefusePicture(std::to_string(depth) + "-bit pixels");
    const int alphaBits = descriptor & 0x0F;
    if (depth == 32 && alphaBits != 0 && alphaBits != 8)
        RefusePicture(std::to_string(alphaBits) + " alpha bits");
    const bool alpha = depth == 32 && alphaBits == 8;
    const bool rightToLeft = descriptor & 0x10, topFirst = descriptor & 0x20;
    // Width and height are little-endian 16-bit fields at offsets 12 and 14, so each is at most
    // 65535 and their product fits in 64 bits.
    const std::int64_t width = at(12) | at(13) << 8, height = at(14) | at(15) << 8;
    if (width == 0 || height == 0) RefusePicture("zero size");
    const std::int64_t pixels = width * height;
    if (pixels > kMaxImagePixels) RefusePicture("picture too large");

    // The pixels follow the image ID and the colour map, whose entries they do not use.
    std::uint64_t p = 18 + std::uint64_t{at(0)};
    if (at(1) != 0) {
        // The colour-map length is a little-endian count at offset 5, and its entry width in bits
        // is at offset 7. Entries round up to whole bytes, so 256 entries of 24 bits skip 768
        // bytes.
        const std::uint64_t entries = at(5) | at(6) << 8, entryBits = at(7);
        p += entries * ((entryBits + 7) / 8);
    }
    const std::uint64_t size = bytes.size();
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(depth) / 8;
    // Example of the run-length bound below: 10 bytes left of 24-bit pixels allow (10 + 3) / 4 = 3
    // packets of at most 128 pixels, 384 in all, so a 400-pixel picture is refused before
    // allocation.
    const std::uint64_t left = p < size ? size - p : 0;
    // A run-length packet takes at least a header and one pixel for up to 128 pixels, so the
    // data bounds the picture before anything is allocated.
    if (type == 2 ? left / pixelBytes < static_cast<std::uint64_t>(pixels)
                  : (left + pixelBytes) / (pixelBytes + 1) * 128 < static_cast<std::uint64_t>(pixels))
        RefusePicture("pixel data cut short");

    RasterImage img;
    img.Width = static_cast<std::int32_t>(width);
    img.Height = static_cast<std::int32_t>(height);
    img.Kind = kImageTga;
    img.Bits = 8;
    img.ColorSpace = "DeviceRGB";
    // The buffer is zero-filled at full size up front, and both decoding loops below either store
    // every pixel or throw.
    img.Samples.assign(static_cast<std::size_t>(pixels) * 3, '\0');
    char* out = img.Samples.data();

    std::uint8_t r = 0, g = 0, b = 0;
    const auto readPixel = [&] {
        // Every pixel read checks the bytes that remain, because the bound above only limits
        // run-length data roughly.
        if (size - p < pixelBytes) RefusePicture("pixel data cut short");
        const std::size_t q = static_cast<std::size_t>(p);
        b = at(q);
        g = at(q + 1);
        r = at(q + 2);
        // A zero alpha byte sets the mask to this pixel's colour as min/max pairs, replacing any
        // earlier key; partial alpha values are not looked at.
        if (alpha && at(q + 3) == 0)
            img.Mask = std::to_string(r) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                       std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(b) + " ";
        p += pixelBytes;
    };
    const auto store = [&](std::int64_t i) {
        out[3 * i] = static_cast<char>(r);
        out[3 * i + 1] = static_cast<char>(g);
        out[3 * i + 2] = static_cast<char>(b);
    };
    if (type == 2) {
        for (std::int64_t i = 0; i < pixels; ++i) {
            readPixel();
            store(i);
        }
    } else {
        // A packet may run across rows, but not past the picture: data that do are damaged,
        // and refused as data cut short are.
        for (std::int64_t i = 0; i < pixels;) {
            if (p >= size) RefusePicture("pixel data cut short");
            const int header = at(static_cast<std::size_t>(p++));
            // The low seven bits hold the count minus one: header 0x85 repeats one pixel 6 times,
            // while 0x05 is followed by 6 literal pixels.
            const std::int64_t count = (header & 0x7F) + 1;
            if (count > pixels - i) RefusePicture("run-length packet past the end of the picture");
            if (header & 0x80) {
                readPixel();
                for (std::int64_t k = 0; k < count; ++k) store(i++);
            } else {
                for (std::int64_t k = 0; k < count; ++k) {
                    readPixel();
                    store(i++);
                }
            }
        }
    }

    // Bottom row first, left to right, whatever order the file used.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    // Swapping row y with row height-1-y over half the rows flips the picture; the middle row of
    // an odd height stays put.
    if (topFirst)
        for (std::int64_t y = 0; y < height / 2; ++y)
            std::swap_ranges(out + y * row, out + (y + 1) * row, out + (height - 1 - y) * row);
    // Each row is mirrored in place by swapping 3-byte pixels from both ends inward.
    if (rightToLeft)
        for (std::int64_t y = 0; y < height; ++y)
            for (std::int64_t x = 0; x < width / 2; ++x)
                std::swap_ranges(out + y * row + 3 * x, out + y * row + 3 * x + 3,
                                 out + y * row + 3 * (width - 1 - x));
    return img;
}

}  // namespace dw
