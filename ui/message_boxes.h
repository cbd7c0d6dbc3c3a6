// Message boxes on screen. platform::MsgBox asks the backend in use; the shell installs the Qt
// backend, tests install platform::ScriptedMessages, which records text, title and style
// (buttons | icon | default button) and answers from its queue. A box without a title of its own
// shows the program's title (the application name).
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "platform/messages.h"

namespace ui {

// Shows a QMessageBox with the style's buttons, icon and default button, its text as plain text,
// and answers the old code of the button pressed. A path ("c:\wqorm\user.dat") that fits a line
// of the box stays whole on one line; a longer one wraps after its backslashes, so the box fits
// its screen and shows the path whole. The window that was active gets the keyboard back when
// the box closes.
class QtMessages : public platform::MessageBackend {
  public:
    int Show(const platform::MessageBox& box) override;
};

// Shows every box through another backend, adding under a numbered failure ("Errore tipo  53
// nell'avvio del programma ...", "Errore di lettura tipo  62 ...") a second line that says in
// plain words what happened. Other boxes, and a numbered one that has lines of its own under
// the first, pass unchanged.
class ExplainedFailures : public platform::MessageBackend {
  public:
    explicit ExplainedFailures(std::shared_ptr<platform::MessageBackend> inner)
        : inner_(std::move(inner)) {}
    int Show(const platform::MessageBox& box) override;

  private:
    std::shared_ptr<platform::MessageBackend> inner_;
};

// The plain words for a failure number, for a program start or for a file; empty when there
// are none.
std::string FailureExplanation(int number, bool programStart);

// The width a box needs for its title bar to show the title whole: the title in the bold face
// that title bars use, and room for the bar's icon and buttons.
int TitleBarWidth(const QString& title);

// Installs the Qt backend for platform::MsgBox, with failures explained.
void UseQtMessages();

// The warning beep. Every beep is counted, so tests can tell that one was given.
void Beep();
int BeepCount();

}  // namespace ui
