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
// How a handed-back text begins: the continuation mark, and after it the line end of a blank
// paragraph cut after its first (empty) word.
constexpr std::string_view kMarkLead("\0", 1);
constexpr std::string_view kMarkLineEndLead("\0\r\n", 3);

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

// What a handed-back text has read so far, as the rewriting of the rest goes on.
struct RestState {
    bool ParagraphEmpty = true;  // nothing since the last line end (or the start)
    bool AfterLineEnd = false;   // a line end went before (or the text starts after one)
    bool AfterBlank = false;     // the byte read last was a blank
};

#if defined(__x86_64__)
// One bit a byte for 64 bytes: the bytes of lo, then those of hi, equal to c.
[[gnu::target("avx2")]] inline std::uint64_t EqualMask(__m256i lo, __m256i hi, char c) {
    const __m256i v = _mm256_set1_epi8(c);
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v)));
    return low | static_cast<std::uint64_t>(high) << 32;
}

// Finds the first CR or blank after a blank in p[i, to), 64 bytes a step; blankBefore says
// whether p[i - 1] is a blank. True with i there, or false with i where less than a step is left.
[[gnu::target("avx2")]] bool FindIrregularAvx2(const char* p, std::size_t& i, std::size_t to,
                                               bool blankBefore) {
    std::uint64_t before = blankBefore ? 1 : 0;
    for (; i + 64 <= to; i += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const std::uint64_t blanks = EqualMask(lo, hi, ' ');
        const std::uint64_t hits = EqualMask(lo, hi, '\r') | (blanks & (blanks << 1 | before));
        if (hits != 0) {
            i += static_cast<std::size_t>(__builtin_ctzll(hits));
            return true;
        }
        before = blanks >> 63;
    }
    return false;
}

// The bytes of a 64-byte block (one bit each, lo's then hi's) at which a move in place stops: a
// CR that is not the first half of a CR LF kept as it stands (no LF right after it in the block,
// or it ends an empty paragraph after a line end), and with collapse a blank after a blank.
// lineEndBefore and blankBefore are the bits of the byte before the block.
struct BlockBits {
    std::uint64_t Stops, Crs, Lfs, Blanks;
    std::uint64_t LineEnded;  // bytes right after a line end: their paragraph is empty
    // Whether the block ends with a line end, as the next block's lineEndBefore.
    std::uint64_t EndsLine() const { return (Crs >> 62) & (Lfs >> 63) & 1; }
};

[[gnu::target("avx2")]] inline BlockBits BlockStops(__m256i lo, __m256i hi, bool collapse,
                                                    std::uint64_t lineEndBefore,
                                                    std::uint64_t blankBefore) {
    BlockBits b;
    b.Crs = EqualMask(lo, hi, '\r');
    b.Lfs = EqualMask(lo, hi, '\n');
    b.LineEnded = ((b.Crs << 1) & b.Lfs) << 1 | lineEndBefore;
    b.Stops = b.Crs & (~(b.Lfs >> 1) | b.LineEnded);
    b.Blanks = 0;
    if (collapse) {
        b.Blanks = EqualMask(lo, hi, ' ');
        b.Stops |= b.Blanks & (b.Blanks << 1 | blankBefore);
    }
    return b;
}

[[gnu::target("avx2")]] inline void Store128(char* p, __m256i v0, __m256i v1, __m256i v2,
                                             __m256i v3) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), v2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 96), v3);
}

