// The supervisor login (frmLogin), which leads to the general data.
#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

#include "ui/form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

struct Session;

// Whether a typed password, in upper case, is the master password (whose case does not count),
// compared in constant time.
bool IsMasterPassword(std::string_view typed);

// Supervisor login. Cancelling hides it (the next opening shows it as it was left); a correct
// password unloads it and calls onLoggedIn.
class FrmLogin : public ui::Form {
  public:
    explicit FrmLogin(Session& session, QWidget* owner = nullptr);

    void CheckPassword();
    void CancelLogin();  // cmdCancel

    std::function<void()> onLoggedIn;

    QLabel* Label2;
    QLineEdit* txtPassword;
    QPushButton* Command1;
    QPushButton* cmdCancel;

  protected:
    void OnLoad() override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;
    void OnCloseBox() override { CancelLogin(); }

  private:
    Session& session_;
};

}  // namespace shell
