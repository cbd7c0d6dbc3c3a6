// Message boxes on screen. platform::MsgBox asks the backend in use; the shell installs the Qt
// backend, tests install platform::ScriptedMessages, which records text, title and style
// (buttons | icon | default button) and answers from its queue. A box without a title of its own
// shows the program's title (the application name).
#pragma once

#include "platform/messages.h"

namespace ui {

// Shows a QMessageBox with the style's buttons, icon and default button, its text as plain text,
// and answers the old code of the button pressed.
class QtMessages : public platform::MessageBackend {
  public:
    int Show(const platform::MessageBox& box) override;
};

// Installs the Qt backend for platform::MsgBox.
void UseQtMessages();

// The warning beep. Every beep is counted, so tests can tell that one was given.
void Beep();
int BeepCount();

}  // namespace ui
