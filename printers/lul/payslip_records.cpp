#include "printers/lul/payslip_records.h"

#include <cmath>
#include <iterator>

#include "platform/error.h"
#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"

namespace lul {
namespace {

// Where a field lies in its record: 1-based position and length.
struct FieldSpot {
    int field;
    int position;
    int length;
};

constexpr FieldSpot kHeader[] = {
    {1, 2, 34},   {2, 36, 16},   {3, 52, 16},   {4, 68, 11},   {5, 79, 10},  {6, 89, 13},
    {7, 102, 13}, {8, 115, 12},  {9, 127, 8},   {10, 135, 8},  {11, 143, 6}, {12, 149, 4},
    {13, 153, 2}, {14, 155, 24}, {15, 179, 16}, {16, 195, 1},  {17, 196, 1}, {18, 197, 1},
    {19, 198, 4}, {20, 202, 15}, {21, 217, 2},  {22, 219, 54}, {23, 273, 6}, {24, 279, 14},
    {25, 293, 8}, {26, 301, 8},  {27, 309, 6},  {28, 315, 6},  {29, 321, 6},
};

// The single fields, in the order they are cut (22, 23 and 251 lie inside the span of 13).
constexpr FieldSpot kEmployeeSingle[] = {
    {1, 2, 24},    {2, 26, 16},  {3, 42, 24},  {4, 66, 24},   {5, 90, 5},   {6, 95, 2},
    {7, 97, 15},   {8, 112, 3},  {9, 115, 6},  {10, 121, 6},  {11, 127, 6}, {12, 133, 5},
    {13, 138, 70}, {22, 154, 3}, {23, 157, 3}, {251, 160, 3}, {14, 208, 3}, {15, 211, 1},
    {16, 212, 8},  {17, 220, 8}, {18, 228, 8}, {19, 236, 8},  {20, 244, 3}, {21, 247, 3},
};

// Columns of a pay row: offset in the 51-character row and length.
constexpr int kRowOffset[6] = {0, 3, 21, 27, 33, 42};
constexpr int kRowLength[6] = {3, 18, 6, 6, 9, 9};

// Closing fields 252 to 295, one after the other: nine characters each, except the three labels
// (eighteen) and 290 and 293 (two).
constexpr int kClosingLength(int field) {
    if (field == 252 || field == 254 || field == 256) return 18;  // labels of the extra deductions
    return field == 290 || field == 293 ? 2 : 9;
}

}  // namespace

HeaderFields CutHeader(std::string_view record) {
    HeaderFields f;
    for (const FieldSpot& s : kHeader)
        f[s.field] = printers::CutField(record, s.position, s.length);
    return f;
}

EmployeeFields CutEmployee(std::string_view record) {
    EmployeeFields f;
    for (const FieldSpot& s : kEmployeeSingle)
        f[s.field] = printers::CutField(record, s.position, s.length);
    for (int i = 1; i <= 30; ++i)
        for (int c = 0; c < 6; ++c)
            f[18 + 6 * i + c] =
                printers::CutField(record, 203 + 51 * i + kRowOffset[c], kRowLength[c]);
    for (int k = 1; k <= 8; ++k) {
        f[202 + 2 * k] = printers::CutField(record, 1762 + 22 * k, 9);
        f[203 + 2 * k] = printers::CutField(record, 1771 + 22 * k, 13);
    }
    for (int d = 1; d <= 31; ++d) f[219 + d] = printers::CutField(record, 1955 + 5 * d, 5);
    int position = 2117;
    for (int field = 252; field <= 295; ++field) {
        f[field] = printers::CutField(record, position, kClosingLength(field));
        position += kClosingLength(field);
    }
    if (printers::FieldValue(f[15]) == 0) f[16] = std::string(8, ' ');
    return f;
}

std::int16_t EmployeeCount(const HeaderFields& header) {
    // A count that is missing, not a number or negative would print a document with no payslips
    // and call it a success.
    return static_cast<std::int16_t>(printers::AnnouncedCount(
        header[29], printers::DataFilePath("cedn.tmp"), printers::CountRule::kRounded));
}

}  // namespace lul
