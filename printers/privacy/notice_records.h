// The privacy notice's records: C:\qorm\NTCM.tmp, 300 characters each; record 1 the company
// header, records 2 and on one employee each, marked "$".
#pragma once

#include <string>
#include <string_view>

#include "printers/common/field_layout.h"

namespace privacy {

constexpr int kRecordLength = 300;
constexpr int kLastHeaderField = 14;
constexpr int kLastEmployeeField = 10;

// Header fields 1-14: field 1 is the one character that names the file, 11 the number of
// employees.
printers::FieldTable CutHeader(std::string_view record);
// Employee fields 1-10.
printers::FieldTable CutEmployee(std::string_view record);

// The four lines that both pages carry about the employee.
std::string NameLine(const printers::FieldTable& employee);
std::string BirthLine(const printers::FieldTable& employee);  // "NATO A " for field 10 "0"
std::string ResidenceLine(const printers::FieldTable& employee);
std::string TownLine(const printers::FieldTable& employee);

}  // namespace privacy
