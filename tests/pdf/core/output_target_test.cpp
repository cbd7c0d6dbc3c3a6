// The output name under hostile conditions: a symlink planted at it, a full disk, a killed or
// abandoned run, folders that cannot take the file, a second document on a finished object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "doc_test_support.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using doctest::ReadFile;

class OutputTargetTest : public doctest::DocTest {
  protected:
    // Names in the test's folder, temporary files included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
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
        for (int i = 0; i < 200; ++i) d.DrawText(10, 10 + i, "line " + std::to_string(i));
        d.EndDoc();
    }
};

TEST_F(OutputTargetTest, SymlinkAtTheOutputNameIsReplacedNotFollowed) {
    const fs::path victim = dir_ / "victim.txt";
    Write(victim, "precious");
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
    EXPECT_FALSE(fs::exists(dir_ / "out.pdf"));
    d.EndDoc();
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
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
        const testsupport::FileSizeLimit full(2000);
        try {
            OnePage(d, Path("out.pdf"));
        } catch (const platform::RunError& e) {
            number = e.number();
        }
    }
    EXPECT_EQ(number, platform::kErrDiskFull);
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
        EXPECT_EQ(d.BeginDoc(c.name), c.name);
        EXPECT_EQ(d.ErrNumber(), c.number);
        EXPECT_EQ(d.ErrDescription(), c.description + " - " + c.name);
        EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(OutputTargetTest, UnwritableFolderIsPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Docwright d;
    d.BeginDoc(Path("locked/out.pdf"));
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(d.ErrNumber(), platform::kErrPermissionDenied);
}

TEST_F(OutputTargetTest, BeginDocAfterAFinishedDocumentRefusesUntilAbort) {
    Docwright d;
    OnePage(d, Path("first.pdf"));
    const std::string first = ReadFile(Path("first.pdf"));
    d.BeginDoc(Path("second.pdf"));
    EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidCall);
    EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
    EXPECT_FALSE(fs::exists(dir_ / "second.pdf"));
    EXPECT_THROW(d.EndDoc(), platform::RunError);
    EXPECT_EQ(ReadFile(Path("first.pdf")), first);

    // After Abort the same object writes a second document of its own.
    d.Abort();
    OnePage(d, Path("second.pdf"));
    EXPECT_EQ(d.ErrNumber(), 0);
    EXPECT_EQ(ReadFile(Path("second.pdf")).size(), first.size());
    const auto check = doctest::RunTool("qpdf --check '" + Path("second.pdf") + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
}

}  // namespace
