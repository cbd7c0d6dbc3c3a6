// DrawBarCode: places the elements of an encoded symbol as filled rectangles (Code 39 as stroked
// lines), writes the human-readable text under them and returns the width the symbol occupies.
// Positions advance element by element in single precision, so coordinates come out the same
// whatever the symbol's length.
#include <array>
#include <cstring>
#include <string>

#include "pdf/core/number_format.h"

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

// Writes bars into a content buffer. A symbol repeats a few texts over many bars (a rectangle's
// y, width and height; a line's width and ends), so those are made once as pieces and each bar
// formats only its x. Items are gathered in a local block and appended a block at a time: Flush
// before anything else is written. Without a buffer (nothing open) it writes nothing.
class BarWriter {
public:
    // A fixed text, padded so that it is copied in one fixed-size move.
    struct Piece {
        std::array<char, 64> text{};
        std::size_t size = 0;
        std::string longText;  // beyond every real page: written the plain way
        explicit Piece(std::string t) : size(t.size()) {
            if (size <= text.size()) std::memcpy(text.data(), t.data(), size);
            else longText = std::move(t);
        }
        bool Long() const { return size > text.size(); }
    };

    BarWriter(dw::TextBuffer* target, float k, int precision)
        : out_(target ? &target->Text : nullptr), k_(k), precision_(precision) {}
    BarWriter(const BarWriter&) = delete;
    BarWriter& operator=(const BarWriter&) = delete;
    ~BarWriter() { Flush(); }

    // The text after a rectangle's x: " y width height re f*".
    Piece RectangleTail(float y, float width, float height) const {
        std::string t;
        for (float v : {y, width, height}) {
            t += ' ';
            dw::AppendNumber(t, dw::ToPoints(v, k_), precision_);
        }
        return Piece(t + " re f*");
    }

    // A filled rectangle at x: CR, x and the tail.
    void Rectangle(float x, const Piece& tail) {
        if (!out_) return;
        char* p = Room(1 + dw::kMaxNumberText);
        *p++ = '\r';
        p = dw::WriteNumber(p, dw::ToPoints(x, k_), precision_);
        Put(p, tail);
    }

    // A line along x: the width piece, then x, the top piece, x and the bottom piece.
    void Line(float x, const Piece& width, const Piece& top, const Piece& bottom) {
        if (!out_) return;
        char number[dw::kMaxNumberText];
        const std::size_t n =
            static_cast<std::size_t>(dw::WriteNumber(number, dw::ToPoints(x, k_), precision_) - number);
        Put(Room(0), width);
        char* p = Room(dw::kMaxNumberText);
        std::memcpy(p, number, n);
        Put(p + n, top);
        p = Room(dw::kMaxNumberText);
        std::memcpy(p, number, n);
        Put(p + n, bottom);
    }

    void Flush() {
        if (out_ && p_ != block_.data())
            out_->append(block_.data(), static_cast<std::size_t>(p_ - block_.data()));
        p_ = block_.data();
    }

private:
    // The write position with room for `extra` bytes and one padded piece after them.
    char* Room(std::size_t extra) {
        if (static_cast<std::size_t>(block_.data() + block_.size() - p_) <
            extra + sizeof(Piece::text))
            Flush();
        return p_;
    }
    // Ends an item at p with a piece.
    void Put(char* p, const Piece& piece) {
        if (piece.Long()) {
            p_ = p;
            Flush();
            *out_ += piece.longText;
            return;
        }
        std::memcpy(p, piece.text.data(), piece.text.size());
        p_ = p + piece.size;
    }

    std::string* out_;
    float k_;
    int precision_;
    std::array<char, 4096> block_;
    char* p_ = block_.data();
};

// The baseline of the text under linear symbols: 1.6 text rooms below the bars.
float TextBaseline(const dw::BarcodeGeometry& g, float y) {
    return static_cast<float>(static_cast<double>(y) + g.Height + 1.6 * g.TextRoom);
}

}  // namespace

float Docwright::DrawBarCode(std::int32_t BarCodeType, const std::string& code, float X, float Y,
                             bool ShowCode, float ZoomFactor, float Height, bool AddCheck) {
    // The encoders limit the zoom in place: this copy keeps the caller's value.
    float zoom = ZoomFactor;
    float width = 0;
    // A symbol that cannot be written whole (a number beyond the float range) leaves nothing.
    WholeOrNothing([&] {
        if (ShowCode) PushState();
        try {
            width = DrawSymbol(BarCodeType, code, X, Y, ShowCode, zoom, Height, AddCheck);
        } catch (...) {
            if (ShowCode) PopState();
            throw;
        }
        if (ShowCode) PopState();
    });
    return width;
}

