// The run that every form printer shares: the template drive from c:\disco.ute, the data files in
// C:\qorm\, the output path, and the document from BeginDoc to the viewer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "printers/common/form_canvas.h"
#include "records/record_files.h"

namespace records {
class BinaryRecordFile;
}

namespace printers {

// Slots of the record-file table that the printers use.
constexpr int kDataDriveSlot = 10;
constexpr int kDataSlot = 6;

// The drive of the templates: the first character of c:\disco.ute followed by ":\" ("C:\").
// A file that cannot be read leaves ":\" (after the read message), so no template is found; so
// does a first character that is not a letter A-Z or a-z, after one line naming it.
std::string ReadTemplateDrive(records::RecordFiles& files);

// drive + "\qorm\formbank\" + fileName. The drive ends with a backslash, so two stand after the
// colon; the path mapping reads them as one.
std::string TemplatePath(std::string_view drive, std::string_view fileName);

// How a printer's loop ends at the number its record announces.
enum class CountRule {
    kRounded,    // the number is kept as a whole count: rounded, a half to the even neighbour
    kWholePart,  // the loop's counter is compared with the number: it stops at its whole part
};

// The number of employees (or of records) a record field announces, read as every number field
// is read (FieldValue: "1e3" is 1000), made whole by the printer's rule ("2.6" is 3 rounded, 2
// as a whole part). A field without a number, or with a negative one, throws RunError "Invalid
// data" naming the file and the field; one beyond 32767, or too large for a double, throws
// "Overflow". Every printer reads its count here, before anything is drawn.
int AnnouncedCount(std::string_view field, std::string_view filePath, CountRule rule);

// Checks a record file before anything is drawn: a file that ends inside a record, or that
// holds fewer than needed records, throws RunError "Invalid data" naming the file and the
// numbers, so a run never prints part of the employees or a blank form as a success. A file that
// did not open has shown its message already and is left to the reads.
void RequireRecords(const records::BinaryRecordFile& file, std::int64_t needed);

// "C:\qorm\" + fileName: the data files are always on drive C, whatever the template drive.
std::string DataFilePath(std::string_view fileName);

enum class OutputFolder { kProgramFolder, kCopiePdf };

struct OutputName {
    OutputFolder folder = OutputFolder::kProgramFolder;
    std::string prefix;  // "Lul "
    std::string ending;  // " .pdf"
};

// The local path (UTF-8) of the output file: the program's folder, "COPIEPDF" when asked, the
// prefix, the first ten characters of the naming field made safe for a file name (blanks kept)
// and converted from ANSI, and the ending.
std::string OutputPath(const OutputName& name, std::string_view namingField);

// Creates the output folder when it is COPIEPDF. In a program folder shared by group it is the
// group's to write (platform::GiveNewFolderMode), and one that an earlier run left shut to the
// group is opened to it where this process may (its owner, or root). A failure (another account
// owns it, say) is ignored here and shows when the document cannot be written.
void MakeOutputFolder(OutputFolder folder);

// One line on standard error through the message backend, titled with the program's name (and,
// where the session shows boxes, an OK box with that title and the style's icon). Boxes shown
// without a title (the record-file messages) carry the title set by platform::SetProgramTitle, so
// every line a printer writes starts with its name.
void ReportFailure(const std::string& program, const std::string& ansiText,
                   int style = platform::kOkOnly);

// What a failing drawing call does to the run.
enum class OnFailure {
    kSkipCall,  // the call is skipped, the document finished, the failures reported after it
    kStopRun,   // the run stops there: one line, no document under the name, no viewer
};

struct DocumentSettings {
    std::string program;     // the program's name, the title of its own messages
    std::string outputPath;  // UTF-8, as OutputPath gives it
    float firstFontSize = 8;
    OnFailure onFailure = OnFailure::kSkipCall;
    // Asked once the pages are drawn: true when the run failed on the way (a record that could
    // not be read), so the document is abandoned and the previous one of that name stays.
    std::function<bool()> runFailed = {};
};

struct DocumentResult {
    bool written = false;        // EndDoc finished the file
    bool viewerStarted = false;  // the viewer was started on it
    bool templateMissing = false;
    // Written, but neither the path the run began with nor its folder's path as it is now leads to
    // it any more (the folder moved where this process cannot name or reach it).
    bool lost = false;
    std::string path;     // where the written document is now, when that is not the path given
    int failedCalls = 0;  // drawing calls that failed and were skipped
};

// Creates the document (SetPageView 0, BeginDoc, SetFont "CourierNew" at the first size, bold,
// SetScale 3), lets drawPages draw every page, ends the document and opens it in the viewer.
// The document's folder may have any name its file system holds; the engine gets it by
// descriptor, the document's name as code-page text, and the viewer the path. A document that
// cannot be made for want of permission names, when its folder is shut to its own group, of
// which this account is, who can open it.
// Inside the program folder no link is followed: a folder there that is a link (COPIEPDF made
// one by whoever may write the program folder) refuses the document with one line. The document
// is finished in the folder the run opened, even when that folder is renamed or the program
// folder's link repointed meanwhile; the viewer then gets the path that leads to it now, and
// where none does, one line says so instead (DocumentResult::lost).
// When the file cannot be written (BeginDoc, a page or EndDoc fails), a drawing call fails
// under OnFailure::kStopRun, or the run failed (runFailed), the failure is reported in one line,
// the unfinished document is abandoned and the viewer is not started: an older file of the same
// name is never replaced by it nor shown as the new one.
DocumentResult PrintDocument(const DocumentSettings& settings,
                             const std::function<void(FormCanvas&)>& drawPages);

// Begins a page the way every printer does: BeginPage, the template's page 1 at 0, 0, natural
// size, and the text colour "Black". Returns whether the template was placed.
bool BeginFormPage(FormCanvas& canvas, const std::string& templatePath);

}  // namespace printers
