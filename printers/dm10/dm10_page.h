// The DM10 return's one page on the template pdm10.pdf: the header, the table of rows 1-39 in
// columns A-I with the form's blanking rules, and the totals; every text in 12-point bold
// CourierNew, x and y in centimetres from the top-left corner.
#pragma once

#include <string>

#include "printers/common/field_layout.h"
#include "printers/common/form_canvas.h"

namespace dm10 {

// The base line of a table row: 6.3 and 6.7 for rows 1 and 2, 5.9 + 0.421 * row after them.
float RowY(int row);

// Draws the page from the record's fields. The blanking rules change only this copy of the
// table; a rule that reads a cell holding a number too large for a double fails on the canvas,
// naming the cell, and leaves it as it stands.
void DrawReturn(printers::FormCanvas& canvas, const std::string& templatePath,
                printers::FieldTable fields);

}  // namespace dm10
