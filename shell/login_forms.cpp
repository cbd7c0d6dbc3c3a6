#include "shell/login_forms.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <filesystem>
#include <QPalette>
#include <QPointer>
#include <memory>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "records/refused_edits.h"
#include "records/users.h"
#include "shell/session.h"
#include "shell/version.h"
#include "platform/settings.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"
#include "platform/text.h"

namespace shell {
namespace {

constexpr int kShellSlot = 10;
constexpr int kOperators = 9;
constexpr int kPasswordLength = 10;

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

// The operators' list of a login. The operator chosen is the row drawn as chosen, however it was
// reached (mouse, arrows, Home and End, typing a name's first letters): the current row and the
// highlighted row are kept one and the same, and onPick hears every change of it (-1: none).
// No row is current until the user picks one, though Qt makes the first row current, framed
// but not chosen, whenever the list gets the focus without one; so the first Down picks the
// first row. A pick can move but is never undone (a Ctrl+click on the chosen row keeps it).
class OperatorList : public QListWidget {
  public:
    OperatorList(QWidget* parent, std::function<void(int)> onPick)
        : QListWidget(parent), onPick_(std::move(onPick)) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Sync(); });
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { Sync(); });
        connect(model(), &QAbstractItemModel::modelReset, this, [this] { Sync(); });
    }
    // The list's model and selection outlive this class's part of the object (the base
    // destructor deletes them and they signal on the way): nothing may reach Sync() then.
    ~OperatorList() override {
        disconnect(model(), nullptr, this, nullptr);
        disconnect(selectionModel(), nullptr, this, nullptr);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        const bool none = !currentIndex().isValid();
        QScopedValueRollback quiet(syncing_, true);
        QListWidget::focusInEvent(event);
        if (none && currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }

    // From no row, End goes to the last row; every other move goes to the first.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (!currentIndex().isValid() && action == MoveEnd && count() > 0)
            return model()->index(count() - 1, 0);
        return QListWidget::moveCursor(action, modifiers);
    }

  private:
    void Sync() {
        if (syncing_) return;
        QScopedValueRollback busy(syncing_, true);
        QItemSelectionModel* sel = selectionModel();
        const QModelIndexList rows = sel->selectedIndexes();
        QModelIndex current = currentIndex();
        if (!current.isValid() && !rows.isEmpty()) {
            current = rows.front();
            sel->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        } else if (current.isValid() && (rows.size() != 1 || rows.front() != current)) {
            sel->select(current, QItemSelectionModel::ClearAndSelect);
        }
        const int row = current.isValid() ? current.row() : -1;
        if (row == picked_) return;
        picked_ = row;
        if (onPick_) onPick_(row);
    }

    std::function<void(int)> onPick_;
    bool syncing_ = false;
    int picked_ = -1;
};

void FillOperatorList(QListWidget* list, const records::UserTable& users) {
    list->clear();
    for (int i = 1; i <= kOperators; ++i) list->addItem(ui::FromAnsi(users.UserName[i]));
}

