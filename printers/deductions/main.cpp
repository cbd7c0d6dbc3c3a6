// allowforms: prints the employees' tax-deductions declarations from the office's record file.
#include "printers/deductions/allowforms.h"

int main() {
    return deductions::RunDeclarations().exitCode;
}
