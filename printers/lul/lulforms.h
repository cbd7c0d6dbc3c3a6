// The payslip printer's run: the template drive, the company header, one page per employee and
// the summary page, written to COPIEPDF/"Lul " + ten characters of the company name + " .pdf" in
// the program's folder and opened in the viewer.
#pragma once

#include "printers/common/printer_main.h"

namespace lul {

// Runs the whole printer in this process. Every failure is reported as one line on standard
// error (through the message backend) and gives a non-zero exit code.
printers::RunResult RunPayslips();

}  // namespace lul
