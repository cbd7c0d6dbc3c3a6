// Windows metafiles: a walk over the records, each checked against its own size before any of
// its parameters is read.
#include "pdf/images/wmf_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <cstdint>
#include <vector>

#include "pdf/core/number_format.h"
#include "pdf/images/raster_image.h"

namespace dw {
namespace {

// These are the 16-bit function numbers of the records this walker interprets; other records are
// passed over unless they create an object.
enum : std::uint16_t {
    kEof = 0x0000,
    kSetPolyFillMode = 0x0106,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kCreatePen = 0x02FA,
    kCreateBrush = 0x02FC,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kPolyline = 0x0325,
    kPolygon = 0x0324,
    kPolyPolygon = 0x0538,
};

// Records that create an object of no use here; it still takes an index of the table.
bool CreatesOtherObject(std::uint16_t f) {
    // These records create objects of no use here, but each still takes a table slot, so later
    // select and delete indexes line up with the file's.
    switch (f) {
        case 0x00F7: case 0x00F8: case 0x0142: case 0x01F9:
        case 0x02FB: case 0x02FD: case 0x06FE: case 0x06FF:
            return true;
        default:
            return false;
    }
}

// One entry of the object table. Free marks a deleted slot waiting for reuse, and Width is the pen
// width as written to the w operator.
struct WmfObject {
    bool Free = false;
    std::uint16_t Style = 0;
    char Kind = 'D';  // 'P' pen, 'B' brush, 'D' any other object
    float Width = 0;
    std::uint8_t Red = 0, Green = 0, Blue = 0;
};

// Every structural failure throws RunError through RefusePicture; ConvertWmf catches it and keeps
// what was drawn before it.
[[noreturn]] void Damaged(const char* why) { RefusePicture(std::string("damaged metafile: ") + why); }

// The parameters of one record, read only inside it.
class Params {
  public:
    Params(std::string_view bytes) : b_(bytes) {}
    // Only whole 16-bit words are counted, so an odd trailing byte can be reached by Byte but not
    // by Word.
    std::size_t Words() const { return b_.size() / 2; }
    std::uint8_t Byte(std::size_t at) const {
        if (at >= b_.size()) Damaged("parameters past their record");
        return static_cast<std::uint8_t>(b_[at]);
    }
    std::uint16_t Word(std::size_t i) const {
        if (i >= Words()) Damaged("parameters past their record");
        // Words are little-endian: the bytes 0x34 0x12 give 0x1234.
        return static_cast<std::uint16_t>(Byte(2 * i) | Byte(2 * i + 1) << 8);
    }
    std::int16_t Signed(std::size_t i) const { return static_cast<std::int16_t>(Word(i)); }

  private:
    std::string_view b_;
};

class Walker {
  public:
    // Both place_ and out_ are held by reference, so both must outlive the walker.
    Walker(const DrawingPlace& place, std::string& out) : place_(place), out_(out) {}

