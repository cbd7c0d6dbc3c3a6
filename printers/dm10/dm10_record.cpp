/*
 * Maps every field of the DM10 record to its position and length, and cuts the record with that
 * map. MakeLayout fills a table indexed by field number minus one from three sources: the header
 * spots (1-22), each column's cells through CellField and CellPosition (23-379), and the
 * eight-character totals (380-386). Together they cover all 386 fields, and the table is built
 * once, before main runs.
 */
#include "printers/dm10/dm10_record.h"

#include <array>
#include <stdexcept>

namespace dm10 {

// Each column's fields and positions carry on from the previous column: A's 40 cells of 9
// characters are fields 23-62 at positions 320 to 679, and B starts at field 63, position 680.
const Column kColumns[kColumnCount] = {
    {'A', 22, 40, 320, 9, 0, 0.9f, 0.9f},        {'B', 62, 40, 680, 5, 0, 3.4f, 3.4f},
    {'C', 102, 40, 880, 3, 0, 4.7f, 4.7f},       {'D', 142, 40, 1000, 4, 0, 6.2f, 6.2f},
    {'E', 182, 40, 1160, 6, 0, 8.2f, 8.2f},      {'F', 222, 40, 1400, 9, 0, 11.0f, 11.0f},
    {'G', 262, 39, 1760, 9, 0, 13.4f, 13.4f},    {'H', 301, 39, 2111, 5, 2105, 15.7f, 15.5f},
    {'I', 340, 39, 2306, 9, 2296, 18.0f, 18.0f},
};

const Column& ColumnOf(char name) {
    for (const Column& c : kColumns)
        if (c.name == name) return c;
    throw std::out_of_range("DM10 column");
}

int CellField(const Column& column, int row) {
    return column.base + row;
}

int CellPosition(const Column& column, int row) {
    // For H, row 4 gives 2105 + 5 * 4 = 2125, one before the 2126 that start + length * 3 would
    // give.
    if (column.lateBase != 0 && row >= 4) return column.lateBase + column.length * row;
    return column.start + column.length * (row - 1);
}

namespace {

constexpr printers::FieldSpot kHeader[] = {
    {1, 2, 40},    {2, 42, 40},  {3, 82, 40},  {4, 122, 40}, {5, 162, 40}, {6, 202, 8},
    {7, 210, 13},  {8, 223, 12}, {9, 235, 16}, {10, 251, 2}, {11, 253, 4}, {12, 257, 5},
    {13, 262, 5},  {14, 267, 5}, {15, 272, 5}, {16, 277, 5}, {17, 282, 5}, {18, 287, 6},
    {19, 293, 20}, {20, 313, 1}, {21, 314, 3}, {22, 317, 3},
};

// Totals: eight characters each, one after the other.
constexpr int kFirstTotal = 380;
constexpr int kTotalStart = 2657;

std::array<printers::FieldSpot, kLastField> MakeLayout() {
    std::array<printers::FieldSpot, kLastField> spots{};
    for (const auto& s : kHeader) spots[static_cast<std::size_t>(s.field - 1)] = s;
    for (const Column& c : kColumns)
        for (int r = 1; r <= c.rows; ++r)
            spots[static_cast<std::size_t>(CellField(c, r) - 1)] = {CellField(c, r),
                                                                    CellPosition(c, r), c.length};
    // Field 386 starts at 2657 + 8 * 6 = 2705.
    for (int f = kFirstTotal; f <= kLastField; ++f)
        spots[static_cast<std::size_t>(f - 1)] = {f, kTotalStart + 8 * (f - kFirstTotal), 8};
    return spots;
}

const std::array<printers::FieldSpot, kLastField> kLayout = MakeLayout();

}  // namespace

std::span<const printers::FieldSpot> RecordLayout() {
    return kLayout;
}

printers::FieldTable CutRecord(std::string_view record) {
    return printers::CutFields(record, RecordLayout(), kLastField);
}

}  // namespace dm10
