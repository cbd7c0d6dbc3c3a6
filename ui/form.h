// The base of the shell's forms: a window whose controls report got-focus, lost-focus, key-down
// and key-press events with the old key codes, and which is shown modally or not, hidden (keeping
// its state for the next showing) or unloaded (the next showing starts afresh).
//
// Focus events fire for the form's own focus moves (Tab, clicks, Enter and Up handled by the form,
// SetFocusTo) and for the control that has the focus when the form is shown, but not for window
// activation or popups otherwise, so a message box that opens or closes fires nothing; a click
// that activates the window counts as a click. A SetFocusTo made while the window is not active
// (right after a message box) fires its events when the focus arrives, whatever activation
// brings it. Keys never act behind the form's back: Enter presses no default button and Esc
// closes nothing; both reach OnKeyDown and OnKeyPress like any other key.
//
// Tab follows the reading order of the shown and enabled controls as they stand at each press:
// top to bottom, and left to right within a row; so do the arrow keys on a push button (Right
// and Down forward, Left and Up back), unless the form takes them. A click that gives a text box
// the focus keeps the selection its got-focus event made, so typing replaces the text as it does
// after Tab or Enter.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QLineEdit;
class QStatusBar;

namespace ui {

class Form : public QWidget {
  public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // Shows the form and returns when it is hidden or unloaded; other windows take no input
    // meanwhile. The window that was active then is activated again.
    void ShowModal();
    // Shows the form and returns at once.
    void ShowModeless();
    // Hides the form; it keeps its state. Ends a modal showing.
    void Hide();
    // Hides the form, calls OnUnload and deletes it when control returns to the event loop. Ends
    // a modal showing.
    void Unload();
    bool IsUnloaded() const { return unloaded_; }
    bool IsShownModal() const { return loop_ != nullptr; }

    // Moves the focus as the form's own code does: got- and lost-focus fire.
    void SetFocusTo(QWidget* control);
    // Makes a control report its events (controls present at the first showing are watched by
    // then; call this for controls made later).
    void Watch(QWidget* control);

  protected:
    // Once, before the first showing; a form that unloads itself here is not shown.
    virtual void OnLoad() {}
    // When the form is unloaded.
    virtual void OnUnload() {}
    // The window's close button. It unloads the form unless the form gives it the meaning of
    // its own cancel or exit command (a login must not count a closed window as a login).
    virtual void OnCloseBox() { Unload(); }
    virtual void OnGotFocus(QWidget* /*control*/) {}
    // Whether the got-focus event running is the one of the control focused as the form opens.
    bool OpeningFocus() const { return openingFocus_; }
    virtual void OnLostFocus(QWidget* /*control*/) {}
    // keyCode is the old key code (see keys.h), shift the shift bits. Setting keyCode to 0 drops
    // the key: the control never sees it and no key-press follows.
    virtual void OnKeyDown(QWidget* /*control*/, int& /*keyCode*/, int /*shift*/) {}
    // keyAscii is the character's ANSI code (13 for Enter, 27 for Esc, 8 for Backspace). Setting
    // it to 0 cancels the key; setting another code types that character instead.
    virtual void OnKeyPress(QWidget* /*control*/, int& /*keyAscii*/) {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void PrepareShow();
    void WatchControls();
    // The controls that Tab reaches, in reading order.
    std::vector<QWidget*> TabOrder();
    bool MoveByTab(QWidget* control, bool forward);
    bool HandleKey(QWidget* control, QKeyEvent* event);

    bool loaded_ = false;
    bool unloaded_ = false;
    bool placed_ = false;
    bool replaying_ = false;
    // Set by each showing until the first control takes the focus: that control's got-focus
    // event fires however the focus reached it.
    bool opening_ = false;
    bool openingFocus_ = false;
    QEventLoop* loop_ = nullptr;
    // A SetFocusTo that is still waiting for the window's activation, and the control it moved
    // the focus from.
    QPointer<QWidget> pendingFocus_;
    QPointer<QWidget> pendingLost_;
    // The control that a mouse press has just given the focus, until that press arrives.
    QPointer<QWidget> clickedInto_;
    // The control that last got the focus, and one pressed while the window was not active,
    // whose focus comes with the activation.
    QPointer<QWidget> lastFocus_;
    QPointer<QWidget> clickedInactive_;
};

// Selects the whole text of a line edit, editable combo box or text box.
void SelectAll(QWidget* control);

// The width at which a line edit shows the text whole.
int WidthFor(const QLineEdit* box, const QString& text);
// Widens a status bar (and so its form) to show each of the texts whole.
void FitStatusBar(QStatusBar* bar, const std::vector<std::string>& ansiTexts);
// Whether the status bar shows its current message whole.
bool ShowsWhole(const QStatusBar* bar);

// A form that is made when it is first shown and again after it was unloaded; hiding keeps it.
template <class F>
class FormInstance {
  public:
    using Factory = std::function<F*()>;
    explicit FormInstance(Factory make) : make_(std::move(make)) {}
    F& Get() {
        if (!form_ || form_->IsUnloaded()) form_ = make_();
        return *form_;
    }
    // The form when it exists and is not unloaded.
    F* Existing() const { return form_ && !form_->IsUnloaded() ? form_.data() : nullptr; }

  private:
    Factory make_;
    QPointer<F> form_;
};

}  // namespace ui
