#include "shell/login_helpers.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/messages.h"
#include "records/users.h"
#include "shell/session.h"
#include "ui/ansi_text.h"
#include "ui/form.h"
#include "ui/keys.h"

namespace shell::login_detail {

void WrongPassword(ui::Form& form, QLineEdit* box) {
    platform::MsgBox("Password non valida. Riprovare.", platform::kOkOnly | platform::kCritical,
                     "Accesso");
    form.SetFocusTo(box);
    ui::SelectAll(box);
}

QLineEdit* PasswordBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kPasswordLength);
    return box;
}

void FillOperatorList(QListWidget* list, const records::UserTable& users) {
    list->clear();
    for (int i = 1; i <= kOperators; ++i) list->addItem(ui::FromAnsi(users.UserName[i]));
}

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

bool SaveFailed(Session& session, const std::function<void()>& showValues) {
    const bool failed =
        !records::SaveUsers(session.files, session.state.users, session.ConfirmReply) &&
        session.ConfirmReply == platform::kYes;
    if (failed && session.state.users.changedElsewhere && showValues) showValues();
    return failed;
}

void StorePassword(records::UserTable& users, int n, const QLineEdit* box) {
    const std::string typed = TrimRight(ui::ToAnsi(box->text()));
    if (typed.empty())
        users.NewPassword[n].reset();
    else
        users.NewPassword[n] = typed;
}

void PressDefault(QWidget* control, int& keyCode, QPushButton* defaultButton,
                  const std::function<void()>& cancel) {
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        cancel();
    } else if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        auto* button = qobject_cast<QPushButton*>(control);
        (button ? button : defaultButton)->click();
    }
}

}  // namespace shell::login_detail
