// Mappings whose file is cut under them: a touch past the new end reads zeros and marks that
// mapping alone; a bus error anywhere else ends the process as it did before.
#include "pdf/reader/guarded_mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_race.h"
#include "tests/support/temp_dir.h"

// Under AddressSanitizer its report ends the process.
#if defined(__SANITIZE_ADDRESS__)
#define QORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORM_SANITIZED 1
#endif
#endif

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// A file of `pages` pages of `fill`, open for reading.
class PagesFile {
  public:
    PagesFile(const testsupport::TempDir& dir, const std::string& name, std::size_t pages,
              char fill)
        : path_((dir / name).string()), size_(pages * kPage) {
        std::ofstream(path_, std::ios::binary) << std::string(size_, fill);
        fd_ = ::open(path_.c_str(), O_RDONLY);
    }
    ~PagesFile() { ::close(fd_); }
    PagesFile(const PagesFile&) = delete;
    PagesFile& operator=(const PagesFile&) = delete;
    int fd() const { return fd_; }
    std::size_t size() const { return size_; }
    // Cuts the file to `pages` pages, as another process may.
    void CutTo(std::size_t pages) const { ASSERT_EQ(::truncate(path_.c_str(), pages * kPage), 0); }

  private:
    std::string path_;
    std::size_t size_;
    int fd_ = -1;
};

char Touch(const dw::GuardedMapping& m, std::size_t at) {
    return static_cast<const volatile char*>(m.View().data())[at];
}

TEST(GuardedMapping, AFileCutUnderOneMappingReadsZerosThereAndSpoilsNoOther) {
    const testsupport::TempDir dir("guarded-mapping");
    const PagesFile a(dir, "a", 3, 'a'), b(dir, "b", 3, 'b');
    dw::GuardedMapping ma = dw::GuardedMapping::Map(a.fd(), a.size());
    const dw::GuardedMapping mb = dw::GuardedMapping::Map(b.fd(), b.size());
    ASSERT_TRUE(ma);
    ASSERT_TRUE(mb);
    EXPECT_EQ(Touch(ma, 2 * kPage), 'a');
    a.CutTo(1);
    EXPECT_FALSE(ma.Faulted());
    EXPECT_EQ(Touch(ma, 2 * kPage + 7), '\0');
    EXPECT_TRUE(ma.Faulted());
    EXPECT_EQ(Touch(ma, kPage - 1), 'a');  // still in the file
    EXPECT_EQ(Touch(ma, kPage), '\0');
    for (std::size_t at = 0; at < b.size(); at += kPage / 2) EXPECT_EQ(Touch(mb, at), 'b') << at;
    EXPECT_FALSE(mb.Faulted());
    // A new mapping of what is left of the file is sound.
    ma.Unmap();
    ma = dw::GuardedMapping::Map(a.fd(), kPage);
    ASSERT_TRUE(ma);
    EXPECT_EQ(Touch(ma, kPage - 1), 'a');
    EXPECT_FALSE(ma.Faulted());
}

// Threads each mapping a file of their own, over and over, while every file is cut under its
// mapping: each thread sees zeros and a fault in its own mapping only, whatever the others do.
TEST(GuardedMapping, ThreadsReadingFilesOfTheirOwnSeeOnlyTheirOwnFaults) {
    const testsupport::TempDir dir("guarded-threads");
    constexpr int kThreads = 4, kRounds = 40;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const char fill = static_cast<char>('a' + t);
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                // Every other round leaves the file whole.
                const bool cut = round % 2 == 0;
                const PagesFile f(dir, "t" + std::to_string(t), 4, fill);
                const dw::GuardedMapping m = dw::GuardedMapping::Map(f.fd(), f.size());
                if (!m) {
                    failures[t] = "no mapping";
                    break;
                }
                if (cut) f.CutTo(2);
                const char last = Touch(m, 3 * kPage), first = Touch(m, 0);
                if (first != fill || last != (cut ? '\0' : fill) || m.Faulted() != cut)
                    failures[t] = "round " + std::to_string(round) + ": read '" + first + "', '" +
                                  last + "'" + (m.Faulted() ? ", faulted" : "");
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// In a child of its own, with a guarded mapping live: bus errors that are not a touch of it end
// the process, by the default action or by whatever handled them before (a sanitizer's report).
TEST(GuardedMapping, BusErrorsOutsideEveryMappingStillEndTheProcess) {
    const testsupport::TempDir dir("guarded-outside");
    const PagesFile guarded(dir, "guarded", 2, 'g'), plain(dir, "plain", 2, 'p');
    struct Case {
        const char* name;
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"a cut file mapped without a guard",
         [&] {
             void* m = ::mmap(nullptr, plain.size(), PROT_READ, MAP_PRIVATE, plain.fd(), 0);
             if (m == MAP_FAILED) ::_exit(3);
             plain.CutTo(0);
             (void)static_cast<const volatile char*>(m)[kPage];
         }},
        {"a bus error sent by kill", [] { ::kill(::getpid(), SIGBUS); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ended = testsupport::InChild([&] {
            ::alarm(10);  // a fault that is neither handled nor fatal would come back for ever
            const dw::GuardedMapping live = dw::GuardedMapping::Map(guarded.fd(), guarded.size());
            if (!live || Touch(live, kPage) != 'g') return 2;
            c.raise();
            return 0;
        });
#if defined(QORM_SANITIZED)
        // The sanitizer's report, then its abort or its exit status (1 unless told otherwise),
        // which the child's own failures above do not share.
        EXPECT_TRUE(ended == std::string("killed by ") + ::strsignal(SIGABRT) ||
                    ended == "exited with 1")
            << ended;
#else
        EXPECT_EQ(ended, std::string("killed by ") + ::strsignal(SIGBUS));
#endif
    }
}

}  // namespace
