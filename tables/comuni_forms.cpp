/*
 * Three forms over the comuni archive: Frmcomuni searches, shows and edits a comune, FrmIci shows
 * two fields of the comune Frmcomuni has shown, and Cercacomune lists the comuni whose names begin
 * with the session's search key and hands back the chosen one. All three go through the session's
 * RecordFiles, setting path, record length, FileNo and RecNo of a numbered slot before each open
 * or read, since the slots are shared and other steps leave them changed. In Frmcomuni a search
 * fills hits_, which maps list rows to record numbers; showing a record keeps its bytes and box
 * texts, so a save can be refused when the archive has changed since. RegisterComuniForms gives
 * the forms their names in the shell's registry.
 */
#include "tables/comuni_forms.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/messages.h"
#include "platform/text.h"
#include "records/field_checks.h"
#include "records/users.h"
#include "shell/form_registry.h"
#include "shell/session.h"
#include "tables/decimal_box.h"
#include "tables/layout.h"
#include "tables/refused_save.h"
#include "tables/table_file.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"

namespace tables {
namespace {

// The RecordFiles slots: the archive form and its ICI view share slot 2, the concession archive
// takes 3 and the picker 10.
constexpr int kArchiveSlot = 2, kConcessionSlot = 3, kPickerSlot = 10;

// Boxes 1-17: label, maximum length (0: locked, not limited), help text.
struct ComuneBox {
    const char* label;
    int width;
    const char* help;
};
// Indexed by box number as Tx is, with entry 0 unused; boxes 12-16 show the concession record and
// so have no width, which makes them read-only and keeps OnLostFocus from padding them.
constexpr ComuneBox kBoxes[18] = {
    {"", 0, ""},
    {"Denominazione", 24, "Denominazione Comune"},
    {"Prov.", 2, "Sigla Provincia"},
    {"Cap", 5, "Codice di avviamento postale"},
    {"Regione", 21, "Regione"},
    {"C.R.", 5, "Codice regione"},
    {"Cod.Catastale", 4, "Codice catastale"},
    {"Prefisso t.", 4, "Prefisso telefonico"},
    {"Addizionale Com.le", 6, "Aliquota addizionale Comunale deliberata"},
    {"Addizionale Reg.le", 6, "Aliquota addizionale Regionale stabilita"},
    {"Ufficio Iva", 15, "EX Ufficio Iva competente nel territorio"},
    {"Ufficio Imposte", 18, "EX Ufficio Imposte Dirette competente"},
    {"Rk.", 0, "Record archivio concessioni"},
    {"Concessione di", 0, "Concessionario"},
    {"Numero c/c", 0, "Numero di conto corrente per versamento ICI"},
    {"Cod.conc.", 0, "Codice concessione"},
    {"Comune", 0, "Comune a cui e' diretto il versamento"},
    {"Cod.ISTAT", 8, "Codice ISTAT"},
};

// An icon-only button: the tip doubles as its accessible name, since it has no text.
QPushButton* PictureButton(QWidget* parent, QStyle::StandardPixmap icon, const char* tip) {
    auto* b = new QPushButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

// Trims trailing blanks from the session's data path in place and answers it; every archive path
// in this file is built from it.
std::string DataPathOf(shell::Session& s) {
    s.state.users.DataPath = TrimRight(s.state.users.DataPath);
    return s.state.users.DataPath;
}

// A start past the end of the text gives an empty piece, and a width running past the end is cut
// by substr, so short or empty record texts are safe to cut.
std::string Piece(const std::string& text, std::size_t pos, std::size_t width) {
    return pos < text.size() ? text.substr(pos, width) : std::string{};
}

// The surcharge-rate boxes.
constexpr int kMunicipalRate = 8, kRegionalRate = 9;

// The boxes that a save stores, and the fields of the record they go to.
constexpr std::pair<int, int> kBoxFields[] = {{6, 1}, {5, 2},  {1, 3},   {2, 4},   {3, 5},
                                              {7, 8}, {8, 25}, {10, 13}, {11, 14}, {9, 27}};
// The same boxes in the order of the form, as a message names them.
constexpr int kStoredBoxes[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
// The name and the cadastral code identify a comune.
constexpr int kNameBox = 1, kCodeBox = 6;

}  // namespace

// ---- Frmcomuni ----

Frmcomuni::Frmcomuni(shell::Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Gestione Comuni d'Italia");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    const QFontMetrics metrics(font());
    const int ch = metrics.averageCharWidth();

    auto* search = new QGroupBox(this);
    auto* sg = new QGridLayout(search);
    const char* options[] = {"", "Regione", "Provincia", "Comune", "Prefisso tel.", "Cap"};
    auto* optionRow = new QHBoxLayout;
    for (int k = 1; k <= 5; ++k) {
        Opzioni[k] = new QRadioButton(options[k], search);
        optionRow->addWidget(Opzioni[k]);
        // Each button passes its number k, which ChooseCriterion casts to Criterion, so the
        // options must stay in the enum's order, 1 region to 5 postcode.
        connect(Opzioni[k], &QRadioButton::clicked, this, [this, k] { ChooseCriterion(k); });
    }
    sg->addLayout(optionRow, 0, 0, 1, 4);
    Text1 = new QLineEdit(search);
    sg->addWidget(Text1, 1, 0, 1, 2);
    sg->addWidget(new QLabel("Rk.", search), 1, 2, Qt::AlignRight);
    Text2 = new QLineEdit(search);
    Text2->setReadOnly(true);
    Text2->setFixedWidth(ch * 7);
    sg->addWidget(Text2, 1, 3);
    List1 = new QListWidget(search);
    // A fixed font keeps each hit's 24-character name and its province in columns.
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List1->setMinimumWidth(ch * 34);
    List1->setFixedHeight(metrics.height() * 9);
    // The list hides while a comune is shown; its space stays, so no button moves under the
    // pointer.
    QSizePolicy keepSpace = List1->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    List1->setSizePolicy(keepSpace);
    sg->addWidget(List1, 2, 0, 1, 4);
    Command1 = PictureButton(search, QStyle::SP_FileDialogContentsView, "Inizia la ricerca");
    Command3 = PictureButton(search, QStyle::SP_FileDialogInfoView, "Visualizza i dati del comune");
    Command2 = PictureButton(search, QStyle::SP_DialogCloseButton, "Abbandona");
    auto* searchButtons = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command3, Command2}) searchButtons->addWidget(b);
    searchButtons->addStretch();
    sg->addLayout(searchButtons, 3, 0, 1, 4);
    outer->addWidget(search);

