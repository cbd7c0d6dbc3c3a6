#include "tables/table_forms.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "shell/form_registry.h"
#include "shell/session.h"
#include "tables/comuni_forms.h"
#include "tables/conversion_form.h"
#include "tables/fortelem.h"
#include "ui/ansi_text.h"
#include "ui/form.h"

namespace tables {
namespace {

using Kind = Segment::Kind;

Segment Box(int box, int width) { return {Kind::kBox, width, box}; }

void UnloadKept(const std::unique_ptr<ui::FormInstance<RecordBrowser>>& kept) {
    if (!kept) return;
    if (RecordBrowser* form = kept->Existing()) form->Unload();
}

// The two office tables share their layout but for the width of the last field.
BrowserSpec OfficeSpec(const char* name, const char* caption, const char* file, int codeWidth) {
    BrowserSpec s;
    s.formName = name;
    s.caption = caption;
    s.relPath = file;
    s.recLen = 128;
    s.listLimit = 299;
    s.nextLimit = 299;
    s.listBox = 1;
    s.layout.segments = {Box(1, 24), Box(2, 24), Box(3, 24), Box(4, codeWidth)};
    // The office's name and its code.
    s.keyBoxes = {1, 4};
    return s;
}

}  // namespace

BrowserSpec BanksSpec() {
    BrowserSpec s;
    s.formName = "banche";
    s.caption = "Aziende di credito";
    s.relPath = "\\tabcom\\banca.dat";
    s.recLen = 128;
    s.listLimit = 199;
    s.nextLimit = 199;
    s.listBox = 1;
    // The bank's name and the branch's ABI and CAB codes.
    s.keyBoxes = {1, 5, 6};
    // The last three characters are shown nowhere and written back as they were read.
    s.layout.segments = {Box(1, 34), Box(2, 30), Box(3, 24), Box(4, 2),
                         Box(5, 5),  Box(6, 5),  {Kind::kKept, 3, 0}};
    s.boxes = {
        {"Azienda di credito", 34, 1, "Denominazione Banca"},
        {"Dipendenza", 30, 2, "Dipendenza Via e numero civico"},
        {"Comune", 24, 3, "Comune  <F2>=Cerco su iniziali"},
        {"Sigla", 2, 4, "Sigla provincia"},
        {"Abi", 5, 5, "Codice ABI"},
        {"Cab", 5, 6, "Codice CAB"},
    };
    s.comuneBoxes[3] = [](RecordBrowser& f) {
        f.SetBoxText(3, f.Session().checks.ComuneName);
        f.SetBoxText(4, f.Session().checks.ComuneProvince);
    };
    return s;
}

BrowserSpec ConcessionsSpec() {
    BrowserSpec s;
    s.formName = "concessioni";
    s.caption = "Concessioni";
    s.relPath = "\\tabcom\\conces.dat";
    s.recLen = 100;
    s.listLimit = 144;
    s.nextLimit = 199;
    s.listBox = 3;
    // The concession's code and its comune; the concessionaire may change hands.
    s.keyBoxes = {1, 2};
    // The boxes run from the top of the form down, the fields the other way round.
    s.layout.segments = {Box(4, 8), Box(3, 55), Box(2, 25), Box(1, 3)};
    s.boxes = {
        {"Codice Concessione", 3, 4, "Codice della concessione"},
        {"Comune", 24, 3, "Comune di riferimento"},
        {"Concessionario", 55, 2, "Concessionario"},
        {"N.Conto Corrente", 8, 1, "Numero di conto corrente postale"},
    };
    return s;
}

BrowserSpec InpsOfficesSpec() {
    BrowserSpec s = OfficeSpec("sedinps", "Sedi INPS in Italia", "\\tabcom\\sinps.dat", 4);
    s.boxes = {
        {"Denominazione", 24, 1, "Denominazione Sede <F2>=cerco"},
        {"Indirizzo", 24, 2, "Via e numero civico"},
        {"Cap Comune Sigla", 24, 3, "Cap Comune e Sigla"},
        {"Codice sap", 4, 4, "Codice Sap"},
    };
    // The name stays as typed; the postcode-comune-province line is cut to its box.
    s.comuneBoxes[1] = [](RecordBrowser& f) {
        const records::CheckValues& c = f.Session().checks;
        f.SetBoxText(3, Fit(c.ComuneCap + " " + TrimRight(c.ComuneName) + " " + c.ComuneProvince,
                            24));
    };
    return s;
}

BrowserSpec InailOfficesSpec() {
    BrowserSpec s = OfficeSpec("sedinail", "Sedi INAIL in Italia", "\\tabcom\\sinail.dat", 5);
    s.boxes = {
        {"Denominazione", 24, 1, "Denominazione Sede"},
        {"Indirizzo", 24, 2, "Via e numero civico"},
        {"Cap Comune Sigla", 24, 3, "Cap Comune e Sigla"},
        {"Codice Sede", 5, 4, "Codice Sede"},
    };
    return s;
}

BrowserSpec AllowanceTablesSpec() {
    constexpr int kAmounts = 144, kNumber = 145, kDescription = 146;
    // The grid's column heads: the band's bounds, then one amount per column.
    static const char* const kHeads[] = {"da", "a", "1", "2", "3", "4", "5", "6", "7"};
    BrowserSpec s;
    s.formName = "assegnifam";
    s.caption = "Gestione Tabelle ANF";
    s.relPath = "\\tabef.dat";
    s.recLen = 2000;
    s.nextLimit = 49;
    s.recordBox = false;
    s.modifyButton = false;
    s.saveButton = false;
    s.actionHint = false;
    s.escUnloads = true;
    s.amountFirst = 1;
    s.amountLast = kAmounts;
    s.amountName = [](int box) {
        return "L'importo in riga " + std::to_string((box - 1) / 9 + 1) + ", colonna \"" +
               kHeads[(box - 1) % 9] + "\"";
    };
    // The table number stands twice; readers take it from the first place.
    s.layout.segments.push_back(Box(kNumber, 3));
    s.layout.segments.push_back({Kind::kBlanks, 37, 0});
    for (int i = 1; i <= kAmounts; ++i) s.layout.segments.push_back(Box(i, 12));
    s.layout.segments.push_back(Box(kNumber, 3));
    s.layout.segments.push_back(Box(kDescription, 150));
    for (int i = 1; i <= kAmounts; ++i) s.boxes.push_back({"", 12, 0, "Inserire l'importo"});
    s.boxes.push_back({"Descrizione tabella", 3, 0, "Descrizione tabella"});
    s.boxes.push_back({"", 150, 0, std::nullopt});
    // The table's number and its description.
    s.keyBoxes = {kNumber, kDescription};
    s.boxNames = {{kNumber, "Numero tabella"}, {kDescription, "Descrizione tabella"}};
    s.arrange = [](RecordBrowser& f, QGridLayout* grid) {
        // Top row: the number under its label and the description; then the grid of 16 bands,
        // each "from", "to" and seven amounts.
        auto* head = new QGridLayout;
        head->addWidget(f.labels[kNumber], 0, 0);
        head->addWidget(f.tx[kNumber], 1, 0);
        head->addWidget(f.tx[kDescription], 1, 1);
        head->setColumnStretch(2, 1);
        grid->addLayout(head, 0, 0, 1, 9);
        // The amounts hold up to 9999999.99.
        const int narrow = ui::WidthFor(f.tx[1], QStringLiteral("9999999.99"));
        for (int c = 0; c < 9; ++c) {
            auto* label = new QLabel(kHeads[c], &f);
            label->setAlignment(Qt::AlignCenter);
            grid->addWidget(label, 1, c);
        }
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 9; ++c) {
                QLineEdit* box = f.tx[9 * r + c + 1];
                if (c >= 2) box->setFixedWidth(narrow);
                grid->addWidget(box, r + 2, c);
            }
    };
    return s;
}

