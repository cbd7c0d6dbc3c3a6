// The pages of a source PDF as its page tree gives them.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

struct SourcePage {
    // The page's object, or for a page written inside /Kids that of its node; negative once
    // imported.
    std::int32_t PageObject = 0;
    std::string Inline;  // a page written inside /Kids: its dictionary, naming its /Parent
    float BoxWidth = 0, BoxHeight = 0;
    std::int16_t PageRotate = 0;
    // The page-tree node that the walk found the page in (an index of SourceDocument's walk
    // nodes): what the page lacks of its inheritable values comes from there. -1 for none.
    std::int32_t Node = -1;
};

// The page box as a page is placed by: ordered corners in points, width and height above 0,
// every number held by single precision.
struct PageBoxSize {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    float Width = 0, Height = 0;
};

}  // namespace dw
