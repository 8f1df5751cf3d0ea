// The level commands of the trace viewer: the next-mask table, the level
// buttons, and a command applied to a document (display settings, the
// store's flat lists, the cursors, the non-control transfers), with the
// expand/close operations.
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/viewer/TraceCursors.h"
#include "app/viewer/TraceLevels.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace capture_test;
using namespace tracelevels;

namespace {

TEST(LevelMasks, TheNextMaskKeepsEveryLevelBelowAShownOne)
{
    const struct
    {
        int command;
        BYTE from;
        BOOL notHighSpeed;
        BYTE to;
    } cases[] = {
        {kShowHideSplits, 15, FALSE, 3},       {kShowHideTransfers, 3, FALSE, 15},
        {kShowHideTransfers, 15, FALSE, 7},    {kShowHideTransfers, 15, TRUE, 3},
        {kShowHideSplits, 1, FALSE, 7},        {kShowHideTransfers, 1, FALSE, 15},
        {kShowHideTransactions, 15, FALSE, 1}, {kShowHideTransactions, 1, FALSE, 3},
        {kShowHideSplits, 7, TRUE, 3},         {kShowHideTransactions, 7, FALSE, 1},
        {2565, 7, FALSE, 7},
    };
    for (const auto& c : cases) {
        const BYTE next = NextLevelMask(c.command, c.from, c.notHighSpeed);
        EXPECT_EQ(next, c.to) << c.command << " from " << int(c.from);
        EXPECT_TRUE(IsLevelMask(next));
    }
    EXPECT_FALSE(IsLevelMask(5));
    EXPECT_FALSE(IsLevelMask(kFilteredView));
}

TEST(LevelMasks, ButtonsShowTheirLevelsIconsAndEnableTheirExpandButtons)
{
    auto states = LevelButtonStates(3, FALSE, FALSE);
    EXPECT_EQ(states[0].button, kShowHideTransactions);
    EXPECT_EQ(states[0].icon, 545);
    EXPECT_EQ(states[0].dependentEnabled, 1);
    EXPECT_EQ(states[1].icon, 547);  // splits hidden
    EXPECT_EQ(states[1].dependent, 2575);
    EXPECT_EQ(states[1].dependentEnabled, 0);
    EXPECT_EQ(states[2].icon, 626);
    EXPECT_EQ(states[2].dependentEnabled, 0);

    states = LevelButtonStates(15, TRUE, FALSE);
    EXPECT_EQ(states[1].icon, 546);
    EXPECT_EQ(states[2].icon, 625);
    // Splits shown on a full-speed trace: their expand button is left alone,
    // except when the pane is set up.
    EXPECT_EQ(states[1].dependentEnabled, -1);
    EXPECT_EQ(LevelButtonStates(15, TRUE, TRUE)[1].dependentEnabled, 1);
    EXPECT_EQ(LevelButtonStates(15, FALSE, FALSE)[1].dependentEnabled, 1);
    EXPECT_EQ(LevelButtonStates(1, FALSE, FALSE)[0].icon, 548);
}

class LevelSwitchTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        ScriptExampleSession(m_script);
        Place(100000);
        m_doc = FreshDocument();
        Engine().SetDisplaySettings(&m_settings);
        Nav().SetEngine(&Engine());
        Nav().SetDisplaySettings(&m_settings);
        Nav().SetAnalyzerSpeed(0);
        ASSERT_TRUE(Engine().EnsurePageLoaded(0, CTraceEngine::HoldBrowse, TRUE));
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }
    CTraceNavigator& Nav() { return m_doc->GetNavigator(); }

    CDisplaySettings m_settings;
    CDisplaySettings m_appSettings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(LevelSwitchTest, EveryCommandKeepsTheCursorsOnTheirPackets)
{
    CTraceLevelSwitch levels(*m_doc, m_settings, &m_appSettings);
    CTraceCursors cursors(Engine(), Nav(), m_settings);
    // Second packets of later transactions, in three transfers.
    std::vector<CTracePosition> deep;
    for (int t = 0; t < Engine().GetPageTransferCount(0) && deep.size() < 3; ++t) {
        CUSBTransfer* transfer = Engine().GetTransfer(0, t, CTraceEngine::HoldBrowse);
        for (int si = 0, found = 0; !found && si < transfer->GetSplitCount(); ++si) {
            CUSBSplit* split = transfer->GetSplitAt(si);
            for (int xi = 0; !found && xi < split->GetTransactionCount(); ++xi) {
                if (si + xi > 0 && split->GetTransactionAt(xi)->GetPacketCount() > 1) {
                    deep.push_back(MakePosition(0, 15, t, si, xi, 1));
                    found = 1;
                }
            }
        }
    }
    ASSERT_EQ(deep.size(), 3u);
    Nav().SetXCursor(deep[1]);
    Nav().SetYCursor(deep[2]);
    Nav().SetTriggerCursor(deep[0]);
    const CUSBPacket* x = cursors.GetPacketAtPosition(*Nav().GetXCursor());
    const CUSBPacket* y = cursors.GetPacketAtPosition(*Nav().GetYCursor());
    const CUSBPacket* t = cursors.GetPacketAtPosition(*Nav().GetTriggerCursor());
    ASSERT_TRUE(x && y && t);
    const int commands[] = {kShowHideSplits, kShowHideTransactions, kShowHideSplits, kShowHideTransfers,
                            kShowHideTransactions, kShowHideTransactions, kShowHideTransfers};
    const BYTE masks[] = {3, 1, 7, 15, 1, 3, 15};
    for (size_t i = 0; i < std::size(commands); ++i) {
        EXPECT_EQ(levels.Apply(commands[i]), masks[i]) << i;
        EXPECT_EQ(m_settings.m_nVisibleLevels, masks[i]);
        EXPECT_EQ(m_appSettings.m_nVisibleLevels, masks[i]);
        EXPECT_EQ(Nav().GetLevelMask(), masks[i]);
        // The store's flat lists of the new top level (transfers need none).
        if (masks[i] != 15) {
            EXPECT_EQ(Engine().GetTopLevel(), masks[i]);
        }
        EXPECT_EQ(Nav().GetXCursor()->GetLevelMask(), masks[i]);
        EXPECT_EQ(cursors.GetPacketAtPosition(*Nav().GetXCursor()), x) << "X after command " << i;
        EXPECT_EQ(cursors.GetPacketAtPosition(*Nav().GetYCursor()), y) << "Y after command " << i;
        EXPECT_EQ(cursors.GetPacketAtPosition(*Nav().GetTriggerCursor()), t) << "trigger after command " << i;
    }
    // A full-speed trace has no split level to fall back to.
    Nav().SetAnalyzerSpeed(1);
    EXPECT_EQ(levels.Apply(kShowHideTransfers), 3);
    EXPECT_EQ(levels.Apply(2565), 3);
}

