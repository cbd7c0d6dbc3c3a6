#include "shell/start_login.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/error.h"
#include "platform/paths.h"
#include "records/users.h"
#include "shell/login_helpers.h"
#include "shell/session.h"
#include "ui/ansi_text.h"

namespace shell {

using namespace login_detail;

namespace {

constexpr int kShellSlot = 10;

bool FileExists(const std::string& windowsPath) {
    try {
        std::error_code ec;
        return std::filesystem::exists(platform::MapWindowsPath(windowsPath), ec);
    } catch (const platform::RunError&) {
        return false;  // the record procedures report the bad path themselves
    }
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
    // Nobody logs in before picking an operator. The row is checked as the user file holds it
    // now: a slot without a name is no operator, and one changed elsewhere is no longer the one
    // listed.
    if (picked_ == 0) return WrongPassword(*this, Txpw);
    const int n = picked_;
    const std::string listed = ListedName(Lista, n);
    const records::LoginFound found = records::CheckLogin(
        session_.files, st.users, n, listed, typed, records::PasswordCase::kIgnoreCase);
    if (found.outcome != records::LoginCheck::kAccepted) {
        if (found.outcome == records::LoginCheck::kAnotherOperator ||
            found.outcome == records::LoginCheck::kDeleted) {
            // The list and the year file of a pick follow the file as it is now; the names
            // this desktop wrote stay known to the operator login.
            std::vector<records::UserTable::NameWritten> written = std::move(st.users.namesWritten);
            st.users = found.now;
            st.users.namesWritten = std::move(written);
            FillOperatorList(Lista, st.users);
        }
        return RefuseLogin(*this, Txpw, n, listed, found);
    }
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

void Logog::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    PressDefault(control, keyCode, Command1, [this] { Cancel(); });
}

}  // namespace shell
