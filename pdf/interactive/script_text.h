// JavaScript texts made from caller text: string literals and the layer-switching script of
// links.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The body of a single- or double-quoted JavaScript string literal holding text: backslash and
// both quotes escaped, control characters as \xHH; every other byte unchanged.
std::string ScriptStringBody(std::string_view text);

// The script of a "layer:" link from the text after "layer:": blanks removed, the names listed
// after the first "ON(", "OFF(" and "TOGGLE(" up to the next ")", separated by ",". Each name
// switches the layers whose name, in capitals, equals it in capitals.
std::string LayerSwitchScript(std::string_view spec);

}  // namespace dw
