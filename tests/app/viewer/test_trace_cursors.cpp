// The cursors of the trace viewer over the example session: the time texts
// between them under every level mask, hidden items, the wave form's
// packet steps, the cursors as a viewer opens, and the time format.
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/viewer/TraceCursors.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace capture_test;
using namespace tracecursors;

namespace {

TEST(CursorTimeFormat, ScalesTheDifferenceToItsUnit)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0025, "2.500 mS"},     {-0.0000125, "-12.500 uS"}, {3.5, "3.500 S"},
        {0.0, "0.000 pS"},        {1.0, "1000.000 mS"},       {0.001, "1000.000 uS"},
        {0.0011, "1.100 mS"},     {2e-9, "2.000 nS"},         {1e-9, "1000.000 pS"},
        {-4.25, "-4.250 S"},      {0.000001, "1000.000 nS"},  {8.5e-12, "8.500 pS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatSeconds(c.seconds)), c.text) << c.seconds;
}

TEST(CursorTimeFormat, LabelsReadTheirCaptionAndTheDifference)
{
    const double x = 0.0045;
    const double t = 0.002;
    EXPECT_EQ(std::string(DifferenceText(kLabelXT, &x, &t)), "X-T : 2.500 mS");
    EXPECT_EQ(std::string(DifferenceText(kLabelXY, &t, &x)), "X-Y : -2.500 mS");
    EXPECT_EQ(std::string(DifferenceText(kLabelYT, &x, nullptr)), "Y-T : ----");
}

class CursorTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        ScriptExampleSession(m_script);
        Place(100000);  // one page
        m_doc = FreshDocument();
        Engine().SetDisplaySettings(&m_settings);
        ASSERT_TRUE(Engine().EnsurePageLoaded(0, CTraceEngine::HoldBrowse, TRUE));
        Nav().SetEngine(&Engine());
        SetMask(15);
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }
    CTraceNavigator& Nav() { return m_doc->GetNavigator(); }
    void SetMask(int mask) { m_settings.m_nVisibleLevels = mask; }
    CTracePosition Transfer(int t, int s = -1, int x = -1, int p = -1) { return MakePosition(0, 15, t, s, x, p); }
    CUSBTransfer* TransferItem(int t) { return Engine().GetTransfer(0, t, CTraceEngine::HoldBrowse); }
    std::string Text(CString text) { return std::string(text); }
    std::string Expected(const char* caption, double a, double b)
    {
        return std::string(caption) + std::string(FormatSeconds(a - b));
    }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(CursorTest, TextsFollowTheTimesOfTheItemsTheCursorsName)
{
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    ASSERT_GE(Engine().GetPageTransferCount(0), 4);
    // Same item: no difference.
    Nav().SetTriggerCursor(Transfer(1));
    Nav().SetXCursor(Transfer(1));
    Nav().SetYCursor(Transfer(3));
    EXPECT_EQ(Text(cursors.GetXTText()), "X-T : 0.000 pS");
    const double t1 = TransferItem(1)->GetStartTime();
    const double t3 = TransferItem(3)->GetStartTime();
    ASSERT_LT(t1, t3);
    EXPECT_EQ(Text(cursors.GetYTText()), Expected("Y-T : ", t3, t1));
    // X before Y: the difference is negative.
    EXPECT_EQ(Text(cursors.GetXYText()), Expected("X-Y : ", t1, t3));
    EXPECT_EQ(Text(cursors.GetXYText()).substr(6, 1), "-");

    // A cursor naming a packet inside a transfer takes the packet's time;
    // packet index 0 its transaction's start.
    CUSBTransaction* x = TransferItem(1)->GetSplitAt(0)->GetTransactionAt(0);
    ASSERT_GE(x->GetPacketCount(), 2);
    Nav().SetXCursor(Transfer(1, 0, 0, 1));
    EXPECT_EQ(Text(cursors.GetXTText()), Expected("X-T : ", x->GetPacketAt(1)->GetTime(), t1));
    Nav().SetXCursor(Transfer(1, 0, 0, 0));
    EXPECT_EQ(Text(cursors.GetXTText()), Expected("X-T : ", x->GetStartTime(), t1));
}

