/*
 * Turns the old fixed-length sources of tabcom into random tables and builds the name index of the
 * municipalities, each file going through a writer that ConversionTargets::Take opened before any
 * box runs. ConvertBox calls ConvertArchive for the table and then, only when that was written,
 * BuildSortedComuni for the index, recording every file in its written or notWritten list. The
 * calls share one records::RecordFiles: its FileNo, RecNo and BinRecNo are set before each read,
 * with the source on slot 2 and comuni.dat on slot 10. RemoveConvertedSources and
 * ConversionOutcomeText run after every box, on the collected results.
 */
#include "tables/conversion.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "tables/comuni.h"
#include "tables/layout.h"
#include "tables/table_file.h"

namespace tables {
namespace {

// The source of ConvertArchive is read on slot 2 and comuni.dat on slot 10. kComuniConverted caps
// both the municipalities copied from their source and the records that BuildSortedComuni indexes.
constexpr int kSourceSlot = 2, kComuniSlot = 10;
constexpr int kComuniConverted = 8338;

// The local path of a Windows path; empty when it cannot be mapped.
std::string LocalPath(const std::string& windowsPath) {
    // A path that cannot be mapped throws RunError; it becomes an empty path, so callers treat it
    // as a missing file instead of stopping.
    try {
        return platform::MapWindowsPath(windowsPath);
    } catch (const platform::RunError&) {
        return {};
    }
}

bool Exists(const std::string& windowsPath) {
    const std::string local = LocalPath(windowsPath);
    std::error_code ec;
    // The error_code overload makes a failed status check count as "not a file" rather than
    // throwing.
    return !local.empty() && std::filesystem::is_regular_file(local, ec);
}

// A random file written record after record beside its target, through the target's writer
// (which holds the target's lock), and put in its place only when it is complete: a failure
// leaves the old table whole.
class PendingTable {
  public:
    PendingTable(platform::FileReplacement* file, std::string target, int recLen)
        : file_(file), target_(std::move(target)), recLen_(recLen) {
        // With no writer the object starts unusable: ok() is false, and Write and Commit return
        // false without a box.
        if (!file_) return;
        try {
            file_->Restart();
        } catch (const platform::RunError& e) {
            platform::MsgBox("Errore tipo " + records::MessageNumber(e.number()) +
                                 " nella creazione del file " + target_,
                             platform::kOkOnly);
            // Clearing file_ after the first failure makes every later Write and Commit fail
            // quietly, so each table shows at most one box and its target is never replaced.
            file_ = nullptr;
        }
    }
    bool ok() const { return file_ != nullptr; }
    // Records come in order, from 1.
    bool Write(int recordNumber, const std::string& text) {
        if (!file_) return false;
        try {
            const std::string record = records::RandomRecordBytes(text, recLen_);
            // Records must arrive 1, 2, 3… with no gap. An out-of-order number or an empty
            // conversion is raised as a bad record length, so after records 1 to 3, Write(5, …)
            // shows a box naming record 5 and disables the table.
            if (record.empty() || recordNumber != written_ + 1)
                throw platform::RunError(platform::kErrBadRecordLength,
                                         platform::ErrorDescription(platform::kErrBadRecordLength));
            file_->Append(record);
            ++written_;
            return true;
        } catch (const platform::RunError& e) {
            platform::MsgBox("Errore di scrittura tipo " + records::MessageNumber(e.number()) +
                                 " nel file " + target_ + " al record " +
                                 records::MessageNumber(recordNumber),
                             platform::kOkOnly);
            file_ = nullptr;
            return false;
        }
    }
    bool Commit() {
        if (!file_) return false;
        try {
            // The complete file takes the target's place only here. Every earlier failure leaves
            // the old table untouched.
            file_->Commit();
        } catch (const platform::RunError&) {
            platform::MsgBox("Impossibile sostituire il file " + platform::ShownPath(target_),
                             platform::kOkOnly);
            file_ = nullptr;
            return false;
        }
        return true;
    }

