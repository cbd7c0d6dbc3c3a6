#include "printers/dm10/dm10_page.h"

#include <gtest/gtest.h>

#include "../lul/recording_canvas.h"
#include "printers/dm10/dm10_record.h"

using namespace dm10;

namespace {

// Fields of a cell, counted as the form counts them: field = first field of the column - 1 + row.
int Field(char column, int row) {
    const int first[] = {23, 63, 103, 143, 183, 223, 263, 302, 341};
    return first[column - 'A'] - 1 + row;
}

float X(char column, int row) {
    const float x[] = {0.9f, 3.4f, 4.7f, 6.2f, 8.2f, 11.0f, 13.4f, 15.7f, 18.0f};
    if (column == 'H' && row >= 4) return 15.5f;
    return x[column - 'A'];
}

struct Cell {
    char column;
    int row;
    const char* value;
};

// Draws the page from a table that holds only the given cells.
RecordingCanvas Draw(std::initializer_list<Cell> cells) {
    printers::FieldTable fields(kLastField + 1);
    for (const Cell& c : cells) fields[static_cast<std::size_t>(Field(c.column, c.row))] = c.value;
    RecordingCanvas canvas;
    DrawReturn(canvas, "C:\\\\qorm\\formbank\\pdm10.pdf", fields);
    return canvas;
}

}  // namespace

TEST(Dm10Page, RowBaseLines) {
    EXPECT_EQ(RowY(1), 6.3f);
    EXPECT_EQ(RowY(2), 6.7f);
    EXPECT_EQ(RowY(3), static_cast<float>(5.9 + 0.421 * 3));
    EXPECT_FLOAT_EQ(RowY(39), 22.319f);
}

