// The programs that the desktop starts, and the settings that name their files.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace shell {

struct LaunchRow {
    int code;
    const char* item;           // the menu item that chooses the program
    const char* caption;        // the item's caption
    const char* programFolder;  // on the data drive
    const char* currentFolder;  // made current on the data drive before the start
};

inline constexpr std::array<LaunchRow, 13> kLaunchTable = {{
    {1, "dramon", "Contabilita' Generale", "\\wqorm\\", "\\qorm"},
    {2, "parce", "Parcellazione", "\\wqorm\\", "\\qorm"},
    {3, "pt", "Paghe e Contributi", "\\wqorm\\", "\\qorm"},
    {4, "pm", "Paghe Marittimi", "\\wqorm\\", "\\qorm"},
    {5, "tur", "Paghe Aziende Turismo", "\\wqorm\\", "\\qorm"},
    {6, "f24", "Gestione F24", "\\wqorm\\", "\\qorm"},
    {8, "expt", "Export Paghe Normali", "\\qorm\\tabcom\\", "\\qorm\\tabcom"},
    {9, "expu", "Export Paghe Marittimi Unificato", "\\qorm\\tabcom\\", "\\qorm\\tabcom"},
    {10, "expm", "Export Navimar", "\\qorm\\tabcom\\", "\\qorm\\tabcom"},
    {11, "extu", "Export Paghe Turismo", "\\qorm\\tabcom\\", "\\qorm\\tabcom"},
    {12, "exiva", "Export Dichiarazione Iva", "\\qorm\\tabcom\\", "\\qorm\\tabcom"},
    {13, "pgp", "Paghe marittimi previdenziali fino al 2004", "\\wqorm\\", "\\qorm"},
    {14, "pgm", "Paghe marittimi fiscali fino al 2004", "\\wqorm\\", "\\qorm"},
}};

const LaunchRow* FindLaunchRow(int code);
const LaunchRow* FindLaunchItem(const std::string& item);

// Settings of the started programs, read when they are started. Empty means not set.
//   program_<item>     the file name of a launch-table program, of the DOS-table conversion
//                      ("program_cvtab"), of the network-user update ("program_attiva", looked
//                      up on PATH) and of the medical-convention program ("program_usl",
//                      "belvan.exe" by default)
//   web_address        the maker's web site, opened with xdg-open
//   backup_batch_file  the backup batch file's name ("backup.bat" by default)
//   backup_command     the program that runs the backup batch file, given the file as argument
std::string ProgramSetting(const std::string& item);
std::string WebAddress();
std::string BackupBatchFile();
std::string BackupCommand();

}  // namespace shell
