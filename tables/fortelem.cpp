/*
 * Describes the telematic-subjects table and its form. TelematicSubjectsSpec gives the record
 * layout of boxes 1-23 and the list text. It also gives the comune fillers and an arrange step
 * that builds the two type lists and two group boxes. The arrange step runs inside the
 * RecordBrowser constructor, before Fortelem's constructor body. That body then finds those
 * widgets by the object names arrange set, so the names must match. Picking a subject type shows
 * one block and locks the other. Losing focus on certain boxes checks them and decodes the tax
 * code.
 */
#include "tables/fortelem.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include "platform/text.h"
#include "records/field_checks.h"
#include "shell/session.h"
#include "ui/ansi_text.h"

namespace tables {
namespace {

using Kind = Segment::Kind;

// Each row starts with the two-character code that ChooseProviderType stores in box 1.
const char* const kProviderTypes[] = {
    "10=Intermediari autorizzati",
    "03=C.A.F. Dipendenti e Pensionati",
    "05=C.A.F. Imprese",
    "06=Amministrazioni dello stato",
    "07=Poste Italiane spa",
    "08=Banche",
    "09=Societa' ed Enti art.3 c.2 DPR 322/98",
};
// The first character of a row is the code stored in box 2.
const char* const kSubjectTypes[] = {"P=Persona fisica", "A=Altri soggetti"};

// Fills a comune box, its province and (when there is one) its postcode.
std::function<void(RecordBrowser&)> Fill(int name, int province, int cap) {
    // Reads the picker's result from the session's checks. A cap of 0 means the block has no
    // postcode box, as for the birth comune.
    return [name, province, cap](RecordBrowser& f) {
        const records::CheckValues& c = f.Session().checks;
        f.SetBoxText(name, c.ComuneName);
        f.SetBoxText(province, c.ComuneProvince);
        if (cap) f.SetBoxText(cap, c.ComuneCap);
    };
}

// The height fits exactly count rows plus the frame, taking every row to be as tall as row 0.
QListWidget* FixedList(QWidget* parent, const char* const* rows, int count) {
    auto* list = new QListWidget(parent);
    for (int i = 0; i < count; ++i) list->addItem(rows[i]);
    list->setFixedHeight(list->sizeHintForRow(0) * count + 2 * list->frameWidth());
    return list;
}

}  // namespace

BrowserSpec TelematicSubjectsSpec() {
    BrowserSpec s;
    s.formName = "fortelem";
    s.caption = "Soggetti abilitati alla trasmissione telematica ENTRATEL";
    s.relPath = "\\tabcom\\soggetto.dat";
    // The boxes take 367 characters, so the layout's Length is 368 with the "$".
    s.recLen = 500;
    // Up to 99 records are scanned for the list, and Next stops at record 99.
    s.listLimit = 99;
    s.nextLimit = 99;
    s.trimOnSave = true;
    s.refreshListOnSave = true;
    // Indexed by box number; index 0 is unused.
    const int widths[24] = {0, 2, 1, 16, 24, 20, 1, 8, 24, 2, 24, 2, 35, 5, 11, 60, 24, 2, 35, 5, 24, 2, 35, 5};
    // Record order: provider type, the person block, the company block, its tax code, the subject
    // type.
    for (int b : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 14, 2})
        s.layout.segments.push_back({Kind::kBox, widths[b], b});
    const std::pair<const char*, const char*> texts[24] = {
        {"", ""},
        {"Fornitore", "Indicare il Tipo fornitore"},
        {"Soggetto", "Indicare il Tipo soggetto"},
        {"Codice fiscale", "Codice fiscale"},
        {"Cognome", "Cognome"},
        {"Nome", "Nome"},
        {"Sesso", "Sesso"},
        {"Data di nascita", "Data di nascita (formato ggmmaaaa)"},
        {"Comune nascita", "Comune di nascita <F2>=cerco"},
        {"Prov.", "Sigla provincia"},
        {"Comune residenza", "Comune di residenza <F2>=cerco"},
        {"Prov.", "Sigla provincia"},
        {"Indirizzo", "Indirizzo"},
        {"Cap", "Cap"},
        {"Codice fiscale", "Codice fiscale/partita iva"},
        {"Denominazione", "Denominazione"},
        {"Comune Sede legale", "Comune sede legale <F2>=cerco"},
        {"Provincia", "Sigla provincia"},
        {"Indirizzo", "Indirizzo"},
        {"Cap", "Cap"},
        {"Comune Dom.fiscale", "Comune domicilio fiscale <F2>=cerco"},
        {"Provincia", "Sigla provincia"},
        {"Indirizzo", "Indirizzo"},
        {"Cap", "Cap"},
    };
    // Each box gets its label, width, its own number b, and its help line.
    for (int b = 1; b <= 23; ++b) s.boxes.push_back({texts[b].first, widths[b], b, texts[b].second});
    // The subject's type, codes and names.
    s.keyBoxes = {2, 3, 4, 5, 14, 15};
    // These names stand in for labels that repeat ("Prov.", "Cap", "Codice fiscale"), so a message
    // can tell which box it means.
    s.boxNames = {
        {9, "Prov. nascita"},        {11, "Prov. residenza"},
        {12, "Indirizzo residenza"}, {13, "Cap residenza"},
        {14, "Codice fiscale/partita iva"},
        {17, "Provincia sede legale"},  {18, "Indirizzo sede legale"},
        {19, "Cap sede legale"},        {21, "Provincia domicilio fiscale"},
        {22, "Indirizzo domicilio fiscale"}, {23, "Cap domicilio fiscale"},
    };
    // "P" lists surname and name, each right-trimmed and joined with no separator ("ROSSI" and
    // "MARIO" give "ROSSIMARIO"). "A" lists the denomination. Any other type, lowercase included,
    // is left out of the list.
    s.listText = [](const CutRecord& r) -> std::optional<std::string> {
        if (r.boxes[2] == "P") return TrimRight(r.boxes[4]) + TrimRight(r.boxes[5]);
        if (r.boxes[2] == "A") return TrimRight(r.boxes[15]);
        return std::nullopt;
    };
    // Keys here enable F2 on the birth, residence, registered-office and fiscal-domicile comune
    // boxes. Each filler writes that box's province and postcode.
    s.comuneBoxes[8] = Fill(8, 9, 0);
    s.comuneBoxes[10] = Fill(10, 11, 13);
    s.comuneBoxes[16] = Fill(16, 17, 19);
    s.comuneBoxes[20] = Fill(20, 21, 23);
    // The object names set here are the ones Fortelem's constructor looks up.
    s.arrange = [](RecordBrowser& f, QGridLayout* grid) {
        auto* lista3 = FixedList(&f, kProviderTypes, 7);
        lista3->setObjectName("Lista3");
        auto* lista2 = FixedList(&f, kSubjectTypes, 2);
        lista2->setObjectName("Lista2");
        grid->addWidget(f.labels[1], 0, 0);
        grid->addWidget(f.tx[1], 0, 1, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(lista3, 0, 2);
        grid->addWidget(f.labels[2], 1, 0);
        grid->addWidget(f.tx[2], 1, 1, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(lista2, 1, 2);
        // Each label and box is moved into the group box, so hiding the frame hides its boxes too.
        auto block = [&](const char* name, const char* title, std::initializer_list<int> boxes) {
            auto* frame = new QGroupBox(title, &f);
            frame->setObjectName(name);
            auto* g = new QGridLayout(frame);
            int row = 0;
            for (int b : boxes) {
                f.labels[b]->setParent(frame);
                f.tx[b]->setParent(frame);
                g->addWidget(f.labels[b], row, 0);
                g->addWidget(f.tx[b], row, 1, Qt::AlignLeft);
                ++row;
            }
            return frame;
        };
        // Both blocks span all three columns, at grid rows 2 and 3.
        grid->addWidget(block("Frame6", "Dati relativi a persone fisiche",
                              {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
                        2, 0, 1, 3);
        grid->addWidget(block("Frame1", "Dati relativi a persone giuridiche",
                              {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}),
                        3, 0, 1, 3);
    };
    return s;
}

Fortelem::Fortelem(shell::Session& session, QWidget* owner)
    : RecordBrowser(session, TelematicSubjectsSpec(), owner) {
    Frame6 = findChild<QGroupBox*>("Frame6");
    Frame1 = findChild<QGroupBox*>("Frame1");
    Lista2 = findChild<QListWidget*>("Lista2");
    Lista3 = findChild<QListWidget*>("Lista3");
    connect(Lista2, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseSubjectType(Lista2->row(item)); });
    connect(Lista3, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseProviderType(Lista3->row(item)); });
}

// Both frames are hidden before the base load reads the record. Only the one matching box 2,
// compared in capitals, is shown again; any other value leaves both hidden.
void Fortelem::OnLoad() {
    Frame6->hide();
    Frame1->hide();
    RecordBrowser::OnLoad();
    const std::string type = platform::UpperAnsi(ui::ToAnsi(tx[2]->text()));
    if (type == "P") Frame6->show();
    if (type == "A") Frame1->show();
}

// Sets the other block read-only. For "P", both company postcodes become "00000"; for "A", the
// residence postcode does.
void Fortelem::LockBlock(char type) {
    if (type == 'P') {
        for (int b = 14; b <= 23; ++b) tx[b]->setReadOnly(true);
        SetBoxText(19, "00000");
        SetBoxText(23, "00000");
    } else if (type == 'A') {
        for (int b = 3; b <= 13; ++b) tx[b]->setReadOnly(true);
        SetBoxText(13, "00000");
    }
}

void Fortelem::ChooseSubjectType(int row) {
    // Rows outside 0..1 are ignored.
    if (row < 0 || row > 1) return;
    const char type = kSubjectTypes[row][0];
    SetBoxText(2, std::string(1, type));
    Frame6->setVisible(type == 'P');
    Frame1->setVisible(type == 'A');
    LockBlock(type);
}

void Fortelem::ChooseProviderType(int row) {
    if (row < 0 || row >= 7) return;
    // Copies the two-character code: row 1 gives "03".
    SetBoxText(1, std::string(kProviderTypes[row], 2));
}

void Fortelem::FocusBack(int box) {
    // After the focus move in progress has ended.
    QPointer<QLineEdit> target(tx[box]);
    // A zero-delay timer runs after the focus move in progress has finished. The QPointer skips
    // the call if the box is gone by then.
    QTimer::singleShot(0, this, [this, target] {
        if (target) SetFocusTo(target);
    });
}

void Fortelem::OnLostFocus(QWidget* control) {
    // The base handler pads the box to its width first, so later reads see padded text.
    RecordBrowser::OnLostFocus(control);
    const int i = BoxOf(control);
    shell::Session& s = Session();
    records::CheckValues& checks = s.checks;
    switch (i) {
        case 2: {
            const std::string type = BoxText(2);
            if (type == "P" || type == "A") LockBlock(type[0]);
            break;
        }
        case 3: {
            std::string code = BoxText(3);
            // A failed check only queues the focus back; decoding still runs.
            if (!records::CheckCodiceFiscale(code, checks)) FocusBack(3);
            // Decoding uses the session's shared files. The record number and slot are restored
            // afterwards so the browser's later reads use its own table.
            const std::int16_t recNo = s.files.RecNo;
            const bool decoded =
                records::DecodeCodiceFiscale(code, s.files, s.state.users.DataPath, checks);
            s.files.RecNo = recNo;
            s.files.FileNo = kTableSlot;
            // A code that does not decode leaves what the operator typed.
            if (decoded) {
                SetBoxText(6, checks.Sex);
                SetBoxText(8, checks.ComuneName);
                SetBoxText(9, checks.ComuneProvince);
                SetBoxText(7, code);
            }
            break;
        }
        case 7:
            // An invalid birth date sends the focus back to box 7.
            if (!records::CheckDate(BoxText(7), checks)) FocusBack(7);
            break;
        case 14:
            // An invalid VAT number sends the focus back to box 14.
            if (!records::CheckPartitaIva(BoxText(14), checks)) FocusBack(14);
            break;
        default:
            break;
    }
}

}  // namespace tables
