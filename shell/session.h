// What the desktop's forms share for the whole run: the shell values, the record-file slots, the
// answers and check values of the shared procedures, the forms that can be opened and the
// launcher that starts the office's programs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "records/field_checks.h"
#include "records/record_files.h"
#include "records/users.h"
#include "shell/form_registry.h"
#include "shell/launcher.h"

namespace shell {

struct ShellState {
    // DataPath, DataDrive, UserName, UserLevel and the passwords, as the user file holds them.
    records::UserTable users;
    int ActiveUser = 0;      // the operator of the last operator login; 0 before any
    bool LoggedIn = false;   // after a successful supervisor or operator login
    int LaunchCode = 0;      // the program last chosen in the menus
    std::string WorkYear;    // four characters, set by the operator login
    std::string TypedPassword;
};

// The current folder of each drive, as the Windows shell kept one per drive. The current drive
// is always C:.
class DriveFolders {
  public:
    // The drive letter (lower case) of a drive text such as "D:"; the current drive for a text
    // without one.
    static char DriveLetter(std::string_view driveText);
    void Change(std::string_view driveText, std::string folder);
    // The current folder of the drive, "\" when none was made current.
    std::string Current(std::string_view driveText) const;
    // The Windows path of a file name in the drive's current folder.
    std::string PathOf(std::string_view driveText, std::string_view fileName) const;

  private:
    std::map<char, std::string> folders_;
};

struct Session {
    Session();
    explicit Session(std::unique_ptr<Launcher> launcherToUse);

    ShellState state;
    records::RecordFiles files;
    int ConfirmReply = 0;
    std::string FieldHelp;
    records::CheckValues checks;
    DriveFolders folders;
    FormRegistry forms;
    std::unique_ptr<Launcher> launcher;
};

// The shell's open-or-create step: slot 10 on the path with the record length; a missing file is
// created empty first. Leaves slot 10 open on the file with RecNo 1 and answers whether it
// created the file.
bool OpenOrCreate(records::RecordFiles& files, const std::string& path, int recordLength);

// Rewrites c:\disco.ute as one line holding the drive text, whole or not at all (a new file renamed
// over the old one under its lock).
void WriteDataDriveFile(records::RecordFiles& files, const std::string& drive);

}  // namespace shell
