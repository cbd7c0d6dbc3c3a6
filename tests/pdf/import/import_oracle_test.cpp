// Pages imported from sources made by other programs, checked with qpdf and by rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../core/doc_test_support.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

namespace fs = std::filesystem;

class ImportOracle : public doctest::DocTest {
protected:
    static void SetUpTestSuite() {
        sources_ = fs::temp_directory_path() / ("dwimport_sources_" + std::to_string(getpid()));
        fs::remove_all(sources_);
        const std::string cmd = std::string("sh '") + QORM_FIXTURES + "/import/make.sh' '" +
                                sources_.string() + "' >/dev/null 2>&1";
        made_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(sources_); }
    void SetUp() override {
        DocTest::SetUp();
        ASSERT_TRUE(made_) << "fixture script failed";
    }
    static std::string Source(const std::string& name) { return (sources_ / name).string(); }

    static inline fs::path sources_;
    static inline bool made_ = false;
};

TEST_F(ImportOracle, PageImportedAtNaturalSizeIsClean) {
    doctest::TestDocwright d;
    d.BeginDoc(Path("out.pdf"));
    d.SetPaperSize(255, 595, 842);
    d.BeginPage();
    d.ImportPage(Source("gs.pdf"), 1, 0, 0);
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(Path("out.pdf")));
    EXPECT_EQ(doctest::Count(ReadFile(Path("out.pdf")), "/Subtype /Form"), 1u);
}

}  // namespace
