#include "printers/tfr/severforms.h"

#include <algorithm>

#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/tfr/severance_pages.h"
#include "printers/tfr/severance_records.h"
#include "records/binary_record_file.h"

namespace tfr {
namespace {

constexpr const char* kProgram = "severforms";

void Run(printers::RunResult& result) {
    records::RecordFiles files;
    const std::string drive = printers::ReadTemplateDrive(files, result);

    records::BinaryRecordFile data(files, printers::kDataSlot, printers::DataFilePath("dipm.tmp"),
                                   kRecordLength);
    auto record = data.Read(1);
    if (!record) {
        // Without the first record there is no company to name the document after.
        ++result.unreadableRecords;
        return;
    }
    printers::FieldTable employee = CutEmployee(*record);
    // The first record names how many there are; they are all there, whole, before anything is
    // drawn. The list goes on while the number is at least the next record's: "3.5" ends it
    // after record 3.
    const int count =
        printers::AnnouncedCount(employee[10], data.path(), printers::CountRule::kWholePart);
    printers::RequireRecords(data, std::max(count, 1));

    const printers::OutputName name{printers::OutputFolder::kProgramFolder, "TFR ", " .pdf"};
    result.outputPath = printers::OutputPath(name, employee[7]);

    printers::DocumentSettings settings{kProgram, result.outputPath, 10,
                                        printers::OnFailure::kStopRun};
    // A record that could not be read while printing fails the run: the previous document
    // stays.
    settings.runFailed = [&result, before = result.unreadableRecords] {
        return result.unreadableRecords > before;
    };
    const auto document = printers::PrintDocument(settings, [&](printers::FormCanvas& canvas) {
        // Each record names how many there are; the list also ends at a record without "$".
        for (double recordNumber = 1; printers::InUse(*record);) {
            DrawEmployee(canvas, drive, employee);
            ++result.employeesPrinted;
            ++recordNumber;
            if (printers::FieldValue(employee[10]) < recordNumber) break;
            // A record that cannot be read ends the list instead of repeating the one before.
            record = printers::ReadWhilePrinting(data, recordNumber, result);
            if (!record) break;
            employee = CutEmployee(*record);
        }
    });
    result.Take(document);
}

}  // namespace

printers::RunResult RunSeverance() {
    return printers::RunPrinter(kProgram, Run);
}

}  // namespace tfr
