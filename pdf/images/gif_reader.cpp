#include "pdf/images/gif_reader.h"

#include <algorithm>
#include <array>
#include <vector>

namespace dw {

namespace {

// The bit depth a table of 2^(size + 1) entries is widened to.
int WidenedDepth(int size) {
    const int b = size + 1;
    return b == 1 ? 1 : b == 2 ? 2 : b <= 4 ? 4 : 8;
}

// LZW codes of a GIF image, least significant bit first, with its prefix and suffix tables.
// Writes the indexes it decodes through `put` and stops at the end code, at the end of the
// data, or at a code that is not yet defined.
template <typename Put>
void DecodeLzw(std::string_view data, int minCodeSize, Put&& put) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::array<std::uint16_t, 4096> prefix{};
    std::array<std::uint8_t, 4096> suffix{}, first{};
    std::array<std::uint8_t, 4097> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    int size = minCodeSize + 1, next = clear + 2, previous = -1;
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t p = 0;
    for (;;) {
        while (bits < size && p < data.size()) {
            buffer |= std::uint32_t{static_cast<std::uint8_t>(data[p++])} << bits;
            bits += 8;
        }
        if (bits < size) return;
        const int code = static_cast<int>(buffer & ((1u << size) - 1));
        buffer >>= size;
        bits -= size;
        if (code == clear) {
            size = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return;
        if (previous < 0) {
            if (code >= clear) return;  // the first code after a clear must be an index
            put(static_cast<std::uint8_t>(code));
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) return;
        // The new entry: the previous sequence and the first index of this one (of the
        // previous one itself when the code is the entry being made).
        const std::uint8_t head = code < next ? first[static_cast<std::size_t>(code)]
                                              : first[static_cast<std::size_t>(previous)];
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
            suffix[static_cast<std::size_t>(next)] = head;
            first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(previous)];
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        std::size_t n = 0;
        for (int c = code; c >= clear; c = prefix[static_cast<std::size_t>(c)])
            stack[n++] = suffix[static_cast<std::size_t>(c)];
        put(static_cast<std::uint8_t>(code >= clear ? first[static_cast<std::size_t>(code)]
                                                    : code));
        while (n > 0) put(stack[--n]);
        previous = code;
    }
}

}  // namespace

RasterImage ReadGif(std::string_view bytes, std::int32_t frame) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 13 || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a"))
        RefusePicture("not a GIF file");
    const std::int64_t width = at(6) | at(7) << 8, height = at(8) | at(9) << 8;
    if (width == 0 || height == 0) RefusePicture("zero size");
    if (width * height > kMaxImagePixels) RefusePicture("picture too large");
    const int background = at(11);
    std::size_t p = 13;
    // A table: its bytes and its widened depth; depth 0 for none.
    struct Table {
        std::string_view rgb;
        int depth = 0;
    } global;
    const auto readTable = [&](int size) {
        const std::size_t n = std::size_t{3} << (size + 1);
        if (bytes.size() - p < n) RefusePicture("colour table cut short");
        Table t{bytes.substr(p, n), WidenedDepth(size)};
        p += n;
        return t;
    };
    if (at(10) & 0x80) global = readTable(at(10) & 7);

    const auto skipSubBlocks = [&] {
        while (p < bytes.size() && at(p) != 0) p += std::size_t{at(p)} + 1;
        if (p >= bytes.size()) RefusePicture("data cut short");
        ++p;
    };
    std::int32_t count = 0;
    while (p < bytes.size()) {
        const std::uint8_t introducer = at(p++);
        if (introducer == 0x3B) break;
        if (introducer == 0x21) {
            ++p;  // the label: every extension's sub-blocks are skipped
            skipSubBlocks();
            continue;
        }
        if (introducer != 0x2C) continue;
        if (bytes.size() - p < 10) RefusePicture("image descriptor cut short");
        const std::int64_t left = at(p) | at(p + 1) << 8, top = at(p + 2) | at(p + 3) << 8;
        const std::int64_t w = at(p + 4) | at(p + 5) << 8, h = at(p + 6) | at(p + 7) << 8;
        const std::uint8_t packed = at(p + 8);
        p += 9;
        Table table = global;
        if (packed & 0x80) table = readTable(packed & 7);
        if (p >= bytes.size()) RefusePicture("image data cut short");
        const int minCodeSize = at(p++);
        const std::size_t dataStart = p;
        skipSubBlocks();
        if (++count != frame) continue;

        if (table.depth == 0) RefusePicture("image without a colour table");
        if (minCodeSize < 1 || minCodeSize > 11) RefusePicture("bad code size");
        // Parts outside the screen are dropped, yet a frame this large is no picture.
        if (w * h > kMaxImagePixels) RefusePicture("picture too large");
        // The data sub-blocks joined.
        std::string data;
        data.reserve(p - dataStart);
        for (std::size_t q = dataStart; at(q) != 0; q += std::size_t{at(q)} + 1)
            data.append(bytes.substr(q + 1, at(q)));

        const int depth = table.depth;
        const int entries = 1 << depth;
        RasterImage img;
        img.Width = static_cast<std::int32_t>(width);
        img.Height = static_cast<std::int32_t>(height);
        img.Kind = kImageGif;
        img.ColorSpace = "DeviceRGB";
        img.Bits = static_cast<std::uint8_t>(depth);
        img.PaletteEntries = entries;
        img.Palette.assign(table.rgb);
        img.Palette.resize(static_cast<std::size_t>(entries) * 3, '\0');
        if (background < entries)
            img.Mask = std::to_string(background) + " " + std::to_string(background) + " ";

        // One index a pixel, top row first, then packed bottom row first.
        std::string index(static_cast<std::size_t>(width * height),
                          static_cast<char>(background < entries ? background : 0));
        const bool interlaced = packed & 0x40;
        std::int64_t x = 0, pass = 0, y = 0;
        static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const auto nextRow = [&] {
            if (!interlaced) {
                ++y;
                return;
            }
            y += kStep[pass];
            while (y >= h && pass < 3) y = kStart[++pass];
        };
        const auto put = [&](std::uint8_t v) {
            if (y >= h || w == 0) return;
            const std::int64_t sx = left + x, sy = top + y;
            if (sx < width && sy < height)
                index[static_cast<std::size_t>(sy * width + sx)] = static_cast<char>(v);
            if (++x == w) {
                x = 0;
                nextRow();
            }
        };
        DecodeLzw(data, minCodeSize, put);
        data.clear();

        const std::size_t rowBytes = static_cast<std::size_t>((width * depth + 7) / 8);
        img.Samples.assign(rowBytes * static_cast<std::size_t>(height), '\0');
        const int perByte = 8 / depth;
        for (std::int64_t r = 0; r < height; ++r) {
            const char* src = index.data() + r * width;
            char* dst = img.Samples.data() + static_cast<std::size_t>(height - 1 - r) * rowBytes;
            if (depth == 8) {
                std::copy_n(src, width, dst);
                continue;
            }
            for (std::int64_t c = 0; c < width; ++c) {
                const int v = static_cast<std::uint8_t>(src[c]) & (entries - 1);
                dst[c / perByte] =
                    static_cast<char>(dst[c / perByte] | v << (8 - depth * (c % perByte + 1)));
            }
        }
        return img;
    }
    if (frame < 1 || frame > count) RefusePicture("no image " + std::to_string(frame));
    RefusePicture("data cut short");
}

}  // namespace dw
