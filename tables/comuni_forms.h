// The municipality archive form "Frmcomuni" (search by region, province, name, telephone prefix or
// postcode; show, edit and store a comune), its ICI rates view "frmici", and the comune picker
// "cercacomune" that the table forms open with F2.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tables/comuni.h"
#include "tables/table_file.h"
#include "ui/form.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace shell {
struct Session;
class FormRegistry;
}

namespace tables {

class Frmcomuni : public ui::Form {
  public:
    explicit Frmcomuni(shell::Session& session, QWidget* owner = nullptr);

    void ChooseCriterion(int k);  // Opzioni(k)
    void StartSearch();           // Command1
    // Command3. A comune whose record cannot be read unloads the form, so that nothing it did
    // not read is ever stored.
    void ShowSelectedComune();
    void Abandon();               // Command2
    // Command5: stores the comune only if its record still holds what the form read; otherwise
    // nothing is written, the form shows the record as it now is (with the boxes typed here only
    // when it is still the same comune, tables/refused_save.h), the hit list is searched again,
    // and one box says what was found.
    void SaveRecord();
    void ShowIci();               // Command6

    // The record number of each row of the hit list.
    const std::vector<int>& Hits() const { return hits_; }
    // The record of the comune shown; 0 before the first.
    int Shown() const { return shown_; }

    std::array<QRadioButton*, 6> Opzioni{};  // 1..5
    QLineEdit* Text1;
    QListWidget* List1;
    QLineEdit* Text2;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    std::array<QLineEdit*, 18> Tx{};  // 1..17
    QStatusBar* StatusBar1;

  protected:
    void OnLoad() override;
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;
    void OnKeyPress(QWidget* control, int& keyAscii) override;
    // The form stays loaded once shown: its close box hides it, as "Abbandona" does.
    void OnCloseBox() override { Leave(); }

  private:
    void Search();
    // The hit list filled anew from the archive for the key and criterion of the last search;
    // answers whether the archive could be opened.
    bool FillHits();
    // Fills the boxes from a comune's record text, and the concession it names.
    void ShowComune(const std::string& text);
    // After a refused save: the record as the file now holds it, under the boxes typed here
    // where they carry over, and the one box that says so; a record that cannot be read
    // unloads the form.
    void AfterRefusedSave(const RecordBytes& now);
    // The texts of boxes 1 to 17 (index 0 unused).
    using BoxTexts = std::array<std::string, 18>;
    BoxTexts TextsOfBoxes() const;
    void Messaggio(const std::string& text);
    bool OpenArchive();
    ComuneFields ReadComune(int record);
    int TxIndex(const QWidget* control) const;
    void Leave();
    void ListDoubleClicked();

    shell::Session& session_;
    Criterion criterion_ = Criterion::kNone;
    std::vector<int> hits_;
    // The key of the last search (ComuneSearch is shared with the picker).
    std::string searchKey_;
    int shown_ = 0;
    // The comune's record as the form read it (or last wrote it), and the box texts it gave.
    RecordBytes shownBytes_;
    BoxTexts shownTexts_;
    bool shownInUse_ = false;
};

// The ICI rate and deduction of the comune shown in the archive form.
class FrmIci : public ui::Form {
  public:
    FrmIci(shell::Session& session, int comuneRecord, QWidget* owner = nullptr);
    QLineEdit* Text1;
    QLineEdit* Text2;
    QPushButton* Command1;

  protected:
    void OnLoad() override;
    // Esc and Enter close the view, as its button does.
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    void Close();
    shell::Session& session_;
    int record_;
};

class Cercacomune : public ui::Form {
  public:
    explicit Cercacomune(shell::Session& session, QWidget* owner = nullptr);
    // Takes the selected row (the first hit when none is selected) and unloads the picker.
    void Pick();
    const std::vector<int>& Hits() const { return hits_; }

    QListWidget* List1;
    QPushButton* Command1;

  protected:
    void OnLoad() override;
    // Enter takes the selected row, Esc closes with the first hit; the arrows move in the list
    // wherever the focus is.
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    struct Hit {
        int record;
        std::string name, province, cap;
    };
    void Take(int row);

    shell::Session& session_;
    std::vector<int> hits_;
    std::vector<Hit> values_;
};

// Registers "Frmcomuni" (kept between openings) and "cercacomune".
void RegisterComuniForms(shell::FormRegistry& forms);

}  // namespace tables
