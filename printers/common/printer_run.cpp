#include "printers/common/printer_run.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/accounts.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/new_file_mode.h"
#include "platform/owned_fd.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "printers/common/conversions.h"
#include "printers/common/docwright_canvas.h"
#include "records/binary_record_file.h"

namespace printers {

namespace {

// A byte as a reader can tell it apart in one line: "/" (0x2F), or 0x00 when it has no glyph.
std::string PrintableByte(unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    if (c >= 0x21 && c < 0x7F)
        return "\"" + std::string(1, static_cast<char>(c)) + "\" (" + hex + ")";
    return hex;
}

// A failure's description without the output path that the engine appends to it (" - <path>"):
// the line names the path once.
std::string WithoutPath(std::string description, const std::string& ansiPath) {
    const std::string appended = " - " + ansiPath;
    for (auto at = description.find(appended); at != std::string::npos;
         at = description.find(appended))
        description.erase(at, appended.size());
    return description;
}

}  // namespace

int AnnouncedCount(std::string_view field, std::string_view filePath, CountRule rule) {
    const std::optional<double> number = FieldNumber(field);
    if (number && std::isinf(*number))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    if (!number || !(*number >= 0))
        throw platform::RunError(platform::kErrInvalidData,
                                 "Numero dei dipendenti non valido nel file " +
                                     std::string(filePath) + ": " + QuotedBytes(field));
    // nearbyint rounds a half to the even neighbour.
    const double value =
        rule == CountRule::kRounded ? std::nearbyint(*number) : std::floor(*number);
    if (!(value <= 32767))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return static_cast<int>(value);
}

void RequireRecords(const records::BinaryRecordFile& file, std::int64_t needed) {
    if (!file.opened()) return;
    const std::int64_t held = file.RecordCount();
    if (file.EndsInsideRecord())
        throw platform::RunError(platform::kErrInvalidData,
                                 "Il file " + file.path() + " finisce dentro il record " +
                                     std::to_string(held));
    if (held < needed)
        throw platform::RunError(platform::kErrInvalidData,
                                 "Il file " + file.path() + " contiene " + std::to_string(held) +
                                     " record, l'intestazione ne annuncia " +
                                     std::to_string(needed));
}

std::string ReadTemplateDrive(records::RecordFiles& files) {
    std::optional<std::string> record;
    {
        records::BinaryRecordFile file(files, kDataDriveSlot, "c:\\disco.ute", 10);
        record = file.Read(1);
    }
    if (!record || record->empty()) return ":\\";
    // Only a drive letter may lead the template path: anything else would make it relative,
    // absolute or a parent reference.
    const unsigned char c = static_cast<unsigned char>((*record)[0]);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        platform::MsgBox("c:\\disco.ute non indica un'unit\xE0: primo carattere " +
                         PrintableByte(c));
        return ":\\";
    }
    return std::string(1, static_cast<char>(c)) + ":\\";
}

std::string TemplatePath(std::string_view drive, std::string_view fileName) {
    return std::string(drive) + "\\qorm\\formbank\\" + std::string(fileName);
}

std::string DataFilePath(std::string_view fileName) {
    return "C:\\qorm\\" + std::string(fileName);
}

namespace {

std::string OutputFolderPath(OutputFolder folder) {
    std::string dir = platform::ProgramDir();
    if (folder == OutputFolder::kCopiePdf) dir += "/COPIEPDF";
    return dir;
}

}  // namespace

std::string OutputPath(const OutputName& name, std::string_view namingField) {
    // The program's folder is the machine's UTF-8 path; only the record's text is converted.
    return OutputFolderPath(name.folder) + "/" + platform::AnsiToUtf8(name.prefix) +
           platform::AnsiToUtf8(CleanFileNamePart(FirstChars(namingField, 10))) +
           platform::AnsiToUtf8(name.ending);
}

