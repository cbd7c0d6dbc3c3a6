// Message boxes. Programs ask through MsgBox; a backend shows the box. The printers use the
// headless backend (one line on standard error, never waits), the shell real windows, tests the
// scripted backend, which records each box and answers from a list.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Button sets, icons and default-button bits, combined in the style argument.
enum MsgStyle : int {
    kOkOnly = 0,
    kOkCancel = 1,
    kAbortRetryIgnore = 2,
    kYesNoCancel = 3,
    kYesNo = 4,
    kRetryCancel = 5,
    kCritical = 16,
    kQuestion = 32,
    kExclamation = 48,
    kInformation = 64,
    kDefaultButton2 = 256,
    kDefaultButton3 = 512,
};

// Answers.
enum MsgAnswer : int { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageBox {
    std::string text;   // ANSI code page
    std::string title;  // ANSI code page
    int style = 0;
    int buttons() const { return style & 7; }
    int icon() const { return style & 0x70; }
};

// The answer a box gets when nobody can click: its default button.
int DefaultAnswer(int style);

class MessageBackend {
public:
    virtual ~MessageBackend() = default;
    virtual int Show(const MessageBox& box) = 0;
};

// Writes "title: text" as one UTF-8 line to standard error (line breaks inside the text become
// blanks; a box without a title carries ProgramTitle()) and answers the default button.
class HeadlessMessages : public MessageBackend {
public:
    int Show(const MessageBox& box) override;
};

// Records every box; answers from the queue, then with the default button.
class ScriptedMessages : public MessageBackend {
public:
    int Show(const MessageBox& box) override;
    std::vector<MessageBox> shown;
    std::deque<int> answers;
};

// The backend in use (headless until one is set). Setting one answers the one it replaces.
std::shared_ptr<MessageBackend> SetMessageBackend(std::shared_ptr<MessageBackend> backend);
MessageBackend& CurrentMessageBackend();

// Shows a box. An empty title stands for the program's title, which the backend shows.
int MsgBox(const std::string& ansiText, int style = kOkOnly, const std::string& ansiTitle = {});

// The program's title (ANSI): the executable's name until a program sets its own.
void SetProgramTitle(std::string ansiTitle);
std::string ProgramTitle();

}  // namespace platform
