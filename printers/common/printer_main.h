// The frame of a printer program: how it tells its failures, what a run reports, and the one place
// where a failure that no step handled becomes a line on standard error and a non-zero exit.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace records {
class BinaryRecordFile;
class RecordFiles;
}

namespace printers {

struct DocumentResult;

// The program beside the printers that draws their boxes (platform::BoxProgram).
inline constexpr const char* kBoxProgram = "printerbox";

// Makes every line the program writes through platform::MsgBox also a box, shown by kBoxProgram
// from the executable's folder, where the session asks for boxes (platform::ChooseBoxes): a
// display, standard error no terminal, and the printer_messages setting not "lines". A printer's
// main calls it first; the tests keep their scripted boxes.
void UsePrinterMessages();

struct RunResult {
    int exitCode = 1;        // 0 when every record was read and the document written whole
    std::string outputPath;  // local path of the document; where it now is, when its folder moved
    bool written = false;
    bool viewerStarted = false;
    bool templateMissing = false;
    bool documentLost = false;  // written, but no path leads to it any more (DocumentResult)
    int employeesPrinted = 0;
    int unreadableRecords = 0;  // records that could not be read and were left out
    int failedCalls = 0;        // drawing calls that failed

    // Takes what writing the document gave: written, viewer, template, failed calls.
    void Take(const DocumentResult& document);
};

// The template drive (ReadTemplateDrive); a drive file that names no drive counts as an
// unreadable record, so the run ends with a non-zero exit even though its pages are drawn.
std::string ReadTemplateDrive(records::RecordFiles& files, RunResult& result);

// Record n of a file that the run reads while it draws its pages. One that cannot be read (its
// file cut while the run prints) has shown the read message and counts as unreadable, and the
// caller reads no further: the run keeps the previous document whatever follows, so that line
// and the closing one are all it reports.
std::optional<std::string> ReadWhilePrinting(records::BinaryRecordFile& file, double recordNumber,
                                             RunResult& result);

// SIGINT, SIGTERM and SIGHUP remove the unfinished document's temporary file before the program
// ends; SIGXFSZ is ignored, so a file-size limit is a full disk. RunPrinter installs them.
void InstallStopSignals();

// Makes program the program's title, then runs body; a RunError or other exception that leaves it
// is reported in one line as "Errore <number>: <description>", whose box carries the critical
// icon. The exit code is 0 only when the document was written where a path leads to it, with no
// failed call and no unreadable record.
RunResult RunPrinter(const std::string& program, const std::function<void(RunResult&)>& body);

}  // namespace printers
