#include "printers/deductions/allowforms.h"

#include <algorithm>

#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/deductions/deduction_page.h"
#include "printers/deductions/deduction_records.h"
#include "records/binary_record_file.h"

namespace deductions {
namespace {

constexpr const char* kProgram = "allowforms";

void Run(printers::RunResult& result) {
    records::RecordFiles files;
    const std::string drive = printers::ReadTemplateDrive(files, result);

    records::BinaryRecordFile data(files, printers::kDataSlot, printers::DataFilePath("alwm.tmp"),
                                   kRecordLength);
    const auto first = data.Read(1);
    if (!first) {
        // Without the header there is no company and no employee list; the read message said why.
        ++result.unreadableRecords;
        return;
    }
    const printers::FieldTable header = CutHeader(*first);
    // The header names the number of the last employee record; the file holds every record up to
    // it, whole, before anything is drawn. The list goes on while the record number is not above
    // that number: "3.5" ends it after record 3.
    const int lastRecord =
        printers::AnnouncedCount(header[2], data.path(), printers::CountRule::kWholePart);
    printers::RequireRecords(data, std::max(lastRecord, 1));

    const printers::OutputName name{printers::OutputFolder::kCopiePdf, "Detrazioni ", " .pdf"};
    printers::MakeOutputFolder(name.folder);
    result.outputPath = printers::OutputPath(name, header[1]);

    printers::DocumentSettings settings{kProgram, result.outputPath, 10};
    // A record that could not be read while printing fails the run: the previous document
    // stays.
    settings.runFailed = [&result, before = result.unreadableRecords] {
        return result.unreadableRecords > before;
    };
    const auto document = printers::PrintDocument(settings, [&](printers::FormCanvas& canvas) {
        DeductionPages pages(canvas, printers::TemplatePath(drive, "det.pdf"), header);
        for (int recordNumber = 2; recordNumber <= lastRecord; ++recordNumber) {
            // A record that cannot be read ends the list: it is never printed in place of
            // another, and the records after it lie past the end of the file as well.
            const auto record = printers::ReadWhilePrinting(data, recordNumber, result);
            if (!record) break;
            if (!printers::InUse(*record)) break;
            pages.Page(CutEmployee(*record));
            ++result.employeesPrinted;
        }
    });
    result.Take(document);
}

}  // namespace

printers::RunResult RunDeclarations() {
    return printers::RunPrinter(kProgram, Run);
}

}  // namespace deductions
