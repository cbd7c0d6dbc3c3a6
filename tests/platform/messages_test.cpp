/*
 * Tests the message-box layer: which answer each button style gives by default, the scripted
 * backend that records boxes and replays queued answers, and the headless path that writes one
 * line to stderr. The program title is used when a box has no title.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

TEST(Messages, DefaultAnswersFollowButtonsAndDefaultBit) {
    using namespace platform;
    struct Case {
        int style, answer;
    } cases[] = {{kOkOnly, kOk},
                 {kYesNo | kQuestion, kYes},
                 {kYesNo | kDefaultButton2, kNo},
                 {kYesNoCancel | kDefaultButton3, kCancel},
                 {kRetryCancel, kRetry},
                 {kAbortRetryIgnore | kDefaultButton3, kIgnore}};
    // The default bit picks among the style's buttons; for example, kYesNoCancel | kDefaultButton3
    // gives the third button, kCancel.
    for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << c.style;
}

TEST(Messages, ScriptedBackendRecordsAndAnswers) {
    auto s = std::make_shared<platform::ScriptedMessages>();
    platform::SetMessageBackend(s);
    // The first box takes the queued kNo; the second box finds the queue empty and is expected to
    // return its default, kOk.
    s->answers = {platform::kNo};
    EXPECT_EQ(platform::MsgBox("Confermi ?", platform::kYesNo | platform::kQuestion, "Titolo"),
              platform::kNo);
    EXPECT_EQ(platform::MsgBox("Fine"), platform::kOk);
    ASSERT_EQ(s->shown.size(), 2u);
    EXPECT_EQ(s->shown[0].text, "Confermi ?");
    EXPECT_EQ(s->shown[0].title, "Titolo");
    EXPECT_EQ(s->shown[0].buttons(), platform::kYesNo);
    EXPECT_EQ(s->shown[0].icon(), platform::kQuestion);
    // Clearing the backend puts later tests back on the headless path.
    platform::SetMessageBackend(nullptr);
}

TEST(Messages, HeadlessWritesOneUtf8LineAndNeverWaits) {
    platform::SetMessageBackend(nullptr);
    testing::internal::CaptureStderr();
    int a = platform::MsgBox("Errore\r\nnel file \xE8", platform::kYesNo, "Lul");
    // CR and LF each become a space, 0xE8 is re-encoded as UTF-8 C3 A8, and the default answer
    // kYes comes back without waiting.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lul: Errore  nel file \xC3\xA8\n");
    EXPECT_EQ(a, platform::kYes);
}

TEST(Messages, HeadlessBoxesWithoutATitleCarryTheProgramTitle) {
    platform::SetMessageBackend(nullptr);
    EXPECT_EQ(platform::ProgramTitle(), "test_platform");  // the executable's name by default
    testing::internal::CaptureStderr();
    platform::MsgBox("Prima");
    platform::SetProgramTitle("lulforms");
    platform::MsgBox("Errore");
    platform::MsgBox("Fine", platform::kOkOnly, "Titolo");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "test_platform: Prima\nlulforms: Errore\nTitolo: Fine\n");
}
