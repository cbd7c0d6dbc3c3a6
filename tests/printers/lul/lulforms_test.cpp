/*
 * Runs the payslip printer end to end against the fixture's sample office and checks the exit
 * code, the result flags, the messages shown, the page count of the PDF and what the viewer was
 * handed. Each test first changes one input: the header cedn.tmp, the employee records in
 * lulf.tmp, the drive file, the template or the output folder. The employee count sits in six
 * characters at offset 320 of the header, and each employee record is 3000 bytes. A refused or
 * failed run must leave any earlier document in place and start no viewer. A read hook set in
 * records lets a test cut the input or kill the process while a chosen record is read.
 */
#include "printers/lul/lulforms.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lul_env.h"
#include "records/binary_record_file.h"
#include "tests/support/file_size_limit.h"

using lul::RunPayslips;

TEST_F(LulEnv, SampleOfficePrintsOnePagePerEmployeeAndTheSummary) {
    const auto result = RunPayslips();
    EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.employeesPrinted, 5);
    EXPECT_EQ(result.unreadableRecords, 0);
    ASSERT_TRUE(std::filesystem::exists(Output()));
    // Five employee pages plus one summary page give the six pages.
    EXPECT_EQ(Pages(Output()), 6);
    // qpdf --check exits with 0 only when the file's structure holds together, so this shows a
    // well-formed PDF and not just a file whose pages can be counted.
    EXPECT_EQ(std::system(("qpdf --check " + Quoted(Output()) + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(result.viewerStarted);
    // The viewer record holds exactly the output path and one newline, so the viewer was started
    // once, on this document.
    EXPECT_EQ(Viewed(), Output() + "\n");
}

TEST_F(LulEnv, SecondRunReplacesTheDocument) {
    ASSERT_EQ(RunPayslips().exitCode, 0);
    // A non-PDF written over the first document means the page count checked next can only come
    // from the second run, which must replace the existing file.
    Write(Output(), "stale");
    ASSERT_EQ(RunPayslips().exitCode, 0);
    EXPECT_EQ(Pages(Output()), 6);
}

TEST_F(LulEnv, CountBeyondTheRecordsOrACutRecordFilePrintsNothing) {
    const std::string header = Read(Qorm("cedn.tmp"));
    const std::string employees = Read(Qorm("lulf.tmp"));
    // The lambda splices a six-character count over bytes 320 to 325 of the header and keeps the
    // rest unchanged, so every case differs from the sample only in its count.
    auto withCount = [&](const char* count) {
        return header.substr(0, 320) + count + header.substr(326);
    };
    const struct {
        const char* what;
        std::string header;
        std::string employees;
        const char* line;
    } cases[] = {
        {"three records of five", header, employees.substr(0, 3 * 3000),
         "C:\\qorm\\lulf.tmp contiene 3 record, l'intestazione ne annuncia 5"},
        {"a huge count", withCount(" 32767"), employees,
         "contiene 5 record, l'intestazione ne annuncia 32767"},
        {"1e3 read as 1000", withCount("   1e3"), employees,
         "contiene 5 record, l'intestazione ne annuncia 1000"},
        {"employee file ends inside a record", header, employees.substr(0, 5 * 3000 - 1),
         "C:\\qorm\\lulf.tmp finisce dentro il record 5"},
        {"employee file of 1 byte", header, employees.substr(0, 1),
         "C:\\qorm\\lulf.tmp finisce dentro il record 1"},
        {"header cut inside its record", header.substr(0, 323), employees,
         "C:\\qorm\\cedn.tmp finisce dentro il record 1"},
    };
    // With 3000-byte records, 3 * 3000 bytes hold three whole records and 5 * 3000 - 1 stops one
    // byte inside the fifth. A header of 323 bytes ends inside the count field. "   1e3" shows
    // that the count accepts exponent notation and is checked against the five records.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        // The output folder is removed in each case, so the check that nothing was written
        // concerns this case only.
        std::filesystem::remove_all(root_ + "/prog/COPIEPDF");
        Write(Qorm("cedn.tmp"), c.header);
        Write(Qorm("lulf.tmp"), c.employees);
        ExpectRefused(RunPayslips(), Output(), c.line);
        // An empty viewer record means that no viewer was started for the refused run.
        EXPECT_EQ(Viewed(), "");
    }
}

TEST_F(LulEnv, EmployeeCountMustBeAWholeNumberOfEmployees) {
    const std::string sample = Read(Qorm("cedn.tmp"));
    struct Case {
        const char* what;
        std::string header;
        int pages;  // -1: refused, nothing written
    } cases[] = {
        {"blank", sample.substr(0, 320) + "      " + sample.substr(326), -1},
        {"letters", sample.substr(0, 320) + "   abc" + sample.substr(326), -1},
        {"negative", sample.substr(0, 320) + "    -3" + sample.substr(326), -1},
        {"zero: the summary alone", sample.substr(0, 320) + "     0" + sample.substr(326), 1},
        // The count is kept as a whole number, rounded, a half to the even neighbour.
        {"two and a half: two", sample.substr(0, 320) + "   2.5" + sample.substr(326), 3},
        {"three and a half: four", sample.substr(0, 320) + "   3.5" + sample.substr(326), 5},
        {"2.6: three", sample.substr(0, 320) + "   2.6" + sample.substr(326), 4},
        {"2.4: two", sample.substr(0, 320) + "   2.4" + sample.substr(326), 3},
        {"a half: the summary alone", sample.substr(0, 320) + "   0.5" + sample.substr(326), 1},
    };
    // An accepted count gives that many employee pages plus the summary. For example "   2.5"
    // keeps 2 and gives 3 pages, "   3.5" keeps 4 and gives 5, and "   0.5" keeps 0 and leaves the
    // summary alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        std::filesystem::remove_all(root_ + "/prog/COPIEPDF");
        Write(Qorm("cedn.tmp"), c.header);
        const auto result = RunPayslips();
        if (c.pages < 0) {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_FALSE(result.written);
            // A refused count yields exactly one message, and no further line follows from the
            // refusal.
            EXPECT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
            EXPECT_EQ(MessagesContaining("Numero dei dipendenti non valido"), 1);
        } else {
            EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
            EXPECT_EQ(Pages(result.outputPath), c.pages);
        }
    }
}

