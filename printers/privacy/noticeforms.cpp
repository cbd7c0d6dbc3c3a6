#include "printers/privacy/noticeforms.h"

#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/privacy/notice_pages.h"
#include "printers/privacy/notice_records.h"
#include "records/binary_record_file.h"

namespace privacy {
namespace {

constexpr const char* kProgram = "noticeforms";

void Run(printers::RunResult& result) {
    records::RecordFiles files;
    const std::string drive = printers::ReadTemplateDrive(files, result);

    records::BinaryRecordFile data(files, printers::kDataSlot, printers::DataFilePath("NTCM.tmp"),
                                   kRecordLength);
    const auto first = data.Read(1);
    if (!first) {
        // Without the header there is no company and no employee count.
        ++result.unreadableRecords;
        return;
    }
    const printers::FieldTable header = CutHeader(*first);
    // The header and every announced employee's record, whole, before anything is drawn. The
    // list goes on while the employees taken are not more than the number: "3.5" takes three.
    const int employees =
        printers::AnnouncedCount(header[11], data.path(), printers::CountRule::kWholePart);
    printers::RequireRecords(data, 1 + static_cast<std::int64_t>(employees));

    // The file is named after the header's one-character field 1, not after the company.
    const printers::OutputName name{printers::OutputFolder::kProgramFolder, "PRIVACY ", " .pdf"};
    result.outputPath = printers::OutputPath(name, header[1]);

    printers::DocumentSettings settings{kProgram, result.outputPath, 10,
                                        printers::OnFailure::kStopRun};
    // A record that could not be read while printing fails the run: the previous document
    // stays.
    settings.runFailed = [&result, before = result.unreadableRecords] {
        return result.unreadableRecords > before;
    };
    const auto document = printers::PrintDocument(settings, [&](printers::FormCanvas& canvas) {
        for (int taken = 1; taken <= employees; ++taken) {
            // A record that cannot be read ends the list instead of repeating the one before.
            const auto record = printers::ReadWhilePrinting(data, taken + 1, result);
            if (!record) break;
            if (!printers::InUse(*record)) break;
            DrawNotice(canvas, drive, header, CutEmployee(*record));
            ++result.employeesPrinted;
        }
    });
    result.Take(document);
}

}  // namespace

printers::RunResult RunNotices() {
    return printers::RunPrinter(kProgram, Run);
}

}  // namespace privacy
