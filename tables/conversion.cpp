#include "tables/conversion.h"

#include <filesystem>
#include <optional>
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

constexpr int kSourceSlot = 2, kComuniSlot = 10;
constexpr int kComuniConverted = 8338;

// The local path of a Windows path; empty when it cannot be mapped.
std::string LocalPath(const std::string& windowsPath) {
    try {
        return platform::MapWindowsPath(windowsPath);
    } catch (const platform::RunError&) {
        return {};
    }
}

bool Exists(const std::string& windowsPath) {
    const std::string local = LocalPath(windowsPath);
    std::error_code ec;
    return !local.empty() && std::filesystem::is_regular_file(local, ec);
}

// A random file written record after record beside its target, through the target's writer
// (which holds the target's lock), and put in its place only when it is complete: a failure
// leaves the old table whole.
class PendingTable {
  public:
    PendingTable(platform::FileReplacement* file, std::string target, int recLen)
        : file_(file), target_(std::move(target)), recLen_(recLen) {
        if (!file_) return;
        try {
            file_->Restart();
        } catch (const platform::RunError& e) {
            platform::MsgBox("Errore tipo " + records::MessageNumber(e.number()) +
                                 " nella creazione del file " + target_,
                             platform::kOkOnly);
            file_ = nullptr;
        }
    }
    bool ok() const { return file_ != nullptr; }
    // Records come in order, from 1.
    bool Write(int recordNumber, const std::string& text) {
        if (!file_) return false;
        try {
            const std::string record = records::RandomRecordBytes(text, recLen_);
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
            if (*gaveUp) {
                writers_.clear();
                return false;
            }
            platform::MsgBox("Errore tipo " + records::MessageNumber(e.number()) +
                                 " nella creazione del file " + path,
                             platform::kOkOnly);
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
    if (!box.source) return ConversionOutcome::kDone;
    const std::string source = TabcomPath(dataPath, box.source);
    if (!Exists(source)) {
        platform::MsgBox("Archivio da convertire non trovato: " + platform::ShownPath(source),
                         platform::kOkOnly);
        return ConversionOutcome::kSourceMissing;
    }
    const std::string targetPath = TabcomPath(dataPath, box.target);
    platform::FileReplacement* writer = targets.Of(targetPath);
    if (!writer) return ConversionOutcome::kFailed;
    files.FileNo = kSourceSlot;
    files.FilePath[kSourceSlot] = source;
    files.RecLen[kSourceSlot] = static_cast<std::int16_t>(box.recLen);
    if (!files.OpenBinary()) return ConversionOutcome::kFailed;
    // The copy ends with the source: a short file gives fewer records, never repeated ones.
    const std::int64_t length = files.Length(kSourceSlot);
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
        ok = target.Write(r, read.substr(0, static_cast<std::size_t>(box.recLen - 2)));
    }
    files.Close(kSourceSlot);
    if (!(ok && target.Commit())) return ConversionOutcome::kFailed;
    // The source lies beside its target: removed through the same folder.
    writer->RemoveBeside(box.source);
    return ConversionOutcome::kDone;
}

bool BuildSortedComuni(records::RecordFiles& files, const std::string& dataPath,
                       const ConversionTargets& targets) {
    files.FileNo = kComuniSlot;
    files.FilePath[kComuniSlot] = TabcomPath(dataPath, "comuni.dat");
    files.RecLen[kComuniSlot] = kComuniRecLen;
    files.OpenRandom();
    std::vector<std::string> names(kComuniConverted + 1);
    std::vector<int> numbers(kComuniConverted + 1, 0);
    const int present = std::min(kComuniConverted, ComuneRecordCount(files.Length(kComuniSlot)));
    for (int r = 1; r <= present; ++r) {
        files.FileNo = kComuniSlot;
        files.RecNo = static_cast<std::int16_t>(r);
        if (!files.ReadRecord()) continue;
        const std::string& text = files.ReadBuffer[kComuniSlot];
        if (!InUse(text)) continue;
        names[r] = text.size() > 10 ? text.substr(10, 24) : std::string{};
        numbers[r] = r;
    }
    const std::string sortedPath = TabcomPath(dataPath, kSortedComuni);
    PendingTable sorted(targets.Of(sortedPath), sortedPath, kComuniRecLen);
    bool ok = sorted.ok();
    int next = 0;
    for (int r : ShellSortByName(std::move(names), std::move(numbers))) {
        if (!ok) break;
        if (r == 0) continue;
        files.FileNo = kComuniSlot;
        files.RecNo = static_cast<std::int16_t>(r);
        if (!files.ReadRecord() || !InUse(files.ReadBuffer[kComuniSlot])) continue;
        ok = sorted.Write(++next, files.ReadBuffer[kComuniSlot]);
    }
    ok = ok && sorted.Commit();
    files.CloseAll();
    return ok;
}

}  // namespace tables
