// Record layouts and page layouts as data: where each field lies in a record, where each text
// stands on a page, and the small text helpers that the forms' own rules need.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "printers/common/form_canvas.h"

namespace printers {

// Where a field lies in its record: 1-based position and length.
struct FieldSpot {
    int field;
    int position;
    int length;
};

// A field table indexed from 1 (index 0 unused), lastField + 1 texts; every field that spots
// names is cut from record without change, fields a short record does not reach are shorter or
// empty.
using FieldTable = std::vector<std::string>;
FieldTable CutFields(std::string_view record, std::span<const FieldSpot> spots, int lastField);

// A field drawn as it stands at x, y (centimetres from the top-left corner, y the base line).
struct TextSpot {
    float x;
    float y;
    int field;
};

// Draws each spot's field of table, in the order given, starting at x.
void DrawFields(FormCanvas& canvas, std::span<const TextSpot> spots, const FieldTable& table);

// Fields lose their trailing blanks only.
using platform::TrimRight;

// Whether a record is marked as in use: "$" as its first character.
inline bool InUse(std::string_view record) {
    return !record.empty() && record.front() == '$';
}

}  // namespace printers
