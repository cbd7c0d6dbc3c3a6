#include "printers/dm10/dm10_page.h"

#include "platform/error.h"
#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/dm10/dm10_record.h"

namespace dm10 {
namespace {

using printers::FieldTable;
using printers::FieldValue;
using printers::TextSpot;

// The header, in the order it is drawn (fields 6 and 20 never are).
constexpr TextSpot kHeader[] = {
    {3.5f, 1.5f, 1},   {3.5f, 1.9f, 2},   {3.5f, 2.3f, 3},   {3.5f, 2.7f, 4},   {3.5f, 3.1f, 5},
    {18.0f, 1.5f, 12}, {18.0f, 1.8f, 13}, {18.0f, 2.1f, 14}, {18.0f, 2.4f, 15}, {18.0f, 2.7f, 16},
    {18.0f, 3.0f, 17}, {1.6f, 4.2f, 8},   {5.2f, 4.2f, 18},  {7.3f, 4.2f, 19},  {12.5f, 4.2f, 7},
    {16.2f, 4.2f, 9},  {1.1f, 5.0f, 10},  {1.8f, 5.0f, 11},  {7.0f, 5.0f, 21},  {13.3f, 5.0f, 22},
};

constexpr TextSpot kTotals[] = {
    {3.4f, 23.2f, 380},  {5.4f, 23.2f, 381},  {7.4f, 23.2f, 382},  {10.2f, 23.6f, 383},
    {17.0f, 22.8f, 384}, {17.0f, 23.2f, 385}, {17.0f, 23.6f, 386},
};

// Rows 1-8 of columns G and H never print.
constexpr int kSuppressedRows = 8;

class Table {
  public:
    Table(printers::FormCanvas& canvas, FieldTable& fields) : canvas_(canvas), fields_(fields) {}

    std::string& Cell(char column, int row) {
        return fields_[static_cast<std::size_t>(CellField(ColumnOf(column), row))];
    }
    // A cell holding a number too large for a double throws Overflow naming the cell.
    double Value(char column, int row) {
        try {
            return FieldValue(Cell(column, row));
        } catch (const platform::RunError& e) {
            throw platform::RunError(e.number(), e.description(),
                                     "campo " + std::to_string(CellField(ColumnOf(column), row)) +
                                         ", colonna " + column + " riga " + std::to_string(row));
        }
    }
    // A cell whose value is 0 becomes replacement.
    void BlankZero(char column, int row, const char* replacement) {
        Rule([&] {
            if (Value(column, row) == 0) Cell(column, row) = replacement;
        });
    }
    // D and E both positive with F zero: both become replacement.
    void ClearDebtWithoutCredit(int row, const char* replacement) {
        Rule([&] {
            if (Value('D', row) > 0 && Value('E', row) > 0 && Value('F', row) == 0)
                Cell('D', row) = Cell('E', row) = replacement;
        });
    }
    void Draw(char column, int row) {
        const Column& c = ColumnOf(column);
        canvas_.DrawText(row >= 4 ? c.lateX : c.x, RowY(row), Cell(column, row), 1);
    }

  private:
    // A blanking rule is a statement of the page: one that cannot read a cell fails as a failing
    // drawing call does and changes nothing, so the cell prints as it stands.
    template <class F>
    void Rule(F&& rule) {
        try {
            rule();
        } catch (const platform::RunError& e) {
            canvas_.Fail(e);
        }
    }

    printers::FormCanvas& canvas_;
    FieldTable& fields_;
};

}  // namespace

float RowY(int row) {
    if (row == 1) return 6.3f;
    if (row == 2) return 6.7f;
    return static_cast<float>(5.9 + 0.421 * row);
}

void DrawReturn(printers::FormCanvas& canvas, const std::string& templatePath, FieldTable fields) {
    printers::BeginFormPage(canvas, templatePath);
    canvas.SetFont("CourierNew", 12, 1, 0);
    printers::DrawFields(canvas, kHeader, fields);

    Table t(canvas, fields);
    for (int row = 1; row <= kSuppressedRows; ++row) t.Cell('G', row) = t.Cell('H', row) = "";
    for (int row = 1; row <= 3; ++row)
        for (char column : {'C', 'D', 'E', 'F', 'I'}) t.BlankZero(column, row, " ");

    for (int row = 1; row <= 2; ++row)
        for (char column : {'C', 'D', 'E', 'F', 'G', 'H', 'I'}) t.Draw(column, row);

    for (char column : {'A', 'B', 'C'}) t.Draw(column, 3);
    t.ClearDebtWithoutCredit(3, "0");
    for (char column : {'D', 'E', 'F', 'G', 'H', 'I'}) t.Draw(column, 3);

    for (int row = 4; row <= 39; ++row) {
        if (row >= 37) {
            // The last rows clear column A of the row below and column B of row - 19.
            t.Cell('A', row + 1) = "";
            t.Cell('B', row - 19) = "";
        }
        for (char column : {'A', 'B', 'C'}) {
            t.BlankZero(column, row, "");
            t.Draw(column, row);
        }
        t.BlankZero('D', row, "");
        t.ClearDebtWithoutCredit(row, "");
        t.Draw('D', row);
        for (char column : {'E', 'F'}) {
            t.BlankZero(column, row, "");
            t.Draw(column, row);
        }
        for (char column : {'G', 'H', 'I'}) t.Draw(column, row);
    }

    printers::DrawFields(canvas, kTotals, fields);
    canvas.EndPage();
}

}  // namespace dm10
