// The deductions printer's run: the template drive, the header record, one page per employee
// record on det.pdf, written to COPIEPDF/"Detrazioni " + ten characters of the company name +
// " .pdf" in the program's folder and opened in the viewer.
#pragma once

#include "printers/common/printer_main.h"

namespace deductions {

// Runs the whole printer in this process. A failing drawing call is skipped and the document
// finished; every failure is one line on standard error and a non-zero exit code.
printers::RunResult RunDeclarations();

}  // namespace deductions
