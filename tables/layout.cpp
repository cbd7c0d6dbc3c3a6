/*
 * Cuts record texts into box texts and joins them back by a RecordLayout, walking the segments in
 * order with a running position after the "$". Fit and PadRight give the fixed widths used when
 * joining and when leaving a box.
 */
#include "tables/layout.h"

namespace tables {

int RecordLayout::Length() const {
    // Starts at 1 for the "$". Segments of widths 2 and 1 give 4.
    int n = 1;
    for (const Segment& s : segments) n += s.width;
    return n;
}

CutRecord CutRecordText(const RecordLayout& layout, std::string_view text, int boxCount) {
    CutRecord cut;
    // A negative count is taken as 0. Slot 0 stays unused.
    cut.boxes.resize(static_cast<std::size_t>(boxCount < 0 ? 0 : boxCount) + 1);
    // Marks boxes already filled, so a box in several stretches keeps the first one.
    std::vector<bool> seen(cut.boxes.size(), false);
    std::size_t pos = 1;  // after the mark
    for (const Segment& s : layout.segments) {
        const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
        // The pos check keeps substr from throwing past the end. A piece at the text's end comes
        // out shorter.
        const std::string_view piece = pos < text.size() ? text.substr(pos, width) : std::string_view{};
        if (s.kind == Segment::Kind::kBox && s.box > 0 &&
            static_cast<std::size_t>(s.box) < cut.boxes.size() && !seen[s.box]) {
            seen[s.box] = true;
            cut.boxes[s.box] = std::string(piece);
        } else if (s.kind == Segment::Kind::kKept) {
            // With several kept stretches, the last one wins.
            cut.kept = std::string(piece);
        }
        // The position moves on for skipped segments too, so later stretches stay aligned.
        pos += width;
    }
    return cut;
}

std::string JoinRecordText(const RecordLayout& layout, const std::vector<std::string>& boxes,
                           std::string_view kept) {
    std::string text = "$";
    text.reserve(static_cast<std::size_t>(layout.Length()));
    for (const Segment& s : layout.segments) {
        const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
        switch (s.kind) {
            case Segment::Kind::kBox: {
                const bool known = s.box > 0 && static_cast<std::size_t>(s.box) < boxes.size();
                // A box number outside boxes becomes blanks of the stretch's width.
                text += Fit(known ? std::string_view(boxes[s.box]) : std::string_view{}, width);
                break;
            }
            case Segment::Kind::kBlanks:
                text.append(width, ' ');
                break;
            case Segment::Kind::kKept:
                // A short kept text is not padded, so the record comes out shorter than Length.
                text += kept.substr(0, width);
                break;
        }
    }
    return text;
}

std::string Fit(std::string_view s, std::size_t width) {
    // Fit("ABC", 5) gives "ABC  "; Fit("ABCDEF", 3) gives "ABC".
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string PadRight(std::string_view s, std::size_t width) {
    std::string out(s);
    // Never cuts: PadRight("ABCDEF", 3) stays "ABCDEF".
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

}  // namespace tables
