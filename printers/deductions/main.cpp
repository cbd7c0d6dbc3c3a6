// allowforms: prints the employees' tax-deductions declarations from the office's record file.
#include "printers/common/printer_main.h"
#include "printers/deductions/allowforms.h"

int main() {
    printers::UsePrinterMessages();
    return deductions::RunDeclarations().exitCode;
}
