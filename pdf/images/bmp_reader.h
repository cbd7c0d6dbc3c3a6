// Windows bitmaps: uncompressed at 1, 4, 8, 16, 24 and 32 bits a pixel, run-length RLE8 and RLE4,
// bottom row first. Up to 8 bits they become indexed images over the file's palette, above that
// 8-bit RGB samples.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// The key, when given, becomes the colour-key mask (for a palette, its highest matching
// entry). Pixel data or a palette cut short is read as zeros, and so are run-length data that
// end inside a record or pass the end of the picture; CutShort tells of each. Throws RunError:
// file not found (53) for data that does not start with "BM", invalid picture for a header too
// short, a top-down bitmap, bit fields other than the plain layout, other compressions and bit
// counts, or a zero or too large size.
RasterImage ReadBmp(std::string_view bytes, const ColorKey* key);

}  // namespace dw
