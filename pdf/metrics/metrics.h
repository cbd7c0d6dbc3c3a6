// Built-in font metrics and the code-page knowledge that the font code shares. Each loader fills
// the entry that the caller has just registered (its Charset already set) and nothing else; none
// of them reports an error: any charset and any style value are accepted.
//
// Style is the style-flag set of the font request: bit 1 bold, bit 2 italic; the other bits
// (underline, strike-through, overline) do not affect metrics or names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pdf/metrics/font_entry.h"

namespace dw {

// Windows charset numbers with a code page of their own; every other number means 1252.
inline constexpr std::int32_t kCharsetGreek = 161;       // code page 1253
inline constexpr std::int32_t kCharsetTurkish = 162;     // code page 1254
inline constexpr std::int32_t kCharsetBaltic = 186;      // code page 1257
inline constexpr std::int32_t kCharsetCyrillic = 204;    // code page 1251
inline constexpr std::int32_t kCharsetEastEurope = 238;  // code page 1250

// Arial (and every family without metrics of its own): Name "Arial" plus style suffix,
// Height 1221, Descent -221, widths by Charset and style; Key = upper case of Name.
void LoadArialMetrics(FontEntry& entry, std::int32_t style);
void LoadArialWidthsWestern(FontEntry& entry, std::int32_t style);
void LoadArialWidthsCentralEuropean(FontEntry& entry, std::int32_t style);
void LoadArialWidthsCyrillic(FontEntry& entry, std::int32_t style);
void LoadArialWidthsGreek(FontEntry& entry, std::int32_t style);
void LoadArialWidthsTurkish(FontEntry& entry, std::int32_t style);
void LoadArialWidthsBaltic(FontEntry& entry, std::int32_t style);

// Unicode code point of every byte code of the charset's code page, -1 where the code page
// has no character. No value exceeds 8482.
using CodePageMap = std::array<std::int32_t, 256>;
CodePageMap CodePageToUnicode(std::int32_t charset);

// The /Differences array text ("[128 /Euro ...]") that renames codes 128 to 255 from
// WinAnsiEncoding to the glyphs of the charset's code page.
std::string CharsetDifferences(std::int32_t charset);

// Courier New: every width 600, Height 1133, Descent -300, Name "CourierNew" plus suffix.
void LoadCourierNewMetrics(FontEntry& entry, std::int32_t style);
// Symbol and ZapfDingbats have a single style: their loaders take no flags.
void LoadSymbolMetrics(FontEntry& entry);
// Times New Roman: Name "TimesNewRoman" plus suffix, Height 1107, Descent -216.
void LoadTimesNewRomanMetrics(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsWestern(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsBaltic(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsCyrillic(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsCentralEuropean(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsGreek(FontEntry& entry, std::int32_t style);
void LoadTimesWidthsTurkish(FontEntry& entry, std::int32_t style);
void LoadZapfDingbatsMetrics(FontEntry& entry);

}  // namespace dw
