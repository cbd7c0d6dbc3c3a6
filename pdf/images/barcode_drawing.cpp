// DrawBarCode: places the elements of an encoded symbol as filled rectangles (Code 39 as stroked
// lines), writes the human-readable text under them and returns the width the symbol occupies.
// Positions advance element by element in single precision, so coordinates come out the same
// whatever the symbol's length.
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/images/barcodes.h"

namespace {

// Sizes in points at zoom 1.
constexpr double kModule = 0.72;  // Code 128, Code 39, Interleaved 2 of 5
constexpr double kEanModule = 0.936;
constexpr double kTextSize = 10.08;
constexpr double kHeightLinear = 14.4;
constexpr double kHeightEan13 = 64.8;
constexpr double kHeightEan8 = 48.96;
constexpr double kPostnetBar = 1.44, kPostnetFull = 9, kPostnetHalf = 3.6, kPostnetPitch = 3.6;
constexpr double kPostnetTextDrop = 14.4;

float Scaled(float z, double points, float k) {
    return static_cast<float>(static_cast<double>(z) * points / static_cast<double>(k));
}

// The baseline of the text under linear symbols: 1.6 text rooms below the bars.
float TextBaseline(const dw::BarcodeGeometry& g, float y) {
    return static_cast<float>(static_cast<double>(y) + g.Height + 1.6 * g.TextRoom);
}

}  // namespace

float Docwright::DrawBarCode(std::int32_t BarCodeType, const std::string& code, float X, float Y,
                             bool ShowCode, float ZoomFactor, float Height, bool AddCheck) {
    // The encoders limit the zoom in place: this copy keeps the caller's value.
    float zoom = ZoomFactor;
    if (ShowCode) PushState();
    float width = 0;
    switch (BarCodeType) {
        case 0:
            width = DrawEan13(code, X, Y, ShowCode, zoom, Height);
            break;
        case 1:
            width = DrawCode39(code, X, Y, ShowCode, zoom, Height, AddCheck);
            break;
        case 2:
            width = DrawInterleaved2of5(code, X, Y, ShowCode, zoom, Height, AddCheck);
            break;
        case 3:
            width = DrawPostnet(code, X, Y, ShowCode, zoom);
            break;
        case 4:
            width = DrawCode128(code, X, Y, ShowCode, zoom, Height);
            break;
        case 5:
            width = DrawEan8(code, X, Y, ShowCode, zoom, Height);
            break;
        default:
            break;
    }
    if (ShowCode) PopState();
    return width;
}

float Docwright::DrawCode128(const std::string& code, float X, float Y, bool ShowCode,
                             float& ZoomFactor, float Height) {
    const auto symbol = dw::EncodeCode128(code);
    if (!symbol) return 0;
    const dw::BarcodeGeometry g =
        dw::SymbolGeometry(ZoomFactor, kModule, kHeightLinear, ShowCode, Height, geo_.ScaleFactor);
    ZoomFactor = g.Zoom;
    const float m = g.Module;
    float x = X + 10 * m;
    for (char module : symbol->elements) {
        if (module == '1') AppendBar(x, Y, m, g.Height);
        x = x + m;
    }
    const float e = x + 9 * m;
    if (ShowCode) {
        SetBarcodeFont(g.Zoom);
        DrawText(X + (e - X) / 2, TextBaseline(g, Y), code, 4);
    }
    return e - X;
}

float Docwright::DrawCode39(const std::string& code, float X, float Y, bool ShowCode,
                            float& ZoomFactor, float Height, bool AddCheck) {
    const auto symbol = dw::EncodeCode39(code, AddCheck);
    if (!symbol) return 0;
    const float keptWidth = gfx_.LineWidth;
    const dw::BarcodeGeometry g =
        dw::SymbolGeometry(ZoomFactor, kModule, kHeightLinear, ShowCode, Height, geo_.ScaleFactor);
    ZoomFactor = g.Zoom;
    const float n = g.Module, wide = 3 * n;
    const std::string narrowWidth = FormatCoord(n) + " w", wideWidth = FormatCoord(wide) + " w";
    const std::string top = " " + FormatCoord(Y) + " m ", bottom = " " + FormatCoord(Y + g.Height) + " l S";
    float x = X + 10 * n;
    for (char element : symbol->elements) {
        const bool isWide = element == 'B' || element == 'W';
        const float width = isWide ? wide : n;
        if (element == 'b' || element == 'B') {
            // A bar is a line as wide as the bar, along its middle.
            AppendContent(isWide ? wideWidth : narrowWidth);
            const std::string middle = FormatCoord(x + width / 2);
            AppendContent(middle + top + middle + bottom);
        }
        x = x + width;
    }
    AppendContent(FormatNumber(keptWidth) + " w");
    const float e = x + 9 * n;
    if (ShowCode) {
        SetBarcodeFont(g.Zoom);
        DrawText(X + (e - X) / 2, TextBaseline(g, Y), code, 4);
    }
    return e - X;
}

float Docwright::DrawEan13(const std::string& code, float X, float Y, bool ShowCode,
                           float& ZoomFactor, float Height) {
    return DrawEan(dw::EncodeEan13(code), 6, kHeightEan13, X, Y, ShowCode, ZoomFactor, Height);
}

float Docwright::DrawEan8(const std::string& code, float X, float Y, bool ShowCode,
                          float& ZoomFactor, float Height) {
    return DrawEan(dw::EncodeEan8(code), 4, kHeightEan8, X, Y, ShowCode, ZoomFactor, Height);
}

