/*
 * Converts text between the record files' ANSI code page and QString by going through UTF-8 with
 * the platform converters, and reads or writes the visible text of common Qt controls in ANSI.
 * TextOf and SetText test the control's type in the same order and act on the first match; any
 * other widget reads as an empty string and is left unchanged by SetText.
 */
#include "ui/ansi_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/text.h"

namespace ui {

QString FromAnsi(std::string_view ansi) {
    const std::string utf8 = platform::AnsiToUtf8(ansi);
    // The byte count is passed explicitly, so the conversion does not rely on a terminating null
    // in the converted string.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToAnsi(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::Utf8ToAnsi(std::string_view(utf8.constData(), utf8.size()));
}

std::string TextOf(const QWidget* control) {
    if (auto* e = qobject_cast<const QLineEdit*>(control)) return ToAnsi(e->text());
    if (auto* c = qobject_cast<const QComboBox*>(control)) return ToAnsi(c->currentText());
    if (auto* l = qobject_cast<const QLabel*>(control)) return ToAnsi(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return ToAnsi(b->text());
    if (auto* t = qobject_cast<const QPlainTextEdit*>(control)) return ToAnsi(t->toPlainText());
    if (auto* t = qobject_cast<const QTextEdit*>(control)) return ToAnsi(t->toPlainText());
    return {};
}

void SetText(QWidget* control, std::string_view ansi) {
    const QString text = FromAnsi(ansi);
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            // findText gives -1 when no item matches exactly, and setCurrentIndex(-1) leaves the
            // box with no current item, so an unknown text clears the choice instead of keeping
            // the old one.
            int i = c->findText(text, Qt::MatchExactly);
            c->setCurrentIndex(i);
        }
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        // The format is set before the text, so the text is never parsed as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        b->setText(text);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        t->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->setPlainText(text);
    }
}

}  // namespace ui
