#include "ui/form.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <algorithm>

#include "platform/text.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace ui {
namespace {

// Parts of compound controls (the line edit inside an editable combo box or a spin box) receive
// their owner's events forwarded; only the owner reports them.
bool IsControl(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    return w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QComboBox*>(p) &&
           !qobject_cast<const QAbstractSpinBox*>(p);
}

// Window activation and popups move Qt's focus without the form doing anything.
bool IsFormFocusMove(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

int AsciiOf(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Backspace: return kKeyBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 0;
        default: break;
    }
    const QString text = e->text();
    if (text.isEmpty()) return 0;
    const std::string ansi = ToAnsi(text.left(1));
    return ansi.empty() ? 0 : static_cast<unsigned char>(ansi[0]);
}

// Whether Tab stops at a control: shown, enabled, taking the focus by Tab, and of a group of
// option buttons only the chosen one (the first when none is chosen). Qt moves the Tab bit of a
// group's focus policy to the option that last had the focus, and leaves it there when the form
// chooses another: the group's rule here decides instead.
bool IsTabStop(const QWidget* w) {
    if (!w->isVisible() || !w->isEnabled()) return false;
    const auto* option = qobject_cast<const QRadioButton*>(w);
    if (!option || !option->autoExclusive()) return (w->focusPolicy() & Qt::TabFocus) != 0;
    if (w->focusPolicy() == Qt::NoFocus) return false;
    if (option->isChecked()) return true;
    const QRadioButton* first = nullptr;
    for (const QRadioButton* sibling : option->parentWidget()->findChildren<QRadioButton*>(
             Qt::FindDirectChildrenOnly)) {
        if (!sibling->autoExclusive()) continue;
        if (sibling->isChecked()) return false;
        if (!first && sibling->isVisible()) first = sibling;
    }
    return first == option;
}

// The controls in reading order: rows from the top, each row from the left. A control belongs to
// the row of the first control above it whose height its middle falls within.
std::vector<QWidget*> ReadingOrder(QWidget* form, std::vector<QWidget*> controls) {
    struct Placed {
        QWidget* w;
        QRect r;
    };
    std::vector<Placed> placed;
    for (QWidget* w : controls)
        placed.push_back({w, QRect(w->mapTo(form, QPoint(0, 0)), w->size())});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.r.center().y() < b.r.center().y();
    });
    std::vector<QWidget*> order;
    for (std::size_t i = 0; i < placed.size();) {
        std::size_t end = i + 1;
        while (end < placed.size() && placed[end].r.center().y() <= placed[i].r.bottom()) ++end;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(i),
                         placed.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Placed& a, const Placed& b) { return a.r.x() < b.r.x(); });
        for (std::size_t k = i; k < end; ++k) order.push_back(placed[k].w);
        i = end;
    }
    return order;
}

}  // namespace

// Every form is a fixed dialog: a title, the close box, no maximise button.
Form::Form(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {}

Form::~Form() {
    if (loop_) loop_->quit();
}

void Form::PrepareShow() {
    if (!loaded_) {
        loaded_ = true;
        OnLoad();
    }
    WatchControls();
    if (!placed_) {
        placed_ = true;
        // The size follows the layout and nothing else: the operator cannot resize or maximise.
        if (layout())
            layout()->setSizeConstraint(QLayout::SetFixedSize);
        else
            setFixedSize(sizeHint().expandedTo(size()));
        adjustSize();
        QRect area;
        if (parentWidget() && parentWidget()->isVisible())
            area = parentWidget()->window()->frameGeometry();
        else if (QScreen* s = screen())
            area = s->availableGeometry();
        if (area.isValid()) move(area.center() - rect().center());
    }
}

void Form::ShowModal() {
    if (unloaded_ || loop_) return;
    QWidget* active = QApplication::activeWindow();
    const QPointer<QWidget> under = active ? active : QApplication::activeModalWidget();
    PrepareShow();
    // A form may unload itself as it loads (a read that failed): nothing is shown then.
    if (unloaded_) return;
    setWindowModality(Qt::ApplicationModal);
    opening_ = true;
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    QPointer<Form> self(this);
    loop.exec(QEventLoop::DialogExec);
    if (self) {
        loop_ = nullptr;
        setWindowModality(Qt::NonModal);
    }
    // The window the form was shown over has the keyboard again: some window managers leave it
    // nowhere when a window closes.
    if (under && under != self && under->isVisible() && !(self && self->isVisible()))
        under->activateWindow();
}

void Form::ShowModeless() {
    if (unloaded_) return;
    PrepareShow();
    if (unloaded_) return;
    opening_ = !isVisible();
    show();
    raise();
    activateWindow();
}

void Form::Hide() {
    opening_ = false;
    hide();
    if (loop_) loop_->quit();
}

void Form::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    OnUnload();
    Hide();
    deleteLater();
}

void Form::SetFocusTo(QWidget* control) {
    if (!control) return;
    QWidget* before = focusWidget();
    control->setFocus(Qt::OtherFocusReason);
    if (control->hasFocus()) return;
    // The window is not active: Qt delivers the focus with the activation, which fires nothing
    // by itself. The move is the form's own, so its events fire when the focus arrives.
    if (!pendingFocus_) pendingLost_ = before != control ? before : nullptr;
    pendingFocus_ = control;
}

void Form::Watch(QWidget* control) {
    if (control) control->installEventFilter(this);
}

void Form::WatchControls() {
    for (QWidget* w : findChildren<QWidget*>()) {
        // Enter and Esc are the form's keys: no button presses on Enter behind its back.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
        if (IsControl(w)) Watch(w);
    }
}

void Form::closeEvent(QCloseEvent* event) {
    // The form decides what its close box means; deletion is left to the event loop.
    event->ignore();
    if (!unloaded_) OnCloseBox();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Keys that no control took end here: nothing closes on Esc or presses on Enter.
    event->accept();
}

