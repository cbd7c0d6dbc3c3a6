/*
 * Pushes and pops Qt's application-wide override cursor, doing nothing when no QApplication
 * exists.
 */
#include "ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

void BeginWait() {
    // Qt stacks override cursors, so each BeginWait needs one matching EndWait.
    if (qApp) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWait() {
    if (qApp) QApplication::restoreOverrideCursor();
}

}  // namespace ui
