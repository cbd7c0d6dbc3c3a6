#include "pdf/content/text_layout.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dw {

namespace {

// ---- Text boxes ----

constexpr std::string_view kEmptyParagraph = " ";

// The words of one paragraph, which runs from the start of `text` to its first CR or its end:
// split at single blanks (two blanks give an empty word) or, when blanks collapse, at runs of
// blanks. Only the words taken are read, so a box costs what it holds.
class Words {
public:
    Words(std::string_view text, bool collapse) : p_(text), collapse_(collapse) {}

    bool More() const { return more_; }
    // Where the next word starts.
    std::size_t Position() const { return pos_; }
    // Where the paragraph ends (its CR, or the end of the text), once no word is left.
    std::size_t End() const { return pos_; }
    std::string_view Next() {
        std::size_t i = pos_;
        while (i < p_.size() && p_[i] != ' ' && p_[i] != '\r') ++i;
        const std::string_view word = p_.substr(pos_, i - pos_);
        if (i < p_.size() && p_[i] == ' ') {
            pos_ = i + 1;
            if (collapse_)
                while (pos_ < p_.size() && p_[pos_] == ' ') ++pos_;
        } else {
            pos_ = i;
            more_ = false;
        }
        return word;
    }

private:
    std::string_view p_;
    bool collapse_;
    std::size_t pos_ = 0;
    bool more_ = true;
};

// Past the line end at s[cr]: CR, and an LF right after it.
std::size_t AfterLineEnd(std::string_view s, std::size_t cr) {
    return cr + 1 < s.size() && s[cr + 1] == '\n' ? cr + 2 : cr + 1;
}

// How far from i (i > 0) the bytes of p[i, to) hold no CR and no blank right after a blank; the
// answer may stop short of the first such byte, never past it.
std::size_t SkipRegular(const char* p, std::size_t i, std::size_t to) {
    using Bytes = char __attribute__((vector_size(16)));
    for (; i + sizeof(Bytes) <= to; i += sizeof(Bytes)) {
        Bytes here, before;
        std::memcpy(&here, p + i, sizeof here);
        std::memcpy(&before, p + i - 1, sizeof before);
        const Bytes hits = (here == '\r') | ((here == ' ') & (before == ' '));
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0) break;
    }
    return i;
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline __m256i IrregularAvx2(const char* p) {
    const __m256i cr = _mm256_set1_epi8('\r'), blank = _mm256_set1_epi8(' ');
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    return _mm256_or_si256(
        _mm256_cmpeq_epi8(here, cr),
        _mm256_and_si256(_mm256_cmpeq_epi8(here, blank), _mm256_cmpeq_epi8(before, blank)));
}

// SkipRegular, 64 bytes a step; it leaves less than a step for SkipRegular.
[[gnu::target("avx2")]] std::size_t SkipRegularAvx2(const char* p, std::size_t i, std::size_t to) {
    for (; i + 64 <= to; i += 64) {
        const __m256i hits = _mm256_or_si256(IrregularAvx2(p + i), IrregularAvx2(p + i + 32));
        if (!_mm256_testz_si256(hits, hits)) break;
    }
    return i;
}
#endif

// The first byte of s[from, to) that cannot be copied as it stands into a handed-back text, or
// `to`: a CR, or with collapse a blank right after a blank (s[from - 1] counts when from > 0).
// Each box reads all of the text it hands back, so this runs many bytes at a time.
std::size_t NextIrregular(std::string_view s, std::size_t from, std::size_t to, bool collapse) {
    const char* p = s.data();
    if (!collapse) {
        const void* cr = from < to ? std::memchr(p + from, '\r', to - from) : nullptr;
        return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : to;
    }
    auto irregular = [p](std::size_t i) {
        return p[i] == '\r' || (p[i] == ' ' && i > 0 && p[i - 1] == ' ');
    };
    std::size_t i = from;
    if (i == 0 && to > 0) {
        if (irregular(0)) return 0;
        i = 1;
    }
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = SkipRegularAvx2(p, i, to);
#endif
    i = SkipRegular(p, i, to);
    for (; i < to; ++i)
        if (irregular(i)) return i;
    return to;
}

// Appends s as a handed-back text reads: its paragraphs joined by CR LF, an empty paragraph
// followed by a line end as one blank (the first one too when s starts after a line end), and
// with collapse no run of blanks. Text already in that form is copied as it stands, a block at a
// time, so the copy reads what the search has just brought into the cache.
void AppendInRestForm(std::string& out, std::string_view s, bool collapse, bool afterLineEnd) {
    constexpr std::size_t kBlock = 16 * 1024;
    out.reserve(out.size() + s.size() + 8);
    bool paragraphEmpty = true;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t to = std::min(s.size(), i + kBlock);
        const std::size_t j = NextIrregular(s, i, to, collapse);
        if (j > i) {
            out.append(s.substr(i, j - i));
            paragraphEmpty = false;
        }
        i = j;
        if (j == to) continue;
        if (s[j] == ' ') {  // the second blank of a run
            ++i;
            continue;
        }
        if (paragraphEmpty && afterLineEnd) out += ' ';
        out.append("\r\n");
        paragraphEmpty = true;
        afterLineEnd = true;
        i = AfterLineEnd(s, j);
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

    // Paragraphs end at CR (an LF right after it belongs to the line end); an empty paragraph
    // with a line end on both sides reads as one blank.
    std::size_t start = 0;
    bool firstParagraph = true;
    for (;;) {
        const bool blankParagraph = start > 0 && start < text.size() && text[start] == '\r';
        const std::string_view paragraph = blankParagraph ? kEmptyParagraph : text.substr(start);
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
                const std::size_t at = words.Position();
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
                    pendingStart = at;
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
                std::string& rest = layout.Rest;
                if (havePending || words.More()) {
                    const std::size_t from = havePending ? pendingStart : words.Position();
                    rest.push_back(kContinuationMark);
                    if (!blankParagraph) {
                        AppendInRestForm(rest, text.substr(start + from), rules.CollapseBlanks,
                                         false);
                        return layout;
                    }
                    AppendInRestForm(rest, paragraph.substr(from), rules.CollapseBlanks, false);
                    rest.append("\r\n");
                } else if (!blankParagraph && start + words.End() == text.size()) {
                    return layout;
                }
                const std::size_t lineEnd = blankParagraph ? start : start + words.End();
                AppendInRestForm(rest, text.substr(AfterLineEnd(text, lineEnd)),
                                 rules.CollapseBlanks, true);
                return layout;
            }
        }
        const std::size_t lineEnd = blankParagraph ? start : start + words.End();
        if (lineEnd == text.size()) break;
        start = AfterLineEnd(text, lineEnd);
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
