// Interactive elements: destinations, links, notes, form fields, scripts, attachments, labels,
// transitions and page order. Each command prints its result, then its in-out values after " | ".
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

namespace {
using R = std::optional<std::string>;
}

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["DefineRef"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DefineRef(a.Text(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                    a.Float(6));
        return std::nullopt;
    };
    c["LinkTo"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Only the second argument is narrowed to 16 bits; the other numbers are passed as read.
        d.LinkTo(a.Text(0), static_cast<std::int16_t>(a.Int(1)), a.Int(2), a.Int(3), a.Float(4),
                 a.Float(5), a.Float(6), a.Float(7), a.Float(8));
        return std::nullopt;
    };
    c["SwapPages"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SwapPages(a.Int(0), a.Int(1));
        return std::nullopt;
    };
}

namespace {

std::string Quoted(const std::string& s) {
    // Wraps the text in double quotes without escaping it, so a quote inside the value is printed
    // as it stands.
    return "\"" + s + "\"";
}

}  // namespace

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    // AddAttach FilePath [Filename Description]
    c["AddAttach"] = [](ScriptDocwright& d, const Args& a) -> R {
        // name starts as the second argument and is printed after the call, so the line shows what
        // AddAttach left in it, as in True | Filename="report.pdf".
        std::string name = a.Text(1);
        const bool added = d.AddAttach(a.Text(0), name, a.Text(2));
        return Str(added) + " | Filename=" + Quoted(name);
    };
    c["DrawField"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawField(a.Text(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Text(6),
                    a.Text(7), a.Text(8), a.Int(9));
        return std::nullopt;
    };
    c["DrawNote"] = [](ScriptDocwright& d, const Args& a) -> R {
        // When absent or empty the sixth argument is 1 and the eighth and ninth are 1.0.
        d.DrawNote(a.Text(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Int(5, 1),
                   a.Int(6), a.Float(7, 1), a.Float(8, 1), a.Int(9));
        return std::nullopt;
    };
    // DrawPlaceHolder Content PlaceHolder [X Y Width Height Flag]
    c["DrawPlaceHolder"] = [](ScriptDocwright& d, const Args& a) -> R {
        // content is a local copy whose value after DrawPlaceHolder is printed; the line starts
        // with "| " because the call gives no result of its own.
        std::string content = a.Text(0);
        d.DrawPlaceHolder(content, a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                          a.Int(6, 4));
        return "| Content=" + Quoted(content);
    };
    c["OnDocEvent"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.OnDocEvent(a.Int(0), a.Text(1), a.Bool(2));
        return std::nullopt;
    };
    c["OnFieldEvent"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.OnFieldEvent(a.Int(0), a.Text(1), a.Text(2));
        return std::nullopt;
    };
    c["SetLabel"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The third argument defaults to -1 and is narrowed to 16 bits.
        d.SetLabel(a.Int(0), a.Text(1), static_cast<std::int16_t>(a.Int(2, -1)));
        return std::nullopt;
    };
    c["SetPageTransition"] = [](ScriptDocwright& d, const Args& a) -> R {
        // Both float arguments default to 1 when absent or empty.
        d.SetPageTransition(a.Int(0), a.Float(1, 1), a.Float(2, 1));
        return std::nullopt;
    };
}
