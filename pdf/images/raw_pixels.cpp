/*
 * Checks a caller's in-memory pixel buffer against its size and optional palette, then copies only
 * the bytes the rows need into a RasterImage of the raw kind. The palette length chooses true
 * colour or 1-, 4- or 8-bit indexes, which fixes the row length and so the byte count required. A
 * colour key becomes /Mask ranges: either the matching palette index or the three RGB components.
 */
#include "pdf/images/raw_pixels.h"

#include <cstdint>

namespace dw {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw platform::RunError(platform::kErrInvalidCall,
                             platform::ErrorDescription(platform::kErrInvalidCall) + " (" + why +
                                 ")");
}

// Each /Mask entry is a min/max pair, so a single value v gives "v v " with a trailing space,
// letting pairs be concatenated.
std::string Pair(int v) {
    return std::to_string(v) + " " + std::to_string(v) + " ";
}

}  // namespace

RasterImage RawPixelImage(std::int32_t width, std::int32_t height, std::string_view samples,
                          std::string_view palette, const ColorKey* key) {
    if (width < 1 || height < 1) Refuse("size below one pixel");
    RasterImage img;
    img.Width = width;
    img.Height = height;
    img.Kind = kImageRaw;
    const bool indexed = palette.size() >= 3;
    if (indexed && palette.size() % 3 != 0) Refuse("palette length not a multiple of 3");
    const std::uint64_t entries = palette.size() / 3;
    // Example: a 48-byte palette has 16 entries and so 4 bits, while 30 bytes (10 entries) falls
    // to 8 bits.
    const int bits = !indexed ? 8 : entries == 2 ? 1 : entries == 16 ? 4 : 8;
    const std::uint64_t rowBytes =
        indexed ? (std::uint64_t(width) * bits + 7) / 8 : std::uint64_t(width) * 3;
    const std::uint64_t needed = rowBytes * std::uint64_t(height);
    if (samples.size() < needed) Refuse("fewer samples than the picture needs");
    img.Bits = static_cast<std::uint8_t>(bits);
    img.ColorSpace = "DeviceRGB";
    img.Samples.assign(samples.substr(0, static_cast<std::size_t>(needed)));
    if (indexed) {
        img.PaletteEntries = 1 << bits;
        img.Palette.assign(palette.substr(0, static_cast<std::size_t>(img.PaletteEntries) * 3));
        // Zero padding fills out 2^bits entries, so a 10-entry palette at 8 bits becomes 256
        // entries, 246 of them black.
        img.Palette.resize(static_cast<std::size_t>(img.PaletteEntries) * 3, '\0');
        if (key)
            for (std::uint64_t i = 0; i < entries && i < std::uint64_t(img.PaletteEntries); ++i)
                if (static_cast<std::uint8_t>(palette[3 * i]) == key->Red &&
                    static_cast<std::uint8_t>(palette[3 * i + 1]) == key->Green &&
                    static_cast<std::uint8_t>(palette[3 * i + 2]) == key->Blue)
                    img.Mask = Pair(static_cast<int>(i));
    } else if (key) {
        img.Mask = Pair(key->Red) + Pair(key->Green) + Pair(key->Blue);
    }
    return img;
}

}  // namespace dw
