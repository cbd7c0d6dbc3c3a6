/*
 * Tests the writer's standard security handler. A ProtectedDoc subclass exposes Docwright's
 * internals and writes a complete encrypted one-page file by hand, which qpdf, pdfinfo and
 * pdftotext must then open with the right passwords. Other tests call SetProtection directly and
 * check the /P value, the key lengths, the owner and user entries, refusal once objects exist, key
 * clearing on Abort, per-object key derivation, and the keystream restart of the Rc4 helper.
 * External tools run through RunCommand, with stderr merged into the checked output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/core/codecs.h"
#include "pdf/core/docwright.h"
#include "pdf/core/md5.h"
#include "pdf/core/rc4.h"
#include "pdf/core/text_utils.h"

#include "tests/support/run_command.h"

namespace {

// Makes protected members of Docwright public so tests can write objects, read the security state,
// and call the key and cipher helpers.
class ProtectedDoc : public Docwright {
  public:
    using Docwright::CloseObj;
    using Docwright::info_;
    using Docwright::NewObj;
    using Docwright::ObjectKey;
    using Docwright::out_;
    using Docwright::Rc4;
    using Docwright::sec_;
    using Docwright::TextString;
    using Docwright::WriteLine;

    // A complete one-page document laid out as the writer lays out its files, with an encrypted
    // content stream and encrypted information strings.
    void WriteDocument(const std::string& path, const std::string& title) {
        BeginDoc(path);
        const std::string content = "BT\r/F1 24 Tf\r72 720 Td\r(Hello protected) Tj\rET";
        // ObjectKey(0) stands for the current object, here the one just opened, so the content is
        // encrypted under that object's key.
        const std::int32_t contents = NewObj();
        WriteLine("<<");
        const std::string encrypted = Rc4(ObjectKey(0), content);
        // RC4 keeps the length of its input, and /Length gives the encrypted size.
        WriteLine("/Length " + std::to_string(encrypted.size()) + " >>\rstream");
        WriteLine(encrypted);
        WriteLine("endstream");
        CloseObj();
        const std::int32_t page = NewObj();
        WriteLine(
            "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 596 842] /Resources 2 0 R "
            "/Contents " +
            std::to_string(contents) + " 0 R >>");
        CloseObj();
        // NewObj(n) writes under a chosen number; 3 and 2 fill the font and resources that the
        // page object already refers to.
        std::int32_t n = 3;
        NewObj(n);
        WriteLine("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        CloseObj();
        n = 2;
        NewObj(n);
        WriteLine("<< /ProcSet [/PDF /Text] /Font << /F1 3 0 R >> >>");
        CloseObj();
        const std::int32_t encrypt = NewObj();
        // The owner and user entries go in as escaped literal strings. An object key length of 10
        // selects revision 2; any other length selects revision 3 with a 128-bit key.
        WriteLine("<< /Filter /Standard \r/O (" + dw::EscapeLiteral(sec_.OwnerEntry) + ")\r/U (" +
                  dw::EscapeLiteral(sec_.UserEntry) + ")\r/P " + std::to_string(sec_.Permissions) +
                  "\r" +
                  (sec_.ObjectKeyLength == 10 ? "/V 1 /R 2 >>" : "/V 2 /R 3 /Length 128 >>"));
        CloseObj();
        n = 1;
        NewObj(n);
        WriteLine("<<\r/Type /Pages /Count 1\r/Kids [" + std::to_string(page) + " 0 R ] \r>>");
        CloseObj();
        const std::int32_t catalog = NewObj();
        WriteLine("<< /Type /Catalog\r/Pages 1 0 R\r>>");
        CloseObj();
        const std::int32_t info = NewObj();
        // Under protection TextString returns each string in encrypted form, and pdfinfo must
        // decrypt these strings back.
        WriteLine("<<\r/Title " + TextString(title) + "\r/Author " + TextString("Ufficio paghe") +
                  "\r/Subject " + TextString("") + "\r/CreationDate " +
                  TextString(info_.CreationDate) + "\r>>");
        CloseObj();
        // Each cross-reference entry is the recorded byte offset of the object, ten digits wide,
        // with generation 00000.
        const std::int64_t xref = out_.File.Position();
        WriteLine("xref\n0 " + std::to_string(out_.MaxObject + 1) + "\n0000000000 65535 f\r");
        for (std::int32_t k = 1; k <= out_.MaxObject; ++k) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010lld 00000 n\r",
                          static_cast<long long>(out_.XrefOffsets[static_cast<std::size_t>(k)]));
            WriteLine(entry);
        }
        // The same ID fills both slots, and readers need it to derive the file key again.
        const std::string id = dw::EncodeAsciiHex(info_.DocumentId);
        WriteLine("trailer\n<< /Size " + std::to_string(out_.MaxObject + 1) + " /Info " +
                  std::to_string(info) + " 0 R /Root " + std::to_string(catalog) + " 0 R");
        WriteLine("/ID [<" + id + "><" + id + ">] ");
        WriteLine("/Encrypt " + std::to_string(encrypt) + " 0 R ");
        WriteLine(">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF");
        // A non-zero VersionStep overwrites the header at offset 0; for example, 1 gives %PDF-1.4.
        if (out_.VersionStep != 0)
            out_.File.Overwrite(0, "%PDF-1." + std::to_string(3 + out_.VersionStep));
        out_.File.Commit();
        out_.FileNumber = 0;
    }
};

using RunResult = testsupport::CommandResult;

// Appends 2>&1 so that error messages land in the output the tests search.
RunResult RunCommand(const std::string& cmd) { return testsupport::RunCommand(cmd + " 2>&1"); }

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// The expected key is turned to lower-case hex before it is searched for in qpdf's output.
std::string LowerHex(const std::string& bytes) {
    std::string h = dw::EncodeAsciiHex(bytes);
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

class SecurityHandler : public ::testing::Test {
  protected:
    // Each process gets its own directory, named by its pid and removed after every test.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qorm_security_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Files protected in both revisions, opened by an independent reader: the revision, /P and the
// file key it derives from the user password, the owner password recognised, a wrong password
// refused, and the decrypted strings and content as written.
TEST_F(SecurityHandler, ProtectedFilesOpenInAnIndependentReader) {
    struct Case {
        std::int32_t mode;
        std::string owner, user;
        int revision, p;
    };
    const std::string longUser = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36 characters
    // Bits outside the defined rights are dropped from /P. At revision 2 the base is -64, so 4|16
    // gives -64 + 4 + 16 = -44. At revision 3 the base is -3904, so 4096|4|2048 gives -3904 + 4 +
    // 2048 = -1852, with 4096 itself not counted.
    const Case cases[] = {
        {0, "", "", 2, -64},
        {4 | 16, "proprietario", "utente", 2, -44},
        {4 | 256 | 1 | 64, std::string(40, 'o'), longUser, 2, -60},
        {4096 | 4 | 2048, "   ", "utente", 3, -1852},
        {4096 | 3900 | 1 | 2 | 64 | 128 | 8192, " capo ", "", 3, -4},
    };
    const std::string title = "Cedolino (1) \\ luglio \xE8";
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " user '" + c.user + "'");
        // A blank owner password falls back to the user password, so that is the password that
        // must be recognised as owner.
        const std::string owner =
            c.owner.find_first_not_of(' ') == std::string::npos ? c.user : c.owner;
        const std::string file = (dir_ / "protected.pdf").string();
        ProtectedDoc doc;
        doc.SetProtection(c.mode, c.owner, c.user);
        doc.WriteDocument(file, title);

        RunResult shown =
            RunCommand("qpdf --show-encryption --show-encryption-key --password=" + Quote(c.user) +
                       " " + Quote(file));
        ASSERT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find("R = " + std::to_string(c.revision) + "\n"), std::string::npos)
            << shown.output;
        EXPECT_NE(shown.output.find("P = " + std::to_string(c.p) + "\n"), std::string::npos)
            << shown.output;
        // The file key qpdf derives from the user password must equal the key the writer used.
        EXPECT_NE(shown.output.find(LowerHex(doc.sec_.FileKey)), std::string::npos) << shown.output;

        // The expected status is 3 when the user password is empty and 0 otherwise.
        EXPECT_EQ(RunCommand("qpdf --requires-password " + Quote(file)).status,
                  c.user.empty() ? 3 : 0);
        // Any password other than the user or owner password must be refused.
        EXPECT_NE(RunCommand("qpdf --check --password=sbagliata " + Quote(file)).status, 0);

        RunResult asOwner =
            RunCommand("qpdf --show-encryption --password=" + Quote(owner) + " " + Quote(file));
        EXPECT_NE(asOwner.output.find("Supplied password is owner password"), std::string::npos)
            << asOwner.output;
        const std::string plain = (dir_ / "plain.pdf").string();
        // Decrypting with the owner password must give a file that passes --check and, not being
        // encrypted, returns status 2 from --requires-password.
        ASSERT_EQ(RunCommand("qpdf --password=" + Quote(owner) + " --decrypt " + Quote(file) + " " +
                             Quote(plain))
                      .status,
                  0);
        RunResult check = RunCommand("qpdf --check " + Quote(plain));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(RunCommand("qpdf --requires-password " + Quote(plain)).status, 2);

        RunResult info = RunCommand("pdfinfo -upw " + Quote(c.user) + " " + Quote(file));
        // The single byte 0xE8 of the title must come back as the bytes C3 A8, and the parentheses
        // and backslash must come back unescaped.
        EXPECT_NE(info.output.find("Cedolino (1) \\ luglio \xC3\xA8\n"), std::string::npos)
            << info.output;
        EXPECT_NE(info.output.find("Ufficio paghe"), std::string::npos) << info.output;
        RunResult text = RunCommand("pdftotext -upw " + Quote(c.user) + " " + Quote(file) + " -");
        EXPECT_NE(text.output.find("Hello protected"), std::string::npos) << text.output;
    }
}

// /P keeps only the defined rights; bits outside them (1, 2, 64, 128, 256 in revision 2, 8192 and
// above) must not move it away from the form that readers rebuild the key from.
TEST(SetProtection, PermissionValueRevisionAndVersion) {
    struct Case {
        std::int32_t mode;
        std::int16_t p;
        int keyLength, fileKeyBytes, versionStep;
    };
    // The columns are mode, expected /P, object key length, file key bytes, and version step.
    // Revision 2 pairs a 5-byte file key with 10-byte object keys. Every mode that includes 4096,
    // including -1, moves to 16 and 16 and raises the version by one, and extra bits never change
    // /P.
    const Case cases[] = {
        {0, -64, 10, 5, 0},
        {4, -60, 10, 5, 0},
        {4 | 8 | 16 | 32, -4, 10, 5, 0},
        {256, -64, 10, 5, 0},
        {1 | 2 | 64 | 128, -64, 10, 5, 0},
        {4096, -3904, 16, 16, 1},
        {4100, -3900, 16, 16, 1},
        {7996, -4, 16, 16, 1},
        {4096 | 1 | 2 | 64 | 128 | 8192 | 65536, -3904, 16, 16, 1},
        {-1, -4, 16, 16, 1},
    };
    for (const Case& c : cases) {
        ProtectedDoc d;
        d.SetProtection(c.mode);
        EXPECT_TRUE(d.sec_.EncryptionOn);
        EXPECT_EQ(d.sec_.Permissions, c.p) << "mode " << c.mode;
        EXPECT_EQ(d.sec_.ObjectKeyLength, c.keyLength) << "mode " << c.mode;
        EXPECT_EQ(d.sec_.FileKey.size(), static_cast<std::size_t>(c.fileKeyBytes));
        // Both entries are 32 bytes long at either revision.
        EXPECT_EQ(d.sec_.OwnerEntry.size(), 32u);
        EXPECT_EQ(d.sec_.UserEntry.size(), 32u);
        EXPECT_EQ(d.out_.VersionStep, c.versionStep) << "mode " << c.mode;
    }
}

TEST(SetProtection, PasswordForms) {
    auto entries = [](std::int32_t mode, const std::string& owner, const std::string& user) {
        ProtectedDoc d;
        // A fixed document ID keeps the derived values comparable between separate writers.
        d.info_.DocumentId = "D:20260101120000+01'00'";
        d.SetProtection(mode, owner, user);
        // The three values are joined so that one comparison covers them all.
        return d.sec_.OwnerEntry + d.sec_.UserEntry + d.sec_.FileKey;
    };
    for (std::int32_t mode : {4, 4096 | 4}) {
        // A blank owner password stands for the user password; other blanks count.
        EXPECT_EQ(entries(mode, "   ", "utente"), entries(mode, "utente", "utente"));
        EXPECT_NE(entries(mode, " capo ", "utente"), entries(mode, "capo", "utente"));
        // Only the first 32 characters take part.
        const std::string p32(32, 'x');
        EXPECT_EQ(entries(mode, p32 + "tail", p32 + "more"), entries(mode, p32, p32));
    }
    ProtectedDoc d;
    // At revision 3 the user entry must end in 16 spaces after its first 16 bytes.
    d.SetProtection(4096, "a", "b");
    EXPECT_EQ(d.sec_.UserEntry.substr(16), std::string(16, ' '));
}

// Protection switched on after objects were written would leave them in the clear in a file
// that declares encryption: the call is refused, recorded, and changes nothing.
TEST(SetProtection, RefusedOnceObjectsAreWritten) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qorm_refuse_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        ProtectedDoc d;
        d.BeginDoc((dir / "a.pdf").string());
        d.SetProtection(4);  // right after BeginDoc: nothing written yet
        EXPECT_TRUE(d.sec_.EncryptionOn);
        EXPECT_EQ(d.ErrNumber(), 0);
        const std::string fileKey = d.sec_.FileKey, owner = d.sec_.OwnerEntry;
        // Once any object is begun, SetProtection fails. The error is recorded in ErrNumber and
        // ErrSource, not thrown, and the revision 2 keys and header stay as they were.
        d.NewObj();
        d.SetProtection(4096 | 4, "x", "y");
        EXPECT_NE(d.ErrNumber(), 0);
        EXPECT_EQ(d.ErrSource(), "Docwright.SetProtection");
        EXPECT_EQ(d.sec_.FileKey, fileKey);
        EXPECT_EQ(d.sec_.OwnerEntry, owner);
        EXPECT_EQ(d.sec_.ObjectKeyLength, 10);
        EXPECT_EQ(d.out_.VersionStep, 0);
    }
    {
        ProtectedDoc d;  // a reserved object begun counts as written
        d.BeginDoc((dir / "b.pdf").string());
        std::int32_t n = 2;
        d.NewObj(n);
        // Protection was not on before this call, so after the refusal encryption stays off with
        // no key.
        d.SetProtection(4096);
        EXPECT_FALSE(d.sec_.EncryptionOn);
        EXPECT_TRUE(d.sec_.FileKey.empty());
        EXPECT_EQ(d.out_.VersionStep, 0);
        EXPECT_EQ(d.ErrSource(), "Docwright.SetProtection");
        d.Abort();  // a fresh document may be protected again
        d.SetProtection(4096);
        EXPECT_TRUE(d.sec_.EncryptionOn);
    }
    std::filesystem::remove_all(dir);
}

TEST(SetProtection, AbortDropsTheKeys) {
    ProtectedDoc d;
    d.SetProtection(4096, "o", "u");
    const std::string data = "segreto";
    // Running the cipher once leaves a cached key, which Abort must then drop.
    const std::string first = d.Rc4(d.ObjectKey(7), data);
    d.Abort();
    EXPECT_FALSE(d.sec_.EncryptionOn);
    EXPECT_TRUE(d.sec_.FileKey.empty());
    EXPECT_TRUE(d.sec_.OwnerEntry.empty());
    EXPECT_TRUE(d.sec_.UserEntry.empty());
    EXPECT_TRUE(d.sec_.Rc4LastKey.empty());
    // The key schedule runs again for the next key.
    const std::string key = "\x01\x02\x03\x04\x05";
    EXPECT_EQ(d.Rc4(key, data), dw::Rc4Cipher(key).Process(data));
    // Without protection an empty string is written as plain ().
    EXPECT_EQ(d.TextString(""), "()");
    EXPECT_NE(first, data);
}

TEST(ObjectKey, DefaultObjectAndLowThreeBytes) {
    for (std::int32_t mode : {0, 4096}) {
        ProtectedDoc d;
        d.SetProtection(mode, "o", "u");
        // Object number 0 stands for the current object, here 12.
        d.out_.CurrentObject = 12;
        EXPECT_EQ(d.ObjectKey(0), d.ObjectKey(12));
        EXPECT_NE(d.ObjectKey(12), d.ObjectKey(13));
        // Only the low three bytes of the object number count, so 16777216 + 5 gives the same key
        // as 5.
        EXPECT_EQ(d.ObjectKey(16777216 + 5), d.ObjectKey(5));
        // The MD5 result is cut to 10 bytes at revision 2 and kept at 16 at revision 3.
        EXPECT_EQ(d.ObjectKey(5).size(), mode == 0 ? 10u : 16u);
        // The key material: file key, object number low byte first, generation 0.
        std::string material = d.sec_.FileKey + std::string("\x05\x00\x00\x00\x00", 5);
        EXPECT_EQ(d.ObjectKey(5), dw::Md5(material).substr(0, mode == 0 ? 10 : 16));
    }
}

// Each call starts the keystream afresh, whatever key the cache held before.
TEST(Rc4Member, RestartsTheKeystreamAndFollowsKeyChanges) {
    ProtectedDoc d;
    const std::string a = "chiave-a", b = "chiave-b", data = "Cedolino di luglio";
    const std::string once = d.Rc4(a, data);
    EXPECT_EQ(once, dw::Rc4Cipher(a).Process(data));
    // RC4 is its own inverse, so a second pass with the same key restores the data.
    EXPECT_EQ(d.Rc4(a, once), data);
    EXPECT_EQ(d.Rc4(b, data), dw::Rc4Cipher(b).Process(data));
    EXPECT_EQ(d.Rc4(a, data), once);
    EXPECT_EQ(d.Rc4(a, ""), "");
    // Under protection the same string in the same object encrypts the same way twice.
    d.SetProtection(0);
    d.out_.CurrentObject = 9;
    EXPECT_EQ(d.TextString(data), d.TextString(data));
    EXPECT_NE(d.TextString(data), "(" + data + ")");
}

}  // namespace
