/*
 * CutFields fills a table indexed from 1 with fields cut at FieldSpot positions, and DrawFields
 * draws entries of that table at TextSpot positions.
 */
#include "printers/common/field_layout.h"

#include "printers/common/conversions.h"

namespace printers {

FieldTable CutFields(std::string_view record, std::span<const FieldSpot> spots, int lastField) {
    FieldTable table(static_cast<std::size_t>(lastField + 1));
    // Spots that name a field outside 1 to lastField are skipped; for a repeated field, the later
    // spot wins.
    for (const FieldSpot& s : spots)
        if (s.field >= 1 && s.field <= lastField)
            table[static_cast<std::size_t>(s.field)] = CutField(record, s.position, s.length);
    return table;
}

void DrawFields(FormCanvas& canvas, std::span<const TextSpot> spots, const FieldTable& table) {
    for (const TextSpot& s : spots)
        canvas.DrawText(s.x, s.y, table.at(static_cast<std::size_t>(s.field)), 1);
}

}  // namespace printers
