#include "printers/common/printer_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "../printer_env.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "printers/common/printer_main.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using namespace printers;

using PrinterRunTest = PrinterEnv;

TEST_F(PrinterRunTest, TemplateDriveFromTheDataDriveFile) {
    struct Case {
        const char* content;  // nullptr: no file
        const char* drive;
        std::size_t messages;
    } cases[] = {{"C:\r\n", "C:\\", 0},
                 {"D:\r\n", "D:\\", 0},
                 {"E", "E:\\", 0},
                 {"", ":\\", 1},
                 {nullptr, ":\\", 1}};
    for (const auto& c : cases) {
        const std::string file = root_ + "/drives/c/disco.ute";
        std::filesystem::remove(file);
        if (c.content) Write(file, c.content);
        messages_->shown.clear();
        records::RecordFiles files;
        EXPECT_EQ(ReadTemplateDrive(files), c.drive) << (c.content ? c.content : "(missing)");
        EXPECT_EQ(messages_->shown.size(), c.messages);
        EXPECT_FALSE(files.IsOpen(kDataDriveSlot));
    }
}

// A count rounded to a whole number, or taken up to its whole part as a loop's counter compared
// with it would; beyond 16 bits or beyond a double, an overflow.
TEST(AnnouncedCount, ByTheRuleOfThePrintersLoop) {
    constexpr int kOverflow = -1;
    const struct {
        const char* field;
        int rounded, wholePart;
    } cases[] = {
        {"  3", 3, 3},
        {"3.5", 4, 3},
        {"2.5", 2, 2},
        {"2.6", 3, 2},
        {"2.4", 2, 2},
        {"0.5", 0, 0},
        {"1.5", 2, 1},
        {"0.9", 1, 0},
        {"1e3", 1000, 1000},
        {"32767.4", 32767, 32767},
        {"32767.5", kOverflow, 32767},
        {"32768", kOverflow, kOverflow},
        {"1E999", kOverflow, kOverflow},
        {"-1E999", kOverflow, kOverflow},
    };
    for (const auto& c : cases) {
        for (const auto& [rule, expected] : {std::pair{CountRule::kRounded, c.rounded},
                                             std::pair{CountRule::kWholePart, c.wholePart}}) {
            SCOPED_TRACE(std::string(c.field) +
                         (rule == CountRule::kRounded ? " rounded" : " whole"));
            try {
                EXPECT_EQ(AnnouncedCount(c.field, "C:\\qorm\\x.tmp", rule), expected);
            } catch (const platform::RunError& e) {
                EXPECT_EQ(expected, kOverflow) << e.description();
                EXPECT_EQ(e.number(), platform::kErrOverflow);
            }
        }
    }
}

TEST_F(PrinterRunTest, TemplateAndDataPaths) {
    EXPECT_EQ(TemplatePath("D:\\", "ced1.pdf"), "D:\\\\qorm\\formbank\\ced1.pdf");
    // The doubled backslash reads as one.
    EXPECT_EQ(platform::ResolvePath(TemplatePath("D:\\", "ced1.pdf")),
              root_ + "/drives/d/qorm/formbank/ced1.pdf");
    EXPECT_EQ(DataFilePath("cedn.tmp"), "C:\\qorm\\cedn.tmp");
}

