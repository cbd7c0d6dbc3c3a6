/*
 * Routes every message box through one process-wide backend, kept in a function-local static that
 * starts headless; MsgBox builds a MessageBox and hands it to that backend's Show. Backends that
 * cannot ask anyone answer with DefaultAnswer, which turns the style's button set and
 * default-button bits into an answer. The program title comes from the executable's name on first
 * use and can be replaced.
 */
#include "platform/messages.h"

#include <errno.h>

#include <cstdio>

#include "platform/text.h"

namespace platform {
namespace {

std::shared_ptr<MessageBackend>& Backend() {
    static std::shared_ptr<MessageBackend> b = std::make_shared<HeadlessMessages>();
    return b;
}

std::string& Title() {
    static std::string t = Utf8ToAnsi(program_invocation_short_name);
    return t;
}

int NthButton(int buttons, int n) {
    static const int kSets[6][3] = {{kOk, kOk, kOk},         {kOk, kCancel, kCancel},
                                    {kAbort, kRetry, kIgnore}, {kYes, kNo, kCancel},
                                    {kYes, kNo, kNo},          {kRetry, kCancel, kCancel}};
    // An unknown button set answers as OK-only; each row repeats entries so that indexes 1 and 2
    // stay inside it.
    if (buttons < 0 || buttons > 5) buttons = 0;
    return kSets[buttons][n];
}

}  // namespace

int DefaultAnswer(int style) {
    // The third-button bit wins when both are set. Example: kYesNoCancel | kDefaultButton2 is 3 |
    // 256, so n is 1, and set 3 at index 1 gives kNo.
    int n = (style & kDefaultButton3) ? 2 : (style & kDefaultButton2) ? 1 : 0;
    return NthButton(style & 7, n);
}

int HeadlessMessages::Show(const MessageBox& box) {
    // A box without a title of its own carries the program's, so every line says who wrote it.
    const std::string& title = box.title.empty() ? Title() : box.title;
    std::string line = title.empty() ? box.text : title + ": " + box.text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::string out = AnsiToUtf8(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    return DefaultAnswer(box.style);
}

int ScriptedMessages::Show(const MessageBox& box) {
    shown.push_back(box);
    // Queued answers are used in order; once the queue runs dry, each box gets its default.
    if (answers.empty()) return DefaultAnswer(box.style);
    int a = answers.front();
    answers.pop_front();
    return a;
}

std::shared_ptr<MessageBackend> SetMessageBackend(std::shared_ptr<MessageBackend> backend) {
    std::shared_ptr<MessageBackend> old = std::move(Backend());
    // A null backend is replaced by a new headless one, so Backend() never holds null when MsgBox
    // calls Show.
    Backend() = backend ? std::move(backend) : std::make_shared<HeadlessMessages>();
    return old;
}

MessageBackend& CurrentMessageBackend() { return *Backend(); }

int MsgBox(const std::string& text, int style, const std::string& title) {
    return Backend()->Show(MessageBox{text, title, style});
}

void SetProgramTitle(std::string ansiTitle) { Title() = std::move(ansiTitle); }

std::string ProgramTitle() { return Title(); }

}  // namespace platform
