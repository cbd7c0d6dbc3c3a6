#include "ui/message_boxes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/error.h"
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

// The failure number of a numbered message's first line ("Errore tipo  53 ...",
// "Errore di lettura tipo  62 ...", "Errore di scrittura tipo  61 ..."); false for other texts.
bool FailureNumber(const std::string& text, int& number) {
    static const char* const kStarts[] = {"Errore tipo ", "Errore di lettura tipo ",
                                          "Errore di scrittura tipo "};
    for (const char* start : kStarts) {
        const std::string s = start;
        if (text.compare(0, s.size(), s) != 0) continue;
        std::size_t at = s.size();
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = at;
        if (end < text.size() && text[end] == '-') ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == at || (end == at + 1 && text[at] == '-')) return false;
        number = std::atoi(text.substr(at, end - at).c_str());
        return true;
    }
    return false;
}

// The width Qt gives a box's text before it wraps it: half the screen, at most 500 pixels.
int TextWidth(const QRect& screen) {
    return std::min(screen.width() / 2, 500);
}

// Where a long text parts: after its first paragraph (a blank line), else after its first line;
// -1 for a text of one line.
qsizetype SummaryEnd(const QString& text) {
    const qsizetype paragraph = text.indexOf(QStringLiteral("\n\n"));
    return paragraph >= 0 ? paragraph : text.indexOf(QLatin1Char('\n'));
}

// Whether a path such as "c:\wqorm\user.dat" starts at i: a drive letter, its colon and a
// backslash. A word may come right before it ("sequenzialec:\disco.ute" in a sequential file's
// open).
bool PathStartsAt(const QString& text, qsizetype i) {
    const auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    return i + 2 < text.size() && isAsciiLetter(text[i]) && text[i + 1] == QLatin1Char(':') &&
           text[i + 2] == QLatin1Char('\\');
}

// Marks of no width that steer where Qt parts a line: a word joiner forbids a break, a zero-width
// space allows one.
constexpr char16_t kWordJoiner = 0x2060;
constexpr char16_t kZeroWidthSpace = 0x200B;

// The text with the line breaks inside each path steered (a path ends at the first blank). Qt
// parts a line wherever the line-breaking rules allow, and inside a path they allow it after the
// drive's colon and before a "%" or a bracket, but never at a backslash, so a long path could
// neither stay whole nor part where it reads well.
// - A path that fits a line is kept whole: "c:" never ends one line with the rest on the next.
// - A longer path parts only after its backslashes, so each of its lines but the last ends in "\"
//   and reads as a path that goes on; never right after its drive ("c:\" alone reads as that
//   drive's root).
// - A name between two backslashes that is itself longer than a line parts where the line is
//   full.
// A path never holds a line that cannot break and is wider than the box's text, which Qt would
// meet by making the box as wide as the screen or wider.
QString SteeredPaths(const QString& text, const QFontMetricsF& metrics, qreal lineWidth) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    const auto isAt = [](QTextBoundaryFinder& finder, qsizetype at) {
        finder.setPosition(at);
        return finder.isAtBoundary();
    };
    const auto fits = [&](qsizetype from, qsizetype to) {
        return metrics.horizontalAdvance(text.mid(from, to - from)) <= lineWidth;
    };
    QString steered;
    steered.reserve(text.size() + text.size() / 4);
    // A mark to put before text[at], decided when a path starts.
    std::vector<char16_t> marks(static_cast<std::size_t>(text.size()), 0);
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (!PathStartsAt(text, start)) continue;
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const auto mark = [&](qsizetype at, bool breakHere) {
            const bool natural = isAt(lines, at);
            if (breakHere && !natural) marks[static_cast<std::size_t>(at)] = kZeroWidthSpace;
            if (!breakHere && natural) marks[static_cast<std::size_t>(at)] = kWordJoiner;
        };
        if (fits(start, end)) {
            for (qsizetype at = start + 1; at < end; ++at) mark(at, false);
        } else {
            // Pieces that end after a backslash; the first holds the drive, its backslash and
            // the name after it.
            const qsizetype driveEnd = start + 3;
            qsizetype piece = start;
            for (qsizetype at = start + 1; at <= end; ++at) {
                const bool pieceEnds =
                    at == end || (at > driveEnd && text[at - 1] == QLatin1Char('\\') &&
                                  text[at] != QLatin1Char('\\'));
                if (!pieceEnds) continue;
                const bool wide = !fits(piece, at);
                for (qsizetype in = piece + 1; in < at; ++in)
                    mark(in, wide && in > driveEnd && isAt(characters, in));
                if (at < end) mark(at, true);
                piece = at;
            }
        }
        start = end;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char16_t m = marks[static_cast<std::size_t>(i)]) steered += QChar(m);
        steered += text[i];
    }
    return steered;
}