    // Acts on one record; returns false at the end record.
    bool Record(std::uint16_t function, const Params& p) {
        // The mapping is built once both a window origin and an extent have been seen. It is
        // emitted on the first select or drawing record; after that, mappingDone_ makes later
        // window records ignored.
        if (!mappingDone_ && originSeen_ && extentSeen_) BuildMapping();
        if (function == kSelectObject || function == kPolyline || function == kPolygon ||
            function == kPolyPolygon) {
            // When no origin and extent came before the first drawing, no cm is written and
            // coordinates go out in raw metafile units.
            if (!mapping_.empty() && !mappingDone_) Line() += mapping_;
            mappingDone_ = true;
        }
        switch (function) {
            case kEof:
                return false;
            case kSetPolyFillMode:
                polyFillMode_ = p.Word(0);
                break;
            case kSetWindowOrg:
                if (!mappingDone_) {
                    // The parameters are stored y first, then x.
                    originY_ = p.Signed(0);
                    originX_ = p.Signed(1);
                    originSeen_ = true;
                }
                break;
            case kSetWindowExt:
                if (!mappingDone_) {
                    extentY_ = p.Signed(0);
                    extentX_ = p.Signed(1);
                    extentSeen_ = true;
                }
                break;
            case kCreatePen: {
                WmfObject o;
                o.Style = p.Word(0);
                o.Kind = 'P';
                // Example: a width word of 40 with ScaleFactor 2 gives 72 * 40 / (20 * 2) = 72.
                o.Width = 72.0f * static_cast<float>(p.Word(1)) / (20.0f * place_.ScaleFactor);
                // Bytes 4 and 5 are not read; the pen colour follows at bytes 6 to 8.
                o.Red = p.Byte(6);
                o.Green = p.Byte(7);
                o.Blue = p.Byte(8);
                NewObject(o);
                break;
            }
            case kCreateBrush: {
                WmfObject o;
                o.Style = p.Word(0);
                o.Kind = 'B';
                o.Red = p.Byte(2);
                o.Green = p.Byte(3);
                o.Blue = p.Byte(4);
                NewObject(o);
                break;
            }
            case kSelectObject:
                // An index outside the table is refused as damaged by Entry.
                Select(Entry(p.Word(0)));
                break;
            case kDeleteObject:
                Delete(p.Word(0));
                break;
            case kPolyline:
                // Word 0 is the point count, and the coordinate pairs start at word 1.
                if (Points(p, 1, p.Word(0))) Line() += 'S';
                break;
            case kPolygon:
                if (Points(p, 1, p.Word(0))) Paint();
                break;
            case kPolyPolygon:
                PolyPolygon(p);
                break;
            default:
                if (CreatesOtherObject(function)) NewObject(WmfObject{});
                break;
        }
        return true;
    }

  private:
    // Line starts a new content line with CR and returns the stream, so an operator can be
    // appended to that line.
    std::string& Line() {
        out_ += '\r';
        return out_;
    }
    void Number(float v) { AppendNumber(out_, v, place_.Precision); }

    void BuildMapping() {
        // A zero extent would divide by zero in the scales below.
        if (extentX_ == 0 || extentY_ == 0) Damaged("zero window extent");
        const float ex = extentX_, ey = extentY_, sf = place_.ScaleFactor;
        float w = place_.ImgWidth, h = place_.ImgHeight;
        // Example: with no size given, an extent of 1440 x 720 and ScaleFactor 1 give w = 20 *
        // 1440 / 72 = 400 and h = 200.
        if (w == 0 && h == 0) {
            w = 20 * ex / (72 * sf);
            h = 20 * ey / (72 * sf);
        } else if (w == 0) {
            w = ex * h / ey;
        } else if (h == 0) {
            h = ey * w / ex;
        }
        // Together the two cm operators map a window point to ((x - originX) * sx + dx, (y -
        // originY) * sy + dy). The second cm moves the window origin to zero, and the first scales
        // to the box and moves to its corner.
        const float sx = w * sf / ex, sy = h * sf / ey;
        const float dx = place_.DestX * sf, dy = place_.DestY * sf;
        // A placement beyond the float range is an overflow, as any coordinate's.
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx) || !std::isfinite(dy))
            ThrowOverflow();
        const int prec = place_.Precision;
        mapping_.clear();
        AppendNumber(mapping_, sx, prec);
        mapping_ += " 0 0 ";
        AppendNumber(mapping_, sy, prec);
        mapping_ += ' ';
        AppendNumber(mapping_, dx, prec);
        mapping_ += ' ';
        AppendNumber(mapping_, dy, prec);
        mapping_ += " cm\r1 0 0 1 ";
        AppendNumber(mapping_, -static_cast<float>(originX_), prec);
        mapping_ += ' ';
        AppendNumber(mapping_, -static_cast<float>(originY_), prec);
        mapping_ += " cm";
        // Clearing the flags lets a later origin and extent pair, still before any drawing,
        // rebuild the mapping.
        originSeen_ = extentSeen_ = false;
    }

