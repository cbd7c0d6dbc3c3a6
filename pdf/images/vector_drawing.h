// What the vector-drawing converters share: where a drawing goes, and what they hand back.
// Converters turn a file's bytes into content operators and know nothing of the document.
#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

namespace dw {

// The target box: top-left corner and size in user units (a size of 0 is derived from the
// drawing), the points per user unit, and the decimals of the document's numbers.
struct DrawingPlace {
    float DestX = 0, DestY = 0, ImgWidth = 0, ImgHeight = 0;
    float ScaleFactor = 1;
    int Precision = 3;
    // CMYK colours are written as RGB (PDF/A, whose output intent is RGB).
    bool RgbColors = false;
};

// Content lines separated by CR, to be appended as one text (empty when nothing is drawn), and
// the failure to record after appending it. Saves and restores in Content are balanced.
struct DrawingResult {
    std::string Content;
    std::optional<platform::RunError> Error;
};

}  // namespace dw
