// Sources that change under the reader: another process cuts and rewrites the file in place while
// GetInfo or a loop of imports reads it, or the file is replaced between two calls. Every call
// answers from one whole file or records an error; none dies of a signal or mixes two files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"
#include "pdf/reader/guarded_mapping.h"
#include "pdf/reader/source_document.h"
#include "pdf_builder.h"
#include "platform/messages.h"
#include "tests/support/file_race.h"
#include "tests/support/temp_dir.h"

namespace {

class ChangeDocwright : public Docwright {
  public:
    void ClearError() { err_.LastErrNumber = 0; }
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool TimeLeft(std::chrono::steady_clock::time_point start) {
    return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400);
}

// GetInfo again and again, and the pages of a source imported one by one, while another
// process cuts and rewrites the file: the whole count or a recorded error, every page placed or
// its failure recorded, and never a signal.
TEST(SourceChange, ASourceCutWhileItIsReadGivesAnErrorNeverASignal) {
    const testsupport::TempDir dir("source-change");
    const int pages = 3000;
    const std::string bytes = readertest::ManyPages(pages);
    const std::string path = (dir / "template.pdf").string();
    WriteFile(path, bytes);

    testsupport::Rewriter rewriter(path, bytes);
    const std::string counting = testsupport::InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < 300 && TimeLeft(start); ++round) {
            ChangeDocwright d;
            const std::int32_t n = d.GetInfo(path);
            if (!(n == pages || (n == 0 && d.ErrNumber() != 0))) return 10;
        }
        return 0;
    });
    const std::string importing = testsupport::InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        ChangeDocwright d;
        d.BeginDoc((dir / "out.pdf").string());
        // The file is read when it is whole; its pages are then imported while it is cut.
        std::int32_t n = 0;
        while (TimeLeft(start) && (n = d.GetInfo(path)) == 0) {
            if (d.ErrNumber() == 0) return 10;
            d.Abort();
            d.BeginDoc((dir / "out.pdf").string());
        }
        if (n != 0 && n != pages) return 10;
        for (int p = 1; p <= n && TimeLeft(start); ++p) {
            d.BeginPage();
            d.ClearError();
            d.ImportPage(path, p, 0, 0);
            if (d.ErrNumber() != 0 && d.ErrSource() != "Docwright.ImportPage") return 11;
            d.EndPage();
        }
        d.EndDoc();
        return d.ErrNumber() == 0 || d.ErrSource() != "Docwright.EndDoc" ? 0 : 12;
    });
    EXPECT_TRUE(rewriter.Stop());
    EXPECT_EQ(counting, "") << "GetInfo";
    EXPECT_EQ(importing, "") << "ImportPage";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A source read by GetInfo and then rewritten in place to the same size with other pages, while
