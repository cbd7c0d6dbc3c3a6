#include "ui/ansi_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "platform/text.h"
#include "ui/message_boxes.h"

namespace {

TEST(AnsiText, ConvertsAtTheEdge) {
    struct Case {
        std::string ansi;
        const char* utf8;
    };
    const Case cases[] = {
        {"Caff\xE8 \x80 10", "Caffè € 10"},
        {"d'Italia \x93virgolette\x94", "d'Italia “virgolette”"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::FromAnsi(c.ansi), QString::fromUtf8(c.utf8));
        EXPECT_EQ(ui::ToAnsi(QString::fromUtf8(c.utf8)), c.ansi);
    }
    // What code page 1252 cannot hold becomes "?", one per character.
    EXPECT_EQ(ui::ToAnsi(QString::fromUtf8("Łódź 日本 \U0001F600")), "?\xF3" "d? ?? ?");
}

TEST(AnsiText, UpperCaseIsTheCodePages) {
    EXPECT_EQ(platform::UpperAnsi("Nicol\xF2 per\xF2 \xE0\xE8\xEC\xF9 \x9A\x9C\x9E\xFF"),
              "NICOL\xD2 PER\xD2 \xC0\xC8\xCC\xD9 \x8A\x8C\x8E\x9F");
    // Each code's capital is Unicode's, where Unicode gives one character that the code page
    // holds; every other code stays (sharp s, micro sign, the division sign, capitals, digits).
    for (int code = 0; code <= 255; ++code) {
        const std::string c(1, static_cast<char>(code));
        const QString upper = ui::FromAnsi(c).toUpper();
        const std::string mapped = ui::ToAnsi(upper);
        const bool single = upper.size() == 1 && (mapped != "?" || code == '?');
        EXPECT_EQ(platform::UpperAnsi(c), single ? mapped : c) << "code " << code;
    }
}

TEST(AnsiText, LabelsShowMarkupAndAmpersandsAsTheyAre) {
    QLabel label;
    ui::SetText(&label, "<F9> salva & <b>esce</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(ui::TextOf(&label), "<F9> salva & <b>esce</b>");
    QLineEdit edit;
    ui::SetText(&edit, "S\xE0 & co");
    EXPECT_EQ(edit.text(), QString::fromUtf8("Sà & co"));
    EXPECT_EQ(ui::TextOf(&edit), "S\xE0 & co");
}

TEST(Beep, IsCounted) {
    const int before = ui::BeepCount();
    ui::Beep();
    ui::Beep();
    EXPECT_EQ(ui::BeepCount(), before + 2);
}

}  // namespace