void RegisterTableForms(shell::FormRegistry& forms) {
    const std::pair<const char*, BrowserSpec (*)()> kForms[] = {
        {"banche", BanksSpec},        {"concessioni", ConcessionsSpec},
        {"sedinps", InpsOfficesSpec}, {"sedinail", InailOfficesSpec},
        {"assegnifam", AllowanceTablesSpec},
    };
    for (const auto& [name, makeSpec] : kForms) {
        // One instance per form for the whole run: hidden forms keep their state.
        auto kept = std::make_shared<std::unique_ptr<ui::FormInstance<RecordBrowser>>>();
        auto specOf = makeSpec;
        forms.Add(name, [kept, specOf](shell::Session& session, QWidget* owner) {
            if (!*kept) {
                QPointer<QWidget> parent(owner);
                *kept = std::make_unique<ui::FormInstance<RecordBrowser>>(
                    [&session, parent, specOf] {
                        return new RecordBrowser(session, specOf(), parent.data());
                    });
            }
            (*kept)->Get().ShowModal();
        });
        forms.AddUnloader(name, [kept] { UnloadKept(*kept); });
    }
    // The subjects' menu item stays disabled; the form is there for whoever enables it.
    auto subjects = std::make_shared<std::unique_ptr<ui::FormInstance<RecordBrowser>>>();
    forms.Add("fortelem", [subjects](shell::Session& session, QWidget* owner) {
        if (!*subjects) {
            QPointer<QWidget> parent(owner);
            *subjects = std::make_unique<ui::FormInstance<RecordBrowser>>(
                [&session, parent] { return new Fortelem(session, parent.data()); });
        }
        (*subjects)->Get().ShowModal();
    });
    forms.AddUnloader("fortelem", [subjects] { UnloadKept(*subjects); });
    RegisterComuniForms(forms);
    RegisterConversionForm(forms);
}

}  // namespace tables