TEST_F(LevelSwitchTest, HidingALevelSwitchesTheNonControlTransfersOff)
{
    CTraceLevelSwitch levels(*m_doc, m_settings, nullptr);
    // Nothing to switch off: the document stays unmodified.
    m_doc->Modify(false);
    levels.Apply(kShowHideTransactions);  // 15 -> 1
    EXPECT_FALSE(m_doc->IsModified());
    levels.Apply(kShowHideTransfers);  // 1 -> 15
    m_doc->SetShowNonControlTransfers(TRUE);
    levels.Apply(kShowHideSplits);  // 15 -> 3: splits hidden
    EXPECT_FALSE(m_doc->GetShowNonControlTransfers());
    m_doc->SetShowNonControlTransfers(TRUE);
    levels.Apply(kShowHideSplits);  // 3 -> 7: shown
    EXPECT_TRUE(m_doc->GetShowNonControlTransfers());
    // Hiding transactions from 7 hides their level too.
    levels.Apply(kShowHideTransactions);
    EXPECT_FALSE(m_doc->GetShowNonControlTransfers());
}

TEST_F(LevelSwitchTest, ExpandCloseHandsTheViewFlagsToTheStore)
{
    CTraceLevelSwitch levels(*m_doc, m_settings, nullptr);
    EXPECT_EQ(FindExpandClose(kExpandCloseSplits).expandFlag, 0x40);
    EXPECT_EQ(FindExpandClose(kExpandCloseInterpretedData).markBit, 2);
    levels.ApplyExpandClose(kExpandCloseTransfers, 0x84);
    EXPECT_EQ(m_doc->GetStore().GetDisplayFlags(), 0x84);
    CUSBTransfer* transfer = Engine().GetTransfer(0, 1, CTraceEngine::HoldBrowse);
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->IsExpanded());
    levels.ApplyExpandClose(kExpandCloseTransfers, 0x04);
    EXPECT_FALSE(Engine().GetTransfer(0, 1, CTraceEngine::HoldBrowse)->IsExpanded());
}

} // namespace
