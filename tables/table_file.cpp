/*
 * Cuts and splices fixed-length records inside a whole table file held in bytes, and saves one
 * record only while it still holds the bytes a form read. SaveRecordIfUnchanged builds the
 * record's bytes, then opens a FileReplacement under the table's lock with a retry or cancel
 * prompt. In the rewrite callback it compares the file's current record with what was loaded, and
 * only on a match appends the whole file with the record spliced in. Open and write failures are
 * kept as numbers and shown as boxes only after the replacement object is gone. FoundRecordText
 * turns the bytes a refused save found into text for its message.
 */
#include "tables/table_file.h"

#include <cstdint>
#include <memory>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "records/record_files.h"
#include "tables/comuni.h"

namespace tables {

platform::Confinement WriteConfinement(const std::string& path) {
    return platform::IsWindowsPath(path) ? platform::Confinement::kDrivesRoot
                                         : platform::Confinement::kNone;
}

RecordBytes RecordBytesOf(std::string_view file, int recLen, int n) {
    // Example: recLen 128, n 3 gives offset 256. A 300-byte file yields the 44 bytes left, and a
    // 256-byte file yields none.
    if (recLen < 1 || n < 1) return std::nullopt;
    // The offset is computed in 64 bits so a large record number times recLen cannot overflow int.
    const auto at = static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(recLen);
    if (at >= file.size()) return std::nullopt;
    return std::string(file.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(recLen)));
}

std::string WithRecord(std::string file, int recLen, int n, std::string_view record) {
    if (recLen < 1 || n < 1) return file;
    const auto at = static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(recLen);
    const std::size_t end = at + static_cast<std::size_t>(recLen);
    // Example: a 100-byte file, recLen 100, n 3 grows to 300 bytes of zeros past 100, and then
    // bytes 200..299 are replaced.
    if (file.size() < end) file.resize(end, '\0');
    file.replace(at, static_cast<std::size_t>(recLen),
                 record.substr(0, static_cast<std::size_t>(recLen)));
    return file;
}

std::optional<std::string> FoundRecordText(int recLen, const RecordBytes& now, int& error) {
    // Reset first so a successful conversion leaves error at 0. A missing record is passed as an
    // empty view.
    error = 0;
    std::string text =
        records::RandomRecordText(now ? std::string_view(*now) : std::string_view(), recLen, error);
    if (error == 0) return text;
    return std::nullopt;
}

RecordSaveResult SaveRecordIfUnchanged(const std::string& windowsPath, int recLen, int n,
                                       const RecordBytes& loaded, std::string_view text,
                                       std::string_view tail) {
    RecordSaveResult result;
    std::optional<int> openError, writeError;
    std::string lockNote;  // a lock file this system user may not open
    // Shared with the lock prompt, which sets it when the user gives up; it is read after both try
    // blocks.
    const auto cancelled = std::make_shared<bool>(false);
    // What the record procedures refuse to write is refused here in their words.
    const std::string record = records::RandomRecordBytes(text, recLen, tail);
    // The number and the record bytes are checked before the file is opened, so a refused record
    // never takes the lock.
    if (n < 1 || n > kMaxRecordNumber)
        writeError = platform::kErrBadRecordNumber;
    else if (record.empty())
        writeError = platform::kErrBadRecordLength;
    else
        try {
            // Written only inside the drives root, as the table is read.
            const std::string local = platform::ResolveWritePath(windowsPath);
            platform::FileReplacement file(
                local, 0666,
                records::AskWhileLockBusy(windowsPath, "per non memorizzare", cancelled),
                WriteConfinement(windowsPath));
            try {
                const bool written = file.Rewrite(
                    (std::int64_t{kMaxRecordNumber} + 1) * recLen,
                    [&](const platform::TargetContent& now) {
                        // Content that could not be read is reported as an open error, and nothing
                        // is written.
                        if (now.problem) {
                            openError = now.problem->number();
                            return false;
                        }
                        const RecordBytes current = RecordBytesOf(now.bytes, recLen, n);
                        // Optionals compare by presence and bytes. A record past the end both when
                        // read and now counts as unchanged, while a record cut shorter counts as
                        // changed.
                        if (current != loaded) {
                            result.outcome = RecordSaveOutcome::kChanged;
                            result.now = current;
                            return false;
                        }
                        // Returning true lets the replacement store the whole file with only
                        // record n spliced in.
                        file.Append(WithRecord(now.bytes, recLen, n, record));
                        return true;
                    });
                if (written) {
                    result.outcome = RecordSaveOutcome::kSaved;
                    result.now = record;
                }
            } catch (const platform::RunError& e) {
                writeError = e.number();
            }
        } catch (const platform::RunError& e) {
            // A cancel from the lock prompt ends up here too, and it is not reported as an open
            // failure.
            if (!*cancelled) openError = e.number();
            lockNote = records::UnopenableLockNote(e, windowsPath);
        }
    // Boxes come with the lock released.
    if (*cancelled) {
        // Cancelling takes precedence over any error recorded, so no error box follows a cancelled
        // lock wait.
        result.outcome = RecordSaveOutcome::kCancelled;
    } else if (openError) {
        result.outcome = RecordSaveOutcome::kFailed;
        platform::MsgBox("Errore tipo " + records::MessageNumber(*openError) +
                             " nell'apertura del file " + windowsPath + lockNote,
                         platform::kOkOnly);
    } else if (writeError) {
        result.outcome = RecordSaveOutcome::kFailed;
        platform::MsgBox("Errore di scrittura tipo " + records::MessageNumber(*writeError) +
                             " nel file " + windowsPath + " al record " + records::MessageNumber(n),
                         platform::kOkOnly);
    }
    // kChanged comes back with no box, leaving the message to the form's refused-save answer.
    return result;
}

}  // namespace tables
