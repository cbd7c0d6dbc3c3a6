// The two pages of one employee's privacy notice on infop1.pdf and infop2.pdf: the employee's
// four lines and the company's identity. Every text in 10-point bold CourierNew, x and y in
// centimetres from the top-left corner.
#pragma once

#include <string>

#include "printers/common/field_layout.h"
#include "printers/common/form_canvas.h"

namespace privacy {

// Draws both pages of one employee; templateDrive is the drive of the template folder.
void DrawNotice(printers::FormCanvas& canvas, const std::string& templateDrive,
                const printers::FieldTable& header, const printers::FieldTable& employee);

}  // namespace privacy