float Docwright::DrawSymbol(std::int32_t BarCodeType, const std::string& code, float X, float Y,
                            bool ShowCode, float& zoom, float Height, bool AddCheck) {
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
    BarWriter bars(content_.Target(), geo_.ScaleFactor, Precision);
    const BarWriter::Piece tail = bars.RectangleTail(Y, m, g.Height);
    float x = X + 10 * m;
    for (char module : symbol->elements) {
        if (module == '1') bars.Rectangle(x, tail);
        x = x + m;
    }
    bars.Flush();
    const float e = x + 9 * m;
    if (ShowCode) {
        DrawBarcodeText(X + (e - X) / 2, TextBaseline(g, Y), code, g.Zoom);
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
    // A bar is a line as wide as the bar along its middle, after its width.
    BarWriter bars(content_.Target(), geo_.ScaleFactor, Precision);
    const BarWriter::Piece narrowWidth("\r" + FormatCoord(n) + " w\r");
    const BarWriter::Piece wideWidth("\r" + FormatCoord(wide) + " w\r");
    const BarWriter::Piece top(" " + FormatCoord(Y) + " m ");
    const BarWriter::Piece bottom(" " + FormatCoord(Y + g.Height) + " l S");
    float x = X + 10 * n;
    for (char element : symbol->elements) {
        const bool isWide = element == 'B' || element == 'W';
        const float width = isWide ? wide : n;
        if (element == 'b' || element == 'B')
            bars.Line(x + width / 2, isWide ? wideWidth : narrowWidth, top, bottom);
        x = x + width;
    }
    bars.Flush();
    AppendContent(FormatNumber(keptWidth) + " w");
    const float e = x + 9 * n;
    if (ShowCode) {
        DrawBarcodeText(X + (e - X) / 2, TextBaseline(g, Y), code, g.Zoom);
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
    BarWriter bars(content_.Target(), geo_.ScaleFactor, Precision);
    const BarWriter::Piece narrowTail = bars.RectangleTail(Y, n, g.Height);
    const BarWriter::Piece wideTail = bars.RectangleTail(Y, wide, g.Height);
    float x = X + 5 * n;
    for (char element : symbol.elements) {
        const bool isWide = element == 'B' || element == 'W';
        const float width = isWide ? wide : n;
        if (element == 'b' || element == 'B') bars.Rectangle(x, isWide ? wideTail : narrowTail);
        x = x + width;
    }
    bars.Flush();
    const float e = x + 5 * n;
    if (ShowCode) {
        DrawBarcodeText(X + (e - X) / 2, TextBaseline(g, Y), code, g.Zoom);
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
    BarWriter bars(content_.Target(), k, Precision);
    const BarWriter::Piece fullTail = bars.RectangleTail(Y, b, full);
    const BarWriter::Piece halfTail = bars.RectangleTail(Y + full - half, b, half);
    float x = X + 5 * b;
    for (char bar : symbol.elements) {
        bars.Rectangle(x, bar == 'F' ? fullTail : halfTail);
        x = x + pitch;
    }
    bars.Flush();
    const float e = x + 5 * b;
    if (ShowCode) {
        DrawBarcodeText(X + (e - X) / 2, Y + Scaled(g.Zoom, kPostnetTextDrop, k) + g.TextRoom, code,
                        g.Zoom);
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
        // The bars' extent in points before the font is chosen: a symbol beyond the float range
        // registers no font.
        for (const float v :
             {x0 - 8 * m, at(rightGuard + 3), Y + g.Height + g.TextRoom, TextBaseline(g, Y)})
            ToPoints(v);
        SetBarcodeFont(g.Zoom);
        const float y = TextBaseline(g, Y);
        std::size_t t = 0;
        if (symbol.texts.size() == 3) DrawText(x0 - 8 * m, y, symbol.texts[t++], 1);
        const int halfCentre = 7 * digitsPerHalf / 2;
        DrawText(at(leftStart + halfCentre), y, symbol.texts[t++], 4);
        DrawText(at(rightStart + halfCentre), y, symbol.texts[t], 4);
    }
    BarWriter bars(content_.Target(), geo_.ScaleFactor, Precision);
    const BarWriter::Piece guardTail = bars.RectangleTail(Y, m, g.Height + g.TextRoom);
    const BarWriter::Piece dataTail = bars.RectangleTail(Y, m, g.Height);
    for (int j : {0, 2, centre, centre + 2, rightGuard, rightGuard + 2}) bars.Rectangle(at(j), guardTail);
    const std::string& modules = symbol.elements;
    for (int i = 0; i < digitsPerHalf; ++i) {
        for (int start : {leftStart + 7 * i, rightStart + 7 * i})
            for (int j = start; j < start + 7; ++j)
                if (modules[static_cast<std::size_t>(j)] == '1') bars.Rectangle(at(j), dataTail);
    }
    bars.Flush();
    // Quiet zones of 11 and 7 modules around the symbol.
    return static_cast<float>(11 + rightGuard + 3 + 7) * m;
}

void Docwright::DrawBarcodeText(float x, float y, const std::string& text, float zoom) {
    // Its place in points before its font is chosen: a text beyond the float range registers none.
    ToPoints(x);
    ToPoints(y);
    SetBarcodeFont(zoom);
    DrawText(x, y, text, 4);
}

void Docwright::SetBarcodeFont(float zoom) {
    SetFont("CourierNew", static_cast<float>(static_cast<double>(zoom) * kTextSize), 0, 0);
}