  private:
    platform::FileReplacement* file_;
    std::string target_;
    int recLen_;
    int written_ = 0;
};

}  // namespace

// The two Sindacati boxes share sindac1.tmp and sindac.dat, which RemoveConvertedSources takes
// into account. The F24 box has no source, so it converts nothing and makes no files.
const std::array<ConversionBox, 10> kConversionBoxes = {{
    {"Comuni d'Italia", "comuni.tmp", "comuni.dat", 200, kComuniConverted, "Frmcomuni"},
    {"Concessionari", "conces.tmp", "conces.dat", 100, 150, "concessioni"},
    {"Banche", "banca.tmp", "banca.dat", 128, 99, "banche"},
    {"Sedi INPS", "sinps.tmp", "sinps.dat", 128, 299, "sedinps"},
    {"Sedi INAIL", "sinail.tmp", "sinail.dat", 128, 299, "sedinail"},
    {"Fornitore telematico", "soggetto.tmp", "soggetto.dat", 500, 1, "fortelem"},
    {"Consulenti procedura INPS", "consul.tmp", "consul.dat", 256, 99, nullptr},
    {"Sindacati da Paghe normali", "sindac1.tmp", "sindac.dat", 256, 99, nullptr},
    {"Sindacati da Paghe Turismo", "sindac1.tmp", "sindac.dat", 256, 99, nullptr},
    {"Anagrafiche F24", nullptr, nullptr, 0, 0, nullptr},
}};

bool SourceExists(const std::string& dataPath, const ConversionBox& box) {
    return box.source && Exists(TabcomPath(dataPath, box.source));
}

std::string TabcomPath(const std::string& dataPath, const std::string& name) {
    return dataPath + "\\tabcom\\" + name;
}

bool ConversionTargets::Take(const std::vector<std::string>& windowsPaths) {
    writers_.clear();
    for (const std::string& path : windowsPaths) {
        // A path named twice keeps its first writer, even a null one, so it is neither reopened
        // nor told twice.
        if (writers_.count(path)) continue;
        // The writer keeps its handler for the rest of the conversion (a lock lost meanwhile is
        // taken again before the rename).
        const auto gaveUp = std::make_shared<bool>(false);
        try {
            // Written only inside the drives root, as the tables are read.
            writers_[path] = std::make_unique<platform::FileReplacement>(
                platform::ResolveWritePath(path), 0666,
                records::AskWhileLockBusy(path, "per non convertire nessun archivio", gaveUp),
                WriteConfinement(path));
        } catch (const platform::RunError& e) {
            // gaveUp is handed to the lock handler and read only when construction throws. When it
            // is set, every writer taken so far is dropped, releasing their locks.
            if (*gaveUp) {
                writers_.clear();
                return false;
            }
            platform::MsgBox("Errore tipo " + records::MessageNumber(e.number()) +
                                 " nella creazione del file " + path +
                                 records::UnopenableLockNote(e, path),
                             platform::kOkOnly);
            // The null entry stands for a target that could not be written; Of answers nullptr for
            // it, and ConvertArchive then fails without a second box.
            writers_[path] = nullptr;
        }
    }
    return true;
}

platform::FileReplacement* ConversionTargets::Of(const std::string& windowsPath) const {
    const auto it = writers_.find(windowsPath);
    return it == writers_.end() ? nullptr : it->second.get();
}

ConversionOutcome ConvertArchive(records::RecordFiles& files, const std::string& dataPath,
                                 const ConversionBox& box, const ConversionTargets& targets,
                                 const std::function<void(int)>& progress) {
    // A box without a source counts as done, and FilesMadeBy lists no files for it.
    if (!box.source) return ConversionOutcome::kDone;
    const std::string source = TabcomPath(dataPath, box.source);
    if (!Exists(source)) {
        platform::MsgBox("Archivio da convertire non trovato: " + platform::ShownPath(source),
                         platform::kOkOnly);
        return ConversionOutcome::kSourceMissing;
    }
    const std::string targetPath = TabcomPath(dataPath, box.target);
    platform::FileReplacement* writer = targets.Of(targetPath);
    // No box here: the failure to create this target was already told in Take.
    if (!writer) return ConversionOutcome::kFailed;
    files.FileNo = kSourceSlot;
    files.FilePath[kSourceSlot] = source;
    files.RecLen[kSourceSlot] = static_cast<std::int16_t>(box.recLen);
    // The source lies beside its target: read through the folder the table is written to, the
    // one its removal goes to later.
    if (!files.OpenBinaryInput([&] { return writer->OpenBeside(box.source); }))
        return ConversionOutcome::kFailed;
    // The copy ends with the source: a short file gives fewer records, never repeated ones.
    const std::int64_t length = files.Length(kSourceSlot);
    // Rounds up, so a trailing partial record is still copied. With recLen 128 and 300 bytes,
    // inSource is 3 and count is min(box.records, 3).
    const std::int64_t inSource = (length + box.recLen - 1) / box.recLen;
    const int count = static_cast<int>(std::min<std::int64_t>(box.records, inSource));

    PendingTable target(writer, targetPath, box.recLen);
    bool ok = target.ok();
    for (int r = 1; ok && r <= count; ++r) {
        if (progress) progress(r);
        files.FileNo = kSourceSlot;
        files.BinRecNo = r;
        if (!files.ReadBinaryRecord()) {
            ok = false;
            break;
        }
        const std::string& read = files.ReadBuffer[kSourceSlot];
        // Each record passes on its first recLen-2 bytes; with recLen 200 that is 198 characters
        // for RandomRecordBytes to lay out.
        ok = target.Write(r, read.substr(0, static_cast<std::size_t>(box.recLen - 2)));
    }
    // The source is closed on every path after a successful open, before the table is committed.
    files.Close(kSourceSlot);
    if (!(ok && target.Commit())) return ConversionOutcome::kFailed;
    return ConversionOutcome::kDone;
}

bool BuildSortedComuni(records::RecordFiles& files, const std::string& dataPath,
                       const ConversionTargets& targets) {
    const std::string comuniPath = TabcomPath(dataPath, "comuni.dat");
    const std::string sortedPath = TabcomPath(dataPath, kSortedComuni);
    platform::FileReplacement* sortedWriter = targets.Of(sortedPath);
    // The table just converted, read through the folder it was written to.
    platform::FileReplacement* comuniWriter = targets.Of(comuniPath);
    // When comuni.dat has no writer of its own, it is read beside the index's writer instead.
    if (!comuniWriter) comuniWriter = sortedWriter;
    if (!comuniWriter) return false;
    files.FileNo = kComuniSlot;
    files.FilePath[kComuniSlot] = comuniPath;
    files.RecLen[kComuniSlot] = kComuniRecLen;
    if (!files.OpenRandomInput([&] { return comuniWriter->OpenBeside("comuni.dat"); })) {
        files.CloseAll();
        return false;
    }
    // Both vectors are indexed by record number with slot 0 unused. Records that are unread or not
    // in use keep an empty name and number 0.
    std::vector<std::string> names(kComuniConverted + 1);
    std::vector<int> numbers(kComuniConverted + 1, 0);
    const int present = std::min(kComuniConverted, ComuneRecordCount(files.Length(kComuniSlot)));
    for (int r = 1; r <= present; ++r) {
        files.FileNo = kComuniSlot;
        // RecNo is 16-bit; present never exceeds 8338, which fits.
        files.RecNo = static_cast<std::int16_t>(r);
        if (!files.ReadRecord()) continue;
        const std::string& text = files.ReadBuffer[kComuniSlot];
        if (!InUse(text)) continue;
        // The name is the 24 characters from offset 10; a text of 10 characters or fewer sorts
        // with an empty name.
        names[r] = text.size() > 10 ? text.substr(10, 24) : std::string{};
        numbers[r] = r;
    }
    PendingTable sorted(sortedWriter, sortedPath, kComuniRecLen);
    bool ok = sorted.ok();
    int next = 0;
    // The sorted numbers still hold the zeros of unused slots, which are skipped. Each record is
    // read again and rechecked, and next numbers the index densely: if only records 1 and 3 are in
    // use, they become index records 1 and 2 in name order.
    for (int r : ShellSortByName(std::move(names), std::move(numbers))) {
        if (!ok) break;
        if (r == 0) continue;
        files.FileNo = kComuniSlot;
        files.RecNo = static_cast<std::int16_t>(r);
        if (!files.ReadRecord() || !InUse(files.ReadBuffer[kComuniSlot])) continue;
        ok = sorted.Write(++next, files.ReadBuffer[kComuniSlot]);
    }
    ok = ok && sorted.Commit();
    // CloseAll closes every slot, not only slot 10, on success and on failure after opening.
    files.CloseAll();
    return ok;
}

std::vector<std::string> FilesMadeBy(const ConversionBox& box) {
    if (!box.source) return {};
    // The table comes before its index, so ConvertBox lists comuni.dat first and builds the index
    // only once the table is known.
    if (std::string_view(box.target) == "comuni.dat") return {box.target, kSortedComuni};
    return {box.target};
}

bool BoxConversion::Wrote(const std::string& file) const {
    return std::find(written.begin(), written.end(), file) != written.end();
}

BoxConversion ConvertBox(records::RecordFiles& files, const std::string& dataPath,
                         const ConversionBox& box, const ConversionTargets& targets,
                         const std::function<void(int)>& progress) {
    const bool table =
        ConvertArchive(files, dataPath, box, targets, progress) == ConversionOutcome::kDone;
    BoxConversion done{&box, {}, {}};
    for (const std::string& file : FilesMadeBy(box)) {
        // A failed table makes the index "not written" without an attempt to build it.
        const bool written =
            file == kSortedComuni ? table && BuildSortedComuni(files, dataPath, targets) : table;
        (written ? done.written : done.notWritten).push_back(file);
    }
    return done;
}

namespace {

// Whether every file of the box was written.
bool Whole(const BoxConversion& b) {
    return b.notWritten.empty();
}

std::string Listed(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    return list;
}

}  // namespace

void RemoveConvertedSources(const std::vector<BoxConversion>& boxes, const std::string& dataPath,
                            const ConversionTargets& targets) {
    for (const BoxConversion& b : boxes) {
        // Only boxes with a source and no unwritten file may delete anything.
        if (!b.box || !b.box->source || !Whole(b)) continue;
        // A source that another box converted too goes only when that box wrote all its files.
        const std::string_view source = b.box->source;
        // Sources are compared by content. If one Sindacati box wrote sindac.dat and the other
        // failed, sindac1.tmp stays for both.
        const bool everyFileWritten = std::all_of(boxes.begin(), boxes.end(), [&](const auto& o) {
            return !o.box || !o.box->source || o.box->source != source || Whole(o);
        });
        if (!everyFileWritten) continue;
        // Through the folder its table was written to, where it was read.
        if (platform::FileReplacement* writer = targets.Of(TabcomPath(dataPath, b.box->target)))
            writer->RemoveBeside(b.box->source);
    }
}

std::string ConversionOutcomeText(const std::vector<BoxConversion>& boxes) {
    std::vector<std::string> whole, none;
    std::string text;
    const auto line = [&](const std::string& l) { text += (text.empty() ? "" : "\n") + l; };
    for (const BoxConversion& b : boxes)
        if (Whole(b)) whole.push_back(b.box->caption);
    // When every box is whole, including an empty list, only the fixed text is returned.
    if (whole.size() == boxes.size()) return kConversionDone;
    if (!whole.empty()) line("Conversione effettuata per: " + Listed(whole));
    for (const BoxConversion& b : boxes) {
        if (Whole(b)) continue;
        // A box that wrote nothing joins the "non effettuata" line. One that wrote some files gets
        // its own line, e.g. "scritto comuni.dat, non scritto comuni.srt" followed by its kept
        // source.
        if (b.written.empty()) {
            none.push_back(b.box->caption);
            continue;
        }
        line(std::string("Conversione effettuata in parte per: ") + b.box->caption + " (scritto " +
             Listed(b.written) + ", non scritto " + Listed(b.notWritten) + "; " + b.box->source +
             " non \xE8 stato cancellato)");
    }
    if (!none.empty()) line("Conversione non effettuata per: " + Listed(none));
    return text;
}

}  // namespace tables
