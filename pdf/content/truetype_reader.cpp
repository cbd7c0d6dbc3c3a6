#include "pdf/content/truetype_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace dw {

namespace {

// The highest Unicode value that a supported code page gives a byte code (U+2122).
constexpr std::uint32_t kLastUnicode = 8482;

[[noreturn]] void Invalid(const std::string& what) {
    throw platform::RunError(platform::kErrInvalidData, what);
}

// The bytes of one table; every read is checked against them.
class Table {
  public:
    Table() = default;
    explicit Table(std::span<const std::uint8_t> bytes) : b_(bytes) {}

    std::uint8_t U8(std::size_t at) const {
        Need(at, 1);
        return b_[at];
    }
    std::uint16_t U16(std::size_t at) const {
        Need(at, 2);
        return static_cast<std::uint16_t>((b_[at] << 8) | b_[at + 1]);
    }
    std::int16_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::size_t at) const {
        Need(at, 4);
        return (std::uint32_t{b_[at]} << 24) | (std::uint32_t{b_[at + 1]} << 16) |
               (std::uint32_t{b_[at + 2]} << 8) | std::uint32_t{b_[at + 3]};
    }
    std::size_t size() const { return b_.size(); }
    std::span<const std::uint8_t> Sub(std::size_t at, std::size_t n) const {
        Need(at, n);
        return b_.subspan(at, n);
    }

  private:
    void Need(std::size_t at, std::size_t n) const {
        if (at > b_.size() || n > b_.size() - at) Invalid("Font data out of range");
    }
    std::span<const std::uint8_t> b_;
};

constexpr std::uint32_t Tag(const char (&t)[5]) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// The tables that are read, all of them required.
enum TableId { kHead, kHhea, kHmtx, kMaxp, kOs2, kPost, kCmap, kName, kLoca, kGlyf, kTableCount };
constexpr std::string_view kTableNames[kTableCount] = {"head", "hhea", "hmtx", "maxp", "OS/2",
                                                       "post", "cmap", "name", "loca", "glyf"};

struct Directory {
    Table tables[kTableCount];
};

Directory ReadDirectory(const Table& file) {
    const std::uint32_t version = file.U32(0);
    if (version == Tag("OTTO")) Invalid("Not a TrueType font: CFF outlines");
    if (version == Tag("ttcf")) Invalid("Not a TrueType font: font collection");
    if (version != 0x00010000u && version != Tag("true")) Invalid("Not a TrueType font");
    const std::uint16_t numTables = file.U16(4);
    Directory dir;
    bool found[kTableCount] = {};
    for (std::size_t i = 0; i < numTables; ++i) {
        const std::size_t record = 12 + 16 * i;
        const auto raw = file.Sub(record, 4);
        // Tags are compared without the blanks that pad short ones.
        std::string_view tag(reinterpret_cast<const char*>(raw.data()), raw.size());
        while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
        while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
        for (int t = 0; t < kTableCount; ++t) {
            if (tag != kTableNames[t]) continue;
            const std::uint32_t offset = file.U32(record + 8);
            const std::uint32_t length = file.U32(record + 12);
            if (offset > file.size() || length > file.size() - offset)
                Invalid("Font table out of range: " + std::string(kTableNames[t]));
            dir.tables[t] = Table(file.Sub(offset, length));  // a later record replaces one
            found[t] = true;
        }
    }
    for (int t = 0; t < kTableCount; ++t)
        if (!found[t]) Invalid("Font table missing: " + std::string(kTableNames[t]));
    return dir;
}

// A value in thousandths of an em, rounded; it must fit the 16 bits it is kept in.
std::int16_t Checked16(double value) {
    if (!(value >= std::numeric_limits<std::int16_t>::min() &&
          value <= std::numeric_limits<std::int16_t>::max()))
        Invalid("Font metrics out of range");
    return static_cast<std::int16_t>(value);
}

class Reader {
  public:
    explicit Reader(const Directory& dir) : t_(dir.tables) {
        const std::uint16_t unitsPerEm = t_[kHead].U16(18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) Invalid("Font units per em out of range");
        scale_ = 1000.0f / static_cast<float>(unitsPerEm);
        shortLocations_ = t_[kHead].S16(50) == 0;
        glyphCount_ = t_[kMaxp].U16(4);
        if (glyphCount_ == 0) Invalid("Font has no glyphs");
        longMetrics_ = t_[kHhea].U16(34);
        if (longMetrics_ == 0) Invalid("Font has no horizontal metrics");
    }

    // Font units to thousandths of an em, the product formed in double precision.
    std::int16_t Scaled(double units) const {
        return Checked16(std::nearbyint(units * static_cast<double>(scale_)));
    }
    // The same with the product in single precision.
    std::int16_t ScaledSingle(std::int16_t units) const {
        return Checked16(std::nearbyint(static_cast<float>(units) * scale_));
    }

