/*
 * Draws one employee's two-page privacy notice. The first page opens through BeginFormPage on
 * infop1.pdf; the second imports page 1 of infop2.pdf onto a fresh page. The four employee lines
 * are built once and drawn on both pages, and the header fields supply the company's identity.
 * Each page is closed with EndPage before the next one begins.
 */
#include "printers/privacy/notice_pages.h"

#include "printers/common/printer_run.h"
#include "printers/privacy/notice_records.h"

namespace privacy {

using printers::TrimRight;

namespace {

// The base lines of the employee's four lines on each page.
constexpr float kFirstPageLines[4] = {3.9f, 4.3f, 4.7f, 5.1f};
// Both sets of base lines step by 0.4 cm, so the four lines keep the same spacing on each page.
constexpr float kSecondPageLines[4] = {5.9f, 6.3f, 6.7f, 7.1f};

}  // namespace

void DrawNotice(printers::FormCanvas& canvas, const std::string& templateDrive,
                const printers::FieldTable& h, const printers::FieldTable& e) {
    // The lines are built once, so both pages print identical text.
    const std::string lines[4] = {NameLine(e), BirthLine(e), ResidenceLine(e), TownLine(e)};

    // The colour set on the first page stays for the second.
    printers::BeginFormPage(canvas, printers::TemplatePath(templateDrive, "infop1.pdf"));
    for (int i = 0; i < 4; ++i) canvas.DrawText(10.1f, kFirstPageLines[i], lines[i], 1);
    canvas.DrawText(5.0f, 24.0f, h[12], 1);
    canvas.DrawText(1.6f, 24.5f, "PER L'AZIENDA " + TrimRight(h[2]) + " " + h[3], 1);
    canvas.DrawText(1.6f, 24.9f, "ESERCENTE " + h[7], 1);
    canvas.DrawText(1.6f, 25.3f, "IN " + TrimRight(h[5]) + " " + TrimRight(h[6]), 1);
    canvas.DrawText(1.6f, 26.1f, h[8], 1);
    canvas.DrawText(7.5f, 26.1f, h[14], 1);
    canvas.EndPage();

    canvas.BeginPage();
    // Page 1 of the template is placed at offset 0,0 as the second page's background.
    canvas.ImportPage(printers::TemplatePath(templateDrive, "infop2.pdf"), 1, 0, 0);
    static constexpr printers::TextSpot kCompany[] = {
        {11.9f, 2.9f, 2}, {11.9f, 3.3f, 7}, {11.9f, 3.7f, 5}, {11.9f, 4.1f, 6}};
    printers::DrawFields(canvas, kCompany, h);
    for (int i = 0; i < 4; ++i) canvas.DrawText(2.1f, kSecondPageLines[i], lines[i], 1);
    // Fields 8 and 14 repeat the first page's closing line, here at y 15.2.
    canvas.DrawText(1.6f, 15.2f, h[8], 1);
    canvas.DrawText(7.5f, 15.2f, h[14], 1);
    canvas.EndPage();
}

}  // namespace privacy
