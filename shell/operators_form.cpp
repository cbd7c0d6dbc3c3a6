/*
 * Edits every operator row of the session's user table in one form. Each box's textChanged handler
 * writes straight into row n_ of session_.state.users, and ShowOperator moves n_ and refills the
 * boxes from the table. Both save paths first run LevelsFit over all rows, then pass SaveFailed
 * the callback from ShowValues, which refreshes the boxes. The level text and the three option
 * buttons follow each other through Tx[3]: a click writes the letter, and a change of the text
 * checks the matching button. Esc and F9 only hide the form, so n_ and the boxes are still there
 * at the next showing.
 */
#include "shell/operators_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <algorithm>

#include "platform/messages.h"
#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace shell {

using namespace login_detail;

namespace {

// Indexed like Tx: 1 name, 2 password, 3 level. Entry 0 is never shown, since IndexOf answers only
// 1 to 3 or -1.
constexpr std::array<const char*, 4> kOperatorHelp = {"", "Nome utente", "Password",
                                                      "Livello di accesso alle procedure"};

// The option of a level, 0 to 2 for A to C; -1 for another text. The user file stores a small
// letter as its capital.
int LevelOption(const std::string& level) {
    // Clearing bit 0x20 turns a small letter into its capital, so "b" (0x62) becomes 'B' (0x42)
    // and gives option 1. Blank, longer or other texts give -1.
    if (level.size() != 1) return -1;
    const char c = static_cast<char>(level[0] & ~0x20);
    return c >= 'A' && c <= 'C' ? c - 'A' : -1;
}

}  // namespace

