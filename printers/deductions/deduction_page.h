// One deductions declaration page on the template det.pdf: the employee, the spouse, and the
// dependants sorted by their kind mark into a children table and an others table of six rows.
// x and y in centimetres from the top-left corner; CourierNew bold at 10, 7 and 9 points.
#pragma once

#include <string>

#include "printers/common/field_layout.h"
#include "printers/common/form_canvas.h"

namespace deductions {

// The kind of a dependant block: the 24th character of its third field.
enum class Kind { kChild, kOther, kNone };
Kind KindOf(const printers::FieldTable& employee, int block);

class DeductionPages {
  public:
    DeductionPages(printers::FormCanvas& canvas, std::string templatePath,
                   const printers::FieldTable& header)
        : canvas_(canvas), templatePath_(std::move(templatePath)), header_(header) {}

    // Draws one employee's page.
    void Page(const printers::FieldTable& employee);

  private:
    printers::FormCanvas& canvas_;
    std::string templatePath_;
    printers::FieldTable header_;
};

}  // namespace deductions