// The width of the box's text lines when the box is as wide as Qt makes a box whose text wraps
// (Qt's own limit: half the screen, at most 500 pixels): its layout placed at that width once,
// before the text is set. The box lays itself out again when it is shown.
int LineWidth(QMessageBox& mb, QLabel& label, const QRect& screen) {
    QLayout* layout = mb.layout();
    if (!layout) return TextWidth(screen);
    layout->activate();
    layout->setGeometry(QRect(0, 0, TextWidth(screen), layout->minimumSize().height()));
    return label.contentsRect().width();
}

// A box taller than its screen would hide its last lines and its buttons. A box taller than
// three quarters of the screen (room for the window manager's title bar and panels) shows its
// first paragraph, and the rest under it in a scrolling detail as high as that room leaves, so
// that the box and its buttons fit and every line can still be read. The text's lines are
// lineWidth wide.
void FitScreen(QMessageBox& mb, const QString& text, const QRect& screen, int lineWidth) {
    const int tallest = screen.height() * 3 / 4;
    auto* grid = qobject_cast<QGridLayout*>(mb.layout());
    auto* label = mb.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* buttons = mb.findChild<QDialogButtonBox*>();
    const qsizetype end = SummaryEnd(text);
    if (!grid || !label || !buttons || end < 0) return;
    const QFontMetrics metrics(label->font());
    const auto heightOf = [&](const QString& t) {
        return metrics.boundingRect(QRect(0, 0, lineWidth, 1 << 20), Qt::TextWordWrap, t).height();
    };
    // Beside the text: the title bar and frame, the margins, the gaps and the buttons.
    const QMargins margins = grid->contentsMargins();
    const int gap = std::max(grid->verticalSpacing(), 6);
    const int around = metrics.height() + 16 + margins.top() + margins.bottom() + 2 * gap +
                       buttons->sizeHint().height();
    if (heightOf(text) + around <= tallest) return;

    const QString summary = text.left(end);
    QString rest = text.mid(end);
    while (rest.startsWith(QLatin1Char('\n'))) rest.remove(0, 1);
    mb.setText(summary);
    auto* detail = new QPlainTextEdit(rest, &mb);
    detail->setObjectName(QStringLiteral("qorm_msgbox_detail"));
    detail->setReadOnly(true);
    detail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // As high as its lines, within what the screen leaves beside the summary.
    const QMargins frame = detail->contentsMargins();
    const int room = tallest - around - heightOf(summary) - gap;
    const int lines = static_cast<int>(rest.count(QLatin1Char('\n'))) + 1;
    const int wanted = lines * metrics.lineSpacing() + frame.top() + frame.bottom() +
                       2 * static_cast<int>(detail->document()->documentMargin()) + 4;
    detail->setFixedHeight(std::max(std::min(wanted, room), 4 * metrics.lineSpacing()));
    detail->setMinimumWidth(TextWidth(screen));
    // Under the text, over the buttons, which move one row down.
    int labelRow = 0, labelColumn = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &rowSpan, &columnSpan);
    int buttonRow = 0, buttonColumn = 0, buttonRowSpan = 0, buttonColumns = 0;
    grid->getItemPosition(grid->indexOf(buttons), &buttonRow, &buttonColumn, &buttonRowSpan,
                          &buttonColumns);
    grid->removeWidget(buttons);
    grid->addWidget(detail, buttonRow, labelColumn, 1, columnSpan);
    grid->addWidget(buttons, buttonRow + 1, buttonColumn, 1, buttonColumns);
}

}  // namespace

