// The Search dialog's OK over a trace the board still holds: the criterion
// goes to the board before the dialog closes, and a criterion the board
// cannot take keeps the dialog open with the reason. Over a saved trace OK
// does not touch the board.
#include "app/model/SearchPattern.h"
#include "app/search/SearchDlg.h"
#include "platform/MessageBox.h"
#include "support/FrameCommands.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::PumpFor;

struct SRun
{
    bool ran = false;
    int result = -1;
    int calls = 0;
    bool openAfterFirstOk = false;
};

// Opens the dialog and presses OK, with firstAnswer as the board's reply. If the dialog is still
// open after that, the reply is changed to 0 and OK is pressed again, because ShowModal returns
// only when the dialog has closed.
SRun RunDialog(bool saved, int firstAnswer)
{
    SRun run;
    CSearchPattern criterion, copy;
    CSearchDlg dialog(nullptr, TRUE);
    dialog.SetCriterion(&criterion, &copy);
    dialog.SetTraceState(saved, true);
    dialog.SetSettingsValues(3, 15);
    dialog.SetPointerAvailability(FALSE, FALSE, FALSE);
    int answer = firstAnswer;
    // Captures answer by reference, so the 0 set after a refusal is what the second OK gets.
    dialog.m_prepareHardware = [&](const CSearchPattern&) {
        ++run.calls;
        return answer;
    };
    run.ran = testsupport::WithModalDialog<CSearchDlg>(
        [&](CSearchDlg& shown) {
            testsupport::ClickControl(shown.FindWindow(wxID_OK));
            // The click takes effect while events are pumped, so whether the dialog is still open
            // can only be asked afterwards.
            PumpFor(200);
            run.openAfterFirstOk = testsupport::ShownModal<CSearchDlg>() != nullptr;
            if (run.openAfterFirstOk) {
                answer = 0;
                testsupport::ClickControl(shown.FindWindow(wxID_OK));
                PumpFor(200);
            }
        },
        [&] { run.result = dialog.ShowModal(); });
    return run;
}

TEST(SearchDialogOverTheBoard, ARefusedCriterionKeepsTheDialogOpenWithItsReason)
{
    struct Case
    {
        const char* what;
        int refusal;
        const char* text;
    } cases[] = {
        {"too many patterns", CSearchDlg::kHardwarePatternFailed,
         "Required packet count for checked search items\n is more than 8 packet."},
        {"the data search cannot reach the board", CSearchDlg::kHardwareDataFailed, "Hardware not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count below covers that case's boxes alone.
        platform::ScriptedMessageBoxes boxes;
        const SRun run = RunDialog(false, c.refusal);
        ASSERT_TRUE(run.ran);
        EXPECT_TRUE(run.openAfterFirstOk);
        // One call for the refused OK and one for the accepted; only the refusal shows a box.
        EXPECT_EQ(run.calls, 2);
        EXPECT_EQ(run.result, wxID_OK) << "the second OK, taken by the board, closes it";
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(std::string(boxes.Last().text.c_str()), c.text);
    }
}

TEST(SearchDialogOverTheBoard, OverASavedTraceOkLeavesTheBoardAlone)
{
    platform::ScriptedMessageBoxes boxes;
    // The hook would refuse if it were asked, so closing on the first OK without a box confirms
    // that it was not.
    const SRun run = RunDialog(true, CSearchDlg::kHardwarePatternFailed);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.calls, 0);
    EXPECT_FALSE(run.openAfterFirstOk);
    EXPECT_EQ(run.result, wxID_OK);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
