// Builds small TrueType font files for tests: only the tables and fields that the font reader
// takes, each set by the test. The default is an upright, proportional font at 2048 units per em
// whose Windows Unicode map sends A-Z to glyphs 1-26.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ttftest {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v high byte first, the byte order every TrueType field uses.
inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v);
}
// Overwrites two bytes already in b, so at + 1 must lie inside it.
inline void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// One segment of a format-4 map; with glyphs, its codes are looked up in the glyph array.
struct Segment {
    Segment(std::uint16_t s, std::uint16_t e, std::int16_t d = 0, std::vector<std::uint16_t> g = {})
        : start(s), end(e), delta(d), glyphs(std::move(g)) {}
    std::uint16_t start, end;
    // When the segment has no glyphs, delta is added to the code modulo 65536 to give the glyph.
    std::int16_t delta;
    std::vector<std::uint16_t> glyphs;
};

// Lays out a format-4 subtable in order. The header holds format, length, language and twice the
// segment count, with the three search fields left 0. After it come the end codes, a reserved 0,
// the start codes, the deltas, the range offsets and the glyph array.
inline Bytes Format4(const std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    Bytes b;
    Put16(b, 4);
    Put16(b, 0);  // length, set below
    Put16(b, 0);
    Put16(b, 2 * n);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    for (const auto& s : segments) Put16(b, s.end);
    Put16(b, 0);
    for (const auto& s : segments) Put16(b, s.start);
    for (const auto& s : segments) Put16(b, static_cast<std::uint16_t>(s.delta));
    std::size_t arrayIndex = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (segments[i].glyphs.empty()) {
            Put16(b, 0);
        } else {
            // A range offset counts bytes from its own place to its segment's first glyph. 2(n -
            // i) reaches the start of the array, and 2 * arrayIndex skips earlier glyphs. With n =
            // 2 and segment 0 holding 3 glyphs, segment 1 gets 2 + 6 = 8.
            Put16(b, 2 * (n - i) + 2 * arrayIndex);
            arrayIndex += segments[i].glyphs.size();
        }
    }
    for (const auto& s : segments)
        for (auto g : s.glyphs) Put16(b, g);
    // The length is known only once every part is appended.
    Set16(b, 2, b.size());
    return b;
}

inline Bytes Format6() {  // a map of another format, which the reader passes over
    Bytes b;
    for (std::uint32_t v : {6u, 10u, 0u, 0u, 0u}) Put16(b, v);
    return b;
}

struct CmapRecord {
    std::uint16_t platform, encoding;
    Bytes subtable;
};

struct NameRecord {
    NameRecord(std::uint16_t p, std::uint16_t e, std::uint16_t l, std::uint16_t n, std::string t,
               std::int32_t o = -1)
        : platform(p), encoding(e), language(l), nameId(n), text(std::move(t)), offset(o) {}
    std::uint16_t platform, encoding, language, nameId;
    std::string text;     // each character becomes one UTF-16 unit (high byte 0)
    std::int32_t offset;  // written instead of the text's offset when not -1
};

struct Glyph {
    Glyph(std::uint16_t a = 1000, std::int16_t c = 1, std::int16_t x0 = 0, std::int16_t y0 = 0,
          std::int16_t x1 = 500, std::int16_t y1 = 700, bool e = false)
        : advance(a), contours(c), xMin(x0), yMin(y0), xMax(x1), yMax(y1), empty(e) {}
    std::uint16_t advance;
    std::int16_t contours;  // negative: composite
    std::int16_t xMin, yMin, xMax, yMax;
    bool empty;  // no outline at all
};

struct FontSpec {
    std::uint32_t version = 0x00010000;
    std::uint16_t unitsPerEm = 2048;
    std::int16_t indexToLocFormat = 0;
    std::int16_t xAvgCharWidth = 1000;
    std::uint16_t weightClass = 400, winAscent = 1900, winDescent = 500;
    std::uint16_t advanceWidthMax = 3000;
    // italicInteger and italicFraction together form post's 16.16 italic angle. fixedPitch is
    // written as its 32-bit pitch field.
    std::int16_t italicInteger = 0;
    std::uint16_t italicFraction = 0;
    std::uint32_t fixedPitch = 0;
    std::vector<Glyph> glyphs;
    // Long horizontal metrics; -1 means one per glyph.
    std::int32_t longMetrics = -1;
    // maxp's glyph count; -1 means the number of glyphs.
    std::int32_t glyphCount = -1;
    std::vector<CmapRecord> cmaps;
    std::vector<NameRecord> names;
    std::vector<std::string> omit;                   // tables left out of the directory
    std::map<std::string, std::uint32_t> badOffset;  // table offsets written instead of the real

    FontSpec() {
        // Glyph 0's box reaches past all the others, and glyph i advances 1000 + 10 i.
        glyphs.push_back({1400, 1, -1000, -600, 3000, 2000});  // the missing glyph
        for (int i = 1; i <= 26; ++i) glyphs.push_back({static_cast<std::uint16_t>(1000 + 10 * i)});
        // A delta of -64 takes A (65) to glyph 1 and Z (90) to glyph 26. The closing 0xFFFF
        // segment is the end mark format 4 needs, and its delta of 1 wraps to glyph 0.
        cmaps.push_back({3, 1, Format4({{65, 90, -64}, {0xFFFF, 0xFFFF, 1}})});
        // This is platform 3, encoding 1, language 1033, name 4: a Windows Unicode full-name
        // record.
        names.push_back({3, 1, 1033, 4, "Demo Sans"});
    }
};