    // A new object takes the lowest free entry, else one more at the end. The free entries are
    // kept in a heap, so a file of many objects costs no more than their number. Records name
    // entries by 16-bit indexes: entries beyond those are never kept.
    void NewObject(const WmfObject& o) {
        if (free_.empty()) {
            // Indexes 0 to 65535 are addressable, so once 65536 entries exist, further objects
            // with no free slot are dropped.
            if (objects_.size() <= std::numeric_limits<std::uint16_t>::max()) objects_.push_back(o);
            return;
        }
        // std::greater makes this a min-heap, so pop_heap moves the lowest free index to the back.
        // Example: after deleting 5 and then 2, the next object lands in slot 2.
        std::pop_heap(free_.begin(), free_.end(), std::greater<>());
        objects_[free_.back()] = o;
        free_.pop_back();
    }

    void Delete(std::uint16_t index) {
        WmfObject& e = Entry(index);
        // Deleting an entry that is already free does nothing, so an index never sits twice in the
        // heap.
        if (e.Free) return;
        e.Free = true;
        free_.push_back(index);
        std::push_heap(free_.begin(), free_.end(), std::greater<>());
    }

    WmfObject& Entry(std::uint16_t index) {
        if (index >= objects_.size()) Damaged("object index outside the table");
        return objects_[index];
    }

    // Components are written as fractions of 255; for example, 128 becomes about 0.502 at three
    // decimals.
    void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, const char* op) {
        Line();
        Number(r / 255.0f);
        out_ += ' ';
        Number(g / 255.0f);
        out_ += ' ';
        Number(b / 255.0f);
        out_ += op;
    }

    void Select(const WmfObject& o) {
        if (o.Kind == 'B') {
            // Brush style 1 is hollow: no fill colour is written, and Paint leaves filling out.
            hollowBrush_ = o.Style == 1;
            if (!hollowBrush_) Color(o.Red, o.Green, o.Blue, " rg");
        } else if (o.Kind == 'P') {
            nullPen_ = false;
            // Pen styles 0 to 4 pick a dash pattern. Style 5 is the null pen, which writes neither
            // colour nor width. Larger styles keep the current dash.
            static const char* const kDashes[] = {"[ ] 0 d", "[3 1] 0 d", "[0.5 0.5] 0 d",
                                                  "[2 1 0.5 1] 0 d", "[2 1 0.5 1 0.5 1] 0 d"};
            if (o.Style < 5)
                Line() += kDashes[o.Style];
            else if (o.Style == 5)
                nullPen_ = true;
            if (!nullPen_) {
                Color(o.Red, o.Green, o.Blue, " RG");
                Line();
                Number(o.Width);
                out_ += " w";
            }
        }
    }

    // Writes the count points from parameter first on as one subpath, last point first.
    // Returns false, writing nothing, for an empty point list.
    bool Points(const Params& p, std::size_t first, std::size_t count) {
        if (count == 0) return false;
        if (first + 2 * count > p.Words()) Damaged("points past their record");
        // j counts down, so three points p0, p1, p2 are written as p2 m, p1 l, p0 l.
        for (std::size_t j = count; j-- > 0;) {
            Line();
            Number(p.Signed(first + 2 * j));
            out_ += ' ';
            Number(p.Signed(first + 2 * j + 1));
            out_ += j + 1 == count ? " m" : " l";
        }
        return true;
    }

    void PolyPolygon(const Params& p) {
        const std::size_t polygons = p.Word(0);
        // Word 0 is the polygon count, followed by one point count per polygon.
        if (1 + polygons > p.Words()) Damaged("polygon counts past their record");
        std::size_t total = 0;
        for (std::size_t i = 0; i < polygons; ++i) total += p.Word(1 + i);
        // The summed point count is checked before anything is written, so a record that runs
        // short leaves no partial path behind.
        if (1 + polygons + 2 * total > p.Words()) Damaged("points past their record");
        std::size_t at = 1 + polygons;
        bool any = false;
        for (std::size_t i = 0; i < polygons; ++i) {
            const std::size_t count = p.Word(1 + i);
            // Empty polygons write nothing, and any tracks whether at least one subpath went out,
            // so a record of only empty polygons paints nothing.
            any = Points(p, at, count) || any;
            at += 2 * count;
        }
        if (any) Paint();
    }

    // The painting operator of a polygon: the pen strokes, the brush fills.
    void Paint() {
        // With a null pen and a hollow brush, n ends the path without painting; otherwise f fills
        // only, s strokes only, and b does both.
        const char* op = nullPen_ ? (hollowBrush_ ? "n" : "f") : (hollowBrush_ ? "s" : "b");
        Line() += op;
        // Fill mode 1 adds * to f or b for even-odd filling.
        if (polyFillMode_ == 1 && (op[0] == 'b' || op[0] == 'f')) out_ += '*';
    }

    const DrawingPlace& place_;
    std::string& out_;
    std::vector<WmfObject> objects_;
    std::vector<std::size_t> free_;  // a min-heap of the free entries' indexes
    std::int16_t originX_ = 0, originY_ = 0, extentX_ = 0, extentY_ = 0;
    bool originSeen_ = false, extentSeen_ = false, mappingDone_ = false;
    bool hollowBrush_ = false, nullPen_ = false;
    std::uint16_t polyFillMode_ = 0;
    std::string mapping_;
};

