// Entry points of the image-reader harnesses, shared with the test that replays every input that
// once failed. Each reader must accept the bytes or refuse them with a RunError; what it accepts
// must be consistent with its own description.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/images/bmp_reader.h"
#include "pdf/images/gif_reader.h"
#include "pdf/images/jpeg_reader.h"
#include "pdf/images/png_reader.h"
#include "pdf/images/tga_reader.h"

namespace imagefuzz {

inline std::string_view View(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

template <typename Read>
void Check(Read read, const std::uint8_t* data, std::size_t size) {
    dw::RasterImage img;
    try {
        img = read(View(data, size));
    } catch (const platform::RunError&) {
        return;
    }
    if (img.Width <= 0 || img.Height <= 0) std::abort();
    if (img.PaletteEntries < 0 || img.Palette.size() > 768) std::abort();
    if (!img.Filter.empty()) return;
    // Decoded samples hold exactly the picture: packed indexes, or three bytes a pixel.
    const std::size_t w = static_cast<std::size_t>(img.Width), h = static_cast<std::size_t>(img.Height);
    if (img.PaletteEntries > 0) {
        if (img.Palette.size() != static_cast<std::size_t>(img.PaletteEntries) * 3 ||
            img.PaletteEntries != 1 << img.Bits ||
            img.Samples.size() != (w * img.Bits + 7) / 8 * h)
            std::abort();
    } else if (img.Samples.size() != w * h * 3) {
        std::abort();
    }
}

inline void Jpeg(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadJpeg(b); }, data, size);
}
inline void Png(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadPng(b); }, data, size);
}
inline void Bmp(const std::uint8_t* data, std::size_t size) {
    // The last byte chooses whether a mask colour is given.
    const dw::ColorKey key{255, 0, 0};
    const bool keyed = size > 0 && (data[size - 1] & 1);
    Check([&](std::string_view b) { return dw::ReadBmp(b, keyed ? &key : nullptr); }, data, size);
}
inline void Gif(const std::uint8_t* data, std::size_t size) {
    // The last byte chooses the frame (1 to 4), so later images are reached too.
    const std::int32_t frame = size > 0 ? data[size - 1] % 4 + 1 : 1;
    Check([&](std::string_view b) { return dw::ReadGif(b, frame); }, data, size);
}
inline void Tga(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadTga(b); }, data, size);
}

}  // namespace imagefuzz
