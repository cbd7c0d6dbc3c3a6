// Key codes as the forms compare them: the old virtual-key numbers and shift bits.
#pragma once

#include <Qt>

namespace ui {

enum KeyCode : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,  // both Return and the keypad's Enter
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyMenu = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyF1 = 112,
    kKeyF2 = 113,
    kKeyF9 = 120,
    kKeyF12 = 123,
};

// Shift argument of the key-down event.
enum ShiftBits : int { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };

// The old key code of a Qt key; 0 for keys that have none.
int KeyCodeOf(int qtKey);
int ShiftOf(Qt::KeyboardModifiers modifiers);

}  // namespace ui
