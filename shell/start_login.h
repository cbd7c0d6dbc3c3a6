// The operator login before a program start (Logog): it opens the operator's year file and
// writes the data-drive file.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>

#include "ui/form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

struct Session;

// The operator's year file: "c:\wqorm\anno", the name as loaded (16 characters with its blanks,
// made safe for a file name) and ".dat".
std::string YearFilePath(std::string_view operatorName);

// The product family shown by the operator login for a launch code ("" for none).
std::string ProductFamily(int launchCode);

// Operator login before a program start. Both buttons unload it; the close box is Annulla.
class Logog : public ui::Form {
  public:
    explicit Logog(Session& session, QWidget* owner = nullptr);

    // Chooses operator n (1-9): sets ActiveUser and opens the operator's year file.
    void Pick(int n);
    void Accept();  // Command1
    void Cancel();  // Command2

    QLabel* Label1;
    QListWidget* Lista;
    QLineEdit* Txpw;
    QPushButton* Command1;
    QPushButton* Command2;
    QFrame* yearFrame;
    QLineEdit* Text2;

  protected:
    // Enter presses the default command (Accedi, or the button that has the focus); Esc and the
    // close box cancel.
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;
    void OnCloseBox() override { Cancel(); }

  private:
    Session& session_;
    int picked_ = 0;
};

}  // namespace shell
