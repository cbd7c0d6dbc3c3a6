// Shows each form of the desktop on the sample office and saves a picture of its window, as
// <folder>/form-<name>.png, and message boxes as box-<name>.png: run by
// tests/shell/screenshot.sh under Xvfb with
// a window manager, on the drives root that QORM_DRIVES names (its C:\WQORM holds the sample
// tables and a user file).
//   form_screenshots <folder>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_replacement.h"
#include "platform/messages.h"
#include "records/password_hash.h"
#include "records/record_files.h"
#include "shell/login_forms.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "tables/comuni_forms.h"
#include "tables/conversion_form.h"
#include "tables/fortelem.h"
#include "tables/refused_save.h"
#include "tables/table_file.h"
#include "tables/table_forms.h"
#include "ui/ansi_text.h"
#include "ui/message_boxes.h"

namespace {

// Lets the window manager frame the window and the form paint itself.
void Settle(QWidget* form) {
    QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired() &&
           !(form->windowHandle() && form->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QDeadlineTimer frame(400);
    while (!frame.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

bool Save(ui::Form* form, const QString& folder, const QString& name) {
    form->ShowModeless();
    Settle(form);
    const QRect frame = form->frameGeometry();
    const QPixmap shot = form->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                    frame.height());
    const QString path = folder + "/form-" + name + ".png";
    const bool ok = shot.save(path);
    std::printf("%s\n", path.toUtf8().constData());
    form->Unload();
    QCoreApplication::processEvents();
    return ok;
}

// Pictures the next message box that opens as <folder>/box-<name>.png (and the whole screen
// under it as screen-<name>.png when asked), then answers it with its first button; ok tells
// whether the picture was saved.
void ShootNextBox(const QString& folder, const QString& name, bool& ok, bool screen = false) {
    QTimer::singleShot(0, [&ok, folder, name, screen] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb) return;
        Settle(mb);
        const QRect frame = mb->frameGeometry();
        const QPixmap shot = mb->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                      frame.height());
        const QString path = folder + "/box-" + name + ".png";
        ok = shot.save(path);
        std::printf("%s\n", path.toUtf8().constData());
        if (screen) {
            const QString whole = folder + "/screen-" + name + ".png";
            ok &= mb->screen()->grabWindow(0).save(whole);
            std::printf("%s\n", whole.toUtf8().constData());
        }
        mb->buttons().front()->click();
    });
}

// Answers the next box with its first button and pictures the one after it, as the next
// (a confirmation and the box that its save then shows).
void ShootBoxAfterNext(const QString& folder, const QString& name, bool& ok) {
    QTimer::singleShot(0, [&ok, folder, name] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb) return;
        ShootNextBox(folder, name, ok);
        mb->buttons().front()->click();
    });
}

// Shows a message box through the desktop's backend and pictures it.
bool SaveBox(const platform::MessageBox& box, const QString& folder, const QString& name,
             bool screen = false) {
    bool ok = false;
    ShootNextBox(folder, name, ok, screen);
    ui::ExplainedFailures(std::make_shared<ui::QtMessages>()).Show(box);
    return ok;
}

