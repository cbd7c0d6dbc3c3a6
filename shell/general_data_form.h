// The general-data form (admin): data path, supervisor's name and password.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "ui/form.h"

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace shell {

struct Session;

// The general data: data path, supervisor's name and password. Unloaded whenever it closes;
// Command4 closes it and calls onOperators.
class Admin : public ui::Form {
  public:
    explicit Admin(Session& session, QWidget* owner = nullptr);

    void SaveGeneralData();  // Command1
    void Reset();            // Command3

    std::function<void()> onOperators;

    std::array<QLineEdit*, 4> TX{};
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QStatusBar* StatusBar1;

  protected:
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    int IndexOf(QWidget* control) const;
    void Refuse(const std::string& text, int box);
    Session& session_;
};

}  // namespace shell