TEST_F(CursorTest, MissingHiddenOrNullCursorsReadDashes)
{
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    Nav().SetTriggerCursor(Transfer(0));
    Nav().SetXCursor(Transfer(2));
    Nav().SetYCursor(Transfer(1 << 20));
    EXPECT_EQ(Text(cursors.GetYTText()), "Y-T : ----");
    EXPECT_EQ(Text(cursors.GetXYText()), "X-Y : ----");
    EXPECT_NE(Text(cursors.GetXTText()), "X-T : ----");
    // A filtered-out transfer.
    TransferItem(2)->SetHidden(TRUE);
    EXPECT_TRUE(cursors.IsPositionHidden(Transfer(2), 2, TRUE));
    EXPECT_EQ(Text(cursors.GetXTText()), "X-T : ----");
    TransferItem(2)->SetHidden(FALSE);
    // A null cursor is not hidden but has no time.
    Nav().SetXCursor(Transfer(-1));
    EXPECT_FALSE(cursors.IsPositionHidden(Transfer(-1), 2, TRUE));
    EXPECT_EQ(Text(cursors.GetXTText()), "X-T : ----");
    // A page outside the trace.
    EXPECT_TRUE(cursors.IsPositionHidden(MakePosition(7, 15, 0, -1, -1, -1), 2, TRUE));
    // A mask of no level: every text reads dashes.
    Nav().SetXCursor(Transfer(2));
    SetMask(5);
    EXPECT_EQ(Text(cursors.GetXTText()), "X-T : ----");
    EXPECT_EQ(Text(cursors.GetXYText()), "X-Y : ----");
}

TEST_F(CursorTest, PacketsOnlyCompareTheTimeStamps)
{
    SetMask(1);
    Engine().PreparePacketLists();
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    Nav().SetTriggerCursor(MakePosition(0, 1, -1, -1, -1, 3));
    Nav().SetXCursor(MakePosition(0, 1, -1, -1, -1, 10));
    const double p3 = Engine().GetPacket(0, 3, CTraceEngine::HoldBrowse)->GetTime();
    const double p10 = Engine().GetPacket(0, 10, CTraceEngine::HoldBrowse)->GetTime();
    EXPECT_EQ(Text(cursors.GetXTText()), Expected("X-T : ", p10, p3));
    EXPECT_EQ(cursors.GetPacketAtPosition(MakePosition(0, 1, -1, -1, -1, 10)),
              Engine().GetPacket(0, 10, CTraceEngine::HoldBrowse));
    // The wave form's steps go packet by packet, also from a cursor that
    // still carries the indices of another mask.
    Nav().SetXCursor(MakePosition(0, 1, 0, 0, 0, 10));
    ASSERT_TRUE(cursors.StepXCursor(TRUE));
    EXPECT_EQ(Nav().GetXCursor()->GetPacketIndex(), 11);
    ASSERT_TRUE(cursors.StepXCursor(FALSE));
    ASSERT_TRUE(cursors.StepXCursor(FALSE));
    EXPECT_EQ(Nav().GetXCursor()->GetPacketIndex(), 9);
}

TEST_F(CursorTest, TheWaveFormStepsOverShownPacketsOnly)
{
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    Nav().SetXCursor(Transfer(1));
    // From a cursor on a transfer: the first step goes past its first packet.
    const CUSBPacket* first = cursors.GetPacketAtPosition(Transfer(1, 0, 0, 0));
    ASSERT_TRUE(cursors.StepXCursor(TRUE));
    const CUSBPacket* second = cursors.GetPacketAtPosition(*Nav().GetXCursor());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_GT(second->GetTime(), first->GetTime());
    ASSERT_TRUE(cursors.StepXCursor(FALSE));
    EXPECT_EQ(cursors.GetPacketAtPosition(*Nav().GetXCursor()), first);
    // Stepping to the end stops there.
    int steps = 0;
    while (cursors.StepXCursor(TRUE) && steps < 100000)
        ++steps;
    EXPECT_GT(steps, 10);
    const CTracePosition end = *Nav().GetXCursor();
    EXPECT_FALSE(cursors.StepXCursor(TRUE));
    EXPECT_FALSE(*Nav().GetXCursor() != end);
}

TEST_F(CursorTest, AViewerOpensWithTheCursorsOnTheFirstPacket)
{
    SetMask(3);
    Engine().PrepareTransactionLists();
    Nav().SetTriggerCursor(MakePosition(0, 15, -1, -1, -1, -1));
    Nav().SetXCursor(MakePosition(0, 3, -1, -1, -1, -1));
    Nav().SetYCursor(MakePosition(0, 3, -1, -1, 4, -1));
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    cursors.PlaceOnOpen(Engine().GetPageRowCount(0));
    const CTracePosition trigger = *Nav().GetTriggerCursor();
    EXPECT_EQ(trigger.GetLevelMask(), 3u);
    EXPECT_EQ(cursors.GetPacketAtPosition(trigger), cursors.GetPacketAtPosition(MakePosition(0, 3, -1, -1, 0, 0)));
    EXPECT_FALSE(*Nav().GetXCursor() != trigger);
    // A cursor already placed stays.
    EXPECT_EQ(Nav().GetYCursor()->GetTransactionIndex(), 4);

    // A trace without rows keeps a null trigger.
    Nav().SetTriggerCursor(MakePosition(0, 15, -1, -1, -1, -1));
    cursors.PlaceOnOpen(0);
    EXPECT_TRUE(Nav().GetTriggerCursor()->IsNull());
}

} // namespace
