// A printer's failures as boxes: every line a run writes is also a box, in the order of the
// lines, with the program's title, OK alone and no icon, but for the run-time failure that ends a
// run, which carries the critical icon; the run goes on after each box where it goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../form_env.h"
#include "platform/failure_boxes.h"
#include "printers/common/printer_main.h"
#include "printers/deductions/allowforms.h"
#include "printers/dm10/contribforms.h"
#include "printers/lul/lulforms.h"
#include "printers/privacy/noticeforms.h"
#include "printers/tfr/severforms.h"

namespace {

namespace fs = std::filesystem;

// Notes in a log shared by the lines and the boxes what each shows, a box as the box program
// gets it: with the program's title where it has none of its own.
class Logged : public platform::MessageBackend {
  public:
    Logged(std::vector<std::string>& log, bool box) : log_(log), box_(box) {}
    int Show(const platform::MessageBox& box) override {
        const std::string title = box.title.empty() ? platform::ProgramTitle() : box.title;
        log_.push_back(box_ ? "box " + std::to_string(box.style) + " " + title + ": " + box.text
                            : "line " + title + ": " + box.text);
        return platform::kOk;
    }

  private:
    std::vector<std::string>& log_;
    bool box_;
};

class PrinterBoxes : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        if (testsupport::RunCommand("command -v python3 >/dev/null 2>&1").status != 0)
            GTEST_SKIP() << "python3 writes the sample records";
        platform::SetMessageBackend(std::make_shared<platform::LinesAndBoxes>(
            std::make_shared<Logged>(log_, false), std::make_shared<Logged>(log_, true)));
    }

    // The sample office afresh: its records, its templates and the data-drive file.
    void SampleOffice() {
        fs::remove_all(root_ + "/drives");
        fs::remove_all(Prog(""));
        fs::create_directories(Qorm("formbank"));
        fs::create_directories(Prog(""));
        Write(root_ + "/drives/c/disco.ute", "C:\r\n");
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        for (const char* name : {"cedn.tmp", "lulf.tmp"})
            fs::copy_file(samples + "/qorm/" + name, Qorm(name));
        for (const auto& entry : fs::directory_iterator(samples))
            if (entry.path().extension() == ".pdf")
                fs::copy_file(entry.path(), Qorm("formbank/" + entry.path().filename().string()));
        const auto made = testsupport::RunCommand("python3 '" + samples +
                                                  "/make_form_records.py' " + Quoted(Qorm("")));
        ASSERT_EQ(made.status, 0) << made.output;
    }

    std::vector<std::string> log_;
};

std::vector<std::string> LinesAndTheirBoxes(const std::string& program,
                                            const std::vector<std::pair<int, std::string>>& boxes) {
    std::vector<std::string> log;
    for (const auto& [style, text] : boxes) {
        log.push_back("line " + program + ": " + text);
        log.push_back("box " + std::to_string(style) + " " + program + ": " + text);
    }
    return log;
}

TEST_F(PrinterBoxes, EveryLineIsABoxInItsOrderAndTheRunGoesOnWhereItGoesOn) {
    const struct {
        const char* what;
        const char* program;
        std::function<printers::RunResult()> run;
        std::function<void(PrinterBoxes&)> spoil;
        std::vector<std::pair<int, std::string>> boxes;  // "PROG/" stands for the program folder
        bool written;  // the run went on after its boxes to the end
        int exitCode;  // a missing template leaves the pages their texts and the run done
    } cases[] = {
        {"the data-drive file missing, so no template either", "lulforms", lul::RunPayslips,
         [](PrinterBoxes& t) { fs::remove(t.root_ + "/drives/c/disco.ute"); },
         {{platform::kOkOnly, "Errore tipo  53 nell'apertura del  file binarioc:\\disco.ute"},
          {platform::kOkOnly,
           "Modello non disponibile, le pagine portano solo i testi: :\\\\qorm\\formbank\\"
           "ced1.pdf (File not found - :\\\\qorm\\formbank\\ced1.pdf)"}},
         true, 1},
        {"a template missing", "noticeforms", privacy::RunNotices,
         [](PrinterBoxes& t) { fs::remove(t.Qorm("formbank/infop2.pdf")); },
         {{platform::kOkOnly,
           "Modello non disponibile, le pagine portano solo i testi: C:\\\\qorm\\formbank\\"
           "infop2.pdf (File not found - C:\\\\qorm\\formbank\\infop2.pdf)"}},
         true, 0},
        {"a count beyond any count ends the run", "severforms", tfr::RunSeverance,
         [](PrinterBoxes& t) {
             std::string records = Read(t.Qorm("dipm.tmp"));
             records.replace(138, 3, "9E9");  // field 10 of record 1
             Write(t.Qorm("dipm.tmp"), records);
         },
         {{platform::kOkOnly | platform::kCritical, "Errore 6: Overflow"}},
         false, 1},
        {"the data file missing", "noticeforms", privacy::RunNotices,
         [](PrinterBoxes& t) { fs::remove(t.Qorm("NTCM.tmp")); },
         {{platform::kOkOnly, "Errore tipo  53 nell'apertura del  file binarioC:\\qorm\\NTCM.tmp"}},
         false, 1},
        {"COPIEPDF a file, so the document cannot be written", "allowforms",
         deductions::RunDeclarations,
         [](PrinterBoxes& t) { Write(t.Prog("COPIEPDF"), "not a folder"); },
         {{platform::kOkOnly,
           "Impossibile scrivere il documento PROG/COPIEPDF/Detrazioni Caff\xE8 Lung .pdf: Path "
           "not found"}},
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ": " + c.what);
        SampleOffice();
        c.spoil(*this);
        log_.clear();
        const printers::RunResult result = c.run();
        std::vector<std::pair<int, std::string>> boxes = c.boxes;
        for (auto& [style, text] : boxes)
            if (const auto at = text.find("PROG/"); at != std::string::npos)
                text.replace(at, 5, Prog(""));
        EXPECT_EQ(log_, LinesAndTheirBoxes(c.program, boxes));
        EXPECT_EQ(result.written, c.written);
        EXPECT_EQ(result.viewerStarted, c.written);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

}  // namespace
