// Page import.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["ImportPage"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        // Six arguments by position: a text, an int, then four floats; a missing one takes the
        // Args default.
        d.ImportPage(a.Text(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5));
        return std::nullopt;
    };
}
