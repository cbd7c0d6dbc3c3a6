// Quivane: the office desktop. Opens the main window, runs its load event and lives until the
// main window is unloaded.
#include <QApplication>

#include "shell/login_forms.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "tables/table_forms.h"
#include "ui/message_boxes.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quivane");
    QApplication::setQuitOnLastWindowClosed(false);
    ui::UseQtMessages();

    shell::Session session;
    // Libraries of forms register their forms here.
    shell::RegisterLoginForms(session.forms);
    tables::RegisterTableForms(session.forms);

    shell::MainWindow window(session);
    window.onUnload = [] { QApplication::quit(); };
    window.Load();
    if (window.IsUnloaded()) return 0;
    window.show();
    return QApplication::exec();
}
