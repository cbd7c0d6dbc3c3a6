// The privacy-notice printer's run: the template drive, the company header, two pages per
// employee on infop1.pdf and infop2.pdf, written to "PRIVACY " + the header's one-character
// field 1 + " .pdf" in the program's folder and opened in the viewer.
#pragma once

#include "printers/common/printer_main.h"

namespace privacy {

// Runs the whole printer in this process. The first failing drawing call stops the run: one line
// on standard error, no document under the name, no viewer, a non-zero exit code.
printers::RunResult RunNotices();

}  // namespace privacy
