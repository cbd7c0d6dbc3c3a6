// EPS and Illustrator drawings: two passes over the lines, the first for the structuring comments
// (box, start and end markers), the second converting the drawing's lines. Lines and tokens are
// read in place, so memory follows what is drawn, not the size of the file.
#include "pdf/images/eps_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/core/number_format.h"
#include "pdf/images/raster_image.h"

namespace dw {
namespace {

// The lines of a text, one at a time: they end in CR, LF or CR LF, and a last line without an
// end counts when it is not empty. Nothing is kept, so a file of empty lines costs no memory.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // The next line, numbered from 1; false past the last one.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n') ++pos_;
        ++number_;
        return true;
    }
    std::size_t Number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0, number_ = 0;
};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The tokens of a line, one at a time, split at blanks and tabs; "[" and "]" are tokens of their
// own (a dash array may be written without blanks, as in "[]0 d"). Callers stop once they have
// seen enough, so a line of millions of tokens is never held.
class TokenReader {
  public:
    explicit TokenReader(std::string_view s) : s_(s) {}
    bool Next(std::string_view& token) {
        while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
        if (i_ >= s_.size()) return false;
        const std::size_t b = i_;
        if (s_[i_] == '[' || s_[i_] == ']') {
            ++i_;
        } else {
            while (i_ < s_.size() && !IsBlank(s_[i_]) && s_[i_] != '[' && s_[i_] != ']') ++i_;
        }
        token = s_.substr(b, i_ - b);
        return true;
    }

  private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Up to `most` tokens of a line, and whether the line holds no more than that.
bool TakeTokens(std::string_view line, std::string_view* tokens, std::size_t most,
                std::size_t& count) {
    TokenReader r(line);
    std::string_view t;
    count = 0;
    while (r.Next(t)) {
        if (count == most) return false;
        tokens[count++] = t;
    }
    return true;
}

// A number in the content stream's own syntax ([sign] digits [. digits], at least one digit),
// with at most nine significant digits before the point so every reader holds it.
bool IsNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0, intDigits = 0;
    bool point = false, leading = true;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (!point) {
                if (c != '0') leading = false;
                if (!leading) ++intDigits;
            }
        } else {
            return false;
        }
    }
    return digits > 0 && intDigits <= 9;
}

// The sign of a number that IsNumber accepted: -1, 0 or 1.
int NumberSign(std::string_view t) {
    if (t.find_first_of("123456789") == std::string_view::npos) return 0;
    return t[0] == '-' ? -1 : 1;
}

// A box value: a number that a float holds.
bool BoxValue(std::string_view t, float& v) {
    const std::string s(t);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(d) || std::fabs(d) > 1e30)
        return false;
    v = static_cast<float>(d);
    return true;
}

// The "rg" (or "RG") operator of four CMYK operands that OperandsFit accepted: each component
// 1 - min(1, c + k), kept within 0 to 1.
void AppendRgbOfCmyk(std::string& out, std::string_view operands, bool stroke, int precision) {
    std::string_view t[4];
    std::size_t n = 0;
    TakeTokens(operands, t, 4, n);
    double v[4] = {};
    for (std::size_t i = 0; i < n; ++i) v[i] = std::strtod(std::string(t[i]).c_str(), nullptr);
    for (int i = 0; i < 3; ++i) {
        const double rgb = 1 - std::min(1.0, v[i] + v[3]);
        AppendNumber(out, static_cast<float>(std::clamp(rgb, 0.0, 1.0)), precision);
        out += ' ';
    }
    out += stroke ? "RG" : "rg";
}

// What a kept line does; the flags follow the conversion table.
enum class Kind {
    Copy,       // written as it is: filled false, path true
    Stroke,     // s, S: only when nothing was filled since the last path operator
    Lower,      // Illustrator's capital forms: written in lower case, path true
    Fill,       // f, F: "f*"
    FillBoth,   // b, B: "b*", "B*"
    FillColor,  // Xa: "rg"
    LineGray,   // XR: "G"
};

// How a path operator acts on the path under construction.
enum class PathUse {
    None,     // not a path operator
    Begin,    // starts a path
    Extend,   // needs a current point
    Finish,   // paints or ends the path
};

struct Operator {
    std::string_view name;
    int operands;  // -1: a dash array and a phase
    Kind kind;
    PathUse use;
};

