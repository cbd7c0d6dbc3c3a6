// The sample office's forms, printed by the built printers on the sample templates: no value
// overprints a label or crosses a box line, and the check sees a template that is out of place.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ci_skip.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSource = QORM_SOURCE_DIR;

bool ToolsPresent() {
    return testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' 2>&1 && command -v pdftoppm "
                                   "pdftotext pdfinfo ps2pdf >/dev/null 2>&1")
               .status == 0;
}

testsupport::CommandResult Check(const std::string& templates) {
    return testsupport::RunCommand("bash '" + kSource + "/scripts/check-sample-forms.sh' '" +
                                   QORM_BIN_DIR + "' '" + templates + "' 2>&1");
}

}  // namespace

TEST(SampleForms, NoPrintedValueOverprintsALabelOrCrossesALine) {
    if (!ToolsPresent()) QORM_SKIP_UNLESS_CI("Pillow, poppler-utils or Ghostscript is not installed");
    const auto run = Check(kSource + "/samples");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DM10 Caffè Lung.pdf: 0 crossings, 0 overprinted labels"),
              std::string::npos)
        << run.output;
}

TEST(SampleForms, TemplatesMovedTwoMillimetresDownFailTheCheck) {
    if (!ToolsPresent()) QORM_SKIP_UNLESS_CI("Pillow, poppler-utils or Ghostscript is not installed");
    const testsupport::TempDir moved("moved-templates");
    const auto made = testsupport::RunCommand("bash '" + kSource + "/samples/make_template.sh' '" +
                                              moved.str() + "' 2 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const auto run = Check(moved.str());
    EXPECT_NE(run.status, 0) << run.output;
    // The return's rows are 4.2 mm apart: moved by 2 mm, its lines run through the values.
    EXPECT_NE(run.output.find("crosses a line of"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("DM10 Caffè Lung.pdf: 0 crossings"), std::string::npos) << run.output;
}
