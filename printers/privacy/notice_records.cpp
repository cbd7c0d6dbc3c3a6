/*
 * Cuts the privacy records into 1-based field tables through printers::CutFields and joins
 * employee fields into the four printed lines. Fields are cut untrimmed. The line builders trim
 * only the name, birthplace, town and address with TrimRight, so codes such as province, date and
 * postal code keep their fixed widths.
 */
#include "printers/privacy/notice_records.h"

namespace privacy {
namespace {

// Each spot begins where the previous one ends, so the header fills positions 2 to 246 and the
// employee record positions 2 to 149.
constexpr printers::FieldSpot kHeader[] = {
    {1, 2, 1},    {2, 3, 34},    {3, 37, 16},  {4, 53, 11},   {5, 64, 24},
    {6, 88, 16},  {7, 104, 24},  {8, 128, 24}, {9, 152, 24},  {10, 176, 21},
    {11, 197, 3}, {12, 200, 34}, {13, 234, 3}, {14, 237, 10},
};

constexpr printers::FieldSpot kEmployee[] = {
    {1, 2, 40},  {2, 42, 10}, {3, 52, 24},  {4, 76, 2},  {5, 78, 16},
    {6, 94, 24}, {7, 118, 2}, {8, 120, 24}, {9, 144, 5}, {10, 149, 1},
};

}  // namespace

using printers::TrimRight;

printers::FieldTable CutHeader(std::string_view record) {
    return printers::CutFields(record, kHeader, kLastHeaderField);
}

printers::FieldTable CutEmployee(std::string_view record) {
    return printers::CutFields(record, kEmployee, kLastEmployeeField);
}

std::string NameLine(const printers::FieldTable& e) {
    // Field 5 is appended untrimmed, so its trailing blanks reach the page.
    return TrimRight(e[1]) + "   " + e[5];
}

std::string BirthLine(const printers::FieldTable& e) {
    // Any field 10 other than exactly "0", a blank included, gives the "NATA" form.
    return std::string(e[10] == "0" ? "NATO A " : "NATA A ") + TrimRight(e[3]) + "  (" + e[4] +
           ") IN DATA " + e[2];
}

std::string ResidenceLine(const printers::FieldTable& e) {
    return "RESIDENTE IN " + TrimRight(e[8]);
}

std::string TownLine(const printers::FieldTable& e) {
    // Example: town "ROMA" padded with blanks, province "RM" and code "00100" give "A ROMA (RM)
    // CAP 00100".
    return "A " + TrimRight(e[6]) + " (" + e[7] + ") CAP " + e[9];
}

}  // namespace privacy
