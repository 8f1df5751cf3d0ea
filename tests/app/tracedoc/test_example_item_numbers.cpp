// The numbers the example trace shows its items by and the items the engine
// finds for them: every number from 0 to a level's count minus 1 names the
// item that shows it, and no other number names one; in the non-control
// transfer view its transfers alike. The range dialogs take these numbers.
#include "app/capture/TraceInventory.h"
#include "app/capture/TraceStore.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr WORD kHold = CTraceEngine::HoldSave;

// The name the row of the item at a tree position (mask 15) shows.
std::string ShownName(CTransferList* list, const CTracePosition& pos, int level)
{
    const CUSBTransfer* transfer = list ? list->GetAt(pos.GetTransferIndex()) : nullptr;
    if (!transfer)
        return "no transfer";
    if (level == CTraceStore::LevelTransfer)
        return transfer->GetName().c_str();
    const CUSBSplit* split = transfer->GetSplitAt(pos.GetSplitIndex());
    if (!split)
        return "no split";
    if (level == CTraceStore::LevelSplit)
        return split->GetCaption().c_str();
    CUSBTransaction* transaction = split->GetTransactionAt(pos.GetTransactionIndex());
    if (!transaction)
        return "no transaction";
    if (level == CTraceStore::LevelTransaction) {
        CString caption;
        transaction->GetCaption(caption);
        caption.TrimRight();
        return caption.c_str();
    }
    const CUSBPacket* packet = transaction->GetPacketAt(pos.GetPacketIndex());
    return packet ? packet->GetName().c_str() : "no packet";
}

class ExampleItemNumbers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        const auto example = testsupport::CopyExampleTrace(m_folder.Root());
        ASSERT_FALSE(example.empty());
        ASSERT_TRUE(m_doc.OnOpenDocument(example.c_str()));
    }
    void TearDown() override
    {
        Engine().SetDisplaySettings(nullptr);
        m_doc.OnCloseDocument();
    }
    CTraceEngine& Engine() { return m_doc.GetEngine(); }

    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    CTransfersDoc m_doc;
    CDisplaySettings m_settings;
};

TEST_F(ExampleItemNumbers, EachLevelNumbersItsItemsFromZeroToItsCountMinusOne)
{
    ASSERT_FALSE(Engine().IsZuvViewActive());
    for (int level = CTraceStore::LevelEvent; level <= CTraceStore::LevelTransfer; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const int count = Engine().GetItemCount(level);
        ASSERT_GT(count, 0) << "the example holds items of every level";
        for (int n = -1; n <= count; ++n) {
            CTracePosition pos;
            Engine().PositionFromNumber(pos, level, n, CTraceEngine::kMaskTransfer);
            if (n < 0 || n == count) {
                EXPECT_TRUE(pos.IsNull()) << n << " names no item";
                continue;
            }
            ASSERT_FALSE(pos.IsNull()) << n;
            EXPECT_EQ(ShownName(Engine().GetPageTransfers(pos.GetPage(), kHold, TRUE), pos, level),
                      std::to_string(n));
            Engine().ReleasePage(pos.GetPage(), kHold);
        }
    }
}

TEST_F(ExampleItemNumbers, TheNonControlViewNumbersItsTransfersFromZero)
{
    // The example's devices with their data endpoints assigned: the view
    // gathers their transactions into transfers.
    CEndpointConfig& config = m_doc.GetEndpointConfig();
    config.SetInventory(&m_doc.GetInventory());
    for (int address = 1; address < 128; ++address)
        for (int endpoint = 1; endpoint < 16; ++endpoint)
            if (m_doc.GetInventory().IsEndpointPresent(address, endpoint))
                for (BYTE direction : {1, 2})
                    config.AddEntry(static_cast<BYTE>(address), static_cast<BYTE>(endpoint), direction,
                                    CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    m_settings.m_nVisibleLevels = CTraceEngine::kMaskTransfer;
    Engine().SetDisplaySettings(&m_settings);
    Engine().GetZuvBuilder().SetEngine(&Engine());
    ASSERT_TRUE(Engine().GetZuvBuilder().Build());
    Engine().SetZuvViewEnabled(TRUE);
    ASSERT_TRUE(Engine().IsZuvViewActive());

    const int count = Engine().GetItemCount(CTraceStore::LevelTransfer);
    ASSERT_GT(count, Engine().GetStore()->GetItemCountOfLevel(CTraceStore::LevelTransfer))
        << "the view adds the gathered transfers";
    for (int n = -1; n <= count; ++n) {
        CTracePosition pos;
        Engine().PositionFromNumber(pos, CTraceStore::LevelTransfer, n, CTraceEngine::kMaskTransfer);
        if (n < 0 || n == count) {
            EXPECT_TRUE(pos.IsNull()) << n << " names no transfer";
            continue;
        }
        ASSERT_FALSE(pos.IsNull()) << n;
        CTransferList* list = Engine().LoadZuvPage(pos.GetPage(), kHold);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ShownName(list, pos, CTraceStore::LevelTransfer), std::to_string(n));
        Engine().UnloadZuvPage(pos.GetPage(), kHold);
    }
}

} // namespace
