// Raw pixel samples that a caller built in memory, with an optional RGB palette.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// Rows run top first. A palette of fewer than three bytes means true colour (three bytes a
// pixel); otherwise 2 entries give 1-bit, 16 entries 4-bit and any other count 8-bit indexes,
// each row starting on a byte boundary, and the palette is padded to the full 2^bits entries.
// The key, when given, becomes the colour-key mask (for a palette, its last matching entry).
// Throws RunError (invalid argument) for a size below 1 x 1, fewer samples than the rows need,
// or a palette whose length is not a multiple of three.
RasterImage RawPixelImage(std::int32_t width, std::int32_t height, std::string_view samples,
                          std::string_view palette, const ColorKey* key);

}  // namespace dw
