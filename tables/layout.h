// Record texts of the reference tables: "$" and then stretches of fixed width, each holding one
// box's text, blanks, or a text kept as it was read. A table's layout lists its stretches in
// record order; a box may stand in more than one stretch (it is read from the first).
//
// Table files come from other programs and older versions: a text may be shorter or longer than
// its layout, and any byte may stand anywhere. Cutting never reads past a text, joining never
// writes more than the layout's length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace tables {

struct Segment {
    enum class Kind { kBox, kBlanks, kKept };
    Kind kind = Kind::kBox;
    int width = 0;
    int box = 0;  // for kBox: the box number, 1-based
};

struct RecordLayout {
    std::vector<Segment> segments;
    // The length of a full record text, "$" included.
    int Length() const;
};

struct CutRecord {
    std::vector<std::string> boxes;  // index 0 unused; 1..boxCount
    std::string kept;                // the kept stretch as read (shorter when the text is)
};

// A text in use begins with "$".
inline bool InUse(std::string_view text) { return !text.empty() && text[0] == '$'; }

// Cuts each box's text out of a record text; boxes beyond the text are empty or shorter.
CutRecord CutRecordText(const RecordLayout& layout, std::string_view text, int boxCount);

// "$" and every stretch: box texts filled with blanks or cut to their widths, blanks, and the
// kept text as it is (cut to its width, never filled). A missing box counts as empty.
std::string JoinRecordText(const RecordLayout& layout, const std::vector<std::string>& boxes,
                           std::string_view kept);

// Box and record texts are trimmed of blanks only.
using platform::Trim;
using platform::TrimRight;
// Filled with blanks or cut to the width.
std::string Fit(std::string_view s, std::size_t width);
// Filled with blanks to at least the width.
std::string PadRight(std::string_view s, std::size_t width);

}  // namespace tables