constexpr Operator kOperators[] = {
    {"m", 2, Kind::Copy, PathUse::Begin},      {"l", 2, Kind::Copy, PathUse::Extend},
    {"c", 6, Kind::Copy, PathUse::Extend},     {"v", 4, Kind::Copy, PathUse::Extend},
    {"y", 4, Kind::Copy, PathUse::Extend},     {"k", 4, Kind::Copy, PathUse::None},
    {"K", 4, Kind::Copy, PathUse::None},       {"g", 1, Kind::Copy, PathUse::None},
    {"G", 1, Kind::Copy, PathUse::None},       {"J", 1, Kind::Copy, PathUse::None},
    {"j", 1, Kind::Copy, PathUse::None},       {"w", 1, Kind::Copy, PathUse::None},
    {"M", 1, Kind::Copy, PathUse::None},       {"d", -1, Kind::Copy, PathUse::None},
    {"n", 0, Kind::Copy, PathUse::Finish},     {"s", 0, Kind::Stroke, PathUse::Finish},
    {"S", 0, Kind::Stroke, PathUse::Finish},   {"Y", 4, Kind::Lower, PathUse::Extend},
    {"N", 0, Kind::Lower, PathUse::Finish},    {"L", 2, Kind::Lower, PathUse::Extend},
    {"C", 6, Kind::Lower, PathUse::Extend},    {"V", 4, Kind::Lower, PathUse::Extend},
    {"f", 0, Kind::Fill, PathUse::Finish},     {"F", 0, Kind::Fill, PathUse::Finish},
    {"b", 0, Kind::FillBoth, PathUse::Finish}, {"B", 0, Kind::FillBoth, PathUse::Finish},
    {"Xa", 3, Kind::FillColor, PathUse::None}, {"XR", 1, Kind::LineGray, PathUse::None},
};

const Operator* FindOperator(std::string_view name) {
    for (const Operator& op : kOperators)
        if (op.name == name) return &op;
    return nullptr;
}

// Whether the operands are what the operator takes: plain numbers in its count, or for "d" a
// dash array of non-negative lengths (not all zero) and a phase; line caps and joins 0 to 2.
bool OperandsFit(const Operator& op, std::string_view operands) {
    if (op.operands >= 0) {
        std::string_view t[6];
        std::size_t n = 0;
        if (!TakeTokens(operands, t, static_cast<std::size_t>(op.operands), n) ||
            n != static_cast<std::size_t>(op.operands))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!IsNumber(t[i])) return false;
        if (op.name == "J" || op.name == "j") {
            return t[0] == "0" || t[0] == "1" || t[0] == "2";
        }
        return true;
    }
    // "[", the lengths, "]", the phase, and nothing after it.
    TokenReader r(operands);
    std::string_view t;
    if (!r.Next(t) || t != "[") return false;
    std::size_t lengths = 0;
    bool anyLength = false;
    while (r.Next(t) && t != "]") {
        if (!IsNumber(t)) return false;
        const int sign = NumberSign(t);
        if (sign < 0) return false;
        if (sign > 0) anyLength = true;
        ++lengths;
    }
    if (t != "]" || !r.Next(t) || !IsNumber(t) || r.Next(t)) return false;
    return lengths == 0 || anyLength;
}

struct Markers {
    std::size_t boxLine = 0, setupLine = 0, prologLine = 0;  // lines numbered from 1
    std::size_t trailerLine = 0, showpageLine = 0;
    bool boxFound = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// First pass: the markers and the first bounding box whose four values are numbers (an
// "(atend)" box defers them to a later line).
Markers ReadMarkers(std::string_view text) {
    Markers m;
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        const std::size_t n = lines.Number();
        if (StartsWith(line, "showpage")) m.showpageLine = n;
        if (line.empty() || line[0] != '%') continue;
        if (StartsWith(line, "%%BoundingBox:")) {
            if (m.boxLine == 0) m.boxLine = n;
            if (m.boxFound) continue;
            std::string_view t[4];
            std::size_t count = 0;
            float v[4];
            if (TakeTokens(line.substr(14), t, 4, count) && count == 4 && BoxValue(t[0], v[0]) &&
                BoxValue(t[1], v[1]) && BoxValue(t[2], v[2]) && BoxValue(t[3], v[3])) {
                m.boxFound = true;
                m.x0 = v[0];
                m.y0 = v[1];
                m.x1 = v[2];
                m.y1 = v[3];
            }
        } else if (StartsWith(line, "%%EndSetup")) {
            m.setupLine = n;
        } else if (StartsWith(line, "%%EndProlog")) {
            m.prologLine = n;
        } else if (StartsWith(line, "%%PageTrailer")) {
            m.trailerLine = n;
        }
    }
    return m;
}

// The PostScript section of a DOS EPS file (binary header C5 D0 D3 C6, then the section's
// offset and length), or the bytes themselves.
std::string_view PostScriptSection(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "\xC5\xD0\xD3\xC6") return bytes;
    if (bytes.size() < 12) RefusePicture("DOS EPS header cut short");
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    const std::uint64_t offset = u32(4), length = u32(8);
    if (offset > bytes.size() || length > bytes.size() - offset)
        RefusePicture("DOS EPS section outside the file");
    return bytes.substr(offset, length);
}

}  // namespace