TEST_F(LulEnv, DriveFileMustStartWithALetter) {
    struct Case {
        std::string contents;
        const char* named;  // how the line names the first byte; null: no line
    } cases[] = {
        {"D:\r\n", nullptr},
        {"z:\r\n", nullptr},
        {"/:\r\n", "\"/\" (0x2F)"},
        {".:\r\n", "\".\" (0x2E)"},
        {std::string("\0:\r\n", 4), "0x00"},
        {"\xE0:\r\n", "0xE0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        messages_->shown.clear();
        // The cases build the NUL entry with an explicit length of 4, because a plain literal
        // would stop at the leading NUL and give an empty string. The expected names show that
        // printable bytes appear in quotes with their hex value, while other bytes appear as hex
        // only.
        Write(root_ + "/drives/c/disco.ute", c.contents);
        const auto result = RunPayslips();
        // Even when the first byte is refused, the document is still written. Only the exit status
        // and the single message tell the two outcomes apart.
        EXPECT_TRUE(result.written);
        EXPECT_TRUE(result.templateMissing);  // no template on another drive, none without one
        if (c.named) {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_EQ(MessagesContaining(std::string("primo carattere ") + c.named), 1)
                << ::testing::PrintToString(Messages());
        } else {
            EXPECT_EQ(MessagesContaining("primo carattere"), 0);
        }
    }
}

TEST_F(LulEnv, InputsAreOnlyReadNeverCreatedNorFollowedOutOfTheDrives) {
    struct Case {
        const char* what;
        std::string file;  // under C:\qorm or C:\ as the printer names it
    } cases[] = {
        {"drive file", root_ + "/drives/c/disco.ute"},
        {"header", Qorm("cedn.tmp")},
        {"employees", Qorm("lulf.tmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = Read(c.file);
        // With the input removed, the run must fail and must not create the file in its place.
        std::filesystem::remove(c.file);
        EXPECT_NE(RunPayslips().exitCode, 0);
        EXPECT_FALSE(std::filesystem::exists(c.file));
        // Through a dangling symlink the printer would create a file outside the drives root.
        const std::string outside = root_ + "/outside-" + std::string(c.what);
        // The link points to a path that does not exist yet, so any write through it would show up
        // as the outside file.
        std::filesystem::create_symlink(outside, c.file);
        EXPECT_NE(RunPayslips().exitCode, 0);
        EXPECT_FALSE(std::filesystem::exists(outside));
        // An existing file outside is not read either.
        Write(outside, saved);
        messages_->shown.clear();
        EXPECT_NE(RunPayslips().exitCode, 0);
        EXPECT_GE(MessagesContaining("Errore tipo  64"), 1) << ::testing::PrintToString(Messages());
        std::filesystem::remove(c.file);
        std::filesystem::remove(outside);
        // The real file is restored after each case, so the next case starts from the sample
        // office.
        Write(c.file, saved);
    }
    // A final clean run shows that all three inputs were restored and that the refusals left
    // nothing behind.
    EXPECT_EQ(RunPayslips().exitCode, 0);
}

TEST_F(LulEnv, UnwritableOutputStartsNoViewerAndKeepsTheOldDocument) {
    struct Case {
        const char* what;
        void (*spoil)(LulEnv&);
        bool fullDisk;
    } cases[] = {
        {"output folder is a file",
         [](LulEnv& t) { Write(t.root_ + "/prog/COPIEPDF", "not a folder"); }, false},
        {"disk full",
         [](LulEnv& t) {
             // The earlier document is created inside the folder so that the full-disk case can
             // check that it survives.
             std::filesystem::create_directories(t.root_ + "/prog/COPIEPDF");
             Write(t.Output(), "previous document");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root_ + "/prog/COPIEPDF");
        std::filesystem::remove(root_ + "/viewed");
        messages_->shown.clear();
        c.spoil(*this);
        printers::RunResult result;
        {
            // The limit lives in the optional inside this block, so it ends before the checks
            // below read or list files.
            std::optional<testsupport::FileSizeLimit> full;
            if (c.fullDisk) full.emplace(4096);
            result = RunPayslips();
        }
        EXPECT_NE(result.exitCode, 0);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.viewerStarted);
        EXPECT_EQ(MessagesContaining("Impossibile scrivere il documento "), 1)
            << ::testing::PrintToString(Messages());
        EXPECT_EQ(Viewed(), "");
        if (c.fullDisk) {
            // The previous document is unchanged and is the only entry in the folder, so no
            // partial or temporary file was left beside it.
            EXPECT_EQ(Read(Output()), "previous document");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ + "/prog/COPIEPDF"),
                                    std::filesystem::directory_iterator()),
                      1);
        }
    }
}