    // Glyphs past the long metrics share the advance of the last one.
    std::uint16_t Advance(std::uint16_t glyph) const {
        const std::size_t g = glyph < longMetrics_ ? glyph : longMetrics_ - 1u;
        return t_[kHmtx].U16(4 * g);
    }

    // Glyph numbers that the font does not have stand for the missing glyph.
    std::uint16_t Glyph(std::uint16_t glyph) const { return glyph < glyphCount_ ? glyph : 0; }

    std::size_t Location(std::size_t glyph) const {
        const Table& loca = t_[kLoca];
        return shortLocations_ ? 2 * std::size_t{loca.U16(2 * glyph)} : loca.U32(4 * glyph);
    }

    // Widens box (font units) by the header box found at a glyph's location; a composite glyph
    // is left out. An empty glyph shares its location with the glyph after it, whose header then
    // counts for it; a location with no whole header in the table adds nothing.
    void AddToBox(std::uint16_t glyph, std::array<std::int16_t, 4>& box) const {
        const std::size_t at = Location(glyph);
        const Table& glyf = t_[kGlyf];
        if (at > glyf.size() || glyf.size() - at < 10) return;
        if (glyf.S16(at) < 0) return;
        box[0] = std::min(box[0], glyf.S16(at + 2));
        box[1] = std::min(box[1], glyf.S16(at + 4));
        box[2] = std::max(box[2], glyf.S16(at + 6));
        box[3] = std::max(box[3], glyf.S16(at + 8));
    }

    // Glyph numbers of Unicode values 0 to 8482 from the first Windows format-4 character map;
    // symbolic tells whether the last Windows map looked at is the symbol one.
    std::vector<std::uint16_t> GlyphMap(bool& symbolic) const {
        std::vector<std::uint16_t> map(kLastUnicode + 1, 0);
        const Table& cmap = t_[kCmap];
        const std::uint16_t records = cmap.U16(2);
        for (std::size_t j = 0; j < records; ++j) {
            const std::size_t record = 4 + 8 * j;
            if (cmap.U16(record) != 3) continue;
            symbolic = cmap.U16(record + 2) == 0;
            const std::size_t sub = cmap.U32(record + 4);
            if (cmap.U16(sub) != 4) continue;
            FillFromFormat4(cmap, sub, map, 0, kLastUnicode);
            break;
        }
        return map;
    }

    // Glyph numbers of the byte codes of a symbolic font from its first (3,0) format-4 map, the
    // one GlyphMap took: code c at 0xF000 + c where the map has it, else at c.
    std::array<std::uint16_t, 256> SymbolGlyphs() const {
        std::array<std::uint16_t, 256> glyphs{};
        const Table& cmap = t_[kCmap];
        const std::uint16_t records = cmap.U16(2);
        for (std::size_t j = 0; j < records; ++j) {
            const std::size_t record = 4 + 8 * j;
            if (cmap.U16(record) != 3 || cmap.U16(record + 2) != 0) continue;
            const std::size_t sub = cmap.U32(record + 4);
            if (cmap.U16(sub) != 4) continue;
            std::vector<std::uint16_t> high(256, 0), low(256, 0);
            FillFromFormat4(cmap, sub, high, 0xF000, 0xF0FF);
            FillFromFormat4(cmap, sub, low, 0, 0xFF);
            for (std::size_t c = 0; c < glyphs.size(); ++c) glyphs[c] = high[c] ? high[c] : low[c];
            break;
        }
        return glyphs;
    }

    std::string FullName(bool symbolic) const {
        const Table& name = t_[kName];
        const std::uint16_t count = name.U16(2);
        const std::size_t storage = name.U16(4);
        std::string result;
        bool first = true;
        for (std::size_t r = 0; r < count; ++r) {
            const std::size_t record = 6 + 12 * r;
            if (name.U16(record) != 3 || name.U16(record + 2) != (symbolic ? 0 : 1) ||
                name.U16(record + 6) != 4)
                continue;
            if (!first && !IsEnglish(name.U16(record + 4))) continue;
            const std::size_t length = name.U16(record + 8);
            const std::size_t at = storage + name.U16(record + 10);
            result.clear();
            // The low byte of each UTF-16 unit, as a character of the code page.
            for (std::size_t k = 1; k < length; k += 2) {
                const std::uint8_t c = name.U8(at + k);
                if (c != ' ' && c != 0) result += static_cast<char>(c);
            }
            if (!first) break;
            first = false;
        }
        return result;
    }

