// Text boxes on a page: placement of the lines, frames, the current point and the box style.
#include <gtest/gtest.h>

#include "content_support.h"
#include "pdf/core/md5.h"
#include "platform/clock.h"

using contenttest::ContentTest;
using contenttest::Items;

namespace {

// The Tm and Tj items of every text object in a content text, as "x y text".
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> out;
    const auto items = Items(content);
    for (std::size_t i = 0; i + 2 < items.size(); ++i) {
        if (items[i] != "BT") continue;
        std::string tm = items[i + 2].substr(9);  // after "1 0 0 -1 "
        tm.resize(tm.size() - 3);
        const std::string& tj = items[i + 3];
        const auto open = tj.find('(');
        out.push_back(tj.substr(0, open) + tm + " " +
                      tj.substr(open + 1, tj.rfind(") Tj") - open - 1));
    }
    return out;
}

using Strings = std::vector<std::string>;

// About 60 KB of paragraphs with empty paragraphs, runs of blanks, lone LFs, bytes to escape and
// words wider than a line.
std::string LongText() {
    const char* const separators[] = {" ", " ", " ", " ", " ", " ", "  ", "   ", "\r\n",
                                      "\r\n\r\n", "\r", "\n", " \r\n "};
    const char* const words[] = {"Totale", "competenze", "(netto)", "a\\b", "\xe8", "1.234,56",
                                 "di", "contributi", "ritenute"};
    std::uint32_t x = 2024;
    auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
    std::string text;
    while (text.size() < 60'000) {
        if (next() % 97 == 0)
            text.append(90, 'W');
        else
            text += words[next() % std::size(words)];
        text += separators[next() % std::size(separators)];
    }
    return text;
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    for (unsigned char b : bytes) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

}  // namespace

using TextBox = ContentTest;

TEST_F(TextBox, LinesFromTheTopOfTheBox) {
    dw_.SetFont("Courier", 10);  // 6 points a character, line height 11.33, descent 3
    const auto mark = dw_.Mark();
    EXPECT_EQ(dw_.DrawTextBox(10, 20, 60, 0, "aaaa bbbb cccc dddd"), "");
    EXPECT_EQ(Lines(dw_.Since(mark)), (Strings{"10 28.33 aaaa bbbb", "10 39.66 cccc dddd"}));
    EXPECT_FLOAT_EQ(dw_.GetX(), 10);
    EXPECT_FLOAT_EQ(dw_.GetY(), 20 + 22.66f);
    const auto& b = dw_.gfx_.LastBox;
    EXPECT_FLOAT_EQ(b.X1, 10);
    EXPECT_FLOAT_EQ(b.Y1, 842 - 20);
    EXPECT_FLOAT_EQ(b.X2, 70);
    EXPECT_FLOAT_EQ(b.Y2, 842 - 20 - 22.66f);
}

TEST_F(TextBox, VerticalPlacementAndHorizontalAlignment) {
    dw_.SetFont("Courier", 10);
    const struct {
        int align;
        Strings lines;
    } cases[] = {
        {9, {"0 8.33 ab cd", "0 19.66 ef"}},
        // Bottom: the last line's descent on the bottom edge (100 - 3).
        {16 + 1, {"0 85.67 ab cd", "0 97 ef"}},
        // Middle: the block of two lines centred in 100.
        {32 + 16 + 1, {"0 47 ab cd", "0 58.33 ef"}},
        {2 + 8, {"1 8.33 ab cd", "19 19.66 ef"}},
        {4 + 8, {"0.5 8.33 ab cd", "9.5 19.66 ef"}},
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.DrawTextBox(0, 0, 31, 100, "ab cd ef", c.align);
        EXPECT_EQ(Lines(dw_.Since(mark)), c.lines) << c.align;
    }
}

TEST_F(TextBox, TextThatDoesNotFitContinuesInTheNextBox) {
    dw_.SetFont("Courier", 10);
    dw_.SetBoxStyle(1, 12);  // a first-line indentation of two characters
    const auto mark = dw_.Mark();
    // Room for two lines of 48 points: "aa bb cc" does not fit after the indentation.
    const std::string rest = dw_.DrawTextBox(0, 0, 48, 25, "aa bb cc dd ee ff gg\r\nhh");
    EXPECT_EQ(rest, std::string("\0ff gg\r\nhh", 10));
    EXPECT_EQ(Lines(dw_.Since(mark)), (Strings{"12 8.33 aa bb", "0 19.66 cc dd ee"}));
    const auto mark2 = dw_.Mark();
    // Its first line still counts the indentation (12 + 12 + 6 + 12 > 40) but is drawn from the
    // left edge; the next paragraph is indented again.
    EXPECT_EQ(dw_.DrawTextBox(100, 0, 40, 0, rest), "");
    EXPECT_EQ(Lines(dw_.Since(mark2)), (Strings{"100 8.33 ff", "100 19.66 gg", "112 30.99 hh"}));
}

