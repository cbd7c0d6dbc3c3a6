// PNG files made by the tests: a small RGB picture, and copies whose image data is damaged in
// one way each (the zlib header, the check value, a row's filter type, rows for another size) or
// go on past the rows.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pngfix {

constexpr std::uint32_t kWidth = 6, kHeight = 4;

inline std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A chunk with its length and a true CRC, as every reader that checks them wants.
inline std::string Chunk(std::string_view type, std::string_view data) {
    const std::string body = std::string(type) + std::string(data);
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + body +
           Be32(static_cast<std::uint32_t>(crc));
}

// An 8-bit RGB file of width x height pixels whose image data is the given zlib stream.
inline std::string Png(std::string_view zlibStream, std::uint32_t width = kWidth,
                       std::uint32_t height = kHeight) {
    const std::string header = Be32(width) + Be32(height) + std::string("\x08\x02\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", zlibStream) +
           Chunk("IEND", "");
}

// Rows of RGB samples for a picture `width` wide, each led by a filter type: 0 to 4 in turn, so
// a sound file uses every type there is.
inline std::string Rows(std::uint32_t width, std::uint32_t height) {
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += static_cast<char>(y % 5);
        for (std::uint32_t x = 0; x < width * 3; ++x) rows += static_cast<char>(x * 40 + y * 7);
    }
    return rows;
}

inline std::string Zlib(std::string_view raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// The stream of `raw` whose check value is another's: that of `summed`.
inline std::string ZlibSummedOver(std::string_view raw, std::string_view summed) {
    std::string z = Zlib(raw);
    const auto sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(summed.data()),
                             static_cast<uInt>(summed.size()));
    return z.replace(z.size() - 4, 4, Be32(static_cast<std::uint32_t>(sum)));
}

// Room past the rows that the reader lets image data decode to, for a picture whose rows take
// fewer bytes: beyond it, data are refused as overfilling the rows.
constexpr std::size_t kSurplusFloor = 64 << 10;

// The stream with another first header byte and flags, the header check made to fit again.
inline std::string WithHeader(std::string stream, unsigned cmf, unsigned flags) {
    unsigned flg = flags & 0xE0;
    flg += (31 - (cmf * 256 + flg) % 31) % 31;
    stream[0] = static_cast<char>(cmf);
    stream[1] = static_cast<char>(flg);
    return stream;
}

struct Damaged {
    const char* what;
    std::string file;
    const char* why;  // part of the refusal's description
    // Whether Pillow refuses it too: Pillow stops once the rows are full, so it never misses a
    // check value after them, and leaves rows black that a short stream does not reach.
    bool pillowRefuses = true;
};

inline std::string GoodFile() {
    return Png(Zlib(Rows(kWidth, kHeight)));
}

// Image data that decode past the rows of the picture the header names, with a right zlib
// header, filter bytes and check value: viewers, libpng and Pillow stop once the rows are full
// and show the picture.
struct Overfilled {
    const char* what;
    std::string file;
    std::uint32_t width = kWidth, height = kHeight;
};

inline std::vector<Overfilled> OverfilledFiles() {
    const std::string rows = Rows(kWidth, kHeight);
    // 3,000 pixels wide, so that eight rows take more than the floor of the surplus.
    constexpr std::uint32_t wide = 3000;
    return {
        {"two rows more", Png(Zlib(Rows(kWidth, kHeight + 2)))},
        {"one byte more", Png(Zlib(rows + '\x7f'))},
        {"the floor of the surplus", Png(Zlib(rows + std::string(kSurplusFloor, '\x11')))},
        {"10 rows under a header of 8", Png(Zlib(Rows(wide, 10)), wide, 8), wide, 8},
        {"twice the rows", Png(Zlib(Rows(wide, 16)), wide, 8), wide, 8},
    };
}

// Some writers leave bytes after the stream's check value; viewers read the picture.
inline std::string GoodFileWithBytesAfterTheStream() {
    return Png(Zlib(Rows(kWidth, kHeight)) + std::string(6, '\0'));
}

inline std::vector<Damaged> DamagedFiles() {
    const std::string rows = Rows(kWidth, kHeight);
    const std::string good = Zlib(rows);
    std::string badCheck = good;
    badCheck[1] = static_cast<char>(badCheck[1] ^ 1);
    std::string wrongSum = good;
    wrongSum.back() = static_cast<char>(wrongSum.back() ^ 0x5A);
    const auto filterType = [&](char type) {
        std::string r = rows;
        r[2 * (kWidth * 3 + 1)] = type;  // the third row
        return Zlib(r);
    };
    return {
        {"compression method 7", Png(WithHeader(good, 0x77, 0)), "compression method 7"},
        {"window of 64 KB", Png(WithHeader(good, 0x88, 0)), "over 32 KB"},
        {"preset dictionary", Png(WithHeader(good, 0x78, 0x20)), "preset dictionary"},
        {"header check", Png(badCheck), "header check"},
        {"wrong Adler-32", Png(wrongSum), "Adler-32"},
        {"wrong Adler-32, bytes after it", Png(wrongSum + std::string(4, '\0')), "Adler-32"},
        {"no Adler-32", Png(good.substr(0, good.size() - 4)), "Adler-32", false},
        {"filter type 5", Png(filterType(5)), "row 3 has filter type 5"},
        {"filter type 255", Png(filterType('\xFF')), "row 3 has filter type 255"},
        // The second row's filter byte falls on a sample of the first row, 18 x 40 % 256.
        {"rows of a wider picture", Png(Zlib(Rows(kWidth + 1, kHeight))),
         "row 2 has filter type 208"},
        {"a byte past the floor of the surplus",
         Png(Zlib(rows + std::string(kSurplusFloor + 1, '\x11'))), "overfills the rows", false},
        {"twice the rows and one more", Png(Zlib(Rows(3000, 17)), 3000, 8), "overfills the rows",
         false},
        // Pillow stops once the rows are full, and never reads the check value after them.
        {"surplus and a wrong Adler-32", Png(ZlibSummedOver(Rows(kWidth, kHeight + 2), "")),
         "Adler-32", false},
        {"Adler-32 of the rows alone", Png(ZlibSummedOver(Rows(kWidth, kHeight + 2), rows)),
         "Adler-32", false},
        {"rows of a narrower picture", Png(Zlib(Rows(kWidth - 1, kHeight))), "before the last row"},
        {"a row missing", Png(Zlib(Rows(kWidth, kHeight - 1))), "before the last row", false},
    };
}

}  // namespace pngfix
