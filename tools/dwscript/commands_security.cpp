// Protection of the document.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["SetProtection"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        // The first argument is parsed with base 0, so hex such as 0x0C is accepted as well as
        // decimal.
        d.SetProtection(a.Int(0), a.Text(1), a.Text(2));
        return std::nullopt;
    };
}
