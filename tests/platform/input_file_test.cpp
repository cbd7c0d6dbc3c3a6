/*
 * Checks that OpenInput, given a Windows path, reads a file only when the folder holding it, after
 * links are followed, lies inside the drives root. The fixture points QORM_DRIVES at a temporary
 * "drives" folder with c/qorm/formbank and a sibling "outside" folder. Each case either reads the
 * expected bytes or throws a RunError with the expected number. Local paths are not confined this
 * way.
 */
#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "platform/settings.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class InputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Drives() / "c" / "qorm" / "formbank");
        fs::create_directories(dir_ / "outside");
        // Setting the variable alone is not enough: Settings::Reload makes the new drives root
        // take effect for the mapping.
        setenv("QORM_DRIVES", Drives().c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        // Reloading after the unset keeps later tests from resolving paths into this fixture's
        // root.
        unsetenv("QORM_DRIVES");
        platform::Settings::Reload();
    }
    fs::path Drives() const { return dir_ / "drives"; }
    // Gives the on-disk path that "C:\qorm\name" maps to in these cases.
    fs::path Qorm(const std::string& name) const { return Drives() / "c" / "qorm" / name; }
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    testsupport::TempDir dir_{"input-file"};
};

// A file named by a Windows path is read when the folder that holds it, links followed, lies
// inside the drives root, however the links on the way run.
TEST_F(InputFileTest, WindowsPathsReadOnlyFilesWhoseFolderIsInsideTheDrives) {
    const fs::path outside = dir_ / "outside";
    Write(Qorm("modello.pdf"), "dentro");
    Write(outside / "fuori.pdf", "fuori");
    // A relative target resolves against the link's own folder, so this reaches modello.pdf inside
    // qorm.
    fs::create_symlink("modello.pdf", Qorm("relativo.pdf"));
    fs::create_symlink(Qorm("modello.pdf"), Qorm("assoluto.pdf"));
    fs::create_symlink("relativo.pdf", Qorm("catena.pdf"));
    // Climbs from formbank back into qorm, so the file stays inside even though the link goes
    // upward.
    fs::create_symlink("../modello.pdf", Qorm("formbank/su.pdf"));
    // Out of the drives and back: the file reached is inside.
    fs::create_symlink(Qorm("modello.pdf"), outside / "ritorno.pdf");
    fs::create_symlink(outside / "ritorno.pdf", Qorm("andata.pdf"));
    fs::create_symlink(outside / "fuori.pdf", Qorm("esce.pdf"));
    fs::create_directory_symlink(outside, Qorm("cartella"));
    // The dangling target makes this a missing file (kErrFileNotFound), not a path out of the
    // drives.
    fs::create_symlink(outside / "manca.pdf", Qorm("pendente.pdf"));
    // This link and the next point at each other, so resolution cannot end; the expected result is
    // kErrDeviceIO.
    fs::create_symlink("giro2.pdf", Qorm("giro1.pdf"));
    fs::create_symlink("giro1.pdf", Qorm("giro2.pdf"));
    // A FIFO, so an open that waited for a writer would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(Qorm("coda").c_str(), 0600), 0);

    const struct {
        const char* path;
        int error;  // 0: read, giving `bytes`
        const char* bytes;
    } cases[] = {
        {"C:\\qorm\\modello.pdf", 0, "dentro"},
        {"C:\\QORM\\Relativo.pdf", 0, "dentro"},
        {"C:\\qorm\\assoluto.pdf", 0, "dentro"},
        {"C:\\qorm\\catena.pdf", 0, "dentro"},
        {"C:\\qorm\\formbank\\su.pdf", 0, "dentro"},
        {"C:\\qorm\\andata.pdf", 0, "dentro"},
        {"C:\\qorm\\esce.pdf", platform::kErrBadFileName, ""},
        {"C:\\qorm\\cartella\\fuori.pdf", platform::kErrBadFileName, ""},
        {"C:\\qorm\\pendente.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\manca.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\manca\\modello.pdf", platform::kErrFileNotFound, ""},
        {"C:\\qorm\\modello.pdf\\x", platform::kErrPathNotFound, ""},
        {"C:\\qorm\\formbank", platform::kErrPathFileAccess, ""},
        {"C:\\qorm\\formbank\\", platform::kErrPathFileAccess, ""},
        {"C:\\qorm\\coda", platform::kErrPathFileAccess, ""},  // a FIFO, never waited on
        {"C:\\qorm\\giro1.pdf", platform::kErrDeviceIO, ""},   // links in a loop
    };
    // A case where an error is expected but nothing is thrown fails on the EXPECT_EQ against zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            const platform::InputFile file = platform::OpenInput(c.path);
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(file.ReadAll(), c.bytes);
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description();
        }
    }
    // A local path is the machine's own: it is not confined.
    EXPECT_EQ(platform::OpenInput((outside / "fuori.pdf").string()).ReadAll(), "fuori");
    // esce.pdf leads outside, yet it is read because it is named by a local path.
    EXPECT_EQ(platform::OpenInput(Qorm("esce.pdf").string()).ReadAll(), "fuori");
}

}  // namespace
