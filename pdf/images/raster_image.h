// What an image reader hands to the writer: the picture's size, how its samples are stored and
// the dictionary entries they need. Readers know nothing of the document they are written into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace dw {

// Decoded pictures are bounded by pixels whatever their header claims (8192 x 8192).
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// The kind stored in an image entry; it also tells which way the rows run.
enum ImageKindCode : std::uint8_t {
    kImageJpegPng = 0,  // top row first
    kImageTga = 1,      // bottom row first
    kImageRaw = 2,      // top row first
    kImageGif = 3,      // bottom row first
    kImageBmp = 4,      // bottom row first
};

// Whether rows of a kind are stored top first.
inline bool TopRowFirst(std::uint8_t kind) {
    return kind == kImageJpegPng || kind == kImageRaw;
}

// An opaque RGB colour that becomes transparent.
struct ColorKey {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
};

struct RasterImage {
    std::int32_t Width = 0, Height = 0;
    std::uint8_t Kind = kImageJpegPng;
    // Bits per component: 1, 2, 4 or 8 (indexed when a palette is given), 8 for three-component
    // samples of 8 bits, or for passed-through data the bits of its component.
    std::uint8_t Bits = 8;
    // "DeviceGray", "DeviceRGB" or "DeviceCMYK"; ignored when Palette is not empty.
    std::string ColorSpace = "DeviceRGB";
    // Stream data: the samples, or data still encoded under Filter ("/DCTDecode", "/FlateDecode").
    std::string Samples;
    std::string Filter;
    // For Flate data with PNG row filters: the number of colour components per pixel (0 none).
    std::int32_t PredictorColors = 0;
    // RGB lookup, three bytes an entry; written with highest index PaletteEntries - 1.
    std::string Palette;
    std::int32_t PaletteEntries = 0;
    // Contents of a colour-key /Mask array and of a /Decode array, or empty.
    std::string Mask;
    std::string Decode;
    // The data ended before the picture did, or run-length data passed its end: what is missing
    // reads as zeros, the image is still written, and the failed read is recorded as the
    // caller's error.
    bool CutShort = false;
};

// The failure of a reader that refuses its data: "Invalid picture" and why.
[[noreturn]] inline void RefusePicture(const std::string& why) {
    throw platform::RunError(platform::kErrInvalidPicture,
                             platform::ErrorDescription(platform::kErrInvalidPicture) + " (" +
                                 why + ")");
}

}  // namespace dw