TEST_F(LulEnv, SymlinkAtTheOutputNameIsReplacedNotFollowed) {
    std::filesystem::create_directories(root_ + "/prog/COPIEPDF");
    Write(root_ + "/victim", "precious");
    // The output name is a link to a file outside the folder, and the run must not write the
    // document into that file.
    std::filesystem::create_symlink(root_ + "/victim", Output());
    EXPECT_EQ(RunPayslips().exitCode, 0);
    EXPECT_EQ(Read(root_ + "/victim"), "precious");
    // The name now holds a regular file with the new document, and the link target keeps its
    // contents.
    EXPECT_FALSE(std::filesystem::is_symlink(Output()));
    EXPECT_EQ(Pages(Output()), 6);
}

TEST_F(LulEnv, UnreadableOrImpossibleHeaderWritesNothing) {
    struct Case {
        const char* what;
        std::string header;  // replaces cedn.tmp
        const char* message;
    } cases[] = {
        {"empty header file", "", "Errore di lettura tipo "},
        {"employee count beyond 16 bits",
         std::string(320, ' ') + " 40000" + std::string(1500 - 326, ' '), "Errore 6: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        Write(Qorm("cedn.tmp"), c.header);
        const auto result = RunPayslips();
        EXPECT_NE(result.exitCode, 0);
        EXPECT_FALSE(result.written);
        // This is the name that a header with a blank company name would give to the document.
        EXPECT_FALSE(std::filesystem::exists(root_ + "/prog/COPIEPDF/Lul  .pdf"));
        EXPECT_EQ(MessagesContaining(c.message), 1) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Viewed(), "");
    }
}

