// The deductions declaration's records: C:\qorm\alwm.tmp, 1200 characters each; record 1 the
// header, records 2 and on one employee each ("$" first), with the spouse and up to ten more
// persons in blocks of 78 characters.
#pragma once

#include <string_view>

#include "printers/common/field_layout.h"

namespace deductions {

constexpr int kRecordLength = 1200;
constexpr int kLastHeaderField = 4;
constexpr int kLastEmployeeField = 78;
constexpr int kBlockCount = 11;
constexpr int kBlockFields = 6;

// The first field of person block b (1 to 11): block 1 is the spouse, 2 to 7 the dependants
// printed, 8 to 11 read but never printed.
constexpr int BlockField(int block) {
    return 13 + kBlockFields * (block - 1);
}

// Header fields 1-4: company name (names the file), last employee record number, year, date.
printers::FieldTable CutHeader(std::string_view record);

// Employee fields 1-78. A spouse block whose third field begins with "C00" has that field
// replaced by 24 blanks.
printers::FieldTable CutEmployee(std::string_view record);

}  // namespace deductions
