#include "ui/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "ui/ansi_text.h"

namespace {

// A box's text as the operator reads it: without the marks (invisible, of no width) that steer
// where its paths part, a word joiner or a zero-width space.
std::string Read(QString shown) {
    return ui::ToAnsi(shown.remove(QChar(0x2060)).remove(QChar(0x200B)));
}

// Runs a box through the Qt backend; `act` looks at the open box and closes it.
int ShowWith(const platform::MessageBox& box, std::function<void(QMessageBox*)> act) {
    QTimer::singleShot(0, [act] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(mb, nullptr);
        act(mb);
    });
    ui::QtMessages backend;
    return backend.Show(box);
}

TEST(QtMessages, ShowsTheStyleAndAnswersTheOldCodes) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton press;
        int answer;
        QStringList captions;  // in the order of the buttons' answer codes
    };
    using B = QMessageBox;
    const Case cases[] = {
        {platform::kYesNo | platform::kQuestion, B::Question, B::Yes | B::No, B::Yes, B::No,
         platform::kNo, {"S\u00ec", "No"}},
        {platform::kYesNoCancel | platform::kExclamation | platform::kDefaultButton2, B::Warning,
         B::Yes | B::No | B::Cancel, B::No, B::Yes, platform::kYes, {"S\u00ec", "No", "Annulla"}},
        {platform::kOkCancel | platform::kCritical, B::Critical, B::Ok | B::Cancel, B::Ok,
         B::Cancel, platform::kCancel, {"OK", "Annulla"}},
        {platform::kAbortRetryIgnore | platform::kDefaultButton3, B::NoIcon,
         B::Abort | B::Retry | B::Ignore, B::Ignore, B::Retry, platform::kRetry,
         {"Interrompi", "Riprova", "Ignora"}},
        {platform::kRetryCancel | platform::kInformation, B::Information, B::Retry | B::Cancel,
         B::Retry, B::Retry, platform::kRetry, {"Riprova", "Annulla"}},
    };
    for (const Case& c : cases) {
        int answer = ShowWith({"Conferma ", "Modifica dei dati", c.style}, [&](QMessageBox* mb) {
            EXPECT_EQ(mb->icon(), c.icon);
            EXPECT_EQ(mb->standardButtons(), c.buttons);
            EXPECT_EQ(mb->defaultButton(), mb->button(c.defaultButton));
            EXPECT_EQ(mb->windowTitle(), "Modifica dei dati");
            // An Italian desktop's captions, whatever the language of Qt's own texts.
            QStringList captions;
            for (QAbstractButton* b : mb->buttons()) captions << b->text();
            captions.sort();
            QStringList want = c.captions;
            want.sort();
            EXPECT_EQ(captions, want);
            mb->button(c.press)->click();
        });
        EXPECT_EQ(answer, c.answer) << "style " << c.style;
    }
}

TEST(QtMessages, PlainTextAndTheProgramsTitle) {
    int answer = ShowWith({"Premere <F9> per salvare & uscire", "", platform::kOkOnly},
                          [](QMessageBox* mb) {
                              EXPECT_EQ(mb->textFormat(), Qt::PlainText);
                              EXPECT_EQ(mb->text(), "Premere <F9> per salvare & uscire");
                              EXPECT_EQ(mb->windowTitle(), "Quivane");
                              EXPECT_EQ(mb->icon(), QMessageBox::NoIcon);
                              mb->reject();  // Esc or the close box
                          });
    EXPECT_EQ(answer, platform::kOk);
}

