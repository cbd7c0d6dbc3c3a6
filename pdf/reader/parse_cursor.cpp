// Scanning procedures of the source parser. Every loop ends at the end of the text.
#include "pdf/reader/parse_cursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "pdf/core/text_utils.h"
#include "pdf/reader/object_rewrite.h"
#include "platform/error.h"
#include "platform/text.h"

namespace dw {

namespace {

constexpr int kErrTypeMismatch = 13;
constexpr std::int64_t kMaxValueLength = 32767;

constexpr bool IsWhite(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
// Whether each byte may stand inside a name or keyword; a table, since the key search asks for
// every character of an object.
constexpr std::array<bool, 256> kRegular = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        t[c] = !IsWhite(ch) && ch != '\f' && ch != '\0' && !IsDelimiter(ch);
    }
    return t;
}();
bool IsRegular(char c) {
    return kRegular[static_cast<unsigned char>(c)];
}
// What an array of references is made of: digits, "R" and blanks.
constexpr std::array<bool, 256> kReferenceRun = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        t[c] = (ch >= '0' && ch <= '9') || ch == 'R' || IsWhite(ch);
    }
    return t;
}();

// Where the line that holds position i of t ends: its first CR or LF from i, or t's end. A
// window at a time, each looked through for single bytes: a comment may run for megabytes, and a
// line that CR alone ends is not searched past for an LF.
std::size_t LineEndFrom(std::string_view t, std::size_t i) {
    constexpr std::size_t kWindow = 256;
    for (; i < t.size(); i += kWindow) {
        const std::string_view w = t.substr(i, kWindow);
        const std::size_t lf = w.find('\n');
        const std::size_t cr = w.substr(0, lf).find('\r');
        if (cr != std::string_view::npos) return i + cr;
        if (lf != std::string_view::npos) return i + lf;
    }
    return t.size();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void CheckValueLength(std::int64_t length) {
    if (length > kMaxValueLength)
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
}

bool WellFormedNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    return digits > 0 && i == t.size();
}

}  // namespace

std::size_t LiteralStringClose(std::string_view t, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return t.size();
}


std::int32_t RoundToLong(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return static_cast<std::int32_t>(r);
}

double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhite(text[i])) ++i;
    // Plain digits, as cross-reference tables and object-stream headers hold them, are read
    // without a conversion call; up to 15 digits the value is exact either way.
    {
        std::size_t e = i;
        std::int64_t v = 0;
        while (e < text.size() && e - i < 15 && IsDigit(text[e])) v = v * 10 + (text[e++] - '0');
        if (e > i && (e == text.size() || (!IsDigit(text[e]) && text[e] != '.')))
            return static_cast<double>(v);
    }
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.') && num.size() < 64)
        num += text[i++];
    if (num.empty()) return 0;
    return std::strtod(num.c_str(), nullptr);
}

std::string MapOutsideLiteralStrings(std::string_view text,
                                     const std::function<std::string(std::string_view)>& outside) {
    // Without a string the whole text is outside: most objects hold none, and this scan would
    // otherwise cost as much as the work done on the text.
    if (text.find('(') == std::string_view::npos) return outside(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            i = LineEndFrom(text, i);
        } else if (c == '(') {
            const std::size_t close = LiteralStringClose(text, i);
            if (close >= text.size()) break;
            out += outside(text.substr(from, i - from));
            out.append(text.substr(i, close + 1 - i));
            i = from = close + 1;
        } else {
            ++i;
        }
    }
    out += outside(text.substr(from));
    return out;
}

std::string NormaliseBlanks(std::string_view text) {
    return MapOutsideLiteralStrings(text, [](std::string_view part) {
        std::string out;
        out.reserve(part.size());
        for (char c : part) {
            if (c == '\r' || c == '\n') c = ' ';
            if (c == ' ' && !out.empty() && out.back() == ' ') continue;
            out += c;
        }
        return out;
    });
}

