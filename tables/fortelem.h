// The telematic-filing subjects "fortelem": a record browser with a person block and a company
// block (one shown at a time), the provider-type and subject-type lists, the checks of the tax
// code, VAT number and birth date, the birth data decoded from the tax code, and the comune
// picker on four boxes.
#pragma once

#include "tables/record_browser.h"

class QGroupBox;
class QListWidget;

namespace tables {

BrowserSpec TelematicSubjectsSpec();

class Fortelem : public RecordBrowser {
  public:
    explicit Fortelem(shell::Session& session, QWidget* owner = nullptr);

    void ChooseSubjectType(int row);   // a row of Lista2
    void ChooseProviderType(int row);  // a row of Lista3

    QGroupBox* Frame6;  // "Dati relativi a persone fisiche", boxes 3-13
    QGroupBox* Frame1;  // "Dati relativi a persone giuridiche", boxes 14-23
    QListWidget* Lista2;
    QListWidget* Lista3;

  protected:
    void OnLoad() override;
    void OnLostFocus(QWidget* control) override;

  private:
    // "P" locks the company block and zeroes its postcodes; "A" locks the person block.
    void LockBlock(char type);
    void FocusBack(int box);
};

}  // namespace tables
