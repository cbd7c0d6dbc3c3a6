/*
 * Builds the general-data form: a data-path box with a reset button, the supervisor's name,
 * password and confirmation boxes, and save, exit and operators buttons above a status bar. Every
 * edit is copied at once, in upper case, into the session's user table, or into TypedPassword for
 * the confirmation. SaveGeneralData therefore checks those session values rather than most box
 * texts. Saving checks the path's length and drive-letter form and that the password matches its
 * confirmation. It then writes the user file through SaveFailed, reloads it and records the data
 * drive.
 */
#include "shell/general_data_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "platform/text.h"
#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace shell {

using namespace login_detail;

namespace {

// The user file keeps 20 characters of the data path: a longer one would shift the fields after
// it.
constexpr std::size_t kDataPathLength = 20;

// The data path's first character becomes the printers' drive: anything else names no drive.
bool ValidDataPath(std::string_view path) {
    // "C:" is the shortest path accepted; "C" or a path of 21 characters is refused.
    if (path.size() < 2 || path.size() > kDataPathLength) return false;
    const auto c = static_cast<unsigned char>(path[0]);
    // "D:\DATI" passes; a path starting with a backslash or a digit fails because its first
    // character is no letter.
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

// Status-bar help of the boxes, by box number.
constexpr std::array<const char*, 4> kAdminHelp = {"", "Nome Amministratore/Supervisore",
                                                   "Password", "Conferma password"};

}  // namespace

Admin::Admin(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Dati generali");
    auto* layout = new QVBoxLayout(this);
    auto* pathFrame = new QGroupBox("Path globale procedura", this);
    auto* pathLayout = new QHBoxLayout(pathFrame);
    // All four boxes are created here under the form; boxes 1–3 are moved into the admin frame
    // below.
    for (auto& box : TX) box = new QLineEdit(this);
    pathLayout->addWidget(TX[0]);
    Command3 = new QPushButton("Ripristina", pathFrame);
    Command3->setToolTip("Ripristina tutti i dati standard iniziali");
    pathLayout->addWidget(Command3);
    layout->addWidget(pathFrame);

    auto* adminFrame = new QGroupBox("Admin", this);
    auto* grid = new QGridLayout(adminFrame);
    const char* labels[] = {"Nome", "Password", "Conferma"};
    for (int i = 1; i <= 3; ++i) {
        grid->addWidget(new QLabel(labels[i - 1], adminFrame), i - 1, 0);
        TX[i]->setParent(adminFrame);
        grid->addWidget(TX[i], i - 1, 1);
    }
    // 16 is also the width that OnLostFocus pads the name to.
    TX[1]->setMaxLength(16);
    for (int i : {2, 3}) {
        TX[i]->setEchoMode(QLineEdit::Password);
        TX[i]->setMaxLength(kPasswordLength);
    }
    layout->addWidget(adminFrame);

    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton("Memorizza", this);
    Command1->setToolTip("Conferma e memorizza");
    Command2 = new QPushButton("Esci", this);
    Command2->setToolTip("abbandona");
    Command4 = new QPushButton("Operatori", this);
    Command4->setToolTip("gestione operatori");
    for (QPushButton* b : {Command1, Command4, Command2}) buttons->addWidget(b);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    // The help of box 0 is empty, so only the three texts from index 1 are passed.
    ui::FitStatusBar(StatusBar1, {kAdminHelp.begin() + 1, kAdminHelp.end()});

    // Every change, typed or filled, goes to the shell values at once, in upper case. The
    // password boxes open empty: an empty box keeps the stored password.
    ShellState& st = session_.state;
    // Each handler captures the session state by reference, and the connections use the form as
    // context, so they stop with the form.
    auto upper = [this](int i) { return platform::UpperAnsi(ui::ToAnsi(TX[i]->text())); };
    connect(TX[0], &QLineEdit::textChanged, this, [&st, upper] { st.users.DataPath = upper(0); });
    connect(TX[1], &QLineEdit::textChanged, this,
            [&st, upper] { st.users.UserName[0] = upper(1); });
    connect(TX[2], &QLineEdit::textChanged, this, [&st, upper] {
        // Trailing blanks are dropped; an empty result resets NewPassword[0], which keeps the
        // stored password.
        const std::string typed = TrimRight(upper(2));
        if (typed.empty())
            st.users.NewPassword[0].reset();
        else
            st.users.NewPassword[0] = typed;
    });
    connect(TX[3], &QLineEdit::textChanged, this, [&st, upper] { st.TypedPassword = upper(3); });

    // Opening.
    records::LoadUsers(session_.files, st.users);
    // Filling the boxes fires textChanged, so the loaded path and name are written back
    // upper-cased. For example, a stored "c:\wqorm" becomes "C:\WQORM" in the table.
    ui::SetText(TX[0], st.users.DataPath);
    TX[2]->clear();
    TX[3]->clear();
    // Cleared directly because clearing an already empty box emits no textChanged.
    st.TypedPassword.clear();
    ui::SetText(TX[1], st.users.UserName[0]);

    connect(Command1, &QPushButton::clicked, this, [this] { SaveGeneralData(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Reset(); });
    // Unloads first, then calls onOperators. In the "frmLogin" opener this only sets a flag, and
    // the operators form opens after this form's modal loop ends.
    connect(Command4, &QPushButton::clicked, this, [this] {
        Unload();
        if (onOperators) onOperators();
    });
}

int Admin::IndexOf(QWidget* control) const {
    for (int i = 0; i < 4; ++i)
        if (TX[i] == control) return i;
    return -1;
}

void Admin::OnGotFocus(QWidget* control) {
    const int i = IndexOf(control);
    // Also covers -1, a control that is not one of the boxes.
    if (i < 1) return;  // the data path keeps its text; the status bar keeps the last help
    // Trims away the padding that OnLostFocus added, and the textChanged handler stores the
    // trimmed text.
    ui::SetText(TX[i], Trim(platform::UpperAnsi(ui::ToAnsi(TX[i]->text()))));
    ui::SelectAll(TX[i]);
    session_.FieldHelp = kAdminHelp[static_cast<std::size_t>(i)];
    StatusBar1->showMessage(ui::FromAnsi(session_.FieldHelp));
}

void Admin::OnLostFocus(QWidget* control) {
    // Only the name is filled to its width: blanks in a password box would be a password.
    if (IndexOf(control) == 1) ui::SetText(TX[1], Pad(ui::ToAnsi(TX[1]->text()), 16));
}

void Admin::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    const int i = IndexOf(control);
    // Keys on the buttons pass through untouched.
    if (i < 0) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        // Unlike the Esci button, Escape also closes every open file before unloading.
        session_.files.CloseAll();
        Unload();
    } else if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        // Return cycles from the path to the name, then password, then confirmation, and back to
        // the name: from box 3 it goes to box 1.
        SetFocusTo(TX[i == 0 || i == 3 ? 1 : i + 1]);
    } else if (keyCode == ui::kKeyUp) {
        keyCode = 0;
        // Up goes back one box, but never above the name: from box 2 or 0 to box 1, from box 3 to
        // box 2.
        SetFocusTo(TX[i <= 2 ? 1 : i - 1]);
    }
}