bool FileExists(const std::string& windowsPath) {
    try {
        std::error_code ec;
        return std::filesystem::exists(platform::MapWindowsPath(windowsPath), ec);
    } catch (const platform::RunError&) {
        return false;  // the record procedures report the bad path themselves
    }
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

// The data path's first character becomes the printers' drive, and the user file keeps 20
// characters of it: anything else would shift the fields after it or name no drive.
bool ValidDataPath(std::string_view path) {
    if (path.size() < 2 || path.size() > 20) return false;
    const auto c = static_cast<unsigned char>(path[0]);
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

// SaveUsers, and whether it failed after the operator confirmed it: the form that asked then
// stays open with what was typed (the failure has been reported). Answered No, the form goes on
// as after a save. A save refused because another desktop wrote the file has refreshed the
// table under what was typed: showValues then puts the table's values in the form's boxes.
bool SaveFailed(Session& session, const std::function<void()>& showValues = {}) {
    const bool failed =
        !records::SaveUsers(session.files, session.state.users, session.ConfirmReply) &&
        session.ConfirmReply == platform::kYes;
    if (failed && session.state.users.changedElsewhere && showValues) showValues();
    return failed;
}

constexpr const char* kBrowserHelp =
    "Seleziona l'azione tramite i pulsanti   oppure <F9>=modifica  <Esc>=Abbandona";

// Status-bar help of the boxes, by box number.
constexpr std::array<const char*, 4> kAdminHelp = {"", "Nome Amministratore/Supervisore",
                                                   "Password", "Conferma password"};
constexpr std::array<const char*, 4> kOperatorHelp = {"", "Nome utente", "Password",
                                                      "Livello di accesso alle procedure"};

std::string OwnDataHelp(int box) {
    return std::string(box == 1 ? "Nome utente" : "Password") +
           "       <F9>=Memorizza  <Esc>=Abbandona";
}

}  // namespace

std::string YearFilePath(std::string_view operatorName) {
    std::string name(operatorName);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return "c:\\wqorm\\anno" + name + ".dat";
}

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

std::string ProductFamily(int launchCode) {
    switch (launchCode) {
        case 1:
        case 2:
            return "Dramon";
        case 3:
        case 4:
        case 5:
            return "Silvane";
        case 6:
        case 8:
            return "Quivane";
        default:
            return {};
    }
}

// ---- Logog ----

Logog::Logog(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Utenti");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QGridLayout(this);
    Label1 = new QLabel(this);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    Label1->setFont(big);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(new QLabel(" Utenti", this), 1, 0, 1, 2);
    // The operator is the chosen row.
    Lista = new OperatorList(this, [this](int row) {
        if (row < 0)
            picked_ = 0;
        else if (row + 1 != picked_)
            Pick(row + 1);
    });
    layout->addWidget(Lista, 2, 0, 1, 2);
    layout->addWidget(new QLabel("Password", this), 3, 0);
    Txpw = PasswordBox(this);
    layout->addWidget(Txpw, 3, 1);
    Command1 = new QPushButton(this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    Command1->setAccessibleName("Accedi");
    Command2 = new QPushButton("Annulla", this);
    layout->addWidget(Command1, 4, 0);
    layout->addWidget(Command2, 4, 1);
    yearFrame = new QFrame(this);
    auto* yearLayout = new QVBoxLayout(yearFrame);
    yearLayout->addWidget(new QLabel("Anno di elaborazione", yearFrame));
    Text2 = new QLineEdit(yearFrame);
    yearLayout->addWidget(Text2);
    layout->addWidget(yearFrame, 5, 0, 1, 2);

    // Opening: every opening builds the form afresh, since both buttons unload it.
    ui::SetText(Label1, ProductFamily(session_.state.LaunchCode));
    yearFrame->hide();
    records::LoadUsers(session_.files, session_.state.users);
    FillOperatorList(Lista, session_.state.users);

    connect(Command1, &QPushButton::clicked, this, [this] { Accept(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Cancel(); });
}

void Logog::Pick(int n) {
    if (n < 1 || n > kOperators) return;
    picked_ = n;
    Lista->setCurrentRow(n - 1);
    ShellState& st = session_.state;
    st.ActiveUser = n;

    records::RecordFiles& files = session_.files;
    files.FileNo = kShellSlot;
    files.FilePath[kShellSlot] = YearFilePath(st.users.UserName[n]);
    files.RecLen[kShellSlot] = 10;
    if (!FileExists(files.FilePath[kShellSlot])) {
        files.CreateEmptyFile();
        files.OpenRandom();
        files.RecNo = 1;
        files.WriteBuffer[kShellSlot] = "2005";
        files.WriteRecord();
    }
    files.OpenRandom();
    files.RecNo = 1;
    std::string year;
    if (files.ReadRecord()) year = files.ReadBuffer[kShellSlot].substr(0, 4);
    files.Close(kShellSlot);
    st.WorkYear = year;
    ui::SetText(Text2, year);
}

void Logog::Accept() {
    ShellState& st = session_.state;
    const std::string typed = ui::ToAnsi(Txpw->text());
    // A slot without a name is no operator, and nobody logs in before picking one.
    const bool ok = picked_ != 0 && !IsBlank(st.users.UserName[picked_]) &&
                    records::Login(session_.files, st.users, picked_, typed,
                                   records::PasswordCase::kIgnoreCase);
    if (!ok) return WrongPassword(*this, Txpw);
    st.LoggedIn = true;
    Txpw->clear();
    // An empty drive would leave the printers a file of CR LF only.
    WriteDataDriveFile(session_.files, st.users.DataDrive.empty() ? "c:" : st.users.DataDrive);
    Unload();
}

void Logog::Cancel() {
    session_.state.LoggedIn = false;
    Unload();
}

namespace {

// The old forms' default button: Enter on a button presses that button, anywhere else the
// form's default command.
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

}  // namespace

void Logog::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    PressDefault(control, keyCode, Command1, [this] { Cancel(); });
}

// ---- frmLogin ----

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
    // Nobody logs in on an unusable user file, not even with the master password.
    const bool ok = !typed.empty() && !st.users.damaged &&
                    (records::Login(session_.files, st.users, 0, typed,
                                    records::PasswordCase::kIgnoreCase) ||
                     IsMasterPassword(typed));
    if (!ok) return WrongPassword(*this, txtPassword);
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

// ---- admin ----

Admin::Admin(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Dati generali");
    auto* layout = new QVBoxLayout(this);
    auto* pathFrame = new QGroupBox("Path globale procedura", this);
    auto* pathLayout = new QHBoxLayout(pathFrame);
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
    ui::FitStatusBar(StatusBar1, {kAdminHelp.begin() + 1, kAdminHelp.end()});

    // Every change, typed or filled, goes to the shell values at once, in upper case. The
    // password boxes open empty: an empty box keeps the stored password.
    ShellState& st = session_.state;
    auto upper = [this](int i) { return platform::UpperAnsi(ui::ToAnsi(TX[i]->text())); };
    connect(TX[0], &QLineEdit::textChanged, this, [&st, upper] { st.users.DataPath = upper(0); });
    connect(TX[1], &QLineEdit::textChanged, this,
            [&st, upper] { st.users.UserName[0] = upper(1); });
    connect(TX[2], &QLineEdit::textChanged, this, [&st, upper] {
        const std::string typed = TrimRight(upper(2));
        if (typed.empty())
            st.users.NewPassword[0].reset();
        else
            st.users.NewPassword[0] = typed;
    });
    connect(TX[3], &QLineEdit::textChanged, this, [&st, upper] { st.TypedPassword = upper(3); });

    // Opening.
    records::LoadUsers(session_.files, st.users);
    ui::SetText(TX[0], st.users.DataPath);
    TX[2]->clear();
    TX[3]->clear();
    st.TypedPassword.clear();
    ui::SetText(TX[1], st.users.UserName[0]);

    connect(Command1, &QPushButton::clicked, this, [this] { SaveGeneralData(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Reset(); });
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
    if (i < 1) return;  // the data path keeps its text; the status bar keeps the last help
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
    if (i < 0) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        session_.files.CloseAll();
        Unload();
    } else if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        SetFocusTo(TX[i == 0 || i == 3 ? 1 : i + 1]);
    } else if (keyCode == ui::kKeyUp) {
        keyCode = 0;
        SetFocusTo(TX[i <= 2 ? 1 : i - 1]);
    }
}

void Admin::Refuse(const char* text, int box) {
    platform::MsgBox(text, platform::kOkOnly | platform::kCritical, "Accesso");
    SetFocusTo(TX[box]);
    ui::SelectAll(TX[box]);
}

void Admin::SaveGeneralData() {
    ShellState& st = session_.state;
    if (!ValidDataPath(TrimRight(st.users.DataPath)))
        return Refuse(
            "Il percorso dichiarato per i dati del path globale non e' valido. Riprova", 0);
    if (TrimRight(platform::UpperAnsi(ui::ToAnsi(TX[2]->text()))) != TrimRight(st.TypedPassword))
        return Refuse("Conferma Password non valida. Riprovare.", 2);
    if (SaveFailed(session_, [this, &st] {
            ui::SetText(TX[0], TrimRight(st.users.DataPath));
            ui::SetText(TX[1], st.users.UserName[0]);
        }))
        return;
    records::LoadUsers(session_.files, st.users);
    const std::string& path = st.users.DataPath;
    WriteDataDriveFile(session_.files, path.empty() ? "c:" : path.substr(0, 1) + ":");
    Unload();
}

void Admin::Reset() {
    if (records::ConfirmChange(session_.ConfirmReply) == platform::kNo) return;
    records::UserTable& u = session_.state.users;
    const std::string first = records::DefaultPassword();
    u.UserName[0] = "Admin           ";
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

// ---- operatori ----

namespace {

// The option of a level, 0 to 2 for A to C; -1 for another text. The user file stores a small
// letter as its capital.
int LevelOption(const std::string& level) {
    if (level.size() != 1) return -1;
    const char c = static_cast<char>(level[0] & ~0x20);
    return c >= 'A' && c <= 'C' ? c - 'A' : -1;
}

// A password edit: an empty box keeps the stored password, anything else sets a new one.
void StorePassword(records::UserTable& users, int n, const QLineEdit* box) {
    const std::string typed = TrimRight(ui::ToAnsi(box->text()));
    if (typed.empty())
        users.NewPassword[n].reset();
    else
        users.NewPassword[n] = typed;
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
    for (QRadioButton* r : Opzione) r->setAutoExclusive(false);
    for (int k = 0; k < 3; ++k) Opzione[k]->setChecked(k == option);
    for (QRadioButton* r : Opzione) r->setAutoExclusive(true);
}

bool Operatori::LevelsFit(int skip) {
    const records::UserTable& users = session_.state.users;
    for (int k = 1; k <= kOperators; ++k) {
        const std::string& level = users.UserLevel[k];
        if (k == skip || records::StorableLevel(level)) continue;
        platform::MsgBox("Il campo \"Livello\" dell'operatore " + std::to_string(k) +
                             " contiene \"" + level +
                             "\": il livello pu\xF2 essere A (Alto), B (Intermedio), C (Basso) "
                             "oppure vuoto. Nulla \xE8 stato memorizzato.",
                         platform::kOkOnly | platform::kExclamation);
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
        if (!session_.state.users.NewPassword[n_]) return;
        QSignalBlocker quiet(Tx[2]);
        Tx[2]->setText(typed);
    };
}

void Operatori::Delete() {
    // The save that follows the deletion writes every operator.
    if (!LevelsFit(n_)) return;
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
    ui::SetText(Tx[i], Trim(ui::ToAnsi(Tx[i]->text())));
    ui::SelectAll(Tx[i]);
    session_.FieldHelp = kOperatorHelp[static_cast<std::size_t>(i)];
    StatusBar1->showMessage(ui::FromAnsi(session_.FieldHelp));
}

void Operatori::OnLostFocus(QWidget* control) {
    const int i = IndexOf(control);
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
        if (mover) return SetFocusTo(Tx[1]);
        if (!LevelsFit() || SaveFailed(session_, ShowValues())) return;
        Hide();
    } else if (i > 0 && keyCode == ui::kKeyReturn) {
        keyCode = 0;
        SetFocusTo(Tx[i == 3 ? 1 : i + 1]);
    } else if (i > 0 && keyCode == ui::kKeyUp) {
        keyCode = 0;
        SetFocusTo(Tx[std::max(1, i - 1)]);
    }
}

// ---- Logut ----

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
}

void Logut::Accept() {
    ShellState& st = session_.state;
    // Nobody logs in before picking an operator, nor as a slot without a name.
    const bool ok = chosen_ != 0 && !IsBlank(st.users.UserName[chosen_]) &&
                    records::Login(session_.files, st.users, chosen_, ui::ToAnsi(Txpw->text()),
                                   records::PasswordCase::kExact);
    if (!ok) return WrongPassword(*this, Txpw);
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

// ---- operatori2 ----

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

void Operatori2::SaveAndClose() {
    const records::UserTable& users = session_.state.users;
    const std::string readName = users.loaded ? users.loaded->UserName[n_] : users.UserName[n_];
    bool another = false;
    const bool failed = SaveFailed(session_, [&] {
        ui::SetText(tx[1], users.UserName[n_]);
        if (!users.NewPassword[n_]) {
            QSignalBlocker quiet(tx[2]);
            tx[2]->clear();
        }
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
        SetFocusTo(tx[i == 2 ? 1 : 2]);
    } else if (keyCode == ui::kKeyUp) {
        keyCode = 0;
        SetFocusTo(tx[1]);
    }
}

// ---- frmAbout ----

std::string VersionText() {
    return "Versione " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
           "." + std::to_string(kVersionRevision);
}

FrmAbout::FrmAbout(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Informazioni");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QGridLayout(this);
    auto* Picture1 = new QLabel(this);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    layout->addWidget(Picture1, 0, 0, 2, 1, Qt::AlignTop);
    lblTitle = new QLabel("Quivane", this);
    QFont title = lblTitle->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 10);
    lblTitle->setFont(title);
    lblTitle->setStyleSheet("color: #000080;");
    layout->addWidget(lblTitle, 0, 1);
    lblVersion = new QLabel(this);
    ui::SetText(lblVersion, VersionText());
    layout->addWidget(lblVersion, 1, 1);
    layout->addWidget(new QLabel(this), 2, 1);  // Label1
    layout->addWidget(new QLabel(this), 3, 1);  // Label2
    auto line = [this] {
        auto* l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        return l;
    };
    layout->addWidget(line(), 4, 0, 1, 3);
    lblDisclaimer = new QLabel(this);
    ui::SetText(lblDisclaimer, kMakerName);
    layout->addWidget(lblDisclaimer, 5, 0, 1, 2);
    Label3 = new QLabel(this);
    ui::SetText(Label3, kMakerAddress);
    layout->addWidget(Label3, 6, 0, 1, 2);
    layout->addWidget(line(), 7, 0, 1, 3);
    cmdOK = new QPushButton(this);
    cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdOK->setAccessibleName("OK");
    cmdSysInfo = new QPushButton("&System Info...", this);
    layout->addWidget(cmdOK, 0, 2);
    layout->addWidget(cmdSysInfo, 5, 2);
    connect(cmdOK, &QPushButton::clicked, this, [this] { Unload(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

void FrmAbout::OnKeyDown(QWidget* /*control*/, int& keyCode, int /*shift*/) {
    // cmdOK is the box's default and cancel button.
    if (keyCode == ui::kKeyEscape || keyCode == ui::kKeyReturn) {
        keyCode = 0;
        Unload();
    }
}

void FrmAbout::StartSysInfo() {
    const std::string program = platform::Settings::Get().Value("sysinfo_program", "");
    if (!program.empty() && session_.launcher) {
        try {
            session_.launcher->Start(LaunchRequest{{program}, {}, false});
            return;
        } catch (const platform::RunError&) {
            // falls through to the message, as any failure here does
        }
    }
    platform::MsgBox("Informazioni sul sistema non disponibili in questa fase.", platform::kOkOnly);
}

// ---- registration ----

void RegisterLoginForms(FormRegistry& forms) {
    forms.Add("Logog", [](Session& session, QWidget* owner) {
        auto* form = new Logog(session, owner);
        form->ShowModal();
    });
    // The supervisor login lives hidden between openings; it is made afresh after a login.
    struct Kept {
        std::unique_ptr<ui::FormInstance<FrmLogin>> login;
        std::unique_ptr<ui::FormInstance<Operatori>> operators;
        std::unique_ptr<ui::FormInstance<Logut>> logut;
        std::unique_ptr<ui::FormInstance<FrmAbout>> about;
    };
    auto kept = std::make_shared<Kept>();
    forms.Add("frmLogin", [kept](Session& session, QWidget* owner) {
        if (!kept->login) {
            QPointer<QWidget> parent(owner);
            kept->login = std::make_unique<ui::FormInstance<FrmLogin>>(
                [&session, parent] { return new FrmLogin(session, parent.data()); });
        }
        bool loggedIn = false;
        FrmLogin& login = kept->login->Get();
        login.onLoggedIn = [&loggedIn] { loggedIn = true; };
        login.ShowModal();
        if (!loggedIn) return;
        bool operators = false;
        auto* admin = new Admin(session, owner);
        admin->onOperators = [&operators] { operators = true; };
        admin->ShowModal();
        if (!operators) return;
        if (!kept->operators) {
            QPointer<QWidget> parent(owner);
            kept->operators = std::make_unique<ui::FormInstance<Operatori>>(
                [&session, parent] { return new Operatori(session, parent.data()); });
        }
        kept->operators->Get().ShowModal();
    });
    forms.Add("frmAbout", [kept](Session& session, QWidget* owner) {
        if (!kept->about) {
            QPointer<QWidget> parent(owner);
            kept->about = std::make_unique<ui::FormInstance<FrmAbout>>(
                [&session, parent] { return new FrmAbout(session, parent.data()); });
        }
        FrmAbout& about = kept->about->Get();
        if (owner && !about.isVisible())
            about.move(owner->geometry().center() - about.rect().center());
        about.ShowModeless();
        about.raise();
        about.activateWindow();
    });
    forms.Add("Logut", [kept](Session& session, QWidget* owner) {
        if (!kept->logut) {
            QPointer<QWidget> parent(owner);
            kept->logut = std::make_unique<ui::FormInstance<Logut>>(
                [&session, parent] { return new Logut(session, parent.data()); });
        }
        Logut& logut = kept->logut->Get();
        logut.onLoggedIn = [&session, owner] {
            auto* own = new Operatori2(session, owner);
            own->ShowModal();
        };
        logut.ShowModal();
    });
}

}  // namespace shell
