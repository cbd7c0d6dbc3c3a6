/*
 * Keeps form names mapped to opener and unloader callbacks in two separate maps. Adding under a
 * name already present replaces the earlier callback. Open treats a missing name and an empty
 * std::function alike, showing a warning and returning false. Unload does nothing in either case.
 */
#include "shell/form_registry.h"

#include "platform/messages.h"

namespace shell {

void FormRegistry::Add(const std::string& formName, FormOpener open) {
    openers_[formName] = std::move(open);
}

bool FormRegistry::Has(const std::string& formName) const {
    return openers_.count(formName) != 0;
}

bool FormRegistry::Open(const std::string& formName, Session& session, QWidget* owner) const {
    auto it = openers_.find(formName);
    if (it == openers_.end() || !it->second) {
        platform::MsgBox("Funzione non disponibile", platform::kOkOnly | platform::kExclamation);
        return false;
    }
    // A copy: the opener may replace itself while its form is open.
    FormOpener open = it->second;
    open(session, owner);
    return true;
}

void FormRegistry::AddUnloader(const std::string& formName, std::function<void()> unload) {
    unloaders_[formName] = std::move(unload);
}

void FormRegistry::Unload(const std::string& formName) const {
    auto it = unloaders_.find(formName);
    if (it != unloaders_.end() && it->second) it->second();
}

}  // namespace shell