TEST_F(LulEnv, ProgramRunsAloneAndReportsOnStandardError) {
    const std::string bin = std::string(QORM_BIN_DIR) + "/lulforms";
    const std::string env = "QORM_DRIVES=" + Quoted(root_ + "/drives") +
                            " QORM_SETTINGS=" + Quoted(root_ + "/settings.conf") +
                            " QORM_VIEWER=none ";
    // Standard input comes from /dev/null, so any prompt would read end of file instead of
    // waiting. Standard error goes to a file so that its exact lines can be checked.
    int status = std::system((env + bin + " </dev/null 2>" + Quoted(root_ + "/err")).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Read(root_ + "/err");
    EXPECT_EQ(Pages(Output()), 6);

    // An empty header makes the second run fail with a read error.
    Write(Qorm("cedn.tmp"), "");
    status = std::system((env + bin + " </dev/null 2>" + Quoted(root_ + "/err")).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string err = Read(root_ + "/err");
    EXPECT_EQ(Occurrences(err, "\n"), 1) << err;
    // rfind with position 0 matches only at the start, so the single line must begin with the
    // program name and the read error.
    EXPECT_EQ(err.rfind("lulforms: Errore di lettura tipo ", 0), 0u) << err;
}

TEST_F(LulEnv, MissingOrUnreadableTemplateLeavesTheTextsAndSaysSoOnce) {
    for (const char* what : {"missing", "not a PDF"}) {
        SCOPED_TRACE(what);
        messages_->shown.clear();
        std::filesystem::remove(Qorm("formbank/ced1.pdf"));
        // The file begins like a PDF header but has nothing usable after it, which is the second
        // way the template can be unreadable.
        if (std::string(what) != "missing") Write(Qorm("formbank/ced1.pdf"), "%PDF-1.4\ngarbage");
        const auto result = RunPayslips();
        EXPECT_EQ(result.exitCode, 0);  // pre-printed paper: the document is what the office wants
        EXPECT_TRUE(result.written);
        EXPECT_TRUE(result.templateMissing);
        EXPECT_EQ(Pages(Output()), 6);
        // One "Totale paga" per employee page shows that the texts are drawn even without the
        // template behind them.
        EXPECT_EQ(Occurrences(Text(Output()), "Totale paga"), 5);
        EXPECT_EQ(MessagesContaining("Modello non disponibile"), 1)
            << ::testing::PrintToString(Messages());
        // The template's file name appears in exactly one message, so the missing template is
        // reported once and not once per page.
        EXPECT_EQ(MessagesContaining("ced1.pdf"), 1);
    }
}

TEST_F(LulEnv, CompanyNameIsCleanedForTheFileName) {
    std::string header = Read(Qorm("cedn.tmp"));
    header.replace(1, 10, "..\\A/B:C*?");
    Write(Qorm("cedn.tmp"), header);
    const auto result = RunPayslips();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/prog/COPIEPDF/Lul .._A_B_C__ .pdf"));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/prog/COPIEPDF"))
        files += entry.is_regular_file();
    // Exactly one regular file exists, so no file was made under the raw name.
    EXPECT_EQ(files, 1u);
}

