// Barcodes. DrawBarCode prints its width, then X and Y, which it never changes.
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    // DrawBarCode BarCodeType code X Y [ShowCode ZoomFactor Height AddCheck]
    c["DrawBarCode"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        const float x = a.Float(2), y = a.Float(3);
        const float width = d.DrawBarCode(a.Int(0), a.Text(1), x, y, a.Bool(4, true),
                                          a.Float(5, 1), a.Float(6), a.Bool(7));
        return Str(width) + " | X=" + Str(x) + " Y=" + Str(y);
    };
}
