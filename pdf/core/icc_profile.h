// The Adobe RGB (1998) ICC profile that PDF/A output embeds as its output intent.
#pragma once

namespace dw {

// The 560-byte profile as 1120 upper-case hexadecimal digits.
extern const char kAdobeRgb1998Hex[];

}  // namespace dw
