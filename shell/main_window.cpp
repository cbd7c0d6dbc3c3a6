/*
 * Builds the desktop's main window and runs what its menus and toolbar ask for. Menu items and
 * toolbar buttons go through Choose, OpenForm, OpenTableForm and the Start* methods, and every
 * outside program goes through StartProgram, which turns the launcher's errors into a message box
 * and a false answer. Load reads or creates the year record, writes first-start defaults when the
 * user file is missing or empty, then loads the users and writes the data-drive file. The shared
 * state lives in the session: record files, user table, active operator, launch code and current
 * folders. Both Unload and a window close end in closeEvent, which calls onUnload once.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "records/field_checks.h"
#include "shell/launch_table.h"
#include "shell/session.h"
#include "ui/ansi_text.h"

namespace shell {
namespace {

// The record-file slot this window uses for the year file and for the backup batch file; each use
// closes it again before returning, so the two never hold it at once.
constexpr int kShellSlot = 10;
constexpr const char* kMakerText = "Quivane";

// Shows "<what> non impostato" with an exclamation icon; every caller returns right after it, so
// the action stops there.
void NotSet(const std::string& what) {
    platform::MsgBox(what + " non impostato", platform::kOkOnly | platform::kExclamation);
}

// The fixed picture under the toolbar.
QPixmap Banner() {
    // 1600 pixels wide so the picture is wider than the window; the gradient runs across that full
    // width, the caption sits in 24-point bold in the top 56 rows, and the subtitle in 10-point in
    // rows 56 to 80.
    QPixmap pm(1600, 84);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(0, 96, 112));
    g.setColorAt(1, QColor(224, 240, 240));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(24, 0, pm.width(), 56), Qt::AlignLeft | Qt::AlignBottom, kMainCaption);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(26, 56, pm.width(), 24), Qt::AlignLeft | Qt::AlignTop,
               "Paghe, contributi e adempimenti fiscali");
    return pm;
}

// Why a program's working folder could not be entered, naming the folder as the desktop's
// boxes name paths.
std::string WorkingFolderProblem(int number, const std::string& folder) {
    const std::string named = "La cartella di lavoro " + platform::ShownPath(folder);
    // Path-not-found and permission-denied get their own wording; any other error number gets the
    // general one.
    switch (number) {
        case platform::kErrPathNotFound: return named + " non esiste";
        case platform::kErrPermissionDenied:
            return named + " non pu\xF2 essere aperta da questo utente del sistema";
        default: return named + " non pu\xF2 essere aperta";
    }
}

}  // namespace

// Menus, toolbar and body are built first; the window is resized to 800x600 before centring,
// because the centring uses rect(), which must already have its final size.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session) {
    setObjectName("frmMain");
    setWindowTitle(kMainCaption);
    BuildMenus();
    BuildToolBar();
    BuildBody();
    resize(800, 600);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Each item gets an object name as well as a caption, so Item() can find it later by that
    // name.
    auto item = [this](QMenu* menu, const char* name, const char* caption,
                       std::function<void()> act) {
        QAction* a = menu->addAction(ui::FromAnsi(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(act));
        return a;
    };
    // The launch table's row gives both caption and code; the code is captured by value, so the
    // menu action calls Choose with it after the lambda's locals are gone.
    auto launch = [&](QMenu* menu, const char* name) {
        const LaunchRow* row = FindLaunchItem(name);
        const int code = row->code;
        item(menu, name, row->caption, [this, code] { Choose(code); });
    };

    QMenu* dramon = bar->addMenu("Dramon");
    launch(dramon, "dramon");
    launch(dramon, "parce");
    dramon->addSeparator();
    // Exit goes through Unload rather than straight to close, so an already-unloaded window is not
    // closed twice.
    item(dramon, "DramonExit", "&Esci", [this] { Unload(); });

    QMenu* silvane = bar->addMenu("Silvane ");
    for (const char* name : {"pt", "pm", "tur", "pgp", "pgm"}) launch(silvane, name);

    QMenu* quivane = bar->addMenu("Quivane");
    launch(quivane, "f24");
    quivane->addSeparator();
    QMenu* archivi = quivane->addMenu("Archivi");
    item(archivi, "banca", "Banche", [this] { OpenTableForm("banche"); });
    item(archivi, "comuni", "Comuni d'Italia e Stati Esteri",
         [this] { OpenTableForm("Frmcomuni"); });
    item(archivi, "conces", "Concessionari", [this] { OpenTableForm("concessioni"); });
    item(archivi, "inps", "Sedi INPS", [this] { OpenTableForm("sedinps"); });
    item(archivi, "inail", "Sedi Inail", [this] { OpenTableForm("sedinail"); });
    item(archivi, "tabanf", "Tabelle ANF", [this] { OpenTableForm("assegnifam"); });
    quivane->addSeparator();
    QMenu* conversioni = quivane->addMenu("Conversioni");
    QMenu* orvisto = conversioni->addMenu("Conversioni Orvisto");
    for (const char* name : {"expt", "expu", "expm", "extu", "exiva"}) launch(orvisto, name);
    item(conversioni, "cvtab", "Converte archivi da Dos", [this] { StartConversion(); });

    QMenu* belvan = bar->addMenu("Belvan");
    item(belvan, "usl", "USL - Medicina convenzionata", [this] { StartMedicalProgram(); });

    QMenu* utenti = bar->addMenu("Utenti");
    item(utenti, "super", "Supervisore", [this] { OpenForm("frmLogin"); });
    item(utenti, "ope", "Operatori", [this] { OpenForm("Logut"); });
    item(utenti, "attiva", "Attiva utenti rete (Client)", [this] { UpdateNetworkUsers(); });
    // After the login form, the operator box is refreshed from whatever ActiveUser then holds.
    item(utenti, "cambio", "Cambia utente attivo", [this] {
        OpenForm("Logog");
        ShowOperator();
    });
    // The item is built like the others, with its action connected, and then disabled.
    item(utenti, "telem", "Fornitore telematico", [this] { OpenForm("fortelem"); })
        ->setEnabled(false);

    QMenu* web = bar->addMenu("Web");
    item(web, "colle", "Collegamento al sito", [this] { OpenWebSite(); });
}

void MainWindow::BuildToolBar() {
    toolBar_ = addToolBar("tbToolBar");
    toolBar_->setObjectName("tbToolBar");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(32, 32));
    // The site address is read once, here, for the web button's caption and tooltip.
    const std::string address = WebAddress();
    struct Button {
        const char* key;
        std::string tip;
        QStyle::StandardPixmap icon;
    };
    const Button buttons[] = {
        {"esce", "Esci", QStyle::SP_DialogCloseButton},
        {"info", "Informazioni", QStyle::SP_MessageBoxInformation},
        {"copia", "Copia archivi base", QStyle::SP_DriveFDIcon},
        {"Supe", "Supervisore", QStyle::SP_ComputerIcon},
        {"ute", "Operatori", QStyle::SP_DirHomeIcon},
        {"web", "Collegamento al sito " + address, QStyle::SP_DriveNetIcon},
    };
    for (const Button& b : buttons) {
        QAction* a = toolBar_->addAction(style()->standardIcon(b.icon), ui::FromAnsi(b.tip));
        // The key string is copied into the lambda because b only lives for this loop pass.
        a->setData(QString::fromLatin1(b.key));
        a->setToolTip(ui::FromAnsi(b.tip));
        const std::string key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { ButtonClick(key); });
    }
    // The spacer's Expanding policy pushes the year box and the operator box to the toolbar's
    // right end.
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);

    annoge_ = new QComboBox(toolBar_);
    annoge_->setObjectName("annoge");
    annoge_->setEditable(true);
    toolBar_->addWidget(annoge_);

    // Read-only and never focused: ShowOperator writes it and OperatorText reads it back.
    lice_ = new QLineEdit(toolBar_);
    lice_->setObjectName("lice");
    lice_->setReadOnly(true);
    lice_->setFocusPolicy(Qt::NoFocus);
    lice_->setFixedWidth(180);
    QFont bold = lice_->font();
    bold.setBold(true);
    lice_->setFont(bold);
    QPalette pal = lice_->palette();
    pal.setColor(QPalette::Text, QColor(0, 128, 128));
    lice_->setPalette(pal);
    toolBar_->addWidget(lice_);
}

void MainWindow::BuildBody() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* picture = new QLabel(body);
    picture->setObjectName("Picture1");
    picture->setPixmap(Banner());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wider than any window: the label shows as much of it as fits.
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(picture);
    auto* area = new QMdiArea(body);
    area->setBackground(Qt::white);
    layout->addWidget(area, 1);
    setCentralWidget(body);

    auto* status = new QStatusBar(this);
    status->setObjectName("PANNELLO");
    auto* maker = new QLabel(status);
    maker->setTextFormat(Qt::PlainText);
    maker->setText(kMakerText);
    status->addWidget(maker, 1);
    setStatusBar(status);
}

void MainWindow::Load() {
    records::RecordFiles& files = session_.files;
    ShellState& st = session_.state;

    // The years 2004 to 2010 are listed, then the box is hidden; Load still puts the stored year
    // in it below.
    for (int year = 2004; year <= 2010; ++year) annoge_->addItem(QString::number(year));
    annoge_->setVisible(false);
    // QToolBar shows its widgets through actions: hide that too.
    for (QAction* a : toolBar_->actions())
        if (toolBar_->widgetForAction(a) == annoge_) a->setVisible(false);

    // When OpenOrCreate answers true, "2006" is written as the file's first record, so the read
    // below has a year to find.
    if (OpenOrCreate(files, kYearFilePath, 10)) {
        files.WriteBuffer[kShellSlot] = "2006";
        files.WriteRecord();
    }
    files.RecNo = 1;
    // A failed read leaves the slot's old text; the year is then empty.
    const std::string year = files.ReadRecord() ? files.ReadBuffer[kShellSlot].substr(0, 4) : "";
    files.Close(kShellSlot);
    ui::SetText(annoge_, year);
    // The first four characters are checked: "2006" passes, while "1999" brings up the box; the
    // load goes on either way.
    if (records::NumericReading(year) < 2000) platform::MsgBox("Anno non valido - correggi");

    // The first start is a user file that is missing, or empty as a first start answered No
    // leaves it. A file that exists but cannot be used is no first start: LoadUsers reports it
    // and nothing is written over it.
    // Saves that a kill or a power cut ended leave their temporary files: the start removes them.
    records::RemoveUserFileLeftovers();
    const records::UserFileState userFile = records::CheckUserFile();
    const bool firstStart = userFile.kind == records::UserFileState::kMissing ||
                            userFile.kind == records::UserFileState::kEmpty;
    if (firstStart) {
        records::CreateMissingUserFile();
        records::UserTable& u = st.users;
        u = records::UserTable{};
        // The admin name is "Admin" plus 11 spaces, 16 characters, the same width as each blank
        // name below; the data path is padded the same way to 20.
        const std::string admin = "Admin" + std::string(11, ' ');
        u.DataDrive = "C:";
        u.DataPath = "C:\\WQORM" + std::string(12, ' ');
        u.UserName[0] = admin;
        u.NewPassword[0] = records::DefaultPassword();
        // Slots 1 to 9 start blank with level " "; slot 1 is then overwritten as the admin with
        // level "A", so slots 0 and 1 both hold the admin name and the default password.
        for (int i = 1; i <= 9; ++i) {
            u.UserName[i] = std::string(16, ' ');
            u.UserLevel[i] = " ";
        }
        u.UserName[1] = admin;
        u.NewPassword[1] = records::DefaultPassword();
        u.UserLevel[1] = "A";
        // The defaults are written only over the file found missing or empty: another desktop
        // that wrote its users meanwhile keeps them, and the load below takes them.
        u.loaded.emplace();
        u.firstStartDefaults = true;
        // The confirm reply comes from the session; whatever the save does, LoadUsers below reads
        // what the file holds afterwards.
        records::SaveUsers(files, u, session_.ConfirmReply);
    }
    records::LoadUsers(files, st.users);
    // An empty data drive falls back to "c:" in the data-drive file.
    WriteDataDriveFile(files, st.users.DataDrive.empty() ? "c:" : st.users.DataDrive);
}

void MainWindow::Unload() {
    // A second call after the window is unloaded does nothing.
    if (!unloaded_) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted; unloaded_ is set before onUnload runs, so a close reached
    // again from inside onUnload returns at once.
    event->accept();
    if (unloaded_) return;
    unloaded_ = true;
    if (onUnload) onUnload();
}

void MainWindow::ButtonClick(const std::string& key) {
    if (key == "esce") {
        Unload();
    } else if (key == "info") {
        OpenForm("frmAbout");
    } else if (key == "copia") {
        Backup();
    } else if (key == "Supe") {
        OpenForm("frmLogin");
    } else if (key == "ute") {
        OpenForm("Logut");
    } else if (key == "web") {
        OpenWebSite();
    }
}

QAction* MainWindow::Item(const std::string& name) const {
    // Looks through all of the window's children by object name and answers the first match, or
    // null.
    return findChild<QAction*>(QString::fromStdString(name));
}

std::string MainWindow::OperatorText() const { return ui::ToAnsi(lice_->text()); }

void MainWindow::OpenForm(const char* formName) {
    session_.forms.Open(formName, session_, this);
}

bool MainWindow::HasDataPath() {
    const records::UserTable& users = session_.state.users;
    // Refuses only when the table is marked damaged and the data path is all spaces; an undamaged
    // table passes even with a blank path.
    if (!users.damaged || users.DataPath.find_first_not_of(' ') != std::string::npos) return true;
    platform::MsgBox(kNoDataPathText, platform::kOkOnly | platform::kExclamation);
    return false;
}

void MainWindow::OpenTableForm(const char* formName) {
    if (HasDataPath()) OpenForm(formName);
}

void MainWindow::ShowOperator() {
    const int user = session_.state.ActiveUser;
    // An ActiveUser outside 0 to kUserCount-1 leaves the box as it was.
    if (user >= 0 && user < records::kUserCount)
        ui::SetText(lice_, session_.state.users.UserName[static_cast<std::size_t>(user)]);
}

void MainWindow::Choose(int launchCode) {
    // LaunchProgram reads the code from the session state, so it must be stored before the call.
    session_.state.LaunchCode = launchCode;
    LaunchProgram();
}

bool MainWindow::StartProgram(const std::string& shownName, const std::string& workingFolder,
                              const std::function<LaunchRequest()>& request) {
    // Paths are mapped inside the trap: a path that leaves its drive is reported like a program
    // that does not start.
    std::string failure;
    // request() runs inside the try, so an error raised while it builds the request is reported
    // like a failed start.
    try {
        session_.launcher->Start(request());
        return true;
    } catch (const platform::WorkingFolderError& e) {
        failure = "Errore tipo " + records::MessageNumber(e.number()) +
                  " nell'avvio del programma " + shownName;
        // The program was not looked for: the box names the folder, not the program.
        if (!workingFolder.empty())
            failure += "\n" + WorkingFolderProblem(e.number(), workingFolder) +
                       ": il programma non \xE8 stato avviato.";
    } catch (const platform::RunError& e) {
        failure = "Errore tipo " + records::MessageNumber(e.number()) +
                  " nell'avvio del programma " + shownName;
    }
    platform::MsgBox(failure, platform::kOkOnly | platform::kExclamation);
    return false;
}

void MainWindow::LaunchProgram() {
    ShellState& st = session_.state;
    // With no login, ActiveUser is forced to 0 so the login form opens; a logged-in operator keeps
    // the active user, and the form opens only when that user is 0.
    if (!st.LoggedIn) st.ActiveUser = 0;
    if (st.ActiveUser == 0) OpenForm("Logog");
    // A login form closed without logging in ends the launch here.
    if (!st.LoggedIn) return;
    const std::string drive = st.users.DataDrive;
    // The data drive's folder is set to \qorm first, then to the row's own folder; the working
    // folder below is read back from that last change.
    session_.folders.Change(drive, "\\qorm");
    ShowOperator();
    const LaunchRow* row = FindLaunchRow(st.LaunchCode);
    if (!row) return;
    session_.folders.Change(drive, row->currentFolder);
    const std::string name = ProgramSetting(row->item);
    if (name.empty()) return NotSet(std::string("Programma \"") + row->caption + "\"");
    // The program path joins the data drive, the row's program folder and the configured program
    // name.
    const std::string program = drive + row->programFolder + name;
    const std::string folder = drive + session_.folders.Current(drive);
    // The request lambda captures program and folder by reference; StartProgram calls it before
    // returning, while both are still alive.
    StartProgram(program, folder, [&] {
        return LaunchRequest{
            {platform::MapWindowsPath(program)}, platform::MapWindowsPath(folder), false};
    });
}

void MainWindow::StartMedicalProgram() {
    const std::string name = ProgramSetting("usl");
    if (name.empty()) return NotSet("Programma \"USL - Medicina convenzionata\"");
    // This program always runs from a fixed folder on drive c:, whatever the data drive is.
    const std::string folder = "c:\\wqorm\\belvan";
    const std::string program = folder + "\\" + name;
    // The desktop closes only once the program runs: a failed start leaves it usable.
    if (!StartProgram(program, folder, [&] {
            return LaunchRequest{{platform::MapWindowsPath(program)},
                                 platform::MapWindowsPath(folder), false};
        }))
        return;
    // The folder change and the unload follow only a successful start.
    session_.folders.Change("c:", "\\wqorm\\belvan");
    Unload();
}

void MainWindow::StartConversion() {
    if (!HasDataPath()) return;
    const std::string name = ProgramSetting("cvtab");
    const std::string drive = session_.state.users.DataDrive;
    if (name.empty()) {
        NotSet("Programma \"Converte archivi da Dos\"");
    } else {
        const std::string program = drive + "\\wqorm\\" + name;
        const std::string folder = drive + session_.folders.Current(drive);
        StartProgram(program, folder, [&] {
            return LaunchRequest{{platform::MapWindowsPath(program)},
                                 platform::MapWindowsPath(folder), true};
        });
    }
    // The conversion form opens in every case that passed the data-path check, whether or not the
    // program was set or started.
    OpenForm("conversione");
}

void MainWindow::UpdateNetworkUsers() {
    const std::string name = ProgramSetting("attiva");
    if (name.empty()) return NotSet("Programma \"Attiva utenti rete (Client)\"");
    // No working folder is given; the success box appears only when StartProgram answers true.
    if (StartProgram(name, {}, [&] { return LaunchRequest{{name}, {}, true}; }))
        platform::MsgBox("Aggiornamento utenti regolarmente effettuato");
}

void MainWindow::OpenWebSite() {
    const std::string address = WebAddress();
    if (address.empty()) return NotSet("Indirizzo del sito");
    // The site is opened by running xdg-open with the address as its only argument.
    StartProgram("xdg-open", {}, [&] { return LaunchRequest{{"xdg-open", address}, {}, false}; });
}

void MainWindow::Backup() {
    records::RecordFiles& files = session_.files;
    const std::string drive = session_.state.users.DataDrive;
    // The batch file's path is resolved on the data drive; it is written even when no copy command
    // is set.
    const std::string batch = session_.folders.PathOf(drive, BackupBatchFile());
    files.FileNo = kShellSlot;
    files.FilePath[kShellSlot] = batch;
    // One 64-byte record is written sequentially into a freshly emptied file, and the slot is
    // closed before the command starts.
    files.RecLen[kShellSlot] = 64;
    files.CreateEmptyFile();
    files.OpenSequential();
    files.WriteBuffer[kShellSlot] = "backup *. a:";
    files.WriteSequential();
    files.Close(kShellSlot);

    const std::string command = BackupCommand();
    if (command.empty()) return NotSet("Comando di copia");
    const std::string folder = drive + session_.folders.Current(drive);
    // The command gets the mapped batch path as its argument and runs from the data drive's
    // current folder.
    StartProgram(command, folder, [&] {
        return LaunchRequest{{command, platform::MapWindowsPath(batch)},
                             platform::MapWindowsPath(folder), false};
    });
}

}  // namespace shell
