#include "printers/common/printer_run.h"

#include <sys/stat.h>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "printers/common/conversions.h"
#include "printers/common/docwright_canvas.h"

namespace printers {

std::string ReadTemplateDrive(records::RecordFiles& files) {
    files.FileNo = kDataDriveSlot;
    files.FilePath[kDataDriveSlot] = "c:\\disco.ute";
    files.RecLen[kDataDriveSlot] = 10;
    files.OpenBinary();
    files.BinRecNo = 1;
    files.ReadBinaryRecord();
    const std::string& text = files.ReadBuffer[kDataDriveSlot];
    std::string drive = text.empty() ? std::string() : text.substr(0, 1);
    files.Close(kDataDriveSlot);
    return drive + ":\\";
}

std::string TemplatePath(std::string_view drive, std::string_view fileName) {
    return std::string(drive) + "\\qorm\\formbank\\" + std::string(fileName);
}

std::string DataFilePath(std::string_view fileName) {
    return "C:\\qorm\\" + std::string(fileName);
}

namespace {

std::string FolderOf(OutputFolder folder) {
    std::string dir = platform::Utf8ToAnsi(platform::ProgramDir());
    if (folder == OutputFolder::kCopiePdf) dir += "/COPIEPDF";
    return dir;
}

}  // namespace

std::string OutputPath(const OutputName& name, std::string_view namingField) {
    return FolderOf(name.folder) + "/" + name.prefix +
           CleanFileNamePart(FirstChars(namingField, 10)) + name.ending;
}

void MakeOutputFolder(OutputFolder folder) {
    if (folder != OutputFolder::kCopiePdf) return;
    ::mkdir(platform::AnsiToUtf8(FolderOf(folder)).c_str(), 0777);
}

void ReportFailure(const std::string& program, const std::string& ansiText) {
    platform::MsgBox(ansiText, platform::kOkOnly, program);
}

bool BeginFormPage(FormCanvas& canvas, const std::string& templatePath) {
    canvas.BeginPage();
    const bool placed = canvas.ImportPage(templatePath, 1, 0, 0);
    canvas.SetColorText("Black");
    return placed;
}

DocumentResult PrintDocument(const DocumentSettings& settings,
                             const std::function<void(FormCanvas&)>& drawPages) {
    DocumentResult result;
    PrinterDocument doc;
    doc.SetPageView(0);
    doc.BeginDoc(settings.outputPath);
    if (doc.ErrNumber() != 0) {
        ReportFailure(settings.program, "Impossibile scrivere il documento " + settings.outputPath +
                                            ": " + doc.ErrDescription());
        return result;
    }
    const bool stop = settings.onFailure == OnFailure::kStopRun;
    DocwrightCanvas canvas(doc, stop);
    try {
        canvas.SetFont("CourierNew", settings.firstFontSize, 1, 0);
        doc.SetScale(3, 1);
        drawPages(canvas);
    } catch (const platform::RunError& e) {
        if (!stop) throw;
        // Nothing of an unfinished document may stand under the name or reach the viewer.
        doc.Abort();
        result.failedCalls = canvas.failures();
        ReportFailure(settings.program,
                      "Stampa interrotta, documento non scritto: " + std::to_string(e.number()) +
                          " " + e.description() +
                          (e.source().empty() ? std::string() : " (" + e.source() + ")"));
        return result;
    }
    if (!canvas.missingTemplate().empty()) {
        result.templateMissing = true;
        ReportFailure(
            settings.program,
            "Modello non disponibile, le pagine portano solo i testi: " + canvas.missingTemplate());
    }
    result.failedCalls = canvas.failures();
    std::string failure;
    try {
        doc.EndDoc();
    } catch (const platform::RunError& e) {
        failure = std::to_string(e.number()) + " " + e.description();
    }
    if (failure.empty()) failure = canvas.writeFailure();
    if (!failure.empty()) {
        ReportFailure(settings.program,
                      "Impossibile scrivere il documento " + settings.outputPath + ": " + failure);
        return result;
    }
    result.written = true;
    if (canvas.failures() > 0)
        ReportFailure(settings.program,
                      std::to_string(canvas.failures()) +
                          " istruzioni di stampa non riuscite, la prima: " + canvas.firstFailure());
    try {
        if (platform::ViewerCommand() != "none") {
            doc.OpenDoc();
            result.viewerStarted = true;
        }
    } catch (const platform::RunError& e) {
        ReportFailure(settings.program, "Impossibile aprire il documento " + settings.outputPath +
                                            ": " + e.description());
    }
    return result;
}

}  // namespace printers