// it still holds its mapping and after it gave it up to other sources: the pages imported before
// stay placed and keep their sizes; every page not yet imported fails, never mixing the files.
TEST(SourceChange, AFileChangedBetweenCallsIsNeverMixedWithWhatWasReadOfIt) {
    for (const bool setAside : {false, true}) {
        SCOPED_TRACE(setAside ? "set aside before the change" : "in use at the change");
        const testsupport::TempDir dir("source-replaced");
        const std::string first = readertest::ManyPages(3, "Pagina"),
                          second = readertest::ManyPages(3, "Cambio");
        ASSERT_EQ(first.size(), second.size());
        const std::string a = (dir / "a.pdf").string(), out = (dir / "out.pdf").string();
        WriteFile(a, first);
        std::vector<std::string> others;
        for (int i = 0; i < 6; ++i) {
            others.push_back((dir / ("other" + std::to_string(i) + ".pdf")).string());
            WriteFile(others.back(), readertest::ManyPages(1, "Altro"));
        }

        ChangeDocwright d;
        d.BeginDoc(out);
        ASSERT_EQ(d.GetInfo(a), 3);
        d.BeginPage();
        d.ImportPage(a, 1, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        // Other sources in use: a gives up its bytes, and reads the same file again.
        for (const std::string& other : others) ASSERT_EQ(d.GetInfo(other), 1);
        d.ImportPage(a, 2, 0, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        if (setAside) {
            for (const std::string& other : others) ASSERT_TRUE(d.GetInfoPage(other, 1));
        }

        WriteFile(a, second);
        d.ImportPage(a, 3, 0, 0);
        EXPECT_EQ(d.ErrNumber(), platform::kErrDeviceIO);
        EXPECT_EQ(d.ErrDescription(),
                  "Device I/O error: the file changed since it was first read - " + a);
        EXPECT_THROW(d.GetInfoPage(a, 3), platform::RunError);
        float w = 0;
        EXPECT_TRUE(d.GetInfoPage(a, 2, w));
        EXPECT_FLOAT_EQ(w, 595);
        EXPECT_EQ(d.GetInfo(a), 3);
        d.ClearError();
        d.ImportPage(a, 1, 0, 0);  // placed again as it was imported
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.EndPage();
        d.EndDoc();
        const std::string pdf = ReadWhole(out);
        EXPECT_NE(pdf.find("(Pagina 1)"), std::string::npos);
        EXPECT_NE(pdf.find("(Pagina 2)"), std::string::npos);
        EXPECT_EQ(pdf.find("Pagina 3"), std::string::npos);
        EXPECT_EQ(pdf.find("Cambio"), std::string::npos);
    }
}

// Moves a file's modification time by some seconds.
bool ShiftModified(const std::string& path, long seconds) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + seconds, st.st_mtim.tv_nsec}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Between two calls another process changes what only the inode's change time tells (the mode,
// a new link to the file): the pages not yet imported are read on. A rewrite to the same size
// with a new modification time, and another file renamed over the name with the same bytes and
// times, fail them.
TEST(SourceChange, OnlyANewContentOrANewFileFailsTheCallsAfterIt) {
    const struct {
        const char* what;
        bool (*change)(const std::string& path);
        bool fails;
    } cases[] = {
        {"mode", [](const std::string& a) { return ::chmod(a.c_str(), 0600) == 0; }, false},
        {"hard link",
         [](const std::string& a) { return ::link(a.c_str(), (a + "2").c_str()) == 0; }, false},
        {"rewritten",
         [](const std::string& a) {
             // As a rewrite a second later would leave it.
             WriteFile(a, readertest::ManyPages(3, "Cambio"));
             return ShiftModified(a, 1);
         },
         true},
        {"renamed over",
         [](const std::string& a) {
             // The same bytes and times in another file.
             struct stat st {};
             if (::stat(a.c_str(), &st) != 0) return false;
             const std::string other = a + ".new";
             WriteFile(other, ReadWhole(a));
             const timespec times[2] = {st.st_atim, st.st_mtim};
             return ::utimensat(AT_FDCWD, other.c_str(), times, 0) == 0 &&
                    ::rename(other.c_str(), a.c_str()) == 0;
         },
         true},
    };
    for (const auto& c : cases) {
        for (const bool setAside : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (setAside ? ", set aside" : ", in use"));
            const testsupport::TempDir dir("source-metadata");
            const std::string a = (dir / "a.pdf").string(), out = (dir / "out.pdf").string();
            WriteFile(a, readertest::ManyPages(3, "Pagina"));
            // Two seconds back, so that a rewrite's own time differs from it.
            ASSERT_TRUE(ShiftModified(a, -2));
            ChangeDocwright d;
            d.BeginDoc(out);
            ASSERT_EQ(d.GetInfo(a), 3);
            d.BeginPage();
            d.ImportPage(a, 1, 0, 0);
            ASSERT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
            // Other sources in use: a gives up its mapping and is opened again at the next call.
            for (int i = 0; setAside && i < dw::kMappedSources; ++i) {
                const std::string other = (dir / ("other" + std::to_string(i) + ".pdf")).string();
                WriteFile(other, readertest::ManyPages(1, "Altro"));
                ASSERT_EQ(d.GetInfo(other), 1);
            }
            ASSERT_EQ(testsupport::InChild([&] { return c.change(a) ? 0 : 1; }), "");
            for (const int page : {2, 3}) {
                d.ClearError();
                d.ImportPage(a, page, 0, 0);
                if (c.fails) {
                    EXPECT_EQ(d.ErrNumber(), platform::kErrDeviceIO) << page;
                    EXPECT_EQ(d.ErrDescription(),
                              "Device I/O error: the file changed since it was first read - " + a);
                } else {
                    EXPECT_EQ(d.ErrNumber(), 0) << page << ": " << d.ErrDescription();
                }
            }
            d.EndPage();
            d.EndDoc();
            const std::string pdf = ReadWhole(out);
            EXPECT_NE(pdf.find("(Pagina 1)"), std::string::npos);
            EXPECT_EQ(pdf.find("(Pagina 3)") != std::string::npos, !c.fails);
            EXPECT_EQ(pdf.find("Cambio"), std::string::npos);
        }
    }
}

// Cuts a file when a message box is shown, as another process may at any moment of a reading.
class CutOnMessage : public platform::MessageBackend {
  public:
    explicit CutOnMessage(std::string path) : path_(std::move(path)) {}
    int Show(const platform::MessageBox&) override {
        ++shown;
        if (::truncate(path_.c_str(), 0) != 0) ADD_FAILURE() << "cannot cut " << path_;
        return platform::kOk;
    }
    int shown = 0;

  private:
    std::string path_;
};

