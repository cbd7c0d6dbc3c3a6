// What the login forms share: the operators' list, the password boxes and the refusal of a wrong
// password, the default button, the user file's save as the forms ask for it, and the text
// helpers of their boxes.
#pragma once

#include <QListWidget>
#include <QScopedValueRollback>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text.h"

class QLineEdit;
class QPushButton;

namespace records {
struct UserTable;
struct LoginFound;
}

namespace ui {
class Form;
}

namespace shell {

struct Session;

namespace login_detail {

constexpr int kOperators = 9;
constexpr int kPasswordLength = 10;

void WrongPassword(ui::Form& form, QLineEdit* box);

QLineEdit* PasswordBox(QWidget* parent);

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

void FillOperatorList(QListWidget* list, const records::UserTable& users);

// The name that the list shows for operator n (1-9), as the user file held it when the list was
// filled.
std::string ListedName(const QListWidget* list, int n);

// The sentence that says that operator n's row no longer holds the name listed, since the moment
// named by when: its name now, or that it is empty. A new name may be the same operator's, so
// the sentence says only that the name changed. It says that this desktop made the change only
// when here tells so (records::NameChangedHere); otherwise it names no desktop, since the change
// may come from this one or another.
std::string RowChangedText(int n, std::string_view listed, std::string_view now,
                           std::string_view when, bool here = false);

// Refuses a login that the user file does not allow as it is now (records::CheckLogin): the box
// that says why, unless the file's own report said it, and the focus on the password box.
// changedHere: the row's name went from listed to what the file holds by this desktop's saves.
void RefuseLogin(ui::Form& form, QLineEdit* box, int user, std::string_view listed,
                 const records::LoginFound& found, bool changedHere = false);

bool IsBlank(std::string_view s);
using platform::Trim;
using platform::TrimRight;
std::string Pad(std::string s, std::size_t width);

// SaveUsers, and whether it failed after the operator confirmed it: the form that asked then
// stays open with what was typed (the failure has been reported). Answered No, the form goes on
// as after a save. A save refused because another desktop wrote the file has refreshed the
// table under what was typed: showValues then puts the table's values in the form's boxes.
bool SaveFailed(Session& session, const std::function<void()>& showValues = {});

// A password edit: an empty box keeps the stored password, anything else sets a new one.
void StorePassword(records::UserTable& users, int n, const QLineEdit* box);

constexpr const char* kBrowserHelp =
    "Seleziona l'azione tramite i pulsanti   oppure <F9>=modifica  <Esc>=Abbandona";

// The old forms' default button: Enter on a button presses that button, anywhere else the
// form's default command.
void PressDefault(QWidget* control, int& keyCode, QPushButton* defaultButton,
                  const std::function<void()>& cancel);

}  // namespace login_detail
}  // namespace shell
