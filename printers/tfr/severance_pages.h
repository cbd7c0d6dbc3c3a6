// The two pages of one employee's severance-pay forms: the first with the employee's and the
// company's data, the second with the date of field 6, on the template pair of its year. Every
// text in 10-point bold CourierNew, x and y in centimetres from the top-left corner.
#pragma once

#include <string>

#include "printers/common/field_layout.h"
#include "printers/common/form_canvas.h"

namespace tfr {

// The joined texts of the first page.
std::string EmployerLine(const printers::FieldTable& employee);
std::string ActivityLine(const printers::FieldTable& employee);

// Draws both pages of one employee; templateDrive is the drive of the template folder.
void DrawEmployee(printers::FormCanvas& canvas, const std::string& templateDrive,
                  const printers::FieldTable& employee);

}  // namespace tfr
