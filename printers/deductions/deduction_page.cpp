/*
 * Draws one deductions form page per employee record on the template: the employee's own fields at
 * fixed spots, some header fields, the spouse from block 1, and the dependants from blocks 2-7.
 * Dependants are sorted by the kind mark in their third field into a children table and an others
 * table of six rows each. Every person is drawn through a layout table that gives each field's
 * column, line and x. Page opens with BeginFormPage and closes with EndPage, so it draws exactly
 * one page.
 */
#include "printers/deductions/deduction_page.h"

#include <array>

#include "platform/text.h"
#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"
#include "printers/deductions/deduction_records.h"

namespace deductions {
namespace {

using printers::FieldTable;
using printers::TextSpot;

// Six rows per table, one for each dependant block 2-7, so in Page neither counter can pass its
// array's end.
constexpr int kTableRows = 6;
// The printed part of a person's third field; its 24th character is the kind mark.
constexpr std::size_t kPrintedThird = 23;

// The employee block: first in 10 points, up to the first copy of field 6.
constexpr TextSpot kEmployeeFirst[] = {
    {3.5f, 2.2f, 1},  {3.5f, 3.0f, 3},  {9.8f, 3.0f, 4},
    {11.0f, 3.0f, 5}, {13.4f, 3.0f, 2}, {3.5f, 3.8f, 6},
};

// A person's six fields on two lines: column (1-6), whether on the first line, x.
struct PersonCell {
    int column;
    bool firstLine;
    float x;
};
using PersonLayout = std::array<PersonCell, 6>;

// DrawPerson follows the array order, so the order of cells here does not matter; only column,
// line and x do.
constexpr PersonLayout kSpouse = {{
    {1, true, 2.6f},
    {3, false, 2.6f},
    {5, false, 9.0f},
    {4, false, 9.8f},
    {2, true, 13.1f},
    {6, true, 16.7f},
}};
constexpr PersonLayout kChildren = {{
    {1, true, 2.6f},
    {3, false, 2.5f},
    {5, false, 8.6f},
    {4, false, 9.2f},
    {2, true, 11.1f},
    {6, true, 14.5f},
}};
constexpr PersonLayout kOthers = {{
    {1, true, 2.6f},
    {3, false, 2.5f},
    {5, false, 8.3f},
    {4, false, 9.0f},
    {2, true, 11.1f},
    {6, true, 15.2f},
}};

using Person = std::array<std::string, 6>;  // the block's fields 1-6

// Draws all six cells, on y1 or y2. The third column is cut to 23 characters so its kind mark is
// never printed. Empty persons draw empty text.
void DrawPerson(printers::FormCanvas& canvas, const PersonLayout& layout, const Person& person,
                float y1, float y2) {
    for (const PersonCell& c : layout) {
        const std::string& text = person[static_cast<std::size_t>(c.column - 1)];
        canvas.DrawText(c.x, c.firstLine ? y1 : y2,
                        c.column == 3 ? printers::FirstChars(text, kPrintedThird) : text, 1);
    }
}

// Copies the six consecutive fields that start at BlockField(block).
Person BlockOf(const FieldTable& employee, int block) {
    Person p;
    for (int k = 0; k < 6; ++k) p[static_cast<std::size_t>(k)] = employee[BlockField(block) + k];
    return p;
}

}  // namespace

// A third field of 23 characters or fewer has no mark and counts as kNone. For example, 23
// characters followed by 'F' give kChild. Any mark other than 'F' or 'A' gives kNone, and that
// block is printed in neither table.
Kind KindOf(const FieldTable& employee, int block) {
    const std::string& third = employee[BlockField(block) + 2];
    if (third.size() <= kPrintedThird) return Kind::kNone;
    switch (third[kPrintedThird]) {
        case 'F':
            return Kind::kChild;
        case 'A':
            return Kind::kOther;
        default:
            return Kind::kNone;
    }
}

void DeductionPages::Page(const FieldTable& employee) {
    printers::BeginFormPage(canvas_, templatePath_);
    canvas_.SetFont("CourierNew", 10, 1, 0);
    printers::DrawFields(canvas_, kEmployeeFirst, employee);
    canvas_.SetFont("CourierNew", 7, 1, 0);
    canvas_.DrawText(13.1f, 3.4f, "XXXX", 1);
    // Back to 10 points after the 7-point mark, for the rest of the employee's lines.
    canvas_.SetFont("CourierNew", 10, 1, 0);
    // Field 6 again at the second place of its line.
    canvas_.DrawText(11.0f, 3.8f, employee[6], 1);
    canvas_.DrawText(16.4f, 3.8f, employee[7], 1);
    canvas_.DrawText(3.5f, 4.6f, header_[1], 1);
    canvas_.DrawText(11.0f, 4.6f, platform::UpperAnsi(employee[10]), 1);
    canvas_.SetFont("CourierNew", 9, 1, 0);
    canvas_.DrawText(11.3f, 6.3f, header_[3], 1);

    DrawPerson(canvas_, kSpouse, BlockOf(employee, 1), 9.9f, 10.3f);

    // Dependant blocks 2-7 sorted by kind; at most six, so neither table overflows.
    std::array<Person, kTableRows> children;
    std::array<Person, kTableRows> others;
    std::size_t nChildren = 0, nOthers = 0;
    for (int block = 2; block <= 7; ++block) {
        const Kind kind = KindOf(employee, block);
        if (kind == Kind::kChild) children[nChildren++] = BlockOf(employee, block);
        if (kind == Kind::kOther) others[nOthers++] = BlockOf(employee, block);
    }
    // Row n's first line is at y = 11.5 + 0.8n, and its second line is 0.4 lower. Row 1 is at
    // 12.3/12.7 and row 6 at 16.3/16.7, so the rows stay above the others table, which starts at
    // 17.8.
    for (int n = 1; n <= kTableRows; ++n)
        DrawPerson(canvas_, kChildren, children[static_cast<std::size_t>(n - 1)],
                   static_cast<float>(11.5 + 0.8 * n), static_cast<float>(11.9 + 0.8 * n));
    for (int n = 1; n <= kTableRows; ++n)
        DrawPerson(canvas_, kOthers, others[static_cast<std::size_t>(n - 1)],
                   static_cast<float>(17 + 0.8 * n), static_cast<float>(17.4 + 0.8 * n));

    canvas_.DrawText(2.9f, 26.9f, header_[4], 1);
    canvas_.EndPage();
}

}  // namespace deductions
