/*
 * Exercises Docwright internals through TestDocwright. It covers how AppendContent routes
 * operators among the page, tiling and object buffers, how document information and its bookmark
 * caption are set and defaulted, and how PDF/A mode pins the viewer preferences. It also checks
 * that Abort restores geometry, counters, resources and script state to their starting values,
 * with the clock fixed so the creation date can be compared.
 */
#include <gtest/gtest.h>

#include "doc_test_support.h"

namespace {

using doctest::TestDocwright;

TEST(ContentBuffers, RecordingDivertsOperatorsByPrecedence) {
    TestDocwright d;
    d.AppendContent("dropped");  // nothing open
    EXPECT_EQ(d.content_.PageContent.Content(), "");
    d.content_.PageOpen = true;
    d.AppendContent("q");
    d.AppendContent("Q");
    EXPECT_EQ(d.content_.PageContent.Content(), "\rq\rQ");
    // AppendContent writes to ObjectContent when InObject is set, else to TilingContent when
    // InTiling is set, else to PageContent when a page is open, and otherwise drops the text. Each
    // append, even an empty one, is preceded by "\r".
    d.content_.InTiling = true;
    d.AppendContent("tile");
    d.content_.InObject = true;
    d.AppendContent("form");
    d.AppendContent("");
    EXPECT_EQ(d.content_.ObjectContent.Content(), "\rform\r");
    EXPECT_EQ(d.content_.TilingContent.Content(), "\rtile");
    EXPECT_EQ(d.content_.PageContent.Content(), "\rq\rQ");
    d.content_.PageContent.Reset();
    EXPECT_EQ(d.content_.PageContent.Content(), "");
    EXPECT_EQ(d.content_.PageContent.Position(), 1u);
}

TEST(ContentBuffers, LargePageKeepsEveryAppendInOrder) {
    TestDocwright d;
    d.content_.PageOpen = true;
    std::string expected;
    // The 20000 appends force the page buffer to grow many times, and the expected string checks
    // that nothing is lost or reordered.
    for (int i = 0; i < 20000; ++i) {
        const std::string op = std::to_string(i) + " 0 m";
        d.AppendContent(op);
        expected += "\r" + op;
    }
    EXPECT_EQ(d.content_.PageContent.Content(), expected);
}

TEST(DocumentInformation, SetDocPropertyKeepsNonEmptyDefaults) {
    TestDocwright d;
    d.SetDocProperty("Titolo", "Soggetto", "Autore", "Creatore", "Produttore", "Parole");
    // A one-argument call replaces the title and the first bookmark's caption and empties subject
    // and keywords, while author, creator and producer keep their earlier non-empty values.
    d.SetDocProperty("Solo titolo");
    EXPECT_EQ(d.info_.Title, "Solo titolo");
    EXPECT_EQ(d.outline_.Outlines[1].Caption, "Solo titolo");
    EXPECT_EQ(d.info_.Subject, "");
    EXPECT_EQ(d.info_.Keywords, "");
    EXPECT_EQ(d.info_.Author, "Autore");
    EXPECT_EQ(d.info_.Creator, "Creatore");
    EXPECT_EQ(d.info_.Producer, "Produttore");
    // Abort puts the untitled defaults back into both the info title and the bookmark caption.
    d.Abort();
    EXPECT_EQ(d.info_.Title, "(senza titolo)");
    EXPECT_EQ(d.info_.Author, "Tevlin Orsk");
    EXPECT_EQ(d.outline_.Outlines[1].Caption, "(senza titolo)");
}

TEST(DocumentInformation, PdfAFixesThePreferences) {
    TestDocwright d;
    d.SetViewerPreferences(16 + 512);
    EXPECT_EQ(d.info_.ViewerPreferences, 528);
    d.SetPDFa(true);
    EXPECT_EQ(d.out_.VersionStep, 1);
    // Under PDF/A the requested 16 is dropped: only 512 is added on top of the fixed -3609.
    d.SetViewerPreferences(16 + 512);
    EXPECT_EQ(d.info_.ViewerPreferences, -3609 | 512);
    d.SetViewerPreferences(16);
    EXPECT_EQ(d.info_.ViewerPreferences, -3609);
}

TEST(Lifecycle, AbortResetsTheDocumentState) {
    // Pinning the clock makes CreationDate, and the DocumentId copied from it, predictable.
    platform::FixClock(platform::LocalTime{2024, 8, 15, 9, 5, 3});
    TestDocwright d;
    EXPECT_EQ(d.info_.CreationDate, "D:20240815090503+01'00'");
    EXPECT_EQ(d.info_.DocumentId, d.info_.CreationDate);
    d.SetScale(3);
    d.SetPaperSize(1);
    d.AddBookmark("x", 1);
    d.pages_.PageCount = 3;
    d.pages_.CurrentPage = 2;
    d.res_.FontResources = "/F1 5 0 R ";
    d.res_.LayerCount = 2;
    d.inter_.JsDocument = "x";
    d.inter_.DestinationCount = 4;
    d.Abort();
    // After Abort, scale is 1, page width is 596, one outline entry remains, and page, resource,
    // layer, script and destination state is empty or zero.
    EXPECT_EQ(d.geo_.ScaleFactor, 1.0f);
    EXPECT_EQ(d.geo_.PageWidth, 596.0f);
    EXPECT_EQ(d.outline_.OutlineCount, 1);
    EXPECT_EQ(d.GetPages(), 0);
    EXPECT_EQ(d.GetPage(), 0);
    EXPECT_EQ(d.res_.FontResources, "");
    EXPECT_EQ(d.res_.LayerCount, 0);
    EXPECT_EQ(d.inter_.JsDocument, "");
    EXPECT_EQ(d.inter_.DestinationCount, 0);
    // Passing nullopt restores the real clock for later tests.
    platform::FixClock(std::nullopt);
}

}  // namespace
