#include "printers/dm10/contribforms.h"

#include "printers/common/printer_run.h"
#include "printers/dm10/dm10_page.h"
#include "printers/dm10/dm10_record.h"
#include "records/binary_record_file.h"

namespace dm10 {
namespace {

constexpr const char* kProgram = "contribforms";

void Run(printers::RunResult& result) {
    records::RecordFiles files;
    const std::string drive = printers::ReadTemplateDrive(files, result);

    printers::FieldTable fields;
    {
        records::BinaryRecordFile data(files, printers::kDataSlot,
                                       printers::DataFilePath("SCNT.tmp"), kRecordLength);
        const auto record = data.Read(1);
        if (!record) {
            // Nothing of the return was read: an empty form would be a wrong return.
            ++result.unreadableRecords;
            return;
        }
        // A cut return (a 1-byte file) would print a blank form as a success.
        printers::RequireRecords(data, 1);
        fields = CutRecord(*record);
    }

    // COPIEPDF is made as by the other printers, but the return goes to the program's folder.
    printers::MakeOutputFolder(printers::OutputFolder::kCopiePdf);
    const printers::OutputName name{printers::OutputFolder::kProgramFolder, "DM10 ", ".pdf"};
    result.outputPath = printers::OutputPath(name, fields[2]);

    const printers::DocumentSettings settings{kProgram, result.outputPath, 8};
    const auto document = printers::PrintDocument(settings, [&](printers::FormCanvas& canvas) {
        DrawReturn(canvas, printers::TemplatePath(drive, "pdm10.pdf"), fields);
    });
    result.Take(document);
}

}  // namespace

printers::RunResult RunReturn() {
    return printers::RunPrinter(kProgram, Run);
}

}  // namespace dm10
