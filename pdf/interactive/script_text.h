// JavaScript texts made from caller text: string literals and the layer-switching script of
// links.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The body of a single- or double-quoted JavaScript string literal holding a Windows-1252 text:
// backslash and both quotes escaped, control characters as \xHH, every character beyond ASCII as
// \uXXXX of its Unicode value. The result is plain ASCII, which every reader decodes alike.
std::string ScriptStringBody(std::string_view text);

// The script of a "layer:" link from the text after "layer:": blanks removed, the names listed
// after the first "ON(", "OFF(" and "TOGGLE(" up to the next ")", separated by ",". Each name
// switches the layers whose name equals it without regard to case, folded as the code page folds
// it (platform::UpperAnsi), as BeginLayer matches names.
std::string LayerSwitchScript(std::string_view spec);

}  // namespace dw
