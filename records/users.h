// The user file c:\wqorm\user.dat: the data path and the eleven user entries (0 the supervisor,
// 1-9 the operators; no user has index 10), and the two confirmation boxes.
//
// Record 1 (600-byte random records) keeps its 290-character layout under the user-text
// transform: "$", the data path (20), the supervisor's name (16) and password field (10), then per
// operator name (16), password field (10) and level (1). The password fields are written blank:
// records 2-11 hold, for users 0-9, "$" followed by two Argon2id strings of 128 characters each
// (the password as set, and its upper-case form for the logins that ignore case); a user without
// a password has blanks there. Record 1 ends with a mark of the hashed form, after the padding
// where readers of the users text never look. A file of record 1 alone without the mark is a
// legacy file whose passwords stand in record 1; it is read as it is and rewritten in the hashed
// form at the first successful login (or at the next save). A file without the mark that is
// longer than record 1 is hashed, as the first hashed files were written.
//
// A user file that exists but is not one of these (cut anywhere, its records' lengths wrong, its
// first record not a users text, a hash record missing, not a regular file, outside the drives
// root, far too large) or that holds what the desktop never writes (a level other than A, B, C
// or blank, a character that no form takes, a password in record 1 of a hashed file, a hash
// that is not one) is unusable: LoadUsers reports which file and what is wrong, loads nobody,
// and nothing logs in on it or writes over it until it is restored. So is a file that this
// system user may not read (another one's private file), which is reported as such, naming its
// owner and group and who may read it, without asking for a copy: one restored over it would
// shut its owner out.
//
// The file is its owner's and its group's, never others': a new file is its owner's alone, or
// also its group's in a folder that an office shares by group (setgid, writable by the group),
// whatever the umask; a load takes others' access away and keeps what an administrator gave the
// group, and a save keeps the file's owner and group access. Only the owner may change the mode:
// another account of the group loads the file as it stands.
//
// Two desktops share the file, run by one system user or by accounts of the file's group. Writes
// replace the whole file under a lock (platform/file_replacement.h): two saves at once give one
// whole table, never a mix. A save goes ahead only while the file holds what its table was loaded
// from: one whose file another desktop wrote meanwhile is refused with a message, and the table
// takes the file's values under its own unsaved edits, so that saving again keeps both desktops'
// changes. Edits stay only on the same operator, told by the row's name (records/refused_edits.h):
// a row that another desktop filled while it was empty here, renamed or deleted keeps nothing typed
// in it, and the message names the row and what was typed there.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_files.h"

namespace records {

constexpr int kUserCount = 11;
constexpr int kUserSlot = 10;
constexpr int kUserRecordLength = 600;
inline constexpr const char* kUserFilePath = "c:\\wqorm\\user.dat";
// The boxes of a save that found the user file deleted or emptied since it was loaded, and of a
// first start that found users another desktop wrote meanwhile.
inline constexpr const char* kUserFileGoneText =
    "Il file c:\\wqorm\\user.dat \xE8 stato cancellato o svuotato dopo la lettura: questi dati "
    "non sono stati memorizzati e il file non \xE8 stato ricreato. Ripristinare il file da una "
    "copia.";
inline constexpr const char* kFirstStartGaveWayText =
    "Un'altra postazione ha creato il file c:\\wqorm\\user.dat durante questo primo avvio: i "
    "valori iniziali non sono stati memorizzati e si usano gli utenti scritti dall'altra "
    "postazione.";

struct UserTable {
    std::string DataPath;                           // up to 20 characters
    std::string DataDrive;                          // the first two characters of DataPath
    std::array<std::string, kUserCount> UserName;   // 16 characters with their blanks
    std::array<std::string, kUserCount> UserLevel;  // "A", "B", "C" or a blank
    // A password set in this run and not saved yet, in clear. SaveUsers stores its hashes and
    // forgets it; until then the logins compare with it. Trailing blanks do not count.
    std::array<std::optional<std::string>, kUserCount> NewPassword;

    // What the user file holds for each password (filled by LoadUsers, kept by SaveUsers).
    struct StoredPassword {
        std::string hash;                   // of the password as set
        std::string upperHash;              // of its upper-case form
        std::optional<std::string> legacy;  // the clear password of a legacy file
    };
    std::array<StoredPassword, kUserCount> stored;
    // The users text of a legacy file's record 1, kept for its migration.
    std::optional<std::string> legacyText;
    // Loaded from an unusable file: no password matches and SaveUsers refuses the table, so that
    // what is left of the file stays for its recovery.
    bool damaged = false;
    // With damaged: the file could not be read for want of permission (another system user's
    // private file, or a protected one). Nothing says that it is damaged, and no box asks for a
    // copy, which would shut its owner out.
    bool forbidden = false;

    // The user file as this table last read or wrote it: its bytes (empty for a missing or empty
    // file) and the values they held, which tell this table's edits from another desktop's.
    // None for a table that the caller made up, which a save writes whatever the file holds;
    // the first start's defaults carry an empty one, so they never replace another desktop's
    // users.
    struct FileState {
        std::string bytes;
        std::string DataPath;
        std::array<std::string, kUserCount> UserName;
        std::array<std::string, kUserCount> UserLevel;
    };
    std::optional<FileState> loaded;
    // Set when the last save was refused because another desktop had written the file: the
    // table then holds the file's values with this table's edits on top, but for the operator
    // rows that hold another operator now.
    bool changedElsewhere = false;
    // The first start's defaults: a save refused because another desktop wrote its users
    // meanwhile says that those users are taken, and asks for nothing.
    bool firstStartDefaults = false;

