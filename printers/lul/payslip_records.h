// The payslip printer's two input records: the company header (C:\qorm\cedn.tmp, record 1, 1500
// characters) and one record per employee (C:\qorm\lulf.tmp, record n for employee n, 3000
// characters), cut into field tables at fixed positions without trimming.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lul {

constexpr int kHeaderLength = 1500;
constexpr int kEmployeeLength = 3000;
constexpr int kHeaderFieldCount = 29;
constexpr int kEmployeeFieldCount = 295;

// Field texts indexed from 1 (index 0 unused); a field cut from a short record is shorter or empty.
using HeaderFields = std::array<std::string, kHeaderFieldCount + 1>;
using EmployeeFields = std::array<std::string, kEmployeeFieldCount + 1>;

// Fields 1 to 29 of the header record.
HeaderFields CutHeader(std::string_view record);

// Fields 1 to 295 of an employee record: the single fields, the 30 pay rows (fields 24-203), the
// 8 amount pairs (204-219), the 31 day cells (220-250) and the closing fields 251-295. Field 16
// becomes eight blanks when field 15 has the value 0.
EmployeeFields CutEmployee(std::string_view record);

// The number of employee records that the header announces: field 29 read as every printer reads
// its count (printers::AnnouncedCount: rounded, a half to the even neighbour; beyond 16 bits an
// overflow; no number or a negative one invalid data).
std::int16_t EmployeeCount(const HeaderFields& header);

}  // namespace lul