    auto* data = new QGridLayout;
    // Builds box i and its label into the given grid, the label at col and the box at col + 1; a
    // box with a width gets that maximum length and room for three more characters.
    auto place = [&](int i, int row, int col, QGridLayout* grid, QWidget* parent) {
        const ComuneBox& b = kBoxes[i];
        Tx[i] = new QLineEdit(parent);
        if (b.width > 0) {
            Tx[i]->setMaxLength(b.width);
            Tx[i]->setFixedWidth(ch * (b.width + 3));
        } else {
            Tx[i]->setReadOnly(true);
        }
        grid->addWidget(new QLabel(b.label, parent), row, col);
        grid->addWidget(Tx[i], row, col + 1, Qt::AlignLeft);
    };
    // Each row is box number, grid row and label column; box 17 sits beside box 7, and boxes 12-16
    // go to the concession group below.
    const int order[][3] = {{1, 0, 0}, {2, 0, 2},  {3, 1, 0},  {4, 1, 2},  {5, 2, 0},  {6, 2, 2},
                            {7, 3, 0}, {17, 3, 2}, {8, 4, 0},  {9, 4, 2},  {10, 5, 0}, {11, 5, 2}};
    for (const auto& o : order) place(o[0], o[1], o[2], data, this);
    outer->addLayout(data);
    auto* concession = new QGroupBox(this);
    auto* cg = new QGridLayout(concession);
    place(12, 0, 0, cg, concession);
    place(15, 0, 2, cg, concession);
    place(13, 1, 0, cg, concession);
    place(14, 2, 0, cg, concession);
    place(16, 2, 2, cg, concession);
    Tx[12]->setFixedWidth(ch * 6);
    Tx[13]->setMinimumWidth(ch * 40);
    // The concession's comune: 25 characters, a whole name in capitals.
    Tx[16]->setMinimumWidth(ui::WidthFor(Tx[16], QString(25, QLatin1Char('X'))));
    outer->addWidget(concession);

    auto* buttons = new QHBoxLayout;
    Command4 = PictureButton(this, QStyle::SP_FileDialogDetailedView, "Modifica aliquote addizionali");
    Command5 = PictureButton(this, QStyle::SP_DialogSaveButton, "Memorizza le modifiche");
    Command6 = PictureButton(this, QStyle::SP_FileDialogListView, "Visualizza le aliquote ici");
    for (QPushButton* b : {Command4, Command5, Command6}) buttons->addWidget(b);
    buttons->addStretch();
    outer->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);

