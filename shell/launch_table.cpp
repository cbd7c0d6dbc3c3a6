/*
 * Finds launch-table rows by code or by menu item with linear scans, returning null when no row
 * matches. Also reads the settings that name started programs, the web address and the backup
 * files, with their defaults.
 */
#include "shell/launch_table.h"

#include "platform/settings.h"

namespace shell {

const LaunchRow* FindLaunchRow(int code) {
    for (const auto& row : kLaunchTable)
        if (row.code == code) return &row;
    return nullptr;
}

const LaunchRow* FindLaunchItem(const std::string& item) {
    for (const auto& row : kLaunchTable)
        if (item == row.item) return &row;
    return nullptr;
}

std::string ProgramSetting(const std::string& item) {
    // Only "usl" has a default; every other item reads as empty when its setting is unset.
    return platform::Settings::Get().Value("program_" + item, item == "usl" ? "belvan.exe" : "");
}

std::string WebAddress() { return platform::Settings::Get().Value("web_address", ""); }

std::string BackupBatchFile() {
    return platform::Settings::Get().Value("backup_batch_file", "backup.bat");
}

std::string BackupCommand() { return platform::Settings::Get().Value("backup_command", ""); }

}  // namespace shell
