// Scanning procedures of the source parser. Every loop ends at the end of the text.
#include "pdf/reader/parse_cursor.h"

#include <cmath>
#include <cstdlib>

#include "platform/error.h"

namespace dw {

namespace {

constexpr int kErrTypeMismatch = 13;
constexpr std::int64_t kMaxValueLength = 32767;

bool IsWhite(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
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
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.') && num.size() < 64)
        num += text[i++];
    if (num.empty()) return 0;
    return std::strtod(num.c_str(), nullptr);
}

std::string NormaliseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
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
        ++pos_;
        const std::int64_t body = pos_;
        std::int64_t bodyEnd = -1;
        while (!AtEnd(pos_)) {
            if (At(pos_) == '\\' && At(pos_ + 1) == '\\') pos_ += 2;
            if (At(pos_) == '\\' && At(pos_ + 1) == '(') pos_ += 2;
            if (At(pos_) == '\\' && At(pos_ + 1) == ')') pos_ += 2;
            if (At(pos_) == ')') bodyEnd = pos_;
            ++pos_;
            if (bodyEnd >= 0) break;
        }
        if (bodyEnd < 0) bodyEnd = std::min(pos_, Length() + 1);
        CheckValueLength(bodyEnd - body);
        return DecodeLiteral(std::string_view(text_).substr(body - 1, bodyEnd - body));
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
        std::string out;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) throw platform::RunError(kErrTypeMismatch, "Type mismatch");
            const int v = hi * 16 + lo;
            if (v >= 32 && v <= 126) out += static_cast<char>(v);
        }
        return out;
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
    const std::string slashKey = "/" + std::string(key);
    int level = 0;
    std::int64_t a = start;
    while (a < Length()) {
        if (level == 0) {
            const std::int64_t b = Find("<<", a);
            if (b == 0) return false;
            level = 1;
            a = b + 2;
        } else if (level == 1) {
            const std::int64_t b = Find("<<", a);
            const std::int64_t k = Find(slashKey, a);
            if (k == 0) return false;
            if (b == 0 || k < b) {
                pos_ = k + static_cast<std::int64_t>(key.size()) + 1;
                return true;
            }
            level = 2;
            a = b + 2;
        } else {
            const std::int64_t e = Find(">>", a);
            if (e == 0) return false;
            level = 1;
            a = e + 2;
        }
    }
    return false;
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

std::string DecodeLiteral(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    std::size_t i = 0;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c != '\\') {
            if (c >= 1 && c <= 253) out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= body.size()) {
            out += '\\';
            break;
        }
        const char n = body[i + 1];
        if (n == '(' || n == ')' || n == '\\') {
            out += n;
            i += 2;
        } else if (IsDigit(n)) {
            int value = 0, digits = 0;
            std::size_t j = i + 1;
            while (j < body.size() && IsDigit(body[j]) && digits < 3) {
                value = value * 8 + (body[j] - '0');
                ++digits;
                ++j;
            }
            if (digits < 3 ? value != 0 : (value >= 1 && value <= 253))
                out += static_cast<char>(value);
            i = j;
        } else {
            i += 2;
        }
    }
    return out;
}

}  // namespace dw
