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

}  // namespace
