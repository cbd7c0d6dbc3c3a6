#include "shell/session.h"

#include <signal.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "records/password_hash.h"
#include "ui/wait_cursor.h"

namespace shell {
namespace {

constexpr int kShellSlot = 10;

// Whether a normal file exists at the Windows path (a path that cannot be mapped has none).
bool NormalFileExists(const std::string& path) {
    try {
        struct stat st {};
        return stat(platform::MapWindowsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    } catch (const platform::RunError&) {
        return false;
    }
}

}  // namespace

char DriveFolders::DriveLetter(std::string_view driveText) {
    if (driveText.size() >= 2 && driveText[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(driveText[0])))
        return static_cast<char>(std::tolower(static_cast<unsigned char>(driveText[0])));
    return 'c';
}

void DriveFolders::Change(std::string_view driveText, std::string folder) {
    folders_[DriveLetter(driveText)] = std::move(folder);
}

std::string DriveFolders::Current(std::string_view driveText) const {
    auto it = folders_.find(DriveLetter(driveText));
    return it == folders_.end() ? "\\" : it->second;
}

std::string DriveFolders::PathOf(std::string_view driveText, std::string_view fileName) const {
    std::string folder = Current(driveText);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return std::string(1, DriveLetter(driveText)) + ":" + folder + std::string(fileName);
}

Session::Session() : Session(std::make_unique<ProcessLauncher>()) {}

Session::Session(std::unique_ptr<Launcher> launcherToUse) : launcher(std::move(launcherToUse)) {
    // A file-size limit makes a write fail, reported as a full disk with the old file kept,
    // instead of ending the desktop with the operator's work.
    ::signal(SIGXFSZ, SIG_IGN);
    // A login or a save hashes for a second or more: the operator sees the wait cursor.
    records::SetHashWaitHandler([](bool busy) { busy ? ui::BeginWait() : ui::EndWait(); });
    // So does a save that waits for another desktop's lock, until it asks what to do.
    platform::SetLockWaitHandler([](bool waiting) { waiting ? ui::BeginWait() : ui::EndWait(); });
}

bool OpenOrCreate(records::RecordFiles& files, const std::string& path, int recordLength) {
    files.FileNo = kShellSlot;
    files.FilePath[kShellSlot] = path;
    files.RecLen[kShellSlot] = static_cast<std::int16_t>(recordLength);
    const bool created = !NormalFileExists(path);
    if (created) files.CreateEmptyFile();
    files.OpenRandom();
    files.RecNo = 1;
    return created;
}

void WriteDataDriveFile(records::RecordFiles& files, const std::string& drive) {
    files.FileNo = kShellSlot;
    files.FilePath[kShellSlot] = "c:\\disco.ute";
    files.RecLen[kShellSlot] = 10;
    files.Close(kShellSlot);
    // Written whole or not at all: a printer reading it meanwhile finds the old drive or the new
    // one, never an empty file.
    const std::string& path = files.FilePath[kShellSlot];
    try {
        platform::FileReplacement file(platform::ResolveWritePath(path), 0666, {},
                                       platform::Confinement::kDrivesRoot);
        try {
            file.Append(drive + "\r\n");
            file.Commit();
        } catch (const platform::RunError& e) {
            platform::MsgBox("Errore di scrittura tipo " + records::MessageNumber(e.number()) +
                                 " nel file " + path + " al record " +
                                 records::MessageNumber(files.RecNo),
                             platform::kOkOnly);
        }
    } catch (const platform::RunError& e) {
        platform::MsgBox("Errore tipo " + records::MessageNumber(e.number()) +
                             " nell'apertura del file sequenziale" + path +
                             records::UnopenableLockNote(e, path),
                         platform::kOkOnly);
    }
}

}  // namespace shell
