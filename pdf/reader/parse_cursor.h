// ParseCursor: scans the text of one PDF object (or trailer) without building an object tree.
// Keys are found by text search and values come back as short normalised texts. Positions are
// 1-based character indexes; reading past the end yields the empty character.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class ParseCursor {
  public:
    // Gives the text of object n, for following indirect references.
    using ObjectTextFn = std::function<std::string(std::int32_t)>;

    ParseCursor() = default;
    explicit ParseCursor(std::string text) { Load(std::move(text)); }

    void Load(std::string text) {
        text_ = std::move(text);
        pos_ = 1;
    }
    const std::string& Text() const { return text_; }
    std::int64_t Length() const { return static_cast<std::int64_t>(text_.size()); }
    std::int64_t GetPos() const { return pos_; }
    void SetPos(std::int64_t position) { pos_ = position; }
    void Advance(std::int64_t count) { pos_ += count; }
    // Up to `length` characters from `start` (0: the current position); 16-bit length.
    std::string Peek(std::int16_t length, std::int64_t start = 0) const;
    // 1-based index of the first occurrence at or after `start` (0: the current position); 0 if
    // none.
    std::int64_t Find(std::string_view find, std::int64_t start = 0) const;

    void SkipSpace();
    // A number made of digits, "-" and "."; 0 when none. Throws type mismatch for "-", "." etc.
    float ReadNumber();
    // The value at the position as text. With `deref` set, a number or reference is resolved
    // through it (a reference gives the referenced object's text).
    std::string ReadValue(const ObjectTextFn* deref = nullptr);
    // The number at the position, or the text of the object a reference there names.
    std::string ReadValueDeref(const ObjectTextFn& objectText);
    bool FindKey(std::string_view key, std::int64_t start = 0);
    // Object number of a reference "n g R" at the position, or 0.
    std::int32_t ReadReference();
    // A single reference or an array of references; `list` is replaced only when one is read.
    void ReadReferenceList(std::vector<std::int32_t>& list);

  private:
    char At(std::int64_t position) const {
        return position >= 1 && position <= Length() ? text_[position - 1] : '\0';
    }
    bool AtEnd(std::int64_t position) const { return position < 1 || position > Length(); }
    void ReadBracketedReferences(std::vector<std::int32_t>& list);

    std::string text_;
    std::int64_t pos_ = 1;
};

// A text string's bytes as text in the ANSI code page: UTF-16BE after its byte-order mark,
// PDFDocEncoding without one, literal or hex alike; "?" for what the code page cannot hold, and
// NULs dropped.
std::string TextFromBytes(std::string_view bytes);
// The bytes a name spells (its text after the slash): "#" and two hexadecimal digits stand for
// that byte; a "#" without them stands for itself.
std::string NameText(std::string_view name);

// Where an object stored in a file ends by PDF's syntax, reading from `from` (its body) up to
// `limit`: at the first "endobj" outside strings and comments, or at the first "stream" there
// once the object's dictionary has closed (where its data begin). A "stream" inside the still
// open dictionary is an inline stream's, stepped over to its "endstream"; if the dictionary never
// closes, the first of those is taken for the object's own after all.
struct ObjectEnd {
    std::size_t End = std::string_view::npos;   // index of "endobj"
    std::size_t Mark = std::string_view::npos;  // index of "stream"
    std::size_t Scanned = 0;                    // how far the text was read
};
ObjectEnd FindObjectEnd(std::string_view file, std::size_t from, std::size_t limit);
// Whether "endobj" at `p` ends an object: a line end, a blank or the end of the file follows.
bool EndsObject(std::string_view file, std::size_t p);
// Whether "stream" at `p` begins stream data: blanks, then a line end follow.
bool BeginsStreamData(std::string_view file, std::size_t p);
// Index of the ")" that closes the literal string whose "(" is at `open` (parentheses nest, a
// backslash escapes the next character), or the text's size when it is never closed.
std::size_t LiteralStringClose(std::string_view t, std::size_t open);
// Comments become white space; inside literal strings, a backslash at a line end joins the lines
// and any other line end (CR, LF or CR LF) becomes LF, as a reader of the string sees it.
std::string StripComments(std::string_view text);
// Whether StripComments changes `text`: it holds a comment or a string, or ends in a lone "<".
bool NeedsStripping(std::string_view text);
// `text` with every stretch outside literal strings replaced by `outside` of it; strings (from
// "(" to their closing ")") are copied as they are. Comments count as outside, so a parenthesis
// in one opens no string; a string that is never closed is taken as outside too.
std::string MapOutsideLiteralStrings(std::string_view text,
                                     const std::function<std::string(std::string_view)>& outside);

// Fills `list` from an array of references in `text`; untouched unless the text is an array.
void ReadReferenceArray(const std::string& text, std::vector<std::int32_t>& list);

// A single-precision value rounded to a 32-bit integer, halves to even; overflow error beyond.
std::int32_t RoundToLong(double value);

// The decimal number at the start of a text (leading white space skipped, 0 when none).
double LeadingNumber(std::string_view text);

// CR and LF become blanks, then runs of blanks collapse to one; literal strings are left alone.
std::string NormaliseBlanks(std::string_view text);

}  // namespace dw
