// The municipality archive comuni.dat: 200-byte random records, one per comune or foreign state,
// whose texts hold 27 fixed-width fields after the "$". The archive form, the picker, the
// tax-code decode and the conversion read it; the archive form writes 185 characters of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

inline constexpr int kComuniRecLen = 200;
inline constexpr const char* kComuniFile = "\\tabcom\\comuni.dat";
// Hit lists hold at most this many rows, and record numbers are 16-bit.
inline constexpr int kMaxHits = 9000;
inline constexpr int kMaxRecordNumber = 32767;
inline constexpr int kComuneFields = 27;

// Widths of fields 1 to 27 (index 0 unused); field n starts right after field n-1, field 1 at 2.
inline constexpr std::array<int, kComuneFields + 1> kComuneFieldWidth = {
    0, 4, 5, 24, 2, 5, 3, 4, 4, 8, 8, 8, 2, 15, 18, 6, 12, 12, 6, 2, 2, 2, 2, 6, 6, 6, 6, 6};

using ComuneFields = std::array<std::string, kComuneFields + 1>;

// Fields 1-27 of a record text as they stand (shorter where the text is); all blanks, each to its
// width, when the text is not in use.
ComuneFields CutComune(std::string_view text);

// "$" and fields 1-27, each filled or cut to its width: 185 characters.
std::string JoinComune(const ComuneFields& fields);

// The number of whole records of the archive, bounded by the 16-bit record numbers.
int ComuneRecordCount(std::int64_t fileLength);

// Search criteria of the archive form.
enum class Criterion { kNone = 0, kRegion = 1, kProvince = 2, kName = 3, kPrefix = 4, kCap = 5 };

// Region: field 6 equals the key; province: field 4 equals it; name, prefix and postcode: fields
// 3, 8, 5 begin with it. Exact comparisons; an empty key begins every field.
bool ComuneMatches(const ComuneFields& fields, Criterion criterion, std::string_view key);

struct Region {
    const char* row;           // the list row
    const char* abbreviation;  // field 6
    const char* name;          // shown as the region
};
extern const std::array<Region, 21> kRegions;
extern const std::array<const char*, 104> kProvinceRows;

// The region name of an abbreviation; 16 blanks for an unknown one.
std::string RegionName(std::string_view abbreviation);

// Orders the entries 1..names.size()-1 by name with the archive's Shell sort (gap halved from half
// the count; equal names stay; an empty name is the smallest) and answers the record numbers in
// that order. Entry 0 is the exchange place.
std::vector<int> ShellSortByName(std::vector<std::string> names, std::vector<int> numbers);

}  // namespace tables
