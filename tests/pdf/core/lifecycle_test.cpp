/*
 * Checks Docwright's state from construction through BeginDoc, Abort and a second BeginDoc: error
 * fields, object counter, file size, default information and generated names. Each test makes its
 * own TempDir and fixes the clock or the random seed only where the expected values depend on
 * them, resetting them inside the test. ReadFile and TempDir come from the included support
 * header.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core_support.h"
#include "platform/clock.h"

namespace fs = std::filesystem;

// Bytes BeginDoc writes before any object: the version line, a line holding four 0xFF bytes and a
// comment naming the producer; sizeof minus 1 drops the terminating NUL.
const char kHeader[] = "%PDF-1.3\n%\xFF\xFF\xFF\xFF\n% Docwright Library 2017.1a\n";

TEST(Lifecycle, NewObjectState) {
    TestDocwright d;
    EXPECT_EQ(d.ErrNumber(), 0);
    EXPECT_EQ(d.ErrSource(), "");
    EXPECT_EQ(d.ErrDescription(), "");
    EXPECT_EQ(d.FileSize(), 0);
    EXPECT_EQ(d.Version(), "2017.1a");
    EXPECT_EQ(d.out_.MaxObject, 0);
    EXPECT_EQ(d.info_.Title, "(senza titolo)");
    EXPECT_EQ(d.info_.Producer, "Docwright Library 2017.1a");
    // The prefix is "A", one to six hex digits and "+".
    EXPECT_TRUE(std::regex_match(d.ResourcePrefix, std::regex("A[0-9A-F]{1,6}\\+")));
}

TEST(Lifecycle, CreationDateUsesTheFixedZone) {
    platform::FixClock(platform::LocalTime{2024, 8, 15, 9, 5, 3});
    TestDocwright d;
    platform::FixClock(std::nullopt);
    // 09:05:03 on the fixed clock is written with the fixed +01'00' zone, and the document
    // identifier starts as the same string.
    EXPECT_EQ(d.info_.CreationDate, "D:20240815090503+01'00'");
    EXPECT_EQ(d.info_.DocumentId, d.info_.CreationDate);
}

TEST(Lifecycle, BeginDocWritesTheHeaderAndReservesThreeObjects) {
    TempDir dir("begindoc");
    TestDocwright d;
    const std::string name = (dir / "t.pdf").string();
    EXPECT_EQ(d.BeginDoc(name), name);
    EXPECT_EQ(d.ErrNumber(), 0);
    // BeginDoc reserves three object numbers; Abort resets the counter and the size to 0.
    EXPECT_EQ(d.out_.MaxObject, 3);
    EXPECT_EQ(d.FileSize(), static_cast<int>(sizeof kHeader - 1));
    EXPECT_EQ(d.WrittenSoFar(), kHeader);
    d.Abort();
    EXPECT_EQ(d.out_.MaxObject, 0);
    EXPECT_EQ(d.FileSize(), 0);
}

// BeginDoc with no name writes into the working folder, so the folder is switched and restored
// before the checks.
TEST(Lifecycle, GeneratedNamesNeverReplaceAFile) {
    TempDir dir("genname");
    const auto old = fs::current_path();
    fs::current_path(dir.path());
    // A fixed seed draws the same name twice: the second document must get another one.
    platform::FixRandomSeed(42);
    TestDocwright a, b;
    std::string n1 = a.BeginDoc();
    a.EndDoc();
    const std::string first = ReadFile(dir / n1);
    std::string n2 = b.BeginDoc();
    b.EndDoc();
    platform::FixRandomSeed(std::nullopt);
    fs::current_path(old);
    EXPECT_TRUE(std::regex_match(n1, std::regex("~[0-9A-F]{6}\\.pdf"))) << n1;
    EXPECT_TRUE(std::regex_match(n2, std::regex("~[0-9A-F]{6}\\.pdf"))) << n2;
    EXPECT_NE(n1, n2);
    // The second document must not overwrite the first, so the first file's bytes are unchanged.
    EXPECT_EQ(first.substr(0, sizeof kHeader - 1), kHeader);
    EXPECT_EQ(ReadFile(dir / n1), first);
}

// A missing folder records the error rather than throwing, and the writes that follow throw; Abort
// clears the number but keeps the source.
TEST(Lifecycle, BeginDocIntoAMissingFolderRecordsAndLaterWritesFail) {
    TestDocwright d;
    const std::string name = "/nonexistent-qorm-folder/x.pdf";
    EXPECT_EQ(d.BeginDoc(name), name);
    // The creation's reason is kept; the header write that cannot follow does not replace it.
    EXPECT_EQ(d.ErrNumber(), platform::kErrPathNotFound);
    EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
    EXPECT_EQ(d.ErrDescription(), "Path not found - " + name);
    EXPECT_THROW(d.NewObj(), platform::RunError);
    EXPECT_THROW(d.WriteLine("x"), platform::RunError);
    d.Abort();
    EXPECT_EQ(d.ErrNumber(), 0);
    EXPECT_EQ(d.ErrSource(), "Docwright.BeginDoc");
}

// The second BeginDoc drops a.pdf and restarts from the header, so only b.pdf is left in the
// folder.
TEST(Lifecycle, SecondBeginDocAbandonsTheFirst) {
    TempDir dir("twice");
    TestDocwright d;
    d.BeginDoc((dir / "a.pdf").string());
    d.NewObj();
    d.BeginDoc((dir / "b.pdf").string());
    EXPECT_EQ(d.WrittenSoFar(), kHeader);
    d.EndDoc();
    EXPECT_FALSE(fs::exists(dir / "a.pdf"));
    EXPECT_EQ(ReadFile(dir / "b.pdf").substr(0, sizeof kHeader - 1), kHeader);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Values outside 1..10 leave the default of 1 in place; 10 is accepted.
TEST(Lifecycle, MemoryUsageOutsideOneToTenIsIgnored) {
    TestDocwright d;
    for (int v : {0, 11, -1}) {
        d.SetMemoryUsage(static_cast<std::int16_t>(v));
        EXPECT_EQ(d.out_.MemoryUsage, 1);
    }
    d.SetMemoryUsage(10);
    EXPECT_EQ(d.out_.MemoryUsage, 10);
}