// Moves src[r, end) to dst[w, ...) 128 bytes a step, up to the first byte that does not stay as
// it is (see BlockStops), keeping state up to date. dst is another buffer with room for all of
// it, or src itself with w <= r: a step is read whole before it is written, so nothing still to
// be read is written over. The search and the move read the text once, and paragraphs that are
// already joined by CR LF move with the rest. Returns true at such a byte (r there; what it is
// decides whether a blank went before it), false with less than a step left.
[[gnu::target("avx2")]] bool MoveRegularAvx2(const char* src, char* dst, std::size_t& r,
                                             std::size_t& w, std::size_t end, bool collapse,
                                             RestState& state) {
    // Kept in locals while the loop runs: the stores may alias anything, so the compiler would
    // otherwise reload the caller's positions and state after each of them.
    std::size_t i = r, o = w;
    bool paragraphEmpty = state.ParagraphEmpty, afterLineEnd = state.AfterLineEnd;
    const auto done = [&](bool stopped, std::uint64_t blankBefore) {
        r = i;
        w = o;
        state.ParagraphEmpty = paragraphEmpty;
        state.AfterLineEnd = afterLineEnd;
        // Without collapse nothing asks whether a blank went before.
        if (!stopped) state.AfterBlank = blankBefore != 0;
        return stopped;
    };
    const __m256i cr = _mm256_set1_epi8('\r');
    std::uint64_t lineEndBefore = paragraphEmpty && afterLineEnd ? 1 : 0;
    std::uint64_t blankBefore = state.AfterBlank ? 1 : 0;
    for (; i + 128 <= end; i += 128, o += 128) {
        // Four named vectors, not an array: GCC keeps an array on the stack and moves it in
        // halves, which costs more than the search.
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
        const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
        const __m256i crs = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr)),
            _mm256_or_si256(_mm256_cmpeq_epi8(v2, cr), _mm256_cmpeq_epi8(v3, cr)));
        std::uint64_t blanksHigh = 0, pairs = 0;
        if (collapse) {
            const std::uint64_t blanksLow = EqualMask(v0, v1, ' ');
            blanksHigh = EqualMask(v2, v3, ' ');
            pairs = (blanksLow & (blanksLow << 1 | blankBefore)) |
                    (blanksHigh & (blanksHigh << 1 | blanksLow >> 63));
        }
        if (pairs == 0 && _mm256_testz_si256(crs, crs)) {
            // No line end and no run of blanks: the common step, with fewer bits to work out.
            Store128(dst + o, v0, v1, v2, v3);
            lineEndBefore = 0;
            blankBefore = blanksHigh >> 63;
            paragraphEmpty = false;
            continue;
        }
        const BlockBits low = BlockStops(v0, v1, collapse, lineEndBefore, blankBefore);
        const BlockBits high = BlockStops(v2, v3, collapse, low.EndsLine(), low.Blanks >> 63);
        if ((low.Stops | high.Stops) != 0) {
            const bool inLow = low.Stops != 0;
            const BlockBits& at = inLow ? low : high;
            const auto bit = static_cast<unsigned>(__builtin_ctzll(at.Stops));
            const std::uint64_t crsPassed =
                (inLow ? 0 : low.Crs) | (at.Crs & ((std::uint64_t{1} << bit) - 1));
            const std::size_t n = (inLow ? 0 : 64) + bit;
            if (n > 0) {
                std::memmove(dst + o, src + i, n);
                i += n;
                o += n;
                paragraphEmpty = ((at.LineEnded >> bit) & 1) != 0;
                if (crsPassed != 0) afterLineEnd = true;
            }
            return done(true, blankBefore);
        }
        Store128(dst + o, v0, v1, v2, v3);
        lineEndBefore = high.EndsLine();
        blankBefore = high.Blanks >> 63;
        paragraphEmpty = lineEndBefore != 0;
        if ((low.Crs | high.Crs) != 0) afterLineEnd = true;
    }
    return done(false, blankBefore);
}

bool HaveAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// Sizes s to n and has write(p) fill it, keeping the first bytes it says it wrote; the bytes
// are not zeroed first where the library can (from C++23), so they are written once.
template <typename Write>
void FillUnset(std::string& s, std::size_t n, Write write) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    s.resize_and_overwrite(n, [&write](char* p, std::size_t) { return write(p); });
#else
    s.resize(n);
    s.resize(write(s.data()));