  private:
    static bool IsEnglish(std::uint16_t language) {
        switch (language) {
            case 1033:  // United States
            case 2057:  // United Kingdom
            case 3081:  // Australia
            case 4105:  // Canada
            case 5129:  // New Zealand
            case 6153:  // Ireland
                return true;
            default:
                return false;
        }
    }

    // map[code - first] for the codes first to last. Segments are walked in order until one
    // reaches last. A code that an earlier segment already covered is not visited again, so the
    // work stays within the map's size.
    static void FillFromFormat4(const Table& cmap, std::size_t sub, std::vector<std::uint16_t>& map,
                                std::uint32_t first, std::uint32_t lastCode) {
        const std::size_t segments = cmap.U16(sub + 6) / 2;
        std::uint32_t nextFree = 0;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::uint32_t end = cmap.U16(sub + 14 + 2 * s);
            const std::uint32_t start = cmap.U16(sub + 16 + 2 * segments + 2 * s);
            const std::int32_t delta = cmap.S16(sub + 16 + 4 * segments + 2 * s);
            const std::size_t rangeField = sub + 16 + 6 * segments + 2 * s;
            const std::uint16_t rangeOffset = cmap.U16(rangeField);
            const std::uint32_t last = std::min(end, lastCode);
            for (std::uint32_t code = std::max({start, nextFree, first}); code <= last; ++code) {
                std::uint32_t glyph = 0;
                if (rangeOffset == 0) {
                    glyph = (code + static_cast<std::uint32_t>(delta)) & 0xFFFFu;
                } else {
                    const std::uint16_t g = cmap.U16(rangeField + rangeOffset + 2 * (code - start));
                    if (g != 0) glyph = (g + static_cast<std::uint32_t>(delta)) & 0xFFFFu;
                }
                map[code - first] = static_cast<std::uint16_t>(glyph);
            }
            nextFree = std::max(nextFree, last + 1);
            if (end >= lastCode) break;
        }
    }

    const Table* t_;
    float scale_ = 1;
    bool shortLocations_ = true;
    std::uint16_t glyphCount_ = 0, longMetrics_ = 0;
};

}  // namespace

TrueTypeMetrics ReadTrueTypeMetrics(std::span<const std::uint8_t> file,
                                    const std::array<std::int32_t, 256>& codeToUnicode) {
    const Directory dir = ReadDirectory(Table(file));
    const Reader font(dir);
    const Table& os2 = dir.tables[kOs2];
    const Table& post = dir.tables[kPost];

    TrueTypeMetrics m;
    m.AvgWidth = font.Scaled(os2.S16(2));
    m.WeightClass = os2.U16(4);
    m.Ascent = font.Scaled(os2.U16(74));
    m.Descent = font.Scaled(-static_cast<double>(os2.U16(76)));
    if (static_cast<std::int32_t>(m.Ascent) - m.Descent > std::numeric_limits<std::int16_t>::max())
        Invalid("Font metrics out of range");
    m.MaxWidth = font.Scaled(dir.tables[kHhea].U16(10));
    m.MissingWidth = font.Scaled(font.Advance(0));
    // 16.16 fixed point, kept to two decimals.
    const double angle = post.S16(4) + post.U16(6) / 65536.0;
    m.ItalicAngle = static_cast<float>(std::nearbyint(angle * 100) / 100);
    m.FixedPitch = post.U32(12) != 0;

    const std::vector<std::uint16_t> glyphMap = font.GlyphMap(m.Symbolic);
    std::array<std::int16_t, 4> box{};
    if (m.Symbolic) {
        // A symbolic font is shown by its byte codes, not by the code page's characters.
        const std::array<std::uint16_t, 256> glyphs = font.SymbolGlyphs();
        for (std::size_t code = 0; code < 256; ++code) {
            const std::uint16_t glyph = font.Glyph(glyphs[code]);
            m.Widths[code] = font.Scaled(font.Advance(glyph));
            font.AddToBox(glyph, box);
        }
    }
    for (std::size_t code = 0; code < 256 && !m.Symbolic; ++code) {
        const std::int32_t unicode = codeToUnicode[code];
        if (unicode < 0) {
            m.Widths[code] = m.MissingWidth;
            continue;
        }
        const std::uint16_t glyph =
            font.Glyph(unicode <= static_cast<std::int32_t>(kLastUnicode) ? glyphMap[unicode] : 0);
        m.Widths[code] = font.Scaled(font.Advance(glyph));
        font.AddToBox(glyph, box);
    }
    for (std::size_t i = 0; i < box.size(); ++i) m.BoundingBox[i] = font.ScaledSingle(box[i]);

    m.FullName = font.FullName(m.Symbolic);
    return m;
}

}  // namespace dw
