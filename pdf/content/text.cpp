// Text lines and text measurement.
#include <array>
#include <bitset>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/core/text_utils.h"

namespace {

constexpr std::size_t kMaxMeasuredChars = 32767;

void CheckMeasurable(std::string_view text) {
    if (text.size() > kMaxMeasuredChars)
        throw platform::RunError(platform::kErrOverflow, "Overflow");
}

// The width of a justified line's characters other than blanks, in user units, and its blanks
// counted. Each code's width is worked out once a line, in the steps of a single character's,
// and added in the order of the text, so the sum is the same as character by character.
// Kept out of line: inlined, its sum went through memory at every character.
[[gnu::noinline]] float WidthOfWords(std::string_view text,
                                     const std::array<std::int16_t, 256>& widths, float size,
                                     float scaling, float k, std::int32_t& blanks) {
    std::array<float, 256> codeWidth;
    std::bitset<256> known;
    float sum = 0;
    for (char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == 32) {
            ++blanks;
            continue;
        }
        if (!known[code]) {
            codeWidth[code] =
                static_cast<float>(widths[code]) * size / 1000.0f * scaling / 100.0f / k;
            known.set(code);
        }
        sum += codeWidth[code];
    }
    return sum;
}

}  // namespace

bool Docwright::HasCurrentFont() const {
    return fonts_.FontIndex >= 1 && fonts_.FontIndex <= RegisteredFontCount();
}

dw::TextMeasure Docwright::MeasureFor(std::int32_t fontIndex, float size) const {
    dw::TextMeasure m;
    m.Widths = &fonts_.Fonts[static_cast<std::size_t>(fontIndex)].Widths;
    m.Size = size;
    m.CharSpacing = text_.CharSpacing;
    m.WordSpacing = text_.WordSpacing;
    m.Scaling = text_.HorizontalScaling;
    m.Scale = geo_.ScaleFactor;
    return m;
}

float Docwright::TextRunWidth(std::string_view text, std::int32_t fontIndex, float size) const {
    if (fontIndex < 1 || fontIndex > RegisteredFontCount()) return 0;
    CheckMeasurable(text);
    return MeasureFor(fontIndex, size).Width(text);
}

float Docwright::GetTextWidth(const std::string& phrase) const {
    if (!HasCurrentFont()) return 0;
    CheckMeasurable(phrase);
    return MeasureFor(fonts_.FontIndex, fonts_.FontSize).CheckedWidth(phrase);
}

float Docwright::GetTextHeight() const {
    if (!HasCurrentFont()) return 0;
    const auto& e = fonts_.Fonts[static_cast<std::size_t>(fonts_.FontIndex)];
    // As the width: 11 at a scale of 0, 6 for a height beyond the float range.
    return dw::Quotient(dw::Finite(static_cast<float>(e.Height) * fonts_.FontSize / 1000.0f),
                        geo_.ScaleFactor);
}

void Docwright::DrawText(float x, float y, const std::string& text, std::int32_t align) {
    DrawTextRun(x, y, 0, text, 0, align & 7, false);
}

void Docwright::DrawTextLine(float x, float y, float width, std::string& text, float indent,
                             std::int32_t flags, bool newLine) {
    if (flags & 64) {
        if (!HasCurrentFont())
            throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
        CheckMeasurable(text);
        // Justified lines have single blanks and no trailing blank.
        std::string out;
        out.reserve(text.size());
        for (char c : text)
            if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
        if (!out.empty() && out.back() == ' ') out.pop_back();
        text = std::move(out);
    }
    DrawTextRun(x, y, width, text, indent, flags, newLine);
}