// GetInfo of a file cut after its newest cross-reference section was read, while its page tree
// is still to be read: the change is what GetInfo records, not what the reading made of the
// zeros it met, and the source is not kept.
TEST(SourceChange, AFileCutWhileGetInfoReadsItFailsWithTheChange) {
    const testsupport::TempDir dir("source-cut-getinfo");
    const std::string path = (dir / "cut.pdf").string();
    readertest::PdfBuilder b;
    readertest::AddSimpleDocument(b, 400);
    // An older section that is no section: its message box is where the file is cut.
    b.StartXref(b.ClassicAll("<< /Size 403 /Root 1 0 R /Prev 9 >>"));
    WriteFile(path, b.bytes);
    const auto cut = std::make_shared<CutOnMessage>(path);
    const auto before = platform::SetMessageBackend(cut);
    ChangeDocwright d;
    EXPECT_EQ(d.GetInfo(path), 0);
    platform::SetMessageBackend(before);
    EXPECT_EQ(cut->shown, 1);
    EXPECT_EQ(d.ErrNumber(), platform::kErrDeviceIO);
    EXPECT_EQ(d.ErrDescription(), "Device I/O error: the file changed while it was read - " + path);
    WriteFile(path, b.bytes);
    EXPECT_EQ(d.GetInfo(path), 0);
    EXPECT_EQ(d.ErrNumber(), platform::kErrDeviceIO);
}

// Opened, then cut by another process before its bytes are read: the reading meets zeros where
// the file was, fails with the change, and the file is read no more, even once it is whole again.
TEST(SourceChange, AFileCutAfterItWasOpenedFailsTheReadingNotTheProcess) {
    const testsupport::TempDir dir("source-cut");
    const std::string bytes = readertest::ManyPages(200);
    const std::string path = (dir / "cut.pdf").string();
    WriteFile(path, bytes);
    dw::SourceDocument d;
    d.Open(path);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_THROW(d.FindStartXref(), platform::RunError);
    try {
        d.CheckUnchanged();
        ADD_FAILURE() << "no change seen";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrDeviceIO);
        EXPECT_EQ(e.description(), "Device I/O error: the file changed while it was read");
    }
    d.Close();
    WriteFile(path, bytes);
    try {
        d.Open(path);
        ADD_FAILURE() << "opened again";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.description(), "Device I/O error: the file changed since it was first read");
    }
}

// The files under `dir` that the process maps, one entry a mapping, sorted.
std::vector<std::string> MappedFiles(const std::string& dir) {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> files;
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find(dir); at != std::string::npos)
            files.push_back(line.substr(at));
    std::sort(files.begin(), files.end());
    return files;
}

int MappingsUnder(const std::string& dir) {
    return static_cast<int>(MappedFiles(dir).size());
}

// A caller reading many sources holds the mappings of the few it opened last; one it comes back
// to is mapped again.
TEST(SourceChange, ManySourcesHoldTheMappingsOfTheLastFew) {
    const testsupport::TempDir dir("source-many");
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back((dir / ("f" + std::to_string(i) + ".pdf")).string());
        WriteFile(files.back(), readertest::ManyPages(2, "Foglio" + std::to_string(i)));
    }
    std::vector<std::string> lastFew(files.end() - dw::kMappedSources, files.end());
    std::sort(lastFew.begin(), lastFew.end());
    ChangeDocwright d;
    for (const std::string& f : files) {
        ASSERT_EQ(d.GetInfo(f), 2);
        EXPECT_LE(MappingsUnder(dir.str()), dw::kMappedSources);
    }
    EXPECT_EQ(MappedFiles(dir.str()), lastFew);
    for (const std::string& f : files) {
        EXPECT_TRUE(d.GetInfoPage(f, 2)) << f;
        const std::vector<std::string> mapped = MappedFiles(dir.str());
        EXPECT_LE(mapped.size(), static_cast<std::size_t>(dw::kMappedSources)) << f;
        EXPECT_TRUE(std::binary_search(mapped.begin(), mapped.end(), f)) << f << " not mapped";
    }
    EXPECT_EQ(MappedFiles(dir.str()), lastFew);
}

// More readers of one file than the process keeps mappings: the rest read it whole, answer
// alike, and alike refuse the pages they have not read once the file changed.
TEST(SourceChange, ReadersBeyondTheMappingsReadTheFileWholeAndSeeItsChangeAlike) {
    const testsupport::TempDir dir("source-readers");
    const std::string path = (dir / "shared.pdf").string();
    const std::string first = readertest::ManyPages(3, "Pagina"),
                      second = readertest::ManyPages(3, "Cambio");
    WriteFile(path, first);
    std::vector<std::unique_ptr<ChangeDocwright>> readers;
    for (int i = 0; i < dw::GuardedMapping::kSlots + 6; ++i) {
        readers.push_back(std::make_unique<ChangeDocwright>());
        ASSERT_EQ(readers.back()->GetInfo(path), 3) << i;
        float w = 0;
        ASSERT_TRUE(readers.back()->GetInfoPage(path, 1, w)) << i;
        EXPECT_FLOAT_EQ(w, 595);
    }
    EXPECT_LE(MappingsUnder(dir.str()), dw::GuardedMapping::kSlots);
    WriteFile(path, second);
    for (std::size_t i = 0; i < readers.size(); ++i) {
        try {
            readers[i]->GetInfoPage(path, 2);
            ADD_FAILURE() << "reader " << i << " read the changed file";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.description(),
                      "Device I/O error: the file changed since it was first read");
        }
    }
}

}  // namespace
