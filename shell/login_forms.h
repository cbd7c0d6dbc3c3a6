// The desktop's login forms: the operator login before a program start (Logog), the supervisor
// login (frmLogin) and its general-data form (admin), the operators form (operatori), the operator
// login (Logut) that leads to the operator's own data (operatori2), and the About box (frmAbout).
//
// Passwords never show: the boxes echo nothing and open empty. An empty password box keeps the
// stored password; typing sets a new one, saved as hashes by the user file.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace shell {

struct Session;
class FormRegistry;

// Registers "Logog", "frmLogin" (which leads to admin and operatori), "Logut" (which leads to
// operatori2) and "frmAbout".
void RegisterLoginForms(FormRegistry& forms);

// The operator's year file: "c:\wqorm\anno", the name as loaded (16 characters with its blanks,
// made safe for a file name) and ".dat".
std::string YearFilePath(std::string_view operatorName);

// Whether a typed password, in upper case, is the master password (whose case does not count),
// compared in constant time.
bool IsMasterPassword(std::string_view typed);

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
    void Refuse(const char* text, int box);
    Session& session_;
};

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

// Operator login that leads to the operator's own data. Hidden, never unloaded, when it closes:
// the list keeps the names of its first opening.
class Logut : public ui::Form {
  public:
    explicit Logut(Session& session, QWidget* owner = nullptr);

    void Accept();  // Command1
    void Cancel();  // Command2

    // Called after a successful login; shows the operator's data and returns when it closes.
    std::function<void()> onLoggedIn;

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
};

// The logged-in operator's own name and password.
class Operatori2 : public ui::Form {
  public:
    explicit Operatori2(Session& session, QWidget* owner = nullptr);

    QLabel* Label6;
    std::array<QLineEdit*, 3> tx{};  // 1 name, 2 password
    QPushButton* Command1;
    QPushButton* Command2;
    QStatusBar* StatusBar1;

  protected:
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    int IndexOf(QWidget* control) const;
    void SaveAndClose();
    Session& session_;
    int n_ = 0;
};

// The "Versione " label of the About box: major.minor.revision.
std::string VersionText();

// The About box, the one form that is not modal. Its system-information button starts the
// program of the "sysinfo_program" setting (a path, or a name looked up on PATH).
class FrmAbout : public ui::Form {
  public:
    explicit FrmAbout(Session& session, QWidget* owner = nullptr);

    void StartSysInfo();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDisclaimer;
    QLabel* Label3;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

  protected:
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    Session& session_;
};

}  // namespace shell