Operatori::Operatori(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Operatori");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Operatore n.", this), 0, 0);
    Text7 = new QLineEdit(this);
    Text7->setMaxLength(1);
    Text7->setReadOnly(true);
    layout->addWidget(Text7, 0, 1);
    Command3 = new QPushButton("<", this);
    Command3->setToolTip("Record precedente");
    Command4 = new QPushButton(">", this);
    Command4->setToolTip("Record successivo");
    layout->addWidget(Command3, 0, 2);
    layout->addWidget(Command4, 0, 3);
    const char* labels[] = {"Nome Operatore", "Password", "Livello"};
    const int widths[] = {16, kPasswordLength, 1};
    for (int i = 1; i <= 3; ++i) {
        layout->addWidget(new QLabel(labels[i - 1], this), i, 0);
        Tx[i] = new QLineEdit(this);
        Tx[i]->setMaxLength(widths[i - 1]);
        layout->addWidget(Tx[i], i, 1, 1, i == 3 ? 1 : 3);
    }
    Tx[2]->setEchoMode(QLineEdit::Password);
    const char* options[] = {"A = Alto", "B = Intermedio", "C = Basso"};
    auto* levels = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        Opzione[k] = new QRadioButton(options[k], this);
        levels->addWidget(Opzione[k]);
        const std::string letter(1, static_cast<char>('A' + k));
        // The letter is copied into the lambda. Setting Tx[3] lets its textChanged handler store
        // the level and check the matching option again.
        connect(Opzione[k], &QRadioButton::clicked, this,
                [this, letter] { ui::SetText(Tx[3], letter); });
    }
    layout->addLayout(levels, 4, 0, 1, 4);
    Command1 = new QPushButton("Memorizza", this);
    Command1->setToolTip("Memorizza ");
    Command5 = new QPushButton("Cancella", this);
    Command5->setToolTip("Cancella i dati dell'utente");
    Command2 = new QPushButton("Esci", this);
    Command2->setToolTip("Esce");
    layout->addWidget(Command1, 5, 0);
    layout->addWidget(Command5, 5, 1);
    layout->addWidget(Command2, 5, 2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1, 6, 0, 1, 4);
    ui::FitStatusBar(StatusBar1,
                     {kBrowserHelp, kOperatorHelp[1], kOperatorHelp[2], kOperatorHelp[3]});

    records::UserTable& users = session_.state.users;
    // These handlers write into whatever row n_ names at that moment, so every change of n_ must
    // come before the boxes are refilled.
    connect(Tx[1], &QLineEdit::textChanged, this,
            [this, &users] { users.UserName[n_] = ui::ToAnsi(Tx[1]->text()); });
    connect(Tx[2], &QLineEdit::textChanged, this,
            [this, &users] { StorePassword(users, n_, Tx[2]); });
    connect(Tx[3], &QLineEdit::textChanged, this, [this, &users] {
        users.UserLevel[n_] = ui::ToAnsi(Tx[3]->text());
        ShowLevelOption(users.UserLevel[n_]);
    });
    connect(Command3, &QPushButton::clicked, this, [this] { ShowOperator(std::max(1, n_ - 1)); });
    connect(Command4, &QPushButton::clicked, this,
            [this] { ShowOperator(std::min(kOperators, n_ + 1)); });
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (LevelsFit()) SaveFailed(session_, ShowValues());
    });
    connect(Command5, &QPushButton::clicked, this, [this] { Delete(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
}

void Operatori::OnLoad() {
    records::LoadUsers(session_.files, session_.state.users);
    ShowOperator(1);
    StatusBar1->showMessage(kBrowserHelp);
}

void Operatori::ShowOperator(int n) {
    // Set first, so any textChanged that the SetText calls below raise writes row n's own values
    // back into row n rather than into the previous row.
    n_ = n;
    const records::UserTable& users = session_.state.users;
    const std::string name = users.UserName[n], level = users.UserLevel[n];
    ui::SetText(Tx[1], name);
    {
        // The box opens empty; clearing it must not drop a password typed before.
        QSignalBlocker quiet(Tx[2]);
        Tx[2]->clear();
    }
    ui::SetText(Tx[3], level);
    ui::SetText(Text7, std::to_string(n));
    ShowLevelOption(level);
}

void Operatori::ShowLevelOption(const std::string& level) {
    const int option = LevelOption(level);
    // With auto-exclusion on, a checked radio button refuses setChecked(false). Turning it off
    // lets a level outside A to C leave all three buttons clear.
    for (QRadioButton* r : Opzione) r->setAutoExclusive(false);
    for (int k = 0; k < 3; ++k) Opzione[k]->setChecked(k == option);
    for (QRadioButton* r : Opzione) r->setAutoExclusive(true);
}

bool Operatori::LevelsFit(int skip) {
    const records::UserTable& users = session_.state.users;
    // Rows start at 1, so the default skip of 0 checks every row. Delete passes its own row, whose
    // level it is about to blank.
    for (int k = 1; k <= kOperators; ++k) {
        const std::string& level = users.UserLevel[k];
        if (k == skip || records::StorableLevel(level)) continue;
        platform::MsgBox("Il campo \"Livello\" dell'operatore " + std::to_string(k) +
                             " contiene \"" + level +
                             "\": il livello pu\xF2 essere A (Alto), B (Intermedio), C (Basso) "
                             "oppure vuoto. Nulla \xE8 stato memorizzato.",
                         platform::kOkOnly | platform::kExclamation);
        // Showing the current row again would clear its password box, so the form switches rows
        // only when the bad row is another one.
        if (k != n_) ShowOperator(k);
        SetFocusTo(Tx[3]);
        ui::SelectAll(Tx[3]);
        return false;
    }
    return true;
}

std::function<void()> Operatori::ShowValues() {
    // The operator's boxes show the table again; the password box keeps what was typed while
    // the table does (not on a row that holds another operator now).
    return [this] {
        const QString typed = Tx[2]->text();
        ShowOperator(n_);
        // The typed text is restored only while the row still has a pending new password. The
        // blocker keeps the restore from storing the password a second time through StorePassword.
        if (!session_.state.users.NewPassword[n_]) return;
        QSignalBlocker quiet(Tx[2]);
        Tx[2]->setText(typed);
    };
}

void Operatori::Delete() {
    // The save that follows the deletion writes every operator.
    if (!LevelsFit(n_)) return;
    // Only a kYes answer blanks and saves the row. On any other answer the table is left
    // untouched, but the number box below is still rewritten and focused.
    if (records::ConfirmDelete(session_.ConfirmReply) == platform::kYes) {
        records::UserTable& users = session_.state.users;
        users.UserName[n_] = " ";
        users.NewPassword[n_] = "";  // no password
        users.UserLevel[n_] = " ";
        records::SaveUsers(session_.files, users, session_.ConfirmReply);
        ShowOperator(n_);
    }
    ui::SetText(Text7, std::to_string(n_));
    SetFocusTo(Text7);
}

int Operatori::IndexOf(QWidget* control) const {
    for (int i = 1; i <= 3; ++i)
        if (Tx[i] == control) return i;
    return -1;
}

void Operatori::OnGotFocus(QWidget* control) {
    const int i = IndexOf(control);
    if (i < 0) return;
    // Entering a box trims it and leaving it pads it again, so the operator edits the bare text.
    // Any textChanged this raises also stores the trimmed value in the table.
    ui::SetText(Tx[i], Trim(ui::ToAnsi(Tx[i]->text())));
    ui::SelectAll(Tx[i]);
    session_.FieldHelp = kOperatorHelp[static_cast<std::size_t>(i)];
    StatusBar1->showMessage(ui::FromAnsi(session_.FieldHelp));
}

void Operatori::OnLostFocus(QWidget* control) {
    const int i = IndexOf(control);
    // The name is padded to 16 characters and the level to 1; the password box is left as typed.
    if (i == 1) ui::SetText(Tx[1], Pad(ui::ToAnsi(Tx[1]->text()), 16));
    if (i == 3) ui::SetText(Tx[3], Pad(ui::ToAnsi(Tx[3]->text()), 1));
}

void Operatori::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    const int i = IndexOf(control);
    const bool mover = control == Command3 || control == Command4;
    if (i < 0 && !mover) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        session_.files.CloseAll();
        Hide();
    } else if (keyCode == ui::kKeyF9) {
        keyCode = 0;
        // On "<" or ">", F9 only moves the focus to the name box. From a box it saves and hides,
        // but the form stays when the levels don't fit or SaveFailed answers true.
        if (mover) return SetFocusTo(Tx[1]);
        if (!LevelsFit() || SaveFailed(session_, ShowValues())) return;
        Hide();
    } else if (i > 0 && keyCode == ui::kKeyReturn) {
        keyCode = 0;
        // Return cycles through name, password and level, then back to name. Up stops at the name
        // box.
        SetFocusTo(Tx[i == 3 ? 1 : i + 1]);
    } else if (i > 0 && keyCode == ui::kKeyUp) {
        keyCode = 0;
        SetFocusTo(Tx[std::max(1, i - 1)]);
    }
}

}  // namespace shell
