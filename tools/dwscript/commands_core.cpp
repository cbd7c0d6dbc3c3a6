// Lifecycle, errors and numbers.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

// Each entry maps a script line's first word to a lambda that reads its arguments by position
// through Args and calls the matching ScriptDocwright method; returning std::nullopt prints no
// line.
DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["Abort"] = [](ScriptDocwright& d, const Args&) -> std::optional<std::string> {
        d.Abort();
        return std::nullopt;
    };
    c["BeginDoc"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        return d.BeginDoc(a.Text(0));
    };
    c["OpenDoc"] = [](ScriptDocwright& d, const Args&) -> std::optional<std::string> {
        d.OpenDoc();
        return std::nullopt;
    };
    c["SetMemoryUsage"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        // The argument is read as a 32-bit int and narrowed to 16 bits, so a value outside the
        // int16 range does not keep its value.
        d.SetMemoryUsage(static_cast<std::int16_t>(a.Int(0)));
        return std::nullopt;
    };
    c["SetPrecision"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        d.SetPrecision(a.Int(0));
        return std::nullopt;
    };
    auto& p = dwscript::Properties();
    p["ErrNumber"] = [](ScriptDocwright& d) { return Str(d.ErrNumber()); };
    p["ErrSource"] = [](ScriptDocwright& d) { return d.ErrSource(); };
    p["ErrDescription"] = [](ScriptDocwright& d) { return d.ErrDescription(); };
    p["FileSize"] = [](ScriptDocwright& d) { return Str(d.FileSize()); };
    p["Version"] = [](ScriptDocwright& d) { return d.Version(); };
}