// The employee file changes under a run that has checked it: another program cuts it, or it is
// cut in the middle of a record. The run fails, and its partial document never takes the place of
// the previous one.
TEST_F(LulEnv, RecordFileCutWhilePrintingKeepsThePreviousDocument) {
    const std::string employees = Read(Qorm("lulf.tmp"));
    const struct {
        const char* what;
        double atRecord;
        std::size_t keep;
    } cases[] = {
        {"cut after two records at the third", 3, 2 * 3000},
        {"emptied at the first", 1, 0},
        {"cut after four records at the fifth", 5, 4 * 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(root_ + "/prog/COPIEPDF");
        Write(Output(), "previous document");
        Write(Qorm("lulf.tmp"), employees);
        messages_->shown.clear();
        // The hook receives the path as the printer names it and the record number. It cuts the
        // file when the chosen record is read, after the run has checked the file's length.
        records::SetBinaryReadHook([&](const std::string& path, double record) {
            if (path == "C:\\qorm\\lulf.tmp" && record == c.atRecord)
                std::filesystem::resize_file(Qorm("lulf.tmp"), c.keep);
        });
        const auto result = RunPayslips();
        // The hook is cleared before any check, so a failing assertion cannot leave it set for
        // later cases or tests.
        records::SetBinaryReadHook({});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.viewerStarted);
        EXPECT_GT(result.unreadableRecords, 0);
        EXPECT_EQ(Read(Output()), "previous document");
        // One line for the first record that could not be read, and the closing one, however
        // many records follow it.
        ASSERT_EQ(Messages().size(), 2u) << ::testing::PrintToString(Messages());
        // The record number follows two spaces in the message, as the expected text shows.
        EXPECT_NE(Messages()[0].find("lulf.tmp al record  " +
                                     std::to_string(static_cast<int>(c.atRecord))),
                  std::string::npos)
            << Messages()[0];
        EXPECT_NE(Messages()[1].find("documento non scritto"), std::string::npos) << Messages()[1];
        // Only one record is counted as unreadable, even though every record after the cut is gone
        // too.
        EXPECT_EQ(result.unreadableRecords, 1);
        EXPECT_EQ(Viewed(), "");
        // Nothing of the abandoned document stays beside it.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ + "/prog/COPIEPDF"))
            names.push_back(entry.path().filename().string());
        // Only the previous document remains in the folder, and no temporary file of the failed
        // run survives.
        EXPECT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
    }
    // With the file whole again the next run replaces the previous document.
    Write(Qorm("lulf.tmp"), employees);
    EXPECT_EQ(RunPayslips().exitCode, 0);
    EXPECT_EQ(Pages(Output()), 6);
}

