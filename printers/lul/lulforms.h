// The payslip printer's run: the template drive, the company header, one page per employee and
// the summary page, written to COPIEPDF/"Lul " + ten characters of the company name + " .pdf" in
// the program's folder and opened in the viewer.
#pragma once

#include <string>

namespace lul {

struct RunResult {
    int exitCode = 0;        // 0 when everything was read and written
    std::string outputPath;  // ANSI local path of the document
    bool written = false;
    bool viewerStarted = false;
    bool templateMissing = false;
    int employeesPrinted = 0;
    int unreadableRecords = 0;  // records that could not be read and were left out
};

// Runs the whole printer in this process. Every failure is reported as one line on standard
// error (through the message backend) and gives a non-zero exit code.
RunResult RunPayslips();

}  // namespace lul
