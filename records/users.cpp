#include "records/users.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/error.h"
#include "platform/file_replacement.h"
#include "platform/input_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "records/password_hash.h"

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

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

void SelectUserFile(RecordFiles& files) {
    files.FileNo = kUserSlot;
    files.FilePath[kUserSlot] = kUserFilePath;
    files.RecLen[kUserSlot] = kUserRecordLength;
}

void ReportDamaged(const std::string& problem) {
    platform::MsgBox(std::string("Il file ") + kUserFilePath + " " + problem +
                         ". Nessun accesso e' possibile: ripristinarlo da una copia.",
                     platform::kOkOnly | platform::kCritical);
}

constexpr const char* kMissingPasswords = "e' danneggiato: mancano le password degli utenti";

void OpenFailure(int number) {
    platform::MsgBox("Errore tipo " + MessageNumber(static_cast<long long>(number)) +
                         " nell'apertura del file " + kUserFilePath,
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

// Writes the whole file anew beside the old one and renames it over it, under the lock that
// another writer waits for: a failure or a second save at the same time leaves one whole file,
// never records of two tables.
bool WriteUserFile(RecordFiles& files, const std::string& encodedText,
                   const std::array<UserTable::StoredPassword, kUserCount>& stored) {
    SelectUserFile(files);
    files.Close(kUserSlot);
    files.RecNo = 1;
    std::string local;
    try {
        local = platform::ResolvePath(kUserFilePath);
        // A missing file is reported as the open of a random file reports it, then made.
        struct stat st {};
        if (::stat(local.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            OpenFailure(platform::kErrFileNotFound);
        platform::FileReplacement file(local, S_IRUSR | S_IWUSR);
        try {
            file.Append(RandomRecordBytes(encodedText, kUserRecordLength, kHashedMark));
            for (int user = 0; user <= kOperators; ++user) {
                files.RecNo = static_cast<std::int16_t>(user + 2);
                file.Append(RandomRecordBytes("$" + Pad(stored[user].hash, kHashWidth) +
                                                  Pad(stored[user].upperHash, kHashWidth),
                                              kUserRecordLength));
            }
            file.Commit();
        } catch (const platform::RunError& e) {
            SaveFailure(files, e.number());
            return false;
        }
    } catch (const platform::RunError& e) {
        OpenFailure(e.number());
        return false;
    }
    return true;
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

// Every user file this program or the earlier one wrote holds whole 600-byte records, record 1
// with the 290 characters of the users text starting with "$". A hashed file (marked, or longer
// than record 1 as the first hashed files were) holds records 2-11 whole; only a file of record
// 1 alone without the mark is a legacy file with its passwords in record 1.
ParsedUserFile ParseUserFile(const std::string& bytes, int factor) {
    ParsedUserFile parsed;
    if (bytes.size() < kRecordBytes) {
        parsed.problem = "e' danneggiato: finisce dentro il primo record (" +
                         std::to_string(bytes.size()) + " byte)";
        return parsed;
    }
    const auto record1 = RecordText(bytes, 1);
    if (record1) parsed.text = DecodeUserText(*record1, factor);
    if (!record1 || parsed.text.size() != kUsersTextLength || parsed.text[0] != '$') {
        parsed.problem = "e' danneggiato: il primo record non contiene gli utenti";
        return parsed;
    }
    const bool marked =
        bytes.compare(kRecordBytes - kHashedMark.size(), kHashedMark.size(), kHashedMark) == 0;
    if (!marked && bytes.size() == kRecordBytes) {
        parsed.legacy = true;
        for (int user = 0; user <= kOperators; ++user)
            parsed.stored[user].legacy = TrimRight(Mid(parsed.text, PasswordPos(user), 10));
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
    return parsed;
}

// Why a user file that exists cannot be opened, in the words of the report.
std::string OpenProblem(const platform::RunError& e) {
    switch (e.number()) {
        case platform::kErrPathFileAccess:
            return "non e' un file normale (e' una cartella, una coda o un dispositivo)";
        case platform::kErrBadFileName:
            return "porta fuori dalla cartella dei dischi";
        case platform::kErrInvalidData:
            return "e' danneggiato: e' troppo grande per un file degli utenti";
        default:
            return "non si puo' leggere (errore" + MessageNumber(e.number()) + ": " + e.what() +
                   ")";
    }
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
}

bool SameText(std::string_view a, std::string_view b, PasswordCase mode) {
    return mode == PasswordCase::kExact ? a == b
                                        : platform::UpperAnsi(a) == platform::UpperAnsi(b);
}

}  // namespace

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
    try {
        const platform::InputFile file = platform::OpenInput(kUserFilePath, kMaxUserFileSize);
        const std::string bytes = file.ReadAll();
        if (bytes.empty()) {
            state.kind = UserFileState::kEmpty;
            return state;
        }
        state.problem = ParseUserFile(bytes, UserTextFactor()).problem;
        state.kind = state.problem.empty() ? UserFileState::kUsers : UserFileState::kUnusable;
    } catch (const platform::RunError& e) {
        if (e.number() == platform::kErrFileNotFound || e.number() == platform::kErrPathNotFound) {
            state.kind = UserFileState::kMissing;
        } else {
            state.kind = UserFileState::kUnusable;
            state.problem = OpenProblem(e);
        }
    }
    return state;
}

void LoadUsers(RecordFiles& files, UserTable& users) {
    SelectUserFile(files);
    files.Close(kUserSlot);
    ClearTable(users);
    // Read as the printers read their inputs: never a FIFO or a device, never outside the drives
    // root, never more than a user file can hold. Nothing of an unusable file is changed.
    std::optional<platform::InputFile> file;
    std::string bytes;
    try {
        file.emplace(platform::OpenInput(kUserFilePath, kMaxUserFileSize));
        bytes = file->ReadAll();
    } catch (const platform::RunError& e) {
        if (e.number() != platform::kErrFileNotFound && e.number() != platform::kErrPathNotFound) {
            users.damaged = true;
            ReportDamaged(OpenProblem(e));
            return;
        }
        // A missing file: its open message, and the file created empty and private.
        files.OpenRandom(Access::kOwnerOnly);
        files.RecNo = 1;
        files.ReadRecord();
        files.ReadBuffer[kUserSlot].clear();
        files.Close(kUserSlot);
        return;
    }
    if (bytes.empty()) return;
    ParsedUserFile parsed = ParseUserFile(bytes, UserTextFactor());
    if (!parsed.problem.empty()) {
        // Nobody logs in on what is left of it, and nothing is written over it.
        users.damaged = true;
        ReportDamaged(parsed.problem);
        return;
    }
    // A file copied in with group or other access loses it, as an open for writing did.
    struct stat st {};
    if (::fstat(file->fd(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
        ::fchmod(file->fd(), S_IRUSR | S_IWUSR) != 0) {
        OpenFailure(platform::ErrorFromErrno(errno).number());
    }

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
}

bool SaveUsers(RecordFiles& files, UserTable& users, int& confirmReply) {
    if (ConfirmChange(confirmReply) == platform::kNo) return false;
    if (users.damaged) {
        ReportDamaged("e' danneggiato e non viene riscritto");
        return false;
    }
    SelectUserFile(files);
    files.RecNo = 1;

    users.DataPath = Pad(users.DataPath, 20);
    users.UserName[0] = Pad(users.UserName[0], 16);
    const std::string blankPassword(10, ' ');
    std::string text = "$" + users.DataPath + users.UserName[0] + blankPassword;
    bool fits = users.DataPath.size() == 20 && users.UserName[0].size() == 16;
    for (int i = 1; i <= kOperators; ++i) {
        fits = fits && users.UserName[i].size() <= 16 && users.UserLevel[i].size() <= 1;
        text += Pad(users.UserName[i], 16) + blankPassword + Pad(users.UserLevel[i], 1);
    }
    // A value wider than its field would shift every field after it: nothing is written.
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
    if (!WriteUserFile(files, *encoded, stored)) return false;
    users.stored = std::move(stored);
    users.NewPassword.fill(std::nullopt);
    users.legacyText.reset();
    return true;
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
    if (!WriteUserFile(files, *encoded, stored)) return false;
    // Passwords set in this run stay pending; the others now come from the hashes.
    users.stored = std::move(stored);
    users.legacyText.reset();
    return true;
}

}  // namespace records
