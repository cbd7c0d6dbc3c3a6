// lulforms: prints the month's payslips of one company from the office's record files.
#include "printers/lul/lulforms.h"

int main() {
    return lul::RunPayslips().exitCode;
}
