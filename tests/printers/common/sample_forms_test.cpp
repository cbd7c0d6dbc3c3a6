// The sample office's forms, printed by the built printers: no value overprints a template label.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ci_skip.h"
#include "tests/support/run_command.h"

TEST(SampleForms, NoPrintedValueOverprintsATemplateLabel) {
    if (testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' 2>&1 && command -v pdftoppm "
                                "pdftotext pdfinfo >/dev/null 2>&1")
            .status != 0)
        QORM_SKIP_UNLESS_CI("Pillow or poppler-utils is not installed");
    const auto run = testsupport::RunCommand("bash '" + std::string(QORM_SOURCE_DIR) +
                                             "/scripts/check-sample-forms.sh' '" + QORM_BIN_DIR +
                                             "' 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
}
