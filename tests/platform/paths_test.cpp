#include "platform/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/error.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Searchable from above: another account's test reaches the drives root by its path.
        root_ = testsupport::SearchableTempBase() / ("qorm-paths-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "c" / "QORM" / "FormBank");
        std::ofstream(root_ / "c" / "Disco.UTE") << "C:\r\n";
        setenv("QORM_DRIVES", root_.c_str(), 1);
        platform::Settings::Reload();
    }
    void TearDown() override {
        unsetenv("QORM_DRIVES");
        platform::Settings::Reload();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(PathsTest, MapsDrivesFoldersAndCase) {
    const std::string r = root_.string();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"c:\\disco.ute", r + "/c/Disco.UTE"},              // existing file, other case
        {"C:\\qorm\\formbank\\", r + "/c/QORM/FormBank/"},  // folders, trailing separator kept
        {"C:\\\\qorm\\\\\\new.pdf", r + "/c/QORM/new.pdf"}, // repeated separators collapse
        {"\\wqorm\\users.dat", r + "/c/wqorm/users.dat"},   // no drive: drive C
        {"D:/x/y", r + "/d/x/y"},                           // forward slashes, missing drive
        {"C:\\qorm\\.\\sub\\..\\a", r + "/c/QORM/a"},
        {"c:\\\xE0.dat", r + "/c/\xC3\xA0.dat"},            // ANSI name leaves as UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapWindowsPath(c.in), c.out) << c.in;
}

// Names on disk are UTF-8, names given are ANSI: other letter case by the code page's own mapping
// (accented capitals as the desktop upper-cases a data path) finds them too.
TEST_F(PathsTest, MatchesAccentedNamesInTheCodePagesLetterCase) {
    const fs::path c = root_ / "c";
    for (const char* dir : {"Societ\xC3\xA0", "CITT\xC3\x80", "\xC5\x93uvre", "\xC5\xA0kofja",
                            "\xC5\xBDiri", "\xC3\xBFork"})
        fs::create_directories(c / dir);
    std::ofstream(c / "Societ\xC3\xA0" / "Ditta.dat") << "x";
    const std::string r = root_.string();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"C:\\SOCIET\xC0\\DITTA.DAT", r + "/c/Societ\xC3\xA0/Ditta.dat"},  // data path upper-cased
        {"c:\\citt\xE0\\", r + "/c/CITT\xC3\x80/"},                        // and the other way
        {"C:\\\x8CUVRE", r + "/c/\xC5\x93uvre"},    // oe ligature, beyond Latin-1 in Unicode
        {"C:\\\x9Akofja", r + "/c/\xC5\xA0kofja"},  // s caron
        {"C:\\\x9Eiri", r + "/c/\xC5\xBDiri"},      // z caron
        {"C:\\\x9FORK", r + "/c/\xC3\xBFork"},      // y diaeresis, whose capital is 0x9F
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapWindowsPath(c.in), c.out) << c.in;
}

