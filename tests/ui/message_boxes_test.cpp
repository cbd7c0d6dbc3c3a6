#include "ui/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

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
    };
    using B = QMessageBox;
    const Case cases[] = {
        {platform::kYesNo | platform::kQuestion, B::Question, B::Yes | B::No, B::Yes, B::No,
         platform::kNo},
        {platform::kYesNoCancel | platform::kExclamation | platform::kDefaultButton2, B::Warning,
         B::Yes | B::No | B::Cancel, B::No, B::Yes, platform::kYes},
        {platform::kOkCancel | platform::kCritical, B::Critical, B::Ok | B::Cancel, B::Ok,
         B::Cancel, platform::kCancel},
        {platform::kAbortRetryIgnore | platform::kDefaultButton3, B::NoIcon,
         B::Abort | B::Retry | B::Ignore, B::Ignore, B::Retry, platform::kRetry},
        {platform::kRetryCancel | platform::kInformation, B::Information, B::Retry | B::Cancel,
         B::Retry, B::Retry, platform::kRetry},
    };
    for (const Case& c : cases) {
        int answer = ShowWith({"Conferma ", "Modifica dei dati", c.style}, [&](QMessageBox* mb) {
            EXPECT_EQ(mb->icon(), c.icon);
            EXPECT_EQ(mb->standardButtons(), c.buttons);
            EXPECT_EQ(mb->defaultButton(), mb->button(c.defaultButton));
            EXPECT_EQ(mb->windowTitle(), "Modifica dei dati");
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

}  // namespace
