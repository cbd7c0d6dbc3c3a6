/*
 * Draws one employee's two severance-pay pages on the template pair that TemplatesFor picks from
 * the record's year. The first page carries the employee's identity, birth data, and the joined
 * employer and activity lines. The second page carries only field 6, at the height the pair
 * prescribes.
 */
#include "printers/tfr/severance_pages.h"

#include "printers/common/printer_run.h"
#include "printers/tfr/severance_records.h"

namespace tfr {

using printers::TrimRight;

std::string EmployerLine(const printers::FieldTable& e) {
    // Field 9 "1" gives the "Societa'" wording; any other value, blank included, gives "Ditta".
    return std::string(e[9] == "1" ? "la  Societa' " : "la  Ditta ") + TrimRight(e[7]) +
           " - Cod.Fiscale " + e[8];
}

std::string ActivityLine(const printers::FieldTable& e) {
    // There is no blank before "(": a trimmed field 14 of "RM" after field 13 "ROMA" prints
    // "ROMA(RM)".
    return "esercente " + TrimRight(e[15]) + " in " + TrimRight(e[12]) + " " + TrimRight(e[13]) +
           "(" + TrimRight(e[14]) + ")";
}

void DrawEmployee(printers::FormCanvas& canvas, const std::string& templateDrive,
                  const printers::FieldTable& e) {
    // The pair is chosen once, so both pages come from the same year's templates.
    const TemplatePair pair = TemplatesFor(e);

    // The colour set on the first page stays for the second.
    printers::BeginFormPage(canvas, printers::TemplatePath(templateDrive, pair.first));
    canvas.DrawText(3.9f, 4.9f, e[1], 1);
    canvas.DrawText(2.5f, 5.8f, e[4] + "  (" + e[5] + ")", 1);
    canvas.DrawText(10.3f, 5.8f, e[3], 1);
    canvas.DrawText(15.3f, 5.8f, e[2], 1);
    canvas.DrawText(3.1f, 6.7f, EmployerLine(e), 1);
    canvas.DrawText(1.0f, 7.4f, ActivityLine(e), 1);
    canvas.EndPage();

    canvas.BeginPage();
    canvas.ImportPage(printers::TemplatePath(templateDrive, pair.second), 1, 0, 0);
    // dateY is 16.5 on the newer pair and 27.0 on the older one.
    canvas.DrawText(2.1f, pair.dateY, e[6], 1);
    canvas.EndPage();
}

}  // namespace tfr
