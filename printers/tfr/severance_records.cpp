/*
 * Cuts a severance record's fields 1 to 15 and chooses the template pair from the year held in
 * characters 7 to 10 of field 6.
 */
#include "printers/tfr/severance_records.h"

#include "printers/common/conversions.h"

namespace tfr {
namespace {

constexpr printers::FieldSpot kEmployee[] = {
    {1, 2, 24},   {2, 26, 16},   {3, 42, 10},   {4, 52, 24},  {5, 76, 2},
    {6, 78, 10},  {7, 88, 34},   {8, 122, 16},  {9, 138, 1},  {10, 139, 3},
    {11, 142, 3}, {12, 145, 24}, {13, 169, 22}, {14, 191, 2}, {15, 193, 24},
};

constexpr TemplatePair kNewer{"mtfr201.pdf", "mtfr202.pdf", 16.5f};
constexpr TemplatePair kOlder{"mtfr101.pdf", "mtfr102.pdf", 27.0f};

}  // namespace

printers::FieldTable CutEmployee(std::string_view record) {
    return printers::CutFields(record, kEmployee, kLastField);
}

TemplatePair TemplatesFor(const printers::FieldTable& employee) {
    // Example: "15/03/2007" yields 2007 and the newer pair. "31/12/2006" yields 2006, which is not
    // above 2006, and the older pair.
    const double year = printers::FieldValue(printers::CutField(employee[6], 7, 4));
    return year > 2006 ? kNewer : kOlder;
}

}  // namespace tfr
