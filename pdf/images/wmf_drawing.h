// Windows metafiles (with or without the 22-byte placeable header), converted record by record:
// the window origin and extent give the mapping; pens, brushes, the polygon fill mode,
// polylines, polygons and poly-polygons are drawn; every other record is skipped by its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/images/vector_drawing.h"

namespace dw {

// A colour component byte as a number from 0 to 1 at the given decimals (128 gives "0.502").
std::string FormatColorByte(std::uint8_t b, int precision);

// The window is scaled into the place; with both sizes 0 one window unit is 20/72 of a point.
// A damaged file (a record size below 3 words or past the end, parameters or points past their
// record, an object index outside the table, a zero window extent, a scale that is not a finite
// number) ends the drawing with the error: what was drawn so far is kept and closed.
DrawingResult ConvertWmf(std::string_view bytes, const DrawingPlace& place);

}  // namespace dw
