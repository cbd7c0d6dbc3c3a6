// The conversion form "conversione": the old DOS tables ticked in its boxes become the tables of
// the reference forms. Hidden, never unloaded, when it closes: the boxes keep their ticks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ui/form.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace shell {
struct Session;
class FormRegistry;
}

namespace tables {

inline constexpr const char* kConversionCancelled =
    "Conversione annullata: nessun archivio \xE8 stato cambiato.";

class Conversione : public ui::Form {
  public:
    explicit Conversione(shell::Session& session, QWidget* owner = nullptr);

    // Command1: asks before replacing the tables of the ticked archives, takes the lock of every
    // table it replaces (giving up on a busy one changes nothing), converts them, unloads the
    // kept forms of each table replaced, then tells the outcome.
    void Convert();

    QLabel* Label1;
    QProgressBar* CARICAMENTO;
    std::array<QCheckBox*, 11> Opzioni{};  // 1..10
    QPushButton* Command1;
    QPushButton* Command2;

  protected:
    void OnLoad() override;
    // Nothing unloads the form: its close box hides it, as Command2 does.
    void OnCloseBox() override { Hide(); }
    // Esc hides the form; Enter presses the button that has the focus, else Command1.
    void OnKeyDown(QWidget* control, int& keyCode, int shift) override;

  private:
    shell::Session& session_;
};

// Registers "conversione" (kept between openings).
void RegisterConversionForm(shell::FormRegistry& forms);

}  // namespace tables
