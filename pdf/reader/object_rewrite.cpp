// Token-level rewriting of source object texts and the decoding of copied content streams.
#include "pdf/reader/object_rewrite.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "pdf/core/text_utils.h"
#include "pdf/reader/inflate.h"
#include "pdf/reader/parse_cursor.h"
#include "platform/error.h"

namespace dw {

namespace {

// Every fault found while reading source text ends here: the thrown error carries the invalid-data
// code, and its text is that code's description followed by the detail.
[[noreturn]] void Invalid(const std::string& what) {
    throw platform::RunError(platform::kErrInvalidData,
                             platform::ErrorDescription(platform::kErrInvalidData) + ": " + what);
}

bool IsWhite(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}
bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
bool IsRegular(char c) {
    return !IsWhite(c) && !IsDelimiter(c);
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
}

// Digits as a number; absurdly long ones saturate, so they name no object.
std::int64_t DigitsValue(std::string_view t) {
    std::int64_t v = 0;
    for (char c : t) {
        // The guard uses a twentieth of the maximum, not a tenth, so it fires early with room to
        // spare: any value up to max/20, times ten plus nine, still fits. Longer digit runs return
        // the maximum instead of wrapping.
        if (v > std::numeric_limits<std::int64_t>::max() / 20)
            return std::numeric_limits<std::int64_t>::max();
        v = v * 10 + (c - '0');
    }
    return v;
}

std::size_t RegularEnd(std::string_view t, std::size_t i) {
    while (i < t.size() && IsRegular(t[i])) ++i;
    return i;
}

std::size_t SkipWhite(std::string_view t, std::size_t i) {
    while (i < t.size() && IsWhite(t[i])) ++i;
    return i;
}

// Accepts a single name or an array of names, such as "[/FlateDecode /FlateDecode]", giving two
// entries in order. Each name passes through NameText before it is compared. Whitespace and
// brackets are skipped, so an empty filter yields an empty list, and any other character throws.
std::vector<std::string> FilterNames(const std::string& filter) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < filter.size()) {
        const char c = filter[i];
        if (c == '/') {
            const std::size_t e = RegularEnd(filter, i + 1);
            names.push_back(NameText(std::string_view(filter).substr(i + 1, e - i - 1)));
            i = e;
        } else if (IsWhite(c) || c == '[' || c == ']') {
            ++i;
        } else {
            Invalid("filter is not a name: " + filter);
        }
    }
    return names;
}

}  // namespace

// `body` is the text between the parentheses. A backslash at the very end is dropped, because the
// loop stops there.
std::string LiteralStringBytes(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= body.size()) break;
        const char e = body[i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '\r':
                // A backslash before a line end continues the string on the next line.
                if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
                break;
            case '\n':
                break;
            default:
                // Up to three octal digits are read, and the value is masked to one byte, so
                // "\101" gives 65 and "\777" gives 255. The step back by one is there because the
                // for loop's own increment moves past the last digit.
                if (e >= '0' && e <= '7') {
                    int v = 0, digits = 0;
                    while (i < body.size() && digits < 3 && body[i] >= '0' && body[i] <= '7') {
                        v = v * 8 + (body[i] - '0');
                        ++i;
                        ++digits;
                    }
                    --i;
                    out += static_cast<char>(v & 0xFF);
                } else {
                    out += e;  // "\(", "\)", "\\" and unknown escapes: the character itself
                }
        }
    }
    return out;
}

// Whitespace is skipped and any other non-hex character throws. An odd final digit is padded with
// zero, so "4" alone gives 0x40.
std::string HexStringBytes(std::string_view body) {
    std::string out;
    int high = -1;
    for (char c : body) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (IsWhite(c))
            continue;
        else
            Invalid("bad character in hex string");
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) out += static_cast<char>(high * 16);
    return out;
}

