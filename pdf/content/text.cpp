// Text lines and text measurement.
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/core/text_utils.h"

namespace {

constexpr std::size_t kMaxMeasuredChars = 32767;

void CheckMeasurable(std::string_view text) {
    if (text.size() > kMaxMeasuredChars) throw platform::RunError(platform::kErrOverflow, "Overflow");
}

}  // namespace

bool Docwright::HasCurrentFont() const {
    return fonts_.FontIndex >= 1 && fonts_.FontIndex <= RegisteredFontCount();
}

float Docwright::TextRunWidth(std::string_view text, std::int32_t fontIndex, float size) const {
    if (fontIndex < 1 || fontIndex > RegisteredFontCount()) return 0;
    CheckMeasurable(text);
    const auto& widths = fonts_.Fonts[static_cast<std::size_t>(fontIndex)].Widths;
    std::int32_t sum = 0, blanks = 0;
    for (char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        sum += widths[code];
        if (code == 32) ++blanks;
    }
    const float n = static_cast<float>(text.size());
    float w = static_cast<float>(sum) * size / 1000.0f + static_cast<float>(blanks) * text_.WordSpacing +
              n * text_.CharSpacing;
    return w * text_.HorizontalScaling / 100.0f / geo_.ScaleFactor;
}

float Docwright::GetTextWidth(const std::string& phrase) const {
    return TextRunWidth(phrase, fonts_.FontIndex, fonts_.FontSize);
}

float Docwright::GetTextHeight() const {
    if (!HasCurrentFont()) return 0;
    const auto& e = fonts_.Fonts[static_cast<std::size_t>(fonts_.FontIndex)];
    return static_cast<float>(e.Height) * fonts_.FontSize / 1000.0f / geo_.ScaleFactor;
}

void Docwright::DrawText(float x, float y, const std::string& text, std::int32_t align) {
    DrawTextRun(x, y, 0, text, 0, align & 7, false);
}

void Docwright::DrawTextLine(float x, float y, float width, std::string& text, float indent,
                             std::int32_t flags, bool newLine) {
    if (flags & 64) {
        if (!HasCurrentFont())
            throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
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
    const float size = fonts_.FontSize;
    const float savedScaling = text_.HorizontalScaling;

    float w = 0, lineWidth = 0, blankWidth = 0;
    std::int32_t blanks = 0;
    if (flags & 64) {
        for (char ch : text) {
            const auto code = static_cast<unsigned char>(ch);
            if (code == 32)
                ++blanks;
            else
                w += static_cast<float>(font.Widths[code]) * size / 1000.0f *
                     text_.HorizontalScaling / 100.0f / k;
        }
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
        case 2: shift = width - w; break;
        case 4: shift = (width - w) / 2; break;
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
        default: break;
    }
    if (indent != 0) shift += indent;

    const float descent = size * static_cast<float>(font.Descent) / 1000.0f;
    const float height = GetTextHeight();
    const float baseUp = geo_.PageHeight - y * k + descent;
    SetLastBox((shift + x) * k, baseUp, (shift + x + w) * k,
               baseUp + height * text_.LineSpacing * k);

    auto& g = gfx_;
    const bool recolour = g.TextColor != g.FillColor || g.TextColorAlt != g.FillColorAlt;
    const bool noFill = g.NoFill, noStroke = g.NoStroke;
    if (recolour) FillColorOp(g.TextColor, g.TextColorAlt);

    const float xp = (shift + x) * k;
    const std::string xText = FormatNumber(xp);
    const std::string yText = FormatCoord(y);
    if (fonts_.SizeTextValue != size || fonts_.SizeTextPrecision != Precision) {
        fonts_.SizeText = FormatNumber(size);
        fonts_.SizeTextValue = size;
        fonts_.SizeTextPrecision = Precision;
    }
    // The text object's items, each after a CR, appended in one piece.
    std::string block;
    block.reserve(fonts_.FontOperand.size() + text.size() + prefix.size() + suffix.size() + 64);
    block.append("BT\r").append(fonts_.FontOperand).append(" ").append(fonts_.SizeText);
    block.append(" Tf \r1 0 0 -1 ").append(xText).append(" ").append(yText).append(" Tm\r");
    block.append(prefix).append("(").append(dw::EscapeLiteral(text)).append(") Tj");
    block.append(suffix).append("\rET");
    AppendContent(block);

    if (fonts_.FontStyle & (4 | 8 | 16)) {
        AppendContent("q");
        if (g.LineColor != g.TextColor || g.LineColorAlt != g.TextColorAlt)
            StrokeColorOp(g.TextColor, g.TextColorAlt);
        AppendContent(FormatNumber(size / 16) + " w ");
        AppendContent("1 0 0 1 " + xText + " " + yText + " cm");
        const std::string lengthText = FormatCoord(lineWidth);
        const float offsets[3] = {size / 8, size * -0.8f, size * -0.3f};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(fonts_.FontStyle & (4 << bit))) continue;
            const std::string dy = FormatNumber(offsets[bit]);
            AppendContent("0 " + dy + " m " + lengthText + " " + dy + " l S");
        }
        AppendContent("Q");
    }
    if (recolour) FillColorOp(g.FillColor, g.FillColorAlt);
    // The operators above restore the content's colours; the members stay as they were.
    g.NoFill = noFill;
    g.NoStroke = noStroke;

    if (newLine) {
        geo_.CurrentX = 0;
        geo_.CurrentY = y * k + height * k * text_.LineSpacing;
    } else {
        geo_.CurrentX = (lineWidth + x) * k;
        geo_.CurrentY = y * k;
    }
}
