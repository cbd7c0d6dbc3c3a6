// GIF files (87a and 89a): one image of the file, decoded with its colour table to an indexed
// picture of the logical screen's size, bottom row first, whose background index is transparent.
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// Decodes image number `frame` (from 1). The image is drawn at its offset on the logical
// screen; screen pixels it does not cover hold the background index, and parts outside the
// screen are dropped. Colour tables are widened to 1, 2, 4 or 8 bits. Throws RunError (invalid
// picture) for a bad signature, a zero or too large screen or frame, a frame that names no
// image, an image without a colour table, a minimum code size outside 1 to 11, and data that
// ends before the requested image's data does.
RasterImage ReadGif(std::string_view bytes, std::int32_t frame);

}  // namespace dw
