#include "ui/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <vector>

#include "ui/ansi_text.h"

namespace ui {
namespace {

std::atomic<int> beeps{0};

struct Button {
    QMessageBox::StandardButton standard;
    int answer;
};

std::vector<Button> ButtonsOf(int style) {
    using B = QMessageBox;
    switch (style & 7) {
        case platform::kOkCancel:
            return {{B::Ok, platform::kOk}, {B::Cancel, platform::kCancel}};
        case platform::kAbortRetryIgnore:
            return {{B::Abort, platform::kAbort},
                    {B::Retry, platform::kRetry},
                    {B::Ignore, platform::kIgnore}};
        case platform::kYesNoCancel:
            return {{B::Yes, platform::kYes}, {B::No, platform::kNo}, {B::Cancel, platform::kCancel}};
        case platform::kYesNo:
            return {{B::Yes, platform::kYes}, {B::No, platform::kNo}};
        case platform::kRetryCancel:
            return {{B::Retry, platform::kRetry}, {B::Cancel, platform::kCancel}};
        default:
            return {{B::Ok, platform::kOk}};
    }
}

// The captions of an Italian desktop, whatever language Qt itself was built for.
QString CaptionOf(int answer) {
    switch (answer) {
        case platform::kOk: return QStringLiteral("OK");
        case platform::kCancel: return QStringLiteral("Annulla");
        case platform::kAbort: return QStringLiteral("Interrompi");
        case platform::kRetry: return QStringLiteral("Riprova");
        case platform::kIgnore: return QStringLiteral("Ignora");
        case platform::kYes: return QStringLiteral("S\u00ec");
        case platform::kNo: return QStringLiteral("No");
        default: return {};
    }
}

QMessageBox::Icon IconOf(int style) {
    switch (style & 0x70) {
        case platform::kCritical: return QMessageBox::Critical;
        case platform::kQuestion: return QMessageBox::Question;
        case platform::kExclamation: return QMessageBox::Warning;
        case platform::kInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtMessages::Show(const platform::MessageBox& box) {
    QMessageBox mb(QApplication::activeWindow());
    mb.setTextFormat(Qt::PlainText);
    mb.setText(FromAnsi(box.text));
    mb.setWindowTitle(box.title.empty() ? QCoreApplication::applicationName()
                                        : FromAnsi(box.title));
    mb.setIcon(IconOf(box.style));
    const auto buttons = ButtonsOf(box.style);
    std::vector<QPushButton*> made;
    for (const Button& b : buttons) {
        made.push_back(mb.addButton(b.standard));
        made.back()->setText(CaptionOf(b.answer));
    }
    const int def = (box.style & platform::kDefaultButton3)   ? 2
                    : (box.style & platform::kDefaultButton2) ? 1
                                                              : 0;
    mb.setDefaultButton(made[static_cast<std::size_t>(def) < made.size() ? def : 0]);
    mb.exec();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (mb.clickedButton() == made[i]) return buttons[i].answer;
    // Closed without a button (Esc or the window's close box): the escape answer.
    for (const Button& b : buttons)
        if (b.answer == platform::kCancel) return platform::kCancel;
    return buttons.size() == 1 ? buttons[0].answer : platform::DefaultAnswer(box.style);
}

void UseQtMessages() { platform::SetMessageBackend(std::make_shared<QtMessages>()); }

void Beep() {
    ++beeps;
    if (qApp) QApplication::beep();
}

int BeepCount() { return beeps.load(); }

}  // namespace ui
