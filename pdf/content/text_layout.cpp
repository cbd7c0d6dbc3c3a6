#include "pdf/content/text_layout.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace dw {

namespace {

// ---- Text boxes ----

constexpr std::string_view kEmptyParagraph = " ";

// The paragraphs of a text, in order: CR ends one, an LF right after it belongs to the line end,
// and an empty paragraph with a line end on both sides reads as one blank.
class Paragraphs {
public:
    explicit Paragraphs(std::string_view text) : text_(text) {}

    bool Next(std::string_view& paragraph) {
        if (done_) return false;
        const bool afterLineEnd = pos_ > 0;
        const char* base = text_.data();
        const void* cr = pos_ < text_.size()
                             ? std::memchr(base + pos_, '\r', text_.size() - pos_)
                             : nullptr;
        if (cr == nullptr) {
            paragraph = text_.substr(pos_);
            done_ = true;
            return true;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
        paragraph = text_.substr(pos_, end - pos_);
        if (paragraph.empty() && afterLineEnd) paragraph = kEmptyParagraph;
        pos_ = end + 1;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return true;
    }
    // The text after the paragraph returned last, and whether one follows at all.
    std::string_view Remainder() const { return text_.substr(pos_); }
    bool Done() const { return done_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

// The words of one paragraph, split at single blanks (two blanks give an empty word) or, when
// blanks collapse, at runs of blanks.
class Words {
public:
    Words(std::string_view paragraph, bool collapse) : p_(paragraph), collapse_(collapse) {}

    bool More() const { return more_; }
    // Where the next word starts.
    std::size_t Position() const { return pos_; }
    std::string_view Next() {
        const std::size_t blank = p_.find(' ', pos_);
        std::string_view word;
        if (blank == std::string_view::npos) {
            word = p_.substr(pos_);
            pos_ = p_.size();
            more_ = false;
        } else {
            word = p_.substr(pos_, blank - pos_);
            pos_ = blank + 1;
            if (collapse_)
                while (pos_ < p_.size() && p_[pos_] == ' ') ++pos_;
        }
        return word;
    }

private:
    std::string_view p_;
    bool collapse_;
    std::size_t pos_ = 0;
    bool more_ = true;
};

void AppendCollapsed(std::string& out, std::string_view s, bool collapse) {
    if (!collapse) {
        out.append(s);
        return;
    }
    while (!s.empty()) {
        const std::size_t pair = s.find("  ");
        if (pair == std::string_view::npos) {
            out.append(s);
            return;
        }
        out.append(s.substr(0, pair + 1));
        std::size_t next = pair + 1;
        while (next < s.size() && s[next] == ' ') ++next;
        s.remove_prefix(next);
    }
}

// Whether the text after a line end already reads as the rest is written: every CR followed by
// LF, no empty paragraph between two line ends, and no run of blanks when blanks collapse.
bool InRestForm(std::string_view r, bool collapse) {
    if (collapse && r.find("  ") != std::string_view::npos) return false;
    const char* base = r.data();
    std::size_t pos = 0;
    while (pos < r.size()) {
        const void* cr = std::memchr(base + pos, '\r', r.size() - pos);
        if (cr == nullptr) return true;
        const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
        if (i == pos || i + 1 >= r.size() || r[i + 1] != '\n') return false;
        pos = i + 2;
    }
    // A text ending with a line end ends with an empty paragraph, written as it stands; one that
    // ends right after an earlier line end (or is empty) has an empty paragraph between two.
    return true;
}

void AppendFollowingParagraphs(std::string& out, Paragraphs& paragraphs, bool collapse) {
    if (paragraphs.Done()) return;
    const std::string_view remainder = paragraphs.Remainder();
    if (InRestForm(remainder, collapse)) {
        if (!out.empty()) out.append("\r\n");
        out.append(remainder);
        return;
    }
    std::string_view p;
    while (paragraphs.Next(p)) {
        if (!out.empty()) out.append("\r\n");
        AppendCollapsed(out, p, collapse);
    }
}

}  // namespace

BoxLayout LayOutTextBox(std::string_view text, const TextMeasure& measure, const BoxRules& rules) {
    BoxLayout layout;
    bool continuation = false;
    if (!text.empty() && text.front() == kContinuationMark) {
        text.remove_prefix(1);
        continuation = true;
    }
    const std::int64_t blankSum = measure.CodeWidth(' ');
    const float blank = measure.FromSums(blankSum, 1, 1);
    auto wordWidth = [&measure](std::string_view w) {
        std::int64_t sum = 0;
        for (char c : w) sum += measure.CodeWidth(c);
        return measure.FromSums(sum, 0, static_cast<std::int64_t>(w.size()));
    };

    Paragraphs paragraphs(text);
    std::string_view paragraph;
    bool firstParagraph = true;
    while (paragraphs.Next(paragraph)) {
        Words words(paragraph, rules.CollapseBlanks);
        bool firstLine = true;
        bool havePending = false;
        std::string_view pending;
        float pendingWidth = 0;
        std::size_t pendingStart = 0;
        while (havePending || words.More()) {
            BoxLine line;
            line.OpensParagraph = firstLine && !(continuation && firstParagraph);
            std::string_view first;
            float w;
            if (havePending) {
                first = pending;
                w = pendingWidth;
                havePending = false;
            } else {
                first = words.Next();
                w = rules.NoWrap ? 0 : wordWidth(first);
            }
            if (firstLine) w += rules.Indent;
            line.Text.assign(first);
            std::int64_t m = 0;
            while (words.More()) {
                const std::size_t start = words.Position();
                const std::string_view next = words.Next();
                if (rules.NoWrap) {
                    line.Text.append(1, ' ').append(next);
                    continue;
                }
                const float nextWidth = wordWidth(next);
                if (static_cast<float>(m + 1) * blank + w + nextWidth <= rules.TextWidth) {
                    line.Text.append(1, ' ').append(next);
                    w += nextWidth;
                    ++m;
                } else {
                    pending = next;
                    pendingWidth = nextWidth;
                    pendingStart = start;
                    havePending = true;
                    break;
                }
            }
            line.EndsParagraph = !havePending && !words.More();
            firstLine = false;
            layout.Lines.push_back(std::move(line));
            const float needed =
                rules.LineHeight * static_cast<float>(layout.Lines.size() + 1);
            if (rules.AvailableHeight < needed) {
                // Full: what is left goes back unmeasured.
                if (havePending || words.More()) {
                    const std::size_t from = havePending ? pendingStart : words.Position();
                    layout.Rest.push_back(kContinuationMark);
                    AppendCollapsed(layout.Rest, paragraph.substr(from), rules.CollapseBlanks);
                }
                AppendFollowingParagraphs(layout.Rest, paragraphs, rules.CollapseBlanks);
                return layout;
            }
        }
        firstParagraph = false;
    }
    return layout;
}

// ---- Rich text ----

namespace {

// One piece of the text while tags are found: text still to be searched, or a tag found.
struct Piece {
    RichToken::Kind Type;
    std::string_view Text;
    std::int32_t Tag;
};

// Turns the pieces, in order, into tokens: codes 1 and 2 dropped, neighbouring texts joined,
// closing tags with nothing open left out.
class TokenList {
  public:
    void Add(const Piece& piece) {
        switch (piece.Type) {
            case RichToken::Kind::Text: {
                std::string* out = nullptr;
                for (char c : piece.Text) {
                    if (c == '\1' || c == '\2') continue;
                    if (!out) {
                        if (tokens_.empty() || tokens_.back().Type != RichToken::Kind::Text)
                            tokens_.emplace_back();
                        out = &tokens_.back().Text;
                        out->reserve(out->size() + piece.Text.size());
                    }
                    *out += c;
                }
                break;
            }
            case RichToken::Kind::Open:
                ++depth_;
                tokens_.push_back({RichToken::Kind::Open, {}, piece.Tag});
                break;
            case RichToken::Kind::Close:
                if (depth_ == 0) break;
                --depth_;
                tokens_.push_back({RichToken::Kind::Close, {}, piece.Tag});
                break;
        }
    }
    std::vector<RichToken> Take() { return std::move(tokens_); }

  private:
    std::vector<RichToken> tokens_;
    std::int64_t depth_ = 0;
};

// Finds the tags one pattern after the other, in the order of their numbers, each in the text
// that the patterns before it left; this order decides between tag names that overlap.
void FindTagsByPattern(std::string_view text, const std::vector<std::string>& tagNames,
                       TokenList& out) {
    std::vector<Piece> pieces{{RichToken::Kind::Text, text, 0}};
    std::string open, close;
    for (std::size_t n = 0; n < tagNames.size(); ++n) {
        open = "<" + tagNames[n] + ">";
        close = "</" + tagNames[n] + ">";
        for (const std::string* pattern : {&open, &close}) {
            const auto kind = pattern == &open ? RichToken::Kind::Open : RichToken::Kind::Close;
            std::vector<Piece> next;
            next.reserve(pieces.size());
            for (const Piece& piece : pieces) {
                if (piece.Type != RichToken::Kind::Text) {
                    next.push_back(piece);
                    continue;
                }
                std::string_view rest = piece.Text;
                for (std::size_t at; (at = rest.find(*pattern)) != std::string_view::npos;) {
                    if (at) next.push_back({RichToken::Kind::Text, rest.substr(0, at), 0});
                    next.push_back({kind, {}, static_cast<std::int32_t>(n + 1)});
                    rest.remove_prefix(at + pattern->size());
                }
                if (!rest.empty()) next.push_back({RichToken::Kind::Text, rest, 0});
            }
            pieces = std::move(next);
        }
    }
    for (const Piece& piece : pieces) out.Add(piece);
}

// One pass for names without "<" or ">". Then every tag in the text is a span from a "<" to the
// next ">" with neither inside, two tags never overlap, and each span is the tag of the first
// pattern equal to it: exactly what the pattern-by-pattern search finds.
void FindTagsInOnePass(std::string_view text, const std::vector<std::string>& tagNames,
                       TokenList& out) {
    std::unordered_map<std::string, Piece> patterns;
    for (std::size_t n = 0; n < tagNames.size(); ++n) {
        const auto tag = static_cast<std::int32_t>(n + 1);
        patterns.try_emplace("<" + tagNames[n] + ">", Piece{RichToken::Kind::Open, {}, tag});
        patterns.try_emplace("</" + tagNames[n] + ">", Piece{RichToken::Kind::Close, {}, tag});
    }
    std::string span;
    std::size_t textStart = 0;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        const std::size_t end = text.find_first_of("<>", at + 1);
        if (end == std::string_view::npos) break;
        if (text[end] == '<') {
            at = end;
            continue;
        }
        span.assign(text.substr(at, end + 1 - at));
        if (const auto found = patterns.find(span); found != patterns.end()) {
            if (at > textStart)
                out.Add({RichToken::Kind::Text, text.substr(textStart, at - textStart), 0});
            out.Add(found->second);
            textStart = end + 1;
        }
        at = text.find('<', end + 1);
    }
    if (textStart < text.size())
        out.Add({RichToken::Kind::Text, text.substr(textStart), 0});
}

}  // namespace

std::vector<RichToken> TokenizeRichText(std::string_view text,
                                        const std::vector<std::string>& tagNames) {
    // CR LF becomes CR first, so that tag names are matched in the text as it is laid out.
    std::string prepared;
    prepared.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        prepared += text[i];
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    TokenList tokens;
    const bool simpleNames = std::none_of(tagNames.begin(), tagNames.end(), [](const auto& name) {
        return name.find_first_of("<>") != std::string::npos;
    });
    if (prepared.find('<') == std::string::npos)
        tokens.Add({RichToken::Kind::Text, prepared, 0});
    else if (simpleNames)
        FindTagsInOnePass(prepared, tagNames, tokens);
    else
        FindTagsByPattern(prepared, tagNames, tokens);
    return tokens.Take();
}

}  // namespace dw
