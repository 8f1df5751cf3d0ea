#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using platform::ScriptedMessageBoxes;

TEST(MessageBoxFlags, HaveTheirFixedValues)
{
    EXPECT_EQ(MB_OK | MB_OKCANCEL | MB_ABORTRETRYIGNORE | MB_YESNOCANCEL | MB_YESNO | MB_RETRYCANCEL, 7u);
    EXPECT_EQ(MB_YESNO, 4u);
    EXPECT_EQ(MB_ICONERROR, 0x10u);
    EXPECT_EQ(MB_ICONSTOP, 0x10u);
    EXPECT_EQ(MB_ICONQUESTION, 0x20u);
    EXPECT_EQ(MB_ICONWARNING, 0x30u);
    EXPECT_EQ(MB_ICONINFORMATION, 0x40u);
    EXPECT_EQ(MB_DEFBUTTON2, 0x100u);
    EXPECT_EQ(MB_DEFBUTTON3, 0x200u);
    EXPECT_EQ(MB_SYSTEMMODAL, 0x1000u);
    EXPECT_EQ(MB_TASKMODAL, 0x2000u);
    EXPECT_EQ((MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ((MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ((MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDCANCEL, 2);
    EXPECT_EQ(IDABORT, 3);
    EXPECT_EQ(IDRETRY, 4);
    EXPECT_EQ(IDIGNORE, 5);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(IDNO, 7);
}

struct BoxCase
{
    UINT type;
    std::vector<int> buttons;
    int defaultAnswer;
};

class MessageBoxButtons : public testing::TestWithParam<BoxCase>
{
};

TEST_P(MessageBoxButtons, ButtonsAndDefault)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(platform::MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(platform::MessageBoxDefaultAnswer(c.type), c.defaultAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxButtons,
    testing::Values(BoxCase{MB_OK, {IDOK}, IDOK},
                    BoxCase{MB_OK | MB_ICONEXCLAMATION | MB_DEFBUTTON3, {IDOK}, IDOK},
                    BoxCase{MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
                    BoxCase{MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
                    BoxCase{MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT},
                    BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
                    BoxCase{MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES},
                    BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO},
                    BoxCase{MB_YESNO, {IDYES, IDNO}, IDYES},
                    BoxCase{MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
                    BoxCase{MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES},
                    BoxCase{MB_RETRYCANCEL | MB_ICONEXCLAMATION, {IDRETRY, IDCANCEL}, IDRETRY},
                    BoxCase{0x0000000E, {IDOK}, IDOK}));

TEST(ScriptedMessageBoxes, RecordsRequestsAndAnswersInOrder)
{
    ScriptedMessageBoxes boxes{IDNO, IDCANCEL};
    EXPECT_EQ(AfxMessageBox("Do you want to update 'Bytes Transferred' field according to 'Data' field?",
                            MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(platform::ShowMessageBox("Save changes to %s?", "Alert", MB_YESNOCANCEL | MB_ICONEXCLAMATION),
              IDCANCEL);
    // Queue empty: the default button.
    EXPECT_EQ(platform::ShowMessageBox("Retry?", "Warning", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);

    const auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].caption, "Ostrelva");
    EXPECT_EQ(requests[0].buttons(), MB_YESNO);
    EXPECT_EQ(requests[0].icon(), MB_ICONQUESTION);
    EXPECT_EQ(requests[1].text, "Save changes to %s?");
    EXPECT_EQ(requests[1].caption, "Alert");
    EXPECT_EQ(requests[1].icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(requests[2].caption, "Warning");
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST(ScriptedMessageBoxes, FallbackAnswerServesTheQuietMode)
{
    ScriptedMessageBoxes boxes;
    boxes.SetFallbackAnswer(IDOK);
    EXPECT_EQ(AfxMessageBox("Failed to create output file"), IDOK);
    EXPECT_EQ(boxes.Last().text, "Failed to create output file");
    // An answer the box does not offer is a scripting error, not a silent IDOK.
    EXPECT_THROW(AfxMessageBox("Overwrite?", MB_YESNO), std::logic_error);
}

TEST(ScriptedMessageBoxes, AnswerThatIsNotAButtonOfTheBoxThrows)
{
    ScriptedMessageBoxes boxes{IDYES};
    EXPECT_THROW(AfxMessageBox("No match found", MB_OK | MB_ICONEXCLAMATION), std::logic_error);
    EXPECT_EQ(boxes.Count(), 1u) << "the request is still recorded";
}

TEST(ScriptedMessageBoxes, NestedInstallsRestoreInOrder)
{
    platform::IMessageBoxHandler* before = &platform::GetMessageBoxHandler();
    {
        ScriptedMessageBoxes outer;
        {
            ScriptedMessageBoxes inner{IDOK};
            AfxMessageBox("inner");
            EXPECT_EQ(inner.Count(), 1u);
            EXPECT_EQ(outer.Count(), 0u);
        }
        AfxMessageBox("outer");
        EXPECT_EQ(outer.Count(), 1u);
        EXPECT_EQ(&platform::GetMessageBoxHandler(), &outer);
    }
    EXPECT_EQ(&platform::GetMessageBoxHandler(), before);
}

TEST(AfxMessageBox, TextIdComesFromTheStringTableAndServesAsHelpId)
{
    static const platform::StringEntry kStrings[] = {{61001, "Full/Low Speed project!\nChange speed and open the project."}};
    platform::RegisterStrings(kStrings);
    ScriptedMessageBoxes boxes{IDCANCEL};
    EXPECT_EQ(AfxMessageBox(61001u, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(boxes.Last().text, "Full/Low Speed project!\nChange speed and open the project.");
    EXPECT_EQ(boxes.Last().helpId, 61001u);

    AfxMessageBox(61001u, MB_OK, 77u);
    EXPECT_EQ(boxes.Last().helpId, 77u);
    AfxMessageBox("text", MB_OK);
    EXPECT_EQ(boxes.Last().helpId, 0u);

    // A missing string shows an empty box rather than nothing.
    AfxMessageBox(61999u);
    EXPECT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Last().text, "");
}

TEST(MessageBoxCaption, FollowsTheApplicationTitle)
{
    ScriptedMessageBoxes boxes;
    platform::SetApplicationTitle("Brenlow");
    AfxMessageBox("x");
    platform::ShowMessageBox("y");
    platform::ShowMessageBox("z", "");
    platform::SetApplicationTitle("Ostrelva");
    const auto r = boxes.Requests();
    EXPECT_EQ(r[0].caption, "Brenlow");
    EXPECT_EQ(r[1].caption, "Brenlow");
    EXPECT_EQ(r[2].caption, "") << "an explicit empty caption stays empty";
}

TEST(ConsoleMessageBoxes, WritesTheTextAndAnswersTheDefaultButton)
{
    platform::IMessageBoxHandler* previous = platform::SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    const int answer = platform::ShowMessageBox("Save to see Non-Control Transfers.", "Ostrelva",
                                                MB_OKCANCEL | MB_DEFBUTTON2);
    const std::string err = testing::internal::GetCapturedStderr();
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(err, "Ostrelva: Save to see Non-Control Transfers.\n");
}

} // namespace
