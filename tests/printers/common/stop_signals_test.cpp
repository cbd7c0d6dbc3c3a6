/*
 * Checks, in gtest death-test children, how a process that called printers::InstallStopSignals
 * ends while writing an OutputFile. A stopping signal must remove the unfinished temporary file,
 * and a file-size limit must fail the write rather than kill the process. Afterwards the parent
 * checks that the test directory is empty.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/core/output_file.h"
#include "platform/error.h"
#include "printers/common/printer_main.h"

namespace {

namespace fs = std::filesystem;

class StopSignals : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps separate test processes apart; removing the folder first clears
        // anything left by an earlier run with the same id.
        dir_ = fs::temp_directory_path() / ("qorm-signals-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    int Entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
        return n;
    }
    fs::path dir_;
};

// A printer stopped in the middle of its document leaves no hidden temporary file behind.
TEST_F(StopSignals, StoppingSignalsRemoveTheUnfinishedDocument) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string target = (dir_ / "doc.pdf").string();
        // Exit code 3 means the flushed temporary file was never seen, and 4 means raise returned;
        // the child must instead die by that same signal, leaving the folder empty.
        EXPECT_EXIT(
            {
                printers::InstallStopSignals();
                dw::OutputFile out;
                out.Create(target);
                out.Write(std::string(100000, 'x'));
                out.Flush();
                if (!fs::exists(out.TemporaryPath())) std::_Exit(3);
                ::raise(signal);
                std::_Exit(4);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(Entries(), 0);
    }
}

// A file-size limit is a full disk: the write fails and is reported, the program is not killed.
TEST_F(StopSignals, FileSizeLimitIsAFullDisk) {
    const std::string target = (dir_ / "doc.pdf").string();
    // Going past RLIMIT_FSIZE normally sends SIGXFSZ, whose default action ends the process; exit
    // code 61 means the 100000-byte write against a 1000-byte limit failed with kErrDiskFull
    // instead, while 2 stands for any other error.
    EXPECT_EXIT(
        {
            printers::InstallStopSignals();
            struct rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 1000;
            setrlimit(RLIMIT_FSIZE, &small);
            int code = 0;
            {
                dw::OutputFile out;
                out.Create(target);
                try {
                    out.Write(std::string(100000, 'x'));
                    out.Commit();
                } catch (const platform::RunError& e) {
                    code = e.number() == platform::kErrDiskFull ? 61 : 2;
                }
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(61), "");
    // Commit never succeeded, so neither the temporary file nor doc.pdf may be left behind.
    EXPECT_EQ(Entries(), 0);
}

}  // namespace
