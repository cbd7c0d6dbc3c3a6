// The operator login (Logut) that leads to the operator's own data.
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>

#include "ui/form.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

struct Session;

// Operator login that leads to the operator's own data. Hidden, never unloaded, when it closes:
// the list keeps the names of its first opening.
class Logut : public ui::Form {
  public:
    explicit Logut(Session& session, QWidget* owner = nullptr);

    void Accept();  // Command1
    void Cancel();  // Command2

    // Called after a successful login; shows the operator's data and returns when it closes.
    std::function<void()> onLoggedIn;
    // The name of the operator of the last successful login, as the list shows it.
    const std::string& LoggedInName() const { return loggedInName_; }

    QListWidget* Lista;
    QLineEdit* Txpw;
    QPushButton* Command1;
    QPushButton* Command2;

  protected:
    void OnLoad() override;
    // Enter presses the default command, as in Logog; Esc and the close box cancel.
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;
    void OnCloseBox() override { Cancel(); }

  private:
    Session& session_;
    int chosen_ = 0;
    std::string loggedInName_;
    // The session's count of names written (records::UserTable::namesWritten) when the list was
    // filled: a login refused on a row tells by the later ones whether this desktop changed it.
    std::size_t listedAt_ = 0;
};

}  // namespace shell
