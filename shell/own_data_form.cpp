/*
 * Lets the logged-in operator change only their own name and password, on row n_. The constructor
 * takes n_ from ActiveUser after reloading the user table, at each construction. The boxes write
 * straight into that row through textChanged. OnLoad then refuses the row if it no longer holds
 * loginName, and SaveAndClose saves through SaveFailed with a callback that refreshes the boxes
 * from the table. Esc, Abbandona, a refused row and a finished save all unload the form.
 */
#include "shell/own_data_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <algorithm>

#include "platform/messages.h"
#include "platform/paths.h"
#include "records/refused_edits.h"
#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace shell {

using namespace login_detail;

namespace {

// Box 1 is the name; any other number gives the password help.
std::string OwnDataHelp(int box) {
    return std::string(box == 1 ? "Nome utente" : "Password") +
           "       <F9>=Memorizza  <Esc>=Abbandona";
}

}  // namespace

Operatori2::Operatori2(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Dati utente");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Utente", this), 0, 0);
    Label6 = new QLabel(this);
    layout->addWidget(Label6, 0, 1);
    const char* labels[] = {"Nome Operatore", "Password"};
    for (int i = 1; i <= 2; ++i) {
        layout->addWidget(new QLabel(labels[i - 1], this), i, 0);
        tx[i] = new QLineEdit(this);
        layout->addWidget(tx[i], i, 1, 1, 2);
    }
    tx[1]->setMaxLength(16);
    tx[2]->setMaxLength(kPasswordLength);
    tx[2]->setEchoMode(QLineEdit::Password);
    Command1 = new QPushButton("Memorizza", this);
    Command1->setToolTip("Memorizza ed esce");
    Command2 = new QPushButton("Abbandona", this);
    Command2->setToolTip("Abbandona");
    layout->addWidget(Command1, 3, 1);
    layout->addWidget(Command2, 3, 2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1, 4, 0, 1, 3);
    ui::FitStatusBar(StatusBar1, {kBrowserHelp, OwnDataHelp(1), OwnDataHelp(2)});

    // Opening, at every opening (the form is unloaded when it closes).
    ShellState& st = session_.state;
    records::LoadUsers(session_.files, st.users);
    // ActiveUser is 0 before any login, which clamps to row 1.
    n_ = std::clamp(st.ActiveUser, 1, kOperators);
    ui::SetText(tx[1], st.users.UserName[n_]);
    ui::SetText(Label6, std::to_string(n_));
    StatusBar1->showMessage(kBrowserHelp);
    records::UserTable& users = st.users;
    connect(tx[1], &QLineEdit::textChanged, this,
            [this, &users] { users.UserName[n_] = ui::ToAnsi(tx[1]->text()); });
    connect(tx[2], &QLineEdit::textChanged, this,
            [this, &users] { StorePassword(users, n_, tx[2]); });
    connect(Command1, &QPushButton::clicked, this, [this] { SaveAndClose(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
}

void Operatori2::OnLoad() {
    const records::UserTable& users = session_.state.users;
    const std::string& now = users.UserName[n_];
    // An unusable file has been reported and holds nobody's data.
    if (users.damaged) return Unload();
    const bool emptied = IsBlank(now);
    // The form stays open when the row has a name and either there is no loginName or the name
    // matches it. Otherwise, for example when loginName is set and the row was emptied, the
    // message below describes the change.
    if (!emptied && (loginName.empty() || !records::BoxTextsDiffer(loginName, now))) return;
    // Without a loginName only an emptied row gets this far, so that case gets the empty-row text.
    const std::string text = loginName.empty()
                                 ? "L'operatore " + std::to_string(n_) + " \xE8 vuoto nel file " +
                                       platform::ShownPath(records::kUserFilePath) + "."
                                 : RowChangedText(n_, loginName, now, "dopo l'accesso");
    platform::MsgBox(text + " I dati utente non sono stati aperti.",
                     platform::kOkOnly | platform::kCritical, "Accesso");
    Unload();
}

void Operatori2::SaveAndClose() {
    const records::UserTable& users = session_.state.users;
    // This is the name as the file held it at loading, when the table keeps that copy, kept for
    // comparing with the file after the save.
    const std::string readName = users.loaded ? users.loaded->UserName[n_] : users.UserName[n_];
    bool another = false;
    const bool failed = SaveFailed(session_, [&] {
        ui::SetText(tx[1], users.UserName[n_]);
        // The password box is cleared only when no new password is pending. The blocker keeps the
        // clearing from reaching StorePassword.
        if (!users.NewPassword[n_]) {
            QSignalBlocker quiet(tx[2]);
            tx[2]->clear();
        }
        // another stays false unless SaveFailed runs this callback.
        another = users.loaded && records::BoxTextsDiffer(readName, users.loaded->UserName[n_]);
    });
    // A row that another desktop gave to another operator, or emptied, no longer holds the data
    // of the operator who logged in: the form closes rather than edit it.
    if (failed && !another) return;
    Unload();
}

int Operatori2::IndexOf(QWidget* control) const {
    for (int i = 1; i <= 2; ++i)
        if (tx[i] == control) return i;
    return -1;
}

void Operatori2::OnGotFocus(QWidget* control) {
    const int i = IndexOf(control);
    if (i < 0) return;
    ui::SetText(tx[i], Trim(ui::ToAnsi(tx[i]->text())));
    ui::SelectAll(tx[i]);
    session_.FieldHelp = OwnDataHelp(i);
    StatusBar1->showMessage(ui::FromAnsi(session_.FieldHelp));
}

void Operatori2::OnLostFocus(QWidget* control) {
    // Only the name is padded, to the 16 characters its box allows; the password stays as typed.
    if (IndexOf(control) == 1) ui::SetText(tx[1], Pad(ui::ToAnsi(tx[1]->text()), 16));
}

void Operatori2::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    const int i = IndexOf(control);
    if (i < 0) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        session_.files.CloseAll();
        Unload();
    } else if (keyCode == ui::kKeyF9) {
        keyCode = 0;
        SaveAndClose();
    } else if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        // Return switches between the two boxes, and Up always goes to the name box.
        SetFocusTo(tx[i == 2 ? 1 : 2]);
    } else if (keyCode == ui::kKeyUp) {
        keyCode = 0;
        SetFocusTo(tx[1]);
    }
}

}  // namespace shell
