// noticeforms: prints the privacy notice for each of a company's employees from the office's
// record file.
#include "printers/privacy/noticeforms.h"

int main() {
    return privacy::RunNotices().exitCode;
}
