// Pages imported into PDF/A documents: copied streams end as the engine's own streams do.
#include <gtest/gtest.h>

#include <regex>

#include "../core/doc_test_support.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;

class PdfAImportTest : public doctest::DocTest {};

TEST_F(PdfAImportTest, CopiedStreamsEndWithLfUnderPdfAOnly) {
    // The source: the engine's own PDF/A page with an image and a drawing, compressed.
    const std::string source = Path("source.pdf");
    {
        Docwright s;
        s.SetPDFa(true);
        s.SetCompression(2, 2);
        s.BeginDoc(source);
        s.BeginPage();
        s.DrawImage(std::string(QORM_FIXTURES) + "/images/rgb.jpg", 20, 20, 60, 40);
        s.DrawRect(100, 100, 50, 30, 1);
        s.EndPage();
        s.EndDoc();
        ASSERT_EQ(s.ErrNumber(), 0) << s.ErrDescription();
    }
    for (const bool pdfA : {true, false}) {
        SCOPED_TRACE(pdfA ? "PDF/A" : "plain");
        const std::string out = Path(pdfA ? "pdfa.pdf" : "plain.pdf");
        Docwright d;
        d.SetPDFa(pdfA);
        d.BeginDoc(out);
        d.BeginPage();
        d.ImportPage(source, 1, 0, 0);
        d.EndPage();
        d.EndDoc();
        ASSERT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        ASSERT_TRUE(QpdfClean(out));
        const std::string pdf = ReadFile(out);
        // The image and the page's content are copied; each stream's data ends with one line end.
        const std::size_t streams = Count(pdf, "endstream");
        ASSERT_GE(streams, 4u);
        if (pdfA) {
            EXPECT_EQ(Count(pdf, "\rendstream"), 0u);
            EXPECT_EQ(Count(pdf, "\nendstream"), streams);
        } else {
            EXPECT_EQ(Count(pdf, "\rendstream"), 2u);  // the copies keep their CR
        }
        // /Length counts the data alone: it ends right before the line end.
        const std::regex stream("/Length (\\d+)[\\s\\S]*?stream\r?\n");
        for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream);
             it != std::sregex_iterator(); ++it) {
            const std::size_t end =
                static_cast<std::size_t>(it->position() + it->length()) + std::stoul((*it)[1]);
            const std::string tail = pdf.substr(end, 10);
            EXPECT_TRUE(tail == "\nendstream" || tail == "\rendstream") << tail;
        }
    }
}

}  // namespace
