/*
 * Translates Qt key values into the old key codes, and Qt modifier flags into the shift bits that
 * the forms compare.
 */
#include "ui/keys.h"

namespace ui {

int KeyCodeOf(int k) {
    // Letters, digits and F-keys map by their offset from the first key of their run, e.g.
    // Qt::Key_C gives 'A' + 2.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace: return kKeyBack;
        case Qt::Key_Tab:
        // Shift+Tab arrives as Backtab and still gets Tab's code; the Shift shows only in the
        // shift bits.
        case Qt::Key_Backtab: return kKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        case Qt::Key_Shift: return kKeyShift;
        case Qt::Key_Control: return kKeyControl;
        case Qt::Key_Alt: return kKeyMenu;
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Space: return kKeySpace;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_End: return kKeyEnd;
        case Qt::Key_Home: return kKeyHome;
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_Down: return kKeyDown;
        case Qt::Key_Insert: return kKeyInsert;
        case Qt::Key_Delete: return kKeyDelete;
        default: return 0;
    }
}

int ShiftOf(Qt::KeyboardModifiers m) {
    // Each modifier sets its own bit, so Shift with Ctrl gives 1 | 2 = 3, while Meta adds nothing.
    return (m & Qt::ShiftModifier ? kShiftMask : 0) | (m & Qt::ControlModifier ? kCtrlMask : 0) |
           (m & Qt::AltModifier ? kAltMask : 0);
}

}  // namespace ui