TEST_F(PrinterRunTest, OutputNameFromTenCleanedCharacters) {
    const OutputName lul{OutputFolder::kCopiePdf, "Lul ", " .pdf"};
    const std::string dir = root_ + "/prog/COPIEPDF/";
    struct Case {
        std::string field;
        std::string name;
    } cases[] = {
        // The record's ANSI text becomes UTF-8 in the name.
        {"Caff\xE8 Lungomare di B\xE0rberi", "Lul Caff\xC3\xA8 Lung .pdf"},
        {"ABCDEFGHI " + std::string(24, ' '),
         "Lul ABCDEFGHI  .pdf"},  // two blanks before the point
        {"Bar", "Lul Bar .pdf"},
        {"A/B\\C:D*E?F", "Lul A_B_C_D_E_ .pdf"},
        {"..\\..\\etc", "Lul .._.._etc .pdf"},
        {std::string("x\t\"<>|\x01y"), "Lul x______y .pdf"},
        // Bytes without a character in the code page would become C1 control characters.
        {"a\x81\x8D\x8F\x90\x9D"
         "b\x80",
         "Lul a_____b\xE2\x82\xAC .pdf"},
        {"", "Lul  .pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputPath(lul, c.field), dir + c.name) << c.field;
    EXPECT_EQ(OutputPath({OutputFolder::kProgramFolder, "DM10 ", ".pdf"}, "Ditta"),
              root_ + "/prog/DM10 Ditta.pdf");
}

TEST_F(PrinterRunTest, OutputFolderIsMadeOnceAndAnExistingOneIsKept) {
    std::filesystem::create_directories(root_ + "/prog");
    MakeOutputFolder(OutputFolder::kCopiePdf);
    ASSERT_TRUE(std::filesystem::is_directory(root_ + "/prog/COPIEPDF"));
    Write(root_ + "/prog/COPIEPDF/old.pdf", "x");
    MakeOutputFolder(OutputFolder::kCopiePdf);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/prog/COPIEPDF/old.pdf"));
    EXPECT_TRUE(messages_->shown.empty());
}

// Every line a printer writes to standard error starts with the printer's name: the boxes it asks
// for without a title and the failure that ends the run.
TEST(PrinterMain, StandardErrorLinesCarryTheProgramName) {
    const auto previous = platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
    testing::internal::CaptureStderr();
    const auto result = printers::RunPrinter("severforms", [](printers::RunResult&) {
        platform::MsgBox("Impossibile aprire il file");
        throw platform::RunError(53, "File not found");
    });
    const std::string err = testing::internal::GetCapturedStderr();
    platform::SetMessageBackend(previous);
    EXPECT_EQ(err, "severforms: Impossibile aprire il file\nseverforms: Errore 53: File not found\n");
    EXPECT_EQ(result.exitCode, 1);
}

// A viewer that cannot start, missing or not executable: each of the five printers writes its
// document and says that the viewer, named, did not start, never that the document is missing.
TEST(PrinterMain, AViewerThatCannotStartIsNamed) {
    const testsupport::TempDir dir("viewer");
    const std::string notExecutable = dir.str() + "/viewer.txt";
    PrinterEnv::Write(notExecutable, "not a program\n");
    const struct {
        std::string viewer;
        const char* why;
    } cases[] = {{dir.str() + "/missing/viewer", "File not found"},
                 {notExecutable, "Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        const auto run =
            testsupport::RunCommand("QORM_VIEWER='" + c.viewer + "' bash '" + QORM_SOURCE_DIR +
                                    "/scripts/sample-office.sh' '" + dir.str() + "/office' '" +
                                    QORM_BIN_DIR + "' 2>'" + dir.str() + "/err'");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string err = PrinterEnv::Read(dir.str() + "/err");
        // "<what>: <document>" for each printer, in the order they ran.
        std::istringstream printed(run.output), lines(err);
        const char* const programs[] = {"lulforms", "contribforms", "allowforms", "severforms",
                                        "noticeforms"};
        for (const char* program : programs) {
            std::string document, line;
            std::getline(printed, document);
            document = document.substr(document.find(": ") + 2);
            EXPECT_TRUE(std::filesystem::exists(document)) << document;
            std::getline(lines, line);
            EXPECT_EQ(line, std::string(program) + ": Il documento " + document +
                                " \xC3\xA8 stato scritto, ma il visualizzatore " + c.viewer +
                                " non si avvia: " + c.why);
        }
        EXPECT_EQ(err.find("Impossibile aprire"), std::string::npos) << err;
        std::string more;
        EXPECT_FALSE(std::getline(lines, more)) << more;
    }
}
