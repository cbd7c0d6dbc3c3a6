// JPEG files are passed through: the file's bytes become the image stream under the DCT filter;
// only the frame header is read, for the size and the colour space.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// Throws RunError (invalid picture) for data without a start-of-image marker or frame header,
// a frame header cut short, a zero size, or a component count other than 1, 3 and 4.
RasterImage ReadJpeg(std::string_view bytes);

}  // namespace dw
