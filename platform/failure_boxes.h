// Boxes for the programs without a window of their own (the printers). Their failures are lines
// on standard error, which nobody reads in a graphical session unless it is a terminal: there each
// line is also shown in a box. A separate program draws the box, so that a run without a failure
// never loads a window toolkit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace platform {

// The setting (and, overriding it, the environment variable) that chooses how a windowless
// program tells its failures: "auto", the default, shows each line in a box too where the
// session has a display and standard error is no terminal; "lines" writes lines only, for a
// program or script that reads them itself.
inline constexpr const char* kPrinterMessagesKey = "printer_messages";
inline constexpr const char* kPrinterMessagesVariable = "QORM_PRINTER_MESSAGES";

// What a windowless program knows of where it runs.
struct Session {
    std::string setting;    // printer_messages as set; empty when unset
    bool display = false;   // DISPLAY or WAYLAND_DISPLAY names a display
    bool terminal = false;  // standard error is a terminal
};

// This process's session: the settings, the environment and standard error.
Session CurrentSession();

struct BoxChoice {
    bool boxes = false;
    // A line to write once: the setting holds a value that is not understood, which counts as
    // "lines" (a script that asked for lines with a typing error must never wait on a box).
    std::string problem;  // ANSI
};
BoxChoice ChooseBoxes(const Session& session);

// Writes each box as a line through `lines`, then shows it through `boxes`, and answers what the
// box answered: the line comes first, and whatever follows the box waits for it.
class LinesAndBoxes : public MessageBackend {
  public:
    LinesAndBoxes(std::shared_ptr<MessageBackend> lines, std::shared_ptr<MessageBackend> boxes)
        : lines_(std::move(lines)), boxes_(std::move(boxes)) {}
    int Show(const MessageBox& box) override;

  private:
    std::shared_ptr<MessageBackend> lines_;
    std::shared_ptr<MessageBackend> boxes_;
};

// Shows each box by running `program` with BoxArguments and waiting for it; its exit status is the
// answer. A box without a title gets the program's title (ProgramTitle). The box program is ended
// with this process. One that cannot be started, or that ends without an answer, gets one line
// saying so, is not run again, and the box answers its default button.
class BoxProgram : public MessageBackend {
  public:
    explicit BoxProgram(std::string program) : program_(std::move(program)) {}
    int Show(const MessageBox& box) override;

  private:
    void GiveUp(const std::string& why);

    std::string program_;  // a local path
    bool unusable_ = false;
};

// The longest text a box program is given (a program's argument is at most 128 KiB); a longer
// one is cut, its line keeps it whole.
inline constexpr std::size_t kMaxBoxText = 1 << 16;

// A box as the box program's arguments: its style, its title and its text (ANSI; a NUL, which no
// argument can hold, becomes a blank).
std::vector<std::string> BoxArguments(const MessageBox& box);
// The box a box program was given; nothing when the arguments are not three, or the style is not
// a decimal number of at most 65535.
std::optional<MessageBox> BoxFromArguments(const std::vector<std::string>& arguments);

// The message backend of a windowless program: lines on standard error, and each also as a box
// shown by boxProgram where ChooseBoxes says so for this session.
std::shared_ptr<MessageBackend> WindowlessMessages(const std::string& boxProgram);

}  // namespace platform