// A run killed outright (kill -9) leaves its document under a temporary name; the next run removes
// it, but never the temporary file of a process that still exists or that someone holds.
TEST_F(LulEnv, NextRunRemovesTheDocumentsOfKilledRuns) {
    const std::string folder = root_ + "/prog/COPIEPDF";
    std::filesystem::create_directories(folder);
    // The lambda lists the names that start with ".~dw", sorted, so the two lists compared at the
    // end do not depend on directory order.
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".~dw", 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // A run killed while it draws the third employee.
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        // The hook is set only in the child, which kills itself while record 3 is read, so the run
        // ends with no chance to clean up.
        records::SetBinaryReadHook([](const std::string&, double record) {
            if (record == 3) ::raise(SIGKILL);
        });
        RunPayslips();
        // If the run ever returns, _Exit ends the child without running the parent's destructors
        // or exit handlers a second time.
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const auto left = temporaries();
    ASSERT_EQ(left.size(), 1u);
    // The temporary name begins with ".~dw", the pid of the killed process and a dash, which is
    // how the next run can tell whose file it is.
    EXPECT_EQ(left[0].rfind(".~dw" + std::to_string(killed) + "-", 0), 0u) << left[0];

    // Temporary files that must stay: one of a live process (the test's parent), one of an
    // ended process that a writer still holds locked (another machine's, say), one of another
    // name.
    const std::string live = ".~dw" + std::to_string(getppid()) + "-0-1.tmp";
    // This name reuses the pid of the dead child, so only the lock taken below keeps it from
    // removal.
    const std::string held = ".~dw" + std::to_string(killed) + "-7-2.tmp";
    for (const std::string& name : {live, held, std::string(".~dwx-0-3.tmp")})
        Write(folder + "/" + name, "pages");
    // flock accepts an exclusive lock on a descriptor opened read-only, and the lock is held for
    // the whole run.
    const int holder = ::open((folder + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const auto result = RunPayslips();
    ::close(holder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Pages(Output()), 6);
    std::vector<std::string> kept = {live, held, ".~dwx-0-3.tmp"};
    std::sort(kept.begin(), kept.end());
    // The killed run's temporary file is gone, and exactly the three protected files remain.
    EXPECT_EQ(temporaries(), kept);
}

// Amounts whose sums overflow a double: each total without a text fails its statement, and the
// program finishes the document, says so in one line naming the first such total and its page,
// and ends with a non-zero status, leaving nothing but the document in its folder.
TEST_F(LulEnv, TotalsThatOverflowFailTheirStatementsAndTheDocumentIsFinished) {
    const std::string employees = Read(Qorm("lulf.tmp"));
    // Employee fields at their record positions (9 characters each).
    auto payAmount = [](int pair) { return 1762 + 22 * pair; };
    const int imponibilePrevid = 2234, ritPrevid = 2270, irpefNetta = 2306;
    const struct {
        const char* what;
        std::vector<std::tuple<int, int, const char*>> puts;  // employee, position, text
        int failures;
        const char* first;
    } cases[] = {
        {"an amount of 1.8E306 overflows the pay total as it is rounded",
         {{1, payAmount(1), "  1.8E306"}},
         1,
         "Totale paga del dipendente 1 \"B\xC3\xA0rberi Niccol\xC3\xB2\""},
        {"9E307 twice overflows a company total",
         {{1, imponibilePrevid, "    9E307"}, {2, imponibilePrevid, "    9E307"}},
         1,
         "IMPONIBILE PREVID. del cedolino riepilogativo"},
        {"deductions overflowing both ways give a company total that is no number",
         {{2, ritPrevid, "    9E307"},
          {2, irpefNetta, "    9E307"},
          {3, ritPrevid, "   -9E307"},
          {3, irpefNetta, "   -9E307"}},
         3,
         "totale trattenute del dipendente 2 \"Per\xC3\xA8 Mari\xC3\xB9\""},
    };
    // 1.8E306 times 1000 exceeds the largest double, about 1.797e308. 9E307 on two employees sums
    // to 1.8e308, which overflows only the company total. In the third case employee 2 totals plus
    // infinity and employee 3 minus infinity, so the company sum is no number and three statements
    // fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = employees;
        for (const auto& [employee, position, text] : c.puts)
            bytes.replace(static_cast<std::size_t>(3000 * (employee - 1) + position - 1), 9, text);
        Write(Qorm("lulf.tmp"), bytes);
        std::filesystem::remove_all(root_ + "/prog/COPIEPDF");
        const std::string env = "QORM_DRIVES=" + Quoted(root_ + "/drives") +
                                " QORM_SETTINGS=" + Quoted(root_ + "/settings.conf") +
                                " QORM_VIEWER=none ";
        const int status = std::system(
            (env + QORM_BIN_DIR + "/lulforms </dev/null 2>" + Quoted(root_ + "/err")).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The one line gives how many statements failed and names only the first of them.
        EXPECT_EQ(Read(root_ + "/err"), "lulforms: " + std::to_string(c.failures) +
                                            " istruzioni di stampa non riuscite, la prima: 6 "
                                            "Overflow (" +
                                            c.first + ")\n");
        // The document is still complete and well formed with all six pages, and each page's pay
        // label is drawn.
        EXPECT_EQ(Pages(Output()), 6);
        EXPECT_EQ(std::system(("qpdf --check " + Quoted(Output()) + " >/dev/null 2>&1").c_str()),
                  0);
        EXPECT_EQ(Occurrences(Text(Output()), "Totale paga"), 5);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ + "/prog/COPIEPDF"))
            names.push_back(entry.path().filename().string());
        // Only the final document stays in the folder; no temporary file is left beside it.
        EXPECT_EQ(names, std::vector<std::string>{"Lul Caff\xC3\xA8 Lung .pdf"});
    }
}