// This is a little-endian 32-bit read; the caller must ensure four bytes exist from at.
std::uint32_t U32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

// Formats b / 255 at the given precision, the value Color writes for a component.
std::string FormatColorByte(std::uint8_t b, int precision) {
    return FormatNumber(b / 255.0f, precision);
}

DrawingResult ConvertWmf(std::string_view bytes, const DrawingPlace& place) {
    DrawingResult result;
    // A file starting with these four bytes carries a 22-byte header before the 18-byte standard
    // header, so its records start at 40 rather than 18.
    const bool placeable = bytes.size() >= 4 && bytes.substr(0, 4) == "\xD7\xCD\xC6\x9A";
    std::size_t p = placeable ? 40 : 18;
    if (bytes.size() < p) {
        result.Error = platform::RunError(
            platform::kErrInvalidPicture,
            platform::ErrorDescription(platform::kErrInvalidPicture) + " (not a metafile)");
        return result;
    }
    std::string& out = result.Content;
    // This q and the Q appended at the end wrap all output, including content written before an
    // error, so saves stay balanced.
    out += 'q';
    Walker walker(place, out);
    try {
        // A file without the end record ends with its last whole record.
        while (p < bytes.size()) {
            // The first six bytes of each record hold its 32-bit size in words and its 16-bit
            // function.
            if (bytes.size() - p < 6) Damaged("record cut short");
            const std::uint32_t size = U32(bytes, p);
            const auto function = static_cast<std::uint16_t>(
                static_cast<unsigned char>(bytes[p + 4]) |
                static_cast<unsigned char>(bytes[p + 5]) << 8);
            if (size < 3) Damaged("record size below 3 words");
            // The size is compared with the remaining bytes halved, which avoids overflowing 2 *
            // size. Example: size 5 spans 10 bytes, 6 of header and two parameter words.
            if (size > (bytes.size() - p) / 2) Damaged("record past the end of the file");
            const std::size_t length = 2 * static_cast<std::size_t>(size);
            if (!walker.Record(function, Params(bytes.substr(p + 6, length - 6)))) break;
            p += length;
        }
    } catch (const platform::RunError& e) {
        // Any RunError, including those from Damaged, ends the walk; the content written so far is
        // kept and closed below, and the error is returned with it.
        result.Error = e;
    }
    out += "\rQ";
    return result;
}

}  // namespace dw
