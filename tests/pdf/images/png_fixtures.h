// PNG files made by the tests: a small RGB picture, and copies whose image data is damaged in
// one way each (the zlib header, the check value, a row's filter type, rows for another size).
#pragma once

#include <zlib.h>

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

// An 8-bit RGB file of kWidth x kHeight pixels whose image data is the given zlib stream.
inline std::string Png(std::string_view zlibStream) {
    const std::string header = Be32(kWidth) + Be32(kHeight) + std::string("\x08\x02\0\0\0", 5);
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
        {"rows of a wider picture", Png(Zlib(Rows(kWidth + 1, kHeight))), "overfills"},
        {"rows of a narrower picture", Png(Zlib(Rows(kWidth - 1, kHeight))), "before the last row"},
        {"a row missing", Png(Zlib(Rows(kWidth, kHeight - 1))), "before the last row", false},
    };
}

}  // namespace pngfix