void Docwright::DrawTextRun(float x, float y, float width, std::string_view text, float indent,
                            std::int32_t flags, bool newLine) {
    if (!HasCurrentFont())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    CheckMeasurable(text);
    const dw::FontEntry& font = fonts_.Fonts[static_cast<std::size_t>(fonts_.FontIndex)];
    const float k = geo_.ScaleFactor;
    // Every measure of the line is in user units, a division by the scale factor.
    if (k == 0) [[unlikely]]
        dw::ThrowDivisionByZero();
    const float size = fonts_.FontSize;
    const float savedScaling = text_.HorizontalScaling;

    float w = 0, lineWidth = 0, blankWidth = 0;
    std::int32_t blanks = 0;
    if (flags & 64) {
        w = WidthOfWords(text, font.Widths, size, text_.HorizontalScaling, k, blanks);
        blankWidth = static_cast<float>(font.Widths[32]) * size / 1000.0f *
                     text_.HorizontalScaling / 100.0f / k;
        lineWidth = static_cast<float>(blanks) * blankWidth + w;
    } else if (flags & (128 | 256)) {
        text_.HorizontalScaling = 100;
        w = TextRunWidth(text, fonts_.FontIndex, size);
        text_.HorizontalScaling = savedScaling;
        lineWidth = w;
    } else {
        w = TextRunWidth(text, fonts_.FontIndex, size);
        lineWidth = w;
    }
    if (indent != 0) w += indent;

    float shift = 0;
    std::string prefix, suffix;
    switch (flags & 455) {
        case 2:
            shift = width - w;
            break;
        case 4:
            shift = (width - w) / 2;
            break;
        case 64:
            if (blanks > 0) {
                const float extra = width - w - static_cast<float>(blanks) * blankWidth;
                prefix = FormatCoord(extra / static_cast<float>(blanks)) + " Tw ";
                suffix = " " + FormatNumber(text_.WordSpacing) + " Tw";
                lineWidth += extra;
            }
            break;
        case 128:
        case 256:
            // A line of no width has no scaling ratio: it is drawn unscaled.
            if (w == 0) break;
            if (w > width) {
                prefix = FormatNumber(width * 100 / w) + " Tz ";
                suffix = " " + FormatNumber(savedScaling) + " Tz";
            } else if ((flags & 455) == 256) {
                prefix = FormatNumber(width * 100 / w) + " Tz ";
                suffix = "  " + FormatNumber(savedScaling) + " Tz";
            }
            break;
        default:
            break;
    }
    if (indent != 0) shift += indent;

    // Converted before anything is written or kept: a position beyond the float range fails the
    // call whole.
    const float xp = ToPoints(shift + x);
    const float yp = ToPoints(y);
    const std::string lengthText =
        (fonts_.FontStyle & (4 | 8 | 16)) ? FormatCoord(lineWidth) : std::string();
    const float descent = size * static_cast<float>(font.Descent) / 1000.0f;
    const float height = static_cast<float>(font.Height) * size / 1000.0f / k;
    const float baseUp = geo_.PageHeight - yp + descent;
    // Where the current point goes after the line, checked with the box before anything is kept.
    const float endX = newLine ? 0 : dw::Finite((lineWidth + x) * k);
    const float endY = newLine ? dw::Finite(y * k + height * k * text_.LineSpacing) : yp;
    SetLastBox(xp, baseUp, (shift + x + w) * k, baseUp + height * text_.LineSpacing * k);

    auto& g = gfx_;
    // The fill colour becomes the text colour around the line (nothing while colours are locked).
    const bool recolour = !content_.ColorLocked && !g.TextColor.empty() &&
                          (g.TextColor != g.FillColor || g.TextColorAlt != g.FillColorAlt);

    if (text_.BaselineY != y || text_.BaselineScale != k || text_.BaselinePrecision != Precision) {
        // The text of FormatCoord(y), through the cache: rows of lines come back page after page.
        text_.BaselineText.clear();
        text_.Numbers.Append(text_.BaselineText, yp, Precision);
        text_.BaselineY = y;
        text_.BaselineScale = k;
        text_.BaselinePrecision = Precision;
    }
    const std::string& yText = text_.BaselineText;
    if (fonts_.SizeTextValue != size || fonts_.SizeTextPrecision != Precision) {
        fonts_.SizeText = FormatNumber(size);
        fonts_.SizeTextValue = size;
        fonts_.SizeTextPrecision = Precision;
    }
    // The same colours come back line after line: their operators are made once. Making one
    // names its pattern only where there is content to write it to; one made with nowhere to
    // write it is made again when next used, so that the pattern is named then.
    auto colorOp = [this](TextState::ColorOpCache& c, const std::string& color,
                          const std::string& alternate) -> const std::string& {
        if (!c.Valid || c.Color != color || c.Alternate != alternate ||
            c.Prefix != ResourcePrefix) {
            c.Text = ColorOperatorText(color, alternate, false);
            c.Color = color;
            c.Alternate = alternate;
            c.Prefix = ResourcePrefix;
            c.Valid = content_.Target() != nullptr;
        }
        return c.Text;
    };
    // The colour operator and the text object's items, each after a CR, written straight into
    // the content buffer.
    if (dw::TextBuffer* target = content_.Target()) {
        std::string& out = target->Text;
        out += '\r';
        if (recolour) out.append(colorOp(text_.TextColorOp, g.TextColor, g.TextColorAlt)) += '\r';
        out.append("BT\r").append(fonts_.FontOperand) += ' ';
        out.append(fonts_.SizeText).append(" Tf \r1 0 0 -1 ");
        text_.Numbers.Append(out, xp, Precision);
        out.append(" ", 1).append(yText).append(" Tm\r").append(prefix) += '(';
        dw::AppendEscapedLiteral(out, text);
        out.append(") Tj").append(suffix).append("\rET");
    }

    if (fonts_.FontStyle & (4 | 8 | 16)) {
        const std::string xText = FormatNumber(xp);
        AppendContent("q");
        // Inside q ... Q: the stroke colour and the stroke members need no restoring.
        if (!content_.ColorLocked && !g.TextColor.empty() &&
            (g.LineColor != g.TextColor || g.LineColorAlt != g.TextColorAlt))
            AppendContent(ColorOperatorText(g.TextColor, g.TextColorAlt, true));
        AppendContent(FormatNumber(size / 16) + " w ");
        AppendContent("1 0 0 1 " + xText + " " + yText + " cm");
        const float offsets[3] = {size / 8, size * -0.8f, size * -0.3f};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(fonts_.FontStyle & (4 << bit))) continue;
            const std::string dy = FormatNumber(offsets[bit]);
            AppendContent("0 " + dy + " m " + lengthText + " " + dy + " l S");
        }
        AppendContent("Q");
    }
    // Restores the fill colour; an empty one has no operator.
    if (recolour && !g.FillColor.empty())
        AppendContent(colorOp(text_.FillColorOp, g.FillColor, g.FillColorAlt));

    geo_.CurrentX = endX;
    geo_.CurrentY = endY;
}
