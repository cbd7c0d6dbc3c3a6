// The DM10 printer's run: the template drive, the return's one record, one page on pdm10.pdf,
// written to "DM10 " + ten characters of field 2 + ".pdf" in the program's folder and opened in
// the viewer.
#pragma once

#include "printers/common/printer_main.h"

namespace dm10 {

// Runs the whole printer in this process. A failing drawing call is skipped and the page
// finished; every failure is one line on standard error and a non-zero exit code.
printers::RunResult RunReturn();

}  // namespace dm10