    // An operator's name that a save of this table changed: the name the file held (the save
    // wrote only over the file as loaded) and the one written.
    struct NameWritten {
        int row = 0;
        std::string was;
        std::string now;
    };
    // Every such change of this run, in order. It is this desktop's, not the file's: loads keep
    // it, so that a login can tell a row renamed or deleted here from one changed elsewhere.
    std::vector<NameWritten> namesWritten;
};

enum class PasswordCase { kExact, kIgnoreCase };

// What the user file is, looked at without changing it: missing (the first start creates it),
// empty (a first start answered No), holding users, or unusable (problem says why, in the words
// of the report).
struct UserFileState {
    enum Kind { kMissing, kEmpty, kUsers, kUnusable } kind = kMissing;
    std::string problem;
};
UserFileState CheckUserFile();

// Reads the user file into the table (a missing or empty file empties every value; a missing
// one is created empty, as CreateMissingUserFile creates it). An unusable file is reported, empties
// every value and marks the table damaged.
void LoadUsers(RecordFiles& files, UserTable& users);

// Creates the user file empty where nothing stands at its name, its owner's alone or, in a
// folder shared by group, also its group's, through its folder
// as opened and checked inside the drives root, never through a link. False, after the box of
// its open, when it could not be made.
bool CreateMissingUserFile();

// Whether the user file can hold a level as typed in its box: A, B or C in either case (stored
// as the capital), a blank or nothing. SaveUsers refuses a table with any other level.
bool StorableLevel(std::string_view level);

// Asks ConfirmChange; on Yes writes the table to the user file. Pads DataPath to 20 and the
// supervisor's name to 16 characters in the table. Returns whether the file was written. While
// another desktop is saving, asks whether to wait or give up. A file that changed since the
// table was loaded is not written: one box says so and the table is refreshed from it, keeping
// its own edits (changedElsewhere) but on an operator row that now holds another operator, which
// the box names with what was typed there. A file this system user may not write is refused with
// a box that names who may. A file that was loaded and is now missing or empty is not
// written either (that would leave no supervisor and no passwords): one box says so and the
// table stays as it is.
bool SaveUsers(RecordFiles& files, UserTable& users, int& confirmReply);

// Removes what saves killed before their end left beside the user file (kill -9, a power cut).
void RemoveUserFileLeftovers();

// Yes/No boxes "Conferma " titled "Cancella dati" and "Modifica dei dati"; the answer (6 Yes,
// 7 No) is stored in confirmReply and returned.
int ConfirmDelete(int& confirmReply);
int ConfirmChange(int& confirmReply);

// Whether the user has a password (set in this run or stored).
bool HasPassword(const UserTable& users, int user);

// Whether a typed password is the user's; an empty typed password never is. kIgnoreCase
// compares the upper-case forms.
bool PasswordMatches(const UserTable& users, int user, std::string_view typed, PasswordCase mode);

// PasswordMatches, and on success migrates a legacy user file.
bool Login(RecordFiles& files, UserTable& users, int user, std::string_view typed,
           PasswordCase mode);

// What a login finds in the user file as it is at that moment.
enum class LoginCheck {
    kAccepted,         // the row holds the name listed and the typed password
    kWrongPassword,    // not the row's password (or the row was listed empty and still is)
    kAnotherOperator,  // the row holds another name now: renamed, or filled while listed empty
    kDeleted,          // the row listed with a name is empty now
    kPasswordChanged,  // the typed password is the one read earlier, changed since in the file
    kUnusable,         // the file cannot be used now: reported, nobody logs in
};

struct LoginFound {
    LoginCheck outcome = LoginCheck::kWrongPassword;
    UserTable now;  // the user file as the check read it (damaged when unusable)
};

// Checks a login against the user file as it is now, not against a table loaded earlier: reads
// the file and compares the typed password of user (0 the supervisor) with the row's. With
// listedName (the name the login showed for the row), a row that no longer holds it refuses, and
// nobody logs in as a row listed without a name. earlier is the table the login read: a typed
// password that it holds and the file no longer does is told as changed elsewhere. A success
// migrates a legacy file, as Login does.
LoginFound CheckLogin(RecordFiles& files, const UserTable& earlier, int user,
                      const std::optional<std::string>& listedName, std::string_view typed,
                      PasswordCase mode);

// Whether this table's own saves, from its namesWritten[since] on, took operator row's name from
// was to now, each writing over the name that the one before it had written: then nothing but
// this desktop changed that name in between. Names compare without their outer blanks.
bool NameChangedHere(const UserTable& users, std::size_t since, int row, std::string_view was,
                     std::string_view now);

// Rewrites a legacy user file in the hashed form, from what the file held (not from unsaved
// edits). Returns whether the file was rewritten; false when the file is not a legacy one.
bool MigrateUserFile(RecordFiles& files, UserTable& users);

// Settings: "master_password" (supervisor's master password), "default_password" (the
// first-start password), "user_text_factor" (the user-text transform's factor, 1-255).
std::string MasterPassword();
std::string DefaultPassword();
int UserTextFactor();

// The user-text transform, one byte for one character: a code whose product with the factor
// fits a byte is stored as that product; the codes above take, in order, the bytes that are no
// multiple of the factor. Nothing when the factor is outside 1-255.
std::optional<std::string> EncodeUserText(std::string_view text, int factor);
std::string DecodeUserText(std::string_view stored, int factor);

}  // namespace records
