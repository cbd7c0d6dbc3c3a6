// TGA (Targa) true-colour files: uncompressed (type 2) and run-length (type 10), 24 or 32 bits a
// pixel, decoded to 8-bit RGB samples with the bottom row first.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// A fully transparent pixel of a 32-bit file with 8 alpha bits makes its colour the key (the
// last such pixel wins). Throws RunError (invalid picture) for other image types and depths,
// other alpha widths, a zero or too large size, pixel data cut short, and a run-length packet
// that passes the end of the picture.
RasterImage ReadTga(std::string_view bytes);

}  // namespace dw
