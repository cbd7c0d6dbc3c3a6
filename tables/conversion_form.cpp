/*
 * Lets the operator tick which old DOS archives to convert, then converts them into the reference
 * tables. The constructor builds a warning label, a progress bar, ten check boxes and two buttons.
 * OnLoad resets the ticks and the warning each time the form loads. Convert makes two passes over
 * boxes 1 to 9. The first pass only reads, to build the question and the list of tables to lock.
 * The second pass converts under every one of those locks, then reports. RegisterConversionForm
 * keeps one instance alive across openings, captured in the registered opener.
 */
#include "tables/conversion_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "platform/messages.h"
#include "shell/form_registry.h"
#include "shell/session.h"
#include "tables/conversion.h"
#include "tables/layout.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace tables {

Conversione::Conversione(shell::Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Conversioni Dos/Windows");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    // About 70 average characters wide, so the wrapped warning keeps one width and the fixed-size
    // form follows it.
    Label1->setFixedWidth(fontMetrics().averageCharWidth() * 70);
    outer->addWidget(Label1);
    CARICAMENTO = new QProgressBar(this);
    outer->addWidget(CARICAMENTO);
    auto* frame = new QGroupBox("Archivi da convertire", this);
    auto* grid = new QGridLayout(frame);
    // Opzioni is filled from index 1, leaving slot 0 empty. Box k takes caption k-1 and sits at
    // row (k-1)%5, column (k-1)/5: boxes 1-5 go down column 0 and 6-10 down column 1, so box 7
    // lands at row 1, column 1.
    for (int k = 1; k <= 10; ++k) {
        Opzioni[k] = new QCheckBox(ui::FromAnsi(kConversionBoxes[k - 1].caption), frame);
        grid->addWidget(Opzioni[k], (k - 1) % 5, (k - 1) / 5);
    }
    outer->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    Command1->setToolTip("Elabora");
    Command2 = new QPushButton(this);
    Command2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    outer->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, [this] { Convert(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Hide(); });
}

void Conversione::OnLoad() {
    // On every load, all boxes are ticked except the ninth.
    for (int k = 1; k <= 10; ++k) Opzioni[k]->setChecked(k != 9);
    ui::SetText(Label1,
                "Attenzione!!! Il programma converte i vecchi archivi Dos nella nuova procedura. "
                "Se, dopo la prima volta si effettua una ulteriore conversione, le eventuali "
                "modifiche apportate vengono perse, in quanto gli archivi vengono sovrascritti. "
                "Indicare in ogni caso quali archivi convertire spuntando la casella apposita");
}

// Zeroing keyCode marks Esc or Enter as handled here.
void Conversione::OnKeyDown(QWidget* control, int& keyCode, int /*shift*/) {
    if (keyCode == ui::kKeyEscape) {
        keyCode = 0;
        Hide();
    } else if (keyCode == ui::kKeyReturn) {
        keyCode = 0;
        // Enter on Command2 presses Command2 and hides the form; Enter anywhere that is not a
        // button presses Command1.
        if (auto* button = qobject_cast<QPushButton*>(control))
            button->click();
        else
            Command1->click();
    }
}

void Conversione::Convert() {
    // The shell's data path stays as it is; the conversion works on its own copy.
    const std::string dataPath = TrimRight(session_.state.users.DataPath);
    // The tables that will be replaced: the ticked ones whose old archive is there.
    std::string replaced;
    std::vector<std::string> targets;
    // Only boxes 1 to 9 are read here. A box is listed only when it is ticked and its old archive
    // exists, so the question names just the tables that will change. Box 1 also adds the sorted
    // comuni table to the locks.
    for (int k = 1; k <= 9; ++k) {
        const ConversionBox& box = kConversionBoxes[static_cast<std::size_t>(k - 1)];
        if (!Opzioni[k]->isChecked() || !SourceExists(dataPath, box)) continue;
        replaced += std::string("\n- ") + box.caption;
        targets.push_back(TabcomPath(dataPath, box.target));
        if (k == 1) targets.push_back(TabcomPath(dataPath, kSortedComuni));
    }
    // With nothing to list, no question is asked and the second pass runs with no locks. The
    // dialog's default is its second button, and any answer but Yes leaves before a lock is taken.
    if (!replaced.empty() &&
        platform::MsgBox("Gli archivi seguenti vengono sovrascritti e le modifiche apportate "
                         "vanno perse:" +
                             replaced + "\nProcedo con la conversione?",
                         platform::kYesNo | platform::kQuestion | platform::kDefaultButton2,
                         "Conversioni Dos/Windows") != platform::kYes)
        return;
    // Each box's result feeds both the removal of old sources and the final message.
    std::vector<BoxConversion> converted;
    {
        // Every table's lock first: giving up on a busy one changes nothing.
        ConversionTargets writers;
        // Take is all or nothing: a busy table ends the conversion before any box is converted.
        if (!writers.Take(targets)) {
            platform::MsgBox(kConversionCancelled, platform::kOkOnly | platform::kExclamation);
            return;
        }
        // This pass takes every ticked box from 1 to 9, whether or not its source was found in the
        // first pass.
        for (int k = 1; k <= 9; ++k) {
            if (!Opzioni[k]->isChecked()) continue;
            const ConversionBox& box = kConversionBoxes[static_cast<std::size_t>(k - 1)];
            // The floor of 1 keeps the range valid: a box with 0 records gets the range 1..1.
            CARICAMENTO->setRange(1, std::max(1, box.records));
            CARICAMENTO->setValue(1);
            // The callback moves the bar to record r as ConvertBox reads it.
            BoxConversion done = ConvertBox(session_.files, dataPath, box, writers,
                                            [this](int r) { CARICAMENTO->setValue(r); });
            // A form kept hidden still holds records of the table just replaced: it starts
            // afresh.
            if (box.form && done.Wrote(box.target)) session_.forms.Unload(box.form);
            converted.push_back(std::move(done));
        }
        // Sources are removed while the locks are still held; writers releases them at the closing
        // brace.
        RemoveConvertedSources(converted, dataPath, writers);
    }
    // The outcome is shown after the locks are released. Any text other than kConversionDone gets
    // the exclamation icon.
    const std::string text = ConversionOutcomeText(converted);
    platform::MsgBox(text, text == kConversionDone ? platform::kOkOnly
                                                   : platform::kOkOnly | platform::kExclamation);
}

// kept is shared by every call of the registered opener, so the instance outlives each opening. It
// is created only on the first call, with that call's session and owner.
void RegisterConversionForm(shell::FormRegistry& forms) {
    auto kept = std::make_shared<std::unique_ptr<ui::FormInstance<Conversione>>>();
    forms.Add("conversione", [kept](shell::Session& session, QWidget* owner) {
        if (!*kept) {
            // The QPointer becomes null if the first owner is destroyed before the instance builds
            // its form, so the form is then built without a parent.
            QPointer<QWidget> parent(owner);
            *kept = std::make_unique<ui::FormInstance<Conversione>>(
                [&session, parent] { return new Conversione(session, parent.data()); });
        }
        (*kept)->Get().ShowModal();
    });
}

}  // namespace tables
