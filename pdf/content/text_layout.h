// Line breaking of text boxes and the tokenizer of rich text: free functions that know nothing
// of the document, so they are tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/text_measure.h"

namespace dw {

// ---- Text boxes ----

// Marks a text that continues a paragraph begun in an earlier box.
inline constexpr char kContinuationMark = '\0';

struct BoxLine {
    std::string Text;
    bool OpensParagraph = false;  // the paragraph's first line, not a continued one
    bool EndsParagraph = false;   // holds the paragraph's last word
};

struct BoxRules {
    float TextWidth = 0;        // user units
    float Indent = 0;           // user units, added to the first line of each paragraph
    float AvailableHeight = 0;  // points
    float LineHeight = 0;       // points, line spacing included
    bool CollapseBlanks = false;  // justified text: runs of blanks count as one
    bool NoWrap = false;          // each paragraph is one line
};

// Where the text that did not fit begins in the text laid out, and how it is handed back: Lead,
// then the text from From on with its paragraphs joined by CR LF (an empty paragraph followed by
// a line end as one blank, the first one too when AfterLineEnd) and, when blanks collapse, no
// run of blanks.
struct BoxRest {
    std::string_view Lead;  // kContinuationMark (and a cut blank paragraph's line end), or none
    std::size_t From = 0;   // in the text as given, its continuation mark included
    bool AfterLineEnd = false;
    bool CollapseBlanks = false;
};

struct BoxLines {
    std::vector<BoxLine> Lines;
    BoxRest Rest;
};

// Breaks text into paragraphs at CR (CR LF counts as one; an empty paragraph between two line
// ends becomes one blank) and into lines at blanks, until the box is full. Words are measured
// only until then, so the cost follows what fits, not the length of the text.
BoxLines BreakTextBox(std::string_view text, const TextMeasure& measure, const BoxRules& rules);

// The text that did not fit, as a new string of its exact length.
std::string RestOf(std::string_view text, const BoxRest& rest);
// Turns text into the text that did not fit, in its own buffer: the rest moves to the front and
// is rewritten there, unless it grows past what it replaces (lone CRs, blank paragraphs), and then
// it is built anew.
void KeepRest(std::string& text, const BoxRest& rest);

// ---- Rich text ----

struct RichToken {
    enum class Kind { Text, Open, Close };
    Kind Type = Kind::Text;
    std::string Text;     // Kind::Text: the characters
    std::int32_t Tag = 0;  // Kind::Open: the tag's number, from 1
};

// Splits a marked-up text into text, opening and closing tags. tagNames[n - 1] is the name of tag
// n; "<name>" opens it and "</name>" closes the innermost open tag. Tags are matched in the order
// of their numbers; anything else stays text. CR LF becomes CR. A closing tag with no open tag is
// dropped, and so are the characters with codes 1 and 2, which the text may not carry.
std::vector<RichToken> TokenizeRichText(std::string_view text,
                                        const std::vector<std::string>& tagNames);

}  // namespace dw
