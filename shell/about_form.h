// The About box (frmAbout).
#pragma once

#include <QWidget>
#include <string>

#include "ui/form.h"

class QLabel;
class QPushButton;

namespace shell {

struct Session;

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
