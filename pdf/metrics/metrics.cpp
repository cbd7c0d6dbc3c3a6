// Loaders of the built-in font metrics and the code-page map.

#include "pdf/metrics/metrics.h"

#include <algorithm>

#include "pdf/metrics/metric_tables.h"

namespace dw {

namespace tables {

// Maps the five charset numbers of metrics.h to their code-page slot and every other value to
// kWestern. The slot indexes the width tables, kCodePageUpper and the loader arrays, so a charset
// unknown here is measured and mapped as 1252.
int SlotOfCharset(std::int32_t charset) {
    switch (charset) {
        case kCharsetEastEurope:
            return kCentralEuropean;
        case kCharsetCyrillic:
            return kCyrillic;
        case kCharsetGreek:
            return kGreek;
        case kCharsetTurkish:
            return kTurkish;
        case kCharsetBaltic:
            return kBaltic;
        default:
            return kWestern;
    }
}

}  // namespace tables

namespace {

// Only bold (1) and italic (2) select a table or a name suffix.
int StyleIndex(std::int32_t style) {
    // Masks off the other bits: style 7 gives 3, bold italic, and style 4 gives 0, regular.
    return static_cast<int>(style & 3);
}

const char* StyleSuffix(std::int32_t style) {
    static constexpr const char* kSuffixes[4] = {"", ",Bold", ",Italic", ",BoldItalic"};
    // StyleIndex never exceeds 3, so the four suffixes cover every style value.
    return kSuffixes[StyleIndex(style)];
}

// Font names are plain ASCII; upper-casing leaves every other byte alone.
std::string UpperName(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        // Only a to z change; bytes above 127 stay as they are, whatever the sign of char.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

void FillWidths(FontEntry& entry, const std::int16_t (&table)[256]) {
    std::copy(std::begin(table), std::end(table), entry.Widths.begin());
}

void LoadFamilyWidths(FontEntry& entry, std::int32_t style, const std::int16_t (&family)[6][4][256],
                      int slot) {
    entry.Name += StyleSuffix(style);
    // Appends to Name, so Name must hold the bare family name first, as LoadTextFamily sets it;
    // family[slot] picks the code page and the style index one of its four tables.
    FillWidths(entry, family[slot][StyleIndex(style)]);
}

// Width loader of one code page, indexed by tables::CodePageSlot.
using WidthLoader = void (*)(FontEntry&, std::int32_t);

// The families with a table per code page: fixed fields, then the code page's width loader
// (which appends the style suffix), and the key last so that it carries the suffix.
void LoadTextFamily(FontEntry& entry, std::int32_t style, const char* name, std::int16_t height,
                    std::int32_t descent, const WidthLoader (&loaders)[6]) {
    entry.IsTrueType = kFontFlagFalse;
    entry.Name = name;
    entry.Height = height;
    entry.Descent = descent;
    // The slot comes from entry.Charset, which the caller sets before loading; this call appends
    // the suffix and fills Widths.
    loaders[tables::SlotOfCharset(entry.Charset)](entry, style);
    // Key comes last so that it holds the suffix: "Arial,Bold" becomes "ARIAL,BOLD".
    entry.Key = UpperName(entry.Name);
}

}  // namespace

// ---- Arial ----

void LoadArialMetrics(FontEntry& entry, std::int32_t style) {
    // The array is indexed by slot, so its order must follow the slot numbers, whatever order the
    // loaders are defined in.
    static constexpr WidthLoader kLoaders[6] = {
        LoadArialWidthsWestern, LoadArialWidthsCentralEuropean, LoadArialWidthsCyrillic,
        LoadArialWidthsGreek,   LoadArialWidthsTurkish,         LoadArialWidthsBaltic};
    // Height 1221 with Descent -221 leaves an ascent of 1000 thousandths.
    LoadTextFamily(entry, style, "Arial", 1221, -221, kLoaders);
}

void LoadArialWidthsWestern(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kWestern);
}
void LoadArialWidthsCentralEuropean(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kCentralEuropean);
}
void LoadArialWidthsCyrillic(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kCyrillic);
}
void LoadArialWidthsGreek(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kGreek);
}
void LoadArialWidthsTurkish(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kTurkish);
}
void LoadArialWidthsBaltic(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kArialWidths, tables::kBaltic);
}

// ---- Code pages ----

CodePageMap CodePageToUnicode(std::int32_t charset) {
    CodePageMap map{};
    // Codes below 128 map to themselves; the slot's 128 values fill codes 128 to 255.
    for (int code = 0; code < 128; ++code) map[code] = code;
    const std::int32_t(&upper)[128] = tables::kCodePageUpper[tables::SlotOfCharset(charset)];
    std::copy(std::begin(upper), std::end(upper), map.begin() + 128);
    return map;
}

// ---- Courier New, Symbol, ZapfDingbats ----

void LoadCourierNewMetrics(FontEntry& entry, std::int32_t style) {
    entry.IsTrueType = kFontFlagFalse;
    entry.Name = "CourierNew";
    entry.Height = 1133;
    entry.Descent = -300;
    // Courier New has one width for every code and style, so Charset and style leave Widths
    // unchanged; only the name takes the suffix.
    entry.Widths.fill(600);
    entry.Name += StyleSuffix(style);
    entry.Key = UpperName(entry.Name);
}

void LoadSymbolMetrics(FontEntry& entry) {
    // Symbol reads neither Charset nor style: one width table and no suffix, so its Key is always
    // "SYMBOL".
    entry.IsTrueType = kFontFlagFalse;
    entry.Name = "Symbol";
    entry.Height = 1225;
    entry.Descent = -220;
    FillWidths(entry, tables::kSymbolWidths);
    entry.Key = UpperName(entry.Name);
}

void LoadZapfDingbatsMetrics(FontEntry& entry) {
    entry.IsTrueType = kFontFlagFalse;
    entry.Name = "ZapfDingbats";
    entry.Height = 1221;
    entry.Descent = -221;
    FillWidths(entry, tables::kZapfDingbatsWidths);
    entry.Key = UpperName(entry.Name);
}

// ---- Times New Roman ----

void LoadTimesNewRomanMetrics(FontEntry& entry, std::int32_t style) {
    // Indexed by slot like Arial's; the definitions below come in another order, which does not
    // matter.
    static constexpr WidthLoader kLoaders[6] = {
        LoadTimesWidthsWestern, LoadTimesWidthsCentralEuropean, LoadTimesWidthsCyrillic,
        LoadTimesWidthsGreek,   LoadTimesWidthsTurkish,         LoadTimesWidthsBaltic};
    // Height 1107 less the 216 of Descent leaves an ascent of 891.
    LoadTextFamily(entry, style, "TimesNewRoman", 1107, -216, kLoaders);
}

void LoadTimesWidthsWestern(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kWestern);
}
void LoadTimesWidthsBaltic(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kBaltic);
}
void LoadTimesWidthsCyrillic(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kCyrillic);
}
void LoadTimesWidthsCentralEuropean(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kCentralEuropean);
}
void LoadTimesWidthsGreek(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kGreek);
}
void LoadTimesWidthsTurkish(FontEntry& entry, std::int32_t style) {
    LoadFamilyWidths(entry, style, tables::kTimesWidths, tables::kTurkish);
}

}  // namespace dw