inline Bytes BuildFont(const FontSpec& spec) {
    // The std::map keeps tables sorted by tag, so the directory comes out sorted, with "OS/2"
    // ahead of the lower-case tags.
    std::map<std::string, Bytes> tables;
    const std::size_t glyphs = spec.glyphs.size();
    const std::size_t longMetrics =
        spec.longMetrics >= 0 ? static_cast<std::size_t>(spec.longMetrics) : glyphs;

    // head takes unitsPerEm at 18 and indexToLocFormat at 50. hhea takes advanceWidthMax at 10 and
    // the long-metric count at 34, and maxp takes the glyph count at 4.
    Bytes& head = tables["head"];
    head.assign(54, 0);
    Set16(head, 18, spec.unitsPerEm);
    Set16(head, 50, static_cast<std::uint16_t>(spec.indexToLocFormat));

    Bytes& hhea = tables["hhea"];
    hhea.assign(36, 0);
    Set16(hhea, 10, spec.advanceWidthMax);
    Set16(hhea, 34, longMetrics);

    Bytes& maxp = tables["maxp"];
    maxp.assign(6, 0);
    Set16(maxp, 4, spec.glyphCount >= 0 ? static_cast<std::size_t>(spec.glyphCount) : glyphs);

    // In OS/2, the average width sits at 2, the weight at 4, and the Windows ascent and descent at
    // 74 and 76.
    Bytes& os2 = tables["OS/2"];
    os2.assign(78, 0);
    Set16(os2, 2, static_cast<std::uint16_t>(spec.xAvgCharWidth));
    Set16(os2, 4, spec.weightClass);
    Set16(os2, 74, spec.winAscent);
    Set16(os2, 76, spec.winDescent);

    Bytes& post = tables["post"];
    post.assign(32, 0);
    Set16(post, 4, static_cast<std::uint16_t>(spec.italicInteger));
    Set16(post, 6, spec.italicFraction);
    Set16(post, 12, spec.fixedPitch >> 16);
    Set16(post, 14, spec.fixedPitch);

    // Glyphs past the long metrics get only a side bearing and share the last advance written.
    Bytes& hmtx = tables["hmtx"];
    for (std::size_t g = 0; g < glyphs; ++g) {
        if (g < longMetrics) Put16(hmtx, spec.glyphs[g].advance);
        Put16(hmtx, 0);  // left side bearing
    }

    Bytes& glyf = tables["glyf"];
    Bytes& loca = tables["loca"];
    // The short format stores offsets halved. Each glyph body is 12 bytes, so the offsets stay
    // even.
    auto location = [&](std::size_t at) {
        if (spec.indexToLocFormat == 0)
            Put16(loca, at / 2);
        else
            Put32(loca, at);
    };
    for (const Glyph& g : spec.glyphs) {
        location(glyf.size());
        // An empty glyph adds no bytes, so its location equals the next glyph's.
        if (g.empty) continue;
        for (std::int16_t v : {g.contours, g.xMin, g.yMin, g.xMax, g.yMax})
            Put16(glyf, static_cast<std::uint16_t>(v));
        Put16(glyf, 0);  // a little more, as outline data would follow
    }
    // loca ends with one entry more than the glyph count, marking the end of the last glyph.
    location(glyf.size());

    Bytes& cmap = tables["cmap"];
    Put16(cmap, 0);
    Put16(cmap, spec.cmaps.size());
    // Subtable offsets count from the start of cmap: 4 bytes of header plus 8 per record.
    std::size_t at = 4 + 8 * spec.cmaps.size();
    for (const auto& r : spec.cmaps) {
        Put16(cmap, r.platform);
        Put16(cmap, r.encoding);
        Put32(cmap, at);
        at += r.subtable.size();
    }
    for (const auto& r : spec.cmaps) cmap.insert(cmap.end(), r.subtable.begin(), r.subtable.end());

    Bytes& name = tables["name"];
    Put16(name, 0);
    Put16(name, spec.names.size());
    // String storage begins after the 6-byte header and 12 bytes per record. Each record's offset
    // is relative to the storage, and its length is 2 bytes per character.
    Put16(name, 6 + 12 * spec.names.size());
    Bytes strings;
    for (const auto& r : spec.names) {
        for (std::uint32_t v : {r.platform, r.encoding, r.language, r.nameId}) Put16(name, v);
        Put16(name, 2 * r.text.size());
        Put16(name, r.offset >= 0 ? static_cast<std::size_t>(r.offset) : strings.size());
        for (char c : r.text) Put16(strings, static_cast<std::uint8_t>(c));
    }
    name.insert(name.end(), strings.begin(), strings.end());

    // Tables are dropped only after all of them are built, so the rest keep their contents.
    for (const auto& t : spec.omit) tables.erase(t);

    Bytes file;
    Put32(file, spec.version);
    Put16(file, tables.size());
    // The three directory search fields are left 0.
    for (int i = 0; i < 3; ++i) Put16(file, 0);
    // Table data begins after the 12-byte header and 16 bytes per directory entry. Each table is
    // padded to a multiple of 4, matching the padding the next loop appends.
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        for (char c : tag) file.push_back(static_cast<std::uint8_t>(c));
        Put32(file, 0);  // checksum
        const auto bad = spec.badOffset.find(tag);
        Put32(file, bad != spec.badOffset.end() ? bad->second : offset);
        Put32(file, data.size());
        offset += (data.size() + 3) & ~std::size_t{3};
    }
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), data.begin(), data.end());
        while (file.size() % 4) file.push_back(0);
    }
    return file;
}

}  // namespace ttftest
