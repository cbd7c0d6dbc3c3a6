// noticeforms: prints the privacy notice for each of a company's employees from the office's
// record file.
#include "printers/common/printer_main.h"
#include "printers/privacy/noticeforms.h"

int main() {
    printers::UsePrinterMessages();
    return privacy::RunNotices().exitCode;
}
