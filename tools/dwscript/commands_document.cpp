// Pages, geometry, streams, document assembly, information and the outline.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

namespace {
using R = std::optional<std::string>;
}

// Argument positions follow each method's parameter order; an absent or empty numeric or Bool
// argument takes the default given to Float, Int or Bool, or the Args default when none is given.
DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["AddBookmark"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Whatever AddBookmark returns becomes the printed line; only the second argument is
        // narrowed to 16 bits.
        return d.AddBookmark(a.Text(0), static_cast<std::int16_t>(a.Int(1)), a.Int(2), a.Float(3),
                             a.Float(4), a.Float(5), a.Float(6), a.Text(7), a.Text(8), a.Int(9));
    };
    c["BeginPage"] = [](ScriptDocwright& d, const Args& a) -> R {
        std::int32_t n = a.Int(0);
        // Str prints floats with %g, ints in decimal and bools as True or False, so the page
        // result prints as plain digits.
        return Str(d.BeginPage(n));
    };
    c["EndDoc"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndDoc();
        return std::nullopt;
    };
    c["EndPage"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndPage();
        return std::nullopt;
    };
    c["GetPageHeight"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Bool reads only TRUE, 1, -1 or YES, in any case, as true; any other text is false.
        return Str(d.GetPageHeight(a.Bool(0)));
    };
    c["GetPageWidth"] = [](ScriptDocwright& d, const Args& a) -> R {
        return Str(d.GetPageWidth(a.Bool(0)));
    };
    c["SetCompression"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetCompression(a.Int(0), a.Int(1), a.Int(2));
        return std::nullopt;
    };
    c["SetDocProperty"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetDocProperty(a.Text(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4), a.Text(5));
        return std::nullopt;
    };
    c["SetMargins"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The fifth argument defaults to true, so four numbers alone pass true; an empty fifth
        // argument also gives true, because Bool treats empty as absent.
        d.SetMargins(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Bool(4, true));
        return std::nullopt;
    };
    c["SetPageView"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetPageView(a.Int(0));
        return std::nullopt;
    };
    c["SetPaperSize"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Int parses with base 0, so the first argument may be written in hex with 0x or in octal
        // with a leading zero.
        d.SetPaperSize(a.Int(0), a.Float(1), a.Float(2));
        return std::nullopt;
    };
    c["SetPDFa"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetPDFa(a.Bool(0));
        return std::nullopt;
    };
    c["SetScale"] = [](ScriptDocwright& d, const Args& a) -> R {
        // With a single argument the second value is 1, because Float falls back to its default
        // when that argument is missing or empty.
        d.SetScale(a.Int(0), a.Float(1, 1));
        return std::nullopt;
    };
    c["SetViewerPreferences"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetViewerPreferences(a.Int(0));
        return std::nullopt;
    };
    c["SetXY"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetXY(a.Float(0), a.Float(1));
        return std::nullopt;
    };
    auto& p = dwscript::Properties();
    p["GetPage"] = [](ScriptDocwright& d) { return Str(d.GetPage()); };
    p["GetPages"] = [](ScriptDocwright& d) { return Str(d.GetPages()); };
    p["GetX"] = [](ScriptDocwright& d) { return Str(d.GetX()); };
    p["GetY"] = [](ScriptDocwright& d) { return Str(d.GetY()); };
}
