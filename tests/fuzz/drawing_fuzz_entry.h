// Entry points of the vector-drawing harnesses, shared with the test that replays every input
// that once failed. A converter either refuses the bytes or hands back content that a page can
// take: one balanced save and restore around lines that each end in an operator of the set the
// converters write, whose operands are numbers or dash arrays.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/images/eps_drawing.h"
#include "pdf/images/wmf_drawing.h"

namespace drawingfuzz {

inline bool IsNumber(std::string_view t) {
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digit = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digit = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

inline bool KnownOperator(std::string_view op) {
    static constexpr std::string_view kOps[] = {
        "cm", "m", "l", "c", "v", "y", "k", "K", "g", "G", "J", "j", "w", "M", "d", "n",
        "s",  "S", "f", "f*", "b", "b*", "B*", "rg", "RG"};
    for (std::string_view k : kOps)
        if (op == k) return true;
    return false;
}

inline void CheckContent(const dw::DrawingResult& r) {
    const std::string_view c = r.Content;
    if (c.empty()) return;
    if (c == "q\rQ") return;
    if (c.size() < 5 || c.substr(0, 2) != "q\r" || c.substr(c.size() - 2) != "\rQ") std::abort();
    const std::string_view body = c.substr(2, c.size() - 4);
    std::size_t a = 0;
    while (a <= body.size()) {
        const std::size_t e = std::min(body.find('\r', a), body.size());
        const std::string_view line = body.substr(a, e - a);
        a = e + 1;
        // Tokens at blanks and tabs, brackets on their own.
        std::string_view last;
        std::size_t i = 0;
        int depth = 0;
        while (i < line.size()) {
            const char ch = line[i];
            if (ch == ' ' || ch == '\t') {
                ++i;
                continue;
            }
            if (!last.empty() && !IsNumber(last)) std::abort();  // an operator before the end
            if (ch == '[' || ch == ']') {
                depth += ch == '[' ? 1 : -1;
                if (depth < 0 || depth > 1) std::abort();
                last = {};
                ++i;
                continue;
            }
            const std::size_t b = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '[' &&
                   line[i] != ']')
                ++i;
            last = line.substr(b, i - b);
        }
        if (depth != 0 || !KnownOperator(last)) std::abort();
    }
}

inline std::string_view View(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The place is taken from the first bytes so that sizes, scales and precisions vary too.
inline dw::DrawingPlace Place(std::string_view& bytes) {
    dw::DrawingPlace p{10, 20, 0, 0, 1, 3};
    if (bytes.size() >= 1) {
        const auto k = static_cast<unsigned char>(bytes[0]);
        p.ImgWidth = static_cast<float>(k & 0x0F) * 25;
        p.ImgHeight = static_cast<float>(k >> 4) * 25;
        bytes.remove_prefix(1);
    }
    if (bytes.size() >= 1) {
        const auto k = static_cast<unsigned char>(bytes[0]);
        p.Precision = k % 7;
        p.ScaleFactor = (k & 0x80) ? 72 / 25.4f : 1;
        bytes.remove_prefix(1);
    }
    return p;
}

inline void Eps(const std::uint8_t* data, std::size_t size) {
    std::string_view b = View(data, size);
    const dw::DrawingPlace p = Place(b);
    const dw::DrawingResult r = dw::ConvertEps(b, p);
    if (r.Error && !r.Content.empty()) std::abort();  // a refused drawing draws nothing
    CheckContent(r);
}

inline void Wmf(const std::uint8_t* data, std::size_t size) {
    std::string_view b = View(data, size);
    const dw::DrawingPlace p = Place(b);
    CheckContent(dw::ConvertWmf(b, p));
}

}  // namespace drawingfuzz
