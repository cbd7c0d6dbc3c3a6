#include "shell/operator_login.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"

namespace shell {

using namespace login_detail;

Logut::Logut(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Operatore");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(" Utenti", this), 0, 0, 1, 2);
    Lista = new OperatorList(this, [this](int row) { chosen_ = row + 1; });
    layout->addWidget(Lista, 1, 0, 1, 2);
    layout->addWidget(new QLabel("Password", this), 2, 0);
    Txpw = PasswordBox(this);
    layout->addWidget(Txpw, 2, 1);
    Command1 = new QPushButton("Accedi", this);
    Command2 = new QPushButton("Annulla", this);
    layout->addWidget(Command1, 3, 0);
    layout->addWidget(Command2, 3, 1);
    connect(Lista, &QListWidget::itemDoubleClicked, this, [this] { SetFocusTo(Txpw); });
    connect(Command1, &QPushButton::clicked, this, [this] { Accept(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Cancel(); });
}

void Logut::OnLoad() {
    records::LoadUsers(session_.files, session_.state.users);
    FillOperatorList(Lista, session_.state.users);
    listedAt_ = session_.state.users.namesWritten.size();
}

void Logut::Accept() {
    ShellState& st = session_.state;
    // Nobody logs in before picking an operator. The list keeps the names of its first opening;
    // the row is checked as the user file holds it now, so a slot without a name, or one given
    // to another operator or emptied elsewhere, never logs in as the name listed.
    if (chosen_ == 0) return WrongPassword(*this, Txpw);
    const int n = chosen_;
    const std::string listed = ListedName(Lista, n);
    const records::LoginFound found =
        records::CheckLogin(session_.files, st.users, n, listed, ui::ToAnsi(Txpw->text()),
                            records::PasswordCase::kExact);
    if (found.outcome != records::LoginCheck::kAccepted) {
        // An operator who renamed herself here since the list was read is told so.
        const bool changedHere =
            records::NameChangedHere(st.users, listedAt_, n, listed, found.now.UserName[n]);
        if (found.outcome == records::LoginCheck::kAnotherOperator ||
            found.outcome == records::LoginCheck::kDeleted) {
            FillOperatorList(Lista, found.now);
            listedAt_ = st.users.namesWritten.size();
        }
        return RefuseLogin(*this, Txpw, n, listed, found, changedHere);
    }
    loggedInName_ = listed;
    st.LoggedIn = true;
    Txpw->clear();
    st.ActiveUser = chosen_;
    if (onLoggedIn) onLoggedIn();
    Hide();
}

void Logut::Cancel() {
    session_.state.LoggedIn = false;
    Hide();
}

void Logut::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    PressDefault(control, keyCode, Command1, [this] { Cancel(); });
}

}  // namespace shell
