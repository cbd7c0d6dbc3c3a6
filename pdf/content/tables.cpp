// Tables: fixed column edges, row edges made downwards as cells ask for them, nesting.
#include <array>
#include <vector>

#include "pdf/core/docwright.h"
#include "pdf/core/table_growth.h"

namespace {

// Row edges are made one by one up to the last row a cell asks for: a row number beyond this is
// taken as a mistake, not as a request for millions of edges.
constexpr std::int64_t kMaxTableRows = 1 << 20;

}  // namespace

void Docwright::BeginTable(float x, float y, float rowsHeight, const std::vector<float>& colsWidth) {
    // The edges in points before the table opens: one beyond the float range would only fail a
    // later cell, under that call's name, with the table left open.
    std::vector<float> columnX;
    columnX.reserve(colsWidth.size() + 1);
    float edge = x;
    columnX.push_back(edge);
    for (float w : colsWidth) {
        ToPoints(w);
        columnX.push_back(edge = edge + w);
    }
    for (const float v : columnX) ToPoints(v);
    ToPoints(y);
    ToPoints(rowsHeight);
    ToPoints(y + rowsHeight);

    auto& ts = tables_;
    ++ts.TableDepth;
    dw::GrowTable(ts.Tables, ts.TableDepth, out_.MemoryUsage);
    TableState& t = ts.Tables[static_cast<std::size_t>(ts.TableDepth)];
    t = TableState{};
    t.X = x;
    t.Y = y;
    t.ColumnCount = static_cast<std::int32_t>(colsWidth.size());
    t.ColumnX = std::move(columnX);
    t.RowCount = 1;
    t.RowHeight = rowsHeight;
    t.RowY = {y, y + rowsHeight};
    PushState();
}

std::array<float, 4> Docwright::TableCell(std::int32_t row, std::int32_t col, std::int32_t rowSpan,
                                          std::int32_t colSpan, std::int32_t options,
                                          std::int32_t boxBorder, float ray) {
    auto& ts = tables_;
    if (ts.TableDepth < 1) return {0, 0, 0, 0};
    TableState& t = ts.Tables[static_cast<std::size_t>(ts.TableDepth)];
    // A cell outside the table's edges, or beyond any sensible row, is empty and drawn nowhere.
    const std::int64_t last = static_cast<std::int64_t>(row) + rowSpan - 1;
    if (row < 1 || rowSpan < 0 || colSpan < 0 || last > kMaxTableRows) return {0, 0, 0, 0};
    std::int32_t c = col;
    if (c > t.ColumnCount) c = t.ColumnCount;
    if (c < 1) c = 1;
    std::int64_t s = colSpan;
    if (c + s - 1 > t.ColumnCount) s = t.ColumnCount - c + 1;

    // The rows made for this cell and the cell asked for are kept only once it is drawn: a cell
    // whose edges leave the float range changes nothing of the table.
    const std::size_t rowEdges = t.RowY.size();
    const std::array<std::int32_t, 5> kept{t.RowCount, t.CellRow, t.CellRowSpan, t.CellColumn,
                                           t.CellColumnSpan};
    try {
        if (last > t.RowCount) {
            t.RowY.reserve(static_cast<std::size_t>(last) + 1);
            for (std::int64_t i = t.RowCount + 1; i <= last; ++i)
                t.RowY.push_back(t.RowY.back() + t.RowHeight);
            t.RowCount = static_cast<std::int32_t>(last);
        }
        t.CellRow = row;
        t.CellRowSpan = rowSpan;
        t.CellColumn = c;
        t.CellColumnSpan = static_cast<std::int32_t>(s);
        const float x = t.ColumnX[static_cast<std::size_t>(c - 1)];
        const float y = t.RowY[static_cast<std::size_t>(row - 1)];
        const float width = t.ColumnX[static_cast<std::size_t>(c + s - 1)] - x;
        const float height = t.RowY[static_cast<std::size_t>(last)] - y;
        DrawRect(x, y, width, height, options, boxBorder, ray);
        return {x, y, width, height};
    } catch (...) {
        t.RowY.resize(rowEdges);
        t.RowCount = kept[0];
        t.CellRow = kept[1];
        t.CellRowSpan = kept[2];
        t.CellColumn = kept[3];
        t.CellColumnSpan = kept[4];
        throw;
    }
}

void Docwright::TableRowHeight(float value) {
    if (value > 0 && tables_.TableDepth > 0) {
        // Refused here rather than by the next cell that makes a row of it.
        ToPoints(value);
        tables_.Tables[static_cast<std::size_t>(tables_.TableDepth)].RowHeight = value;
    }
}

void Docwright::EndTable() {
    if (tables_.TableDepth < 1) return;
    --tables_.TableDepth;
    PopState();
}
