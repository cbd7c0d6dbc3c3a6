/*
 * Helpers that the login forms share. They show refusal messages and put focus back on the
 * password box, and build password boxes. They fill the operator list and read names back from it,
 * and pad and test blank text. They also save the user table with a failure test, store typed
 * passwords and handle Escape and Return. Each list item keeps the name's raw file bytes under
 * UserRole, so ListedName returns the name as stored, padding included, rather than the displayed
 * conversion.
 */
#include "shell/login_helpers.h"

#include <QByteArray>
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
    // Row 0, the supervisor, is not listed, so list row i-1 holds operator i.
    for (int i = 1; i <= kOperators; ++i) {
        list->addItem(ui::FromAnsi(users.UserName[i]));
        list->item(i - 1)->setData(Qt::UserRole, QByteArray::fromStdString(users.UserName[i]));
    }
}

std::string ListedName(const QListWidget* list, int n) {
    // n is the 1-based operator number; n below 1 or past the list gives an empty string.
    const QListWidgetItem* item = n >= 1 ? list->item(n - 1) : nullptr;
    return item ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

std::string RowChangedText(int n, std::string_view listed, std::string_view now,
                           std::string_view when, bool here) {
    const auto quoted = [](std::string_view name) { return "\"" + Trim(name) + "\""; };
    const std::string whenWhere =
        (here ? "in questa postazione " : "") + std::string(when);
    // A blank new name is reported as a deletion. For operator 3 listed as "ABC   ", the text
    // reads "L'operatore 3 è stato cancellato …: era "ABC", ora è vuoto.", preceded by "in questa
    // postazione" when here is true.
    if (IsBlank(now))
        return "L'operatore " + std::to_string(n) + " \xE8 stato cancellato " + whenWhere +
               ": era " + quoted(listed) + ", ora \xE8 vuoto.";
    return "Il nome dell'operatore " + std::to_string(n) + " \xE8 stato cambiato " + whenWhere +
           ": era " + (IsBlank(listed) ? std::string("vuoto") : quoted(listed)) + ", ora \xE8 " +
           quoted(now) + ".";
}

void RefuseLogin(ui::Form& form, QLineEdit* box, int user, std::string_view listed,
                 const records::LoginFound& found, bool changedHere) {
    using records::LoginCheck;
    std::string text;
    switch (found.outcome) {
        case LoginCheck::kWrongPassword:
            // A wrong password gets the plain message and returns here, since WrongPassword
            // refocuses the box itself.
            return WrongPassword(form, box);
        case LoginCheck::kAnotherOperator:
        case LoginCheck::kDeleted:
            text = RowChangedText(user, listed, found.now.UserName[user],
                                  "dopo la lettura dell'elenco", changedHere) +
                   " L'elenco ora mostra gli operatori come sono nel file: scegliere di nuovo "
                   "l'operatore.";
            break;
        case LoginCheck::kPasswordChanged:
            text = std::string(user == 0 ? "La password del supervisore"
                                         : "La password dell'operatore " + std::to_string(user)) +
                   " \xE8 stata cambiata da un'altra postazione dopo la lettura. Riprovare con la "
                   "password nuova.";
            break;
        case LoginCheck::kUnusable:  // the file's report has been shown
        case LoginCheck::kAccepted:
            break;
    }
    // No message for kUnusable or kAccepted, but focus still returns to the box with its text
    // selected.
    if (!text.empty()) platform::MsgBox(text, platform::kOkOnly | platform::kCritical, "Accesso");
    form.SetFocusTo(box);
    ui::SelectAll(box);
}

bool IsBlank(std::string_view s) {
    // An empty string also counts as blank.
    return s.find_first_not_of(' ') == std::string_view::npos;
}

std::string Pad(std::string s, std::size_t width) {
    // Never truncates: a string at or beyond the width comes back unchanged.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

bool SaveFailed(Session& session, const std::function<void()>& showValues) {
    // A save that fails counts as a failure only when ConfirmReply is kYes; with any other reply
    // this returns false.
    const bool failed =
        !records::SaveUsers(session.files, session.state.users, session.ConfirmReply) &&
        session.ConfirmReply == platform::kYes;
    // showValues runs only when the table reports changedElsewhere, and only if a callback was
    // given.
    if (failed && session.state.users.changedElsewhere && showValues) showValues();
    return failed;
}

void StorePassword(records::UserTable& users, int n, const QLineEdit* box) {
    // Unlike the admin form, this keeps the case as typed and drops only trailing blanks.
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