TEST(QtMessages, ABoxIsAsWideAsItsTitleBar) {
    // The title in the bold face of title bars, beside the bar's icon and its three buttons,
    // each about as wide as the bar is high.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int button = metrics.height() + 8;
    const struct {
        const char* title;
        const char* text;
        int style;
    } cases[] = {
        {"Modifica dei dati", "Conferma ", platform::kYesNo | platform::kQuestion},
        {"Cancella dati", "Conferma ", platform::kYesNo | platform::kQuestion},
        {"Conversioni Dos/Windows", "OK", platform::kOkOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        int width = 0;
        ShowWith({c.text, c.title, c.style}, [&](QMessageBox* mb) {
            width = mb->width();
            mb->buttons().front()->click();
        });
        EXPECT_GE(width, metrics.horizontalAdvance(QString::fromLatin1(c.title)) + 4 * button);
    }
}

// A widget's place on the screen.
QRect OnScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

TEST(QtMessages, ABoxTallerThanTheScreenShowsItsFirstParagraphAndScrollsTheRest) {
    // A refused save of an allowance table names each amount typed; a list of several
    // paragraphs; a list without a blank line.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    const auto amounts = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += "\n- L'importo in riga " + std::to_string(i / 7 + 1) + ", colonna \"" +
                     std::to_string(i % 7 + 1) + "\": " + std::to_string(1000 + i) + ".50";
        return lines;
    };
    const std::string refused =
        "Il record 3 del file c:\\wqorm\\tabef.dat \xE8 stato cambiato da un'altra postazione "
        "dopo la lettura e ora \xE8 un altro record: conteneva \"1, ANF 2024\", ora contiene "
        "\"1, ANF 2025\". Nulla \xE8 stato memorizzato e il modulo mostra il record com'\xE8 "
        "ora.";
    const std::string notStored = "Non sono stati memorizzati questi valori scritti qui:";
    const struct {
        const char* what;
        std::string summary, parting, rest;
    } cases[] = {
        {"60 amounts", refused, "\n\n", notStored + amounts(60)},
        {"144 amounts in two paragraphs", refused, "\n\n",
         notStored + amounts(72) + "\n\n" + notStored + amounts(72)},
        {"no blank line", "Conversione non effettuata per:", "\n", amounts(80).substr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.summary + c.parting + c.rest;
        const int answer =
            ShowWith({text, "", platform::kOkOnly | platform::kExclamation}, [&](QMessageBox* mb) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(mb));
                QAbstractButton* ok = mb->button(QMessageBox::Ok);
                EXPECT_TRUE(screen.contains(mb->frameGeometry())) << mb->frameGeometry().height();
                EXPECT_TRUE(ok->isVisible());
                EXPECT_TRUE(screen.contains(OnScreen(ok)));
                EXPECT_EQ(Read(mb->text()), c.summary);
                // Every line is there, and the ones below the detail's height scroll into it.
                if (auto* detail = mb->findChild<QPlainTextEdit*>()) {
                    EXPECT_TRUE(detail->isReadOnly());
                    EXPECT_TRUE(screen.contains(OnScreen(detail)));
                    EXPECT_GT(OnScreen(ok).top(), OnScreen(detail).bottom());
                    EXPECT_EQ(ui::ToAnsi(detail->toPlainText()), c.rest);
                    EXPECT_GT(detail->verticalScrollBar()->maximum(), 0);
                } else {
                    ADD_FAILURE() << "no scrolling detail";
                }
                // Enter still answers the box.
                EXPECT_EQ(QApplication::focusWidget(), ok);
                QTest::keyClick(mb, Qt::Key_Return);
            });
        EXPECT_EQ(answer, platform::kOk);
    }
    // A box that fits keeps its whole text and no detail.
    const std::string fits = refused + "\n\n" + notStored + amounts(5);
    ShowWith({fits, "", platform::kOkOnly}, [&](QMessageBox* mb) {
        EXPECT_EQ(Read(mb->text()), fits);
        EXPECT_EQ(mb->findChild<QPlainTextEdit*>(), nullptr);
        mb->button(QMessageBox::Ok)->click();
    });
}

