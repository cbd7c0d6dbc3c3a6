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
        d.LinkTo(a.Text(0), static_cast<std::int16_t>(a.Int(1)), a.Int(2), a.Int(3), a.Float(4),
                 a.Float(5), a.Float(6), a.Float(7), a.Float(8));
        return std::nullopt;
    };
    c["SwapPages"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SwapPages(a.Int(0), a.Int(1));
        return std::nullopt;
    };
}
