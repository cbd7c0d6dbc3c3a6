// JPEG files are passed through: the file's bytes become the image stream under the DCT filter;
// only markers are read: the frame header for the size and the colour space, an Adobe segment
// for inverted CMYK, and the end-of-image marker that shows the file whole.
#pragma once

#include <string_view>

#include "pdf/images/raster_image.h"

namespace dw {

// Throws RunError (invalid picture) for data without a start-of-image marker or frame header,
// a scan before the frame header, a segment or frame header cut short, a zero size, a component
// count other than 1, 3 and 4, or no end-of-image marker after the scan (a file cut short).
RasterImage ReadJpeg(std::string_view bytes);

}  // namespace dw
