// contribforms: prints a company's monthly DM10 contribution return from the office's record file.
#include "printers/common/printer_main.h"
#include "printers/dm10/contribforms.h"

int main() {
    printers::UsePrinterMessages();
    return dm10::RunReturn().exitCode;
}