#endif
}

// Writes texts in the form a handed-back text takes (see BoxRest), into a buffer of its own or
// over the text itself. It remembers where the last call stopped, so one text can be written in
// parts. Text already in that form is moved as it stands while it is searched, so each byte is
// read once (without AVX2, a block at a time: the move reads what the search has just brought
// into the cache).
class RestWriter {
  public:
    RestWriter(bool collapse, bool afterLineEnd) : collapse_(collapse) {
        state_.AfterLineEnd = afterLineEnd;
    }

    // Appends s[r, end) to out, growing it as line ends need.
    void Append(std::string_view s, std::size_t r, std::string& out) {
        const char* p = s.data();
        while (r < s.size()) {
            const std::size_t to = std::min(s.size(), r + kBlock);
            const std::size_t j = NextIrregular(p, r, to);
            if (j > r) {
                out.append(p + r, j - r);
                Copied(p[j - 1]);
            }
            r = j;
            if (j == to) continue;
            if (p[j] == ' ') {
                SkipBlank(r);
                continue;
            }
            if (state_.ParagraphEmpty && state_.AfterLineEnd) out += ' ';
            out.append("\r\n");
            r = LineEnded(s, j);
        }
    }

    // Writes s[r, end) to dst from w on, where dst has `room` bytes and w + (end - r) <= room:
    // another buffer, or s's own with room its size (so w stays at most r). Stops where a line
    // end would leave too little room for the bytes still to be read, with r and w there, and
    // returns false; else w is the end.
    bool Write(std::string_view s, char* dst, std::size_t room, std::size_t& r, std::size_t& w) {
        const char* src = s.data();
        while (r < s.size()) {
            if (!MoveRegular(src, dst, r, w, s.size())) continue;
            if (src[r] == ' ') {
                SkipBlank(r);
                continue;
            }
            const bool blank = state_.ParagraphEmpty && state_.AfterLineEnd;
            const std::size_t next = AfterLineEnd(s, r);
            if (w + (blank ? 3 : 2) + (s.size() - next) > room) return false;
            if (blank) dst[w++] = ' ';
            dst[w++] = '\r';
            dst[w++] = '\n';
            r = LineEnded(s, r);
        }
        return true;
    }

  private:
    static constexpr std::size_t kBlock = 16 * 1024;

    // Moves the bytes from src[r] on that stay as they are to dst[w], a block at a time,
    // advancing both; true when it stopped at a byte that does not stay, false at the end of a
    // block (or of the text).
    bool MoveRegular(const char* src, char* dst, std::size_t& r, std::size_t& w, std::size_t end) {
#if defined(__x86_64__)
        if (HaveAvx2() && MoveRegularAvx2(src, dst, r, w, end, collapse_, state_)) return true;
#endif
        const std::size_t to = std::min(end, r + kBlock);
        const std::size_t j = NextIrregular(src, r, to);
        if (j > r) {
            const char last = src[j - 1];
            std::memmove(dst + w, src + r, j - r);
            w += j - r;
            r = j;
            Copied(last);
        }
        return j < to;
    }

    void Copied(char last) {
        state_.ParagraphEmpty = false;
        state_.AfterBlank = last == ' ';
    }
    // The second blank of a run, left out.
    void SkipBlank(std::size_t& r) {
        ++r;
        state_.AfterBlank = true;
    }
    std::size_t LineEnded(std::string_view s, std::size_t cr) {
        state_.ParagraphEmpty = true;
        state_.AfterLineEnd = true;
        state_.AfterBlank = false;
        return AfterLineEnd(s, cr);
    }

