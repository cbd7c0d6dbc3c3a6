// printerbox: shows one box for a printer, which has no window of its own (a failure line, in a
// session that asks for boxes: platform/failure_boxes.h), with the desktop's boxes, and exits
// with the code of the answer.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure_boxes.h"
#include "ui/message_boxes.h"

namespace {

// Qt's warnings (no runtime folder set, say) would stand among the printer's own lines on the
// standard error they share; only what keeps the box from showing is worth a line there: the
// failures, and the platform's warnings that come before them ("could not connect to display").
void FailuresOnly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    if (type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && platform))
        std::fprintf(stderr, "printerbox: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<platform::MessageBox> box =
        platform::BoxFromArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!box) {
        std::fputs("printerbox: argomenti: <stile> <titolo> <testo>\n", stderr);
        return 64;
    }
    qInstallMessageHandler(FailuresOnly);
    // Qt takes options such as -style from its arguments; a box's title or text is none of them.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ui::UseQtMessages();
    return platform::MsgBox(box->text, box->style, box->title);
}
