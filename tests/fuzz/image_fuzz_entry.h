// Entry points of the image-reader harnesses, shared with the test that replays every input that
// once failed. Each reader must accept the bytes or refuse them with a RunError; what it accepts
// must be consistent with its own description.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    // Decoded samples hold exactly the picture.
    if (img.Filter.empty() &&
        img.Samples.size() != static_cast<std::size_t>(img.Width) * img.Height * 3)
        std::abort();
}

inline void Jpeg(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadJpeg(b); }, data, size);
}
inline void Png(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadPng(b); }, data, size);
}
inline void Tga(const std::uint8_t* data, std::size_t size) {
    Check([](std::string_view b) { return dw::ReadTga(b); }, data, size);
}

}  // namespace imagefuzz
