#include "shell/supervisor_login.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/messages.h"
#include "platform/text.h"
#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace shell {

using namespace login_detail;

bool IsMasterPassword(std::string_view typed) {
    const std::string master = platform::UpperAnsi(records::MasterPassword());
    if (master.empty()) return false;
    // Every character is looked at whatever the first difference, so the time tells nothing.
    unsigned diff = typed.size() == master.size() ? 0u : 1u;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const unsigned char m = i < master.size() ? master[i] : 0;
        diff |= static_cast<unsigned char>(typed[i]) ^ m;
    }
    return diff == 0;
}

FrmLogin::FrmLogin(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Supervisore");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Nome", this), 0, 0);
    Label2 = new QLabel(this);
    layout->addWidget(Label2, 0, 1);
    layout->addWidget(new QLabel("Password", this), 1, 0);
    txtPassword = PasswordBox(this);
    layout->addWidget(txtPassword, 1, 1);
    Command1 = new QPushButton("Accedi", this);
    cmdCancel = new QPushButton("Annulla", this);
    layout->addWidget(Command1, 2, 0);
    layout->addWidget(cmdCancel, 2, 1);
    connect(Command1, &QPushButton::clicked, this, [this] { CheckPassword(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CancelLogin(); });
}

void FrmLogin::OnLoad() {
    ui::SetText(Label2, "");
    records::UserTable& users = session_.state.users;
    records::LoadUsers(session_.files, users);
    ui::SetText(Label2, users.UserName[0]);
    // The hint names the first-start password only while it is still the stored one.
    const std::string first = records::DefaultPassword();
    if (TrimRight(users.UserName[0]) == "Admin" &&
        records::PasswordMatches(users, 0, first, records::PasswordCase::kExact)) {
        // Named as stored: the operator login compares it exactly.
        platform::MsgBox("Per accedere alla procedura digita la password " + first,
                         platform::kOkOnly | platform::kInformation, "Welcome !");
    }
}

void FrmLogin::CheckPassword() {
    const std::string typed = platform::UpperAnsi(ui::ToAnsi(txtPassword->text()));
    ui::SetText(txtPassword, typed);
    ShellState& st = session_.state;
    if (typed.empty()) return WrongPassword(*this, txtPassword);
    // The password is checked as the user file holds it now, not as it was when the login was
    // loaded. Nobody logs in on an unusable user file, not even with the master password.
    const records::LoginFound found = records::CheckLogin(
        session_.files, st.users, 0, std::nullopt, typed, records::PasswordCase::kIgnoreCase);
    const bool ok = found.outcome == records::LoginCheck::kAccepted ||
                    (found.outcome != records::LoginCheck::kUnusable && IsMasterPassword(typed));
    if (!ok) return RefuseLogin(*this, txtPassword, 0, "", found);
    st.LoggedIn = true;
    txtPassword->clear();
    Unload();
    if (onLoggedIn) onLoggedIn();
}

void FrmLogin::CancelLogin() {
    session_.state.LoggedIn = false;
    Hide();
}

void FrmLogin::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        CancelLogin();
    } else if (keyCode == ui::kKeyReturn && control == txtPassword) {
        keyCode = 0;
        CheckPassword();
    }
}

}  // namespace shell
