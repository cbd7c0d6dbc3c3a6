// Images: registering files and raw pixels, and drawing them. A byte array is one argument:
// hexadecimal digits, or "@" and a file whose bytes it holds.
#include <fstream>
#include <sstream>

#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;

namespace {

using R = std::optional<std::string>;

std::vector<std::uint8_t> ByteArray(const std::string& arg) {
    if (!arg.empty() && arg[0] == '@') {
        std::ifstream in(arg.substr(1), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        return {bytes.begin(), bytes.end()};
    }
    const auto digit = [](char ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        throw platform::RunError(13, "Type mismatch");
    };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < arg.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(digit(arg[i]) * 16 + digit(arg[i + 1])));
    return out;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    // AddImage Alias ImgSample [FrameNumber ColorMask]
    c["AddImage"] = [](ScriptDocwright& d, const Args& a) -> R {
        return Quoted(d.AddImage(a.Text(0), ByteArray(a.Text(1)),
                                 static_cast<std::int16_t>(a.Int(2, 1)), a.Text(3)));
    };
    // AddImagePattern Alias ImgWidth ImgHeight ImgSample ImgPalette [ColorMask]
    c["AddImagePattern"] = [](ScriptDocwright& d, const Args& a) -> R {
        return Quoted(d.AddImagePattern(a.Text(0), a.Int(1), a.Int(2), ByteArray(a.Text(3)),
                                        ByteArray(a.Text(4)), a.Text(5)));
    };
    // DrawImage Filename DestX DestY [ImgWidth ImgHeight FrameNumber ColorMask]
    c["DrawImage"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawImage(a.Text(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4),
                    static_cast<std::int16_t>(a.Int(5, 1)), a.Text(6));
        return std::nullopt;
    };
}
