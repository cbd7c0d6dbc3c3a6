// The logged-in operator's own data (operatori2).
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "ui/form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace shell {

struct Session;

// The logged-in operator's own name and password.
class Operatori2 : public ui::Form {
  public:
    explicit Operatori2(Session& session, QWidget* owner = nullptr);

    QLabel* Label6;
    std::array<QLineEdit*, 3> tx{};  // 1 name, 2 password
    QPushButton* Command1;
    QPushButton* Command2;
    QStatusBar* StatusBar1;

    // The name that the operator login checked for the row; empty when the form was opened
    // without a login. The form opens only on a row that holds it (or, without one, any name).
    std::string loginName;

  protected:
    void OnLoad() override;
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    int IndexOf(QWidget* control) const;
    void SaveAndClose();
    Session& session_;
    int n_ = 0;
};

}  // namespace shell