std::vector<QWidget*> Form::TabOrder() {
    std::vector<QWidget*> stops;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->window() == this && IsControl(w) && IsTabStop(w)) stops.push_back(w);
    return ReadingOrder(this, std::move(stops));
}

bool Form::MoveByTab(QWidget* control, bool forward) {
    const std::vector<QWidget*> order = TabOrder();
    if (order.empty()) return false;
    auto at = std::find(order.begin(), order.end(), control);
    std::size_t next = 0;
    if (at == order.end())
        next = forward ? 0 : order.size() - 1;
    else if (forward)
        next = (static_cast<std::size_t>(at - order.begin()) + 1) % order.size();
    else
        next = (static_cast<std::size_t>(at - order.begin()) + order.size() - 1) % order.size();
    order[next]->setFocus(Qt::TabFocusReason);
    return true;
}

bool Form::HandleKey(QWidget* control, QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        const bool forward =
            event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        return MoveByTab(control, forward);
    }
    if (int code = KeyCodeOf(event->key())) {
        OnKeyDown(control, code, ShiftOf(event->modifiers()));
        if (code == 0) return true;
        // A push button's arrow keys step to its neighbours as Tab does; left alone, Qt would
        // take them in the order the controls were made. Check boxes and option buttons keep
        // Qt's moves, within their columns and groups.
        const bool arrow =
            code == kKeyLeft || code == kKeyUp || code == kKeyRight || code == kKeyDown;
        if (auto* b = qobject_cast<QPushButton*>(control);
            arrow && b && !b->autoExclusive() && !b->group() &&
            !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return MoveByTab(control, code == kKeyRight || code == kKeyDown);
    }
    const int original = AsciiOf(event);
    if (original == 0) return false;
    int ascii = original;
    OnKeyPress(control, ascii);
    if (ascii == 0) return true;
    if (ascii == original) return false;
    // Type the character the handler asked for instead.
    const QString text = FromAnsi(std::string(1, static_cast<char>(ascii)));
    QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, event->modifiers() & ~Qt::ShiftModifier,
                       text);
    replaying_ = true;
    QCoreApplication::sendEvent(control, &replaced);
    replaying_ = false;
    return true;
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || replaying_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn: {
            const bool opening = opening_;
            opening_ = false;
            clickedInto_ = nullptr;
            QPointer<QWidget> before = lastFocus_;
            lastFocus_ = control;
            const QPointer<QWidget> clicked = clickedInactive_;
            clickedInactive_ = nullptr;
            // A click into a window that was not active: the focus arrives with the activation,
            // after the press, but it is the click's own move.
            if (control == clicked &&
                static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
                pendingFocus_ = nullptr;
                pendingLost_ = nullptr;
                if (before && before != control && IsControl(before)) OnLostFocus(before);
                OnGotFocus(control);
                break;
            }
            if (pendingFocus_) {
                const bool pending = control == pendingFocus_;
                QPointer<QWidget> lost = pendingLost_;
                pendingFocus_ = nullptr;
                pendingLost_ = nullptr;
                if (pending) {
                    if (lost && lost != control && IsControl(lost)) OnLostFocus(lost);
                    OnGotFocus(control);
                    break;
                }
            }
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The control that has the focus when the form opens gets it as the form's own move.
            if (!opening && !IsFormFocusMove(static_cast<QFocusEvent*>(event))) break;
            QPointer<QWidget> self(control);
            openingFocus_ = opening;
            OnGotFocus(control);
            openingFocus_ = false;
            // The press that gave the focus would put the cursor where it clicked and drop the
            // selection the got-focus event made.
            if (self && reason == Qt::MouseFocusReason)
                if (auto* box = qobject_cast<QLineEdit*>(control); box && box->hasSelectedText())
                    clickedInto_ = control;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!isActiveWindow() && control != lastFocus_ &&
                (control->focusPolicy() & Qt::ClickFocus))
                clickedInactive_ = control;
            if (control == clickedInto_) {
                clickedInto_ = nullptr;
                if (event->type() == QEvent::MouseButtonPress) return true;
            }
            break;
        case QEvent::FocusOut:
            if (IsFormFocusMove(static_cast<QFocusEvent*>(event))) OnLostFocus(control);
            break;
        case QEvent::KeyPress:
            if (HandleKey(control, static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::ShortcutOverride: {
            // Esc and Enter go to the form's key events, never to a shortcut.
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return ||
                k->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void SelectAll(QWidget* control) {
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->selectAll();
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->lineEdit()) c->lineEdit()->selectAll();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        t->selectAll();
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->selectAll();
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(control)) {
        s->selectAll();
    }
}

int WidthFor(const QLineEdit* box, const QString& text) {
    // A line edit's size hint is 17 x-widths and its frame and margins.
    const QFontMetrics metrics(box->font());
    const int frame = box->sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
    return metrics.horizontalAdvance(text) + frame;
}

namespace {

// The status bar draws its message inside a few pixels of margin on each side.
constexpr int kStatusMargin = 16;

}  // namespace

void FitStatusBar(QStatusBar* bar, const std::vector<std::string>& ansiTexts) {
    const QFontMetrics metrics(bar->font());
    int width = bar->minimumWidth();
    for (const std::string& text : ansiTexts)
        width = std::max(width, metrics.horizontalAdvance(FromAnsi(text)) + kStatusMargin);
    bar->setMinimumWidth(width);
}

bool ShowsWhole(const QStatusBar* bar) {
    const QFontMetrics metrics(bar->font());
    return metrics.horizontalAdvance(bar->currentMessage()) + kStatusMargin <= bar->width();
}

}  // namespace ui
