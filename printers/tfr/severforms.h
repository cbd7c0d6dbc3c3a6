// The severance-pay printer's run: the template drive, the employee records from record 1, two
// pages per employee on the template pair of its year, written to "TFR " + ten characters of the
// company name + " .pdf" in the program's folder and opened in the viewer.
#pragma once

#include "printers/common/printer_main.h"

namespace tfr {

// Runs the whole printer in this process. The first failing drawing call stops the run: one line
// on standard error, no document under the name, no viewer, a non-zero exit code.
printers::RunResult RunSeverance();

}  // namespace tfr