float Docwright::DrawInterleaved2of5(const std::string& code, float X, float Y, bool ShowCode,
                                     float& ZoomFactor, float Height, bool AddCheck) {
    const dw::BarcodeSymbol symbol = dw::EncodeInterleaved2of5(code, AddCheck);
    const dw::BarcodeGeometry g =
        dw::SymbolGeometry(ZoomFactor, kModule, kHeightLinear, ShowCode, Height, geo_.ScaleFactor);
    ZoomFactor = g.Zoom;
    const float n = g.Module, wide = 3 * n;
    float x = X + 5 * n;
    for (char element : symbol.elements) {
        const float width = element == 'B' || element == 'W' ? wide : n;
        if (element == 'b' || element == 'B') AppendBar(x, Y, width, g.Height);
        x = x + width;
    }
    const float e = x + 5 * n;
    if (ShowCode) {
        SetBarcodeFont(g.Zoom);
        DrawText(X + (e - X) / 2, TextBaseline(g, Y), code, 4);
    }
    return e - X;
}

float Docwright::DrawPostnet(const std::string& code, float X, float Y, bool ShowCode,
                             float& ZoomFactor) {
    const dw::BarcodeSymbol symbol = dw::EncodePostnet(code);
    const float k = geo_.ScaleFactor;
    // The bar width stands in the module's place; the bars' heights ignore the text room.
    const dw::BarcodeGeometry g =
        dw::SymbolGeometry(ZoomFactor, kPostnetBar, kPostnetFull, ShowCode, 0, k);
    ZoomFactor = g.Zoom;
    const float b = g.Module, full = Scaled(g.Zoom, kPostnetFull, k);
    const float half = Scaled(g.Zoom, kPostnetHalf, k), pitch = Scaled(g.Zoom, kPostnetPitch, k);
    const float halfTop = Y + full - half;
    float x = X + 5 * b;
    for (char bar : symbol.elements) {
        if (bar == 'F')
            AppendBar(x, Y, b, full);
        else
            AppendBar(x, halfTop, b, half);
        x = x + pitch;
    }
    const float e = x + 5 * b;
    if (ShowCode) {
        SetBarcodeFont(g.Zoom);
        DrawText(X + (e - X) / 2, Y + Scaled(g.Zoom, kPostnetTextDrop, k) + g.TextRoom, code, 4);
    }
    return e - X;
}

float Docwright::DrawEan(const dw::BarcodeSymbol& symbol, int digitsPerHalf, double nominalHeight,
                         float X, float Y, bool ShowCode, float& ZoomFactor, float Height) {
    const dw::BarcodeGeometry g = dw::SymbolGeometry(ZoomFactor, kEanModule, nominalHeight,
                                                     ShowCode, Height, geo_.ScaleFactor);
    ZoomFactor = g.Zoom;
    const float m = g.Module;
    const float x0 = X + 11 * m;
    // Module places: left digits from 3, the centre guard's bars, right digits, the right guard.
    const int leftStart = 3;
    const int centre = leftStart + 7 * digitsPerHalf + 1;
    const int rightStart = centre + 4;
    const int rightGuard = rightStart + 7 * digitsPerHalf;
    const auto at = [x0, m](int module) { return x0 + static_cast<float>(module) * m; };

    // The text comes first: an EAN-13 symbol's first digit left of the guards, then each group
    // centred under its half.
    if (ShowCode) {
        SetBarcodeFont(g.Zoom);
        const float y = TextBaseline(g, Y);
        std::size_t t = 0;
        if (symbol.texts.size() == 3) DrawText(x0 - 8 * m, y, symbol.texts[t++], 1);
        const int halfCentre = 7 * digitsPerHalf / 2;
        DrawText(at(leftStart + halfCentre), y, symbol.texts[t++], 4);
        DrawText(at(rightStart + halfCentre), y, symbol.texts[t], 4);
    }
    const float guardHeight = g.Height + g.TextRoom;
    for (int j : {0, 2, centre, centre + 2, rightGuard, rightGuard + 2})
        AppendBar(at(j), Y, m, guardHeight);
    const std::string& modules = symbol.elements;
    for (int i = 0; i < digitsPerHalf; ++i) {
        for (int start : {leftStart + 7 * i, rightStart + 7 * i})
            for (int j = start; j < start + 7; ++j)
                if (modules[static_cast<std::size_t>(j)] == '1') AppendBar(at(j), Y, m, g.Height);
    }
    // Quiet zones of 11 and 7 modules around the symbol.
    return static_cast<float>(11 + rightGuard + 3 + 7) * m;
}

void Docwright::AppendBar(float x, float y, float width, float height) {
    dw::TextBuffer* target = content_.Target();
    if (!target) return;
    const float k = geo_.ScaleFactor;
    std::string& out = target->Text;
    out += '\r';
    text_.Numbers.Append(out, x * k, Precision);
    out += ' ';
    text_.Numbers.Append(out, y * k, Precision);
    out += ' ';
    text_.Numbers.Append(out, width * k, Precision);
    out += ' ';
    text_.Numbers.Append(out, height * k, Precision);
    out += " re f*";
}

void Docwright::SetBarcodeFont(float zoom) {
    SetFont("CourierNew", static_cast<float>(static_cast<double>(zoom) * kTextSize), 0, 0);
}