// Only names that convert to the code page exactly can match: nothing is found through a
// replacement character or a loose reading of broken UTF-8, and signs that are not letters keep
// their case.
TEST_F(PathsTest, NamesWithoutAnAnsiFormMatchNoOtherName) {
    const fs::path c = root_ / "c";
    const char* onDisk[] = {
        "citt\xE0.png",        // Latin-1 byte, not UTF-8
        "\xC1\xA1.dat",        // overlong form of "a"
        "\xC5\x82odz.png",     // l with stroke: no code in 1252
        "x\xC3\x97y.txt",      // multiplication sign: not the capital of the division sign
        "ma\xC3\x9Fstab.txt",  // sharp s: not the capital of y diaeresis
    };
    for (const char* name : onDisk) std::ofstream(c / name) << "x";
    const std::string r = root_.string();
    struct Case {
        const char* in;
        std::string out;  // the name as given: nothing matched
    } cases[] = {
        {"C:\\CITT\xC0.PNG", r + "/c/CITT\xC3\x80.PNG"},
        {"C:\\citt?.png", r + "/c/citt?.png"},
        {"C:\\A.DAT", r + "/c/A.DAT"},
        {"C:\\?ODZ.PNG", r + "/c/?ODZ.PNG"},
        {"C:\\?odz.png", r + "/c/?odz.png"},
        {"C:\\X\xF7Y.TXT", r + "/c/X\xC3\xB7Y.TXT"},
        {"C:\\MA\xFFSTAB.TXT", r + "/c/MA\xC3\xBFSTAB.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapWindowsPath(c.in), c.out) << c.in;
    // Named with their own signs, they are found.
    EXPECT_EQ(platform::MapWindowsPath("C:\\X\xD7Y.TXT"), r + "/c/x\xC3\x97y.txt");
    EXPECT_EQ(platform::MapWindowsPath("C:\\MA\xDFSTAB.TXT"), r + "/c/ma\xC3\x9Fstab.txt");
}

// When several names fold equal, the name as given wins, then one that differs from it only in
// ASCII letters, whatever order the folder lists them in: each request below has the other name
// as a match in the code page's case too.
TEST_F(PathsTest, TheClosestOfNamesThatFoldEqualWins) {
    const fs::path c = root_ / "c";
    for (const char* dir : {"SOCIET\xC3\x80", "societ\xC3\xA0"}) fs::create_directories(c / dir);
    const std::string r = root_.string();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"C:\\SOCIET\xC0", r + "/c/SOCIET\xC3\x80"},
        {"C:\\societ\xE0", r + "/c/societ\xC3\xA0"},
        {"C:\\Societ\xE0", r + "/c/societ\xC3\xA0"},
        {"C:\\sOCIET\xC0", r + "/c/SOCIET\xC3\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapWindowsPath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, RefusesPathsThatLeaveTheDrive) {
    const std::string bad[] = {"C:\\..\\etc\\passwd", "C:\\qorm\\..\\..\\x", "c:..",
                               std::string("C:\\a\0b", 6)};
    for (const auto& b : bad) EXPECT_THROW(platform::MapWindowsPath(b), platform::RunError) << b;
}

TEST_F(PathsTest, ResolveReadsLocalPathsInTheCodePage) {
    EXPECT_EQ(platform::ResolvePath("/tmp/out.pdf"), "/tmp/out.pdf");
    EXPECT_EQ(platform::ResolvePath("rel/a b.pdf"), "rel/a b.pdf");
    EXPECT_EQ(platform::ResolvePath("C:\\qorm"), root_.string() + "/c/QORM");
    EXPECT_EQ(platform::ResolvePath("/home/caff\xE8/\x80.pdf"), "/home/caff\xC3\xA8/\xE2\x82\xAC.pdf");
    // Bytes that would also be UTF-8 are code-page text all the same.
    EXPECT_EQ(platform::ResolvePath("/tmp/\xC8\x92.png"), "/tmp/\xC3\x88\xE2\x80\x99.png");
    EXPECT_EQ(platform::ResolvePath("/home/caff\xC3\xA8"), "/home/caff\xC3\x83\xC2\xA8");
    EXPECT_THROW(platform::ResolvePath(std::string("/tmp/a.png\0b", 12)), platform::RunError);
}

// The machine's paths go back to the code page exactly, or not at all.
TEST_F(PathsTest, MachinePathsInTheCodePage) {
    const struct {
        std::string utf8;
        std::optional<std::string> ansi;
    } cases[] = {
        {"/tmp/out.pdf", "/tmp/out.pdf"},
        {"/home/caff\xC3\xA8/\xE2\x82\xAC \xC3\x80.pdf", "/home/caff\xE8/\x80 \xC0.pdf"},
        {"/tmp/\xC3\x88\xE2\x80\x99.png", "/tmp/\xC8\x92.png"},
        {"/tmp/\xC8\x92.png", std::nullopt},    // U+0212: not in the code page
        {"/tmp/\xE4\xB8\xAD", std::nullopt},    // CJK
        {"/tmp/\xE8.pdf", std::nullopt},         // not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf8ToAnsiExact(c.utf8), c.ansi) << c.utf8;
        if (c.ansi) {
            EXPECT_EQ(platform::ResolvePath(*c.ansi), c.utf8);
        }
    }
}

// The confinement of an open folder goes by where the folder is now, whatever name it had when
// it was opened: another process that renames or swaps folders within the drives root never
// makes it look like a way out, and one that moves it out of the root does.
TEST_F(PathsTest, AnOpenFolderIsInsideWhereverItStandsWithinTheDrives) {
    const fs::path bank = root_ / "c" / "QORM" / "FormBank";
    const fs::path outside = root_.string() + "-outside";
    fs::create_directories(outside / "sub");
    fs::create_directory_symlink(outside, root_ / "c" / "fuori");
    struct Case {
        const char* name;
        fs::path opened;
        std::function<void()> then;  // what another process does after the open
        bool inside;
    };
    const Case cases[] = {
        {"as opened", bank, [] {}, true},
        {"the drives root itself", root_, [] {}, true},
        {"swapped for a copy", bank,
         [&] {
             fs::rename(bank, bank.string() + ".old");
             fs::create_directory(bank);
         },
         true},
        {"exchanged with another folder", bank,
         [&] {
             fs::create_directory(root_ / "c" / "copia");
             ASSERT_EQ(::renameat2(AT_FDCWD, bank.c_str(), AT_FDCWD,
                                   (root_ / "c" / "copia").c_str(), RENAME_EXCHANGE),
                       0);
         },
         true},
        {"moved to another drive", bank,
         [&] {
             fs::create_directory(root_ / "d");
             fs::rename(bank, root_ / "d" / "FormBank");
         },
         true},
        // Nothing can be made or opened in it any more: it is no way out.
        {"removed", bank, [&] { fs::remove(bank); }, true},
        {"moved out of the drives root", bank, [&] { fs::rename(bank, outside / "FormBank"); },
         false},
        {"outside", outside / "sub", [] {}, false},
        {"reached through a link out of the root", root_ / "c" / "fuori" / "sub", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ::open(c.opened.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        c.then();
        EXPECT_EQ(platform::DescriptorInsideDrivesRoot(fd),
                  c.inside ? platform::InsideDrivesRoot::kYes : platform::InsideDrivesRoot::kNo);
        ::close(fd);
        for (const fs::path& p : {root_ / "c" / "QORM", root_ / "c" / "copia", root_ / "d"})
            fs::remove_all(p);
        fs::remove_all(outside / "FormBank");
        fs::create_directories(bank);
    }
    // A drives root named through a link is the folder it leads to.
    const fs::path link = root_.string() + "-link";
    fs::create_directory_symlink(root_, link);
    setenv("QORM_DRIVES", link.c_str(), 1);
    platform::Settings::Reload();
    const int fd = ::open(bank.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(platform::DescriptorInsideDrivesRoot(fd), platform::InsideDrivesRoot::kYes);
    ::close(fd);
    fs::remove(link);
    fs::remove_all(outside);
    // A file is no folder, and no descriptor is nothing.
    const int file = ::open((root_ / "c" / "Disco.UTE").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(platform::DescriptorInsideDrivesRoot(file), platform::InsideDrivesRoot::kNo);
    ::close(file);
    EXPECT_EQ(platform::DescriptorInsideDrivesRoot(-1), platform::InsideDrivesRoot::kNo);
}

// A folder that an account may not search hides where it lies: its walk up to the drives root
// tells so (kDenied), apart from a folder that lies outside (kNo), and a write through a link
// that leads into it is refused as its open would be ("Permission denied"), not as a way out
// ("Bad file name"), which a link that leads outside still is.
TEST_F(PathsTest, AFolderThatMayNotBeSearchedIsNeitherInsideNorOutside) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    const fs::path qorm = root_ / "c" / "QORM";
    const fs::path outside = root_.string() + "-outside";
    fs::create_directories(outside / "open");
    fs::create_directories(qorm / "chiusa" / "aperta");
    fs::create_directories(outside / "chiusa");
    std::ofstream(qorm / "chiusa" / "banca.dat") << "x";
    for (const fs::path& p : {root_, fs::path(outside)}) ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
    // Of root's group (not nobody's), as an office's folder shared by group is.
    for (const fs::path& p : {qorm / "chiusa", outside / "chiusa"})
        ASSERT_EQ(::chmod(p.c_str(), 02770), 0);
    fs::create_symlink(qorm / "chiusa" / "banca.dat", qorm / "dentro.dat");
    fs::create_symlink(outside / "open" / "banca.dat", qorm / "fuori.dat");
    using platform::InsideDrivesRoot;
    struct Case {
        const char* name;
        fs::path folder;
        InsideDrivesRoot inside;
    };
    const Case cases[] = {
        {"a folder it may search", qorm, InsideDrivesRoot::kYes},
        {"a folder it may not search", qorm / "chiusa", InsideDrivesRoot::kDenied},
        {"a folder inside one it may not search", qorm / "chiusa" / "aperta",
         InsideDrivesRoot::kDenied},
        {"a folder outside that it may search", outside / "open", InsideDrivesRoot::kNo},
        {"a folder outside that it may not search", outside / "chiusa", InsideDrivesRoot::kDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the account is taken on, as a folder reached some other way.
        const int fd = ::open(c.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!testsupport::BecomeUser(testsupport::kNobody, testsupport::kNoGroup)) ::_exit(90);
            ::_exit(static_cast<int>(platform::DescriptorInsideDrivesRoot(fd)));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(fd);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.inside));
    }
    // The write path of a link, as the account resolves it.
    const struct {
        const char* path;
        int error;  // 0: resolved
    } writes[] = {
        {"c:\\qorm\\dentro.dat", platform::kErrPermissionDenied},
        {"c:\\qorm\\fuori.dat", platform::kErrBadFileName},
        {"c:\\qorm\\chiusa\\banca.dat", 0},  // left to the write, which reports it
        {"c:\\qorm\\nuovo.dat", 0},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!testsupport::BecomeUser(testsupport::kNobody, testsupport::kNoGroup)) ::_exit(90);
            try {
                platform::ResolveWritePath(w.path);
                ::_exit(0);
            } catch (const platform::RunError& e) {
                ::_exit(e.number());
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), w.error);
    }
    fs::remove_all(outside);
}

TEST(Settings, ParsesKeyValueLinesAndComments) {
    auto s = platform::Settings::Parse(
        "# comment\n viewer = my viewer \n\nbad line\nx=1=2\n\tdrives_root\t=\t/d\t\r\n");
    EXPECT_EQ(s.Value("viewer", ""), "my viewer");
    EXPECT_EQ(s.Value("x", ""), "1=2");
    EXPECT_FALSE(s.Value("bad line").has_value());
    // Tabs and a CR LF line end surround no key or value.
    EXPECT_EQ(s.Value("drives_root", ""), "/d");
}

TEST(Paths, FolderOfAPathHasNoTrailingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/file.pdf", "/a/b"}, {"rel/file", "rel"}, {"file", "."}, {"/file", "/"},
        {"/a/b/", "/a/b"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(platform::FolderOf(path), folder) << path;
}

// The name of a path: what follows its last separator, nothing after a trailing one.
TEST(Paths, FileNameOfAPathIsWhatFollowsItsFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/file.pdf", "file.pdf"}, {"rel/file", "file"}, {"file", "file"},
        {"/file", "file"},             {"/a/b/", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(platform::FileNameOf(path), name) << path;
}

TEST_F(PathsTest, EmptySettingsAreUnsetNotTheRootFolder) {
    const fs::path file = root_ / "settings.conf";
    std::ofstream(file) << "program_dir = \ndrives_root =\n";
    setenv("QORM_SETTINGS", file.c_str(), 1);
    unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
    EXPECT_FALSE(platform::Settings::Get().Value("program_dir").has_value());
    EXPECT_EQ(platform::ProgramDir(), fs::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(platform::DrivesRoot(), platform::DataHome() + "/qorm/drives");
    unsetenv("QORM_SETTINGS");
}

TEST_F(PathsTest, SettingsAreReadFromARegularFileOfASaneSizeOnly) {
    // A FIFO must not hang the reader, a device must not fill the memory, a folder or a huge file
    // leaves the defaults; a UTF-8 byte-order mark does not swallow the first key.
    const fs::path fifo = root_ / "fifo.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = root_ / "huge.conf";
    {
        std::ofstream f(huge);
        f << "viewer = huge\n" << std::string(2 << 20, '#') << "\n";
    }
    const fs::path marked = root_ / "marked.conf";
    std::ofstream(marked) << "\xEF\xBB\xBFviewer = marked\nprogram_dir = /opt/q\n";
    struct Case {
        std::string path;
        const char* viewer;  // null: the default
    } cases[] = {
        {fifo.string(), nullptr},      {"/dev/zero", nullptr},
        {root_.string(), nullptr},     {huge.string(), nullptr},
        {marked.string(), "marked"},
    };
    unsetenv("QORM_VIEWER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("QORM_SETTINGS", c.path.c_str(), 1);
        platform::Settings::Reload();
        const auto viewer = platform::Settings::Get().Value("viewer");
        EXPECT_EQ(viewer.has_value(), c.viewer != nullptr);
        if (c.viewer && viewer) {
            EXPECT_EQ(*viewer, c.viewer);
        }
    }
    EXPECT_EQ(platform::Settings::Get().Value("program_dir", ""), "/opt/q");
    unsetenv("QORM_SETTINGS");
}
