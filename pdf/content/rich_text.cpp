// Rich text: the tag table and text whose tags switch font, size, style and colours.
#include <string>
#include <vector>

#include "pdf/content/text_layout.h"
#include "pdf/core/docwright.h"

namespace {

constexpr std::int32_t kMaxTextTags = 255;

// A line's end at the box's bottom edge still fits when it misses it by rounding alone.
constexpr float kFitTolerance = 0.001f;  // points

}  // namespace

void Docwright::SetTextTag(const std::string& tagName, const std::string& fontFamily,
                          float fontSize, std::int32_t fontStyle, std::int32_t encoding,
                          const std::string& fontColor, const std::string& backColor) {
    dw::CheckFontSize(fontSize);
    auto& t = tags_;
    if (tagName.empty()) {
        t.TextTagCount = 0;
        return;
    }
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= t.TextTagCount; ++i) {
        if (t.TextTags[static_cast<std::size_t>(i)].Name == tagName) {
            n = i;
            break;
        }
    }
    if (n == 0) {
        if (t.TextTagCount == kMaxTextTags) return;
        n = ++t.TextTagCount;
        // The first tag after a clearing starts a fresh table: nothing of the old one remains.
        if (n == 1) t.TextTags.assign(kMaxTextTags + 1, TextTag{});
    }
    TextTag& tag = t.TextTags[static_cast<std::size_t>(n)];
    tag.Name = tagName;
    tag.FontFamily = fontFamily;
    tag.FontStyle = fontStyle;
    tag.Encoding = encoding;
    tag.FontSize = fontSize;
    std::string alternate;
    tag.FontColor = fontColor;
    ParseColor(tag.FontColor, alternate);
    tag.BackColor = backColor;
    ParseColor(tag.BackColor, alternate);
}

