#include "printers/lul/lulforms.h"

#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/lul/payslip_pages.h"
#include "printers/lul/payslip_records.h"
#include "records/binary_record_file.h"

namespace lul {
namespace {

constexpr const char* kProgram = "lulforms";
constexpr int kEmployeeSlot = 7;

void Run(printers::RunResult& result) {
    records::RecordFiles files;
    const std::string drive = printers::ReadTemplateDrive(files, result);

    HeaderFields header;
    {
        records::BinaryRecordFile data(files, printers::kDataSlot,
                                       printers::DataFilePath("cedn.tmp"), kHeaderLength);
        const auto record = data.Read(1);
        if (!record) {
            // Without the company there is nothing to print; the read message has said why.
            ++result.unreadableRecords;
            return;
        }
        printers::RequireRecords(data, 1);
        header = CutHeader(*record);
    }
    const int count = EmployeeCount(header);
    // Every announced employee is there, whole, before anything is drawn: a run never prints
    // part of them as a success.
    records::BinaryRecordFile employees(files, kEmployeeSlot, printers::DataFilePath("lulf.tmp"),
                                        kEmployeeLength);
    if (!employees.opened() && count > 0) {
        ++result.unreadableRecords;
        return;
    }
    printers::RequireRecords(employees, count);

    const printers::OutputName name{printers::OutputFolder::kCopiePdf, "Lul ", " .pdf"};
    printers::MakeOutputFolder(name.folder);
    result.outputPath = printers::OutputPath(name, header[1]);

    printers::DocumentSettings settings{kProgram, result.outputPath, 8};
    // A record that could not be read (the file cut while the run prints) fails the run: its
    // document never replaces the previous one.
    settings.runFailed = [&result, before = result.unreadableRecords] {
        return result.unreadableRecords > before;
    };
    const auto document = printers::PrintDocument(settings, [&](printers::FormCanvas& canvas) {
        PayslipPages pages(canvas, printers::TemplatePath(drive, "ced1.pdf"),
                           printers::RegionalDecimalSeparator(), header);
        EmployeeFields last;
        for (int index = 1; index <= count; ++index) {
            // A record that cannot be read ends the run's drawing: it is never printed in place
            // of another employee's, and the document will not be kept.
            const auto record = printers::ReadWhilePrinting(employees, index, result);
            if (!record) return;
            last = CutEmployee(*record);
            pages.EmployeePage(last);
            ++result.employeesPrinted;
        }
        pages.SummaryPage(last, result.employeesPrinted);
    });
    result.Take(document);
}

}  // namespace

printers::RunResult RunPayslips() {
    return printers::RunPrinter(kProgram, Run);
}

}  // namespace lul
