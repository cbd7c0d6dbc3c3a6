/*
 * Helpers for boxes that hold decimal numbers. FilterDecimalKey acts on each typed key. Before a
 * save, CommasToPoints cleans pasted text and IsDecimalNumber checks it. NotANumberText builds the
 * refusal when that check fails.
 */
#include "tables/decimal_box.h"

#include <QLineEdit>

#include "tables/layout.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"

namespace tables {

void FilterDecimalKey(int& keyAscii) {
    constexpr int kDelete = 127;  // the Delete key's code, which types nothing
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.' || keyAscii == ui::kKeyBack ||
        keyAscii == kDelete)
        return;
    if (keyAscii == ',') {
        keyAscii = '.';
        return;
    }
    // Codes below 32 pass untouched, such as Enter (13), Ctrl+C (3) and Ctrl+V (22).
    if (keyAscii < 32) return;
    keyAscii = 0;
    ui::Beep();
}

void CommasToPoints(QLineEdit* box) {
    QString text = box->text();
    if (!text.contains(QLatin1Char(','))) return;
    // setText moves the cursor to the end. A comma and a point are one character each, so the old
    // position is still right.
    const int cursor = box->cursorPosition();
    box->setText(text.replace(QLatin1Char(','), QLatin1Char('.')));
    box->setCursorPosition(cursor);
}

bool IsDecimalNumber(std::string_view text) {
    bool digit = false, point = false;
    for (char c : Trim(text)) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Blank text passes (no digit, no point), as do "12." and ".5". A lone "." fails here, and
    // "1.2.3" fails at its second point.
    return digit || !point;
}

std::string NotANumberText(const std::string& named, std::string_view text,
                           std::string_view example) {
    return named + " non \xE8 un numero: \"" + Trim(text) +
           "\". Indicare cifre con al pi\xF9 un separatore decimale, punto o virgola (per "
           "esempio " +
           std::string(example) + "). Nulla \xE8 stato memorizzato.";
}

}  // namespace tables
