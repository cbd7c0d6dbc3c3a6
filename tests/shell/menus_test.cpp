/*
 * Tests the main window's menu bar and toolbar. Dump flattens the menu tree into indented text so
 * one string comparison checks every entry. The other tests trigger items or toolbar keys and then
 * check which forms opened, which boxes appeared and whether the window unloaded.
 */
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "shell_env.h"
#include "ui/ansi_text.h"

namespace {

using ::testing::ElementsAre;

// The menu bar as text: one line per entry, indented by depth; "-" for a separator, "[off]"
// after a disabled item.
void Dump(const QList<QAction*>& actions, int depth, std::string& out) {
    for (QAction* a : actions) {
        // Each level of depth adds two spaces, so a depth-2 entry such as "Banche <banca>" gets
        // four leading spaces.
        out += std::string(2 * depth, ' ');
        if (a->isSeparator()) {
            out += "-\n";
            // A separator has no text, name or submenu, so the loop moves on without adding any
            // suffix.
            continue;
        }
        // Menu text such as "&Esci" is converted as it stands, so the mnemonic ampersand stays in
        // the expected string.
        out += ui::ToAnsi(a->text());
        if (!a->objectName().isEmpty()) out += " <" + a->objectName().toStdString() + ">";
        if (!a->isEnabled()) out += " [off]";
        out += "\n";
        // Children are dumped right after their parent's line and one level deeper, so a submenu's
        // entries appear indented beneath it.
        if (a->menu()) Dump(a->menu()->actions(), depth + 1, out);
    }
}

class MenusTest : public ShellEnv {
  public:
    void SetUp() override {
        ShellEnv::SetUp();
        MakeDir("c/wqorm");
        // The one queued Yes answers the box shown during Start. Clearing the shown messages
        // afterwards leaves each test with only its own boxes.
        messages_->answers = {platform::kYes};
        Start();
        messages_->shown.clear();
    }
};

TEST_F(MenusTest, MenuTreeIsTheDesktops) {
    std::string tree;
    Dump(window_->menuBar()->actions(), 0, tree);
    // The expected text keeps the trailing space in "Silvane ", and marks the disabled "telem"
    // entry with [off].
    EXPECT_EQ(tree,
              "Dramon\n"
              "  Contabilita' Generale <dramon>\n"
              "  Parcellazione <parce>\n"
              "  -\n"
              "  &Esci <DramonExit>\n"
              "Silvane \n"
              "  Paghe e Contributi <pt>\n"
              "  Paghe Marittimi <pm>\n"
              "  Paghe Aziende Turismo <tur>\n"
              "  Paghe marittimi previdenziali fino al 2004 <pgp>\n"
              "  Paghe marittimi fiscali fino al 2004 <pgm>\n"
              "Quivane\n"
              "  Gestione F24 <f24>\n"
              "  -\n"
              "  Archivi\n"
              "    Banche <banca>\n"
              "    Comuni d'Italia e Stati Esteri <comuni>\n"
              "    Concessionari <conces>\n"
              "    Sedi INPS <inps>\n"
              "    Sedi Inail <inail>\n"
              "    Tabelle ANF <tabanf>\n"
              "  -\n"
              "  Conversioni\n"
              "    Conversioni Orvisto\n"
              "      Export Paghe Normali <expt>\n"
              "      Export Paghe Marittimi Unificato <expu>\n"
              "      Export Navimar <expm>\n"
              "      Export Paghe Turismo <extu>\n"
              "      Export Dichiarazione Iva <exiva>\n"
              "    Converte archivi da Dos <cvtab>\n"
              "Belvan\n"
              "  USL - Medicina convenzionata <usl>\n"
              "Utenti\n"
              "  Supervisore <super>\n"
              "  Operatori <ope>\n"
              "  Attiva utenti rete (Client) <attiva>\n"
              "  Cambia utente attivo <cambio>\n"
              "  Fornitore telematico <telem> [off]\n"
              "Web\n"
              "  Collegamento al sito <colle>\n");
}

TEST_F(MenusTest, ToolbarKeysAndTips) {
    WriteSettings("web_address = https://example.org/studio\n");
    // The settings are read only at start, so Start runs again after writing them.
    Start();  // the web key's tip names the address read at start
    std::vector<std::string> keys;
    // Only actions that carry data are listed, so separators and other toolbar entries are left
    // out.
    for (QAction* a : window_->ToolBar()->actions())
        if (a->data().isValid())
            keys.push_back(a->data().toString().toStdString() + " " + ui::ToAnsi(a->toolTip()));
    EXPECT_THAT(keys, ElementsAre("esce Esci", "info Informazioni", "copia Copia archivi base",
                                  "Supe Supervisore", "ute Operatori",
                                  "web Collegamento al sito https://example.org/studio"));
}

TEST_F(MenusTest, ItemsAndKeysOpenTheirForms) {
    std::vector<std::string> opened;
    // Each registered form records its name instead of opening. The order of the names then shows
    // which item or key led where.
    for (const char* form : {"frmLogin", "Logut", "frmAbout", "banche", "Frmcomuni", "concessioni",
                             "sedinps", "sedinail", "assegnifam", "fortelem"})
        session_->forms.Add(form, [&opened, form](shell::Session&, QWidget*) {
            opened.push_back(form);
        });
    for (const char* item : {"super", "ope", "banca", "comuni", "conces", "inps", "inail", "tabanf",
                             "telem"})
        window_->Item(item)->trigger();
    // "SUPE", "Info" and "esc" differ from real keys in case or length, so only "Supe", "ute" and
    // "info" open forms.
    for (const char* key : {"Supe", "ute", "info", "SUPE", "Info", "esc"}) window_->ButtonClick(key);
    // The disabled item does nothing; keys are compared exactly.
    EXPECT_THAT(opened, ElementsAre("frmLogin", "Logut", "banche", "Frmcomuni", "concessioni",
                                    "sedinps", "sedinail", "assegnifam", "frmLogin", "Logut",
                                    "frmAbout"));
    // No box appears because every triggered item found a registered form.
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_FALSE(window_->IsUnloaded());
}

TEST_F(MenusTest, AFormNotInstalledSaysSo) {
    // No form is registered in this test, so triggering the item shows the unavailability box.
    window_->Item("banca")->trigger();
    EXPECT_THAT(Texts(), ElementsAre("Funzione non disponibile"));
}

TEST_F(MenusTest, ExitItemAndKeyUnloadTheWindow) {
    // The first pass exits through the menu item and the second through the "esce" key. Each pass
    // calls Start for a fresh window.
    for (bool byKey : {false, true}) {
        Start();
        int unloads = 0;
        window_->onUnload = [&] { ++unloads; };
        window_->show();
        if (byKey)
            Press("esce");
        else
            window_->Item("DramonExit")->trigger();
        EXPECT_TRUE(window_->IsUnloaded());
        EXPECT_FALSE(window_->isVisible());
        // onUnload must fire exactly once, whichever way the exit was triggered.
        EXPECT_EQ(unloads, 1);
    }
}

}  // namespace
