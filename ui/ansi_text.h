// Texts cross between the ANSI code page 1252 of the record files and Qt's QString only here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

QString FromAnsi(std::string_view ansi);
// Characters that code page 1252 cannot hold become "?".
std::string ToAnsi(const QString& text);

// The text of a label, line edit, combo box, button or text box, in ANSI; SetText puts one
// there. Labels are always plain text: the suite's texts hold "<F9>" and "&".
std::string TextOf(const QWidget* control);
void SetText(QWidget* control, std::string_view ansi);

}  // namespace ui