TEST_F(TextBox, JustifiedLinesButTheLastOfEachParagraph) {
    dw_.SetFont("Courier", 10);
    const auto mark = dw_.Mark();
    dw_.DrawTextBox(0, 0, 40, 0, "aa  bb cc dd\ree ff", 64 + 8);
    const auto items = Items(dw_.Since(mark));
    Strings shows;
    for (const auto& it : items)
        if (it.find(" Tj") != std::string::npos) shows.push_back(it);
    // "aa bb cc" is 48 points: "aa bb" fills 40 with its one blank widened by 10.
    EXPECT_EQ(shows, (Strings{"10 Tw (aa bb) Tj 0 Tw", "(cc dd) Tj", "(ee ff) Tj"}));
}

TEST_F(TextBox, FrameIsDrawnFirstAndSizedToTheLines) {
    dw_.SetFont("Courier", 10);
    dw_.SetBoxStyle(1, 0, 2, 3, 4, 5);
    const auto mark = dw_.Mark();
    dw_.DrawTextBox(10, 20, 50, 0, "ab", 9, 0);
    const auto items = Items(dw_.Since(mark));
    ASSERT_GE(items.size(), 3u);
    // Height 0: the paddings and one line.
    EXPECT_EQ(items[0], "10 20 50 19.33 re");
    EXPECT_EQ(items[1], "S");
    EXPECT_EQ(Lines(dw_.Since(mark)), (Strings{"12 31.33 ab"}));
    EXPECT_FLOAT_EQ(dw_.GetX(), 10);
    EXPECT_FLOAT_EQ(dw_.GetY(), 39.33f);
}

TEST_F(TextBox, EmptyTextDrawsNothing) {
    dw_.SetFont("Courier", 10);
    const auto mark = dw_.Mark();
    EXPECT_EQ(dw_.DrawTextBox(10, 20, 50, 30, "", 9, 0), "");
    EXPECT_FLOAT_EQ(dw_.GetY(), 50);
    EXPECT_EQ(dw_.DrawTextBox(10, 20, 50, 30, ""), "");
    EXPECT_FLOAT_EQ(dw_.GetY(), 20);
    EXPECT_EQ(dw_.Since(mark), "");
}

TEST_F(TextBox, WidthZeroReachesTheRightMarginAndNoFontFails) {
    dw_.SetMargins(0, 36);
    EXPECT_THROW(dw_.DrawTextBox(0, 0, 0, 0, "a"), DocwrightError);
    EXPECT_EQ(dw_.Content(), "");
    dw_.SetFont("Courier", 10);
    const auto mark = dw_.Mark();
    // 596 - 36 - 500 leaves 60 points: ten characters a line.
    dw_.DrawTextBox(500, 0, 0, 0, "aaaa bbbb cccc", 2);
    EXPECT_EQ(Lines(dw_.Since(mark)), (Strings{"506 8.33 aaaa bbbb", "536 19.66 cccc"}));
}

TEST_F(TextBox, BoxStyleDefaultsAndWhatAbortKeeps) {
    dw_.SetFont("Courier", 10);
    dw_.SetScale(3);
    dw_.SetBoxStyle(2, 1, 1, 1, 1, 1, 5, 0.5f);
    EXPECT_FLOAT_EQ(dw_.box_.PaddingLeft, 28.346457f);
    EXPECT_FLOAT_EQ(dw_.box_.BoxRay, 0.5f);
    dw_.SetBoxStyle(-1);  // keeps the spacing, resets the rest
    EXPECT_FLOAT_EQ(dw_.text_.LineSpacing, 2);
    EXPECT_FLOAT_EQ(dw_.box_.PaddingLeft, 0);
    EXPECT_EQ(dw_.box_.BoxBorder, 15);
    dw_.SetBoxStyle(3, 1, 1, 1, 1, 1, 5, 0.5f);
    dw_.Abort();
    EXPECT_FLOAT_EQ(dw_.text_.LineSpacing, 1);
    EXPECT_EQ(dw_.box_.BoxBorder, 15);
    EXPECT_FLOAT_EQ(dw_.box_.PaddingTop, 28.346457f);
    EXPECT_FLOAT_EQ(dw_.box_.Indentation, 28.346457f);
    EXPECT_FLOAT_EQ(dw_.box_.BoxRay, 0.5f);
}

