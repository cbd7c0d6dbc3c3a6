// The record browser that the reference-table forms share: one record of a random table file at
// a time in a row of fixed-width boxes, a list of the records in use, previous and next, modify,
// save and exit, and the field editing of the desktop's forms (trim and select on entering a box,
// fill with blanks on leaving it, Enter and Up move between boxes, F9 saves, Esc closes). Each form
// is a BrowserSpec: its file, layout, boxes, help texts and the points where it departs.
#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tables/layout.h"
#include "tables/table_file.h"
#include "ui/form.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace shell {
struct Session;
}

namespace tables {

class RecordBrowser;

inline constexpr int kTableSlot = 1;
inline constexpr const char* kActionHint =
    "Seleziona l'azione tramite i pulsanti   oppure <F9>=modifica  <Esc>=Abbandona";

struct BoxSpec {
    std::string label;
    int width = 0;                    // the box's maximum length
    int field = 0;                    // the element of the Field table it feeds
    std::optional<std::string> help;  // none: the status bar keeps the last help
};

struct BrowserSpec {
    std::string formName;
    std::string caption;
    std::string relPath;  // after the data path, e.g. "\tabcom\banca.dat"
    int recLen = 0;
    int listLimit = 0;  // records 1..listLimit fill the list; 0: no list
    int nextLimit = 0;  // the last record "next" reaches
    RecordLayout layout;
    std::vector<BoxSpec> boxes;  // boxes 1..N
    // The list text of a record in use; nullopt gives no row. Default: the text of listBox less
    // its trailing blanks.
    int listBox = 0;
    std::function<std::optional<std::string>(const CutRecord&)> listText;
    // The boxes whose texts identify a record (its name and code): a save refused because the
    // record changed carries the boxes typed here over only while these still hold what was read.
    std::vector<int> keyBoxes;
    // How the messages name a box whose label is shared or missing; others go by their label.
    std::map<int, std::string> boxNames;
    // F2 in these boxes runs the comune picker; the function then fills the form's boxes.
    std::map<int, std::function<void(RecordBrowser&)>> comuneBoxes;
    bool recordBox = true;     // tx(0) and "Rk"
    bool modifyButton = true;  // Command1
    bool saveButton = true;    // Command2 visible
    bool actionHint = true;    // the hint at load and after previous and next
    bool escUnloads = false;   // Esc unloads instead of hiding
    bool trimOnSave = false;   // boxes lose their outer blanks before they are filled
    bool refreshListOnSave = false;  // the save button fills the list again
    // Boxes that hold a number with a decimal point (tables/decimal_box.h); a save refuses one
    // that holds another text, naming it as amountName says ("L'importo in riga 3, ...").
    int amountFirst = 0, amountLast = 0;
    std::function<std::string(int box)> amountName;
    // Places the boxes and their labels; the default puts one box per row under its label.
    std::function<void(RecordBrowser&, QGridLayout*)> arrange;
};

class RecordBrowser : public ui::Form {
  public:
    RecordBrowser(shell::Session& session, BrowserSpec spec, QWidget* owner = nullptr);

    const BrowserSpec& Spec() const { return spec_; }
    shell::Session& Session() { return session_; }
    int BoxCount() const { return static_cast<int>(spec_.boxes.size()); }
    // The current record number.
    int Current() const { return current_; }

    // LoadList and ShowRecord answer whether they read what they show; a form whose read failed
    // is unloaded (after the record procedures' message), so that nothing it did not read is
    // ever saved.
    bool LoadList();
    bool ShowRecord();
    // Writes the boxes as the current record, only if the record still holds what the form
    // read: otherwise nothing is written, the form shows the record as it now is (with the boxes
    // typed here only when it is still the same record, tables/refused_save.h), the list is
    // filled again, and one box says what was found. Answers whether the record was written.
    bool SaveRecord();
    void Messaggio(const std::string& text);
    void messaggi(int box);

    void Previous();   // Command7
    void Next();       // Command6
    void Modify();     // Command1
    void Save();       // Command2: asks, then saves
    void Exit();       // Command3
    void ChooseRow(int row);  // a row of Lista
    // Whether every amount box holds a number (commas pasted in become points); otherwise one
    // box names the first that does not, which gets the focus with its text selected.
    bool AmountsAreNumbers();

    // A box's text in ANSI, and setting it (counts as a change of the text).
    std::string BoxText(int box) const;
    void SetBoxText(int box, const std::string& ansi);
    // A box as the messages name it.
    std::string BoxName(int box) const;

    std::vector<QLineEdit*> tx;  // tx[0] the record number (null without it), tx[1..N]
    std::vector<QLabel*> labels;  // labels[i] of box i (null without a label)
    QComboBox* Lista = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

  protected:
    void OnLoad() override;
    void OnGotFocus(QWidget* control) override;
    void OnLostFocus(QWidget* control) override;
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;
    void OnKeyPress(QWidget* control, int& keyAscii) override;

    // The box number of a control: 0 the record number, 1..N the boxes, -1 none.
    int BoxOf(const QWidget* control) const;

  private:
    // Slot 1 on the table file, opened; false (after the record procedures' message) when the
    // file cannot be opened.
    bool OpenTable();
    void CloseFiles();
    // The table's Windows path; the data path loses its trailing blanks, as at every opening.
    std::string TablePath();
    void RunPicker(int box);
    // Shows a record's text in the boxes and takes it, with its bytes, as what the form read.
    void TakeRecord(const std::string& text, RecordBytes bytes);
    // After a refused save: the record as the file now holds it, under the boxes typed here
    // where they carry over, and the one box that says so; a record that cannot be read
    // unloads the form.
    void AfterRefusedSave(const RecordBytes& now);
    // The list filled again, showing the current record's row when it has one.
    bool ReloadList();

    shell::Session& session_;
    BrowserSpec spec_;
    int current_ = 1;
    std::vector<int> rowRecords_;
    std::string kept_;
    // The record as the form read it (or last wrote it), and the box texts it gave.
    RecordBytes loaded_;
    std::vector<std::string> loadedBoxes_;
    bool loadedInUse_ = false;
};

// Fits the default arrangement: a label and its box per row.
void ArrangeRows(RecordBrowser& form, QGridLayout* grid);

}  // namespace tables
