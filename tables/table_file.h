// Saving one record of a reference table that two desktops may share. The table file is replaced
// whole under its lock (platform/file_replacement.h), and only while the record still holds the
// bytes that the form read: a record that another desktop saved, or that a conversion replaced or
// cut away, since this desktop read it is never written over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_replacement.h"

namespace tables {

// A record as a form read it: its bytes as the file held them, or none for a record past the end
// of the file.
using RecordBytes = std::optional<std::string>;

// Record n (1-based) of a random file held in bytes: recLen bytes, fewer when the file ends
// inside it; none when the file ends before it.
RecordBytes RecordBytesOf(std::string_view file, int recLen, int n);

// The file with record n replaced by record (recLen bytes); a file that ends before the record
// grows with zero bytes, which read as empty records.
std::string WithRecord(std::string file, int recLen, int n, std::string_view record);

enum class RecordSaveOutcome { kSaved, kChanged, kFailed, kCancelled };

struct RecordSaveResult {
    RecordSaveOutcome outcome = RecordSaveOutcome::kFailed;
    // kSaved: the record's bytes as written; kChanged: the record as the file holds it now.
    RecordBytes now;
};

// Writes text (and tail as the record's last bytes) as record n of the random table at
// windowsPath, whose records are recLen bytes long, only if the record still holds loaded;
// otherwise nothing is written and the answer is kChanged, with no box: the form says what it
// found (tables/refused_save.h). The boxes are the save's own: a lock that another desktop holds
// for a while (Riprova waits on, Annulla gives up: kCancelled), and failures in the words of the
// record-file procedures (kFailed: nothing written).
RecordSaveResult SaveRecordIfUnchanged(const std::string& windowsPath, int recLen, int n,
                                       const RecordBytes& loaded, std::string_view text,
                                       std::string_view tail = {});

// The text of a record as a refused save found it (RecordSaveResult::now), "" for one past the
// end; none when its bytes hold no whole text, with error the number ReadRecord would report.
// Shows no box: the form's one box about the refused save names the failure.
std::optional<std::string> FoundRecordText(int recLen, const RecordBytes& now, int& error);

// Where a table's writer may write: a Windows path stays inside the drives root, as its reads
// do; a local path is the caller's own.
platform::Confinement WriteConfinement(const std::string& path);

}  // namespace tables