// Qt parts a long line wherever the line-breaking rules allow, and they allow it between a
// drive's colon and the backslash after it: "c:" would end one line and "\wqorm\user.dat" start
// the next. A path that fits a line of its box is joined whole: laid out at every width up to the
// widest a box gives its text, each path of these boxes stays on one line, and the text reads as
// it was given.
TEST(QtMessages, APathThatFitsALineStaysWholeOnItAtEveryWidth) {
    const struct {
        std::string text;
        std::vector<std::string> paths;
    } cases[] = {
        {"Il percorso dei dati non \xE8 noto: il file c:\\wqorm\\user.dat, che lo contiene, non "
         "\xE8 stato letto.",
         {"c:\\wqorm\\user.dat,"}},
        {"Errore tipo  70 nell'apertura del file D:\\DATI\\tabcom\\banca.dat\nIl file di blocco "
         "d:\\dati\\tabcom\\.banca.dat.lock non pu\xF2 essere aperto da questo utente del "
         "sistema, quindi non si pu\xF2 sapere se un'altra postazione sta memorizzando.",
         {"D:\\DATI\\tabcom\\banca.dat", "d:\\dati\\tabcom\\.banca.dat.lock"}},
        // A sequential file's open names its path right after the word, as it always has.
        {"Errore tipo  70 nell'apertura del file sequenzialec:\\disco.ute", {"c:\\disco.ute"}},
        // Signs that part a line after the backslash before them: a per cent, a bracket.
        {"Il file E:\\ARCHIVIO\\%ANNO%\\(copia)\\paghe.dat non \xE8 stato trovato.",
         {"E:\\ARCHIVIO\\%ANNO%\\(copia)\\paghe.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShowWith({c.text, "", platform::kOkOnly}, [&](QMessageBox* mb) {
            const auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (!label) {
                ADD_FAILURE() << "no label";
                return mb->button(QMessageBox::Ok)->click();
            }
            const QString shown = label->text();
            EXPECT_EQ(Read(shown), c.text);
            QTextOption wrap;
            wrap.setWrapMode(QTextOption::WordWrap);
            bool parted = false;
            for (int width = 20; width <= 500 && !parted; ++width) {
                QTextLayout layout(shown, label->font());
                layout.setTextOption(wrap);
                std::vector<std::string> lines;
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(width);
                    lines.push_back(Read(shown.mid(line.textStart(), line.textLength())));
                }
                layout.endLayout();
                for (const std::string& path : c.paths) {
                    const bool whole = std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
                        return l.find(path) != std::string::npos;
                    });
                    EXPECT_TRUE(whole) << path << " parted at width " << width;
                    parted = parted || !whole;
                }
            }
            mb->button(QMessageBox::Ok)->click();
        });
    }
}

// A plain-text label's text as Qt lays it out at the label's width, each paragraph on its own
// and wrapped at word boundaries, a word wider than the line running past it.
struct LaidOut {
    std::vector<std::size_t> breaks;  // where a line starts inside a paragraph, in the text read
    qreal widest = 0;                 // the widest line
    qreal height = 0;                 // all lines
};

LaidOut LayOut(const QLabel& label) {
    LaidOut laid;
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    std::size_t paragraphAt = 0;
    for (const QString& paragraph : label.text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label.font());
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label.contentsRect().width());
            if (line.textStart() > 0)
                laid.breaks.push_back(paragraphAt + Read(paragraph.left(line.textStart())).size());
            laid.widest = std::max(laid.widest, line.naturalTextWidth());
            laid.height += line.height();
        }
        layout.endLayout();
        paragraphAt += Read(paragraph).size() + 1;
    }
    return laid;
}

