// The pages of a source PDF as its page tree gives them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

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

// What a kid of a page-tree node is to the walk: a page (a dictionary without /Kids), a node (a
// dictionary that names /Kids), nothing to follow, or not told yet.
enum class KidRole : std::uint8_t { Unknown, Page, Node, Nothing };

// A kid of a page-tree node: an object, or a page dictionary written in the array. Small, as a
// flat tree has thousands in one node.
struct PageKid {
    std::int32_t Object = 0;   // 0 for a dictionary written in the array
    std::int32_t Inline = -1;  // that dictionary: its index in NodeKids::Inline
    KidRole Role = KidRole::Unknown;
};

// The kids of a node in their order, with the dictionaries written in its array.
struct NodeKids {
    std::vector<PageKid> Kids;
    std::vector<std::string> Inline;
};

// A page-tree node met by the walk: for each inheritable key the text of its value where the
// node has one (references unresolved), with the value resolved at first use, and the index of
// the nearest node on the walk's path that has the key.
struct WalkNode {
    std::array<std::string, 3> Raw;
    std::array<std::string, 3> Resolved;
    std::array<bool, 3> IsResolved{};
    std::array<std::int32_t, 3> From{-1, -1, -1};
};

// Where the depth-first walk of a page tree stands between questions: it goes on only as far as
// the pages asked for, so that a tree counted by its root's /Count is not read below the root's
// kids beyond its first page until more is asked, and what it found never changes. Only a node met
// again on the path from the root is a loop; a node reached twice otherwise gives its pages twice,
// within a bound on the nodes entered. A fault of the tree ends the walk; one reading's decoding
// allowance running out only stops it where it stands, and the next reading goes on from there.
struct PageWalk {
    struct Level {
        NodeKids Kids;
        std::size_t Next = 0;
        std::int32_t Node = 0;  // object number
        std::int32_t Self = 0;  // index in Nodes
    };
    std::int32_t Root = 0;
    bool Ended = false;
    std::vector<Level> Path;
    std::vector<bool> OnPath;  // by object number
    std::vector<WalkNode> Nodes;
    std::int64_t Entries = 0;                 // nodes entered so far
    std::int64_t Budget = 0;                  // object text the walk has read
    std::optional<platform::RunError> Fault;  // what ended the walk early
};

}  // namespace dw