void Docwright::DrawTextRich(float x, float y, float width, float height, const std::string& text,
                             std::int32_t align, std::int32_t options) {
    const float k = geo_.ScaleFactor;
    const auto& b = box_;
    auto& lines = rich_.RichLines;
    auto& styles = rich_.RichStyles;

    // Box geometry, user units.
    const float indent = b.Indentation / k;
    if (width == 0) width = GetPageWidth(true) - x;
    const float left = x + b.PaddingLeft / k;
    const float innerWidth = width - (b.PaddingRight + b.PaddingLeft) / k;
    const float top = y + b.PaddingTop / k;
    const float innerHeight =
        (height == 0 ? GetPageHeight(true) - y : height) - (b.PaddingBottom + b.PaddingTop) / k;

    lines.clear();
    styles.clear();
    if (text.find_first_not_of(' ') == std::string::npos) return;
    if (!HasCurrentFont())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    // The box's edges in points before any tag registers its font: a box beyond the float range
    // fails the call with nothing written.
    for (const float v : {x, y, width, left, top, innerWidth, innerHeight, top + innerHeight})
        ToPoints(v);
    if (height != 0) ToPoints(height);

    // The base style: the current font and colours.
    TextTag base;
    base.FontFamily = fonts_.FontFamily;
    base.FontStyle = fonts_.FontStyle;
    base.Encoding = fonts_.FontEncoding;
    base.FontSize = fonts_.FontSize;
    base.FontIndex = fonts_.FontIndex;
    base.FontColor = gfx_.NoTextColor ? std::string() : gfx_.TextColor;
    base.BackColor = gfx_.NoFill ? std::string() : gfx_.FillColor;
    styles.push_back(base);

    std::string_view body = text;
    const bool firstIndented = body.front() != dw::kContinuationMark;
    if (!firstIndented) body.remove_prefix(1);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(tags_.TextTagCount));
    for (std::int32_t i = 1; i <= tags_.TextTagCount; ++i)
        names.push_back(tags_.TextTags[static_cast<std::size_t>(i)].Name);
    const std::vector<dw::RichToken> tokens = dw::TokenizeRichText(body, names);

    // ---- Layout: lines of runs, nothing written ----
    std::vector<std::int32_t> stack{0};  // indexes into styles; the top is the current style
    dw::TextMeasure measure = MeasureFor(base.FontIndex, base.FontSize);
    auto refreshMeasure = [&] {
        const TextTag& s = styles[static_cast<std::size_t>(stack.back())];
        measure = MeasureFor(s.FontIndex, s.FontSize);
    };
    float textHeight = 0;
    // Lines are numbered as if every break made one, also when an empty line is reused.
    std::size_t lineNumber = 1;
    lines.emplace_back();
    lines.back().Width = firstIndented ? indent : 0;
    lines.back().Indented = firstIndented;

    std::string word;
    std::int64_t wordSum = 0;
    float wordWidth = 0;
    auto clearWord = [&] {
        word.clear();
        wordSum = 0;
        wordWidth = 0;
    };
    auto fullHeight = [](const RichLine& l) { return l.Ascent - l.Descent; };
    // The width a run's background paints: its blank widened as the line is justified, and none
    // for a blank that stood after a closing tag.
    auto paintedWidth = [](const RichChunk& run, float gapExtra) {
        float width = run.Width;
        if (run.SpaceWidth > 0) width += gapExtra;
        if (run.SpaceFromTag) width -= run.SpaceWidth;
        return width;
    };
    // With a fixed height and the text at the top, no line after the first one that overflows
    // the box is drawn: once it is laid out the rest is not measured. Its tags still select
    // their fonts, which registers them as the full layout does. The test repeats the drawing's
    // own arithmetic so that it stops at the very line the drawing stops at.
    const bool mayStop = height != 0 && (align & 48) == 0;
    bool full = false;
    float drawY = top * k;
    auto finishLine = [&](const RichLine& line) {
        textHeight += fullHeight(line);
        if (!mayStop || full) return;
        drawY += line.Ascent * k;
        if (drawY - (innerHeight + line.Descent + top) * k > kFitTolerance)
            full = true;
        else
            drawY -= line.Descent * k;
    };
    // Stores the pending word as a run in the current style; a trailing blank, when asked for,
    // joins it and counts as a gap.
    auto storeRun = [&](bool blank, bool blankFromTag) {
        RichLine& line = lines.back();
        RichChunk run;
        run.Style = stack.back();
        std::int64_t sum = wordSum, blanks = 0;
        if (blank) {
            word += ' ';
            sum += measure.CodeWidth(' ');
            blanks = 1;
            ++line.Gaps;
            run.SpaceWidth = measure.FromSums(measure.CodeWidth(' '), 1, 1);
            run.SpaceFromTag = blankFromTag;
        }
        run.Width = measure.FromSums(sum, blanks, static_cast<std::int64_t>(word.size()));
        run.Text = word;
        line.Width += run.Width;
        const TextTag& s = styles[static_cast<std::size_t>(run.Style)];
        const dw::FontEntry& font = fonts_.Fonts[static_cast<std::size_t>(s.FontIndex)];
        float h = static_cast<float>(font.Height) * s.FontSize / 1000 / k;
        if (lineNumber > 1) h *= text_.LineSpacing;
        const float d = s.FontSize * static_cast<float>(font.Descent) / 1000 / k;
        // The tallest run of a line sets its height.
        if (h > fullHeight(line)) {
            line.Descent = d;
            line.Ascent = h + d;
        }
        line.Chunks.push_back(std::move(run));
    };
    auto newLine = [&](bool paragraph) {
        RichLine next;
        ++lineNumber;
        if (paragraph) {
            next.Width = indent;
            next.Indented = true;
        }
        lines.push_back(std::move(next));
    };
    // After every character: a line that the pending word would overfill is broken before it.
    auto checkBreak = [&] {
        RichLine& line = lines.back();
        if (!(wordWidth + line.Width > innerWidth)) return;
        // Breaking an empty line again (inside a word wider than the box) changes nothing.
        if (line.Chunks.empty() && line.Width == 0 && !line.Indented) {
            ++lineNumber;
            return;
        }
        if (!line.Chunks.empty()) {
            RichChunk& last = line.Chunks.back();
            if (last.SpaceWidth > 0) {
                line.Width -= last.SpaceWidth;
                last.Width -= last.SpaceWidth;
                last.Text.pop_back();
                last.SpaceWidth = 0;
                --line.Gaps;
            }
        }
        finishLine(line);
        newLine(false);
    };

    for (std::size_t ti = 0; ti < tokens.size(); ++ti) {
        const dw::RichToken& token = tokens[ti];
        if (full && token.Type == dw::RichToken::Kind::Text) continue;
        if (token.Type == dw::RichToken::Kind::Close) {
            if (full) {
                if (stack.size() > 1) stack.pop_back();
                continue;
            }
            const dw::RichToken* next = ti + 1 < tokens.size() ? &tokens[ti + 1] : nullptr;
            const bool blank = next && next->Type == dw::RichToken::Kind::Text &&
                               !next->Text.empty() && next->Text.front() == ' ';
            storeRun(blank, blank);
            clearWord();
            if (stack.size() > 1) stack.pop_back();
            refreshMeasure();
            checkBreak();
            continue;
        }
        if (token.Type == dw::RichToken::Kind::Open) {
            if (!word.empty() && !full) {
                storeRun(false, false);
                clearWord();
            }
            const TextTag& p = styles[static_cast<std::size_t>(stack.back())];
            const TextTag& t = tags_.TextTags[static_cast<std::size_t>(token.Tag)];
            TextTag s;
            s.Name = t.Name;
            s.FontFamily = t.FontFamily.empty() ? p.FontFamily : t.FontFamily;
            s.Encoding = t.FontFamily.empty() ? p.Encoding : t.Encoding;
            s.FontSize = t.FontSize != 0 ? t.FontSize : p.FontSize;
            s.FontStyle = t.FontStyle == -1 ? p.FontStyle : (p.FontStyle | t.FontStyle);
            s.FontColor = t.FontColor.empty() ? p.FontColor : t.FontColor;
            s.BackColor = t.BackColor.empty() ? p.BackColor : t.BackColor;
            SetFont(s.FontFamily, s.FontSize, s.FontStyle, s.Encoding);
            s.FontIndex = fonts_.FontIndex;
            styles.push_back(std::move(s));
            stack.push_back(static_cast<std::int32_t>(styles.size() - 1));
            if (full) continue;
            refreshMeasure();
            checkBreak();
            continue;
        }
        for (char c : token.Text) {
            if (full) break;
            if (c == '\r' || c == ' ') {
                if (!word.empty()) storeRun(c == ' ', false);
                if (c == '\r') {
                    RichLine& line = lines.back();
                    line.HardBreak = true;
                    finishLine(line);
                    newLine(true);
                }
                clearWord();
            } else {
                word += c;
                wordSum += measure.CodeWidth(c);
                wordWidth = measure.FromSums(wordSum, 0, static_cast<std::int64_t>(word.size()));
            }
            checkBreak();
        }
    }
    if (!word.empty() && !full) storeRun(false, false);
    lines.back().HardBreak = true;
    textHeight += fullHeight(lines.back());

    // ---- Box ----
    if (height == 0) height = (b.PaddingBottom + b.PaddingTop) / k + textHeight;
    // Whatever still fails (a line whose size leaves the float range) takes back what was drawn
    // and the current point, and leaves the caller's font and colours.
    const bool noFill = gfx_.NoFill;
    try {
        WholeOrNothing([&] {
            if (options != 1) DrawRect(x, y, width, height, options, b.BoxBorder, b.BoxRay);
            float offset = 0;
            if (align & 32)
                offset = (innerHeight - textHeight) / 2;
            else if (align & 16)
                offset = innerHeight - textHeight;

            // ---- Drawing ----
            float& cy = geo_.CurrentY;
            float& cx = geo_.CurrentX;
            cy = (top + offset) * k;
            for (const RichLine& line : lines) {
                cy += line.Ascent * k;
                const float bottom = (innerHeight + line.Descent + top) * k;
                if (cy - bottom > kFitTolerance) break;
                const float free = innerWidth - line.Width;
                float start = left, gapExtra = 0;
                if (align & 2) {
                    start += free;
                } else if (align & 4) {
                    start += free / 2;
                } else if ((align & 64) && line.Gaps > 0) {
                    gapExtra = (line.HardBreak ? 0 : free) / static_cast<float>(line.Gaps);
                }
                if (line.Indented) start += indent;
                cx = start * k;
                for (const RichChunk& run : line.Chunks) {
                    const TextTag& s = styles[static_cast<std::size_t>(run.Style)];
                    SetFont(s.FontFamily, s.FontSize, s.FontStyle, s.Encoding);
                    if (!s.BackColor.empty()) {
                        const float h = GetTextHeight();
                        // Made before the colour is set: a run beyond the float range paints
                        // nothing.
                        const std::string rect = FormatNumber(dw::Finite(cx)) + " " +
                                                 FormatCoord(GetY() + h / 4) + " " +
                                                 FormatCoord(paintedWidth(run, gapExtra)) + " " +
                                                 FormatCoord(-h) + " re";
                        FillColorOp(s.BackColor, {});
                        AppendContent(rect);
                        PaintPath(5);
                        FillColorOp(gfx_.FillColor, gfx_.FillColorAlt);
                    }
                    gfx_.TextColor = s.FontColor;
                    DrawTextRun(cx / k, cy / k, 0, run.Text, 0, 1, false);
                    if (run.SpaceWidth > 0) cx += gapExtra * k;
                }
                cy -= line.Descent * k;
            }

            // ---- Ending ----
            SetXY(x, options == 1 ? cy / k : y + height);
        });
    } catch (...) {
        SetFont(base.FontFamily, base.FontSize, base.FontStyle, base.Encoding);
        gfx_.TextColor = base.FontColor;
        gfx_.NoFill = noFill;
        throw;
    }
    SetFont(base.FontFamily, base.FontSize, base.FontStyle, base.Encoding);
    gfx_.TextColor = base.FontColor;
    FillColorOp(base.BackColor, {});
}
