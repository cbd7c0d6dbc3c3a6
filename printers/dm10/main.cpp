// contribforms: prints a company's monthly DM10 contribution return from the office's record file.
#include "printers/dm10/contribforms.h"

int main() {
    return dm10::RunReturn().exitCode;
}
