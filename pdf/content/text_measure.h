// The width of a run of text in one font and size under the current text state. Every measure
// of the engine is made from sums of widths by InPoints, so a width built up character by
// character rounds exactly as the whole run measured at once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pdf/core/number_format.h"

namespace dw {

struct TextMeasure {
    // Advance widths of the font's 256 byte codes, thousandths of an em.
    const std::array<std::int16_t, 256>* Widths = nullptr;
    float Size = 0;  // points
    float CharSpacing = 0, WordSpacing = 0;  // points
    float Scaling = 100;  // percent
    float Scale = 1;  // points per user unit

    // The width in user units of a run whose widths add up to sum, holding blanks blanks among
    // chars characters.
    float FromSums(std::int64_t sum, std::int64_t blanks, std::int64_t chars) const {
        return InPoints(sum, blanks, chars) / Scale;
    }
    std::int32_t CodeWidth(char c) const { return (*Widths)[static_cast<unsigned char>(c)]; }
    // The width of a run in user units, for drawing: a width beyond the float range is left to
    // the coordinates it ends in.
    float Width(std::string_view text) const {
        std::int64_t sum = 0, blanks = 0;
        CountText(text, sum, blanks);
        return FromSums(sum, blanks, static_cast<std::int64_t>(text.size()));
    }
    // The width as a caller is given it: a scale of 0 throws RunError 11 and a width beyond the
    // float range RunError 6, never an infinite width.
    float CheckedWidth(std::string_view text) const {
        std::int64_t sum = 0, blanks = 0;
        CountText(text, sum, blanks);
        return Quotient(Finite(InPoints(sum, blanks, static_cast<std::int64_t>(text.size()))),
                        Scale);
    }

  private:
    void CountText(std::string_view text, std::int64_t& sum, std::int64_t& blanks) const {
        for (char c : text) {
            sum += CodeWidth(c);
            blanks += c == ' ';
        }
    }
    // The width in points, before the scale.
    float InPoints(std::int64_t sum, std::int64_t blanks, std::int64_t chars) const {
        const float w = static_cast<float>(sum) * Size / 1000.0f +
                        static_cast<float>(blanks) * WordSpacing +
                        static_cast<float>(chars) * CharSpacing;
        return w * Scaling / 100.0f;
    }
};

}  // namespace dw
