#include "pdf/images/bmp_reader.h"

#include <algorithm>
#include <cstdint>

namespace dw {

namespace {

// Pixel data a file cut short may lack, beyond as much as it holds.
constexpr std::uint64_t kMissingPixelAllowance = 64 << 10;

class Reader {
  public:
    explicit Reader(std::string_view b) : b_(b) {}
    // The byte at p, 0 past the end.
    std::uint8_t At(std::uint64_t p) const {
        return p < b_.size() ? static_cast<std::uint8_t>(b_[static_cast<std::size_t>(p)]) : 0;
    }
    std::uint32_t Le16(std::uint64_t p) const { return At(p) | At(p + 1) << 8; }
    std::uint32_t Le32(std::uint64_t p) const {
        return At(p) | At(p + 1) << 8 | At(p + 2) << 16 | std::uint32_t{At(p + 3)} << 24;
    }
    std::uint64_t Size() const { return b_.size(); }

  private:
    std::string_view b_;
};

std::string Pair(int v) {
    return std::to_string(v) + " " + std::to_string(v) + " ";
}

// Run-length data into rows of `stride` bytes: RLE8 writes bytes, RLE4 writes 4-bit values, the
// picture `width` values wide. A delta escape moves the output right and up (rows run bottom up)
// over pixels that stay 0, and an end of bitmap leaves the rest 0. Data that the picture cannot
// take as they say set cutShort, as pixel data cut short do, and what they lack stays 0: data
// that end inside a record, or before the picture's last pixel without an end of bitmap, and a
// run, an absolute run or a delta that passes the end of the picture, or begins there once it is
// full (what lies beyond it is dropped). Ends of line and an end of bitmap after the last row
// place nothing, and neither does a last byte that no record needs.
std::string DecodeRunLength(const Reader& in, std::uint64_t p, std::uint64_t stride,
                            std::uint64_t rows, std::uint64_t width, bool four, bool& cutShort) {
    std::string out(static_cast<std::size_t>(stride * rows), '\0');
    const std::uint64_t perRow = four ? stride * 2 : stride;  // values a row
    const std::uint64_t total = perRow * rows;
    std::uint64_t pos = 0;  // in values
    const auto put = [&](std::uint8_t v) {
        if (pos >= total) {
            cutShort = true;
        } else if (!four) {
            out[static_cast<std::size_t>(pos)] = static_cast<char>(v);
        } else if (pos % 2 == 0) {
            out[static_cast<std::size_t>(pos / 2)] = static_cast<char>(v << 4);
        } else {
            out[static_cast<std::size_t>(pos / 2)] |= static_cast<char>(v & 0x0F);
        }
        ++pos;
    };
    bool ended = false;
    // A full picture is read on for what follows it, up to the first record that goes past.
    while (pos <= total && p < in.Size()) {
        if (p + 1 >= in.Size()) {
            if (pos < total) cutShort = true;
            break;
        }
        const std::uint8_t n = in.At(p), b = in.At(p + 1);
        p += 2;
        if (n > 0) {
            for (int k = 0; k < n; ++k) put(four ? (k % 2 ? b & 0x0F : b >> 4) : b);
        } else if (b == 0 || b == 1) {
            if (pos % perRow != 0) pos += perRow - pos % perRow;
            if (b == 1) {
                ended = true;
                break;
            }
        } else if (b == 2) {
            if (p + 2 > in.Size()) cutShort = true;
            pos += in.At(p) + std::uint64_t{in.At(p + 1)} * perRow;
            p += 2;
            if (pos > total) cutShort = true;
        } else {
            const std::uint64_t bytes = four ? (b + 1) / 2 : b;
            if (p + bytes > in.Size()) cutShort = true;
            for (int k = 0; k < b; ++k) {
                const std::uint8_t v = four ? in.At(p + k / 2) : in.At(p + k);
                put(four ? (k % 2 ? v & 0x0F : v >> 4) : v);
            }
            p += bytes + (bytes % 2);
        }
    }
    // The last row needs its pixels, not its padding.
    if (!ended && pos < total - perRow + width) cutShort = true;
    return out;
}

}  // namespace

RasterImage ReadBmp(std::string_view bytes, const ColorKey* key) {
    const Reader in(bytes);
    if (bytes.size() < 2 || in.At(0) != 'B' || in.At(1) != 'M')
        throw platform::RunError(platform::kErrFileNotFound,
                                 platform::ErrorDescription(platform::kErrFileNotFound));
    const std::uint64_t headerSize = in.Le32(14);
    if (headerSize < 40 || bytes.size() < 14 + 40) RefusePicture("header too short");
    const std::int32_t width = static_cast<std::int32_t>(in.Le32(18));
    const std::int32_t height = static_cast<std::int32_t>(in.Le32(22));
    const int bits = static_cast<int>(in.Le16(28));
    const std::uint32_t compression = in.Le32(30);
    if (height < 0) RefusePicture("top-down bitmap");
    if (width <= 0 || height == 0) RefusePicture("zero size");
    if (std::int64_t{width} * height > kMaxImagePixels) RefusePicture("picture too large");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        RefusePicture(std::to_string(bits) + "-bit pixels");
    // Bit fields are read when they give the plain layout: 5-5-5 or 8-8-8 in BGR order.
    std::uint64_t paletteAt = 14 + headerSize;
    if (compression == 3) {
        const std::uint64_t masks = headerSize >= 52 ? 14 + 40 : paletteAt;
        if (headerSize < 52) paletteAt += 12;
        const std::uint32_t r = in.Le32(masks), g = in.Le32(masks + 4), b = in.Le32(masks + 8);
        const bool plain = (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) ||
                           (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF);
        if (!plain) RefusePicture("bit fields");
    } else if (compression == 1 ? bits != 8 : compression == 2 ? bits != 4 : compression != 0) {
        RefusePicture("compression " + std::to_string(compression));
    }

    RasterImage img;
    img.Width = width;
    img.Height = height;
    img.Kind = kImageBmp;
    img.ColorSpace = "DeviceRGB";
    if (bits <= 8) {
        // The palette holds the colours the header says it uses (all 2^bits when 0), four bytes
        // an entry; entries beyond it, or past the end of the data, are black.
        const std::uint32_t used = in.Le32(46);
        const std::uint32_t entries = used == 0 || used > (1u << bits) ? 1u << bits : used;
        img.PaletteEntries = 1 << bits;
        img.Palette.assign(static_cast<std::size_t>(img.PaletteEntries) * 3, '\0');
        if (paletteAt + 4 * std::uint64_t{entries} > bytes.size()) img.CutShort = true;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint64_t q = paletteAt + 4 * std::uint64_t{i};
            img.Palette[3 * i] = static_cast<char>(in.At(q + 2));
            img.Palette[3 * i + 1] = static_cast<char>(in.At(q + 1));
            img.Palette[3 * i + 2] = static_cast<char>(in.At(q));
            if (key && in.At(q + 2) == key->Red && in.At(q + 1) == key->Green &&
                in.At(q) == key->Blue)
                img.Mask = Pair(static_cast<int>(i));
        }
        img.Bits = static_cast<std::uint8_t>(bits);
    } else {
        if (key) img.Mask = Pair(key->Red) + Pair(key->Green) + Pair(key->Blue);
        img.Bits = 8;
    }

