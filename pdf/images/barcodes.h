// Barcode encoders: each turns the caller's text into the elements of one linear symbol and the
// texts printed under it. They know nothing of drawing; Docwright::DrawBarCode places the elements.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

// One encoded symbol. The letters of `elements` depend on the symbology:
//   Code 128      '1' bar module, '0' space module (quiet zones excluded)
//   Code 39, I2/5 'b' narrow bar, 'B' wide bar, 'w' narrow space, 'W' wide space; a wide element
//                 is three narrow ones. Code 39 includes the narrow gap after every character.
//   EAN-13, EAN-8 one letter per module from the left guard to the right guard: '1' data bar,
//                 'G' guard bar, '0' space
//   POSTNET       'F' full bar, 'h' half bar, one letter per bar (the pitch is fixed)
// `texts` holds the human-readable texts: the caller's text itself, except for EAN, whose digits
// stand in groups (EAN-13: the first digit, the left and the right group; EAN-8: left, right).
struct BarcodeSymbol {
    std::string elements;
    std::vector<std::string> texts;
};

// The sizes shared by the symbologies, in user units: the zoom limited to 0.8 .. 2 (a value that
// is not a number counts as 0.8), the narrow module, the room kept for the text (0 without it)
// and the bar height (`height` less the text room, or the nominal height when `height` is 0; one
// module when that is not above 0). Lengths are given in points at zoom 1; k is points per unit.
struct BarcodeGeometry {
    float Zoom = 1, Module = 0, TextRoom = 0, Height = 0;
};
BarcodeGeometry SymbolGeometry(float zoom, double modulePoints, double nominalHeightPoints,
                               bool showCode, float height, float k);

// Code sets B and C, switched by look-ahead, with the modulo-103 check and the stop pattern.
// Nothing (nullopt) for an empty text or a character outside 32..126.
std::optional<BarcodeSymbol> EncodeCode128(std::string_view text);
// The symbol values behind it: start, data and switches, check; the stop (106) last.
std::optional<std::vector<int>> Code128Values(std::string_view text);

// Start, the characters (Full ASCII pairs for those outside the symbology's 43), the optional
// modulo-43 check character and stop, the last two after a two-module space. Nothing for a
// character above 127, which has no Full ASCII pair. An empty text gives no elements.
std::optional<BarcodeSymbol> EncodeCode39(std::string_view text, bool addCheck);

// The check digit is always computed; a non-digit or a missing character counts as 0.
BarcodeSymbol EncodeEan13(std::string_view text);
BarcodeSymbol EncodeEan8(std::string_view text);

// Digit pairs between start and stop, with the optional modulo-10 check digit; an odd count of
// digits gets a leading 0. Non-digits count as 0.
BarcodeSymbol EncodeInterleaved2of5(std::string_view text, bool addCheck);

// A ZIP code (first five characters) or, for a ten-character text, ZIP+4 (characters 7 to 10
// too), with the check digit and the frame bars.
BarcodeSymbol EncodePostnet(std::string_view text);

}  // namespace dw
