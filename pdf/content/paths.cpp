// Paths and lines, rectangles, ellipses and arcs: path operators appended to the active content,
// one painting operator chosen by the options word, and the box of what was drawn.
#include "pdf/content/path_geometry.h"
#include "pdf/core/docwright.h"

// ToPoints converts from user units before anything is appended, so a value that fails to convert
// adds nothing to out.
void Docwright::AppendCoord(std::string& out, float value) {
    text_.Numbers.Append(out, ToPoints(value), Precision);
}

// Writes gfx_.Path into the active content, whole or not at all; without active content nothing is
// written. A CR always comes first. With endEachLine every line also ends in CR, otherwise CR only
// separates lines: two lines give "\r... m\r... l\r" or "\r... m\r... l".
void Docwright::WritePath(bool endEachLine) {
    WholeOrNothing([&] {
        dw::TextBuffer* target = content_.Target();
        if (!target) return;
        std::string& out = target->Text;
        out += '\r';
        bool first = true;
        for (const dw::PathLine& line : gfx_.Path) {
            if (!first && !endEachLine) out += '\r';
            first = false;
            for (std::uint8_t i = 0; i < line.count; ++i) {
                AppendCoord(out, line.points[i].x);
                out += ' ';
                AppendCoord(out, line.points[i].y);
                out += ' ';
            }
            out += line.op;
            if (endEachLine) out += '\r';
        }
    });
}

void Docwright::PaintPath(std::int32_t options) {
    AppendContent(dw::PaintOperator(options));
}

void Docwright::MoveTo(float x, float y) {
    // Converted before anything is written: a value that overflows fails the call whole.
    const float px = ToPoints(x), py = ToPoints(y);
    if (dw::TextBuffer* target = content_.Target()) {
        std::string& out = target->Text;
        out += '\r';
        text_.Numbers.Append(out, px, Precision);
        out += ' ';
        text_.Numbers.Append(out, py, Precision);
        out += " m";
    }
    SetXY(x, y);
}

// All four values are converted and the box taken, with y measured from the page bottom, before
// anything is written, so a failed conversion leaves content, box and position untouched.
void Docwright::DrawLine(float x1, float y1, float x2, float y2, std::int32_t options) {
    const float p[4] = {ToPoints(x1), ToPoints(y1), ToPoints(x2), ToPoints(y2)};
    const float ph = geo_.PageHeight;
    const Box box = FiniteBox(p[0], ph - p[1], p[2], ph - p[3]);
    if (dw::TextBuffer* target = content_.Target()) {
        std::string& out = target->Text;
        out += '\r';
        text_.Numbers.Append(out, p[0], Precision);
        out += ' ';
        text_.Numbers.Append(out, p[1], Precision);
        out += " m ";
        text_.Numbers.Append(out, p[2], Precision);
        out += ' ';
        text_.Numbers.Append(out, p[3], Precision);
        out += " l";
    }
    PaintPath(options);
    gfx_.LastBox = box;
    SetXY(x2, y2);
}

// Extends the path from the current point; unlike DrawLine it leaves the last box as it was.
void Docwright::DrawLineTo(float x, float y, std::int32_t options) {
    const float px = ToPoints(x), py = ToPoints(y);
    if (dw::TextBuffer* target = content_.Target()) {
        std::string& out = target->Text;
        out += '\r';
        text_.Numbers.Append(out, px, Precision);
        out += ' ';
        text_.Numbers.Append(out, py, Precision);
        out += " l";
    }
    PaintPath(options);
    SetXY(x, y);
}

void Docwright::DrawCurve(std::int16_t curveType, float x1, float y1, float x2, float y2,
                          float x3, float y3, std::int32_t options) {
    // Type 1 writes c with all three points. Types 2 and 3 write v or y with the first two and
    // ignore x3 and y3; the position moves to the last point written. Any other type writes no
    // segment, but the painting operator is still appended.
    const char* op = curveType == 1 ? " c" : curveType == 2 ? " v" : curveType == 3 ? " y" : "";
    if (*op) {
        const float values[6] = {x1, y1, x2, y2, x3, y3};
        const int count = curveType == 1 ? 6 : 4;
        float p[6];
        for (int i = 0; i < count; ++i) p[i] = ToPoints(values[i]);
        if (dw::TextBuffer* target = content_.Target()) {
            std::string& out = target->Text;
            out += '\r';
            for (int i = 0; i < count; ++i) {
                if (i) out += ' ';
                text_.Numbers.Append(out, p[i], Precision);
            }
            out += op;
        }
        if (curveType == 1)
            SetXY(x3, y3);
        else
            SetXY(x2, y2);
    }
    PaintPath(options);
}

void Docwright::DrawPolygon(float x, float y, float ray, std::int16_t sides,
                            std::int32_t options) {
    // The box is the square of |ray| around the centre, which holds every corner. Bit 2 is forced
    // so the painting operator closes the open vertex list.
    gfx_.Path.clear();
    dw::PolygonPath(x, y, ray, sides, gfx_.Path);
    const float r = ray < 0 ? -ray : ray;
    const float k = geo_.ScaleFactor, ph = geo_.PageHeight;
    const Box box = FiniteBox((x - r) * k, ph - (y - r) * k, (x + r) * k, ph - (y + r) * k);
    const float px = ToPoints(x), py = ToPoints(y);
    WritePath(false);
    PaintPath(options | 2);
    gfx_.LastBox = box;
    geo_.CurrentX = px;
    geo_.CurrentY = py;
}