namespace {

// Each alignment's whole document of LongText flowed box after box, digested: a change of digest
// is a change of output.
const struct PinnedFlow {
    int align, options;
    const char* md5;
} kPinnedFlows[] = {
    {9, 1, "5cc230a85d46ebbbde7c20f4e7718483"},
    {2, 0, "97167f4314ed6ea9f9a634f914307055"},
    {4 + 16, 1, "77de4478bdf554d9a7361c6d1f0a94b9"},
    {32 + 1, 0, "0be6492584d9f6ad871317a9e9479042"},
    {64 + 8, 1, "045eab01b37292d83f536604512ec226"},
    {64 + 16, 0, "340b6425312d01d297ecef2dcae8adf0"},
    {128, 1, "a7cd0a51250047bb4aafc5f3239dff5a"},
    {256 + 4, 1, "fd191010762d3964e37c11cee618e8eb"},
};

// A document ready for text flowed through one box a page, in the style of the pinned flows.
void BeginFlowDocument(Docwright& d, const std::string& pdf) {
    d.BeginDoc(pdf);
    d.SetCompression(0, 0, 0);
    d.SetFont("TimesNewRoman", 9);
    d.SetBoxStyle(1.2f, 14, 2, 3, 4, 5, 15, 2);
}

// Flows text into a new document until all of it is drawn, the rest handed back copied
// (DrawTextBox of a const text) or moved (in the text's own buffer); returns the pages.
int FlowDocument(const std::string& pdf, const std::string& text, int align, int options,
                 bool moveRest) {
    platform::FixRandomSeed(42);
    Docwright d;
    BeginFlowDocument(d, pdf);
    int pages = 0;
    std::string rest = text;
    while (!rest.empty() && pages < 1000) {
        d.BeginPage();
        ++pages;
        if (moveRest)
            rest = d.DrawTextBox(40, 50, 300, 400, std::move(rest), align, options);
        else
            rest = d.DrawTextBox(40, 50, 300, 400, rest, align, options);
    }
    d.EndDoc();
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    return pages;
}

}  // namespace

TEST_F(TextBox, LongTextFlowsOverManyPagesAsPinned) {
    const std::string text = LongText();
    for (const auto& c : kPinnedFlows) {
        for (bool moveRest : {false, true}) {
            const std::string pdf = Path("flow" + std::to_string(c.align) + ".pdf");
            const int pages = FlowDocument(pdf, text, c.align, c.options, moveRest);
            EXPECT_GT(pages, 10) << c.align;
            EXPECT_LT(pages, 1000) << c.align;
            EXPECT_EQ(Hex(dw::Md5(doctest::ReadFile(pdf))), c.md5)
                << c.align << " " << pages << (moveRest ? " moved" : " copied");
        }
    }
}

TEST_F(TextBox, RestMovedBackFlowsAsRestCopied) {
    // A few hundred KB of paragraphs, tabs, runs of blanks, lone CRs and empty paragraphs, and
    // long stretches without any (a rest moved back is searched many bytes at a time): flowed
    // with the rest moved back, every text handed back and the whole document are those of the
    // rest copied, in every alignment, and the rest is not copied from box to box.
    std::string text;
    for (int part = 0; text.size() < 300'000; ++part) {
        text += LongText();
        text.append(part % 2 ? "\t\t" : "\r\r\r");
        for (int i = 0; i < 40 + part; ++i) text.append(i % 3 ? "tabella\tcolonna " : "voce ");
        text.append(part % 3 ? "  \r\n" : "\r");
    }
    for (const auto& c : kPinnedFlows) {
        // The two documents side by side, a page of each at a time.
        const std::string copiedPdf = Path("copied.pdf"), movedPdf = Path("moved.pdf");
        platform::FixRandomSeed(42);
        Docwright copying, moving;
        BeginFlowDocument(copying, copiedPdf);
        BeginFlowDocument(moving, movedPdf);
        std::string copied = text, moved = text;
        int pages = 0;
        while (!copied.empty() && pages < 5000) {
            copying.BeginPage();
            moving.BeginPage();
            ++pages;
            copied = copying.DrawTextBox(40, 50, 300, 400, copied, c.align, c.options);
            const void* buffer = moved.data();
            moved = moving.DrawTextBox(40, 50, 300, 400, std::move(moved), c.align, c.options);
            ASSERT_TRUE(moved == copied) << c.align << ": the rest after box " << pages;
            // A rest handed back once is in the form it keeps, so from then on it stays in the
            // caller's buffer.
            if (pages > 1) {
                ASSERT_EQ(static_cast<const void*>(moved.data()), buffer) << pages;
            }
        }
        copying.EndDoc();
        moving.EndDoc();
        EXPECT_GT(pages, 50) << c.align;
        EXPECT_LT(pages, 5000) << c.align;
        EXPECT_TRUE(doctest::ReadFile(movedPdf) == doctest::ReadFile(copiedPdf)) << c.align;
    }
}