// Text is copied as it stands, token by token, with three exceptions. Strings go through
// hooks.Strings when that hook is set. "n g R" references are renumbered through hooks.Reference.
// The value of /Length in the outermost dictionary is replaced by hooks.Length when that is not
// negative.
std::string RewriteObjectText(std::string_view t, const RewriteHooks& hooks) {
    std::string out;
    out.reserve(t.size() + 16);
    int dictDepth = 0, arrayDepth = 0;
    bool lengthValue = false;  // the next value is that of the outer /Length
    std::size_t i = 0;
    // A string (opening at `from`, its body ending at `bodyEnd`, the whole at `to`) is decoded
    // only to pass through the hook; otherwise its text stays exactly as it is.
    auto putString = [&](std::size_t from, std::size_t to, std::size_t bodyEnd,
                         std::string (*decode)(std::string_view)) {
        // With a hook, the result is always written as an escaped literal string, even when the
        // source was a hex string.
        if (hooks.Strings)
            out += "(" +
                   EscapeLiteral(hooks.Strings(decode(t.substr(from + 1, bodyEnd - from - 1)))) +
                   ")";
        else
            out.append(t.substr(from, to - from));
    };
    while (i < t.size()) {
        const char c = t[i];
        if (IsWhite(c)) {
            out += c;
            ++i;
            continue;
        }
        // The /Length flag holds for exactly one non-white token. If that token is not a number or
        // a reference, for example a string, the flag is simply dropped and nothing is replaced.
        const bool wantedLength = lengthValue;
        lengthValue = false;
        if (c == '(') {
            const std::size_t e = LiteralStringClose(t, i);
            // The min keeps `stop` within the text when the close reported is at its end.
            const std::size_t stop = std::min(e + 1, t.size());
            putString(i, stop, e, LiteralStringBytes);
            i = stop;
        } else if (c == '<' && i + 1 < t.size() && t[i + 1] == '<') {
            out += "<<";
            ++dictDepth;
            i += 2;
        } else if (c == '>' && i + 1 < t.size() && t[i + 1] == '>') {
            out += ">>";
            --dictDepth;
            i += 2;
        } else if (c == '<') {
            // A hex string ends at the first '>'. One with no '>' runs to the end of the text.
            std::size_t e = t.find('>', i + 1);
            if (e == std::string_view::npos) e = t.size();
            const std::size_t stop = std::min(e + 1, t.size());
            putString(i, stop, e, HexStringBytes);
            i = stop;
        } else if (c == '/') {
            const std::size_t e = RegularEnd(t, i + 1);
            const std::string_view name = t.substr(i, e - i);
            out.append(name);
            // Depth 1 outside any array means the direct key of the outer dictionary. Nested
            // /Length keys keep their values.
            lengthValue = hooks.Length >= 0 && dictDepth == 1 && arrayDepth == 0 &&
                          NameText(name.substr(1)) == "Length";
            i = e;
        } else if (IsRegular(c)) {
            const std::size_t e = RegularEnd(t, i);
            const std::string_view token = t.substr(i, e - i);
            // "n g R": two unsigned integers and the R keyword, standing alone.
            std::size_t after = 0;
            std::int64_t generation = -1;
            // A reference needs whitespace between all three tokens, and R must be a token of its
            // own. "12 0 R" matches, but "12 0 Rx" and "12 0R" do not, and those are copied as
            // plain tokens.
            if (AllDigits(token)) {
                const std::size_t g = SkipWhite(t, e);
                const std::size_t ge = RegularEnd(t, g);
                if (g > e && AllDigits(t.substr(g, ge - g))) {
                    const std::size_t r = SkipWhite(t, ge);
                    if (r > ge && r < t.size() && t[r] == 'R' && RegularEnd(t, r) == r + 1) {
                        after = r + 1;
                        generation = DigitsValue(t.substr(g, ge - g));
                    }
                }
            }
            // A /Length given as a reference is replaced whole by the number, so "5 0 R" becomes a
            // single integer.
            if (wantedLength) {
                out += std::to_string(hooks.Length);
                i = after ? after : e;
            } else if (after) {
                // The hook's positive result becomes a reference with generation 0. Zero or a
                // negative result writes null in place of the reference.
                const std::int32_t to = hooks.Reference(DigitsValue(token), generation);
                out += to > 0 ? std::to_string(to) + " 0 R" : std::string("null");
                i = after;
            } else {
                out.append(token);
                i = e;
            }
        } else {
            // Brackets and any other single character are copied one at a time, and only brackets
            // change the array depth.
            if (c == '[') ++arrayDepth;
            if (c == ']') --arrayDepth;
            out += c;
            ++i;
        }
    }
    return out;
}

