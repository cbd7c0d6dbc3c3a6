// Encapsulated PostScript and Illustrator drawings, converted line by line: lines that end in a
// painting or path operator named like its content-stream counterpart are kept, a few are
// translated, everything else is dropped. Not a PostScript interpreter.
#pragma once

#include <string_view>

#include "pdf/images/vector_drawing.h"

namespace dw {

// The drawing's bounding box is scaled into the place; with both sizes 0 it is drawn at its
// natural size (the box in points). A kept line's operands must be plain numbers in the count
// its operator takes (a dash array and a phase for "d"), so no other operator can slip through.
// Refused, with nothing drawn: no usable bounding box, a box of zero size, a scale that is not
// a finite number, a DOS EPS header pointing outside the file.
DrawingResult ConvertEps(std::string_view bytes, const DrawingPlace& place);

}  // namespace dw
