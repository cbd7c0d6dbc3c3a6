#include "records/users.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/accounts.h"
#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "records/password_hash.h"
#include "records/refused_edits.h"

namespace records {
namespace {

constexpr int kOperators = 9;
constexpr std::size_t kHashWidth = 128;
constexpr int kOutOfMemory = 7;
// The last bytes of record 1 in a file whose passwords stand in the hash records 2-11. Readers of
// the users text never look there; a file that carries them and lacks a hash record was cut or
// damaged, and must not be taken for one whose passwords stand in record 1.
constexpr std::string_view kHashedMark = "HASHED:1";
constexpr std::size_t kHashRecordSize = 1 + 2 * kHashWidth;
constexpr std::size_t kUsersTextLength = 290;
constexpr std::size_t kRecordBytes = kUserRecordLength;
// Eleven records are 6,600 bytes; anything far larger is not a user file.
constexpr std::int64_t kMaxUserFileSize = 64 * 1024;

// The password fields of record 1 (1-based position, width 10).
constexpr std::size_t PasswordPos(int user) {
    return user == 0 ? 38 : 27 * user + 37;
}

std::string Mid(const std::string& s, std::size_t pos, std::size_t width) {
    return pos - 1 < s.size() ? s.substr(pos - 1, width) : std::string();
}

using platform::TrimRight;

std::string Pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

void SelectUserFile(RecordFiles& files) {
    files.FileNo = kUserSlot;
    files.FilePath[kUserSlot] = kUserFilePath;
    files.RecLen[kUserSlot] = kUserRecordLength;
}

// A file that another system user keeps private, or one protected from this one, tells nothing
// of its content, and a copy restored over it would shut its owner out.
constexpr const char* kForbidden = "appartiene a un altro utente del sistema o \xE8 protetto";
constexpr const char* kForbiddenAdvice =
    "avviare il programma con l'utente del sistema che pu\xF2 leggere il file";
constexpr const char* kRestoreAdvice = "ripristinarlo da una copia";

void ReportDamaged(const std::string& problem, const std::string& advice = kRestoreAdvice) {
    platform::MsgBox("Il file " + platform::ShownPath(kUserFilePath) + " " + problem +
                         ". Nessun accesso \xE8 possibile: " + advice + ".",
                     platform::kOkOnly | platform::kCritical);
}

// Who may use a file, by its owner and its group: "<to> suo proprietario, l'utente del sistema
// b, e <to> gruppo ufficio" when its group has the access, else "... b (gruppo ufficio)".
std::string WhoMay(const struct stat& st, mode_t groupBit, const std::string& to) {
    const std::string owner =
        to + " suo proprietario, l'utente del sistema " + platform::AccountName(st.st_uid);
    const std::string group = platform::GroupName(st.st_gid);
    return (st.st_mode & groupBit) ? owner + ", e " + to + " gruppo " + group
                                   : owner + " (gruppo " + group + ")";
}

// What a box says of a user file that this system user may not read, and what to do.
struct Refusal {
    std::string problem;
    std::string advice;
};

// Names the owner and the group of a user file that this system user may not read, and who may
// read it. Where the file cannot be looked at (a folder closed to this user) or its permission
// bits do not tell why, the general words.
Refusal ForbiddenRead() {
    Refusal refusal{kForbidden, kForbiddenAdvice};
    struct stat st {};
    try {
        if (::stat(platform::ResolvePath(kUserFilePath).c_str(), &st) != 0) return refusal;
    } catch (const platform::RunError&) {
        return refusal;
    }
    const bool groupReads = (st.st_mode & S_IRGRP) != 0;
    const bool member = platform::MemberOf(st.st_gid);
    if (st.st_uid == ::geteuid() || (st.st_mode & S_IRUSR) == 0 || (groupReads && member))
        return refusal;
    const std::string owner = platform::AccountName(st.st_uid);
    const std::string group = platform::GroupName(st.st_gid);
    refusal.problem = "\xE8 riservato " + WhoMay(st, S_IRGRP, "al");
    refusal.advice = "avviare il programma con l'utente del sistema " + owner;
    if (groupReads)
        refusal.advice += " o con un utente del gruppo " + group;
    else if (member)
        refusal.advice +=
            ", oppure dare al gruppo " + group + " la lettura e la scrittura del file";
    return refusal;
}

constexpr const char* kMissingPasswords = "\xE8 danneggiato: mancano le password degli utenti";

constexpr const char* kChangedElsewhere =
    "Il file c:\\wqorm\\user.dat \xE8 stato cambiato da un'altra postazione dopo la lettura: "
    "questi dati non sono stati memorizzati e il file \xE8 stato riletto.";
constexpr const char* kSaveAgain = " Memorizzare di nuovo per confermare le modifiche fatte qui.";

void OpenFailure(int number, const std::string& note = {}) {
    platform::MsgBox("Errore tipo " + MessageNumber(static_cast<long long>(number)) +
                         " nell'apertura del file " + kUserFilePath + note,
                     platform::kOkOnly);
}

void SaveFailure(const RecordFiles& files, int number) {
    platform::MsgBox("Errore tipo " + MessageNumber(static_cast<long long>(number)) + " nel file " +
                         files.FilePath[kUserSlot] + " al record " +
                         MessageNumber(static_cast<long long>(files.RecNo)),
                     platform::kOkOnly);
}

UserTable::StoredPassword HashBoth(const std::string& password, bool& ok) {
    UserTable::StoredPassword s;
    if (password.empty()) return s;
    auto exact = HashPassword(password);
    auto upper = HashPassword(platform::UpperAnsi(password));
    if (!exact || !upper) {
        ok = false;
        return s;
    }
    s.hash = std::move(*exact);
    s.upperHash = std::move(*upper);
    return s;
}

// What a user file that exists holds, read whole; problem says why it cannot be read.
struct FileRead {
    std::string bytes;       // empty for a missing or empty file
    std::string problem;     // in the words of the report
    bool forbidden = false;  // not readable by this system user
    std::string advice;      // with forbidden: who may read it
    bool missing = false;
    int missingNumber = 0;  // the failure of the read of a missing file (its folder missing too)
};

// Why a user file that exists cannot be opened but for want of permission, in the words of the
// report.
std::string OpenProblem(const platform::RunError& e) {
    switch (e.number()) {
        case platform::kErrPathFileAccess:
            return "non \xE8 un file normale (\xE8 una cartella, una coda o un dispositivo)";
        case platform::kErrBadFileName:
            return "porta fuori dalla cartella dei dischi";
        case platform::kErrInvalidData:
            return "\xE8 danneggiato: \xE8 troppo grande per un file degli utenti";
        default:
            return "non si pu\xF2 leggere (errore" + MessageNumber(e.number()) + ": " + e.what() +
                   ")";
    }
}

void TakeOpenProblem(FileRead& read, const platform::RunError& e) {
    read.forbidden = e.number() == platform::kErrPermissionDenied;
    if (!read.forbidden) {
        read.problem = OpenProblem(e);
        return;
    }
    Refusal refusal = ForbiddenRead();
    read.problem = std::move(refusal.problem);
    read.advice = std::move(refusal.advice);
}

// Read as the printers read their inputs: never a FIFO or a device, never outside the drives
// root, never more than a user file can hold.
FileRead ReadUserFile(std::optional<platform::ConfinedFile>* keepOpen = nullptr) {
    FileRead read;
    try {
        platform::ConfinedFile file = platform::OpenInput(kUserFilePath, kMaxUserFileSize);
        read.bytes = file.ReadAll();
        if (keepOpen) keepOpen->emplace(std::move(file));
    } catch (const platform::RunError& e) {
        if (e.number() == platform::kErrFileNotFound || e.number() == platform::kErrPathNotFound) {
            read.missing = true;
            read.missingNumber = e.number();
        } else {
            TakeOpenProblem(read, e);
        }
    }
    return read;
}

// What a writer may give a user file: its owner's and its group's reading and writing, never
// others'. A file replaced keeps of these what it had.

// Creates the user file empty, for its owner alone, where nothing stands at its name; in a folder
// that an office shares by group the creation gives the group's members the access its owner has,
// whatever the umask, as every new file of such a folder. Throws RunError as CreateMissingFile does.
void CreateUserFile() {
    platform::CreateMissingFile(platform::ResolveWritePath(kUserFilePath), S_IRUSR | S_IWUSR,
                                platform::Confinement::kDrivesRoot);
}

// The box of a save refused because this system user may not write the user file, naming who
// may; false, without a box, when the permission bits of the file and its folder do not tell.
bool ReportNotWritable() {
    std::string local;
    try {
        local = platform::ResolveWritePath(kUserFilePath);
    } catch (const platform::RunError&) {
        return false;
    }
    const std::string folder = platform::FolderOf(local);
    const auto refused = [](const std::string& path) {
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
               (errno == EACCES || errno == EPERM);
    };
    struct stat st {};
    std::string problem;
    if (::stat(local.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        problem = "\xE8 in sola lettura";
    else if (refused(local) && (st.st_mode & S_IWOTH) == 0)
        problem = "pu\xF2 essere modificato solo " + WhoMay(st, S_IWGRP, "dal");
    else if (refused(folder) && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) == 0)
        problem =
            "sta in una cartella che pu\xF2 essere modificata solo " + WhoMay(st, S_IWGRP, "dal");
    else
        return false;
    platform::MsgBox("Il file " + platform::ShownPath(kUserFilePath) + " " + problem +
                         ": questi dati non sono stati memorizzati.",
                     platform::kOkOnly | platform::kExclamation);
    return true;
}

enum class WriteOutcome { kWritten, kFailed, kCancelled, kChanged, kMissing };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::kFailed;
    std::string bytes;  // written; or, when changed, what the file held under the lock
    FileRead found;     // when changed
};

// What a writer found at the user file's name, in the words of a read.
FileRead FoundUnderLock(const platform::TargetContent& now) {
    FileRead found;
    found.missing = now.missing;
    if (now.problem) {
        TakeOpenProblem(found, *now.problem);
    } else {
        found.bytes = now.bytes;
    }
    return found;
}

// Writes the whole file anew beside the old one and renames it over it, under the lock that
// another writer waits for: a failure or a second save at the same time leaves one whole file,
// never records of two tables. With expected set, writes only while the file holds those bytes
// (empty: missing or empty), checked under the lock; a file that was loaded and is now missing or
// empty is never taken for a first start. Boxes are shown with the lock released.
WriteResult WriteUserFile(RecordFiles& files, const std::string& encodedText,
                          const std::array<UserTable::StoredPassword, kUserCount>& stored,
                          const std::string* expected) {
    SelectUserFile(files);
    files.Close(kUserSlot);
    files.RecNo = 1;
    WriteResult result;
    std::optional<int> openError, writeError;
    std::string lockNote;  // a lock file this system user may not open
    const auto cancelled = std::make_shared<bool>(false);
    const bool mayCreate = !expected || expected->empty();
    try {
        // Written only inside the drives root, as it is read.
        const std::string local = platform::ResolveWritePath(kUserFilePath);
        // A missing file is reported as the open of a random file reports it, then made empty
        // with the mode of a new user file, which the replacement keeps. A file that cannot be
        // made is reported by the replacement's open.
        struct stat st {};
        if (mayCreate && ::stat(local.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            OpenFailure(platform::kErrFileNotFound);
            try {
                CreateUserFile();
            } catch (const platform::RunError&) {
            }
        }
        // The group keeps the access an administrator gave it; others get none.
        const mode_t mode = ::stat(local.c_str(), &st) == 0 ? kOwnerAndGroupMode : S_IRUSR | S_IWUSR;
        // Another desktop's save holds the lock for a moment; one that takes longer is said,
        // and the operator waits or gives up.
        platform::FileReplacement file(
            local, mode, AskWhileLockBusy(kUserFilePath, "per non memorizzare", cancelled),
            platform::Confinement::kDrivesRoot);
        try {
            const bool written =
                file.Rewrite(kMaxUserFileSize, [&](const platform::TargetContent& now) {
                    if (expected) {
                        if (!mayCreate && !now.problem && now.bytes.empty()) {
                            result.outcome = WriteOutcome::kMissing;
                            return false;
                        }
                        if (now.problem || now.bytes != *expected) {
                            result.outcome = WriteOutcome::kChanged;
                            result.found = FoundUnderLock(now);
                            return false;
                        }
                    }
                    std::string bytes =
                        RandomRecordBytes(encodedText, kUserRecordLength, kHashedMark);
                    file.Append(bytes);
                    for (int user = 0; user <= kOperators; ++user) {
                        files.RecNo = static_cast<std::int16_t>(user + 2);
                        const std::string record =
                            RandomRecordBytes("$" + Pad(stored[user].hash, kHashWidth) +
                                                  Pad(stored[user].upperHash, kHashWidth),
                                              kUserRecordLength);
                        file.Append(record);
                        bytes += record;
                    }
                    result.bytes = std::move(bytes);
                    return true;
                });
            if (written) result.outcome = WriteOutcome::kWritten;
        } catch (const platform::RunError& e) {
            writeError = e.number();
        }
    } catch (const platform::RunError& e) {
        if (!*cancelled) openError = e.number();
        lockNote = UnopenableLockNote(e, kUserFilePath);
    }
    if (*cancelled) result.outcome = WriteOutcome::kCancelled;
    if (openError && (*openError != platform::kErrPermissionDenied || !lockNote.empty() ||
                      !ReportNotWritable()))
        OpenFailure(*openError, lockNote);
    if (writeError) SaveFailure(files, *writeError);
    return result;
}

// The text of record n of a random file held in bytes; empty when the file does not hold the
// whole record or its length does not fit in it.
std::optional<std::string> RecordText(const std::string& bytes, int n) {
    const std::size_t start = static_cast<std::size_t>(n - 1) * kRecordBytes;
    if (bytes.size() < start + kRecordBytes) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(bytes[start]) +
                               256u * static_cast<unsigned char>(bytes[start + 1]);
    if (length > kRecordBytes - 2) return std::nullopt;
    return bytes.substr(start + 2, length);
}

// What a user file that exists holds: the users text, the hashes or the legacy passwords, or
// why it cannot be used.
struct ParsedUserFile {
    std::string problem;  // empty when the file can be used
    std::string text;     // the users text, transform undone
    bool legacy = false;
    std::array<UserTable::StoredPassword, kUserCount> stored{};
};

// Whether the desktop can have written a character: the forms take no control character and
// none of the codes that the code page leaves undefined.
bool WritableCharacter(unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 &&
           c != 0x9D;
}

bool KnownLevel(std::string_view level) {
    return level == "A" || level == "B" || level == "C" || level == " " || level.empty();
}

std::string UserWord(int user) {
    return user == 0 ? "del supervisore" : "dell'operatore " + std::to_string(user);
}

// What in a users text and its passwords the desktop never writes; empty when nothing.
std::string ContentProblem(const ParsedUserFile& parsed) {
    const std::string& text = parsed.text;
    for (char c : text)
        if (!WritableCharacter(static_cast<unsigned char>(c)))
            return "\xE8 danneggiato: il primo record contiene caratteri che nessuna maschera "
                   "accetta";
    for (int user = 1; user <= kOperators; ++user)
        if (!KnownLevel(Mid(text, 27 * user + 47, 1)))
            return "\xE8 danneggiato: il livello " + UserWord(user) + " non \xE8 A, B, C n\xE9 vuoto";
    if (parsed.legacy) return {};
    for (int user = 0; user <= kOperators; ++user) {
        if (!TrimRight(Mid(text, PasswordPos(user), 10)).empty())
            return "\xE8 danneggiato: la password " + UserWord(user) +
                   " sta in chiaro nel primo record";
        const auto& s = parsed.stored[user];
        const bool none = s.hash.empty() && s.upperHash.empty();
        if (!none && !(IsStoredHash(s.hash) && IsStoredHash(s.upperHash)))
            return "\xE8 danneggiato: la password " + UserWord(user) + " non \xE8 leggibile";
    }
    return {};
}

// Every user file this program or the earlier one wrote holds whole 600-byte records, record 1
// with the 290 characters of the users text starting with "$". A hashed file (marked, or longer
// than record 1 as the first hashed files were) holds records 2-11 whole and nothing after them.
// Only a file of record 1 alone without the mark, with a password in it, is a legacy file with
// its passwords in record 1: a hashed file of the first kind cut after record 1 has none.
ParsedUserFile ParseUserFile(const std::string& bytes, int factor) {
    ParsedUserFile parsed;
    if (bytes.size() < kRecordBytes) {
        parsed.problem = "\xE8 danneggiato: finisce dentro il primo record (" +
                         std::to_string(bytes.size()) + " byte)";
        return parsed;
    }
    const auto record1 = RecordText(bytes, 1);
    if (record1) parsed.text = DecodeUserText(*record1, factor);
    if (!record1 || parsed.text.size() != kUsersTextLength || parsed.text[0] != '$') {
        parsed.problem = "\xE8 danneggiato: il primo record non contiene gli utenti";
        return parsed;
    }
    const bool marked =
        bytes.compare(kRecordBytes - kHashedMark.size(), kHashedMark.size(), kHashedMark) == 0;
    bool anyPassword = false;
    for (int user = 0; user <= kOperators; ++user)
        anyPassword = anyPassword || !TrimRight(Mid(parsed.text, PasswordPos(user), 10)).empty();
    if (!marked && bytes.size() == kRecordBytes && anyPassword) {
        parsed.legacy = true;
        for (int user = 0; user <= kOperators; ++user)
            parsed.stored[user].legacy = TrimRight(Mid(parsed.text, PasswordPos(user), 10));
        parsed.problem = ContentProblem(parsed);
        return parsed;
    }
    for (int user = 0; user <= kOperators; ++user) {
        const auto rec = RecordText(bytes, user + 2);
        if (!rec || rec->empty() || (*rec)[0] != '$' ||
            (marked && rec->size() != kHashRecordSize)) {
            parsed.problem = kMissingPasswords;
            return parsed;
        }
        parsed.stored[user].hash = TrimRight(Mid(*rec, 2, kHashWidth));
        parsed.stored[user].upperHash = TrimRight(Mid(*rec, 2 + kHashWidth, kHashWidth));
    }
    if (bytes.size() > static_cast<std::size_t>(kUserCount) * kRecordBytes) {
        parsed.problem = "\xE8 danneggiato: continua dopo l'ultimo record";
        return parsed;
    }
    parsed.problem = ContentProblem(parsed);
    return parsed;
}

void ClearTable(UserTable& users) {
    users.DataPath.clear();
    users.DataDrive.clear();
    users.UserName.fill(std::string());
    users.UserLevel.fill(std::string());
    users.NewPassword.fill(std::nullopt);
    users.stored.fill({});
    users.legacyText.reset();
    users.damaged = false;
    users.forbidden = false;
    users.loaded.reset();
    users.changedElsewhere = false;
    users.firstStartDefaults = false;
}

bool SameText(std::string_view a, std::string_view b, PasswordCase mode) {
    return mode == PasswordCase::kExact ? a == b
                                        : platform::UpperAnsi(a) == platform::UpperAnsi(b);
}

}  // namespace

bool StorableLevel(std::string_view level) {
    return KnownLevel(level) || level == "a" || level == "b" || level == "c";
}

std::string MasterPassword() {
    return platform::Settings::Get().Value("master_password", "QORMVELTX");
}

std::string DefaultPassword() {
    return platform::Settings::Get().Value("default_password", "QORM");
}

int UserTextFactor() {
    const std::string v = platform::Settings::Get().Value("user_text_factor", "2");
    char* end = nullptr;
    long f = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || f < 1 || f > 255) return 2;
    return static_cast<int>(f);
}

namespace {

// The user-text transform as a table. Codes whose product with the factor fits a byte are stored
// as that product, as the transform always stored them. The codes above (accented letters with
// the factor 2) take the bytes that are no multiple of the factor, in order: there are exactly as
// many of those, no file written before held one, and so every code page character is stored in
// one byte while older files read as they always did.
struct UserTextTable {
    std::array<unsigned char, 256> encode{};
    std::array<unsigned char, 256> decode{};
};

UserTextTable MakeUserTextTable(int factor) {
    UserTextTable t;
    const int fits = 255 / factor;
    int next = 0;  // the next byte that is no multiple of the factor
    for (int code = 0; code <= 255; ++code) {
        int stored = code * factor;
        if (code > fits) {
            while (next % factor == 0) ++next;
            stored = next++;
        }
        t.encode[static_cast<std::size_t>(code)] = static_cast<unsigned char>(stored);
        t.decode[static_cast<std::size_t>(stored)] = static_cast<unsigned char>(code);
    }
    return t;
}

const UserTextTable* UserTextTableFor(int factor) {
    static const auto tables = [] {
        std::array<UserTextTable, 256> all{};
        for (int f = 1; f <= 255; ++f) all[static_cast<std::size_t>(f)] = MakeUserTextTable(f);
        return all;
    }();
    return factor >= 1 && factor <= 255 ? &tables[static_cast<std::size_t>(factor)] : nullptr;
}

}  // namespace

std::optional<std::string> EncodeUserText(std::string_view text, int factor) {
    const UserTextTable* t = UserTextTableFor(factor);
    if (!t) return std::nullopt;
    std::string out(text);
    for (char& c : out) c = static_cast<char>(t->encode[static_cast<unsigned char>(c)]);
    return out;
}

std::string DecodeUserText(std::string_view stored, int factor) {
    const UserTextTable* t = UserTextTableFor(factor);
    std::string out(stored);
    if (!t) return out;
    for (char& c : out) c = static_cast<char>(t->decode[static_cast<unsigned char>(c)]);
    return out;
}

int ConfirmDelete(int& confirmReply) {
    confirmReply =
        platform::MsgBox("Conferma ", platform::kYesNo | platform::kQuestion, "Cancella dati");
    return confirmReply;
}

int ConfirmChange(int& confirmReply) {
    confirmReply =
        platform::MsgBox("Conferma ", platform::kYesNo | platform::kQuestion, "Modifica dei dati");
    return confirmReply;
}

UserFileState CheckUserFile() {
    UserFileState state;
    const FileRead read = ReadUserFile();
    if (read.missing) {
        state.kind = UserFileState::kMissing;
    } else if (!read.problem.empty()) {
        state.kind = UserFileState::kUnusable;
        state.problem = read.problem;
    } else if (read.bytes.empty()) {
        state.kind = UserFileState::kEmpty;
    } else {
        state.problem = ParseUserFile(read.bytes, UserTextFactor()).problem;
        state.kind = state.problem.empty() ? UserFileState::kUsers : UserFileState::kUnusable;
    }
    return state;
}

namespace {

// The values of a usable file's users text.
void TakeValues(UserTable& users, ParsedUserFile& parsed, const std::string& bytes) {
    const std::string& text = parsed.text;
    users.DataPath = TrimRight(Mid(text, 2, 20));
    users.DataDrive = users.DataPath.substr(0, 2);
    users.UserName[0] = Mid(text, 22, 16);
    for (int i = 1; i <= kOperators; ++i) {
        users.UserName[i] = Mid(text, 27 * i + 21, 16);
        users.UserLevel[i] = Mid(text, 27 * i + 47, 1);
    }
    users.stored = std::move(parsed.stored);
    if (parsed.legacy) users.legacyText = text;
    users.loaded = UserTable::FileState{bytes, users.DataPath, users.UserName, users.UserLevel};
}

// Whether a value is the one loaded: the forms fill names to their width and the general data
// takes them in capitals as soon as it shows them, which edits nothing.
bool SameValue(const std::string& a, const std::string& b) {
    return platform::UpperAnsi(TrimRight(a)) == platform::UpperAnsi(TrimRight(b));
}

// Reads the user file found under the lock into fresh; answers why it cannot be used (empty
// when it can), in the words of the report.
std::string ReadFound(const FileRead& found, UserTable& fresh) {
    if (!found.problem.empty()) return found.problem;
    fresh.loaded = UserTable::FileState{};
    if (found.bytes.empty()) return {};
    ParsedUserFile parsed = ParseUserFile(found.bytes, UserTextFactor());
    if (parsed.problem.empty()) TakeValues(fresh, parsed, found.bytes);
    return parsed.problem;
}

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// What a password box holds, for telling a password typed here from the one stored.
std::string PasswordText(const UserTable::StoredPassword& s) {
    return s.legacy ? *s.legacy : s.hash;
}

// Whether two stored passwords are one password: the same hashes or legacy text, or a legacy
// password and the hashes that its migration wrote.
bool SamePassword(const UserTable::StoredPassword& a, const UserTable::StoredPassword& b) {
    if (a.legacy && b.legacy) return *a.legacy == *b.legacy;
    if (!a.legacy && !b.legacy) return a.hash == b.hash;
    const std::string& legacy = a.legacy ? *a.legacy : *b.legacy;
    const std::string& hash = a.legacy ? b.hash : a.hash;
    if (legacy.empty() || hash.empty()) return legacy.empty() && hash.empty();
    return VerifyPasswordHash(hash, legacy);
}

// Operator i's boxes as the table was loaded (base and the passwords it holds), as they stand
// and as the file found holds them; the name tells which operator the row holds.
std::vector<RefusedBox> OperatorBoxes(const UserTable& users, const UserTable::FileState& base,
                                      const UserTable& fresh, int i) {
    const std::string readPassword = PasswordText(users.stored[i]);
    const std::optional<std::string>& typed = users.NewPassword[i];
    // A legacy file migrated elsewhere holds the same password under new hashes.
    const std::string nowPassword = SamePassword(users.stored[i], fresh.stored[i])
                                        ? readPassword
                                        : PasswordText(fresh.stored[i]);
    return {
        {"Nome Operatore", base.UserName[i], users.UserName[i], fresh.UserName[i], true},
        {"Password", readPassword, typed ? TrimRight(*typed) : readPassword, nowPassword, false,
         true},
        {"Livello", base.UserLevel[i], users.UserLevel[i], fresh.UserLevel[i]},
    };
}

// The paragraph that names an operator row whose name another desktop changed or emptied, and
// what was typed in it; empty when nothing was. A new name may be the same operator's or
// another's: the paragraph says only what changed.
std::string AnotherOperatorNote(int i, FoundRecord found, const std::vector<RefusedBox>& boxes) {
    const std::string lost = NotStoredList(boxes);
    if (lost.empty()) return lost;
    const RefusedBox& name = boxes.front();
    std::string note = "\n\n";
    if (found == FoundRecord::kAnother)
        note += "Il nome dell'operatore " + std::to_string(i) +
                " \xE8 stato cambiato da un'altra postazione dopo la lettura: era " +
                (IsBlank(name.read) ? std::string("vuoto") : RecordIdentity(boxes, false)) +
                ", ora \xE8 " + RecordIdentity(boxes, true) + ".";
    else
        note += "L'operatore " + std::to_string(i) +
                " \xE8 stato cancellato da un'altra postazione dopo la lettura: era " +
                RecordIdentity(boxes, false) + ", ora \xE8 vuoto.";
    return note + lost;
}

// The paragraph that names the boxes of an operator, still the same one, that the other desktop
// changed too; empty when none.
std::string ClashNote(int i, const std::vector<RefusedBox>& boxes) {
    const std::string clashes = ClashList(boxes);
    if (clashes.empty()) return clashes;
    return "\n\nL'operatore " + std::to_string(i) + ", " + RecordIdentity(boxes, true) +
           ", \xE8 stato cambiato anche dall'altra postazione: questi campi ora mostrano il suo "
           "valore e quello scritto qui non \xE8 stato memorizzato:" +
           clashes;
}

// After a save refused because another desktop wrote the file (fresh: the file found under the
// lock): the table takes the file's values except where it was edited since it was loaded, and
// the file's passwords except those set here and not saved yet. An operator row that holds
// another operator now (stored where the row was empty, renamed or deleted elsewhere) keeps
// nothing typed in it, so that saving again cannot write over that operator. Answers the
// paragraphs that name those rows and what was typed there.
std::string TakeFileUnderEdits(UserTable& users, const UserTable& fresh) {
    const UserTable::FileState base = users.loaded.value_or(UserTable::FileState{});
    std::string notes;
    if (SameValue(users.DataPath, base.DataPath)) users.DataPath = fresh.DataPath;
    users.DataDrive = TrimRight(users.DataPath).substr(0, 2);
    for (int i = 0; i < kUserCount; ++i) {
        if (i >= 1 && i <= kOperators) {
            const std::vector<RefusedBox> boxes = OperatorBoxes(users, base, fresh, i);
            const FoundRecord found =
                FindRecord(!IsBlank(base.UserName[i]), !IsBlank(fresh.UserName[i]), true, boxes);
            if (found != FoundRecord::kSame) {
                notes += AnotherOperatorNote(i, found, boxes);
                users.UserName[i] = fresh.UserName[i];
                users.UserLevel[i] = fresh.UserLevel[i];
                users.NewPassword[i].reset();
                continue;
            }
            // A password or level that the other desktop changed too keeps its value there.
            notes += ClashNote(i, boxes);
            if (Clashes(boxes[1])) users.NewPassword[i].reset();
            if (Clashes(boxes[2])) users.UserLevel[i] = fresh.UserLevel[i];
        }
        if (SameValue(users.UserName[i], base.UserName[i])) users.UserName[i] = fresh.UserName[i];
        if (SameValue(users.UserLevel[i], base.UserLevel[i]))
            users.UserLevel[i] = fresh.UserLevel[i];
    }
    users.stored = fresh.stored;
    users.legacyText = fresh.legacyText;
    users.loaded = fresh.loaded;
    return notes;
}

// Whether the table holds edits that the file it was loaded from does not.
bool HasEdits(const UserTable& users) {
    const UserTable::FileState base = users.loaded.value_or(UserTable::FileState{});
    bool edited = !SameValue(users.DataPath, base.DataPath);
    for (int i = 0; i < kUserCount; ++i)
        edited = edited || !SameValue(users.UserName[i], base.UserName[i]) ||
                 !SameValue(users.UserLevel[i], base.UserLevel[i]) || users.NewPassword[i];
    return edited;
}

}  // namespace

void LoadUsers(RecordFiles& files, UserTable& users) {
    SelectUserFile(files);
    files.Close(kUserSlot);
    ClearTable(users);
    // Nothing of an unusable file is changed.
    std::optional<platform::ConfinedFile> file;
    const FileRead read = ReadUserFile(&file);
    if (!read.problem.empty()) {
        users.damaged = true;
        users.forbidden = read.forbidden;
        ReportDamaged(read.problem, read.forbidden ? read.advice : kRestoreAdvice);
        return;
    }
    users.loaded = UserTable::FileState{};
    if (read.missing) {
        // A missing file: the message of a random open's probe, and the file created empty, as
        // CreateMissingUserFile creates it.
        OpenFailure(read.missingNumber);
        files.RecNo = 1;
        // A file that could not be made is not open: its read fails as that open's read would.
        if (!CreateMissingUserFile()) files.ReadRecord();
        files.ReadBuffer[kUserSlot].clear();
        return;
    }
    if (read.bytes.empty()) return;
    ParsedUserFile parsed = ParseUserFile(read.bytes, UserTextFactor());
    if (!parsed.problem.empty()) {
        // Nobody logs in on what is left of it, and nothing is written over it.
        users.damaged = true;
        ReportDamaged(parsed.problem);
        return;
    }
    // A file copied in with access for others loses it; its group keeps what an administrator
    // gave it. Only the owner may change the mode: another member of the group loads the file
    // as it is, and others lose their access at the owner's next start or at the next save.
    RestrictToOwnerAndGroup(file->fd());
    TakeValues(users, parsed, read.bytes);
}

bool CreateMissingUserFile() {
    try {
        CreateUserFile();
        return true;
    } catch (const platform::RunError& e) {
        OpenFailure(e.number());
        return false;
    }
}

bool SaveUsers(RecordFiles& files, UserTable& users, int& confirmReply) {
    users.changedElsewhere = false;
    if (ConfirmChange(confirmReply) == platform::kNo) return false;
    if (users.damaged) {
        const Refusal refusal =
            users.forbidden ? ForbiddenRead() : Refusal{"\xE8 danneggiato", kRestoreAdvice};
        ReportDamaged(refusal.problem + " e non viene riscritto", refusal.advice);
        return false;
    }
    SelectUserFile(files);
    files.RecNo = 1;

    users.DataPath = Pad(users.DataPath, 20);
    users.UserName[0] = Pad(users.UserName[0], 16);
    // The level box takes any letter; the file holds the option's capital.
    for (int i = 1; i <= kOperators; ++i)
        if (users.UserLevel[i] == "a" || users.UserLevel[i] == "b" || users.UserLevel[i] == "c")
            users.UserLevel[i] = platform::UpperAscii(users.UserLevel[i]);
    const std::string blankPassword(10, ' ');
    std::string text = "$" + users.DataPath + users.UserName[0] + blankPassword;
    bool fits = users.DataPath.size() == 20 && users.UserName[0].size() == 16;
    for (int i = 1; i <= kOperators; ++i) {
        fits = fits && users.UserName[i].size() <= 16 && KnownLevel(users.UserLevel[i]);
        text += Pad(users.UserName[i], 16) + blankPassword + Pad(users.UserLevel[i], 1);
    }
    for (char c : text) fits = fits && WritableCharacter(static_cast<unsigned char>(c));
    // A value wider than its field would shift every field after it, and one that the file
    // cannot hold would make it unusable: nothing is written.
    if (!fits) {
        SaveFailure(files, platform::kErrInvalidCall);
        return false;
    }
    auto encoded = EncodeUserText(text, UserTextFactor());
    if (!encoded) {
        SaveFailure(files, platform::kErrOverflow);
        return false;
    }

    auto stored = users.stored;
    bool hashed = true;
    for (int user = 0; user <= kOperators; ++user) {
        if (users.NewPassword[user])
            stored[user] = HashBoth(TrimRight(*users.NewPassword[user]), hashed);
        else if (stored[user].legacy)
            stored[user] = HashBoth(*stored[user].legacy, hashed);
    }
    if (!hashed) {
        SaveFailure(files, kOutOfMemory);
        return false;
    }
    WriteResult written =
        WriteUserFile(files, *encoded, stored, users.loaded ? &users.loaded->bytes : nullptr);
    if (written.outcome == WriteOutcome::kMissing) {
        platform::MsgBox(kUserFileGoneText, platform::kOkOnly | platform::kExclamation);
        return false;
    }
    if (written.outcome == WriteOutcome::kChanged) {
        users.changedElsewhere = true;
        // The first start's defaults are no edits: the other desktop's users simply stand.
        const auto refused = [&users](const std::string& text) {
            platform::MsgBox(users.firstStartDefaults ? kFirstStartGaveWayText : text,
                             platform::kOkOnly | platform::kExclamation);
        };
        UserTable fresh;
        if (const std::string problem = ReadFound(written.found, fresh); !problem.empty()) {
            // Nothing of an unusable file is taken, and what was typed stays.
            refused(std::string(kChangedElsewhere) + kSaveAgain);
            users.damaged = true;
            users.forbidden = written.found.forbidden;
            ReportDamaged(problem, users.forbidden ? written.found.advice : kRestoreAdvice);
            return false;
        }
        const std::string notes = TakeFileUnderEdits(users, fresh);
        refused(kChangedElsewhere + std::string(HasEdits(users) ? kSaveAgain : "") + notes);
        return false;
    }
    if (written.outcome != WriteOutcome::kWritten) return false;
    if (users.loaded)
        for (int i = 1; i <= kOperators; ++i)
            if (BoxTextsDiffer(users.loaded->UserName[i], users.UserName[i]))
                users.namesWritten.push_back({i, users.loaded->UserName[i], users.UserName[i]});
    users.stored = std::move(stored);
    users.NewPassword.fill(std::nullopt);
    users.legacyText.reset();
    users.loaded = UserTable::FileState{std::move(written.bytes), TrimRight(users.DataPath),
                                        users.UserName, users.UserLevel};
    return true;
}

void RemoveUserFileLeftovers() {
    try {
        platform::RemoveReplacementLeftovers(platform::ResolveWritePath(kUserFilePath));
    } catch (const platform::RunError&) {
        // a path that cannot be written has nothing of ours beside it
    }
}

bool HasPassword(const UserTable& users, int user) {
    if (user < 0 || user >= kUserCount) return false;
    if (users.NewPassword[user]) return !TrimRight(*users.NewPassword[user]).empty();
    const auto& s = users.stored[user];
    return s.legacy ? !s.legacy->empty() : !s.hash.empty();
}

bool PasswordMatches(const UserTable& users, int user, std::string_view typed, PasswordCase mode) {
    if (users.damaged || typed.empty() || user < 0 || user >= kUserCount ||
        !HasPassword(users, user))
        return false;
    if (users.NewPassword[user]) return SameText(TrimRight(*users.NewPassword[user]), typed, mode);
    const auto& s = users.stored[user];
    if (s.legacy) return SameText(*s.legacy, typed, mode);
    if (mode == PasswordCase::kExact) return VerifyPasswordHash(s.hash, typed);
    const std::string upper = platform::UpperAnsi(typed);
    if (VerifyPasswordHash(s.upperHash, upper)) return true;
    // Upper-case hashes stored before the code page's case mapping left accented letters as
    // they were: such a password still logs in as it did then.
    const std::string asciiUpper = platform::UpperAscii(typed);
    return asciiUpper != upper && VerifyPasswordHash(s.upperHash, asciiUpper);
}

bool Login(RecordFiles& files, UserTable& users, int user, std::string_view typed,
           PasswordCase mode) {
    if (!PasswordMatches(users, user, typed, mode)) return false;
    if (users.legacyText) MigrateUserFile(files, users);
    return true;
}

LoginFound CheckLogin(RecordFiles& files, const UserTable& earlier, int user,
                      const std::optional<std::string>& listedName, std::string_view typed,
                      PasswordCase mode) {
    LoginFound found;
    if (user < 0 || user >= kUserCount) return found;
    UserTable& now = found.now;
    const FileRead read = ReadUserFile();
    if (const std::string problem = ReadFound(read, now); !problem.empty()) {
        ClearTable(now);
        now.damaged = true;
        now.forbidden = read.forbidden;
        ReportDamaged(problem, read.forbidden ? read.advice : kRestoreAdvice);
        found.outcome = LoginCheck::kUnusable;
        return found;
    }
    if (listedName) {
        const RefusedBox name{"Nome Operatore", *listedName, *listedName, now.UserName[user], true};
        switch (FindRecord(!IsBlank(*listedName), !IsBlank(now.UserName[user]), true, {name})) {
            case FoundRecord::kAnother:
                found.outcome = LoginCheck::kAnotherOperator;
                return found;
            case FoundRecord::kEmptied:
            case FoundRecord::kGone:
                found.outcome = LoginCheck::kDeleted;
                return found;
            default:
                break;
        }
        if (IsBlank(*listedName)) return found;
    }
    if (Login(files, now, user, typed, mode)) {
        found.outcome = LoginCheck::kAccepted;
        return found;
    }
    // The password as this desktop read it, without its unsaved edits.
    if (!earlier.damaged && !SamePassword(earlier.stored[user], now.stored[user])) {
        UserTable read;
        read.stored[user] = earlier.stored[user];
        if (PasswordMatches(read, user, typed, mode)) found.outcome = LoginCheck::kPasswordChanged;
    }
    return found;
}

bool NameChangedHere(const UserTable& users, std::size_t since, int row, std::string_view was,
                     std::string_view now) {
    bool changed = false;
    std::string name(was);
    for (std::size_t i = since; i < users.namesWritten.size(); ++i) {
        const UserTable::NameWritten& w = users.namesWritten[i];
        if (w.row != row) continue;
        if (BoxTextsDiffer(w.was, name)) return false;
        name = w.now;
        changed = true;
    }
    return changed && !BoxTextsDiffer(name, now);
}

bool MigrateUserFile(RecordFiles& files, UserTable& users) {
    if (!users.legacyText) return false;
    SelectUserFile(files);
    files.RecNo = 1;
    std::string text = *users.legacyText;
    for (int user = 0; user <= kOperators; ++user) {
        const std::size_t pos = PasswordPos(user) - 1;
        if (pos < text.size())
            text.replace(pos, std::min<std::size_t>(10, text.size() - pos),
                         std::min<std::size_t>(10, text.size() - pos), ' ');
    }
    auto encoded = EncodeUserText(text, UserTextFactor());
    if (!encoded) {
        SaveFailure(files, platform::kErrOverflow);
        return false;
    }
    std::array<UserTable::StoredPassword, kUserCount> stored{};
    bool hashed = true;
    for (int user = 0; user <= kOperators; ++user)
        stored[user] = HashBoth(users.stored[user].legacy.value_or(std::string()), hashed);
    if (!hashed) {
        SaveFailure(files, kOutOfMemory);
        return false;
    }
    // A file that another desktop wrote since it was loaded is no longer the legacy one: it is
    // left as it is, and the next load reads it.
    WriteResult written =
        WriteUserFile(files, *encoded, stored, users.loaded ? &users.loaded->bytes : nullptr);
    if (written.outcome != WriteOutcome::kWritten) return false;
    // Passwords set in this run stay pending; the others now come from the hashes.
    users.stored = std::move(stored);
    users.legacyText.reset();
    if (users.loaded) users.loaded->bytes = std::move(written.bytes);
    return true;
}

}  // namespace records