TEST(Dm10Page, BlankingOfSingleCells) {
    const struct {
        const char* what;
        Cell cell;
        const char* printed;
    } cases[] = {
        {"zero in rows 1-3 becomes a blank", {'C', 1, "  0"}, " "},
        {"zero as 0,00 in rows 1-3", {'I', 3, "     0,00"}, " "},
        {"empty in rows 1-3", {'F', 2, ""}, " "},
        {"amount in rows 1-3", {'I', 1, "  1250.50"}, "  1250.50"},
        {"A of row 3 prints as it stands", {'A', 3, "0"}, "0"},
        {"B of row 3 prints as it stands", {'B', 3, "    0"}, "    0"},
        {"zero A in rows 4-39 becomes empty", {'A', 4, "        0"}, ""},
        {"zero F in rows 4-39 becomes empty", {'F', 39, "0"}, ""},
        {"zero E in rows 4-39", {'E', 20, "0.00"}, ""},
        {"amount E in rows 4-39", {'E', 20, "   120"}, "   120"},
        {"zero G below row 8 prints", {'G', 9, "0"}, "0"},
        {"zero H below row 8 prints", {'H', 10, "    0"}, "    0"},
        {"zero I in rows 4-39 prints", {'I', 30, "0"}, "0"},
        {"G in rows 1-8 never prints", {'G', 5, "123"}, ""},
        {"H in rows 1-8 never prints", {'H', 1, "R01"}, ""},
        {"H row 8", {'H', 8, "R08"}, ""},
        {"G row 9 prints", {'G', 9, "123"}, "123"},
        {"A of row 37 prints", {'A', 37, "370"}, "370"},
        {"A of row 38 is cleared", {'A', 38, "380"}, ""},
        {"A of row 39 is cleared", {'A', 39, "390"}, ""},
        {"A of rows 4-39 without a number is empty", {'A', 12, "M120"}, ""},
        {"B of row 18 is printed before it is cleared", {'B', 18, "18"}, "18"},
        // Amounts at the edges of a double are only compared with 0: they print as they stand.
        {"the largest amounts in rows 1-3", {'I', 1, "    9E307"}, "    9E307"},
        {"the most negative amounts in rows 1-3", {'F', 2, "   -9E307"}, "   -9E307"},
        {"the least amount above 0", {'A', 4, "4.9E-324"}, "4.9E-324"},
        {"an amount that rounds to 0 is a zero", {'E', 20, "1E-999"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingCanvas canvas = Draw({c.cell});
        EXPECT_EQ(canvas.TextAt(X(c.cell.column, c.cell.row), RowY(c.cell.row)), c.printed);
    }
}

TEST(Dm10Page, DebtWithoutCreditRule) {
    const struct {
        const char* what;
        int row;
        const char *d, *e, *f;
        const char *printedD, *printedE;
    } cases[] = {
        {"row 3: D and E become 0", 3, "5", "10", "0", "0", "0"},
        {"row 3: F not zero keeps them", 3, "5", "10", "3", "5", "10"},
        {"row 3: E zero is a blank, D stays", 3, "5", "0", "0", "5", " "},
        {"row 4: D and E become empty", 4, "5", "10", "0", "", ""},
        {"row 4: F not zero keeps them", 4, "5", "10", "3", "5", "10"},
        {"row 39: D and E become empty", 39, "5", "10", "", "", ""},
        {"row 12: negative D is not a debt", 12, "-5", "10", "0", "-5", "10"},
        {"row 12: the largest amounts are a debt", 12, "9E99", "9E307", "0", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingCanvas canvas =
            Draw({{'D', c.row, c.d}, {'E', c.row, c.e}, {'F', c.row, c.f}});
        EXPECT_EQ(canvas.TextAt(X('D', c.row), RowY(c.row)), c.printedD);
        EXPECT_EQ(canvas.TextAt(X('E', c.row), RowY(c.row)), c.printedE);
    }
}

// A cell holding a number too large for a double is never read as 0: each rule that reads it
// fails, naming the cell, changes nothing, and the cell prints as it stands.
TEST(Dm10Page, CellTooLargeForADoubleFailsTheRulesThatReadIt) {
    const struct {
        const char* what;
        std::vector<Cell> cells;
        Cell shown;  // the cell whose text is checked, as it should print
        std::vector<std::string> failures;
    } cases[] = {
        {"zero rule of rows 1-3",
         {{'I', 2, "    1E999"}},
         {'I', 2, "    1E999"},
         {"6 Overflow (campo 342, colonna I riga 2)"}},
        {"zero rule of rows 4-39",
         {{'B', 20, "-1E999"}},
         {'B', 20, "-1E999"},
         {"6 Overflow (campo 82, colonna B riga 20)"}},
        {"debt rule keeps D of row 3",
         {{'D', 3, "5"}, {'E', 3, "7.9E309"}, {'F', 3, "0"}},
         {'D', 3, "5"},
         {"6 Overflow (campo 185, colonna E riga 3)", "6 Overflow (campo 185, colonna E riga 3)"}},
        {"debt rule keeps E of row 4",
         {{'D', 4, "5"}, {'E', 4, "10"}, {'F', 4, "1E999"}},
         {'E', 4, "10"},
         {"6 Overflow (campo 226, colonna F riga 4)", "6 Overflow (campo 226, colonna F riga 4)"}},
        {"G, H and I of rows 4-39 are never read", {{'I', 30, "1E999"}}, {'I', 30, "1E999"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printers::FieldTable fields(kLastField + 1);
        for (const Cell& cell : c.cells)
            fields[static_cast<std::size_t>(Field(cell.column, cell.row))] = cell.value;
        RecordingCanvas canvas;
        DrawReturn(canvas, "T", fields);
        EXPECT_EQ(canvas.TextAt(X(c.shown.column, c.shown.row), RowY(c.shown.row)), c.shown.value);
        std::vector<std::string> failures;
        for (const Call& call : canvas.calls)
            if (call.op == "failed") failures.push_back(call.text);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(canvas.Count("text"), 20 + 2 * 7 + 37 * 9 + 7);
    }
}

TEST(Dm10Page, DrawsEveryPrintedFieldOnceAndNeverTheUnprintedOnes) {
    // Every field carries its own number (so no cell is zero, and F is never zero); the
    // unprinted ones must not appear.
    printers::FieldTable fields(kLastField + 1);
    for (int f = 1; f <= kLastField; ++f) fields[static_cast<std::size_t>(f)] = std::to_string(f);
    RecordingCanvas canvas;
    DrawReturn(canvas, "T", fields);
    std::vector<int> drawn(kLastField + 1, 0);
    for (const Call& c : canvas.calls)
        if (c.op == "text" && !c.text.empty()) ++drawn[static_cast<std::size_t>(std::stoi(c.text))];
    // Never: fields 6 and 20; A and B of rows 1 and 2; A of rows 38-40; row 40; G and H of
    // rows 1-8.
    for (int f : {6, 20, 23, 24, 63, 64, 60, 61, 62, 102, 142, 182, 222, 262, 263, 270, 302, 309})
        EXPECT_EQ(drawn[f], 0) << f;
    for (int f : {1, 2, 22, 25, 59, 65, 103, 271, 300, 301, 310, 340, 379, 380, 386})
        EXPECT_EQ(drawn[f], 1) << f;
    // 20 header texts, 7 cells in rows 1 and 2, 9 in rows 3 to 39, 7 totals.
    EXPECT_EQ(canvas.Count("text"), 20 + 2 * 7 + 37 * 9 + 7);
    // One page on the template, every text in 12-point bold black.
    EXPECT_EQ(canvas.Count("page"), 1);
    EXPECT_EQ(canvas.Count("end"), 1);
    ASSERT_GE(canvas.calls.size(), 4u);
    EXPECT_EQ(canvas.calls[1].op, "import");
    EXPECT_EQ(canvas.calls[2].text, "Black");
    EXPECT_EQ(canvas.calls[3].op, "font");
    EXPECT_EQ(canvas.calls[3].size, 12);
    EXPECT_EQ(canvas.Count("font"), 1);
}

TEST(Dm10Record, CellsLieWhereTheFormPutsThem) {
    // Markers at positions counted from the form's tables. From row 4 on, H and I begin one
    // character early, so row 4 overlaps row 3 (left without a marker here).
    struct Spot {
        int position;
        int length;
        int field;
    } spots[] = {
        {2, 40, 1},     {42, 40, 2},    {313, 1, 20},   {317, 3, 22},   {320, 9, 23},
        {671, 9, 62},   {680, 5, 63},   {880, 3, 103},  {1000, 4, 143}, {1160, 6, 183},
        {1400, 9, 223}, {1760, 9, 263}, {2102, 9, 301}, {2111, 5, 302}, {2116, 5, 303},
        {2125, 5, 305}, {2300, 5, 340}, {2306, 9, 341}, {2315, 9, 342}, {2332, 9, 344},
        {2647, 9, 379}, {2657, 8, 380}, {2705, 8, 386},
    };
    std::string record(kRecordLength, ' ');
    auto marker_of = [](const Spot& s) {
        return std::to_string(s.field).substr(0, static_cast<std::size_t>(s.length));
    };
    for (const Spot& s : spots) {
        const std::string marker = marker_of(s);
        record.replace(static_cast<std::size_t>(s.position - 1), marker.size(), marker);
    }
    const auto fields = CutRecord(record);
    for (const Spot& s : spots) {
        const std::string marker = marker_of(s);
        EXPECT_EQ(fields[static_cast<std::size_t>(s.field)],
                  marker + std::string(static_cast<std::size_t>(s.length) - marker.size(), ' '))
            << s.field;
    }
    // A short record gives short and empty fields.
    const auto short_ = CutRecord(record.substr(0, 45));
    EXPECT_EQ(short_[2], record.substr(41, 4));
    EXPECT_EQ(short_[3], "");
}
