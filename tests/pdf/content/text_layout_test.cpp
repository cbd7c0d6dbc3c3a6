// Line breaking of text boxes and the rich-text tokenizer, without a document.
#include "pdf/content/text_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "pdf/core/md5.h"

namespace {

// Every character one unit wide, the blank included.
const std::array<std::int16_t, 256> kUnitWidths = [] {
    std::array<std::int16_t, 256> w{};
    w.fill(1000);
    return w;
}();

dw::TextMeasure Unit() {
    dw::TextMeasure m;
    m.Widths = &kUnitWidths;
    m.Size = 1;
    return m;
}

// A box of the given width with room for `lines` lines of height 10.
dw::BoxRules Box(float width, int lines, float indent = 0) {
    dw::BoxRules r;
    r.TextWidth = width;
    r.Indent = indent;
    r.LineHeight = 10;
    r.AvailableHeight = 10.0f * static_cast<float>(lines);
    return r;
}

// The lines of a box and what did not fit: the rest of a paragraph after kContinuationMark,
// then the following paragraphs joined by CR LF; empty when everything fit.
struct BoxLayout {
    std::vector<dw::BoxLine> Lines;
    std::string Rest;
};

BoxLayout LayOutTextBox(std::string_view text, const dw::TextMeasure& measure,
                        const dw::BoxRules& rules) {
    dw::BoxLines lines = dw::BreakTextBox(text, measure, rules);
    return {std::move(lines.Lines), dw::RestOf(text, lines.Rest)};
}

std::vector<std::string> Texts(const BoxLayout& layout) {
    std::vector<std::string> out;
    for (const auto& l : layout.Lines) out.push_back(l.Text);
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(BoxLayout, BreaksParagraphsAndLines) {
    const struct {
        const char* text;
        float width;
        Strings lines;
    } cases[] = {
        // Paragraphs at CR and CR LF; an empty paragraph between two line ends is one blank.
        {"A\r\n\r\nB", 10, {"A", " ", "B"}},
        {"A\r\rB\rC", 10, {"A", " ", "B", "C"}},
        // A lone LF is no line end.
        {"a\nb c", 10, {"a\nb c"}},
        // Equal still fits: 2 + 1 + 2 = 5.
        {"ab cd ef", 5, {"ab cd", "ef"}},
        {"ab cd ef", 4.99f, {"ab", "cd", "ef"}},
        // A word wider than the box stands alone, uncut.
        {"ab abcdefghij cd", 5, {"ab", "abcdefghij", "cd"}},
        // Two blanks give an empty word, and the line keeps both blanks.
        {"a  b", 10, {"a  b"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) {
        const auto layout = LayOutTextBox(c.text, Unit(), Box(c.width, 100));
        EXPECT_EQ(Texts(layout), c.lines) << c.text;
        EXPECT_EQ(layout.Rest, "") << c.text;
    }
}

TEST(BoxLayout, MarksParagraphStartsAndEnds) {
    const auto layout = LayOutTextBox("aa bb cc\rdd", Unit(), Box(5, 100, 1));
    // The indent counts on the first line: 1 + 2 + 1 + 2 > 5.
    ASSERT_EQ(Texts(layout), (Strings{"aa", "bb cc", "dd"}));
    EXPECT_TRUE(layout.Lines[0].OpensParagraph);
    EXPECT_FALSE(layout.Lines[0].EndsParagraph);
    EXPECT_FALSE(layout.Lines[1].OpensParagraph);
    EXPECT_TRUE(layout.Lines[1].EndsParagraph);
    EXPECT_TRUE(layout.Lines[2].OpensParagraph);
    EXPECT_TRUE(layout.Lines[2].EndsParagraph);
}

TEST(BoxLayout, HandsBackWhatDoesNotFit) {
    const struct {
        const char* text;
        int lines;
        Strings drawn;
        std::string rest;
    } cases[] = {
        // Full inside a paragraph: the mark, then its words as they stood, runs of blanks kept.
        {"aa bb cc  dd\r\nee", 2, {"aa bb", "cc "}, std::string("\0dd\r\nee", 7)},
        {"aa bb cc  dd ee", 1, {"aa bb"}, std::string("\0cc  dd ee", 10)},
        {"aa bb cc\rdd", 1, {"aa bb"}, std::string("\0cc\r\ndd", 7)},
        // Full at a paragraph end: the following paragraphs joined by CR LF, empty paragraphs
        // between two line ends as one blank.
        {"aa bb\r\ncc\r\rdd\ree", 1, {"aa bb"}, "cc\r\n \r\ndd\r\nee"},
        {"aa\r\nbb\r\ncc", 1, {"aa"}, "bb\r\ncc"},
        {"aa\r\n\r\nbb", 1, {"aa"}, " \r\nbb"},
        {"aa\r\nbb\r\n", 1, {"aa"}, "bb\r\n"},
        {"aa\r\n", 1, {"aa"}, ""},
        {"aa\r\nbb", 2, {"aa", "bb"}, ""},
        // The first line is placed even in a box without room for it.
        {"aa bb cc", 0, {"aa bb"}, std::string("\0cc", 3)},
    };
    for (const auto& c : cases) {
        const auto layout = LayOutTextBox(c.text, Unit(), Box(5, c.lines));
        EXPECT_EQ(Texts(layout), c.drawn) << c.text;
        EXPECT_EQ(layout.Rest, c.rest) << c.text;
    }
}

TEST(BoxLayout, ContinuedParagraphDoesNotOpenButCountsItsIndent) {
    const auto first = LayOutTextBox("aa bb cc dd", Unit(), Box(7, 1, 2));
    ASSERT_EQ(Texts(first), (Strings{"aa bb"}));
    ASSERT_EQ(first.Rest, std::string("\0cc dd", 6));
    const auto second = LayOutTextBox(first.Rest, Unit(), Box(7, 5, 2));
    // 2 + 2 + 1 + 2 = 7 fits, so the continuation's first line holds both words, undented.
    ASSERT_EQ(Texts(second), (Strings{"cc dd"}));
    EXPECT_FALSE(second.Lines[0].OpensParagraph);
    EXPECT_TRUE(second.Lines[0].EndsParagraph);
}

TEST(BoxLayout, JustifiedTextCollapsesBlanksAndNoWrapKeepsParagraphsWhole) {
    auto rules = Box(5, 1);
    rules.CollapseBlanks = true;
    auto layout = LayOutTextBox("a   b  c  d   e\rf  g", Unit(), rules);
    EXPECT_EQ(Texts(layout), (Strings{"a b c"}));
    EXPECT_EQ(layout.Rest, std::string("\0d e\r\nf g", 9));
    // Leading and trailing runs leave one empty word each.
    rules.AvailableHeight = 100;
    EXPECT_EQ(Texts(LayOutTextBox("  a  ", Unit(), rules)), (Strings{" a "}));

    auto noWrap = Box(3, 2);
    noWrap.NoWrap = true;
    layout = LayOutTextBox("aa bb cc\rdd  ee\rff", Unit(), noWrap);
    EXPECT_EQ(Texts(layout), (Strings{"aa bb cc", "dd  ee"}));
    EXPECT_EQ(layout.Rest, "ff");
}

TEST(BoxLayout, FlowingThroughBoxesKeepsEveryWordOnceInOrder) {
    std::mt19937 rng(7);
    std::string text;
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w(1 + rng() % 9, static_cast<char>('a' + rng() % 26));
        w += std::to_string(i);
        words.push_back(w);
        text += w;
        const unsigned sep = rng() % 20;
        text += sep == 0 ? "\r\n" : sep == 1 ? "\r\n\r\n" : sep == 2 ? "  " : sep == 3 ? "\r" : " ";
    }
    for (bool collapse : {false, true}) {
        auto rules = Box(40, 7, 3);
        rules.CollapseBlanks = collapse;
        std::vector<std::string> seen;
        std::string rest = text;
        int boxes = 0;
        while (!rest.empty() && boxes < 10000) {
            const auto layout = LayOutTextBox(rest, Unit(), rules);
            ASSERT_LE(layout.Lines.size(), 7u);
            for (const auto& l : layout.Lines) {
                ASSERT_LE(l.Text.size(), 40u);
                std::istringstream in(l.Text);
                for (std::string w; in >> w;) seen.push_back(w);
            }
            rest = layout.Rest;
            ++boxes;
        }
        EXPECT_EQ(seen, words) << collapse;
        EXPECT_GT(boxes, 50);
    }
}

TEST(BoxLayout, HandedBackTextsWhereverRunsAndLineEndsFall) {
    // A plain word of every length up to past two 64-byte blocks, then a run of blanks or line
    // ends: the handed-back text copies the word and rewrites what follows.
    const struct {
        const char* after;  // what follows the long word
        bool collapse;
        const char* rest;   // what the rest holds after the word
    } cases[] = {
        {"   b\r\n\r\nc", false, "   b\r\n \r\nc"},
        {"   b\r\n\r\nc", true, " b\r\n \r\nc"},
        {" \r\r  b", false, " \r\n \r\n  b"},
        {" \r\r  b", true, " \r\n \r\n b"},
        {"\r\n\n\r\n", true, "\r\n\n\r\n"},
        {"  ", true, " "},
        {" b  ", true, " b "},
    };
    for (const auto& c : cases) {
        for (std::size_t n = 1; n <= 150; ++n) {
            const std::string word(n, 'w');
            auto rules = Box(1, 1);
            rules.CollapseBlanks = c.collapse;
            const auto layout = LayOutTextBox("a " + word + c.after, Unit(), rules);
            ASSERT_EQ(Texts(layout), (Strings{"a"})) << n;
            EXPECT_EQ(layout.Rest, std::string(1, '\0') + word + c.rest)
                << n << " " << c.collapse << " " << c.after;
        }
    }
}

TEST(BoxLayout, IrregularTextsFlowAsPinned) {
    // Random texts heavy in runs of blanks, empty paragraphs, lone CRs and LFs, through boxes
    // down to ones without room for a blank: every line, its paragraph flags and every text
    // handed back, digested. A change of digest is a change of layout.
    std::mt19937 rng(11);
    const char* const separators[] = {" ",  " ",   "  ",   "   ",     "\r\n", "\r\n\r\n",
                                      "\r", "\r\r", "\n",   " \r\n  ", "\r\n ", "\r\n\r\n\r\n"};
    const float widths[] = {0.5f, 1, 3, 7, 20, 61};
    std::string digestInput;
    for (int round = 0; round < 60; ++round) {
        std::string text;
        if (round % 7 == 3) text += '\0';  // a continuation
        if (round % 5 == 2) text += "\r\n";
        const unsigned words = 20 + rng() % 200;
        for (unsigned i = 0; i < words; ++i) {
            text.append(rng() % 4 == 0 ? 1 + rng() % 30 : rng() % 6, static_cast<char>('a' + i % 26));
            text += separators[rng() % std::size(separators)];
        }
        for (bool collapse : {false, true}) {
            const int lines = 1 + static_cast<int>(rng() % 4);
            const auto indent = static_cast<float>(rng() % 3);
            auto rules = Box(widths[round % std::size(widths)], lines, indent);
            rules.CollapseBlanks = collapse;
            rules.NoWrap = round % 9 == 4;
            std::string rest = text;
            for (int boxes = 0; !rest.empty(); ++boxes) {
                ASSERT_LT(boxes, 5000);
                const auto layout = LayOutTextBox(rest, Unit(), rules);
                for (const auto& l : layout.Lines)
                    digestInput.append(l.Text)
                        .append(l.OpensParagraph ? "|O" : "|-")
                        .append(l.EndsParagraph ? "E|" : "-|");
                digestInput.append("#").append(layout.Rest).append("#");
                rest = layout.Rest;
            }
        }
    }
    std::string hex;
    for (unsigned char b : dw::Md5(digestInput)) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    EXPECT_GT(digestInput.size(), 200'000u);
    EXPECT_EQ(hex, "a901ab7c2ab80f7ba128d900bd66ef6c");
}

TEST(BoxLayout, LongRestsWithIrregularBytesDeepInsideAsPinned) {
    // Texts of 100-200 KB: long stretches of plain words (many 16 KB blocks and 128-byte steps)
    // with a lone CR, an empty paragraph, a run of blanks or a lone LF now and then, at every
    // offset within a step, flowed through boxes: each text handed back (new and in place) and
    // each line, digested. A change of digest is a change of layout.
    std::mt19937 rng(23);
    const char* const irregular[] = {"\r", "\r\r", "\r\n\r\n", "  ", "   ", "\n", " \r\n  ",
                                     "\r\n", "\r\n \r\n"};
    std::string digestInput;
    for (int round = 0; round < 6; ++round) {
        std::string text;
        if (round == 1) text += '\0';
        const std::size_t size = 100'000 + 20'000 * static_cast<std::size_t>(round);
        // One draw a statement: the order in which arguments are evaluated differs between
        // compilers.
        while (text.size() < size) {
            const auto length = 1 + rng() % 9;
            text.append(length, static_cast<char>('a' + rng() % 26));
            text += rng() % 700 == 0 ? irregular[rng() % std::size(irregular)] : " ";
        }
        for (bool collapse : {false, true}) {
            const auto width = static_cast<float>(30 + rng() % 60);
            auto rules = Box(width, 40 + static_cast<int>(rng() % 40));
            rules.CollapseBlanks = collapse;
            std::string rest = text;
            for (int boxes = 0; !rest.empty(); ++boxes) {
                ASSERT_LT(boxes, 500);
                const dw::BoxLines lines = dw::BreakTextBox(rest, Unit(), rules);
                for (const auto& l : lines.Lines)
                    digestInput.append(l.Text).append(l.OpensParagraph ? "|O" : "|-");
                const std::string copied = dw::RestOf(rest, lines.Rest);
                dw::KeepRest(rest, lines.Rest);
                ASSERT_EQ(rest, copied) << round << " " << collapse << " box " << boxes;
                digestInput.append(dw::Md5(copied)).append("#");
            }
        }
    }
    std::string hex;
    for (unsigned char b : dw::Md5(digestInput)) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    EXPECT_GT(digestInput.size(), 500'000u);
    EXPECT_EQ(hex, "4c4d7e700c9a8083ed6d93baff68b0ed");
}

TEST(BoxLayout, RestKeptInItsOwnBufferIsTheRestCopied) {
    // Texts of long words (stretches of hundreds of bytes with nothing to rewrite) and short
    // ones, with runs of blanks, empty paragraphs, lone CRs (the rest grows past its place) and
    // LFs, flowed through boxes: at every box the text turned into its rest in place equals the
    // rest built anew.
    std::mt19937 rng(5);
    const char* const separators[] = {" ", " ", " ", "  ", "   ", "\r\n", "\r\n\r\n", "\r",
                                      "\r\r", "\n", " \r\n  ", "\t"};
    // Short paragraphs already joined by CR LF, empty ones among them, which a rest moved in
    // place keeps as they are.
    const char* const lineEnds[] = {" ", " ", "\r\n", "\r\n", "\r\n\r\n", "\r\n \r\n",
                                    "\r\n\n", "\n\r\n", "  \r\n", "\r\n  "};
    int boxesSeen = 0;
    for (int round = 0; round < 60; ++round) {
        std::string text;
        if (round % 5 == 1) text += '\0';
        if (round % 7 == 3) text += "\r\n";
        const bool paragraphs = round % 3 == 2;
        const unsigned words = 20 + rng() % 300;
        for (unsigned i = 0; i < words; ++i) {
            const unsigned length = rng() % 3 == 0 ? 1 + rng() % (paragraphs ? 40 : 400)
                                                   : rng() % 8;
            text.append(length, static_cast<char>('a' + i % 26));
            text += paragraphs ? lineEnds[rng() % std::size(lineEnds)]
                               : separators[rng() % std::size(separators)];
        }
        for (bool collapse : {false, true}) {
            auto rules = Box(static_cast<float>(1 + rng() % 200), 1 + static_cast<int>(rng() % 5));
            rules.CollapseBlanks = collapse;
            std::string rest = text;
            for (int boxes = 0; !rest.empty(); ++boxes, ++boxesSeen) {
                ASSERT_LT(boxes, 5000);
                const dw::BoxLines lines = dw::BreakTextBox(rest, Unit(), rules);
                const std::string copied = dw::RestOf(rest, lines.Rest);
                dw::KeepRest(rest, lines.Rest);
                ASSERT_EQ(rest, copied) << round << " " << collapse << " box " << boxes;
            }
        }
    }
    EXPECT_GT(boxesSeen, 1000);

    // A continued paragraph whose line end closes a 128-byte step, then an empty paragraph: it
    // becomes a blank, as after any line end.
    for (const bool collapse : {false, true}) {
        const std::string tail = "\r\n\r\nb" + std::string(300, 'c');
        std::string text = std::string("\0", 1) + std::string(126, 'a') + tail;
        dw::BoxRest rest;
        rest.Lead = std::string_view("\0", 1);
        rest.From = 1;
        rest.CollapseBlanks = collapse;
        const std::string expected =
            std::string("\0", 1) + std::string(126, 'a') + "\r\n \r\nb" + std::string(300, 'c');
        EXPECT_EQ(dw::RestOf(text, rest), expected) << collapse;
        dw::KeepRest(text, rest);
        EXPECT_EQ(text, expected) << collapse;
    }

    // A blank paragraph cut in a box narrower than a blank: the mark and the line end are
    // longer than what they replace.
    std::string text = "\r\rx y";
    const dw::BoxLines lines = dw::BreakTextBox(text, Unit(), Box(0.5f, 2));
    EXPECT_EQ(dw::RestOf(text, lines.Rest), std::string("\0\r\nx y", 6));
    dw::KeepRest(text, lines.Rest);
    EXPECT_EQ(text, std::string("\0\r\nx y", 6));
}

TEST(RichTokens, TagsTextAndStrayMarks) {
    using K = dw::RichToken::Kind;
    const std::vector<std::string> tags{"b", "i", "B"};
    const auto tokens =
        dw::TokenizeRichText("x<b>y<i>z</i></b>\r\n<u>w</b></i><B>\1q\2</x>r", tags);
    // (kind, text or tag number)
    std::vector<std::pair<K, std::string>> got;
    for (const auto& t : tokens)
        got.emplace_back(t.Type, t.Type == K::Open ? std::to_string(t.Tag) : t.Text);
    const std::vector<std::pair<K, std::string>> want{
        {K::Text, "x"},        {K::Open, "1"},  {K::Text, "y"},
        {K::Open, "2"},        {K::Text, "z"},  {K::Close, ""},
        {K::Close, ""},        {K::Text, "\r<u>w"},
        // two closing tags with nothing open are dropped
        {K::Open, "3"},        {K::Text, "q</x>r"},
    };
    EXPECT_EQ(got, want);
}

TEST(RichTokens, TagsAreMatchedInTheOrderOfTheirNumbers) {
    using K = dw::RichToken::Kind;
    // Tag 1 is found first, so the text of tag 2 no longer holds its own name.
    const auto tokens = dw::TokenizeRichText("<a<x>>", {"x", "a<x>"});
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].Text, "<a");
    EXPECT_EQ(tokens[1].Type, K::Open);
    EXPECT_EQ(tokens[1].Tag, 1);
    EXPECT_EQ(tokens[2].Text, ">");
    // Names compare exactly: case counts, and an undefined name is text.
    const auto plain = dw::TokenizeRichText("<B>b</B>", {"b"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Text, "<B>b</B>");
}

TEST(RichTokens, NamesWithAndWithoutAngleBracketsFindTheSameTags) {
    // Names free of "<" and ">" are found in one pass; a name holding one switches to the search
    // pattern by pattern. A name that never occurs must not change what is found.
    const std::vector<std::string> names{"b", "i", "/b", "", "bi", "b i"};
    std::vector<std::string> withBracket = names;
    withBracket.push_back("q<");
    const std::string alphabet = "<<<>>/bbi \1\r\na";
    std::mt19937 random(15);
    std::uniform_int_distribution<std::size_t> length(0, 40), pick(0, alphabet.size() - 1);
    auto describe = [](const std::vector<dw::RichToken>& tokens) {
        std::ostringstream out;
        for (const auto& t : tokens) out << static_cast<int>(t.Type) << ':' << t.Tag << ':' << t.Text << '|';
        return out.str();
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
        EXPECT_EQ(describe(dw::TokenizeRichText(text, names)),
                  describe(dw::TokenizeRichText(text, withBracket)))
            << text;
    }
}