void Admin::Refuse(const std::string& text, int box) {
    // After the critical message, focus returns to the refused box with its text selected, so
    // typing replaces it.
    platform::MsgBox(text, platform::kOkOnly | platform::kCritical, "Accesso");
    SetFocusTo(TX[box]);
    ui::SelectAll(TX[box]);
}

void Admin::SaveGeneralData() {
    ShellState& st = session_.state;
    // Checks the session value, which is already upper case, with trailing blanks dropped.
    const std::string typedPath = TrimRight(st.users.DataPath);
    // Checked before ValidDataPath so an overlong path gets its own message. For example, 25
    // characters are reported against the maximum of 20.
    if (typedPath.size() > kDataPathLength)
        return Refuse("Il percorso dichiarato per i dati del path globale \xE8 troppo lungo: ha " +
                          std::to_string(typedPath.size()) +
                          " caratteri e il campo ne contiene al massimo " +
                          std::to_string(kDataPathLength) + ". Riprova",
                      0);
    if (!ValidDataPath(typedPath))
        return Refuse(
            "Il percorso dichiarato per i dati del path globale non e' valido. Riprova", 0);
    // Both sides are upper case with trailing blanks dropped. Two empty boxes match, which keeps
    // the stored password.
    if (TrimRight(platform::UpperAnsi(ui::ToAnsi(TX[2]->text()))) != TrimRight(st.TypedPassword))
        return Refuse("Conferma Password non valida. Riprovare.", 2);
    // Stops only when the save fails while ConfirmReply is kYes. The callback shows the path and
    // name again when the file was changed elsewhere, and the form stays open.
    if (SaveFailed(session_, [this, &st] {
            ui::SetText(TX[0], TrimRight(st.users.DataPath));
            ui::SetText(TX[1], st.users.UserName[0]);
        }))
        return;
    // Reloaded so that the drive below comes from the file as saved.
    records::LoadUsers(session_.files, st.users);
    const std::string& path = st.users.DataPath;
    // "D:\DATI" gives "D:"; an empty path gives "c:".
    WriteDataDriveFile(session_.files, path.empty() ? "c:" : path.substr(0, 1) + ":");
    Unload();
}

void Admin::Reset() {
    // A kNo reply leaves the table and the boxes unchanged.
    if (records::ConfirmChange(session_.ConfirmReply) == platform::kNo) return;
    records::UserTable& u = session_.state.users;
    const std::string first = records::DefaultPassword();
    // Padded to the 16-character name width.
    u.UserName[0] = "Admin           ";
    // Both the supervisor row 0 and row 1 get the same name and default password; row 1 also gets
    // level "A".
    u.NewPassword[0] = first;
    u.DataDrive = "C:";
    u.DataPath = "c:\\WQORM";
    u.UserName[1] = "Admin           ";
    u.NewPassword[1] = first;
    u.UserLevel[1] = "A";
    records::SaveUsers(session_.files, u, session_.ConfirmReply);
    // The password box stays empty: the password was set above and is never shown.
    ui::SetText(TX[0], "c:\\WQORM");
    ui::SetText(TX[1], u.UserName[1]);
    TX[2]->clear();
}

}  // namespace shell