    connect(Command1, &QPushButton::clicked, this, [this] { StartSearch(); });
    connect(Command3, &QPushButton::clicked, this, [this] { ShowSelectedComune(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Abandon(); });
    // This button stores nothing; it only moves the focus to the municipal rate box.
    connect(Command4, &QPushButton::clicked, this, [this] { SetFocusTo(Tx[8]); });
    connect(Command5, &QPushButton::clicked, this, [this] { SaveRecord(); });
    connect(Command6, &QPushButton::clicked, this, [this] { ShowIci(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { ListDoubleClicked(); });
}

void Frmcomuni::OnLoad() {
    records::RecordFiles& files = session_.files;
    // Only the path and the record length are set here; the archive is opened at each search or
    // read.
    files.FilePath[kArchiveSlot] = DataPathOf(session_) + kComuniFile;
    files.RecLen[kArchiveSlot] = kComuniRecLen;
    Messaggio("Devi selezionare un criterio di ricerca");
    // The show button appears only after a search; the visibility of Command1 and Command3 tells
    // the key and double-click handlers whether the form waits for a search or for a hit to show.
    Command3->hide();
}

void Frmcomuni::Messaggio(const std::string& text) { StatusBar1->showMessage(ui::FromAnsi(text)); }

void Frmcomuni::ChooseCriterion(int k) {
    // An out-of-range number is ignored and the criterion stays as it was.
    if (k < 1 || k > 5) return;
    List1->show();
    criterion_ = static_cast<Criterion>(k);
    Opzioni[k]->setChecked(true);
    // A new criterion brings back the search stage, so the hits of an earlier search cannot be
    // shown until the next search.
    Command3->hide();
    Command1->show();
    // Region and province are picked from fixed lists that take the place of the hits; the other
    // criteria take a typed key.
    if (k == 1 || k == 2) {
        List1->clear();
        Text1->clear();
        if (k == 1) {
            Messaggio("Seleziona la Regione");
            for (const Region& r : kRegions) List1->addItem(r.row);
        } else {
            Messaggio("Seleziona il Capoluogo di Provincia");
            for (const char* row : kProvinceRows) List1->addItem(row);
        }
    } else {
        Messaggio("Indica il criterio di ricerca");
        Text1->clear();
        SetFocusTo(Text1);
    }
}

void Frmcomuni::StartSearch() {
    // The key goes to the session's checks, where Search and the picker read it.
    std::string& key = session_.checks.ComuneSearch;
    QListWidgetItem* row = List1->currentItem();
    // Only a selected row gives a key; a current row with nothing selected, or no row, gives an
    // empty one.
    const std::string rowText =
        row && row->isSelected() ? platform::UpperAnsi(ui::ToAnsi(row->text())) : "";
    switch (criterion_) {
        // A list row starts with its abbreviation: "LOM LOMBARDIA" gives the key "LOM", "MI
        // MILANO" the key "MI".
        case Criterion::kRegion: key = rowText.substr(0, 3); break;
        case Criterion::kProvince: key = rowText.substr(0, 2); break;
        case Criterion::kName:
        case Criterion::kPrefix:
        case Criterion::kCap:
            // Typed keys are upper-cased and trimmed on the right only, so leading blanks stay
            // part of the key.
            key = TrimRight(platform::UpperAnsi(ui::ToAnsi(Text1->text())));
            break;
        case Criterion::kNone: break;
    }
    Search();
}

bool Frmcomuni::OpenArchive() {
    records::RecordFiles& files = session_.files;
    // Path and length are set again before each open, since other steps may have left the slot
    // changed.
    files.FileNo = kArchiveSlot;
    files.FilePath[kArchiveSlot] = DataPathOf(session_) + kComuniFile;
    files.RecLen[kArchiveSlot] = kComuniRecLen;
    files.OpenRandom();
    return files.IsOpen(kArchiveSlot);
}

ComuneFields Frmcomuni::ReadComune(int record) {
    records::RecordFiles& files = session_.files;
    files.FileNo = kArchiveSlot;
    // The record number is narrowed to 16 bits; the callers pass numbers bounded by
    // ComuneRecordCount.
    files.RecNo = static_cast<std::int16_t>(record);
    // A failed read is cut from an empty text, not from what the buffer last held.
    return CutComune(files.ReadRecord() ? files.ReadBuffer[kArchiveSlot] : std::string{});
}

void Frmcomuni::Search() {
    // The buttons switch to the show stage even when the archive cannot be opened or nothing
    // matches.
    Command3->show();
    Command1->hide();
    // FillHits reads this copy, so the refresh after a refused save searches with the key of the
    // last search even if the session's key has changed since.
    searchKey_ = session_.checks.ComuneSearch;
    // The count message appears only when there are hits; otherwise the message before stays.
    if (FillHits() && !hits_.empty())
        Messaggio("Trovati n. " + records::MessageNumber(static_cast<int>(hits_.size())) +
                  " Comuni interessati");
}

bool Frmcomuni::FillHits() {
    // The list and hits_ are cleared and filled together, so list row n is hits_[n].
    List1->clear();
    hits_.clear();
    const bool open = OpenArchive();
    if (open) {
        const int n = ComuneRecordCount(session_.files.Length(kArchiveSlot));
        // The list and its map hold at most kMaxHits rows.
        for (int r = 1; r <= n && static_cast<int>(hits_.size()) < kMaxHits; ++r) {
            const ComuneFields f = ReadComune(r);
            if (!ComuneMatches(f, criterion_, searchKey_)) continue;
            // Each row is the name filled or cut to 24 characters, a blank and the two-letter
            // province.
            List1->addItem(ui::FromAnsi(Fit(f[3], 24) + " " + Fit(f[4], 2)));
            hits_.push_back(r);
        }
    }
    // The slot is closed even when the open failed.
    session_.files.Close(kArchiveSlot);
    return open;
}

void Frmcomuni::ShowSelectedComune() {
    // Nothing selected: nothing to show.
    QListWidgetItem* item = List1->currentItem();
    // A current row with nothing selected counts as no choice, as does a row without a hit.
    const int row = item && item->isSelected() ? List1->row(item) : -1;
    if (row < 0 || row >= static_cast<int>(hits_.size())) return;
    const int record = hits_[static_cast<std::size_t>(row)];
    records::RecordFiles& files = session_.files;
    bool read = OpenArchive();
    if (read) {
        files.FileNo = kArchiveSlot;
        files.RecNo = static_cast<std::int16_t>(record);
        // The record is read again instead of trusting the search, so the bytes kept as the save's
        // base are the archive's at this moment.
        read = files.ReadRecord();
    }
    files.Close(kArchiveSlot);
    if (!read) {
        // Boxes of another comune, or blank, must never be stored over this one.
        shown_ = 0;
        Unload();
        return;
    }
    // shown_ is set before ShowComune; the bytes, box texts and in-use state kept below are what a
    // later save compares with.
    shown_ = record;
    ui::SetText(Text2, std::to_string(shown_));
    ShowComune(files.ReadBuffer[kArchiveSlot]);
    // ReadBuffer and ReadBytes are indexed by slot, so the concession read inside ShowComune
    // leaves the archive slot's ones as read above.
    shownBytes_ = files.ReadBytes[kArchiveSlot];
    shownTexts_ = TextsOfBoxes();
    shownInUse_ = InUse(files.ReadBuffer[kArchiveSlot]);
}

void Frmcomuni::ShowComune(const std::string& text) {
    const ComuneFields f = CutComune(text);
    // Boxes are filled through kBoxFields, the same map SaveRecord writes back with, so a shown
    // field goes back to the field it came from.
    for (const auto& [box, field] : kBoxFields) ui::SetText(Tx[box], f[field]);
    // Shown, never stored: the region's name and field 11.
    ui::SetText(Tx[4], RegionName(f[6]));
    ui::SetText(Tx[17], f[11]);

    records::RecordFiles& files = session_.files;
    files.FileNo = kConcessionSlot;
    files.FilePath[kConcessionSlot] = DataPathOf(session_) + "\\tabcom\\conces.dat";
    files.RecLen[kConcessionSlot] = 100;
    files.OpenRandom();
    // Field 7 holds the concession record number as text; it is rounded, a number above 32767
    // gives -1 so no record is read while 0 is shown, and zero or less gives 0.
    const double reading = std::round(records::NumericReading(f[7]));
    const int concession = reading > 0 && reading <= kMaxRecordNumber ? static_cast<int>(reading)
                           : reading > kMaxRecordNumber                ? -1
                                                                        : 0;
    std::string concessionText;
    // A concession archive that cannot be opened, or a failed read, leaves boxes 13-16 empty.
    if (concession > 0 && files.IsOpen(kConcessionSlot)) {
        files.RecNo = static_cast<std::int16_t>(concession);
        if (files.ReadRecord()) concessionText = files.ReadBuffer[kConcessionSlot];
    }
    ui::SetText(Tx[12], records::MessageNumber(concession < 0 ? 0 : concession));
    // The boxes take pieces of the 100-byte concession record: 55 characters from 9, 8 from 1, 3
    // from 89 and 25 from 64.
    ui::SetText(Tx[13], Piece(concessionText, 9, 55));
    ui::SetText(Tx[14], Piece(concessionText, 1, 8));
    ui::SetText(Tx[15], Piece(concessionText, 89, 3));
    ui::SetText(Tx[16], Piece(concessionText, 64, 25));
    files.Close(kConcessionSlot);
    // Texts wider than their boxes show from their start.
    for (int i = 1; i <= 17; ++i) Tx[i]->setCursorPosition(0);
}

// Runs when a save found the record changed since it was read: for each stored box it gathers the
// text as read, as typed and as found now, lets AnswerRefusedSave decide which typed texts to
// carry over, and then shows the record as it now is.
void Frmcomuni::AfterRefusedSave(const RecordBytes& now) {
    RefusedSave refused;
    refused.windowsPath = DataPathOf(session_) + kComuniFile;
    refused.record = shown_;
    refused.readInUse = shownInUse_;
    refused.nowExists = now.has_value();
    refused.nowText = FoundRecordText(kComuniRecLen, now, refused.readError);
    // Entering and leaving a box trims and fills it, which edits nothing.
    const BoxTexts typed = TextsOfBoxes();
    // The typed texts were taken first because ShowComune overwrites every box with the record as
    // found now.
    if (refused.nowText) ShowComune(*refused.nowText);
    const BoxTexts found = TextsOfBoxes();
    for (int box : kStoredBoxes) {
        const auto k = static_cast<std::size_t>(box);
        // Each entry holds the box's label, its text as read, as typed and as found (blank with no
        // present text), and whether it is the name or the cadastral code that identify the
        // comune.
        refused.boxes.push_back({kBoxes[box].label, shownTexts_[k], typed[k],
                                 refused.nowText ? found[k] : "",
                                 box == kNameBox || box == kCodeBox});
    }
    const RefusedSaveAnswer answer = AnswerRefusedSave(refused);
    if (!refused.nowText) {
        // Boxes that match no record the form could read are never kept.
        platform::MsgBox(answer.message, platform::kOkOnly | platform::kExclamation);
        shown_ = 0;
        return Unload();
    }
    // The record as found now becomes the base, so the next save compares with it rather than with
    // the first reading.
    shownBytes_ = now;
    shownTexts_ = found;
    shownInUse_ = InUse(*refused.nowText);
    // The answer's carried flags follow refused.boxes, which follow kStoredBoxes, so index i names
    // box kStoredBoxes[i]; boxes not carried keep the text found.
    for (std::size_t i = 0; i < refused.boxes.size(); ++i)
        if (answer.carried[i]) ui::SetText(Tx[kStoredBoxes[i]], refused.boxes[i].typed);
    // The hit list shows the archive as it now is, with the comune shown selected when it is a
    // hit (unless a new criterion waits for its search).
    if (!Command3->isHidden()) {
        FillHits();
        const auto row = std::find(hits_.begin(), hits_.end(), shown_);
        if (row != hits_.end())
            List1->setCurrentRow(static_cast<int>(row - hits_.begin()));
    }
    platform::MsgBox(answer.message, platform::kOkOnly | platform::kExclamation);
}

// Index 0 stays empty; the other indexes follow the box numbers.
Frmcomuni::BoxTexts Frmcomuni::TextsOfBoxes() const {
    BoxTexts texts;
    for (int i = 1; i <= 17; ++i) texts[static_cast<std::size_t>(i)] = ui::TextOf(Tx[i]);
    return texts;
}

void Frmcomuni::SaveRecord() {
    // No comune shown: there is no record to store.
    if (shown_ <= 0 || IsUnloaded()) return;
    // A rate pasted in may carry the comma of a regional decimal point: it is stored as a point.
    for (int i : {kMunicipalRate, kRegionalRate}) CommasToPoints(Tx[i]);
    // Each rate must read as a decimal number; the first that does not is named, focused and
    // selected, and nothing is stored.
    for (int i : {kMunicipalRate, kRegionalRate}) {
        if (IsDecimalNumber(ui::TextOf(Tx[i]))) continue;
        platform::MsgBox(NotANumberText(std::string("Il campo \"") + kBoxes[i].label + "\"",
                                        ui::TextOf(Tx[i]), kRateExample),
                         platform::kOkOnly | platform::kExclamation);
        SetFocusTo(Tx[i]);
        ui::SelectAll(Tx[i]);
        return;
    }
    // A no to the confirmation stores nothing and leaves the typed boxes as they are.
    if (records::ConfirmChange(session_.ConfirmReply) == platform::kNo) return;
    // The fields that the form does not show are kept as the comune was read.
    int error = 0;
    // With no kept bytes the record starts from an empty text.
    ComuneFields f =
        CutComune(records::RandomRecordText(shownBytes_.value_or(""), kComuniRecLen, error));
    for (const auto& [box, field] : kBoxFields) f[field] = ui::TextOf(Tx[box]);
    // JoinComune gives the 185-character text that SaveRecordIfUnchanged gets together with the
    // bytes as read.
    const std::string text = JoinComune(f);
    // The archive is replaced whole under its lock; no slot stays open on the old file.
    session_.files.Close(kArchiveSlot);
    const RecordSaveResult saved = SaveRecordIfUnchanged(DataPathOf(session_) + kComuniFile,
                                                         kComuniRecLen, shown_, shownBytes_, text);
    // A changed record goes to AfterRefusedSave with its present bytes; any other failed outcome
    // leaves the form as it is.
    if (saved.outcome == RecordSaveOutcome::kChanged) return AfterRefusedSave(saved.now);
    if (saved.outcome != RecordSaveOutcome::kSaved) return;
    // After a save, what was stored becomes the base of the next one.
    shownBytes_ = saved.now;
    shownTexts_ = TextsOfBoxes();
    Messaggio("Seleziona un'azione");
}

void Frmcomuni::Leave() {
    // Every slot is closed and the form only hidden, so its boxes stay as they were for the next
    // opening.
    session_.files.CloseAll();
    Hide();
}

void Frmcomuni::Abandon() { Leave(); }

void Frmcomuni::ShowIci() {
    // The view gets the record shown now; with none shown, 0, its OnLoad reads nothing and its
    // boxes stay empty.
    auto* view = new FrmIci(session_, shown_, this);
    view->ShowModal();
}

// A double click runs the step of the current stage: a search while the search button shows,
// otherwise the show of the chosen hit, and then the move to the boxes.
void Frmcomuni::ListDoubleClicked() {
    Messaggio("seleziona");
    // In the search stage it only searches and the list stays up for picking a hit.
    if (Command1->isVisible()) return StartSearch();
    if (Command3->isVisible()) {
        Messaggio("Dati del Comune interessato <F9>=modifica <Esc>=fine");
        ShowSelectedComune();
    }
    List1->hide();
    SetFocusTo(Tx[1]);
}

// Controls that are not boxes 1-17 give -1, so the focus and key handlers leave them alone.
int Frmcomuni::TxIndex(const QWidget* control) const {
    for (int i = 1; i <= 17; ++i)
        if (Tx[i] == control) return i;
    return -1;
}

void Frmcomuni::OnGotFocus(QWidget* control) {
    const int i = TxIndex(control);
    if (i < 0) return;
    // Entering a box trims it on both sides and selects it, so typing replaces the whole text; the
    // box's help goes to the session and the status bar.
    ui::SetText(Tx[i], Trim(ui::TextOf(Tx[i])));
    ui::SelectAll(Tx[i]);
    session_.FieldHelp = kBoxes[i].help;
    Messaggio(session_.FieldHelp);
}

void Frmcomuni::OnLostFocus(QWidget* control) {
    const int i = TxIndex(control);
    if (i < 0) return;
    // Only width-limited boxes are padded with blanks to their width; read-only boxes are left as
    // shown.
    if (kBoxes[i].width > 0)
        ui::SetText(Tx[i], PadRight(ui::TextOf(Tx[i]), static_cast<std::size_t>(kBoxes[i].width)));
    Tx[i]->setCursorPosition(0);
    // Leaving a box brings back the list that showing a comune hid.
    List1->show();
}

void Frmcomuni::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    // Keys are handled by control: the key box, then the hit list, then the comune's boxes;
    // keyCode is set to 0 wherever a key is consumed.
    if (control == Text1) {
        if (keyCode == ui::kKeyEscape) {
            keyCode = 0;
            Leave();
        } else if (keyCode == ui::kKeyReturn) {
            keyCode = 0;
            // Enter in the key box searches, then moves the focus to the list for picking a hit.
            StartSearch();
            SetFocusTo(List1);
        }
        return;
    }
    if (control == List1) {
        const int key = keyCode;
        if (key == ui::kKeyEscape) {
            keyCode = 0;
            return Leave();
        }
        // The moving keys move through the list.
        if (key == ui::kKeyUp || key == ui::kKeyDown || key == ui::kKeyPageUp ||
            key == ui::kKeyPageDown || key == ui::kKeyHome || key == ui::kKeyEnd)
            return;
        // Enter takes the current row, the one the list shows framed, even when the list only
        // got the focus and nothing was highlighted yet.
        if (key == ui::kKeyReturn)
            if (QListWidgetItem* current = List1->currentItem()) current->setSelected(true);
        // Enter in the search stage searches with the row just made selected, as after picking a
        // region row.
        if (key == ui::kKeyReturn && Command1->isVisible()) {
            keyCode = 0;
            StartSearch();
            // The list keeps the focus: its frame goes to the first hit, as when it gets the focus.
            if (List1->count() > 0) List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            return;
        }
        // Any other key leaves the list for the comune's boxes.
        keyCode = 0;
        // Enter in the show stage shows the chosen hit before the list hides.
        if (key == ui::kKeyReturn && Command3->isVisible()) {
            Messaggio("Dati del Comune interessato <F9>=Modifica <Esc>=Fine");
            ShowSelectedComune();
        }
        List1->hide();
        // F9 goes to the municipal rate box, but only once a comune is shown; every other key goes
        // to the name box.
        SetFocusTo(key == ui::kKeyF9 && shown_ > 0 ? Tx[8] : Tx[1]);
        return;
    }
    const int i = TxIndex(control);
    if (i < 0) return;
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        return Leave();
    }
    // Enter moves from the municipal rate to the regional rate, and Enter in the regional rate
    // saves; Enter elsewhere is passed on.
    if (keyCode == ui::kKeyReturn && i == 8) {
        keyCode = 0;
        return SetFocusTo(Tx[9]);
    }
    if (keyCode == ui::kKeyReturn && i == 9) {
        keyCode = 0;
        SaveRecord();
    }
    // The list is shown again after any other key in a box, and after the save by Enter.
    List1->show();
}

void Frmcomuni::OnKeyPress(QWidget* control, int& keyAscii) {
    const int i = TxIndex(control);
    // Only the two rate boxes filter typed characters through FilterDecimalKey.
    if (i == kMunicipalRate || i == kRegionalRate) FilterDecimalKey(keyAscii);
}

// ---- frmici ----

FrmIci::FrmIci(shell::Session& session, int comuneRecord, QWidget* owner)
    : ui::Form(owner), session_(session), record_(comuneRecord) {
    setWindowTitle("Aliquote ICI");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(new QLabel("Aliquota ici", this), 0, 0);
    Text1 = new QLineEdit(this);
    Text1->setReadOnly(true);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(new QLabel("Detrazione", this), 1, 0);
    Text2 = new QLineEdit(this);
    Text2->setReadOnly(true);
    grid->addWidget(Text2, 1, 1);
    Command1 = new QPushButton(this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    grid->addWidget(Command1, 2, 1, Qt::AlignRight);
    // The view reads the comune shown at each opening, so it is unloaded when it closes.
    connect(Command1, &QPushButton::clicked, this, [this] { Close(); });
}

// Closes the slot FileNo names, which OnLoad set to the archive slot, and unloads the view.
void FrmIci::Close() {
    session_.files.Close(session_.files.FileNo);
    Unload();
}

void FrmIci::OnKeyDown(QWidget* /*control*/, int& keyCode, int /*shift*/) {
    if (keyCode != ui::kKeyEscape && keyCode != ui::kKeyReturn) return;
    keyCode = 0;
    Close();
}

void FrmIci::OnLoad() {
    records::RecordFiles& files = session_.files;
    files.FileNo = kArchiveSlot;
    files.FilePath[kArchiveSlot] = DataPathOf(session_) + kComuniFile;
    files.RecLen[kArchiveSlot] = kComuniRecLen;
    files.OpenRandom();
    // The archive is opened before the checks, so Close has a slot to close; a record number
    // outside 1..32767 or an archive that did not open leaves both boxes empty.
    if (record_ <= 0 || record_ > kMaxRecordNumber || !files.IsOpen(kArchiveSlot)) return;
    files.RecNo = static_cast<std::int16_t>(record_);
    if (!files.ReadRecord()) return;
    const std::string& text = files.ReadBuffer[kArchiveSlot];
    // A record not in use shows nothing instead of its old fields.
    if (!InUse(text)) return;
    const ComuneFields f = CutComune(text);
    // Field 15 goes to the rate box and field 16 to the deduction box.
    ui::SetText(Text1, f[15]);
    ui::SetText(Text2, f[16]);
}

// ---- cercacomune ----

Cercacomune::Cercacomune(shell::Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Comuni d'Italia");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    List1 = new QListWidget(this);
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(List1->font());
    // Room for 30 wide characters holds the 24-character name, the blank and the province of each
    // row.
    List1->setFixedSize(metrics.horizontalAdvance(QString(30, 'M')), metrics.height() * 14);
    layout->addWidget(List1);
    Command1 = new QPushButton(this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, [this] { Pick(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { Pick(); });
}

void Cercacomune::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    switch (keyCode) {
        case ui::kKeyEscape:
            keyCode = 0;
            Unload();
            return;
        case ui::kKeyReturn:
            keyCode = 0;
            Pick();
            return;
        default:
            break;
    }
    // From the button the moving keys go to the list, which takes the focus back.
    static const std::pair<int, Qt::Key> kMoves[] = {
        {ui::kKeyUp, Qt::Key_Up},         {ui::kKeyDown, Qt::Key_Down},
        {ui::kKeyPageUp, Qt::Key_PageUp}, {ui::kKeyPageDown, Qt::Key_PageDown},
        {ui::kKeyHome, Qt::Key_Home},     {ui::kKeyEnd, Qt::Key_End}};
    // Keys on the list itself need nothing; from the button a moving key moves the focus to the
    // list and is sent on to it as a Qt key event.
    if (control == List1) return;
    for (const auto& [code, key] : kMoves) {
        if (code != keyCode) continue;
        keyCode = 0;
        SetFocusTo(List1);
        QKeyEvent move(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(List1, &move);
        return;
    }
}

// Lists, up to kMaxHits, every readable record whose stored name begins with the session's search
// key, keeping its record number, name, province and postcode in step with the list rows.
void Cercacomune::OnLoad() {
    records::RecordFiles& files = session_.files;
    files.FileNo = kPickerSlot;
    files.FilePath[kPickerSlot] = DataPathOf(session_) + kComuniFile;
    files.RecLen[kPickerSlot] = kComuniRecLen;
    files.OpenRandom();
    const int n = ComuneRecordCount(files.Length(kPickerSlot));
    const std::string key = session_.checks.ComuneSearch;
    for (int r = 1; r <= n && static_cast<int>(hits_.size()) < kMaxHits; ++r) {
        files.FileNo = kPickerSlot;
        files.RecNo = static_cast<std::int16_t>(r);
        // Records that cannot be read are skipped.
        if (!files.ReadRecord()) continue;
        const std::string& text = files.ReadBuffer[kPickerSlot];
        // The pieces are fields 3, 4 and 5 at the offsets CutComune uses: name from 10 for 24,
        // province from 34 for 2, postcode from 36 for 5.
        Hit hit{r, Piece(text, 10, 24), Piece(text, 34, 2), Piece(text, 36, 5)};
        // Compares the first key.size() characters of the name: an empty key takes every record,
        // and a name shorter than the key fails.
        if (hit.name.compare(0, key.size(), key) != 0) continue;
        List1->addItem(ui::FromAnsi(hit.name + " " + hit.province));
        hits_.push_back(r);
        values_.push_back(std::move(hit));
    }
    files.Close(kPickerSlot);
    // No row is current, so the picker opens with nothing chosen.
    List1->setCurrentRow(-1);
    // The first hit stands in advance, for a picker closed without a choice.
    Take(-1);
    SetFocusTo(List1);
}

// Writes the hit at row to the session's checks and leaves FileNo and RecNo on its record in the
// picker slot; a row out of range, such as -1, takes the first hit.
void Cercacomune::Take(int row) {
    records::CheckValues& c = session_.checks;
    if (values_.empty()) {
        // No hit: nothing to return.
        c.ComuneName.clear();
        c.ComuneProvince.clear();
        c.ComuneCap.clear();
        return;
    }
    const Hit& hit = values_[row >= 0 && row < static_cast<int>(values_.size())
                                 ? static_cast<std::size_t>(row)
                                 : 0];
    c.ComuneName = hit.name;
    c.ComuneProvince = hit.province;
    c.ComuneCap = hit.cap;
    session_.files.FileNo = kPickerSlot;
    session_.files.RecNo = static_cast<std::int16_t>(hit.record);
}

void Cercacomune::Pick() {
    QListWidgetItem* item = List1->currentItem();
    // As in the archive form only a selected row counts; with none the first hit is taken again.
    Take(item && item->isSelected() ? List1->row(item) : -1);
    Unload();
}

// The archive form is made on its first opening and kept between openings, so it shows as it was
// left; the picker is made new at each opening.
void RegisterComuniForms(shell::FormRegistry& forms) {
    auto kept = std::make_shared<std::unique_ptr<ui::FormInstance<Frmcomuni>>>();
    forms.Add("Frmcomuni", [kept](shell::Session& session, QWidget* owner) {
        if (!*kept) {
            // A QPointer, so an owner deleted before the form is made gives a null parent instead
            // of a dangling one.
            QPointer<QWidget> parent(owner);
            *kept = std::make_unique<ui::FormInstance<Frmcomuni>>(
                [&session, parent] { return new Frmcomuni(session, parent.data()); });
        }
        (*kept)->Get().ShowModal();
    });
    forms.AddUnloader("Frmcomuni", [kept] {
        if (!*kept) return;
        if (Frmcomuni* form = (*kept)->Existing()) form->Unload();
    });
    forms.Add("cercacomune", [](shell::Session& session, QWidget* owner) {
        // A new picker each time, so its hits follow the search key set before that opening.
        auto* picker = new Cercacomune(session, owner);
        picker->ShowModal();
    });
}

}  // namespace tables
