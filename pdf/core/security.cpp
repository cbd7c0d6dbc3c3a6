// The standard security handler: protection settings, the file key, per-object keys and RC4
// with a cached key schedule.
#include <algorithm>

#include "pdf/core/docwright.h"
#include "pdf/core/md5.h"
#include "platform/error.h"

namespace {

// The password padding string of the standard security handler.
constexpr char kPadding[33] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

std::string_view Padding() {
    return {kPadding, 32};
}

// The rights a caller may grant; anything else in Mode would break the form of /P.
constexpr std::int32_t kPermissionsRev2 = 4 | 8 | 16 | 32;
constexpr std::int32_t kPermissionsRev3 = kPermissionsRev2 | 256 | 512 | 1024 | 2048;
constexpr std::int32_t kRevision3Bit = 4096;

// Zeros the bytes before emptying, so key material does not linger in freed memory.
void Wipe(std::string& s) noexcept {
    volatile char* p = s.data();
    for (std::size_t k = 0; k < s.size(); ++k) p[k] = 0;
    s.clear();
}

// The first 32 bytes of the password, completed from the padding string.
std::string PadPassword(std::string_view pwd) {
    std::string padded(pwd.substr(0, 32));
    padded.append(Padding().substr(0, 32 - padded.size()));
    return padded;
}

std::string XorKey(const std::string& key, int value) {
    std::string out = key;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ value);
    return out;
}

// RC4 under key, then 19 more passes under key XOR 1 to 19.
std::string Rc4TwentyPasses(const std::string& key, std::string data) {
    for (int pass = 0; pass <= 19; ++pass) {
        std::string k = pass == 0 ? key : XorKey(key, pass);
        data = dw::Rc4Cipher(k).Process(data);
        Wipe(k);
    }
    return data;
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

}  // namespace

void Docwright::SecurityState::WipeKeys() noexcept {
    Wipe(Rc4LastKey);
    Rc4State.Wipe();
    Wipe(FileKey);
    Wipe(OwnerEntry);
    Wipe(UserEntry);
}

void Docwright::SetProtection(std::int32_t Mode, const std::string& OwnerPwd,
                              const std::string& UserPwd) {
    // What was written before this call would stay in the clear inside a file that declares
    // encryption: refuse once an object has been begun.
    bool begun = out_.MaxObject > 3;
    for (std::size_t k = 1; k <= 3 && k < out_.XrefOffsets.size(); ++k)
        if (out_.XrefOffsets[k] >= 0) begun = true;
    // PDF/A forbids encryption: the document stays in the clear and the caller is told.
    if (begun || info_.PdfA) {
        RecordError("SetProtection", begun ? "objects already written" : "PDF/A document",
                    platform::RunError(platform::kErrInvalidCall,
                                       platform::ErrorDescription(platform::kErrInvalidCall)));
        return;
    }

    const std::string& owner = IsBlank(OwnerPwd) ? UserPwd : OwnerPwd;
    std::string paddedUser = PadPassword(UserPwd);
    std::string paddedOwner = PadPassword(owner);
    const bool revision3 = (Mode & kRevision3Bit) != 0;

    // P keeps only the defined rights, bits 1-2 clear, bits 7-8 set and every bit from 13 up
    // set; in revision 2 bits 9-12 are set too.
    const std::int32_t p =
        revision3 ? (Mode & kPermissionsRev3) - 3904 : (Mode & kPermissionsRev2) - 64;
    const auto pu = static_cast<std::uint32_t>(p);
    const char pBytes[4] = {static_cast<char>(pu & 255), static_cast<char>((pu >> 8) & 255),
                            static_cast<char>((pu >> 16) & 255),
                            static_cast<char>((pu >> 24) & 255)};
    const std::size_t keyLength = revision3 ? 16 : 5;

    std::string ownerKey = dw::Md5(paddedOwner);
    if (revision3)
        for (int k = 0; k < 50; ++k) ownerKey = dw::Md5(ownerKey);
    ownerKey.resize(keyLength);
    std::string ownerEntry = revision3 ? Rc4TwentyPasses(ownerKey, paddedUser)
                                       : dw::Rc4Cipher(ownerKey).Process(paddedUser);

    std::string material = paddedUser + ownerEntry;
    material.append(pBytes, 4);
    material += info_.DocumentId;
    std::string fileKey = dw::Md5(material);
    if (revision3)
        for (int k = 0; k < 50; ++k) fileKey = dw::Md5(fileKey);
    fileKey.resize(keyLength);

    std::string userEntry;
    if (revision3) {
        userEntry = Rc4TwentyPasses(fileKey, dw::Md5(std::string(Padding()) + info_.DocumentId));
        userEntry.append(16, ' ');
    } else {
        userEntry = dw::Rc4Cipher(fileKey).Process(Padding());
    }

    sec_.EncryptionOn = true;
    if (revision3) RequireVersion(1);
    sec_.ObjectKeyLength = revision3 ? 16 : 10;
    sec_.WipeKeys();  // the previous protection's keys, if any
    sec_.FileKey = std::move(fileKey);
    sec_.OwnerEntry = std::move(ownerEntry);
    sec_.UserEntry = std::move(userEntry);
    sec_.Permissions = static_cast<std::int16_t>(p);
    Wipe(paddedUser);
    Wipe(paddedOwner);
    Wipe(ownerKey);
    Wipe(material);
}

std::string Docwright::ObjectKey(std::int32_t objectNumber) {
    const auto n =
        static_cast<std::uint32_t>(objectNumber == 0 ? out_.CurrentObject : objectNumber);
    std::string material = sec_.FileKey;
    const char tail[5] = {static_cast<char>(n & 255), static_cast<char>((n >> 8) & 255),
                          static_cast<char>((n >> 16) & 255), 0, 0};
    material.append(tail, 5);
    std::string key = dw::Md5(material);
    Wipe(material);
    key.resize(std::min<std::size_t>(sec_.ObjectKeyLength, key.size()));
    return key;
}

std::string Docwright::Rc4(const std::string& key, std::string_view data) {
    if (key.empty() || key != sec_.Rc4LastKey) {
        sec_.Rc4State.SetKey(key);
        Wipe(sec_.Rc4LastKey);
        sec_.Rc4LastKey = key;
    }
    dw::Rc4Cipher work = sec_.Rc4State;
    return work.Process(data);
}