DrawingResult ConvertEps(std::string_view bytes, const DrawingPlace& place) {
    DrawingResult result;
    try {
        const std::string_view text = PostScriptSection(bytes);
        const Markers mk = ReadMarkers(text);
        if (!mk.boxFound) RefusePicture("no bounding box");
        const float bw = mk.x1 - mk.x0, bh = mk.y1 - mk.y0;
        if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw) || !std::isfinite(bh))
            RefusePicture("empty bounding box");

        // Size in user units: as asked, derived from one side, or the box in points.
        float w = place.ImgWidth, h = place.ImgHeight;
        if (w == 0 && h == 0) {
            w = bw / place.ScaleFactor;
            h = bh / place.ScaleFactor;
        } else if (w == 0) {
            w = bw * h / bh;
        } else if (h == 0) {
            h = bh * w / bw;
        }
        const float sx = w * place.ScaleFactor / bw, sy = h * place.ScaleFactor / bh;
        const float destX = place.DestX * place.ScaleFactor;
        const float destY = place.DestY * place.ScaleFactor;
        // The placement is the caller's: one beyond the float range is an overflow, as any
        // coordinate's, and a finite one is written as it is. The box's own numbers stay within
        // the integers a PDF reader holds (2^31): a box near the float limits would write
        // integers of thirty digits that readers reject.
        for (const float v : {sx, sy, destX, destY})
            if (!std::isfinite(v)) ThrowOverflow();
        for (const float v : {-mk.x0, bh + mk.y0})
            if (!(std::fabs(v) < 2147483648.0f)) RefusePicture("drawing size out of range");

        std::string& out = result.Content;
        const int prec = place.Precision;
        out += "q\r";
        AppendNumber(out, sx, prec);
        out += " 0 0 ";
        AppendNumber(out, sy, prec);
        out += ' ';
        AppendNumber(out, destX, prec);
        out += ' ';
        AppendNumber(out, destY, prec);
        out += " cm\r1 0 0 -1 ";
        AppendNumber(out, -mk.x0, prec);
        out += ' ';
        AppendNumber(out, bh + mk.y0, prec);
        out += " cm";

        // The lines after the start marker up to the end marker: %%EndSetup, else
        // %%EndProlog, else the bounding box; %%PageTrailer, else the last showpage.
        const std::size_t start =
            mk.setupLine ? mk.setupLine : mk.prologLine ? mk.prologLine : mk.boxLine;
        const std::size_t end = mk.trailerLine ? mk.trailerLine : mk.showpageLine;
        bool filled = false, path = false;
        bool open = false;  // a path is under construction and has a current point
        LineReader lines(text);
        std::string_view line;
        while (lines.Next(line) && lines.Number() <= end) {
            if (lines.Number() <= start) continue;
            if (line.empty() || line[0] == '%' || line[0] == '/' || line[0] == '(') continue;
            const std::size_t len = line.size();
            std::size_t opLen = 0;
            if (len == 1 || line[len - 2] == ' ')
                opLen = 1;
            else if (len > 2 && line[len - 3] == ' ')
                opLen = 2;
            else
                continue;
            const Operator* op = FindOperator(line.substr(len - opLen));
            if (!op || !OperandsFit(*op, line.substr(0, len - opLen))) continue;

            out += '\r';
            switch (op->kind) {
                case Kind::Copy:
                    if (place.RgbColors && (op->name == "k" || op->name == "K"))
                        AppendRgbOfCmyk(out, line.substr(0, len - 1), op->name == "K", prec);
                    else
                        out += line;
                    filled = false;
                    path = true;
                    break;
                case Kind::Stroke:
                    if (filled) {
                        out.pop_back();
                        continue;
                    }
                    out += line;
                    break;
                case Kind::Lower:
                    out.append(line.substr(0, len - 1));
                    out += static_cast<char>(line.back() - 'A' + 'a');
                    path = true;
                    break;
                case Kind::Fill:
                case Kind::FillBoth:
                    if (filled || !path) {
                        out.pop_back();
                        continue;
                    }
                    out += op->kind == Kind::Fill ? 'f' : line.back();
                    out += '*';
                    filled = true;
                    path = false;
                    break;
                case Kind::FillColor:
                    out.append(line.substr(0, len - 2));
                    out += "rg";
                    break;
                case Kind::LineGray:
                    out.append(line.substr(0, len - 2));
                    out += 'G';
                    break;
            }
            if (op->use == PathUse::Begin) open = true;
            if (op->use == PathUse::Finish) open = false;
        }
        // A path left unpainted is ended before the state is restored.
        if (open) out += "\rn";
        out += "\rQ";
    } catch (const platform::RunError& e) {
        result.Content.clear();
        result.Error = e;
    }
    return result;
}

}  // namespace dw
