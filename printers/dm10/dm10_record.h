// The DM10 return as one record: C:\qorm\SCNT.tmp, record 1, 3000 characters, cut into fields
// 1-386: the header (1-22), the table of rows and columns A-I (23-379) and the totals (380-386).
#pragma once

#include <span>
#include <string_view>

#include "printers/common/field_layout.h"

namespace dm10 {

constexpr int kRecordLength = 3000;
constexpr int kLastField = 386;

// A column of the return's table. Cell (column, row r) is field base + r at start +
// length * (r - 1); columns H and I begin their cells one character early from row 4 on, at
// lateBase + length * r.
struct Column {
    char name;
    int base;
    int rows;
    int start;
    int length;
    int lateBase;  // 0: no shift
    float x;
    float lateX;  // x from row 4 on
};

constexpr int kColumnCount = 9;
extern const Column kColumns[kColumnCount];  // A to I
// The column by its letter, 'A' to 'I'.
const Column& ColumnOf(char name);

// The field of a cell and its 1-based position in the record.
int CellField(const Column& column, int row);
int CellPosition(const Column& column, int row);

// Every field of the record with its position and length, in field order.
std::span<const printers::FieldSpot> RecordLayout();

printers::FieldTable CutRecord(std::string_view record);

}  // namespace dm10