// With no filter, the stored bytes are returned as a copy. Each listed filter must be FlateDecode,
// and each stage skips two header bytes before raw inflation.
ByteBuffer DecodeFilters(const std::string& data, const std::string& filter,
                         const std::string& decodeParms, std::size_t maxOutput) {
    const std::vector<std::string> names = FilterNames(filter);
    if (names.empty()) return ByteBuffer(data);
    // A predictor would need undoing after inflation; content streams do not use one. Each
    // dictionary of the parameters (an array holds one per filter) is asked.
    ParseCursor parms(decodeParms);
    // The loop visits each "<<" that Find reports until it reports 0. Any dictionary whose
    // Predictor is above 1 rejects the stream.
    for (std::int64_t at = parms.Find("<<", 1); at != 0; at = parms.Find("<<", at + 2))
        if (parms.FindKey("Predictor", at) && LeadingNumber(parms.ReadValue()) > 1)
            Invalid("predictor in content stream");
    // Each stage reads the one before it: the stored data first.
    ByteBuffer out;
    std::string_view in = data;
    for (const std::string& name : names) {
        if (name != "FlateDecode") Invalid("content stream filter /" + name + " is not supported");
        // Deflate expands at most about 1032 to 1, so the cap never exceeds what the input can
        // produce. For example, 100 input bytes give a cap of 104224.
        const std::size_t cap = std::min(maxOutput, in.size() * 1032 + 1024);
        ByteBuffer next;
        const InflateStatus st =
            Inflate(in.size() >= 2 ? in.substr(2) : std::string_view{}, next, cap);
        // The size is checked here as well: the ceiling is what this caller promises.
        if ((st == InflateStatus::OutputLimit && cap == maxOutput) || next.size() > maxOutput)
            Invalid("stream decodes to more than " + std::to_string(maxOutput) + " bytes");
        if (st != InflateStatus::Ok)
            throw platform::RunError(platform::kErrInvalidData,
                                     std::string("Inflate failed: ") + InflateStatusText(st));
        // `in` views the previous result. It is read by Inflate before `out` is replaced, and then
        // it is pointed at the new stage.
        out = std::move(next);
        in = out;
    }
    return out;
}

// Reads exactly four numbers, with brackets optional, and returns them ordered as minimum x,
// minimum y, maximum x, maximum y. For example, "[10 20 0 5]" gives {0, 5, 10, 20}.
std::array<double, 4> RectangleNumbers(std::string_view text) {
    std::vector<double> v;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsWhite(c) || c == '[' || c == ']') {
            ++i;
            continue;
        }
        const std::size_t e = RegularEnd(text, i);
        // A delimiter leaves e equal to i. The one-character token keeps strtod's input non-empty,
        // and the e == i test below then rejects it.
        const std::string token(text.substr(i, std::max<std::size_t>(e - i, 1)));
        char* end = nullptr;
        const double x = std::strtod(token.c_str(), &end);
        // Tokens containing x, n or i in either case are rejected, so the hex, nan and inf forms
        // that strtod accepts do not count as numbers. A fifth number also throws.
        if (e == i || *end != '\0' || token.find_first_of("xXnNiI") != std::string::npos ||
            v.size() == 4)
            throw platform::RunError(13, "Type mismatch");
        v.push_back(x);
        i = e;
    }
    if (v.size() != 4) throw platform::RunError(13, "Type mismatch");
    return {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

}  // namespace dw
