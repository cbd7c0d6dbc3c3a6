// Paths, shapes, transparency, form objects, patterns, layers and reopened pages.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;

namespace {
using R = std::optional<std::string>;

// Reads argument i as a 32-bit int, falling back to def, and narrows it to 16 bits for methods
// that take a 16-bit parameter; a value outside that range does not keep its value.
std::int16_t Int16(const Args& a, std::size_t i, std::int16_t def) {
    return static_cast<std::int16_t>(a.Int(i, def));
}
}  // namespace

// Every command here returns std::nullopt and so prints nothing; a platform::RunError raised by a
// call is caught and reported in main, and the script goes on.
DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["AddGradient"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The last two arguments are Bool, so omitted ones read as false; the ten before them are
        // two texts around an int, then six floats.
        d.AddGradient(a.Text(0), a.Int(1), a.Text(2), a.Text(3), a.Float(4), a.Float(5),
                      a.Float(6), a.Float(7), a.Float(8), a.Float(9), a.Bool(10), a.Bool(11));
        return std::nullopt;
    };
    c["BeginConditionalLayer"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.BeginConditionalLayer(a.Text(0), a.Int(1));
        return std::nullopt;
    };
    c["BeginLayer"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Both Bool arguments default to true, so a line with only the name passes true twice.
        d.BeginLayer(a.Text(0), a.Bool(1, true), a.Bool(2, true), a.Text(3));
        return std::nullopt;
    };
    c["BeginObject"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.BeginObject(a.Text(0), a.Int(1));
        return std::nullopt;
    };
    c["BeginOnPage"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.BeginOnPage(a.Int(0));
        return std::nullopt;
    };
    c["BeginTiling"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.BeginTiling(a.Text(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                      a.Float(6), a.Int(7));
        return std::nullopt;
    };
    c["DrawArc"] = [](ScriptDocwright& d, const Args& a) -> R {
        // When absent or empty the fifth argument is 360, the sixth 1 and the eighth 1; for
        // example "DrawArc 10 20 5 0" passes 360, 1, false, 1 and the Int default for the rest.
        d.DrawArc(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4, 360), a.Float(5, 1),
                  a.Bool(6), Int16(a, 7, 1), a.Int(8));
        return std::nullopt;
    };
    c["DrawCircle"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawCircle(a.Float(0), a.Float(1), a.Float(2), a.Int(3));
        return std::nullopt;
    };
    c["DrawCurve"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The first argument is narrowed to 16 bits and defaults to 0.
        d.DrawCurve(Int16(a, 0, 0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                    a.Float(6), a.Int(7));
        return std::nullopt;
    };
    c["DrawEllipse"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawEllipse(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Int(4));
        return std::nullopt;
    };
    c["DrawLine"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawLine(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Int(4));
        return std::nullopt;
    };
    c["DrawLineTo"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawLineTo(a.Float(0), a.Float(1), a.Int(2));
        return std::nullopt;
    };
    c["DrawObject"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawObject(a.Text(0));
        return std::nullopt;
    };
    c["DrawPolygon"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The fourth argument is narrowed to 16 bits and defaults to 0 when absent.
        d.DrawPolygon(a.Float(0), a.Float(1), a.Float(2), Int16(a, 3, 0), a.Int(4));
        return std::nullopt;
    };
    // DrawPolyline x1 y1 x2 y2 ... [Options]: the points are the line's arguments; an odd one
    // at the end is the options word.
    c["DrawPolyline"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Each coordinate stays as its token text and becomes one dw::PolylineValue built from
        // that text.
        std::vector<dw::PolylineValue> points;
        // n is the argument count rounded down to even: five arguments give n = 4 coordinate
        // values with the fifth as options, and four give n = 4 with no options.
        const std::size_t n = a.size() - a.size() % 2;
        for (std::size_t i = 0; i < n; ++i) points.emplace_back(a.Text(i));
        // An odd count means argument n holds the options; an even count passes 0, and no
        // arguments at all pass an empty vector.
        d.DrawPolyline(points, a.size() % 2 ? a.Int(n) : 0);
        return std::nullopt;
    };
    c["DrawRect"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The sixth argument defaults to 255 when absent or empty; the seventh is a float.
        d.DrawRect(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Int(5, 255),
                   a.Float(6));
        return std::nullopt;
    };
    c["EndConditionalLayer"] = [](ScriptDocwright& d, const Args&) -> R {
        // Layers, objects, on-page blocks and tilings each close with an End command that reads no
        // arguments, so anything after the name is ignored.
        d.EndConditionalLayer();
        return std::nullopt;
    };
    c["EndLayer"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndLayer();
        return std::nullopt;
    };
    c["EndObject"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndObject();
        return std::nullopt;
    };
    c["EndOnPage"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndOnPage();
        return std::nullopt;
    };
    c["EndTiling"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndTiling();
        return std::nullopt;
    };
    c["MoveTo"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.MoveTo(a.Float(0), a.Float(1));
        return std::nullopt;
    };
    c["SetAlpha"] = [](ScriptDocwright& d, const Args& a) -> R {
        // All three alpha setters narrow their argument to 16 bits and pass 0 when it is absent or
        // empty.
        d.SetAlpha(Int16(a, 0, 0));
        return std::nullopt;
    };
    c["SetAlphaFill"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetAlphaFill(Int16(a, 0, 0));
        return std::nullopt;
    };
    c["SetAlphaLine"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetAlphaLine(Int16(a, 0, 0));
        return std::nullopt;
    };
    c["SetBlend"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetBlend(a.Int(0));
        return std::nullopt;
    };
}