void Docwright::DrawPolyline(const std::vector<dw::PolylineValue>& points, std::int32_t options) {
    // The array is flat, x then y for each point. The whole text is built before AppendContent, so
    // a failure part way writes nothing to the content.
    if (points.empty()) throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    const float ph = geo_.PageHeight;
    std::string text;
    Box box;
    const Box kept = gfx_.LastBox;
    for (std::size_t i = 0; i < points.size(); i += 2) {
        // A missing y leaves the box of the pairs read before it.
        if (i + 1 >= points.size())
            throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
        float x, y, up;
        try {
            x = ToPoints(dw::SaturatedFloat(points[i].Number()));
            y = ToPoints(dw::SaturatedFloat(points[i + 1].Number()));
            up = dw::Finite(ph - y);
        } catch (...) {
            // A point beyond the float range keeps nothing, not even the box so far.
            gfx_.LastBox = kept;
            throw;
        }
        if (i == 0) {
            box = Box{x, up, x, up};
        } else {
            if (x < box.X1) box.X1 = x;
            if (x > box.X2) box.X2 = x;
            if (up < box.Y1) box.Y1 = up;
            if (up > box.Y2) box.Y2 = up;
        }
        gfx_.LastBox = box;
        text_.Numbers.Append(text, x, Precision);
        text += ' ';
        text_.Numbers.Append(text, y, Precision);
        text += i == 0 ? " m\r" : " l\r";
    }
    AppendContent(text);
    PaintPath(options);
    // With the close bit the position returns to the first point, otherwise it goes to the last
    // pair; the elements are parsed again here.
    const std::size_t last = (options & 2) ? 0 : (points.size() - 2);
    SetXY(dw::SaturatedFloat(points[last].Number()), dw::SaturatedFloat(points[last + 1].Number()));
}

void Docwright::DrawRect(float x, float y, float xDim, float yDim, std::int32_t options,
                         std::int32_t border, float ray) {
    // A single re operator is written only when all four side bits (15) are set and ray is not
    // positive; any other case walks the outline and the sides.
    const bool allSides = (border & 15) == 15;
    const float p[4] = {ToPoints(x), ToPoints(y), ToPoints(xDim), ToPoints(yDim)};
    // The box before any operator: a far edge beyond the float range fails the call whole.
    const float ph = geo_.PageHeight;
    const Box box = FiniteBox(p[0], ph - p[1], p[0] + p[2], ph - p[1] - p[3]);
    if (ray <= 0 && allSides) {
        if (dw::TextBuffer* target = content_.Target()) {
            std::string& out = target->Text;
            out += '\r';
            for (const float v : p) {
                text_.Numbers.Append(out, v, Precision);
                out += ' ';
            }
            out += "re";
        }
        PaintPath(options);
    } else {
        // The outline and the sides are written whole or not at all, together.
        WholeOrNothing([&] { DrawRectPath(x, y, xDim, yDim, options, border, ray, allSides); });
    }
    geo_.CurrentX = p[0];
    geo_.CurrentY = p[1];
    gfx_.LastBox = box;
}

void Docwright::DrawRectPath(float x, float y, float xDim, float yDim, std::int32_t options,
                              std::int32_t border, float ray, bool allSides) {
    // The outline is written only to paint something or to show all sides. With some sides chosen,
    // it is painted with the no-stroke bit added (options 4 becomes 5, f*), then the chosen sides
    // are stroked as their own subpaths; with options 0 only they appear, so border 5 strokes the
    // left and top sides.
    if (options != 0 || allSides) {
        gfx_.Path.clear();
        dw::RectangleOutline(x, y, xDim, yDim, border, ray, gfx_.Path);
        WritePath(true);
    }
    if (allSides) {
        PaintPath(options);
    } else {
        if (options != 0) PaintPath(options | 1);
        gfx_.Path.clear();
        dw::RectangleSides(x, y, xDim, yDim, border, ray, gfx_.Path);
        WritePath(true);
    }
}

void Docwright::DrawCircle(float x, float y, float ray, std::int32_t options) {
    DrawEllipse(x, y, ray, ray, options);
}

void Docwright::DrawEllipse(float x, float y, float xRay, float yRay, std::int32_t options) {
    gfx_.Path.clear();
    dw::EllipsePath(x, y, xRay, yRay, gfx_.Path);
    const float k = geo_.ScaleFactor, ph = geo_.PageHeight;
    // The box spans both rays around the centre, in points with y measured from the page bottom,
    // and is taken before anything is written.
    const Box box =
        FiniteBox((x - xRay) * k, ph - (y - yRay) * k, (x + xRay) * k, ph - (y + yRay) * k);
    const float px = ToPoints(x), py = ToPoints(y);
    WritePath(false);
    PaintPath(options);
    geo_.CurrentX = px;
    geo_.CurrentY = py;
    gfx_.LastBox = box;
}

void Docwright::DrawArc(float x, float y, float ray, float startAngle, float endAngle, float ratio,
                        bool pie, std::int16_t quality, std::int32_t options) {
    // An even-odd fill bit forces a pie, so the filled area is bounded by the radii. The box is
    // that of the whole circle, whatever the angles or ratio.
    if (options & 4) pie = true;
    gfx_.Path.clear();
    dw::ArcPath(x, y, ray, startAngle, endAngle, ratio, pie, quality, gfx_.Path);
    const float k = geo_.ScaleFactor, ph = geo_.PageHeight;
    const Box box = FiniteBox((x - ray) * k, ph - (y - ray) * k, (x + ray) * k, ph - (y + ray) * k);
    const float px = ToPoints(x), py = ToPoints(y);
    WritePath(false);
    PaintPath(options);
    gfx_.LastBox = box;
    geo_.CurrentX = px;
    geo_.CurrentY = py;
}
