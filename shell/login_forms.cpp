/*
 * Registers openers for the login forms and the About box. Logog and Admin are made afresh at each
 * opening. The supervisor login, operators, operator login and About forms live in one shared Kept
 * object captured by every opener, and each is created on its first opening through a FormInstance
 * factory. The modal openers chain forms through callbacks that set local flags: a login opens
 * Admin, and Admin's operators button opens Operatori once Admin's modal loop has returned.
 */
#include "shell/login_forms.h"

#include <QPointer>
#include <memory>

#include "shell/form_registry.h"
#include "shell/session.h"

namespace shell {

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
            // The factory may run later; QPointer gives it null instead of a dangling pointer if
            // the owner is destroyed meanwhile.
            QPointer<QWidget> parent(owner);
            kept->login = std::make_unique<ui::FormInstance<FrmLogin>>(
                [&session, parent] { return new FrmLogin(session, parent.data()); });
        }
        bool loggedIn = false;
        FrmLogin& login = kept->login->Get();
        // Reassigned at every opening because it captures a local that lives only for this call.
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
        // Only a box that is not already showing is centred on the owner, so a box left open stays
        // where the user moved it.
        if (owner && !about.isVisible())
            about.move(owner->geometry().center() - about.rect().center());
        // Being modeless, this returns at once; raise and activateWindow bring an already open box
        // to the front.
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
        // Safe to capture logut by reference because Kept keeps it alive; the own-data form opens
        // modally from inside the login callback.
        logut.onLoggedIn = [&session, owner, &logut] {
            auto* own = new Operatori2(session, owner);
            own->loginName = logut.LoggedInName();
            own->ShowModal();
        };
        logut.ShowModal();
    });
}

}  // namespace shell