// A path this long wraps, and the box, which Qt makes as wide as its longest line that cannot
// break (up to the whole screen and past its edge), stays within the screen. Run on each screen
// of an office by the test below; on its own, on the tests' screen.
TEST(QtMessagesOnTheScreen, EveryPathShowsWholeInABoxThatFitsTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (const char* size = std::getenv("QORM_TEST_SCREEN")) {
        ASSERT_EQ(std::to_string(screen.width()) + "x" + std::to_string(screen.height()), size);
    }
    const int style = platform::kOkOnly | platform::kExclamation;
    // The width of the text's lines in a box whose text wraps.
    std::string sentence;
    for (int i = 0; i < 30; ++i) sentence += "Il programma non esiste. ";
    qreal lineWidth = 0;
    QFont font;
    ShowWith({sentence, "", style}, [&](QMessageBox* mb) {
        const auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            lineWidth = label->contentsRect().width();
            font = label->font();
        }
        mb->button(QMessageBox::Ok)->click();
    });
    ASSERT_GT(lineWidth, 0);
    const QFontMetricsF metrics(font);
    const auto advance = [&](const std::string& s) {
        return metrics.horizontalAdvance(ui::FromAnsi(s));
    };
    // A short path after words that fill its line up to where only "c:" would still fit.
    const std::string user = "c:\\wqorm\\user.dat";
    std::string filled = "Il file";
    while (advance(filled + " a c:") <= lineWidth) filled += " a";
    ASSERT_GT(advance(filled + " " + user), lineWidth);

    const std::string program = "Errore tipo  53 nell'avvio del programma ";
    const std::string missing = "\nIl programma non esiste: controllare il suo percorso.";
    const std::string p110 =
        "C:\\wqorm\\archivi\\duemilaventisei-contributi\\gestione-separata-collaboratori\\"
        "dipendenti-stagionali\\f24-saldo.sh";
    const std::string p200 =
        "D:\\studio-associato\\clienti\\ristorazione-e-turismo\\albergo-bellavista-srl\\"
        "paghe-anno-duemilaventisei\\contributi-previdenziali-inps\\modelli-f24-saldo-e-acconto\\"
        "programma-di-esportazione-dati-mensili.sh";
    const std::string longName =
        "C:\\wqorm\\archiviodeicontributiprevidenzialidelladittaalbergobellavistasrlperlanno"
        "duemilaventisei.dat";
    ASSERT_EQ(p110.size(), 110u);
    ASSERT_EQ(p200.size(), 200u);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> paths;  // each as far as its first blank
    } cases[] = {
        {"110 characters", program + p110 + missing, {p110}},
        {"200 characters", program + p200 + missing, {p200}},
        {"a path with blanks",
         program +
             "C:\\Programmi\\Studio Paghe e Contributi\\Gestione F24 duemilaventisei\\"
             "Esportazione dei modelli\\f24.sh" +
             missing,
         {"C:\\Programmi\\Studio"}},
        {"a name longer than a line", "Errore tipo  53 nell'apertura del file " + longName,
         {longName}},
        {"a short path where only its drive fits the line",
         filled + " " + user + " non \xE8 stato letto.", {user}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWith({c.text, "", style}, [&](QMessageBox* mb) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(mb));
            EXPECT_TRUE(screen.contains(mb->frameGeometry())) << mb->frameGeometry().width();
            const auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (!label) {
                ADD_FAILURE() << "no label";
                return mb->button(QMessageBox::Ok)->click();
            }
            EXPECT_EQ(Read(label->text()), c.text);
            EXPECT_EQ(label->contentsRect().width(), lineWidth);
            // Every line is within the label, across and down.
            const LaidOut laid = LayOut(*label);
            EXPECT_LE(laid.widest, label->contentsRect().width());
            EXPECT_LE(laid.height, label->contentsRect().height());
            for (const std::string& path : c.paths) {
                const std::size_t at = c.text.find(path);
                const bool fits = advance(path) <= lineWidth;
                // The drive, its backslash and the first folder stay together.
                const std::size_t firstFolder = path.find('\\', 3) + 1;
                for (const std::size_t b : laid.breaks) {
                    if (b <= at || b >= at + path.size()) continue;
                    const std::size_t in = b - at;
                    EXPECT_FALSE(fits) << path << " parted at " << in << " though it fits a line";
                    EXPECT_GE(in, firstFolder) << path << " parted at " << in;
                    // A line inside a path ends after a backslash, unless a name is wider than
                    // the line.
                    if (path[in - 1] == '\\') continue;
                    const std::size_t from = path.rfind('\\', in - 1) + 1;
                    const std::string name = path.substr(from, path.find('\\', in) - from);
                    EXPECT_GT(advance(name), lineWidth) << path << " parted at " << in;
                }
            }
            mb->button(QMessageBox::Ok)->click();
        });
    }
}