std::string ParseCursor::Peek(std::int16_t length, std::int64_t start) const {
    if (start == 0) start = pos_;
    if (length <= 0 || start < 1 || start > Length()) return {};
    return text_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

std::int64_t ParseCursor::Find(std::string_view find, std::int64_t start) const {
    if (start == 0) start = pos_;
    if (start < 1) start = 1;
    if (start > Length() + 1) return 0;
    const auto at = text_.find(find, static_cast<std::size_t>(start - 1));
    return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

void ParseCursor::SkipSpace() {
    while (IsWhite(At(pos_))) ++pos_;
}

float ParseCursor::ReadNumber() {
    SkipSpace();
    // Plain digits (object numbers, counts) are read without a conversion call; a float of an
    // integer of up to 15 digits rounds as strtof rounds its text.
    {
        std::int64_t e = pos_, v = 0;
        while (IsDigit(At(e)) && e - pos_ < 15) v = v * 10 + (At(e++) - '0');
        const char after = At(e);
        if (e > pos_ && !IsDigit(after) && after != '-' && after != '.') {
            pos_ = e;
            SkipSpace();
            return static_cast<float>(v);
        }
    }
    std::string collected;
    for (char c = At(pos_); IsDigit(c) || c == '-' || c == '.'; c = At(pos_)) {
        collected += c;
        ++pos_;
    }
    SkipSpace();
    if (collected.empty()) return 0;
    if (!WellFormedNumber(collected)) throw platform::RunError(kErrTypeMismatch, "Type mismatch");
    const float v = std::strtof(collected.c_str(), nullptr);
    if (std::isinf(v))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return v;
}

std::string ParseCursor::ReadValue(const ObjectTextFn* deref) {
    SkipSpace();
    const char c = At(pos_);
    const std::int64_t start = pos_;
    if (c == '/') {
        ++pos_;
        for (char d = At(pos_); !AtEnd(pos_); d = At(pos_)) {
            if (d == ' ' || d == '[' || d == '/' || d == '(' || d == '<' || d == '>' || d == '\r' ||
                d == '\n')
                break;
            ++pos_;
        }
        CheckValueLength(pos_ - start);
        return text_.substr(start - 1, pos_ - start);
    }
    if (c == '[') {
        int depth = 1;
        ++pos_;
        while (depth > 0 && !AtEnd(pos_)) {
            const char d = At(pos_);
            if (d == '[') ++depth;
            if (d == ']') --depth;
            ++pos_;
        }
        CheckValueLength(pos_ - start);
        return NormaliseBlanks(std::string_view(text_).substr(start - 1, pos_ - start));
    }
    if (c == '<' && At(pos_ + 1) == '<') {
        int depth = 1;
        pos_ += 2;
        while (depth > 0 && !AtEnd(pos_)) {
            if (At(pos_) == '<' && At(pos_ + 1) == '<') {
                ++depth;
                pos_ += 2;
            } else if (At(pos_) == '>' && At(pos_ + 1) == '>') {
                --depth;
                pos_ += 2;
            } else {
                ++pos_;
            }
        }
        pos_ = std::min(pos_, Length() + 1);
        CheckValueLength(pos_ - start);
        return NormaliseBlanks(std::string_view(text_).substr(start - 1, pos_ - start));
    }
    if (c == '(') {
        // 1-based: the closing ")" stands at close + 1; an unclosed string runs to the end.
        const auto close = static_cast<std::int64_t>(LiteralStringClose(text_, pos_ - 1));
        const std::int64_t body = pos_ + 1, bodyEnd = close + 1;
        pos_ = std::min(close + 2, Length() + 1);
        CheckValueLength(bodyEnd - body);
        return TextFromBytes(
            LiteralStringBytes(std::string_view(text_).substr(body - 1, bodyEnd - body)));
    }
    if (c == '<') {
        ++pos_;
        const std::int64_t e = Find(">");
        if (e == 0)
            throw platform::RunError(platform::kErrInvalidCall,
                                     platform::ErrorDescription(platform::kErrInvalidCall));
        CheckValueLength(e - pos_);
        const std::string_view hex = std::string_view(text_).substr(pos_ - 1, e - pos_);
        pos_ = e + 1;
        std::string bytes;
        int high = -1;
        for (char h : hex) {
            if (IsWhite(h) || h == '\f' || h == '\0') continue;
            const int v = HexDigit(h);
            if (v < 0) throw platform::RunError(kErrTypeMismatch, "Type mismatch");
            if (high < 0) {
                high = v;
            } else {
                bytes += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        return TextFromBytes(bytes);
    }
    if (IsDigit(c)) {
        std::string result;
        if (deref) {
            result = ReadValueDeref(*deref);
        } else {
            const std::int32_t n = RoundToLong(ReadNumber());
            if (IsDigit(At(pos_))) {
                const std::int32_t g = RoundToLong(ReadNumber());
                if (At(pos_) == 'R') result = std::to_string(n) + " " + std::to_string(g) + " R";
            } else {
                result = std::to_string(n);
            }
        }
        ++pos_;
        return result;
    }
    return {};
}

std::string ParseCursor::ReadValueDeref(const ObjectTextFn& objectText) {
    const std::int32_t n = RoundToLong(ReadNumber());
    if (!IsDigit(At(pos_))) return std::to_string(n);
    ReadNumber();
    SkipSpace();
    if (At(pos_) != 'R') return {};
    return NormaliseBlanks(objectText(n));
}

bool ParseCursor::FindKey(std::string_view key, std::int64_t start) {
    if (start == 0) start = pos_;
    if (start < 1 || start > Length()) return false;
    // A key is matched by its bytes as written or through a name's escapes: a text that holds
    // neither them nor a "#" has no such key, and most searches miss.
    const std::string_view rest =
        std::string_view(text_).substr(static_cast<std::size_t>(start - 1));
    if (rest.find(key) == std::string_view::npos && rest.find('#') == std::string_view::npos)
        return false;
    const std::int64_t open = Find("<<", start);
    if (open == 0) return false;
    const std::string_view t(text_);
    const std::size_t n = t.size();
    // Keys of the dictionary that opens at `open`, at its own level only; nested values are
    // stepped over whole. The last of a repeated key wins.
    std::size_t found = std::string_view::npos;
    std::size_t i = static_cast<std::size_t>(open - 1) + 2;
    int depth = 0;          // nesting inside the current value
    bool wantKey = true;    // at depth 0: the next token is a key
    while (i < n) {
        const char c = t[i];
        if (depth > 0 && kReferenceRun[static_cast<unsigned char>(c)]) {
            // Inside a value, blanks and tokens of digits and "R" alone (an array of references
            // holds thousands) change nothing: stepped over at once, up to the start of a token
            // that goes on with other bytes.
            // As a number, so that eight looks combine without a branch for each.
            const auto run = [&](std::size_t k) -> unsigned {
                return kReferenceRun[static_cast<unsigned char>(t[k])];
            };
            std::size_t e = i + 1;
            while (e + 8 <= n && (run(e) & run(e + 1) & run(e + 2) & run(e + 3) & run(e + 4) &
                                  run(e + 5) & run(e + 6) & run(e + 7)))
                e += 8;
            while (e < n && run(e)) ++e;
            if (e == n || !IsRegular(t[e])) {
                i = e;
                continue;
            }
            // The run's last token goes on: it is read from its start as any other.
            std::size_t token = e;
            while (token > i && !IsWhite(t[token - 1])) --token;
            if (token != i) {
                i = token;
                continue;
            }
        }
        if (IsWhite(c) || c == '\f' || c == '\0') {
            ++i;
        } else if (c == '%') {
            i = LineEndFrom(t, i);
        } else if (c == '(') {
            i = std::min(LiteralStringClose(t, i) + 1, t.size());
            if (depth == 0) wantKey = true;
        } else if (c == '<' && i + 1 < n && t[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < n && t[i + 1] == '>') {
            i += 2;
            if (depth == 0) break;
            if (--depth == 0) wantKey = true;
        } else if (c == '<') {
            const auto e = t.find('>', i + 1);
            i = e == std::string_view::npos ? n : e + 1;
            if (depth == 0) wantKey = true;
        } else if (c == '[') {
            ++depth;
            ++i;
        } else if (c == ']') {
            ++i;
            if (depth > 0 && --depth == 0) wantKey = true;
        } else if (c == '/') {
            std::size_t e = i + 1;
            while (e < n && IsRegular(t[e])) ++e;
            if (depth == 0) {
                if (wantKey) {
                    const std::string_view name = t.substr(i + 1, e - i - 1);
                    if (name == key ||
                        (name.find('#') != std::string_view::npos && NameText(name) == key))
                        found = e;
                    wantKey = false;
                } else {
                    wantKey = true;
                }
            }
            i = e;
        } else {
            // A number, a keyword, or a reference "n g R" as one value.
            std::size_t e = i;
            while (e < n && IsRegular(t[e])) ++e;
            if (e == i) ++e;  // a stray delimiter
            // A stream written inside a nested dictionary: its data are no tokens.
            if (depth > 0 && t.substr(i, e - i) == "stream") {
                const auto k = t.find("endstream", e);
                i = k == std::string_view::npos ? n : k + 9;
                continue;
            }
            if (depth == 0 && !wantKey) {
                std::size_t g = e;
                while (g < n && IsWhite(t[g])) ++g;
                std::size_t ge = g;
                while (ge < n && IsDigit(t[ge])) ++ge;
                std::size_t r = ge;
                while (r < n && IsWhite(t[r])) ++r;
                if (ge > g && g > e && r > ge && r < n && t[r] == 'R' &&
                    (r + 1 == n || !IsRegular(t[r + 1])))
                    e = r + 1;
                wantKey = true;
            }
            i = e;
        }
    }
    if (found == std::string_view::npos) return false;
    pos_ = static_cast<std::int64_t>(found) + 1;
    return true;
}

std::int32_t ParseCursor::ReadReference() {
    const std::int32_t n = RoundToLong(ReadNumber());
    ReadNumber();
    if (At(pos_) == 'R') {
        ++pos_;
        return n;
    }
    return 0;
}

void ParseCursor::ReadBracketedReferences(std::vector<std::int32_t>& list) {
    ++pos_;
    const std::int64_t e = Find("]");
    std::vector<std::int32_t> found;
    while (pos_ <= e - 5) {
        const std::int64_t before = pos_;
        const std::int32_t r = ReadReference();
        if (r != 0) found.push_back(r);
        // A token that is no reference (a name, null) is stepped over.
        if (pos_ == before) ++pos_;
    }
    if (!found.empty()) list = std::move(found);
}

void ParseCursor::ReadReferenceList(std::vector<std::int32_t>& list) {
    SkipSpace();
    if (At(pos_) == '[') {
        ReadBracketedReferences(list);
        return;
    }
    const std::int32_t r = ReadReference();
    if (r != 0) list = {r};
}

void ReadReferenceArray(const std::string& text, std::vector<std::int32_t>& list) {
    ParseCursor c(text);
    c.SkipSpace();
    if (c.Peek(1) == "[") {
        // Reuse the bracketed form of ReadReferenceList; a single reference is not read here.
        c.ReadReferenceList(list);
    }
}

std::string TextFromBytes(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        // UTF-16BE after its byte-order mark: to UTF-8, then to the ANSI code page.
        std::string utf8;
        auto put = [&](std::uint32_t cp) {
            if (cp < 0x80) {
                utf8 += static_cast<char>(cp);
            } else if (cp < 0x800) {
                utf8 += static_cast<char>(0xC0 | cp >> 6);
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                utf8 += static_cast<char>(0xE0 | cp >> 12);
                utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | cp >> 18);
                utf8 += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            }
        };
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const std::uint32_t u = static_cast<unsigned char>(bytes[i]) << 8 |
                                    static_cast<unsigned char>(bytes[i + 1]);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
                const std::uint32_t lo = static_cast<unsigned char>(bytes[i + 2]) << 8 |
                                         static_cast<unsigned char>(bytes[i + 3]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            put(u >= 0xD800 && u < 0xE000 ? '?' : u);
        }
        std::string out = platform::Utf8ToAnsi(utf8);
        std::erase(out, '\0');
        return out;
    }
    // Without the mark a text string is PDFDocEncoding; codes the encoding leaves undefined are
    // kept as they are, characters the code page lacks become "?", as in UTF-16 text.
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) continue;
        const std::int32_t unicode = PdfDocToUnicode(u);
        if (unicode < 0) {
            out += c;
            continue;
        }
        const std::int32_t ansi = AnsiFromUnicode(unicode);
        out += ansi < 0 ? '?' : static_cast<char>(ansi);
    }
    return out;
}

std::string NameText(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int high = name[i] == '#' && i + 2 < name.size() ? HexDigit(name[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(name[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool EndsObject(std::string_view file, std::size_t p) {
    const std::size_t after = p + 6;
    return after == file.size() ||
           (after < file.size() &&
            (file[after] == '\n' || file[after] == '\r' || file[after] == ' '));
}

bool BeginsStreamData(std::string_view file, std::size_t p) {
    std::size_t q = p + 6;
    while (q < file.size() && file[q] == ' ') ++q;
    return q < file.size() && (file[q] == '\n' || file[q] == '\r');
}

ObjectEnd FindObjectEnd(std::string_view file, std::size_t from, std::size_t limit) {
    const std::string_view t = file.substr(0, std::min(limit, file.size()));
    const std::size_t n = t.size();
    ObjectEnd r;
    int depth = 0;
    std::size_t inlineMark = std::string_view::npos;
    std::size_t i = from;
    while (i < n) {
        const char c = t[i];
        if (c == '%') {
            i = LineEndFrom(t, i);
        } else if (c == '(') {
            i = std::min(LiteralStringClose(t, i) + 1, n);
        } else if (c == '<' && i + 1 < n && t[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < n && t[i + 1] == '>') {
            if (depth > 0) --depth;
            i += 2;
        } else if (c == '<') {
            const auto e = t.find('>', i + 1);
            i = e == std::string_view::npos ? n : e + 1;
        } else if (c == '/') {
            for (++i; i < n && IsRegular(t[i]);) ++i;
        } else if (!IsRegular(c)) {
            ++i;  // white space, or a delimiter that stands alone
        } else {
            std::size_t e = i;
            while (e < n && IsRegular(t[e])) ++e;
            const std::string_view token = t.substr(i, e - i);
            if (token == "endobj" && EndsObject(file, i)) {
                // A dictionary still open here never closed: its first stream is the object's.
                if (depth > 0 && inlineMark != std::string_view::npos)
                    r.Mark = inlineMark;
                else
                    r.End = i;
                r.Scanned = i;
                return r;
            }
            if (token == "stream" && BeginsStreamData(file, i)) {
                if (depth == 0) {
                    r.Mark = r.Scanned = i;
                    return r;
                }
                if (inlineMark == std::string_view::npos) inlineMark = i;
                const auto k = t.find("endstream", e);
                e = k == std::string_view::npos ? n : k + 9;
            }
            i = e;
        }
    }
    r.Scanned = n;
    return r;
}

bool NeedsStripping(std::string_view text) {
    return text.find('(') != std::string_view::npos || text.find('%') != std::string_view::npos ||
           (!text.empty() && text.back() == '<');
}

std::string StripComments(std::string_view text) {
    // Nothing to do without comments or strings, unless a lone "<" ends the text.
    if (!NeedsStripping(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '(') {
            const std::size_t e = std::min(LiteralStringClose(text, i) + 1, text.size());
            // Line joins inside the string are dropped here, before line ends turn into blanks.
            for (std::size_t k = i; k < e; ++k) {
                if (text[k] == '\\' && k + 1 < e) {
                    const char n = text[k + 1];
                    if (n == '\r' || n == '\n') {
                        k += (n == '\r' && k + 2 < e && text[k + 2] == '\n') ? 2 : 1;
                        continue;
                    }
                    out += text[k];
                    out += n;
                    ++k;
                    continue;
                }
                if (text[k] == '\r') {
                    if (k + 1 < e && text[k + 1] == '\n') ++k;
                    out += '\n';
                    continue;
                }
                out += text[k];
            }
            i = e;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] != '<') {
            const auto e = text.find('>', i + 1);
            const std::size_t stop = e == std::string_view::npos ? text.size() : e + 1;
            out.append(text.substr(i, stop - i));
            i = stop;
        } else if (c == '<') {
            out += "<<";
            i += 2;
        } else if (c == '%') {
            // A comment is white space up to its line end.
            i = LineEndFrom(text, i);
            out += ' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace dw
