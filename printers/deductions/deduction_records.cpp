/*
 * Cuts the deductions declaration's header and employee records into field tables indexed by field
 * number. The employee layout is built once, before main runs: the twelve fixed fields come first,
 * then six fields for each of the eleven person blocks laid end to end, so it lists fields 1 to 78
 * in order.
 */
#include "printers/deductions/deduction_records.h"

#include <array>

namespace deductions {
namespace {

constexpr printers::FieldSpot kHeader[] = {{1, 2, 34}, {2, 36, 3}, {3, 39, 4}, {4, 43, 10}};

constexpr printers::FieldSpot kEmployee[] = {
    {1, 2, 24},  {2, 26, 16}, {3, 42, 24},  {4, 66, 2},    {5, 68, 10},   {6, 78, 24},
    {7, 102, 2}, {8, 104, 5}, {9, 109, 13}, {10, 122, 13}, {11, 135, 24}, {12, 159, 15},
};

// A person block: offset of each field in the block and its length.
constexpr int kBlockStart = 174;
constexpr int kBlockLength = 78;
// The six lengths add up to kBlockLength, so the eleven blocks take 858 characters starting at
// position 174.
constexpr int kBlockOffset[kBlockFields] = {0, 24, 40, 64, 74, 76};
constexpr int kBlockFieldLength[kBlockFields] = {24, 16, 24, 10, 2, 2};

std::array<printers::FieldSpot, kLastEmployeeField> MakeEmployeeLayout() {
    std::array<printers::FieldSpot, kLastEmployeeField> spots{};
    std::size_t n = 0;
    for (const auto& s : kEmployee) spots[n++] = s;
    // Block 2 with k = 2 gives field 21, at 174 + 78 + 40 = 292, 24 characters long.
    for (int b = 1; b <= kBlockCount; ++b)
        for (int k = 0; k < kBlockFields; ++k)
            spots[n++] = {BlockField(b) + k, kBlockStart + kBlockLength * (b - 1) + kBlockOffset[k],
                          kBlockFieldLength[k]};
    return spots;
}

const std::array<printers::FieldSpot, kLastEmployeeField> kEmployeeLayout = MakeEmployeeLayout();

}  // namespace

printers::FieldTable CutHeader(std::string_view record) {
    return printers::CutFields(record, kHeader, kLastHeaderField);
}

printers::FieldTable CutEmployee(std::string_view record) {
    auto fields = printers::CutFields(record, kEmployeeLayout, kLastEmployeeField);
    // Field 15 is the spouse block's third field.
    std::string& spouseThird = fields[BlockField(1) + 2];
    if (spouseThird.starts_with("C00")) spouseThird = std::string(24, ' ');
    return fields;
}

}  // namespace deductions