// Qt sizes a box by its screen: the test above runs again in a test process of its own on each
// screen of an office, from the smallest to 4K.
TEST(QtMessages, EveryPathShowsWholeOnEveryScreen) {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error) << error.message();
    for (const std::string size : {"800x600", "1024x768", "1920x1080", "3840x2160"}) {
        SCOPED_TRACE(size);
        const testsupport::CommandResult run = testsupport::RunCommand(
            "QORM_TEST_SCREEN=" + size + " QT_QPA_PLATFORM=offscreen '" + self +
            "' --gtest_filter=QtMessagesOnTheScreen.EveryPathShowsWholeInABoxThatFitsTheScreen "
            "2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    }
}

TEST(ExplainedFailures, ANumberedFailureGetsASecondLineSayingWhatHappened) {
    const struct {
        std::string text;
        std::string second;  // empty: the box passes unchanged
    } cases[] = {
        {"Errore tipo  53 nell'avvio del programma D:\\wqorm\\paghe.exe",
         "Il programma non esiste: controllare il suo percorso."},
        {"Errore tipo  75 nell'avvio del programma D:\\wqorm\\paghe.exe",
         "Il programma \xE8 in uso o non \xE8 accessibile."},
        {"Errore tipo  53 nell'apertura del file c:\\wqorm\\user.dat",
         "Il file o la sua cartella non esiste."},
        {"Errore tipo  70 nell'apertura del file D:\\DATI\\tabcom\\banca.dat",
         "Accesso al file negato: il file \xE8 protetto o in uso."},
        {"Errore di lettura tipo  62 nel file binario C:\\qorm\\b.tmp al record  2",
         "Il file \xE8 pi\xF9 corto del previsto: il record richiesto non c'\xE8."},
        {"Errore di scrittura tipo  61 nel file C:\\a.dat al record  3", "Il disco \xE8 pieno."},
        {"Errore tipo  60 nel file c:\\wqorm\\user.dat al record  7",
         "Il file supera la dimensione massima che il sistema consente di scrivere; il disco non "
         "\xE8 pieno."},
        {"Errore tipo  53 nella creazione del file ", "Il file o la sua cartella non esiste."},
        {"Errore tipo  2000 nel file C:\\a.dat", ""},
        // A box with its own words under the numbered line says what happened: nothing is
        // added after them.
        {"Errore tipo  70 nell'apertura del file c:\\wqorm\\user.dat\nIl file di blocco "
         "c:\\wqorm\\.user.dat.lock non pu\xF2 essere aperto da questo utente del sistema.",
         ""},
        {"Password non valida. Riprovare.", ""},
        {"Errore tipo nel file", ""},
    };
    auto scripted = std::make_shared<platform::ScriptedMessages>();
    ui::ExplainedFailures explained(scripted);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        scripted->answers = {platform::kNo};
        EXPECT_EQ(explained.Show({c.text, "Titolo", platform::kYesNo}), platform::kNo);
        const platform::MessageBox& shown = scripted->shown.back();
        EXPECT_EQ(shown.text, c.second.empty() ? c.text : c.text + "\n" + c.second);
        EXPECT_EQ(shown.title, "Titolo");
        EXPECT_EQ(shown.style, platform::kYesNo);
    }
    // The desktop's boxes explain their failures.
    ui::UseQtMessages();
    EXPECT_NE(dynamic_cast<ui::ExplainedFailures*>(&platform::CurrentMessageBackend()), nullptr);
    platform::SetMessageBackend(nullptr);
}

}  // namespace

namespace {

TEST(QtMessages, TheWindowThatWasActiveHasTheKeyboardAgainAfterTheBox) {
    // Some window managers leave the keyboard nowhere when a box closes.
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(ShowWith({"Campo obbligatorio", "", platform::kOkOnly},
                       [](QMessageBox* mb) { mb->button(QMessageBox::Ok)->click(); }),
              platform::kOk);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 1000));
    // Two boxes in a row, the second before the window is active again, over a modal window.
    window.setWindowModality(Qt::ApplicationModal);
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int box = 0; box < 2; ++box)
        ShowWith({"Conferma ", "Cancella dati", platform::kYesNo},
                 [](QMessageBox* mb) { mb->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 1000));
}

TEST(QtMessages, AWindowThatGoesAwayUnderItsBoxTakesTheBoxWithoutHarm) {
    // A form unloaded while a box stands over it (or just before, while it is still the active
    // window) is deleted by the box's own event loop: the box goes with it, as if cancelled.
    QPointer<QWidget> window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPointer<QMessageBox> seen;
    EXPECT_EQ(ShowWith({"Conferma ", "Cancella dati", platform::kYesNo},
                       [&](QMessageBox* mb) {
                           seen = mb;
                           window->hide();
                           window->deleteLater();
                           // Answers the box only if it is still there.
                           QTimer::singleShot(50, [&] {
                               if (seen) seen->button(QMessageBox::Yes)->click();
                           });
                       }),
              platform::kNo);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(seen.isNull());
}

}  // namespace