namespace {

constexpr const char* kCopiePdf = "COPIEPDF";

// What to add to a refused document when its folder is shut to its own group, of which this
// account is, and so to this account: who can open it (a clerk cannot). Empty otherwise.
std::string ClosedFolderNote(int folderFd, const std::string& ansiFolder) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0 || (st.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP) ||
        st.st_uid == ::geteuid() || !platform::MemberOf(st.st_gid))
        return {};
    return ". La cartella " + ansiFolder + " non \xE8 aperta alla scrittura del gruppo " +
           platform::Utf8ToAnsi(platform::GroupName(st.st_gid)) +
           ": pu\xF2 aprirla il suo proprietario, l'utente del sistema " +
           platform::Utf8ToAnsi(platform::AccountName(st.st_uid)) + ", o l'amministratore";
}

// Opens the document's folder into `folder`; answers 0, or the errno of the failure. The program
// folder is the setting's, links and all; below it every step is taken without following a link,
// since the folders there are the suite's own (COPIEPDF), and a link that whoever may write the
// program folder put in one's place would lead the documents, root's too, wherever it pointed.
// Such a link answers ELOOP, its path in `link`.
int OpenDocumentFolder(const std::string& folderPath, platform::OwnedFd& folder, std::string& link) {
    const std::string program = platform::ProgramDir();
    const std::string inside = program == "/" ? program : program + "/";
    if (folderPath.compare(0, inside.size(), inside) != 0) {
        folder.Reset(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return folder.get() < 0 ? errno : 0;
    }
    folder.Reset(::open(program.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errno;
    std::string walked = inside;
    for (std::size_t at = inside.size(); at < folderPath.size();) {
        std::size_t end = folderPath.find('/', at);
        if (end == std::string::npos) end = folderPath.size();
        const std::string name = folderPath.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        walked += name;
        const int next =
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            struct stat st {};
            const bool isLink = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(st.st_mode);
            folder.Reset(-1);
            if (!isLink) return err;
            link = walked;
            return ELOOP;
        }
        folder.Reset(next);
        walked += "/";
    }
    return 0;
}

// Where the document just written as `name` into the folder open at folderFd stands now: the
// path the run named while it still leads to that file; else the path the folder has now, when
// it was renamed meanwhile or reached through a link that has since been repointed; nothing
// when neither leads there (the folder moved where this process cannot name or reach it).
std::optional<std::string> DocumentPathNow(int folderFd, const std::string& name,
                                           const std::string& runPath) {
    struct stat written {};
    if (::fstatat(folderFd, name.c_str(), &written, 0) != 0) return std::nullopt;
    const auto leadsThere = [&written](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && st.st_dev == written.st_dev &&
               st.st_ino == written.st_ino;
    };
    if (leadsThere(runPath)) return runPath;
    char buf[PATH_MAX];
    const ssize_t n =
        ::readlink(("/proc/self/fd/" + std::to_string(folderFd)).c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/') return std::nullopt;
    const std::string folderNow(buf, static_cast<std::size_t>(n));
    const std::string pathNow = (folderNow == "/" ? "" : folderNow) + "/" + name;
    if (leadsThere(pathNow)) return pathNow;
    return std::nullopt;
}

}  // namespace

void MakeOutputFolder(OutputFolder folder) {
    if (folder != OutputFolder::kCopiePdf) return;
    const platform::OwnedFd program(
        ::open(platform::ProgramDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (program.get() < 0) return;
    if (::mkdirat(program.get(), kCopiePdf, 0777) != 0 && errno != EEXIST) return;
    // Made now or by an earlier run under a umask that shut the group out: in a program folder
    // shared by group it is the group's to write, where this process may make it so.
    const platform::OwnedFd made(
        ::openat(program.get(), kCopiePdf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0) return;
    try {
        platform::GiveNewFolderMode(made.get(), program.get());
    } catch (const platform::RunError&) {
    }
}

void ReportFailure(const std::string& program, const std::string& ansiText, int style) {
    platform::MsgBox(ansiText, style, program);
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
    // Messages name the document in the code page of their text.
    const std::string shownPath = platform::Utf8ToAnsi(settings.outputPath);
    const auto cannotWrite = [&](const std::string& why) {
        ReportFailure(settings.program,
                      "Impossibile scrivere il documento " + shownPath + ": " + why);
    };
    // The engine takes names in the code page. The document's own name, made from records, is
    // code-page text; its folder, a path of the machine's, may hold any letter, so the engine is
    // handed the folder through a descriptor held here until the document is done.
    const std::string folderPath = platform::FolderOf(settings.outputPath);
    const std::string name = platform::FileNameOf(settings.outputPath);
    const std::optional<std::string> ansiName = platform::Utf8ToAnsiExact(name);
    if (!ansiName) {
        cannotWrite(platform::ErrorDescription(platform::kErrBadFileName) +
                    " (caratteri fuori dalla code page 1252)");
        return result;
    }
    platform::OwnedFd folder;
    std::string link;
    if (const int err = OpenDocumentFolder(folderPath, folder, link); err != 0) {
        if (!link.empty())
            cannotWrite(platform::Utf8ToAnsi(link) +
                        " \xE8 un collegamento simbolico, non una cartella: la stampa non lo segue");
        else if (err == ENOENT || err == ENOTDIR)  // as the engine says it of a missing folder
            cannotWrite(platform::ErrorDescription(platform::kErrPathNotFound));
        else
            cannotWrite(platform::ErrorFromErrno(err).description());
        return result;
    }
    const std::string outputName =
        "/proc/self/fd/" + std::to_string(folder.get()) + "/" + *ansiName;
    PrinterDocument doc;
    doc.SetPageView(0);
    doc.BeginDoc(outputName);
    if (doc.ErrNumber() != 0) {
        cannotWrite(WithoutPath(doc.ErrDescription(), outputName) +
                    (doc.ErrNumber() == platform::kErrPermissionDenied
                         ? ClosedFolderNote(folder.get(), platform::Utf8ToAnsi(folderPath))
                         : std::string()));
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
                          (e.source().empty() ? std::string() : " (" + e.source() + ")"),
                      platform::kCritical);
        return result;
    }
    if (settings.runFailed && settings.runFailed()) {
        doc.Abort();
        result.failedCalls = canvas.failures();
        ReportFailure(settings.program,
                      "Stampa non completa, documento non scritto: resta quello precedente");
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
    failure = WithoutPath(failure, outputName);
    if (!failure.empty()) {
        cannotWrite(failure);
        return result;
    }
    result.written = true;
    if (canvas.failures() > 0)
        ReportFailure(settings.program,
                      std::to_string(canvas.failures()) +
                          " istruzioni di stampa non riuscite, la prima: " + canvas.firstFailure());
    // By the path the operator knows, not the descriptor's, which means nothing to another
    // process; by the path it has now where its folder was renamed while the run wrote it.
    const std::optional<std::string> pathNow =
        DocumentPathNow(folder.get(), name, settings.outputPath);
    if (!pathNow) {
        result.lost = true;
        ReportFailure(settings.program,
                      "Il documento " + shownPath +
                          " \xE8 stato scritto, ma non si trova pi\xF9 a quel percorso: la sua "
                          "cartella \xE8 stata spostata durante la stampa");
        return result;
    }
    if (*pathNow != settings.outputPath) result.path = *pathNow;
    try {
        result.viewerStarted = platform::OpenWithViewer(*pathNow);
    } catch (const platform::RunError& e) {
        // The document is there: what failed is the viewer, which the operator can mend.
        ReportFailure(settings.program, "Il documento " + platform::Utf8ToAnsi(*pathNow) +
                                            " \xE8 stato scritto, ma il visualizzatore " +
                                            platform::Utf8ToAnsi(platform::ViewerCommand()) +
                                            " non si avvia: " + e.description());
    }
    return result;
}

}  // namespace printers
