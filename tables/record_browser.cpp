/*
 * A form for one fixed-length table, driven by a BrowserSpec. The constructor builds the record
 * number box, the row list, one line edit per box, the buttons and a status bar. Every read goes
 * through ShowRecord, which opens the table's slot in the shared session files, reads, closes,
 * then hands the text to TakeRecord. TakeRecord remembers the bytes and boxes as read. A save
 * joins the boxes and writes only if the file still holds those bytes. Otherwise AfterRefusedSave
 * shows what changed and reloads. Boxes are trimmed when entered and padded to their width when
 * left.
 */
#include "tables/record_browser.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/messages.h"
#include "platform/text.h"
#include "records/users.h"
#include "shell/session.h"
#include "tables/decimal_box.h"
#include "tables/refused_save.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"

namespace tables {
namespace {

// While it lives, only the first message box is shown: a table that cannot be opened is
// reported once, not once per step that needs it.
class FirstBoxOnly : public platform::MessageBackend {
  public:
    FirstBoxOnly() = default;
    // Takes its own shared pointer so the backend setter can hold it. It keeps the backend it
    // replaced for Restore.
    void Install(std::shared_ptr<FirstBoxOnly> self) { inner_ = platform::SetMessageBackend(self); }
    // Puts the replaced backend back.
    void Restore() { platform::SetMessageBackend(std::move(inner_)); }
    int Show(const platform::MessageBox& box) override {
        // After the first box, later boxes get the default answer of their style without being
        // shown.
        if (shown_) return platform::DefaultAnswer(box.style);
        shown_ = true;
        return inner_->Show(box);
    }

  private:
    std::shared_ptr<platform::MessageBackend> inner_;
    bool shown_ = false;
};

// The tip doubles as the accessible name, since the button shows only an icon.
QPushButton* PictureButton(QWidget* parent, QStyle::StandardPixmap icon, const char* tip) {
    auto* b = new QPushButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

}  // namespace

// Default arrangement: box i goes on row i-1, with its label in column 0 when it has one.
void ArrangeRows(RecordBrowser& form, QGridLayout* grid) {
    for (int i = 1; i <= form.BoxCount(); ++i) {
        if (form.labels[i]) grid->addWidget(form.labels[i], i - 1, 0);
        grid->addWidget(form.tx[i], i - 1, 1, Qt::AlignLeft);
    }
}

RecordBrowser::RecordBrowser(shell::Session& session, BrowserSpec spec, QWidget* owner)
    : ui::Form(owner), session_(session), spec_(std::move(spec)) {
    setWindowTitle(ui::FromAnsi(spec_.caption));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    const QFontMetrics metrics(font());
    const int n = BoxCount();
    // Slot 0 of tx is the record number box, null unless recordBox is set. labels[0] is always
    // null.
    tx.assign(static_cast<std::size_t>(n) + 1, nullptr);
    labels.assign(static_cast<std::size_t>(n) + 1, nullptr);
    // The focus chain follows creation: the record number and the list come before the boxes.
    auto* top = new QHBoxLayout;
    if (spec_.recordBox) {
        top->addWidget(new QLabel("Rk", this));
        tx[0] = new QLineEdit(this);
        tx[0]->setFixedWidth(metrics.averageCharWidth() * 6);
        top->addWidget(tx[0]);
    }
    if (spec_.listLimit > 0) {
        Lista = new QComboBox(this);
        Lista->setMinimumWidth(metrics.averageCharWidth() * 40);
        top->addWidget(Lista, 1);
        // activated fires only on the user's choice, not on setCurrentIndex.
        connect(Lista, &QComboBox::activated, this, [this](int row) { ChooseRow(row); });
    }
    top->addStretch();
    outer->addLayout(top);

    for (int i = 1; i <= n; ++i) {
        const BoxSpec& b = spec_.boxes[static_cast<std::size_t>(i - 1)];
        auto* box = new QLineEdit(this);
        // The maximum length equals the stretch width, so a typed text is never cut when joined.
        box->setMaxLength(b.width);
        // Wide enough for the field in capitals, up to a line's width.
        box->setFixedWidth(ui::WidthFor(box, QString(std::min(b.width, 60), QLatin1Char('X'))));
        tx[i] = box;
        if (!b.label.empty()) labels[i] = new QLabel(ui::FromAnsi(b.label), this);
        // Boxes with a field number in range mirror every text change, as ANSI, into
        // session_.files.Field. Field 0 and numbers out of range are not mirrored.
        if (b.field > 0 && b.field < records::kFieldCount) {
            const int field = b.field;
            connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) {
                session_.files.Field[static_cast<std::size_t>(field)] = ui::ToAnsi(text);
            });
        }
    }

