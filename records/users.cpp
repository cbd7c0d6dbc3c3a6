#include "records/users.h"

#include <cstdlib>
#include <utility>

#include "platform/error.h"
#include "platform/messages.h"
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

void ReportDamaged() {
    platform::MsgBox(std::string("Il file ") + kUserFilePath +
                         " e' danneggiato: mancano le password degli utenti. "
                         "Ripristinarlo da una copia.",
                     platform::kOkOnly | platform::kCritical);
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

// Writes the hash records 2-11, then record 1 (the users text under the transform): a failure
// before record 1 leaves a legacy file's passwords where they were.
bool WriteUserFile(RecordFiles& files, const std::string& encodedText,
                   const std::array<UserTable::StoredPassword, kUserCount>& stored) {
    SelectUserFile(files);
    files.OpenRandom(Access::kOwnerOnly);
    // The open reported a file it could not restrict: hashes are not written where others read.
    if (files.IsOpen(kUserSlot) && !files.IsOwnerOnly(kUserSlot)) {
        files.Close(kUserSlot);
        return false;
    }
    bool ok = true;
    for (int user = 0; user <= kOperators && ok; ++user) {
        files.RecNo = static_cast<std::int16_t>(user + 2);
        files.WriteBuffer[kUserSlot] =
            "$" + Pad(stored[user].hash, kHashWidth) + Pad(stored[user].upperHash, kHashWidth);
        ok = files.WriteRecord();
    }
    if (ok) {
        files.RecNo = 1;
        files.WriteBuffer[kUserSlot] = encodedText;
        ok = files.WriteRecord(kHashedMark);
    }
    files.WriteBuffer[kUserSlot].clear();
    files.Close(kUserSlot);
    return ok;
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

void LoadUsers(RecordFiles& files, UserTable& users) {
    SelectUserFile(files);
    files.OpenRandom(Access::kOwnerOnly);
    files.RecNo = 1;
    // A failed read must not leave another file's text to be taken for the users.
    std::string stored;
    if (files.ReadRecord()) stored = files.ReadBuffer[kUserSlot];
    const std::string text = DecodeUserText(stored, UserTextFactor());
    const bool marked = files.ReadRecordTail(kHashedMark.size()) == kHashedMark;

    users.DataPath = TrimRight(Mid(text, 2, 20));
    users.DataDrive = users.DataPath.substr(0, 2);
    users.UserName[0] = Mid(text, 22, 16);
    for (int i = 1; i <= kOperators; ++i) {
        users.UserName[i] = Mid(text, 27 * i + 21, 16);
        users.UserLevel[i] = Mid(text, 27 * i + 47, 1);
    }
    users.NewPassword.fill(std::nullopt);
    users.stored.fill({});
    users.legacyText.reset();
    users.damaged = false;

    // A file without the mark is hashed when record 2 is in use (as the first hashed files were
    // written); otherwise its passwords stand in record 1.
    bool hashed = marked;
    if (!marked) {
        files.RecNo = 2;
        hashed = files.ReadRecord() && !files.ReadBuffer[kUserSlot].empty() &&
                 files.ReadBuffer[kUserSlot][0] == '$';
    }
    if (hashed) {
        // A marked file holds all its records whole; the records past a cut are not read, so the
        // damage gives one message rather than one per record.
        const std::int64_t length = files.Length(kUserSlot);
        bool whole = true;
        for (int user = 0; user <= kOperators; ++user) {
            const auto record = static_cast<std::int16_t>(user + 2);
            if (marked && length < static_cast<std::int64_t>(record) * kUserRecordLength) {
                whole = false;
                continue;
            }
            files.RecNo = record;
            const bool read = files.ReadRecord();
            const std::string& rec = files.ReadBuffer[kUserSlot];
            const bool intact = read && !rec.empty() && rec[0] == '$' &&
                                (!marked || rec.size() == kHashRecordSize);
            if (!intact) {
                whole = false;
                continue;
            }
            users.stored[user].hash = TrimRight(Mid(rec, 2, kHashWidth));
            users.stored[user].upperHash = TrimRight(Mid(rec, 2 + kHashWidth, kHashWidth));
        }
        if (marked && !whole) {
            users.damaged = true;
            ReportDamaged();
        }
    } else if (!text.empty()) {
        for (int user = 0; user <= kOperators; ++user)
            users.stored[user].legacy = TrimRight(Mid(text, PasswordPos(user), 10));
        users.legacyText = text;
    }
    files.ReadBuffer[kUserSlot].clear();
    files.Close(kUserSlot);
}

bool SaveUsers(RecordFiles& files, UserTable& users, int& confirmReply) {
    if (ConfirmChange(confirmReply) == platform::kNo) return false;
    if (users.damaged) {
        ReportDamaged();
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
    if (typed.empty() || user < 0 || user >= kUserCount || !HasPassword(users, user)) return false;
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
