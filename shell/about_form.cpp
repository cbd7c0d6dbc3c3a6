/*
 * Builds the About box as a white grid dialog with an icon, a large bold title, the version from
 * VersionText, the maker's name and address between two separator lines, an icon-only OK button
 * and a system-information button. OK, Escape and Return all unload the box. The
 * system-information button reads the "sysinfo_program" setting and asks the session's launcher to
 * start that program. It shows a message instead when the setting is empty, there is no launcher,
 * or the start throws platform::RunError. The form holds a reference to the session, so the
 * session must outlive it.
 */
#include "shell/about_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "shell/session.h"
#include "shell/version.h"
#include "ui/ansi_text.h"
#include "ui/keys.h"

namespace shell {

std::string VersionText() {
    // The parts are not padded: major 2, minor 5, revision 3 give "Versione 2.5.3".
    return "Versione " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
           "." + std::to_string(kVersionRevision);
}

FrmAbout::FrmAbout(Session& session, QWidget* owner) : ui::Form(owner), session_(session) {
    setWindowTitle("Informazioni");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The widget must fill its own background for the Window colour set below to paint it white.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QGridLayout(this);
    auto* Picture1 = new QLabel(this);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    // Spans rows 0 and 1 of column 0, aligned to the top, so the icon sits beside both the title
    // and the version.
    layout->addWidget(Picture1, 0, 0, 2, 1, Qt::AlignTop);
    lblTitle = new QLabel("Quivane", this);
    QFont title = lblTitle->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 10);
    lblTitle->setFont(title);
    lblTitle->setStyleSheet("color: #000080;");
    layout->addWidget(lblTitle, 0, 1);
    lblVersion = new QLabel(this);
    ui::SetText(lblVersion, VersionText());
    layout->addWidget(lblVersion, 1, 1);
    // These two empty labels only reserve rows 2 and 3 as space under the version.
    layout->addWidget(new QLabel(this), 2, 1);  // Label1
    layout->addWidget(new QLabel(this), 3, 1);  // Label2
    // A widget can sit in only one layout cell, so each call makes a new separator.
    auto line = [this] {
        auto* l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        return l;
    };
    layout->addWidget(line(), 4, 0, 1, 3);
    lblDisclaimer = new QLabel(this);
    ui::SetText(lblDisclaimer, kMakerName);
    // Spans columns 0–1 only, leaving column 2 of row 5 for cmdSysInfo.
    layout->addWidget(lblDisclaimer, 5, 0, 1, 2);
    Label3 = new QLabel(this);
    ui::SetText(Label3, kMakerAddress);
    layout->addWidget(Label3, 6, 0, 1, 2);
    layout->addWidget(line(), 7, 0, 1, 3);
    cmdOK = new QPushButton(this);
    cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // The button shows only an icon, so this name is what screen readers announce.
    cmdOK->setAccessibleName("OK");
    cmdSysInfo = new QPushButton("&System Info...", this);
    layout->addWidget(cmdOK, 0, 2);
    layout->addWidget(cmdSysInfo, 5, 2);
    // Both connections use this form as context, so they end when the form is destroyed.
    connect(cmdOK, &QPushButton::clicked, this, [this] { Unload(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

void FrmAbout::OnKeyDown(QWidget* /*control*/, int& keyCode, int /*shift*/) {
    // cmdOK is the box's default and cancel button.
    if (keyCode == ui::kKeyEscape || keyCode == ui::kKeyReturn) {
        // Zeroed through the reference so the caller sees the key as consumed.
        keyCode = 0;
        Unload();
    }
}

void FrmAbout::StartSysInfo() {
    const std::string program = platform::Settings::Get().Value("sysinfo_program", "");
    if (!program.empty() && session_.launcher) {
        try {
            // One argument, an empty working folder (the desktop's own) and not minimised; a
            // successful start returns before the message.
            session_.launcher->Start(LaunchRequest{{program}, {}, false});
            return;
        } catch (const platform::RunError&) {
            // falls through to the message, as any failure here does
        }
    }
    platform::MsgBox("Informazioni sul sistema non disponibili in questa fase.", platform::kOkOnly);
}

}  // namespace shell
