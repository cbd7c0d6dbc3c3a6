#include "printers/common/printer_main.h"

#include <signal.h>

#include <exception>

#include "pdf/core/output_file.h"
#include "platform/error.h"
#include "platform/failure_boxes.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "printers/common/printer_run.h"
#include "records/binary_record_file.h"

namespace printers {

namespace {

// Removes the unfinished document, then ends the program as the signal would have.
void StopOnSignal(int signal) {
    dw::RemoveUnfinishedOutputFiles();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void UsePrinterMessages() {
    platform::SetMessageBackend(
        platform::WindowlessMessages(platform::ExecutableDir() + "/" + kBoxProgram));
}

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A file-size limit makes the write fail (EFBIG), reported as a full disk, instead of killing
    // the program with the temporary file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string ReadTemplateDrive(records::RecordFiles& files, RunResult& result) {
    std::string drive = ReadTemplateDrive(files);
    if (drive == ":\\") ++result.unreadableRecords;
    return drive;
}

std::optional<std::string> ReadWhilePrinting(records::BinaryRecordFile& file, double recordNumber,
                                             RunResult& result) {
    std::optional<std::string> record = file.Read(recordNumber);
    if (!record) ++result.unreadableRecords;
    return record;
}

void RunResult::Take(const DocumentResult& document) {
    written = document.written;
    viewerStarted = document.viewerStarted;
    templateMissing = document.templateMissing;
    documentLost = document.lost;
    failedCalls = document.failedCalls;
    if (!document.path.empty()) outputPath = document.path;
}

RunResult RunPrinter(const std::string& program, const std::function<void(RunResult&)>& body) {
    // Boxes without a title, e.g. a record file that cannot be opened, carry the program's name.
    platform::SetProgramTitle(program);
    InstallStopSignals();
    RunResult result;
    bool failed = false;
    try {
        body(result);
    } catch (const platform::RunError& e) {
        ReportFailure(program, "Errore " + std::to_string(e.number()) + ": " + e.description(),
                      platform::kCritical);
        failed = true;
    } catch (const std::exception& e) {
        ReportFailure(program, std::string("Errore: ") + e.what(), platform::kCritical);
        failed = true;
    }
    result.exitCode = !failed && result.written && !result.documentLost &&
                              result.failedCalls == 0 && result.unreadableRecords == 0
                          ? 0
                          : 1;
    return result;
}

}  // namespace printers
