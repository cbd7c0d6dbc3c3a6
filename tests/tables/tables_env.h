// A desktop session on a private drives root with the data path D:\DATI, the table forms
// registered, scripted message boxes and a fake comune picker.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <type_traits>
#include <variant>

#include "platform/file_replacement.h"
#include "tables/table_forms.h"
#include "tests/shell/shell_env.h"
#include "ui/ansi_text.h"
#include "ui/message_boxes.h"

// Whether the wait cursor shows each time a writer starts to wait for a busy lock, and under
// each box that then asks; the box comes at once (no grace).
struct LockWaits {
    LockWaits() {
        platform::FileReplacementHooks hooks;
        hooks.lockGrace = std::chrono::milliseconds(0);
        hooks.waiting = [this](const std::string&) {
            const QCursor* c = QApplication::overrideCursor();
            cursorWhileWaiting.push_back(c && c->shape() == Qt::WaitCursor);
        };
        platform::SetFileReplacementHooks(hooks);
    }
    ~LockWaits() { platform::SetFileReplacementHooks({}); }
    void UnderBox() { cursorUnderBox.push_back(QApplication::overrideCursor() != nullptr); }
    std::vector<bool> cursorWhileWaiting, cursorUnderBox;
};

// Runs act while the box with this text is up (boxes before it pass).
inline void WhenShown(ActingMessages& messages, const std::string& text,
                      std::function<void()> act) {
    messages.onShow = [&messages, text, act](const platform::MessageBox& box) {
        if (box.text != text) return WhenShown(messages, text, act);
        act();
    };
}

class TablesEnv : public ShellEnv {
  public:
    void SetUp() override {
        ShellEnv::SetUp();
        MakeDir("d/dati/tabcom");
        session_ = std::make_unique<shell::Session>(std::make_unique<RecordingLauncher>());
        session_->state.users.DataPath = "D:\\DATI             ";
        session_->state.users.DataDrive = "D:";
        tables::RegisterTableForms(session_->forms);
        session_->forms.Add("cercacomune", [this](shell::Session& s, QWidget*) {
            searches.push_back(s.checks.ComuneSearch);
            if (!pickerHit) return;
            s.checks.ComuneName = "MILANO                  ";
            s.checks.ComuneProvince = "MI";
            s.checks.ComuneCap = "20100";
            // The real picker reads the archive through slot 10 and moves RecNo.
            s.files.FileNo = 10;
            s.files.RecNo = 777;
        });
    }

    void TearDown() override {
        for (auto& f : forms_)
            if (f) delete f.data();
        ShellEnv::TearDown();
    }

    // Opens a form from the desktop's registry (modal) and runs the steps inside it; the steps
    // must close it. The form is the active modal window, else the visible top-level one of type F.
    template <class F = tables::RecordBrowser>
    void OpenAndRun(const std::string& name, std::type_identity_t<std::function<void(F*)>> steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* f = dynamic_cast<F*>(QApplication::activeModalWidget());
            if (!f) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* candidate = dynamic_cast<F*>(w); candidate && candidate->isVisible())
                        f = candidate;
            }
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
            ran = true;
            steps(f);
            if (f->isVisible()) {
                ADD_FAILURE() << "the steps left the form open";
                f->Hide();
            }
        });
        EXPECT_TRUE(session_->forms.Open(name, *session_, nullptr));
        EXPECT_TRUE(ran);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The local path of a table below the data folder ("tabcom\\banca.dat" -> d/dati/tabcom/...).
    std::string Table(const std::string& rel) const { return Local("d/dati/" + rel); }

    // Writes a random table: each record a 2-byte length, its text and zero padding.
    static void WriteTable(const std::string& local, int recLen,
                           const std::map<int, std::string>& texts) {
        int last = 0;
        for (const auto& [n, t] : texts) last = std::max(last, n);
        std::string bytes(static_cast<std::size_t>(last * recLen), '\0');
        for (const auto& [n, t] : texts) {
            const std::size_t at = static_cast<std::size_t>((n - 1) * recLen);
            bytes[at] = static_cast<char>(t.size() & 0xFF);
            bytes[at + 1] = static_cast<char>(t.size() >> 8);
            bytes.replace(at + 2, t.size(), t);
        }
        std::ofstream(local, std::ios::binary) << bytes;
    }

    // The text of record n of a random table, "" when it lies past the end.
    static std::string RecordText(const std::string& local, int recLen, int n) {
        return RecordTextOf(ReadBytes(local), recLen, n);
    }
    // The same from the table's bytes, for a test that walks many records.
    static std::string RecordTextOf(const std::string& bytes, int recLen, int n) {
        const std::size_t at = static_cast<std::size_t>((n - 1) * recLen);
        if (at + 2 > bytes.size()) return {};
        const std::size_t len = static_cast<unsigned char>(bytes[at]) +
                                256u * static_cast<unsigned char>(bytes[at + 1]);
        return bytes.substr(at + 2, len);
    }

    static std::string Pad(const std::string& s, std::size_t w) {
        std::string out = s;
        out.resize(w, ' ');
        return out;
    }

    // A browser shown modelessly and active, as the menu would show it.
    tables::RecordBrowser* Show(tables::BrowserSpec spec) {
        auto* f = new tables::RecordBrowser(*session_, std::move(spec));
        forms_.push_back(f);
        f->ShowModeless();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return f;
    }

    static QWidget* Focused() { return QApplication::focusWidget(); }

    // Types a text into a box after entering it (its text is then selected, so typing replaces).
    static void TypeInto(tables::RecordBrowser* f, int box, const std::string& text) {
        f->SetFocusTo(f->tx[box]);
        QTest::keyClicks(f->tx[box], QString::fromStdString(text));
    }

    // Checks the keys of a box that holds a number with a decimal point (a surcharge rate, an
    // allowance amount), typed after enter() has put the focus into it afresh (its text then
    // selected): what they leave, and how many were refused with a beep.
    static void CheckDecimalTyping(QLineEdit* box, const std::function<void()>& enter) {
        using Keys = std::vector<std::variant<const char*, Qt::Key>>;
        const struct {
            const char* what;
            Keys keys;
            const char* text;
            int beeps;
        } cases[] = {
            {"a comma types the decimal point", {"137,50"}, "137.50", 0},
            {"letters, signs and blanks are refused", {"12a-5 x"}, "125", 4},
            {"Backspace edits", {"1.73", Qt::Key_Backspace, "5"}, "1.75", 0},
            {"Delete edits", {"1.73", Qt::Key_Home, Qt::Key_Delete}, ".73", 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            enter();
            const int beeps = ui::BeepCount();
            for (const auto& key : c.keys) {
                if (const auto* text = std::get_if<const char*>(&key))
                    QTest::keyClicks(box, *text);
                else
                    QTest::keyClick(box, std::get<Qt::Key>(key));
            }
            EXPECT_EQ(ui::TextOf(box), c.text);
            EXPECT_EQ(ui::BeepCount() - beeps, c.beeps);
        }
    }

    std::vector<std::string> searches;
    bool pickerHit = true;
    std::vector<QPointer<tables::RecordBrowser>> forms_;
};
