// The desktop's main window: caption, toolbar (with the hidden year box and the active
// operator's name), picture, status bar and the menus that start the office's programs and open
// the shell's forms. Load() is its load event: year file, first start, users, data-drive file.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "shell/launcher.h"

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;

namespace shell {

struct Session;

inline constexpr const char* kMainCaption = "Velastro Desk";
inline constexpr const char* kYearFilePath = "\\WQORM\\anno1.dat";
// The box of a table form, or of the conversion, while the user file that gives the data path
// could not be read.
inline constexpr const char* kNoDataPathText =
    "Il percorso dei dati non \xE8 noto: il file c:\\wqorm\\user.dat, che lo contiene, non \xE8 "
    "stato letto.";

class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(Session& session, QWidget* parent = nullptr);

    // The load event.
    void Load();
    // Closes the window; the program ends with it.
    void Unload();
    bool IsUnloaded() const { return unloaded_; }
    // Called once when the window is unloaded (the program quits there).
    std::function<void()> onUnload;

    // A toolbar key: "esce", "info", "copia", "Supe", "ute", "web", compared exactly; any other
    // key does nothing.
    void ButtonClick(const std::string& key);
    // Starts the program of the session's LaunchCode, after an operator login when needed.
    void LaunchProgram();

    // The menu item of that name ("dramon", "banca", "DramonExit", ...).
    QAction* Item(const std::string& name) const;
    QToolBar* ToolBar() const { return toolBar_; }
    QComboBox* YearBox() const { return annoge_; }
    // The text of the active operator's box.
    std::string OperatorText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void BuildToolBar();
    void BuildBody();
    void Choose(int launchCode);
    void OpenForm(const char* formName);
    // Whether the data path is known; else says why: the tables stand under it, and without it a
    // form would look for its table elsewhere and report it missing.
    bool HasDataPath();
    void OpenTableForm(const char* formName);
    void ShowOperator();
    // Starts a program from its working folder (a Windows path; empty for none); on failure
    // shows a message naming it, and the folder when that could not be entered, and answers
    // false.
    bool StartProgram(const std::string& shownName, const std::string& workingFolder,
                      const std::function<LaunchRequest()>& request);
    void StartMedicalProgram();
    void StartConversion();
    void UpdateNetworkUsers();
    void OpenWebSite();
    void Backup();

    Session& session_;
    QToolBar* toolBar_ = nullptr;
    QComboBox* annoge_ = nullptr;
    QLineEdit* lice_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace shell