    auto* grid = new QGridLayout;
    if (spec_.arrange)
        spec_.arrange(*this, grid);
    else
        ArrangeRows(*this, grid);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    Command7 = PictureButton(this, QStyle::SP_ArrowLeft, "Record precedente");
    Command6 = PictureButton(this, QStyle::SP_ArrowRight, "Record successivo");
    Command1 = PictureButton(this, QStyle::SP_FileDialogDetailedView, "Modifica il record corrente");
    Command2 = PictureButton(this, QStyle::SP_DialogSaveButton, "Memorizza il record modificato");
    Command3 = PictureButton(this, QStyle::SP_DialogCloseButton, "Esce e torna al menu");
    for (QPushButton* b : {Command7, Command6, Command1, Command2, Command3}) buttons->addWidget(b);
    buttons->addStretch();
    outer->addLayout(buttons);
    if (!spec_.modifyButton) Command1->hide();
    if (!spec_.saveButton) Command2->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    // The bar is sized for the longest of the action hint and the box help lines.
    std::vector<std::string> hints{kActionHint};
    for (const BoxSpec& b : spec_.boxes)
        if (b.help) hints.push_back(*b.help);
    ui::FitStatusBar(StatusBar1, hints);

    connect(Command7, &QPushButton::clicked, this, [this] { Previous(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Next(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Modify(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Save(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Exit(); });
}

void RecordBrowser::OnLoad() {
    // Repeated errors are reported only once, and only during the load.
    auto once = std::make_shared<FirstBoxOnly>();
    once->Install(once);
    current_ = 1;
    // When the list cannot open the table, ShowRecord is not tried.
    const bool read = LoadList() && ShowRecord();
    once->Restore();
    // The boxes are cut even from a record text that is not in use.
    if (!read) return Unload();
    if (spec_.actionHint) Messaggio(kActionHint);
}

bool RecordBrowser::OpenTable() {
    records::RecordFiles& files = session_.files;
    // The slot's path and record length are set on each open, since the session's files are shared
    // with other forms.
    files.FileNo = kTableSlot;
    files.FilePath[kTableSlot] = TablePath();
    files.RecLen[kTableSlot] = static_cast<std::int16_t>(spec_.recLen);
    files.OpenRandom();
    return files.IsOpen(kTableSlot);
}

void RecordBrowser::CloseFiles() { session_.files.Close(kTableSlot); }

std::string RecordBrowser::TablePath() {
    records::UserTable& users = session_.state.users;
    // The session's DataPath is trimmed in place.
    users.DataPath = TrimRight(users.DataPath);
    return users.DataPath + spec_.relPath;
}

bool RecordBrowser::LoadList() {
    if (!Lista) return true;
    Lista->clear();
    rowRecords_.clear();
    if (!OpenTable()) return false;
    records::RecordFiles& files = session_.files;
    // rowRecords_ runs parallel to the list rows, holding each row's record number.
    for (int r = 1; r <= spec_.listLimit; ++r) {
        files.FileNo = kTableSlot;
        files.RecNo = static_cast<std::int16_t>(r);
        // A record that cannot be read is not listed; its buffer would hold the previous one.
        if (!files.ReadRecord()) continue;
        const std::string& text = files.ReadBuffer[kTableSlot];
        if (!InUse(text)) continue;
        const CutRecord cut = CutRecordText(spec_.layout, text, BoxCount());
        std::optional<std::string> row;
        // listText comes first, then listBox. With neither, nothing is listed.
        if (spec_.listText)
            row = spec_.listText(cut);
        else if (spec_.listBox > 0 && spec_.listBox <= BoxCount())
            row = TrimRight(cut.boxes[static_cast<std::size_t>(spec_.listBox)]);
        if (!row) continue;
        Lista->addItem(ui::FromAnsi(*row));
        rowRecords_.push_back(r);
    }
    // No row is selected after loading.
    Lista->setCurrentIndex(-1);
    CloseFiles();
    return true;
}

bool RecordBrowser::ShowRecord() {
    records::RecordFiles& files = session_.files;
    bool read = OpenTable();
    if (read) {
        files.RecNo = static_cast<std::int16_t>(current_);
        read = files.ReadRecord();
    }
    CloseFiles();
    if (!read) {
        // Boxes left from another record, or blank, must never be saved over this one.
        Unload();
        return false;
    }
    // The record number is shown only when its box exists.
    if (tx[0]) ui::SetText(tx[0], std::to_string(current_));
    TakeRecord(files.ReadBuffer[kTableSlot], files.ReadBytes[kTableSlot]);
    return true;
}

// kept_ is rejoined on save, loaded_ is compared when saving, and loadedBoxes_ feeds the report of
// a refused save.
void RecordBrowser::TakeRecord(const std::string& text, RecordBytes bytes) {
    const CutRecord cut = CutRecordText(spec_.layout, text, BoxCount());
    kept_ = cut.kept;
    for (int i = 1; i <= BoxCount(); ++i) SetBoxText(i, cut.boxes[static_cast<std::size_t>(i)]);
    loaded_ = std::move(bytes);
    loadedBoxes_ = cut.boxes;
    loadedInUse_ = InUse(text);
}

// For each box, collects its name, its text as read, as typed and as now in the file, and whether
// it is a key box. AnswerRefusedSave then gives the message and which typed texts carry over.
void RecordBrowser::AfterRefusedSave(const RecordBytes& now) {
    RefusedSave refused;
    refused.windowsPath = TablePath();
    refused.record = current_;
    refused.readInUse = loadedInUse_;
    refused.nowExists = now.has_value();
    refused.nowText = FoundRecordText(spec_.recLen, now, refused.readError);
    // With no text found, cutting "" leaves every box empty.
    const CutRecord found = CutRecordText(spec_.layout, refused.nowText.value_or(""), BoxCount());
    // Entering and leaving a box trims and fills it, which edits nothing.
    for (int i = 1; i <= BoxCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        RefusedBox box{BoxName(i), k < loadedBoxes_.size() ? loadedBoxes_[k] : "", BoxText(i),
                       found.boxes[k], false};
        box.key = std::find(spec_.keyBoxes.begin(), spec_.keyBoxes.end(), i) !=
                  spec_.keyBoxes.end();
        refused.boxes.push_back(std::move(box));
    }
    const RefusedSaveAnswer answer = AnswerRefusedSave(refused);
    if (!refused.nowText) {
        // Boxes that match no record the form could read are never kept.
        platform::MsgBox(answer.message, platform::kOkOnly | platform::kExclamation);
        return Unload();
    }
    // The boxes now show the file's record, with the carried typed texts laid over it. loaded_
    // becomes now, so the next save compares against it.
    TakeRecord(*refused.nowText, now);
    for (int i = 1; i <= BoxCount(); ++i)
        if (answer.carried[static_cast<std::size_t>(i - 1)])
            SetBoxText(i, refused.boxes[static_cast<std::size_t>(i - 1)].typed);
    // The list shows the file as it now is, as the boxes do.
    const bool listed = ReloadList();
    platform::MsgBox(answer.message, platform::kOkOnly | platform::kExclamation);
    if (!listed) Unload();
}

bool RecordBrowser::ReloadList() {
    if (!Lista) return true;
    if (!LoadList()) return false;
    // The current record's row is reselected when it is listed.
    const auto row = std::find(rowRecords_.begin(), rowRecords_.end(), current_);
    if (row != rowRecords_.end())
        Lista->setCurrentIndex(static_cast<int>(row - rowRecords_.begin()));
    return true;
}

bool RecordBrowser::SaveRecord() {
    // A form whose read failed holds nothing to save.
    if (IsUnloaded()) return false;
    std::vector<std::string> boxes(static_cast<std::size_t>(BoxCount()) + 1);
    for (int i = 1; i <= BoxCount(); ++i)
        boxes[static_cast<std::size_t>(i)] = spec_.trimOnSave ? Trim(BoxText(i)) : BoxText(i);
    // The table is replaced whole under its lock; no slot stays open on the old file.
    CloseFiles();
    const std::string text = JoinRecordText(spec_.layout, boxes, kept_);
    const RecordSaveResult saved =
        SaveRecordIfUnchanged(TablePath(), spec_.recLen, current_, loaded_, text);
    // Only kChanged gets the reconcile step; every other failure just returns false.
    if (saved.outcome == RecordSaveOutcome::kChanged) AfterRefusedSave(saved.now);
    if (saved.outcome != RecordSaveOutcome::kSaved) return false;
    // After a save, the next comparison is against what was just written.
    loaded_ = saved.now;
    loadedBoxes_ = CutRecordText(spec_.layout, text, BoxCount()).boxes;
    return true;
}

void RecordBrowser::Messaggio(const std::string& text) {
    StatusBar1->showMessage(ui::FromAnsi(text));
}

// A box with help updates the session's shared FieldHelp. Otherwise the last help shown stays, as
// it does for box 0.
void RecordBrowser::messaggi(int box) {
    if (box >= 1 && box <= BoxCount()) {
        const auto& help = spec_.boxes[static_cast<std::size_t>(box - 1)].help;
        if (help) session_.FieldHelp = *help;
    }
    Messaggio(session_.FieldHelp);
}

void RecordBrowser::Previous() {
    if (Lista) Lista->setCurrentIndex(-1);
    // From record 1 it stays at 1 and reads it again.
    current_ = std::max(1, current_ - 1);
    ShowRecord();
    if (spec_.actionHint) Messaggio(kActionHint);
}

void RecordBrowser::Next() {
    if (Lista) Lista->setCurrentIndex(-1);
    // At nextLimit (99 for fortelem) it stays there and reads the record again.
    current_ = std::min(spec_.nextLimit, current_ + 1);
    ShowRecord();
    if (spec_.actionHint) Messaggio(kActionHint);
}

void RecordBrowser::Modify() { SetFocusTo(tx[1]); }

void RecordBrowser::Save() {
    // The numbers are checked before the operator is asked to confirm.
    if (!AmountsAreNumbers()) return;
    if (records::ConfirmChange(session_.ConfirmReply) == platform::kNo) return;
    SaveRecord();
    // SaveRecord or AfterRefusedSave may have unloaded the form.
    if (IsUnloaded()) return;
    if (spec_.refreshListOnSave && !LoadList()) return Unload();
    SetFocusTo(Command6);
}

void RecordBrowser::Exit() { Unload(); }

bool RecordBrowser::AmountsAreNumbers() {
    // amountFirst below 1 starts at 1, and an amountLast below that checks nothing. The first bad
    // box stops the save with its text selected.
    for (int i = std::max(1, spec_.amountFirst); i <= spec_.amountLast && i <= BoxCount(); ++i) {
        CommasToPoints(tx[i]);
        const std::string text = BoxText(i);
        if (IsDecimalNumber(text)) continue;
        platform::MsgBox(NotANumberText(BoxName(i), text, kAmountExample),
                         platform::kOkOnly | platform::kExclamation);
        SetFocusTo(tx[i]);
        ui::SelectAll(tx[i]);
        return false;
    }
    return true;
}

void RecordBrowser::ChooseRow(int row) {
    // Rows list only the records in use, so a row names its record through the map.
    if (row < 0 || row >= static_cast<int>(rowRecords_.size())) return;
    current_ = rowRecords_[static_cast<std::size_t>(row)];
    ShowRecord();
}

std::string RecordBrowser::BoxText(int box) const { return ui::ToAnsi(tx[box]->text()); }

std::string RecordBrowser::BoxName(int box) const {
    // Name order: boxNames, then the label, then amountName for amount boxes, else "Il campo n. 4"
    // for box 4.
    if (const auto named = spec_.boxNames.find(box); named != spec_.boxNames.end())
        return named->second;
    const BoxSpec& b = spec_.boxes[static_cast<std::size_t>(box - 1)];
    if (!b.label.empty()) return b.label;
    if (spec_.amountName && box >= spec_.amountFirst && box <= spec_.amountLast)
        return spec_.amountName(box);
    return "Il campo n. " + std::to_string(box);
}

void RecordBrowser::SetBoxText(int box, const std::string& ansi) {
    ui::SetText(tx[box], ansi);
    // Show the start of a text wider than its box, not its padding.
    tx[box]->setCursorPosition(0);
}

int RecordBrowser::BoxOf(const QWidget* control) const {
    // Slot 0 may be null.
    for (std::size_t i = 0; i < tx.size(); ++i)
        if (tx[i] && tx[i] == control) return static_cast<int>(i);
    return -1;
}

void RecordBrowser::OnGotFocus(QWidget* control) {
    const int i = BoxOf(control);
    if (i < 0) return;
    // The record number is selected too, untrimmed: a click into it does not add to it.
    if (i > 0) SetBoxText(i, Trim(BoxText(i)));
    ui::SelectAll(tx[i]);
    // The record number has no help of its own: as the form opens, its action hint stays.
    if (i == 0 && OpeningFocus()) return;
    messaggi(i);
}

void RecordBrowser::OnLostFocus(QWidget* control) {
    const int i = BoxOf(control);
    if (i <= 0) return;
    // "AB" in a box of width 5 becomes "AB   ".
    SetBoxText(i, PadRight(BoxText(i), static_cast<std::size_t>(tx[i]->maxLength())));
}

void RecordBrowser::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    // Closes every session file, then unloads or hides according to escUnloads.
    const auto leave = [this] {
        session_.files.CloseAll();
        if (spec_.escUnloads)
            Unload();
        else
            Hide();
    };
    // On the navigation buttons, only Esc (leave) and F9 (first box) are handled.
    if (control == Command6 || control == Command7) {
        if (keyCode == ui::kKeyEscape) {
            keyCode = 0;
            leave();
        } else if (keyCode == ui::kKeyF9) {
            keyCode = 0;
            SetFocusTo(tx[1]);
        }
        return;
    }
    const int i = BoxOf(control);
    if (i < 0) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        return leave();
    }
    if (keyCode == ui::kKeyF9) {
        keyCode = 0;
        // F9 in a box saves after the number check, with no confirmation and no list refresh,
        // unlike Command2.
        if (AmountsAreNumbers()) SaveRecord();
        return;
    }
    int target = i;
    if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        // Enter wraps from the last box to box 1; from box 0 it goes to box 1.
        target = i >= BoxCount() ? 1 : i + 1;
    } else if (keyCode == ui::kKeyUp) {
        keyCode = 0;
        // Up stops at box 1; from box 0 it also goes to box 1.
        target = std::max(1, i - 1);
    }
    if (target != i) SetFocusTo(tx[target]);
    // F2 leaves target unchanged, so the picker runs for the box that has the focus.
    if (keyCode == ui::kKeyF2 && spec_.comuneBoxes.count(target)) {
        keyCode = 0;
        RunPicker(target);
    }
}

void RecordBrowser::OnKeyPress(QWidget* control, int& keyAscii) {
    const int i = BoxOf(control);
    // Only amount boxes filter keys.
    if (i >= std::max(1, spec_.amountFirst) && i <= spec_.amountLast) FilterDecimalKey(keyAscii);
}

void RecordBrowser::RunPicker(int box) {
    records::CheckValues& checks = session_.checks;
    // The search is the box text in capitals. The previous result is cleared, so an old pick is
    // never applied.
    checks.ComuneSearch = platform::UpperAnsi(ui::ToAnsi(tx[box]->text()));
    checks.ComuneName.clear();
    checks.ComuneProvince.clear();
    checks.ComuneCap.clear();
    session_.forms.Open("cercacomune", session_, this);
    // The picker may use the session's files, so the table slot is selected again.
    session_.files.FileNo = kTableSlot;
    // Nothing chosen (or nothing found): the boxes stay as they are.
    if (Trim(checks.ComuneName).empty()) return;
    spec_.comuneBoxes.at(box)(*this);
}

}  // namespace tables