std::string FailureExplanation(int number, bool programStart) {
    switch (number) {
        case platform::kErrFileNotFound:
            return programStart ? "Il programma non esiste: controllare il suo percorso."
                                : "Il file o la sua cartella non esiste.";
        case platform::kErrPathNotFound: return "La cartella indicata non esiste.";
        case platform::kErrPermissionDenied:
            return programStart ? "Il programma non pu\xF2 essere avviato: permesso negato."
                                : "Accesso al file negato: il file \xE8 protetto o in uso.";
        case platform::kErrPathFileAccess:
            return programStart ? "Il programma \xE8 in uso o non \xE8 accessibile."
                                : "Il file \xE8 in uso o non \xE8 accessibile.";
        case platform::kErrFileAlreadyOpen: return "Il file \xE8 gi\xE0 aperto.";
        case platform::kErrDiskFull: return "Il disco \xE8 pieno.";
        case platform::kErrFileTooLarge:
            return "Il file supera la dimensione massima che il sistema consente di scrivere; il "
                   "disco non \xE8 pieno.";
        case platform::kErrDeviceIO: return "Errore del disco o della rete durante l'accesso.";
        case platform::kErrInputPastEnd:
            return "Il file \xE8 pi\xF9 corto del previsto: il record richiesto non c'\xE8.";
        case platform::kErrBadRecordNumber: return "Il numero di record non \xE8 valido.";
        case platform::kErrBadRecordLength: return "La lunghezza del record non \xE8 valida.";
        case platform::kErrBadFileName:
            return programStart ? "Il nome del programma non \xE8 valido."
                                : "Il nome del file non \xE8 valido.";
        case platform::kErrBadFileNumber: return "Il file non \xE8 aperto.";
        case platform::kErrBadFileMode:
            return "Il file non consente questa operazione (aperto in sola lettura).";
        case platform::kErrFileExists: return "Il file esiste gi\xE0.";
        case platform::kErrInvalidCall: return "Operazione non consentita.";
        default: return {};
    }
}

int ExplainedFailures::Show(const platform::MessageBox& box) {
    int number = 0;
    // A box that goes on under its numbered line says in its own words what happened: the
    // general words would tell it a second time, or tell another story.
    if (!FailureNumber(box.text, number) || box.text.find('\n') != std::string::npos)
        return inner_->Show(box);
    const bool programStart = box.text.find(" nell'avvio del programma") != std::string::npos;
    const std::string words = FailureExplanation(number, programStart);
    if (words.empty()) return inner_->Show(box);
    platform::MessageBox explained = box;
    explained.text += "\n" + words;
    return inner_->Show(explained);
}

int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The bar's icon and its minimise, maximise and close buttons are each about as wide as the
    // bar is high.
    const int bar = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * bar + 16;
}

int QtMessages::Show(const platform::MessageBox& box) {
    // Right after another box the activation may not have come back yet: the box then stands
    // over the modal form that is open, if any. A window already hidden (a form unloaded a
    // moment ago) is not one to stand over.
    const auto shown = [](QWidget* w) { return w && w->isVisible() ? w : nullptr; };
    QWidget* active = shown(QApplication::activeWindow());
    const QPointer<QWidget> owner = active ? active : shown(QApplication::activeModalWidget());
    // On the heap: a window deleted while its box is open (its form unloaded meanwhile) deletes
    // the box with it, which ends the box as if it had been cancelled.
    const QPointer<QMessageBox> guarded = new QMessageBox(owner);
    QMessageBox& mb = *guarded;
    mb.setTextFormat(Qt::PlainText);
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
    // The paths are steered for the lines that the box's margins and icon leave its text.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    auto* label = mb.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QString text = FromAnsi(box.text);
    if (screen && label) {
        const QRect area = screen->availableGeometry();
        const int lineWidth = LineWidth(mb, *label, area);
        mb.setText(SteeredPaths(text, QFontMetricsF(label->font()), lineWidth));
        FitScreen(mb, mb.text(), area, lineWidth);
    } else {
        mb.setText(text);
    }
    // A short text would make the box narrower than its title; the box sizes itself from its
    // layout, so a spacer across its grid holds it open.
    if (auto* grid = qobject_cast<QGridLayout*>(mb.layout())) {
        grid->addItem(new QSpacerItem(TitleBarWidth(mb.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    mb.exec();
    // The window the box stood over has the keyboard again: some window managers leave it
    // nowhere when a window closes.
    if (owner && owner->isVisible()) owner->activateWindow();
    if (!guarded) {
        // Gone with its window: the answer that changes nothing.
        for (const int answer : {platform::kCancel, platform::kNo, platform::kAbort})
            for (const Button& b : buttons)
                if (b.answer == answer) return answer;
        return buttons[0].answer;
    }
    QAbstractButton* clicked = guarded->clickedButton();
    delete guarded.data();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (clicked == made[i]) return buttons[i].answer;
    // Closed without a button (Esc or the window's close box): the escape answer.
    for (const Button& b : buttons)
        if (b.answer == platform::kCancel) return platform::kCancel;
    return buttons.size() == 1 ? buttons[0].answer : platform::DefaultAnswer(box.style);
}

void UseQtMessages() {
    platform::SetMessageBackend(
        std::make_shared<ExplainedFailures>(std::make_shared<QtMessages>()));
}

void Beep() {
    ++beeps;
    if (qApp) QApplication::beep();
}

int BeepCount() { return beeps.load(); }

}  // namespace ui
