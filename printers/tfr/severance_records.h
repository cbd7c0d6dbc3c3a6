// The severance-pay records: C:\qorm\dipm.tmp, one 300-character record per employee from
// record 1, each marked "$", each carrying the company and the number of records.
#pragma once

#include <string>
#include <string_view>

#include "printers/common/field_layout.h"

namespace tfr {

constexpr int kRecordLength = 300;
constexpr int kLastField = 15;

printers::FieldTable CutEmployee(std::string_view record);

// The template pair that the year of field 6 (its characters 7-10) chooses: the newer pair
// after 2006, the older one for 2006, earlier years and dates without a year.
struct TemplatePair {
    const char* first;
    const char* second;
    float dateY;  // where the second page carries field 6
};
TemplatePair TemplatesFor(const printers::FieldTable& employee);

}  // namespace tfr
