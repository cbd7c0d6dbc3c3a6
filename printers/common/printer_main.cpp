#include "printers/common/printer_main.h"

#include <exception>

#include "platform/error.h"
#include "platform/messages.h"
#include "printers/common/printer_run.h"

namespace printers {

std::string ReadTemplateDrive(records::RecordFiles& files, RunResult& result) {
    std::string drive = ReadTemplateDrive(files);
    if (drive == ":\\") ++result.unreadableRecords;
    return drive;
}

void RunResult::Take(const DocumentResult& document) {
    written = document.written;
    viewerStarted = document.viewerStarted;
    templateMissing = document.templateMissing;
    failedCalls = document.failedCalls;
}

RunResult RunPrinter(const std::string& program, const std::function<void(RunResult&)>& body) {
    // Boxes without a title, e.g. a record file that cannot be opened, carry the program's name.
    platform::SetProgramTitle(program);
    RunResult result;
    bool failed = false;
    try {
        body(result);
    } catch (const platform::RunError& e) {
        ReportFailure(program, "Errore " + std::to_string(e.number()) + ": " + e.description());
        failed = true;
    } catch (const std::exception& e) {
        ReportFailure(program, std::string("Errore: ") + e.what());
        failed = true;
    }
    result.exitCode =
        !failed && result.written && result.failedCalls == 0 && result.unreadableRecords == 0 ? 0
                                                                                              : 1;
    return result;
}

}  // namespace printers
