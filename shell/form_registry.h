// The forms that the desktop's menus and toolbar open, by form name. Each library of forms
// registers its own at start-up, so the menus need not know them:
//   "frmLogin" (supervisor login), "Logut" (operators), "Logog" (operator login before a
//   program start and "Cambia utente attivo"), "frmAbout", "conversione", "banche",
//   "Frmcomuni", "concessioni", "sedinps", "sedinail", "assegnifam", "fortelem".
// An opener shows its form as the form requires (modally, except the About box) and returns
// when the modal form closes; it leaves its results in the session. A form kept loaded between
// openings may register an unloader, so that code which replaces the form's file can make its
// next opening start afresh.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace shell {

struct Session;

using FormOpener = std::function<void(Session& session, QWidget* owner)>;

class FormRegistry {
  public:
    // Registers or replaces the opener of a form.
    void Add(const std::string& formName, FormOpener open);
    bool Has(const std::string& formName) const;
    // Opens the form; without an opener, tells the operator the function is not available and
    // returns false.
    bool Open(const std::string& formName, Session& session, QWidget* owner) const;

    // Registers how a kept form is unloaded.
    void AddUnloader(const std::string& formName, std::function<void()> unload);
    // Unloads the form when it is loaded (shown or hidden); nothing otherwise.
    void Unload(const std::string& formName) const;

  private:
    std::map<std::string, FormOpener> openers_;
    std::map<std::string, std::function<void()>> unloaders_;
};

}  // namespace shell
