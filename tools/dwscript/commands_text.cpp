// Fonts, text lines, colours, line styles, the state stack and local spaces.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

namespace {
using R = std::optional<std::string>;
}

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    c["AddFont"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The third argument defaults to true; AddFont's return value becomes the printed line.
        return d.AddFont(a.Text(0), a.Text(1), a.Bool(2, true), a.Int(3));
    };
    c["AxisRotation"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.AxisRotation(a.Float(0));
        return std::nullopt;
    };
    c["AxisScaling"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.AxisScaling(a.Float(0), a.Float(1));
        return std::nullopt;
    };
    c["AxisSkewing"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.AxisSkewing(a.Float(0), a.Float(1));
        return std::nullopt;
    };
    c["AxisTranslation"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.AxisTranslation(a.Float(0), a.Float(1));
        return std::nullopt;
    };
    c["BeginSpace"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The third and fourth arguments default to 1, so "BeginSpace x y" passes 1 for both of
        // them.
        d.BeginSpace(a.Float(0), a.Float(1), a.Float(2, 1), a.Float(3, 1), a.Float(4));
        return std::nullopt;
    };
    c["BeginTable"] = [](ScriptDocwright& d, const Args& a) -> R {
        std::vector<float> widths;
        // Every argument after the third is one width, in order; with only three arguments the
        // vector is empty.
        for (std::size_t i = 3; i < a.size(); ++i) widths.push_back(a.Float(i));
        d.BeginTable(a.Float(0), a.Float(1), a.Float(2), widths);
        return std::nullopt;
    };
    c["DrawText"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The fourth argument defaults to 1.
        d.DrawText(a.Float(0), a.Float(1), a.Text(2), a.Int(3, 1));
        return std::nullopt;
    };
    c["DrawTextBox"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The rest is printed with the escapes that a script's texts take.
        const std::string rest = d.DrawTextBox(a.Float(0), a.Float(1), a.Float(2), a.Float(3),
                                               a.Text(4), a.Int(5, 9), a.Int(6, 1));
        // Each character of the returned text is copied, with CR, LF and NUL turned into \r, \n
        // and \x00 and a backslash put before any backslash or quote; a return of say "hi"
        // followed by LF prints as say \"hi\"\n on one line.
        std::string shown;
        for (char c : rest) {
            if (c == '\r')
                shown += "\\r";
            else if (c == '\n')
                shown += "\\n";
            else if (c == '\0')
                shown += "\\x00";
            else if (c == '\\' || c == '"')
                shown.append(1, '\\') += c;
            else
                shown += c;
        }
        return shown;
    };
    c["DrawTextRich"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The trailing ints default to 9 and 1, as for DrawTextBox, but nothing is printed.
        d.DrawTextRich(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Text(4), a.Int(5, 9),
                       a.Int(6, 1));
        return std::nullopt;
    };
    c["DrawTextCircular"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.DrawTextCircular(a.Float(0), a.Float(1), a.Float(2), a.Text(3), a.Float(4), a.Int(5, 1));
        return std::nullopt;
    };
    c["EndTable"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndTable();
        return std::nullopt;
    };
    c["EndSpace"] = [](ScriptDocwright& d, const Args&) -> R {
        d.EndSpace();
        return std::nullopt;
    };
    c["GetTextHeight"] = [](ScriptDocwright& d, const Args&) -> R {
        // Any arguments on the line are ignored.
        return Str(d.GetTextHeight());
    };
    c["GetTextWidth"] = [](ScriptDocwright& d, const Args& a) -> R {
        return Str(d.GetTextWidth(a.Text(0)));
    };
    c["SetBoxStyle"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The first argument defaults to 1 and the seventh to 15; the rest take the Args defaults.
        d.SetBoxStyle(a.Float(0, 1), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                      a.Int(6, 15), a.Float(7));
        return std::nullopt;
    };
    c["SetCharSpacing"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetCharSpacing(a.Float(0));
        return std::nullopt;
    };
    c["SetColorFill"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetColorFill(a.Text(0));
        return std::nullopt;
    };
    c["SetColorLine"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetColorLine(a.Text(0));
        return std::nullopt;
    };
    c["SetColorText"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetColorText(a.Text(0));
        return std::nullopt;
    };
    c["SetDash"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The pattern is a single argument, so it must be quoted if it contains blanks or commas,
        // which otherwise split tokens.
        d.SetDash(a.Text(0), a.Float(1));
        return std::nullopt;
    };
    c["SetFont"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The two int arguments are parsed with base 0, so hex forms are accepted.
        d.SetFont(a.Text(0), a.Float(1), a.Int(2), a.Int(3));
        return std::nullopt;
    };
    c["SetFontSize"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetFontSize(a.Float(0));
        return std::nullopt;
    };
    c["SetLineStyle"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetLineStyle(a.Int(0), a.Float(1));
        return std::nullopt;
    };
    c["SetLineWidth"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetLineWidth(a.Float(0));
        return std::nullopt;
    };
    c["SetTextHorizontalScaling"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetTextHorizontalScaling(a.Float(0));
        return std::nullopt;
    };
    c["SetTextMode"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetTextMode(a.Int(0));
        return std::nullopt;
    };
    c["SetTextTag"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The fourth argument defaults to -1; the rest take the Args defaults.
        d.SetTextTag(a.Text(0), a.Text(1), a.Float(2), a.Int(3, -1), a.Int(4), a.Text(5), a.Text(6));
        return std::nullopt;
    };
    c["SetWordSpacing"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.SetWordSpacing(a.Float(0));
        return std::nullopt;
    };
    c["TableCell"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The last two ints default to 1 and 15, and the three before them to 1.
        const auto cell =
            d.TableCell(a.Int(0), a.Int(1), a.Int(2, 1), a.Int(3, 1), a.Int(4, 1), a.Int(5, 15),
                        a.Float(6));
        // Entries 0 to 3 of the result print space-separated through %g, for example 10 20.5 100
        // 12.
        return Str(cell[0]) + " " + Str(cell[1]) + " " + Str(cell[2]) + " " + Str(cell[3]);
    };
    c["TableRowHeight"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.TableRowHeight(a.Float(0));
        return std::nullopt;
    };
    c["WriteText"] = [](ScriptDocwright& d, const Args& a) -> R {
        // The third argument defaults to 66 when absent or empty.
        d.WriteText(a.Text(0), a.Int(1), a.Float(2, 66));
        return std::nullopt;
    };
    c["WriteTextLn"] = [](ScriptDocwright& d, const Args& a) -> R {
        d.WriteTextLn(a.Text(0));
        return std::nullopt;
    };
}