// Pictures the box that a form's own step shows through the desktop's backend.
bool SaveFormBox(const std::function<void()>& step, const QString& folder, const QString& name) {
    bool ok = false;
    auto before = platform::SetMessageBackend(
        std::make_shared<ui::ExplainedFailures>(std::make_shared<ui::QtMessages>()));
    ShootNextBox(folder, name, ok);
    step();
    platform::SetMessageBackend(before);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quivane");
    if (argc != 2) {
        std::fprintf(stderr, "usage: form_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QDir(argv[1]).absolutePath();
    // Boxes answer themselves (the Yes of a confirmation); hashing at the smallest cost.
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
    records::SetHashCost(records::HashCost::Minimal());
    shell::Session session;
    tables::RegisterTableForms(session.forms);
    session.state.LaunchCode = 6;
    session.state.ActiveUser = 1;
    records::LoadUsers(session.files, session.state.users);

    bool ok = true;
    auto shot = [&](const char* name, ui::Form* form, const std::function<void()>& prepare = {}) {
        if (prepare) prepare();
        ok &= Save(form, folder, name);
    };
    auto* logog = new shell::Logog(session);
    shot("Logog", logog, [logog] { logog->Pick(1); });
    shot("frmLogin", new shell::FrmLogin(session));
    shot("admin", new shell::Admin(session));
    auto* operators = new shell::Operatori(session);
    shot("operatori", operators);
    shot("Logut", new shell::Logut(session));
    auto* own = new shell::Operatori2(session);
    shot("operatori2", own);
    shot("frmAbout", new shell::FrmAbout(session));
    shot("conversione", new tables::Conversione(session));
    const std::pair<const char*, tables::BrowserSpec> browsers[] = {
        {"banche", tables::BanksSpec()},          {"concessioni", tables::ConcessionsSpec()},
        {"sedinps", tables::InpsOfficesSpec()},   {"sedinail", tables::InailOfficesSpec()},
        {"assegnifam", tables::AllowanceTablesSpec()},
    };
    for (const auto& [name, spec] : browsers) shot(name, new tables::RecordBrowser(session, spec));
    shot("fortelem", new tables::Fortelem(session));
    auto* archive = new tables::Frmcomuni(session);
    shot("Frmcomuni", archive, [archive] { archive->Opzioni[3]->click(); });
    auto* shown = new tables::Frmcomuni(session);
    shot("Frmcomuni-comune", shown, [shown] {
        shown->ShowModeless();
        shown->Opzioni[3]->click();
        shown->Text1->setText("MILANO");
        shown->StartSearch();
        shown->List1->setCurrentRow(0);
        shown->List1->item(0)->setSelected(true);
        shown->ShowSelectedComune();
        shown->List1->hide();
    });
    shot("frmici", new tables::FrmIci(session, 1));
    session.checks.ComuneSearch = "";
    shot("cercacomune", new tables::Cercacomune(session));
    // Message boxes: a confirmation under its title, the conversion's question, and a failure
    // with its plain words.
    ok &= SaveBox({"Conferma ", "Modifica dei dati", platform::kYesNo | platform::kQuestion},
                  folder, "conferma");
    ok &= SaveBox({"Gli archivi seguenti vengono sovrascritti e le modifiche apportate vanno "
                   "perse:\n- Banche\n- Sedi INPS\nProcedo con la conversione?",
                   "Conversioni Dos/Windows",
                   platform::kYesNo | platform::kQuestion | platform::kDefaultButton2},
                  folder, "conversione");
    ok &= SaveBox({"Errore tipo  53 nell'avvio del programma C:\\wqorm\\paghe.exe", "",
                   platform::kOkOnly | platform::kExclamation},
                  folder, "errore");
    // Program paths too long for a line, of 110 and 200 characters, wrap within the screen; a
    // missing working folder is named in place of the program.
    ok &= SaveBox({"Errore tipo  53 nell'avvio del programma C:\\wqorm\\archivi\\"
                   "duemilaventisei-contributi\\gestione-separata-collaboratori\\"
                   "dipendenti-stagionali\\f24-saldo.sh",
                   "", platform::kOkOnly | platform::kExclamation},
                  folder, "percorso-110", true);
    ok &= SaveBox({"Errore tipo  53 nell'avvio del programma D:\\studio-associato\\clienti\\"
                   "ristorazione-e-turismo\\albergo-bellavista-srl\\paghe-anno-duemilaventisei\\"
                   "contributi-previdenziali-inps\\modelli-f24-saldo-e-acconto\\"
                   "programma-di-esportazione-dati-mensili.sh",
                   "", platform::kOkOnly | platform::kExclamation},
                  folder, "percorso-200", true);
    ok &= SaveBox({"Errore tipo  76 nell'avvio del programma C:\\wqorm\\f24.sh\n"
                   "La cartella di lavoro c:\\qorm non esiste: il programma non \xE8 stato "
                   "avviato.",
                   "", platform::kOkOnly | platform::kExclamation},
                  folder, "cartella-mancante");
    // A form's refusal of what was typed: an allowance amount that is not a number, and a level
    // the user file cannot hold.
    auto* allowance = new tables::RecordBrowser(session, tables::AllowanceTablesSpec());
    allowance->ShowModeless();
    Settle(allowance);
    ui::SetText(allowance->tx[12], "1.2.3");
    ok &= SaveFormBox([allowance] { allowance->AmountsAreNumbers(); }, folder, "importo");
    allowance->Unload();
    auto* levels = new shell::Operatori(session);
    levels->ShowModeless();
    Settle(levels);
    levels->ShowOperator(3);
    ui::SetText(levels->Tx[3], "x");
    ok &= SaveFormBox([levels] { levels->Command1->click(); }, folder, "livello");
    levels->Unload();
    QCoreApplication::processEvents();
    // What a desktop says when another desktop, a conversion or a file-size limit came between.
    const std::string banks = "C:\\WQORM\\tabcom\\banca.dat";
    // A save of the comune in record 1 refused: the regional rate typed here, the municipal
    // rate typed here and by the other desk; the record found as each case has it.
    const auto refused = [](bool sameComune, std::optional<std::string> text, bool exists) {
        tables::RefusedSave save;
        save.windowsPath = "C:\\WQORM\\tabcom\\comuni.dat";
        save.record = 1;
        save.readInUse = true;
        save.nowExists = exists;
        save.nowText = std::move(text);
        save.readError = 59;
        save.boxes = {
            {"Denominazione", "MILANO", "MILANO", sameComune ? "MILANO" : "COMUNE 00001", true},
            {"Cod.Catastale", "F205", "F205", sameComune ? "F205" : "X001", true},
            {"Addizionale Com.le", "0.8", "0.9", sameComune ? "1.0" : "0.2", false},
            {"Addizionale Reg.le", "1.73", "2.03", sameComune ? "1.73" : "1.4", false},
        };
        if (!save.nowText || !tables::InUse(*save.nowText))
            for (auto& box : save.boxes) box.now.clear();
        return platform::MessageBox{tables::AnswerRefusedSave(save).message, "",
                                    platform::kOkOnly | platform::kExclamation};
    };
    const struct {
        const char* name;
        platform::MessageBox box;
    } shared[] = {
        {"record-cambiato", refused(true, "$", true)},
        {"record-altro", refused(false, "$", true)},
        {"record-sparito", refused(false, "", false)},
        {"record-illeggibile", refused(false, std::nullopt, true)},
        {"tabella-occupata",
         {records::LockBusyMessage(banks, "per non memorizzare"), "",
          platform::kRetryCancel | platform::kExclamation}},
        {"conversione-occupata",
         {records::LockBusyMessage(banks, "per non convertire nessun archivio"), "",
          platform::kRetryCancel | platform::kExclamation}},
        {"conversione-annullata",
         {tables::kConversionCancelled, "", platform::kOkOnly | platform::kExclamation}},
        {"utenti-cancellato",
         {records::kUserFileGoneText, "", platform::kOkOnly | platform::kExclamation}},
        {"primo-avvio-altro-desktop",
         {records::kFirstStartGaveWayText, "", platform::kOkOnly | platform::kExclamation}},
        {"limite-dimensione",
         {"Errore tipo  60 nel file c:\\wqorm\\user.dat al record  7", "", platform::kOkOnly}},
    };
    for (const auto& [name, box] : shared) ok &= SaveBox(box, folder, name);

    // A refused save of an allowance table that names 60 amounts typed: the box fits the screen
    // with its button, the amounts scroll under its first paragraph.
    tables::RefusedSave anf;
    anf.windowsPath = "C:\\WQORM\\tabef.dat";
    anf.record = 3;
    anf.readInUse = true;
    anf.nowExists = true;
    anf.nowText = "$";
    for (int box = 1; box <= 60; ++box)
        anf.boxes.push_back({"L'importo in riga " + std::to_string((box - 1) / 9 + 1) +
                                 ", colonna " + std::to_string((box - 1) % 9 + 1),
                             "0", std::to_string(1200 + box) + ".50", "0", false});
    anf.boxes.push_back({"Numero tabella", "1", "1", "2", true});
    ok &= SaveBox(
        {tables::AnswerRefusedSave(anf).message, "", platform::kOkOnly | platform::kExclamation},
        folder, "anf-rifiutato", true);

    // Another desk stores an operator in the first empty row while this one types another there:
    // the refusal names the row and what was typed, and the form shows the row as it now is.
    records::RecordFiles otherFiles;
    records::UserTable otherDesk;
    records::LoadUsers(otherFiles, otherDesk);
    auto* rows = new shell::Operatori(session);
    rows->ShowModeless();
    Settle(rows);
    int row = 1;
    while (row < 9 && !QString::fromLatin1(otherDesk.UserName[row]).trimmed().isEmpty()) ++row;
    otherDesk.UserName[row] = "Anna Neri";
    otherDesk.NewPassword[row] = "Anna2024";
    otherDesk.UserLevel[row] = "A";
    int reply = 0;
    records::SaveUsers(otherFiles, otherDesk, reply);
    rows->ShowOperator(row);
    ui::SetText(rows->Tx[1], "Marco Blu");
    rows->Tx[2]->setText("Marco77");
    ui::SetText(rows->Tx[3], "B");
    auto before = platform::SetMessageBackend(
        std::make_shared<ui::ExplainedFailures>(std::make_shared<ui::QtMessages>()));
    bool refusedShot = false;
    ShootBoxAfterNext(folder, "operatore-altra-postazione", refusedShot);
    rows->Command1->click();
    platform::SetMessageBackend(before);
    ok &= refusedShot;
    ok &= Save(rows, folder, "operatori-dopo-rifiuto");

    // The other desk sets operator 1's password while this one types another for her: the
    // refusal says that both desks changed it, showing neither.
    auto* passwords = new shell::Operatori(session);
    passwords->ShowModeless();
    Settle(passwords);
    records::LoadUsers(otherFiles, otherDesk);
    otherDesk.NewPassword[1] = "AltraPw1";
    records::SaveUsers(otherFiles, otherDesk, reply);
    passwords->ShowOperator(1);
    passwords->Tx[2]->setText("QuestaPw1");
    before = platform::SetMessageBackend(
        std::make_shared<ui::ExplainedFailures>(std::make_shared<ui::QtMessages>()));
    bool clashShot = false;
    ShootBoxAfterNext(folder, "password-entrambe", clashShot);
    passwords->Command1->click();
    platform::SetMessageBackend(before);
    ok &= clashShot;
    passwords->Unload();
    QCoreApplication::processEvents();

    // The operator login keeps the list of its first opening; operator 1 then renames herself
    // here, and a login on her old name says that this desk changed it.
    auto* login = new shell::Logut(session);
    login->ShowModeless();
    Settle(login);
    login->Command2->click();
    session.state.ActiveUser = 1;
    auto* renamed = new shell::Operatori2(session);
    renamed->loginName = session.state.users.UserName[1];
    renamed->ShowModeless();
    Settle(renamed);
    ui::SetText(renamed->tx[1], "Anna Rossi");
    renamed->Command1->click();
    QCoreApplication::processEvents();
    login->ShowModeless();
    Settle(login);
    login->Lista->setCurrentRow(0);
    login->Txpw->setText("x");
    ok &= SaveFormBox([login] { login->Command1->click(); }, folder, "accesso-rinominato-qui");
    login->Unload();
    QCoreApplication::processEvents();

    // A save refused by a lock file that this account may not open, and a table form opened
    // while the user file could not be read.
    ok &= SaveBox({"Errore tipo  70 nell'apertura del file " + banks +
                       records::UnopenableLockNote(
                           platform::UnopenableLockError("Permission denied", ".banca.dat.lock"),
                           banks),
                   "", platform::kOkOnly},
                  folder, "blocco-illeggibile");
    ok &= SaveBox({shell::kNoDataPathText, "", platform::kOkOnly | platform::kExclamation}, folder,
                  "percorso-dati");
    return ok ? 0 : 1;
}
