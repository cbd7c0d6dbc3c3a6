// Tables: column and row edges, cells with spans, nesting and cells outside the table.
#include <gtest/gtest.h>

#include <array>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;

using Table = ContentTest;
using Cell = std::array<float, 4>;

TEST_F(Table, EdgesGrowDownwardsAsCellsAskForRows) {
    dw_.BeginTable(10, 20, 5, {30, 40, 50});
    const struct {
        int row, col, rowSpan, colSpan;
        float rowHeight;  // set before the cell when above 0
        Cell cell;
    } cases[] = {
        {1, 1, 1, 1, 0, {10, 20, 30, 5}},
        // Row 3 makes the edges 30 and 35.
        {3, 2, 1, 1, 0, {40, 30, 40, 5}},
        // Later rows take the new height; existing edges stay.
        {4, 1, 1, 1, 8, {10, 35, 30, 8}},
        {2, 3, 1, 1, 0, {80, 25, 50, 5}},
        // Columns are corrected into the table, spans cut at its right edge.
        {1, 0, 1, 1, 0, {10, 20, 30, 5}},
        {1, 9, 1, 1, 0, {80, 20, 50, 5}},
        {1, 2, 1, 5, 0, {40, 20, 90, 5}},
        // Spans over rows, made at the current height; a span of 0 has no height or width.
        {4, 2, 3, 2, 0, {40, 35, 90, 24}},
        {2, 2, 0, 0, 0, {40, 25, 0, 0}},
    };
    for (const auto& c : cases) {
        if (c.rowHeight > 0) dw_.TableRowHeight(c.rowHeight);
        EXPECT_EQ(dw_.TableCell(c.row, c.col, c.rowSpan, c.colSpan), c.cell)
            << c.row << "," << c.col;
    }
    dw_.TableRowHeight(0);
    dw_.TableRowHeight(-3);
    EXPECT_EQ(dw_.TableCell(7, 1), (Cell{10, 59, 30, 8}));
    dw_.EndTable();
}

TEST_F(Table, CellsAreRectanglesPaintedByTheirOptions) {
    dw_.BeginTable(10, 20, 5, {30});
    auto mark = dw_.Mark();
    dw_.TableCell(1, 1);
    // Options 1: the rectangle waits for a later painting operator.
    EXPECT_EQ(Items(dw_.Since(mark)), (std::vector<std::string>{"10 20 30 5 re", ""}));
    mark = dw_.Mark();
    dw_.TableCell(2, 1, 1, 1, 0);
    EXPECT_EQ(Items(dw_.Since(mark)), (std::vector<std::string>{"10 25 30 5 re", "S"}));
    EXPECT_FLOAT_EQ(dw_.GetX(), 10);
    EXPECT_FLOAT_EQ(dw_.GetY(), 25);
    EXPECT_FLOAT_EQ(dw_.gfx_.LastBox.Y2, 842 - 30);
    dw_.EndTable();
}

TEST_F(Table, CellsOutsideTheTableAreEmptyAndDrawNothing) {
    EXPECT_EQ(dw_.TableCell(1, 1), (Cell{0, 0, 0, 0}));  // no table open
    dw_.EndTable();
    EXPECT_EQ(dw_.Content(), "");
    dw_.BeginTable(10, 20, 5, {30, 40});
    const auto mark = dw_.Mark();
    const struct {
        int row, col, rowSpan, colSpan;
    } cases[] = {
        {0, 1, 1, 1},           {-5, 1, 1, 1},           {1, 1, -1, 1},
        {1, 1, 1, -1},          {1, 2, 1, -3},           {2000000000, 1, 1, 1},
        {1, 1, 2000000000, 1},  {2, 1, 2147483647, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dw_.TableCell(c.row, c.col, c.rowSpan, c.colSpan), (Cell{0, 0, 0, 0}))
            << c.row << "," << c.col << "," << c.rowSpan << "," << c.colSpan;
    EXPECT_EQ(dw_.Since(mark), "");
    // The table is as it was: row 2 is made at the table's height.
    EXPECT_EQ(dw_.TableCell(2, 2), (Cell{40, 25, 40, 5}));
    dw_.EndTable();
}

TEST_F(Table, NestedTablesTakeTheCellsUntilTheyEnd) {
    dw_.SetFont("Arial", 10);
    dw_.SetColorFill("#FF0000");
    dw_.BeginTable(0, 0, 10, {100, 100});
    const Cell outer = dw_.TableCell(2, 2);
    dw_.BeginTable(outer[0], outer[1], 4, {50, 50});
    dw_.SetColorFill("#00FF00");
    dw_.SetFont("Courier", 20);
    EXPECT_EQ(dw_.TableCell(2, 2), (Cell{150, 14, 50, 4}));
    const auto mark = dw_.Mark();
    dw_.EndTable();
    // The inner table's end restores the state of its beginning, in the content too.
    EXPECT_EQ(dw_.gfx_.FillColor, "#1 0 0");
    EXPECT_NE(dw_.Since(mark).find("\r1 0 0 rg"), std::string::npos);
    EXPECT_FLOAT_EQ(dw_.GetTextHeight(), 12.21f);
    EXPECT_FLOAT_EQ(dw_.GetX(), outer[0]);
    EXPECT_FLOAT_EQ(dw_.GetY(), outer[1]);
    // The outer table goes on with its own rows.
    EXPECT_EQ(dw_.TableCell(3, 1), (Cell{0, 20, 100, 10}));
    dw_.EndTable();
    dw_.EndTable();  // nothing open: nothing happens
    EXPECT_EQ(dw_.TableCell(1, 1), (Cell{0, 0, 0, 0}));
}