    const std::uint64_t w = static_cast<std::uint64_t>(width),
                        h = static_cast<std::uint64_t>(height);
    const std::uint64_t rowBytes = (w * static_cast<std::uint64_t>(bits) + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    const std::uint64_t start = in.Le32(10);
    // Plain pixels are checked against the data present before anything is made of them: a
    // file cut short keeps its rows, but a header that declares far more than the file holds
    // would otherwise become a large picture made of nothing.
    if (compression == 0 || compression == 3) {
        const std::uint64_t present = start < in.Size() ? in.Size() - start : 0;
        const std::uint64_t needed = stride * h;
        if (needed > present && needed - present > std::max(present, kMissingPixelAllowance))
            RefusePicture("pixel data far shorter than the declared size");
    }
    std::string unpacked;
    if (compression == 1 || compression == 2)
        unpacked = DecodeRunLength(in, start, stride, h, w, compression == 2, img.CutShort);
    // Row y of the pixel data: pixel data cut short reads as what is there, then zeros.
    std::string scratch;
    const auto rowAt = [&](std::uint64_t y) -> const char* {
        if (!unpacked.empty()) return unpacked.data() + y * stride;
        const std::uint64_t at = start + y * stride;
        if (at <= bytes.size() && bytes.size() - at >= stride) return bytes.data() + at;
        // Only missing pixels count as a short read: a last row may go without its padding.
        if (at > bytes.size() || bytes.size() - at < rowBytes) img.CutShort = true;
        scratch.assign(static_cast<std::size_t>(stride), '\0');
        if (at < bytes.size())
            scratch.replace(0, static_cast<std::size_t>(bytes.size() - at),
                            bytes.substr(static_cast<std::size_t>(at)));
        return scratch.data();
    };

    if (bits <= 8) {
        img.Samples.resize(static_cast<std::size_t>(rowBytes * h));
        for (std::uint64_t y = 0; y < h; ++y)
            std::copy_n(rowAt(y), rowBytes, img.Samples.data() + y * rowBytes);
        return img;
    }
    img.Samples.resize(static_cast<std::size_t>(w * h * 3));
    char* out = img.Samples.data();
    for (std::uint64_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(rowAt(y));
        if (bits == 16) {
            for (std::uint64_t x = 0; x < w; ++x, out += 3) {
                const std::uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
                out[0] = static_cast<char>((v & 0x7C00) >> 7);
                out[1] = static_cast<char>((v & 0x03E0) >> 2);
                out[2] = static_cast<char>((v & 0x001F) << 3);
            }
        } else {
            const std::uint64_t step = static_cast<std::uint64_t>(bits) / 8;
            for (std::uint64_t x = 0; x < w; ++x, out += 3) {
                const std::uint8_t* px = row + x * step;
                out[0] = static_cast<char>(px[2]);
                out[1] = static_cast<char>(px[1]);
                out[2] = static_cast<char>(px[0]);
            }
        }
    }
    return img;
}

}  // namespace dw
