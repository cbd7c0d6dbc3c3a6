// severforms: prints the employees' severance-pay (TFR) forms from the office's record file.
#include "printers/common/printer_main.h"
#include "printers/tfr/severforms.h"

int main() {
    printers::UsePrinterMessages();
    return tfr::RunSeverance().exitCode;
}
