// lulforms: prints the month's payslips of one company from the office's record files.
#include "printers/common/printer_main.h"
#include "printers/lul/lulforms.h"

int main() {
    printers::UsePrinterMessages();
    return lul::RunPayslips().exitCode;
}
