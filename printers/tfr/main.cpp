// severforms: prints the employees' severance-pay (TFR) forms from the office's record file.
#include "printers/tfr/severforms.h"

int main() {
    return tfr::RunSeverance().exitCode;
}
