// PNG files are passed through: the joined image-data chunks become the image stream under the
// Flate filter with PNG predictors; only the header, palette and transparency chunks are read.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// Grey, RGB and palette images of 1 to 8 bits, not interlaced, with an optional colour key.
// Throws RunError (invalid picture) for anything else: a bad signature or header, 16-bit
// samples, alpha channels, interlacing, a palette image without its palette, no image data, a
// chunk that runs past the end of the data, or image data that is not a sound zlib stream of
// the declared rows (header, row filter types and Adler-32 checked). Data that go on past the
// rows, within a bound set by the picture's size, are kept as stored.
RasterImage ReadPng(std::string_view bytes);

}  // namespace dw
