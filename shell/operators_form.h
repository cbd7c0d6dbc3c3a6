// The operators form (operatori), kept by the supervisor.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "ui/form.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace shell {

struct Session;

// The operators' names, passwords and levels, kept by the supervisor. Esc and F9 hide it (the
// next opening shows it as it was left); Command2 unloads it.
class Operatori : public ui::Form {
  public:
    explicit Operatori(Session& session, QWidget* owner = nullptr);

    void ShowOperator(int n);
    int Current() const { return n_; }

    QLineEdit* Text7;
    QPushButton* Command3;
    QPushButton* Command4;
    std::array<QLineEdit*, 4> Tx{};  // 1 name, 2 password, 3 level
    std::array<QRadioButton*, 3> Opzione{};
    QPushButton* Command1;
    QPushButton* Command5;
    QPushButton* Command2;
    QStatusBar* StatusBar1;

  protected:
    void OnLoad() override;
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    int IndexOf(QWidget* control) const;
    void Delete();
    std::function<void()> ShowValues();
    // Checks the option button of a level (none for another text).
    void ShowLevelOption(const std::string& level);
    // Whether every operator but skip has a level the user file can hold; otherwise a box names
    // the first other one and its level, which is shown with the focus in its box.
    bool LevelsFit(int skip = 0);
    Session& session_;
    int n_ = 1;
};

}  // namespace shell
