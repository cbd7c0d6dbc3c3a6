// The engine tour that scripts/run-sample.sh writes: its pages each say what they show, it holds
// every subsystem's mark (embedded fonts, images of four formats, two attachments, a form, page
// labels), and the reference readers take it without a complaint.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ci_skip.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// Keeps only the command's output and drops its exit status.
std::string Output(const std::string& command) { return testsupport::RunCommand(command).output; }

// Missing tools skip the test through QORM_SKIP_UNLESS_CI. make-tour.sh builds the tour into
// out/sample.pdf under the temporary folder, using the binaries in QORM_BIN_DIR.
TEST(SampleTour, EveryPageSaysWhatItShowsAndTheReadersTakeIt) {
    if (testsupport::RunCommand("command -v convert ppmpat ppmtobmp pdftotext pdffonts pdfimages "
                                "pdfdetach qpdf mutool >/dev/null && /usr/bin/python3 -c "
                                "'import PIL' 2>&1")
            .status != 0)
        QORM_SKIP_UNLESS_CI("ImageMagick, netpbm, Pillow, poppler-utils, qpdf or mupdf-tools is "
                            "not installed");
    const testsupport::TempDir dir("sample-tour");
    const auto made = testsupport::RunCommand("bash '" + std::string(QORM_SOURCE_DIR) +
                                              "/scripts/make-tour.sh' '" + dir.str() + "' '" +
                                              QORM_BIN_DIR + "' 2>&1");
    const std::string pdf = "'" + (dir / "out" / "sample.pdf").string() + "'";
    const std::string info = Output("pdfinfo " + pdf);
    const std::string fonts = Output("pdffonts " + pdf);
    const std::string images = Output("pdfimages -list " + pdf);
    const std::string attached = Output("pdfdetach -list " + pdf);
    const std::string labels = Output("qpdf --json=2 --json-key=pagelabels " + pdf);
    const auto qpdf = testsupport::RunCommand("qpdf --check " + pdf + " 2>&1");
    const std::string mutool = Output("mutool trace " + pdf + " 2>&1 >/dev/null");
    // The first text line of each of the seven pages, taken by pdftotext for that page alone and
    // piped through head.
    std::vector<std::string> firstLines;
    for (int page = 1; page <= 7; ++page)
        firstLines.push_back(Output("pdftotext -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " " + pdf + " - | head -n 1"));

    // All probes run first. If the tour script failed, the test stops here before any of their
    // results are compared.
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(info.find("Pages:           7\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Form:            AcroForm\n"), std::string::npos) << info;
    // Each page opens with its label and what it shows.
    const char* openings[] = {"i Cover: running text", "T-1 Vector graphics:", "T-2 Text layout:",
                              "T-3 Images:", "T-4 Barcodes:", "T-5 Interactive:",
                              "T-6 The sample office's first payslip"};
    for (std::size_t page = 0; page < firstLines.size(); ++page)
        EXPECT_EQ(firstLines[page].rfind(openings[page], 0), 0u) << firstLines[page];
    for (const char* font : {"DejaVuSansBold,Bold ", "DejaVuSans ", "LiberationSerif ",
                             "LiberationSerifItalic,Italic "})
        EXPECT_NE(fonts.find(std::string(font) + std::string(37 - std::strlen(font), ' ') +
                             "TrueType          WinAnsi          yes"),
                  std::string::npos)
            << font << "\n" << fonts;
    // The JPEG passes through; the PNG, GIF and BMP keep their palettes.
    EXPECT_NE(images.find("rgb     3   8  jpeg"), std::string::npos) << images;
    // In pdfimages' columns, "index 1 8" is an 8-bit palette image and "index 1 4" a 4-bit one.
    EXPECT_NE(images.find("index   1   8  image"), std::string::npos) << images;
    EXPECT_NE(images.find("index   1   4  image"), std::string::npos) << images;
    EXPECT_NE(attached.find("2 embedded files\n1: bars.wmf\n2: chart.eps\n"), std::string::npos)
        << attached;
    // qpdf's JSON writes strings with a "u:" prefix. The checks are lower-case roman numbering
    // (/r) and the prefix "T-" that gives the labels T-1 to T-6.
    EXPECT_NE(labels.find("\"/S\": \"/r\""), std::string::npos) << labels;
    EXPECT_NE(labels.find("\"/P\": \"u:T-\""), std::string::npos) << labels;
    EXPECT_EQ(qpdf.status, 0) << qpdf.output;
    // The redirection order sends mutool's standard error into the pipe and its standard output to
    // /dev/null, so an empty result means no warnings.
    EXPECT_EQ(mutool, "");
}

}  // namespace
