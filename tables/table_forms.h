// The reference-table forms of the desktop's "Archivi" menu, each a record browser: banks
// ("banche"), concessions ("concessioni"), INPS and INAIL offices ("sedinps", "sedinail") and the
// family-allowance tables ("assegnifam").
//
// F2 in a comune box opens the form registered as "cercacomune": it takes the search text from
// Session::checks.ComuneSearch and leaves the chosen comune in checks.ComuneName, ComuneProvince
// and ComuneCap (an empty name when nothing was chosen, and the form's boxes stay as they were).
#pragma once

#include "tables/record_browser.h"

namespace shell {
class FormRegistry;
}

namespace tables {

BrowserSpec BanksSpec();
BrowserSpec ConcessionsSpec();
BrowserSpec InpsOfficesSpec();
BrowserSpec InailOfficesSpec();
BrowserSpec AllowanceTablesSpec();

// Registers the forms above under their names, and "fortelem", "Frmcomuni", "cercacomune" and
// "conversione"; each opens modally and keeps its state between
// openings while hidden (Esc), and starts afresh after it was unloaded.
void RegisterTableForms(shell::FormRegistry& forms);

}  // namespace tables
