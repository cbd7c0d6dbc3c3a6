// Tiling patterns (a recorded cell repeated with a step) and axial or radial gradients, listed
// in the page resources under their upper-case aliases.
#include <algorithm>
#include <vector>

#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/text_utils.h"
#include "platform/text.h"

namespace {

// The alias under which colour texts name a pattern: trimmed of blanks and in upper case.
std::string PatternKey(const std::string& alias) {
    return platform::UpperAnsi(platform::Trim(alias));
}

// The numbers of a colour specification's components ("1 0 0" of "#1 0 0").
std::vector<float> Components(const std::string& spec) {
    std::vector<float> out;
    for (const std::string& part : dw::SplitText(spec.substr(1), " "))
        if (!part.empty()) out.push_back(std::strtof(part.c_str(), nullptr));
    return out;
}

}  // namespace

std::string Docwright::NewPatternRecording(const std::string& key) {
    const std::string escaped = dw::PdfName(key);
    const std::int32_t generation = ++res_.PatternGenerations[escaped];
    // Colour operators made for the older recording must not be reused.
    if (generation > 1) text_.TextColorOp.Valid = text_.FillColorOp.Valid = false;
    return AliasResourceName(escaped, generation);
}

void Docwright::BeginTiling(const std::string& alias, float xMin, float yMin, float xMax,
                            float yMax, float xStep, float yStep, std::int32_t style) {
    auto& c = content_;
    if (!c.InTiling) {
        // The cell's numbers before it opens: one beyond the float range records no cell, so
        // what is drawn next stays on the page.
        std::string header =
            "<< /Type /Pattern /PatternType 1 /PaintType " + std::string(style == 0 ? "1" : "2") +
            "\r/TilingType 1\r/BBox [" + FormatCoord(xMin) + " " + FormatCoord(yMin) + " " +
            FormatCoord(xMax) + " " + FormatCoord(yMax) + "]\r/Resources 3 0 R\r/XStep " +
            FormatCoord(xStep) + " /YStep " + FormatCoord(yStep) + "\r/Matrix [1 0 0 1 0 0]";
        const std::string origin = "1 0 0 -1 0 " + FormatCoord(yMax - yMin) + " cm";
        c.InTiling = true;
        c.TilingAlias = PatternKey(alias);
        c.TilingHeader = std::move(header);
        c.TilingContent.Reset();
        c.TilingContent.Append(origin);
    }
    c.ColorLocked = style == 1;
}

void Docwright::EndTiling() {
    auto& c = content_;
    // Without a cell being recorded there is nothing to write.
    if (!c.InTiling) return;
    PendingResource r;
    r.Stream = std::move(c.TilingContent.Text);
    c.TilingContent.Reset();
    c.InTiling = false;
    c.ColorLocked = false;
    r.Alias = dw::PdfName(c.TilingAlias);
    r.Name = NewPatternRecording(c.TilingAlias);
    r.Dictionary = c.TilingHeader;
    RecordResource(std::move(r));
}

void Docwright::AddGradient(const std::string& alias, std::int32_t style,
                            const std::string& startColor, const std::string& endColor,
                            float xStart, float yStart, float xEnd, float yEnd, float rStart,
                            float rEnd, bool extendBefore, bool extendAfter) {
    std::string c0 = startColor, c1 = endColor, ignored;
    ParseColor(c0, ignored);
    ParseColor(c1, ignored);
    auto device = [](const std::string& spec) {
        return !spec.empty() && (spec[0] == '#' || spec[0] == '@' || spec[0] == '%');
    };
    // A shading blends device colours only: a pattern (or no colour) cannot be one of its ends.
    if (!device(c0) || !device(c1)) {
        RecordError("AddGradient", device(c0) ? endColor : startColor,
                    platform::RunError(platform::kErrInvalidCall,
                                       platform::ErrorDescription(platform::kErrInvalidCall)));
        return;
    }
    // Colours of different kinds are both taken as RGB.
    if (c0[0] != c1[0]) {
        auto rgb = [this](const std::string& spec) {
            if (spec[0] == '#') return spec;
            const std::vector<float> v = Components(spec);
            std::string out = "#";
            for (int i = 0; i < 3; ++i) {
                float value = 0;
                if (spec[0] == '%')
                    value = v.empty() ? 0 : v[0];
                else if (v.size() >= 4)
                    value = 1 - std::min(1.0f, v[static_cast<std::size_t>(i)] + v[3]);
                if (i) out += ' ';
                out += FormatNumber(value);
            }
            return out;
        };
        c0 = rgb(c0);
        c1 = rgb(c1);
    }
    const char* space = c0[0] == '#' ? "/DeviceRGB" : c0[0] == '@' ? "/DeviceCMYK" : "/DeviceGray";
    if (content_.InObject) {
        const float h = (geo_.PageHeight - geo_.MarginTop - geo_.MarginBottom) / geo_.ScaleFactor;
        yStart = h - yStart;
        yEnd = h - yEnd;
    }
    std::string text = "<</Type /Pattern /PatternType 2 /Matrix [ 1 0 0 -1 0 " +
                       FormatNumber(geo_.PageHeight) + "] /Shading <<\r\n/ColorSpace " + space +
                       "\r";
    if (style == 1) {
        text += "/ShadingType 3 /Coords [" + FormatCoord(xStart) + " " + FormatCoord(yStart) + " " +
                FormatCoord(rStart) + " " + FormatCoord(xEnd) + " " + FormatCoord(yEnd) + " " +
                FormatCoord(rEnd) + "]";
    } else {
        text += "/ShadingType 2 /Coords [" + FormatCoord(xStart) + " " + FormatCoord(yStart) + " " +
                FormatCoord(xEnd) + " " + FormatCoord(yEnd) + "]";
    }
    text += std::string("\r/Extend [") + dw::BoolText(extendBefore) + " " +
            dw::BoolText(extendAfter) +
            "] \r/Function \r<< /FunctionType 3 /Domain [0.000 1.000] /Bounds [] /Encode [0 1 ] "
            "\r/Functions [\r<< /FunctionType 2 /Domain [0.000 1.000] /C0 [" +
            c0.substr(1) + "] /C1 [" + c1.substr(1) + "] /N 1 >>]\r>>\r>>\r>>";
    PendingResource r;
    const std::string key = PatternKey(alias);
    r.Alias = dw::PdfName(key);
    r.Name = NewPatternRecording(key);
    r.Dictionary = std::move(text);
    RecordResource(std::move(r));
}
