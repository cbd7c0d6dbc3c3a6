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

// LZW codes of a GIF image, least significant bit first, with its prefix and
// suffix tables. Writes the indexes it decodes to `out`, at most `total` of
// them, and returns their number. It stops at the end code, at the end of the
// data, or at a code that is not yet defined. Each code's sequence is written
// from its last index back, the table knowing every length.
std::size_t DecodeLzw(std::string_view data, int minCodeSize, std::uint8_t* out,
                      std::size_t total) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::array<std::uint16_t, 4096> prefix{}, length{};
    std::array<std::uint8_t, 4096> suffix{}, first{};
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        length[static_cast<std::size_t>(i)] = 1;
    }
    int size = minCodeSize + 1, next = clear + 2, previous = -1;
    std::uint64_t buffer = 0;
    int bits = 0;
    std::size_t p = 0, pos = 0;
    while (pos < total) {
        if (bits < size) {
            while (bits <= 56 && p < data.size()) {
                buffer |= std::uint64_t{static_cast<std::uint8_t>(data[p++])} << bits;
                bits += 8;
            }
            if (bits < size) break;
        }
        const int code = static_cast<int>(buffer & ((1u << size) - 1));
        buffer >>= size;
        bits -= size;
        if (code == clear) {
            size = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (previous < 0) {
            if (code >= clear) break;  // the first code after a clear must be an index
            out[pos++] = static_cast<std::uint8_t>(code);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) break;
        // The new entry: the previous sequence and the first index of this one (of
        // the previous one itself when the code is the entry being made).
        if (next < 4096) {
            const auto n = static_cast<std::size_t>(next);
            const auto prev = static_cast<std::size_t>(previous);
            prefix[n] = static_cast<std::uint16_t>(previous);
            suffix[n] = code < next ? first[static_cast<std::size_t>(code)] : first[prev];
            first[n] = first[prev];
            length[n] = static_cast<std::uint16_t>(length[prev] + 1);
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        // The sequence, cut at the end of the picture.
        const std::size_t n = length[static_cast<std::size_t>(code)];
        const std::size_t keep = std::min(n, total - pos);
        std::size_t c = static_cast<std::size_t>(code);
        for (std::size_t k = n; k > keep; --k) c = prefix[c];
        for (std::size_t k = keep; k > 0; --k) {
            out[pos + k - 1] = suffix[c];
            c = prefix[c];
        }
        pos += keep;
        previous = code;
    }
    return pos;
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
        // Parts outside the screen are dropped, yet a frame this large is no
        // picture.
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

        // The frame's indexes in the order decoded, then each row put in its place
        // on the screen: top to bottom, or in the four passes of an interlaced
        // image.
        const std::size_t fw = static_cast<std::size_t>(w), fh = static_cast<std::size_t>(h);
        std::string decoded(fw * fh, '\0');
        const std::size_t got =
            DecodeLzw(data, minCodeSize, reinterpret_cast<std::uint8_t*>(decoded.data()), fw * fh);
        data = std::string();

        // Indexes of the screen, one a byte, bottom row first; packed below 8 bits.
        const std::size_t sw = static_cast<std::size_t>(width),
                          sh = static_cast<std::size_t>(height);
        std::string screen(sw * sh, static_cast<char>(background < entries ? background : 0));
        const bool interlaced = packed & 0x40;
        static constexpr std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        std::size_t row = 0;  // decoded row
        const auto place = [&](std::size_t y) {
            if (row * fw >= got) return false;
            const std::size_t sy = static_cast<std::size_t>(top) + y;
            const std::size_t sx = static_cast<std::size_t>(left);
            if (sy < sh && sx < sw) {
                const std::size_t n = std::min({fw, sw - sx, got - row * fw});
                std::copy_n(decoded.data() + row * fw, n, screen.data() + (sh - 1 - sy) * sw + sx);
            }
            ++row;
            return true;
        };
        if (!interlaced) {
            for (std::size_t y = 0; y < fh && place(y); ++y) {
            }
        } else {
            for (int pass = 0; pass < 4; ++pass)
                for (std::size_t y = kStart[pass]; y < fh && place(y); y += kStep[pass]) {
                }
        }
        decoded = std::string();

        if (depth == 8) {
            img.Samples = std::move(screen);
            return img;
        }
        const std::size_t rowBytes = (sw * static_cast<std::size_t>(depth) + 7) / 8;
        img.Samples.assign(rowBytes * sh, '\0');
        const std::size_t perByte = static_cast<std::size_t>(8 / depth);
        for (std::size_t r = 0; r < sh; ++r) {
            const char* src = screen.data() + r * sw;
            char* dst = img.Samples.data() + r * rowBytes;
            for (std::size_t c = 0; c < sw; ++c) {
                const int v = static_cast<std::uint8_t>(src[c]) & (entries - 1);
                dst[c / perByte] = static_cast<char>(
                    dst[c / perByte] | v << (8 - depth * static_cast<int>(c % perByte + 1)));
            }
        }
        return img;
    }
    if (frame < 1 || frame > count) RefusePicture("no image " + std::to_string(frame));
    RefusePicture("data cut short");
}

}  // namespace dw
