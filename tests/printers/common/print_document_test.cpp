// A failing drawing call under the two failure modes of the printer run.
#include <gtest/gtest.h>

#include "../form_env.h"
#include "printers/common/printer_run.h"

using namespace printers;

using PrintDocumentTest = FormEnv;

TEST_F(PrintDocumentTest, FailingCallIsSkippedOrStopsTheRun) {
    const struct {
        OnFailure mode;
        bool written;
        int failedCalls;
        const char* message;
    } cases[] = {
        {OnFailure::kSkipCall, true, 1, "istruzioni di stampa non riuscite"},
        {OnFailure::kStopRun, false, 1, "Stampa interrotta, documento non scritto: 6 Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        messages_->shown.clear();
        std::filesystem::remove(root_ + "/viewed");
        const std::string out = Prog("out.pdf");
        std::filesystem::remove(out);
        int drawnAfter = 0;
        const auto result = PrintDocument({"test", out, 10, c.mode}, [&](FormCanvas& canvas) {
            canvas.BeginPage();
            canvas.DrawText(1, 1, "first page", 1);
            canvas.EndPage();
            canvas.BeginPage();
            canvas.DrawText(1, 1, std::string(40000, 'x'), 1);  // too long to measure
            ++drawnAfter;
            canvas.DrawText(1, 2, "after", 1);
            canvas.EndPage();
        });
        EXPECT_EQ(result.written, c.written);
        EXPECT_EQ(result.viewerStarted, c.written);
        EXPECT_EQ(result.failedCalls, c.failedCalls);
        EXPECT_EQ(drawnAfter, c.written ? 1 : 0);
        EXPECT_EQ(MessagesContaining(c.message), 1) << ::testing::PrintToString(Messages());
        EXPECT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Viewed(), c.written ? out + "\n" : "");
        // Stopped: the unfinished document is nowhere, under its name or a temporary one.
        EXPECT_EQ(Files(Prog("")),
                  c.written ? std::vector<std::string>{"out.pdf"} : std::vector<std::string>{});
        if (c.written) {
            EXPECT_EQ(Pages(out), 2);
            EXPECT_EQ(Occurrences(Text(out), "after"), 1);
        }
    }
}

TEST_F(PrintDocumentTest, FailureLineNamesTheOutputPathOnceInTheCodePage) {
    // A folder that does not exist, with a name outside ASCII ("Caffè" in UTF-8).
    const std::string out = Prog("Caff\xC3\xA8/Caff\xC3\xA8 .pdf");
    const auto result = PrintDocument({"test", out, 10}, [](FormCanvas&) {});
    EXPECT_FALSE(result.written);
    ASSERT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
    const std::string& line = messages_->shown[0].text;
    const std::string ansiPath = Prog("Caff\xE8/Caff\xE8 .pdf");
    EXPECT_EQ(line, "Impossibile scrivere il documento " + ansiPath + ": Path not found");
    EXPECT_EQ(line.find("\xC3"), std::string::npos) << line;
}

// The program's folder is a path of the machine's (UTF-8) and may hold any letter; the document's
// own name is code-page text. Both folders take the document under their own name, never one
// with '?' in place of a letter, and the viewer is given the path as it is on disk.
TEST_F(PrintDocumentTest, AProgramFolderOfAnyNameTakesTheDocument) {
    const char* const folders[] = {
        "Caff\xC3\xA8 \xE2\x82\xAC",  // "Caffè €": both in the code page
        "\xC8\x92",                   // U+0212, which the code page lacks
    };
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        messages_->shown.clear();
        std::filesystem::remove(root_ + "/viewed");
        std::filesystem::create_directories(Prog(folder));
        std::filesystem::create_directories(Prog("?"));
        const std::string out = Prog(std::string(folder) + "/Lul Caff\xC3\xA8.pdf");
        const auto result = PrintDocument({"test", out, 10}, [](FormCanvas& canvas) {
            canvas.BeginPage();
            canvas.DrawText(1, 1, "pagina", 1);
            canvas.EndPage();
        });
        EXPECT_TRUE(result.written);
        EXPECT_EQ(Pages(out), 1);
        EXPECT_EQ(Files(Prog(folder)), std::vector<std::string>{"Lul Caff\xC3\xA8.pdf"});
        EXPECT_EQ(Files(Prog("?")), std::vector<std::string>{});
        EXPECT_EQ(messages_->shown.size(), 0u) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Viewed(), out + "\n");
    }
}
