// The output name under hostile conditions: a symlink planted at it, a full disk, a killed or
// abandoned run, folders that cannot take the file, a second document on a finished object.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "doc_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/umask_setting.h"

namespace {

namespace fs = std::filesystem;
using doctest::ReadFile;

// Adds three helpers to DocTest's dir_ and Path: a sorted listing of the folder, a raw file
// writer, and a builder for a finished one-page document.
class OutputTargetTest : public doctest::DocTest {
  protected:
    // Names in the test's folder, temporary files included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with fixed vectors.
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A small document with some text, finished.
    static void OnePage(Docwright& d, const std::string& path) {
        d.BeginDoc(path);
        d.BeginPage();
        d.SetFont("Arial", 12);
        // The same document is used in FullDiskKeepsThePreviousDocument, which expects writing it
        // to fail under a 2000-byte limit.
        for (int i = 0; i < 200; ++i) d.DrawText(10, 10 + i, "line " + std::to_string(i));
        d.EndDoc();
    }
};

TEST_F(OutputTargetTest, SymlinkAtTheOutputNameIsReplacedNotFollowed) {
    const fs::path victim = dir_ / "victim.txt";
    Write(victim, "precious");
    // The output name is a symbolic link to victim.txt. Afterwards victim.txt still holds its text
    // and out.pdf is a plain file, so the link was replaced, not written through.
    fs::create_symlink(victim, dir_ / "out.pdf");
    Docwright d;
    OnePage(d, Path("out.pdf"));
    EXPECT_EQ(d.ErrNumber(), 0);
    EXPECT_EQ(ReadFile(victim.string()), "precious");
    EXPECT_FALSE(fs::is_symlink(dir_ / "out.pdf"));
    EXPECT_EQ(ReadFile(Path("out.pdf")).substr(0, 8), "%PDF-1.3");
}

TEST_F(OutputTargetTest, NothingTakesTheNameBeforeEndDoc) {
    // A run killed at any point before EndDoc leaves no partial file under the name.
    Docwright d;
    d.BeginDoc(Path("out.pdf"));
    d.BeginPage();
    d.EndPage();
    // After EndPage the name still does not exist, because the document goes to another file until
    // EndDoc.
    EXPECT_FALSE(fs::exists(dir_ / "out.pdf"));
    d.EndDoc();
    // Only out.pdf is left: no temporary file survives EndDoc.
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
    // FileSize must match the size of the file on disk.
    EXPECT_EQ(d.FileSize(), static_cast<std::int32_t>(fs::file_size(dir_ / "out.pdf")));
}

TEST_F(OutputTargetTest, AbandonedDocumentsLeaveThePreviousFileAndNoTemporary) {
    struct Case {
        const char* what;
        void (*abandon)(std::unique_ptr<Docwright>&);
    } cases[] = {
        {"Abort", [](std::unique_ptr<Docwright>& d) { d->Abort(); }},
        {"destruction", [](std::unique_ptr<Docwright>& d) { d.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(dir_ / "out.pdf", "previous");
        auto d = std::make_unique<Docwright>();
        d->BeginDoc(Path("out.pdf"));
        d->BeginPage();
        d->EndPage();
        // Both ways of abandoning run without EndDoc. The old file must stay as it was, and the
        // temporary file must be gone.
        c.abandon(d);
        EXPECT_EQ(ReadFile(Path("out.pdf")), "previous");
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
    }
}

TEST_F(OutputTargetTest, FullDiskKeepsThePreviousDocument) {
    Write(dir_ / "out.pdf", "previous good document");
    Docwright d;
    int number = 0;
    {
        // The size limit lasts only for this block, so the checks below run without it.
        const testsupport::FileSizeLimit full(2000);
        try {
            OnePage(d, Path("out.pdf"));
        } catch (const platform::RunError& e) {
            number = e.number();
        }
    }
    EXPECT_EQ(number, platform::kErrDiskFull);
    // After the failure FileSize reports 0.
    EXPECT_EQ(d.FileSize(), 0);
    EXPECT_EQ(ReadFile(Path("out.pdf")), "previous good document");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(OutputTargetTest, CreationFailuresKeepTheirOwnReason) {
    Write(dir_ / "plain", "a file");
    fs::create_directories(dir_ / "folder");
    struct Case {
        std::string name;
        int number;
        std::string description;
    } cases[] = {
        {Path("missing/out.pdf"), platform::kErrPathNotFound, "Path not found"},
        {Path("plain/out.pdf"), platform::kErrPathNotFound, "Path not found"},
        {Path("folder"), platform::kErrPathFileAccess, "Path/File access error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Docwright d;
        // BeginDoc returns the name it was given even when it fails. The error goes into ErrNumber
        // and is not thrown.
        EXPECT_EQ(d.BeginDoc(c.name), c.name);
        EXPECT_EQ(d.ErrNumber(), c.number);
        // The description is the error text, then " - ", then the path.
        EXPECT_EQ(d.ErrDescription(), c.description + " - " + c.name);
        EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
    }
    // The existing folder is neither removed nor replaced, and no temporary file is left beside
    // it.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(OutputTargetTest, UnwritableFolderIsPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Docwright d;
    d.BeginDoc(Path("locked/out.pdf"));
    // Permissions are restored right after BeginDoc, before any check, so the folder can still be
    // removed.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(d.ErrNumber(), platform::kErrPermissionDenied);
}

// A document written over a file keeps that file's permission bits, owner and group, whatever
// the umask, and the temporary file has them before the first page is written; a new document
// gets the mode asked for less the umask. Root may set any owner and group.
TEST_F(OutputTargetTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    const struct {
        mode_t mask;
        mode_t old;  // 0: no file at the name
        mode_t expected;
    } cases[] = {
        {022, 0660, 0660}, {007, 0664, 0664}, {077, 0664, 0664}, {002, 0600, 0600},
        {022, 0640, 0640}, {077, 0444, 0444}, {022, 0755, 0644},  // no execute bit for a document
        {027, 0, 0640},    {002, 0, 0664},
    };
    // A file that is replaced keeps its mode without the execute bits: 0755 under umask 022 gives
    // 0644. A new file gets 0666 less the umask: 0666 & ~027 = 0640, and 0666 & ~002 = 0664.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "umask " << c.mask << ", old " << c.old);
        fs::remove(dir_ / "out.pdf");
        // As root, the old file gets owner and group ids that differ from root's own, so the test
        // can see whether they are kept.
        const uid_t owner = root ? 4101 : ::geteuid();
        const gid_t group = root ? 4100 : ::getegid();
        if (c.old != 0) {
            Write(dir_ / "out.pdf", "previous");
            ASSERT_EQ(::chmod(Path("out.pdf").c_str(), c.old), 0);
            if (root) {
                ASSERT_EQ(::chown(Path("out.pdf").c_str(), owner, group), 0);
            }
        }
        // The umask applies only until this iteration ends.
        const testsupport::UmaskSetting umask(c.mask);
        Docwright d;
        d.BeginDoc(Path("out.pdf"));
        ASSERT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        std::vector<std::string> entries = Entries();
        entries.erase(std::remove(entries.begin(), entries.end(), "out.pdf"), entries.end());
        // Right after BeginDoc the only other entry is the temporary file, and its mode is checked
        // before any page is written.
        ASSERT_EQ(entries.size(), 1u);
        struct stat temp {};
        ASSERT_EQ(::stat(Path(entries[0]).c_str(), &temp), 0);
        EXPECT_EQ(temp.st_mode & 07777, c.expected) << std::oct << (temp.st_mode & 07777);
        d.BeginPage();
        d.SetFont("Arial", 12);
        d.DrawText(10, 10, "nuovo");
        d.EndDoc();
        struct stat st {};
        ASSERT_EQ(::stat(Path("out.pdf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
        // Owner and group are checked only when a file was replaced.
        if (c.old != 0) {
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
        }
        EXPECT_EQ(ReadFile(Path("out.pdf")).substr(0, 8), "%PDF-1.3");
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
    }
}

TEST_F(OutputTargetTest, BeginDocAfterAFinishedDocumentRefusesUntilAbort) {
    Docwright d;
    OnePage(d, Path("first.pdf"));
    const std::string first = ReadFile(Path("first.pdf"));
    // A finished object refuses a second BeginDoc with kErrInvalidCall and creates no file.
    d.BeginDoc(Path("second.pdf"));
    EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidCall);
    EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
    EXPECT_FALSE(fs::exists(dir_ / "second.pdf"));
    // EndDoc then throws instead of writing the first file again.
    EXPECT_THROW(d.EndDoc(), platform::RunError);
    EXPECT_EQ(ReadFile(Path("first.pdf")), first);

    // After Abort the same object writes a second document of its own.
    d.Abort();
    OnePage(d, Path("second.pdf"));
    EXPECT_EQ(d.ErrNumber(), 0);
    // The same calls on the reused object must give a file of the same size as the first.
    EXPECT_EQ(ReadFile(Path("second.pdf")).size(), first.size());
    // qpdf's check of the second file must report no syntax or stream errors.
    const auto check = doctest::RunTool("qpdf --check '" + Path("second.pdf") + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
}

}  // namespace