    // The first byte of p[from, to) that cannot be copied as it stands, or `to`: a CR, or with
    // collapse a blank right after a blank. p[from - 1] may have been written over, so whether
    // a blank went before p[from] is remembered; from there on p[from, to) is only read.
    std::size_t NextIrregular(const char* p, std::size_t from, std::size_t to) const {
        if (!collapse_) {
            const void* cr = from < to ? std::memchr(p + from, '\r', to - from) : nullptr;
            return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : to;
        }
        std::size_t i = from;
#if defined(__x86_64__)
        if (HaveAvx2() && FindIrregularAvx2(p, i, to, state_.AfterBlank)) return i;
#endif
        // What the steps above left (all of it without AVX2): its first byte against the one
        // before, then 16 bytes at a time.
        if (i == from) {
            if (i == to) return to;
            if (p[i] == '\r' || (p[i] == ' ' && state_.AfterBlank)) return i;
            ++i;
        }
        i = SkipRegular(p, i, to);
        for (; i < to; ++i)
            if (p[i] == '\r' || (p[i] == ' ' && p[i - 1] == ' ')) return i;
        return to;
    }

    bool collapse_;
    RestState state_;
};

}  // namespace

BoxLines BreakTextBox(std::string_view text, const TextMeasure& measure, const BoxRules& rules) {
    BoxLines layout;
    // Nothing left until the box fills.
    layout.Rest.From = text.size();
    layout.Rest.CollapseBlanks = rules.CollapseBlanks;
    bool continuation = false;
    if (!text.empty() && text.front() == kContinuationMark) {
        text.remove_prefix(1);
        continuation = true;
    }
    // Offsets in text from here on, made offsets in the text as given.
    const std::size_t given = continuation ? 1 : 0;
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
                BoxRest& rest = layout.Rest;
                if (havePending || words.More()) {
                    const std::size_t from = havePending ? pendingStart : words.Position();
                    if (!blankParagraph) {
                        rest.Lead = kMarkLead;
                        rest.From = given + start + from;
                        return layout;
                    }
                    // A line holds at least one word, so nothing of the blank is left but its
                    // line end.
                    rest.Lead = kMarkLineEndLead;
                } else if (!blankParagraph && start + words.End() == text.size()) {
                    return layout;
                }
                const std::size_t lineEnd = blankParagraph ? start : start + words.End();
                rest.From = given + AfterLineEnd(text, lineEnd);
                rest.AfterLineEnd = true;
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

std::string RestOf(std::string_view text, const BoxRest& rest) {
    std::string out;
    const std::size_t from = std::min(rest.From, text.size());
    if (rest.Lead.empty() && from == text.size()) return out;
    // Exact unless line ends or blank paragraphs add to it; then what is written so far stays and
    // the rest of it is appended.
    const std::size_t room = rest.Lead.size() + (text.size() - from);
    RestWriter writer(rest.CollapseBlanks, rest.AfterLineEnd);
    std::size_t r = from, w = rest.Lead.size();
    bool whole = false;
    FillUnset(out, room, [&](char* p) {
        if (!rest.Lead.empty()) std::memcpy(p, rest.Lead.data(), rest.Lead.size());
        whole = writer.Write(text, p, room, r, w);
        return w;
    });
    if (!whole) {
        out.reserve(w + (text.size() - r) + 16);
        writer.Append(text, r, out);
    }
    return out;
}

void KeepRest(std::string& text, const BoxRest& rest) {
    if (rest.Lead.size() > rest.From) {
        text = RestOf(text, rest);
        return;
    }
    text.replace(0, rest.Lead.size(), rest.Lead);
    std::size_t r = rest.From, w = rest.Lead.size();
    RestWriter writer(rest.CollapseBlanks, rest.AfterLineEnd);
    if (writer.Write(text, text.data(), text.size(), r, w)) {
        text.resize(w);
        return;
    }
    // It grows past its place: what is written so far, then the rest of it anew.
    std::string grown;
    grown.reserve(w + (text.size() - r) + 16);
    grown.append(text, 0, w);
    writer.Append(text, r, grown);
    text = std::move(grown);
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
