/*
 * Drives a ui::Form subclass, LogForm, through real Qt windows and synthetic keys and clicks.
 * LogForm writes every focus and key callback it gets into a log and, when its flags are set,
 * cancels or changes keys, trims and pads fields, and moves the focus itself. Before each FormTest
 * test a fresh form is shown modeless, box a is focused and the log is cleared, so each test sees
 * only its own events. The tests check which events fire, and in what order, for focus moves,
 * window activation, message boxes and keys. They also check the form's fixed size and how
 * FormInstance creates, keeps and discards forms.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "ui/ansi_text.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"

namespace {

// Three boxes, an editable combo box and a button; every event is written to a log.
class LogForm : public ui::Form {
  public:
    // Every widget is created with the form as its parent, so it is deleted along with the form.
    LogForm() {
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"a", "b", "c"}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(name);
            layout->addWidget(e);
        }
        combo = new QComboBox(this);
        combo->setObjectName("combo");
        combo->setEditable(true);
        layout->addWidget(combo);
        button = new QPushButton("&Salva", this);
        button->setObjectName("ok");
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Finds a box by its object name. It returns null for a name no child has.
    QLineEdit* Box(const char* name) { return findChild<QLineEdit*>(name); }

    // Entries read "got X", "lost X", "down X code shift" and "press X ascii", where X is the
    // control's object name.
    std::vector<std::string> log;
    int loads = 0, unloads = 0, clicks = 0;
    // All behaviours are off by default, and each test turns on only the one it checks.
    bool cancelDigits = false, upperCase = false, dropF9 = false, fixedWidth = false;
    QComboBox* combo;
    QPushButton* button;

  protected:
    void OnLoad() override { ++loads; }
    void OnUnload() override { ++unloads; }
    void OnGotFocus(QWidget* c) override {
        log.push_back("got " + c->objectName().toStdString());
        // A fixed-width field: trimmed and selected whole on entry.
        if (auto* e = qobject_cast<QLineEdit*>(c); e && fixedWidth) {
            // For example, "  Roma  " becomes "Roma", which is then selected whole.
            e->setText(e->text().trimmed());
            ui::SelectAll(e);
        }
    }
    void OnLostFocus(QWidget* c) override {
        log.push_back("lost " + c->objectName().toStdString());
        // ... and padded to its width on the way out.
        if (auto* e = qobject_cast<QLineEdit*>(c); e && fixedWidth)
            e->setText(e->text().leftJustified(8, ' '));
    }
    // code is passed by reference: setting it to 0 drops the key, so it never reaches the control
    // or OnKeyPress.
    void OnKeyDown(QWidget* c, int& code, int shift) override {
        log.push_back("down " + c->objectName().toStdString() + " " + std::to_string(code) + " " +
                      std::to_string(shift));
        if (dropF9 && code == ui::kKeyF9) code = 0;
        // Enter and Up move between the boxes, as the data forms do.
        if (fixedWidth && (code == ui::kKeyReturn || code == ui::kKeyUp)) {
            // Enter cycles a → b → c → a. Up goes from c to b and from anything else to a.
            const char* next = c->objectName() == "a" ? "b" : c->objectName() == "b" ? "c" : "a";
            const char* prev = c->objectName() == "c" ? "b" : "a";
            SetFocusTo(Box(code == ui::kKeyReturn ? next : prev));
            code = 0;
        }
    }
    void OnKeyPress(QWidget* c, int& ascii) override {
        log.push_back("press " + c->objectName().toStdString() + " " + std::to_string(ascii));
        // Setting ascii to 0 cancels the character. Subtracting 32 turns an ASCII lower-case
        // letter into its capital, e.g. 'c' (99) into 'C' (67).
        if (cancelDigits && ascii >= '0' && ascii <= '9') ascii = 0;
        if (upperCase && ascii >= 'a' && ascii <= 'z') ascii -= 32;
    }
};

class FormTest : public ::testing::Test {
  protected:
    // The ASSERT aborts the test if the window never becomes active. The log is cleared after the
    // focus move so that setup events stay out of the expectations.
    void SetUp() override {
        form = new LogForm;
        form->ShowModeless();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->SetFocusTo(form->Box("a"));
        form->log.clear();
    }
    void TearDown() override {
        // form is a QPointer, so data() is null if a test already destroyed the form, and deleting
        // null does nothing. The message backend is reset because ShowBoxAndPressOk installs the
        // Qt one.
        delete form.data();
        platform::SetMessageBackend(nullptr);
    }
    // Shows a real message box over the form and presses its OK.
    static int ShowBoxAndPressOk(const std::string& text) {
        ui::UseQtMessages();
        // The zero-delay timer fires inside the message box's own event loop, where the box is the
        // active modal widget, and clicks its OK so MsgBox returns.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) box->button(QMessageBox::Ok)->click();
        });
        return platform::MsgBox(text);
    }

    QPointer<LogForm> form;
};

TEST_F(FormTest, OwnFocusMovesFireLostThenGot) {
    form->SetFocusTo(form->Box("c"));
    QTest::keyClick(form->Box("c"), Qt::Key_Tab);  // to the combo box
    QTest::mouseClick(form->Box("b"), Qt::LeftButton);
    // From a, SetFocusTo c gives "lost a, got c". Tab moves from c to the combo box and the click
    // moves to b, each giving a lost/got pair.
    EXPECT_EQ(form->log, (std::vector<std::string>{"lost a", "got c", "lost c", "got combo",
                                                   "lost combo", "got b"}));
}

TEST_F(FormTest, ActivationAndMessageBoxesFireNoFocusEvents) {
    // Another window takes and gives back the activation.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // A real message box opens over the form and closes.
    EXPECT_EQ(ShowBoxAndPressOk("Campo obbligatorio"), platform::kOk);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(QApplication::focusWidget(), form->Box("a"));
    // Neither the window changes nor the message box count as focus moves, so the log stays empty.
    EXPECT_TRUE(form->log.empty()) << form->log.front();
}

TEST_F(FormTest, AClickThatActivatesTheWindowIsAClick) {
    // The press reaches the box before the activation brings it the focus.
    form->fixedWidth = true;
    form->Box("b")->setText("abc     ");
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::mouseClick(form->Box("b"), Qt::LeftButton, {}, QPoint(2, 2));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(QApplication::focusWidget(), form->Box("b"));
    EXPECT_EQ(form->log, (std::vector<std::string>{"lost a", "got b"}));
    // With fixedWidth on, b's "abc     " is trimmed on entry and "abc" is selected.
    EXPECT_EQ(form->Box("b")->selectedText(), "abc");
    // Activation alone still fires nothing.
    form->log.clear();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_TRUE(form->log.empty());
}

TEST_F(FormTest, FocusMovedRightAfterAMessageBoxFiresItsEvents) {
    EXPECT_EQ(ShowBoxAndPressOk("Conferma Password non valida. Riprovare."), platform::kOk);
    // The form's own move, made before its window is active again.
    form->SetFocusTo(form->Box("b"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(QApplication::focusWidget(), form->Box("b"));
    EXPECT_EQ(form->log, (std::vector<std::string>{"lost a", "got b"}));
}

TEST_F(FormTest, IsAFixedDialog) {
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    const QSize size = form->size();
    // Equal minimum and maximum sizes fix the window, so the resize leaves it unchanged.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    form->resize(size + QSize(200, 150));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), size);
}

TEST_F(FormTest, KeysArriveWithTheOldCodes) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* want;
    };
    // Keys with no character, such as Up and F2, give only a key-down. Keypad Enter gives the same
    // 13 as Return, and Shift sends its own key-down (16) before F9's 120, with shift 1.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, "down a 27 0|press a 27"},
        {Qt::Key_Return, Qt::NoModifier, "down a 13 0|press a 13"},
        {Qt::Key_Enter, Qt::KeypadModifier, "down a 13 0|press a 13"},
        {Qt::Key_Up, Qt::NoModifier, "down a 38 0"},
        {Qt::Key_F2, Qt::NoModifier, "down a 113 0"},
        {Qt::Key_F9, Qt::ShiftModifier, "down a 16 1|down a 120 1"},
        {Qt::Key_Backspace, Qt::NoModifier, "down a 8 0|press a 8"},
        {Qt::Key_Space, Qt::NoModifier, "down a 32 0|press a 32"},
    };
    for (const Case& c : cases) {
        form->log.clear();
        QTest::keyClick(form->Box("a"), c.key, c.mods);
        std::string got;
        for (const auto& l : form->log) got += (got.empty() ? "" : "|") + l;
        EXPECT_EQ(got, c.want) << "key " << c.key;
    }
    // A character outside ASCII arrives as its ANSI code.
    form->log.clear();
    form->Box("a")->clear();
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Egrave, Qt::NoModifier, QString::fromUtf8("è"));
    QApplication::sendEvent(form->Box("a"), &e);
    // è arrives at OnKeyPress as 232, its ANSI code, and the box still shows the letter.
    EXPECT_EQ(form->log.back(), "press a 232");
    EXPECT_EQ(form->Box("a")->text(), QString::fromUtf8("è"));
}

TEST_F(FormTest, EnterAndEscDoNothingBehindTheFormsBack) {
    form->SetFocusTo(form->button);
    form->log.clear();
    QTest::keyClick(form->button, Qt::Key_Return);
    QTest::keyClick(form->button, Qt::Key_Escape);
    // Enter and Esc reach the button's events, but they neither click it nor close the form.
    EXPECT_EQ(form->clicks, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->log, (std::vector<std::string>{"down ok 13 0", "press ok 13", "down ok 27 0",
                                                   "press ok 27"}));
    // The combo box reports once, as one control.
    form->SetFocusTo(form->combo);
    form->log.clear();
    // The editable combo box holds an inner line edit, yet its events are reported once, under the
    // combo box's name.
    QTest::keyClick(form->combo, Qt::Key_Escape);
    EXPECT_EQ(form->log, (std::vector<std::string>{"down combo 27 0", "press combo 27"}));
}

TEST_F(FormTest, KeyPressCanBeCancelledOrReplaced) {
    form->cancelDigits = true;
    QTest::keyClicks(form->Box("a"), "a1b2");
    EXPECT_EQ(form->Box("a")->text(), "ab");
    form->upperCase = true;
    QTest::keyClicks(form->Box("a"), "c3d");
    // With both flags on, "c3d" loses the 3 and has its letters raised, giving "abCD".
    EXPECT_EQ(form->Box("a")->text(), "abCD");
    // A key dropped at key-down never reaches the box nor the key-press.
    form->dropF9 = true;
    form->log.clear();
    QTest::keyClick(form->Box("a"), Qt::Key_F9);
    // Only the key-down is logged, because the code set to 0 stops the key there.
    EXPECT_EQ(form->log, (std::vector<std::string>{"down a 120 0"}));
}

TEST_F(FormTest, FormsOwnMovesTrimAndPadFields) {
    form->fixedWidth = true;
    form->Box("b")->setText("  Roma  ");
    QTest::keyClicks(form->Box("a"), "Bari");
    form->log.clear();
    // Enter pads a to "Bari    " and moves to b, where "  Roma  " is trimmed and selected. Up then
    // pads b again and returns to a, which is trimmed back to "Bari".
    QTest::keyClick(form->Box("a"), Qt::Key_Return);
    EXPECT_EQ(form->Box("a")->text(), "Bari    ");
    EXPECT_EQ(QApplication::focusWidget(), form->Box("b"));
    EXPECT_EQ(form->Box("b")->text(), "Roma");
    EXPECT_EQ(form->Box("b")->selectedText(), "Roma");
    QTest::keyClick(form->Box("b"), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), form->Box("a"));
    EXPECT_EQ(form->Box("a")->selectedText(), "Bari");
    EXPECT_EQ(form->Box("b")->text(), "Roma    ");
    EXPECT_EQ(form->log, (std::vector<std::string>{"down a 13 0", "lost a", "got b", "down b 38 0",
                                                   "lost b", "got a"}));
}

TEST(FormLifetime, HideKeepsTheFormUnloadStartsAfresh) {
    int made = 0;
    // FormInstance builds its form through this factory only when none exists, and made counts the
    // builds.
    ui::FormInstance<LogForm> slot([&] {
        ++made;
        return new LogForm;
    });
    LogForm* first = &slot.Get();
    // A modal showing returns once the form hides itself.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(first->IsShownModal());
        first->Box("a")->setText("kept");
        // Hide ends ShowModal while keeping the form, together with the text typed into it and its
        // load count.
        first->Hide();
    });
    first->ShowModal();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(&slot.Get(), first);
    EXPECT_EQ(slot.Get().Box("a")->text(), "kept");
    EXPECT_EQ(first->loads, 1);

    // The close box unloads: the next showing gets a new form, loaded again.
    QPointer<LogForm> gone(first);
    // The close box unloads the form, which is then destroyed by a deferred delete.
    QTimer::singleShot(0, [&] { first->close(); });
    first->ShowModal();
    // Deferred deletes run only when these posted events are processed, so this call lets the
    // QPointer become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    LogForm& second = slot.Get();
    EXPECT_EQ(made, 2);
    // The new form starts empty because it was built afresh.
    EXPECT_TRUE(second.Box("a")->text().isEmpty());
    second.ShowModeless();  // returns at once
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.loads, 1);
    second.Unload();
    EXPECT_EQ(second.unloads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After Unload and its deferred delete, FormInstance holds no form.
    EXPECT_EQ(slot.Existing(), nullptr);
}

TEST(FormLifetime, TheWindowAFormWasShownOverHasTheKeyboardAgain) {
    // Some window managers leave the keyboard nowhere when a window closes; hiding and unloading
    // both give it back.
    LogForm under;
    under.ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&under));
    for (const bool unload : {false, true}) {
        auto* form = new LogForm;
        // Once the modal form is active, it is either hidden or unloaded, which ends ShowModal.
        QTimer::singleShot(0, [form, unload] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            if (unload)
                form->Unload();
            else
                form->Hide();
        });
        form->ShowModal();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&under, 1000)) << "unload " << unload;
        // A hidden form still exists and is deleted here, while an unloaded one goes through the
        // deferred delete below.
        if (!unload) delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(FormText, SelectAllAndPlainTexts) {
    LogForm form;
    // SetText takes ANSI text, so the single byte \xE8 reads back as the è written in UTF-8 on the
    // other side of the comparison.
    ui::SetText(form.Box("a"), "Caff\xE8");
    ui::SelectAll(form.Box("a"));
    EXPECT_EQ(form.Box("a")->selectedText(), QString::fromUtf8("Caffè"));
    ui::SetText(form.combo, "Roma");
    ui::SelectAll(form.combo);
    // For a combo box, SetText and SelectAll work on its line edit, and TextOf reads its text
    // back.
    EXPECT_EQ(form.combo->lineEdit()->selectedText(), "Roma");
    EXPECT_EQ(ui::TextOf(form.combo), "Roma");
}

}  // namespace
