// Display state and row layout of transactions and splits: the flag rules
// against the view's level flags, the decoding rows, and the row count
// against the row walks (hit test, row offset, row search, heights) over a
// table of expanded and collapsed states.
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "common/ProtocolPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A decoded packet whose request side has n fields: one decoding block.
CReqRespProtocolPacket* decodedPacket(int n)
{
    auto* packet = new CReqRespProtocolPacket;
    packet->SetRequestName("Request");
    packet->SetNumberOfRequestFields(static_cast<BYTE>(n));
    return packet;
}

// --- flags ---------------------------------------------------------------------------------

TEST(ItemRowState, NewItemsAreDrawnAtFullHeightWhateverTheLevelFlags)
{
    CUSBTransaction transaction;
    CUSBSplit split;
    for (BYTE flags : {BYTE(0), BYTE(0xFF), BYTE(0xFB)}) {
        transaction.SetLevelFlags(flags);
        split.SetLevelFlags(flags);
        EXPECT_TRUE(transaction.IsFullHeight());
        EXPECT_TRUE(split.IsFullHeight());
    }
    // Once the explicit height is reset, the level flags decide.
    transaction.ResetRowHeight(0x00);
    split.ResetRowHeight(0x00);
    EXPECT_FALSE(transaction.IsFullHeight());
    EXPECT_FALSE(split.IsFullHeight());
    transaction.SetLevelFlags(LevelFullHeight);
    split.SetLevelFlags(LevelFullHeight);
    EXPECT_TRUE(transaction.IsFullHeight());
    EXPECT_TRUE(split.IsFullHeight());
    // Always full height wins over an explicit half height.
    transaction.SetFullHeightExplicit(FALSE);
    split.SetFullHeightExplicit(FALSE);
    EXPECT_FALSE(transaction.IsFullHeight());
    EXPECT_FALSE(split.IsFullHeight());
    transaction.SetAlwaysFullHeight(TRUE);
    split.SetAlwaysFullHeight(TRUE);
    EXPECT_TRUE(transaction.IsFullHeight());
    EXPECT_TRUE(split.IsFullHeight());
    EXPECT_EQ(split.GetState() & 0x200u, 0x200u);
    EXPECT_EQ(transaction.GetStateWord() & 0x400u, 0x400u);
}

TEST(ItemRowState, ExpandAndDecodingStatesFollowTheLevelFlags)
{
    struct Case
    {
        BYTE reset;          // level flags of the reset
        BOOL before;         // the value before the reset
        BOOL expanded;       // after ResetExpandState
        BOOL decoding;       // after ResetDecodingState
    };
    // Set by the level bit, cleared by other non-zero flags, kept by 0.
    const Case transactionCases[] = {
        {0x20, FALSE, TRUE, FALSE}, {0x08, TRUE, FALSE, TRUE}, {0x28, FALSE, TRUE, TRUE},
        {0x00, TRUE, TRUE, TRUE},   {0x00, FALSE, FALSE, FALSE}, {0x40, TRUE, FALSE, FALSE},
    };
    for (const Case& c : transactionCases) {
        SCOPED_TRACE(static_cast<int>(c.reset));
        CUSBTransaction transaction;
        transaction.SetExpanded(c.before);
        transaction.SetDecodingExpanded(c.before);
        transaction.ResetExpandState(c.reset);
        transaction.ResetDecodingState(c.reset);
        EXPECT_EQ(transaction.GetLevelFlags(), c.reset);
        // The explicit states are cleared: the values now go by the level
        // flags, except where nothing was said.
        EXPECT_EQ(transaction.GetStateWord() & 0x5u, 0u);
        EXPECT_EQ((transaction.GetStateWord() & 0x40) != 0, c.expanded != FALSE);
        EXPECT_EQ((transaction.GetStateWord() & 0x2) != 0, c.decoding != FALSE);
        EXPECT_EQ(transaction.IsExpanded(), (c.reset & 0x20) ? TRUE : FALSE);
        EXPECT_EQ(transaction.IsDecodingExpanded(), (c.reset & 0x08) ? TRUE : FALSE);
        // An explicit state overrides the level flags.
        transaction.SetExpanded(!transaction.IsExpanded());
        EXPECT_EQ(transaction.IsExpanded(), (c.reset & 0x20) ? FALSE : TRUE);
    }

    const Case splitCases[] = {
        {0x40, FALSE, TRUE, FALSE}, {0x08, TRUE, FALSE, TRUE}, {0x00, TRUE, TRUE, TRUE},
        {0x20, TRUE, FALSE, FALSE},
    };
    for (const Case& c : splitCases) {
        SCOPED_TRACE(static_cast<int>(c.reset));
        CUSBSplit split(1, TRUE);
        split.SetExpanded(c.before);
        split.SetDecodingExpanded(c.before);
        split.ResetExpandState(c.reset);
        split.ResetDecodingState(c.reset);
        EXPECT_EQ(split.GetState() & 0xAu, 0u);
        EXPECT_EQ((split.GetState() & 0x40) != 0, c.expanded != FALSE);
        EXPECT_EQ((split.GetState() & 0x4) != 0, c.decoding != FALSE);
        EXPECT_EQ(split.IsExpanded(), (c.reset & 0x40) ? TRUE : FALSE);
        // The decoding reset reaches the transactions.
        EXPECT_EQ(split.GetTransactionAt(1)->GetLevelFlags(), c.reset);
        EXPECT_EQ(split.GetTransactionAt(1)->IsDecodingExpanded(), (c.reset & 0x08) ? TRUE : FALSE);
    }
}

TEST(ItemRowState, CallsThatReachTheChildren)
{
    CUSBSplit split(0, TRUE);
    split.SetLevelFlags(0x5C);
    for (int i = 0; i < split.GetTransactionCount(); ++i) {
        const CUSBTransaction* transaction = split.GetTransactionAt(i);
        EXPECT_EQ(transaction->GetLevelFlags(), 0x5C);
        for (int j = 0; j < transaction->GetPacketCount(); ++j)
            EXPECT_EQ(transaction->GetPacketAt(j)->GetViewDefaults(), 0x5C);
    }

    // Full height reaches the transactions and their packets' rows.
    split.SetFullHeight(FALSE);
    EXPECT_FALSE(split.IsFullHeight());
    EXPECT_FALSE(split.GetTransactionAt(0)->IsFullHeight());
    EXPECT_FALSE(split.GetTransactionAt(0)->GetPacketAt(1)->IsRowExpanded());
    split.SetFullHeight(TRUE);
    EXPECT_TRUE(split.GetTransactionAt(1)->IsFullHeight());
    EXPECT_TRUE(split.GetTransactionAt(1)->GetPacketAt(2)->IsRowExpanded());

    // A row-height reset goes down to the packets' defaults.
    split.ResetRowHeight(0x00);
    EXPECT_FALSE(split.IsFullHeight());
    EXPECT_FALSE(split.GetTransactionAt(0)->IsFullHeight());
    EXPECT_FALSE(split.GetTransactionAt(0)->GetPacketAt(0)->IsRowExpanded());
    split.ResetRowHeight(LevelFullHeight);
    EXPECT_TRUE(split.IsFullHeight());
    EXPECT_TRUE(split.GetTransactionAt(0)->GetPacketAt(0)->IsRowExpanded());

    // The transfer-level expand bits in the transfer state word.
    split.SetTransferState(0xB02);
    split.ResetTransferExpandState(0x80);
    EXPECT_EQ(split.GetTransferState(), 0xB40u);
    EXPECT_EQ(split.GetLevelFlags(), 0x80);
    split.ResetTransferExpandState(0x00);
    EXPECT_EQ(split.GetTransferState(), 0xB40u);
    split.ResetTransferExpandState(0x08);
    EXPECT_EQ(split.GetTransferState(), 0xB00u);
}

// --- decoding rows ----------------------------------------------------------------------------

TEST(ItemRows, DecodingRowsFromTheLayoutHeight)
{
    const int h = 35;
    struct Case
    {
        int height;
        int rows;
    };
    const Case cases[] = {
        {0, 0},  {10, 0}, {11, 1}, {40, 1}, {50, 1}, {51, 2}, {2 * (h + 5) + 10, 2},
        {2 * (h + 5) + 11, 3}, {3 * (h + 5) + 10, 3}, {3 * (h + 5) + 11, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemrows::DecodingRowsForHeight(c.height, h), c.rows) << c.height;
}

TEST(ItemRows, DecodingLayoutIsBuiltKeptAndHandedToTheRow)
{
    CDisplaySettings settings;
    settings.SetCharSize(8, 16);
    CUSBSplit split(1, TRUE);
    CSplitRowRenderer row;
    row.AddSubRow();
    row.AddSubRow();
    split.SetRowRenderer(&row);
    EXPECT_EQ(split.GetTransactionAt(1)->GetRowRenderer(), row.GetSubRow(1));

    EXPECT_EQ(split.GetDecodingRowCount(&settings), 0) << "nothing decoded";
    EXPECT_EQ(row.GetDecodedBlocks(), nullptr);

    split.GetDecodedItems().Add(decodedPacket(3));
    const int rows = split.GetDecodingRowCount(&settings);
    CHLDFieldBlockList* layout = split.GetDecodingLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(row.GetDecodedBlocks(), layout);
    EXPECT_EQ(rows, itemrows::DecodingRowsForHeight(layout->GetExtent(8, 16).cy, settings.m_nRowHeight));
    EXPECT_GT(rows, 0);
    // Counted again, the same layout serves.
    EXPECT_EQ(split.GetDecodingRowCount(&settings), rows);
    EXPECT_EQ(split.GetDecodingLayout(), layout);

    // Clearing the decoding lets the row forget the layout.
    split.ClearDecoding();
    EXPECT_EQ(split.GetDecodingLayout(), nullptr);
    EXPECT_EQ(row.GetDecodedBlocks(), nullptr);
    EXPECT_EQ(split.GetDecodedItems().GetSize(), 0);

    // A layout the row built from the split's items is adopted.
    split.GetDecodedItems().Add(decodedPacket(2));
    auto* built = new CHLDFieldBlockList;
    built->Build(&split.GetDecodedItems(), nullptr);
    row.SetDecodedBlocks(built);
    split.GetDecodingRowCount(&settings);
    EXPECT_EQ(split.GetDecodingLayout(), built);

    // The same for a transaction and its row.
    CTransactionRowRenderer* transactionRow = row.GetSubRow(0);
    CUSBTransaction* transaction = split.GetTransactionAt(0);
    transaction->GetDecodedItems().Add(decodedPacket(4));
    EXPECT_GT(transaction->GetDecodingRowCount(&settings), 0);
    EXPECT_EQ(transactionRow->GetDecodedBlocks(), transaction->GetDecodingLayout());
    transaction->ClearDecoding();
    EXPECT_EQ(transactionRow->GetDecodedBlocks(), nullptr);

    split.SetRowRenderer(nullptr);
    EXPECT_EQ(split.GetTransactionAt(0)->GetRowRenderer(), nullptr);
}

TEST(ItemRows, ClearingASplitsDecodingLeavesTheRowsOwnLayoutToTheRow)
{
    CUSBSplit split(1, TRUE);
    CSplitRowRenderer row;
    split.SetRowRenderer(&row);
    split.GetDecodedItems().Add(decodedPacket(3));

    // The row draws a layout the split never took.
    CHLDFieldBlockList own;
    row.SetDecodedBlocks(&own);
    split.ClearDecoding();
    EXPECT_EQ(row.GetDecodedBlocks(), &own) << "the split frees only what it took";
    EXPECT_EQ(split.GetDecodedItems().GetSize(), 0);

    // Once taken it is the split's: cleared, the row forgets it.
    split.GetDecodedItems().Add(decodedPacket(3));
    auto* taken = new CHLDFieldBlockList;
    taken->Build(&split.GetDecodedItems(), nullptr);
    row.SetDecodedBlocks(taken);
    CDisplaySettings settings;
    split.GetDecodingRowCount(&settings);
    ASSERT_EQ(split.GetDecodingLayout(), taken);
    split.ClearDecoding();
    EXPECT_EQ(row.GetDecodedBlocks(), nullptr);
    EXPECT_EQ(split.GetDecodingLayout(), nullptr);
    split.SetRowRenderer(nullptr);
}

// --- rows against walks --------------------------------------------------------------------------

// The full-height and half-height rows of line height 35.
constexpr int kFull = 40;
constexpr int kHalf = 22;

TEST(ItemRows, LonePacketTransactionHasNoRowOfItsOwn)
{
    CDisplaySettings settings;
    CUSBTransaction lone(CUSBTransaction::TypeSingle, TRUE);
    ASSERT_EQ(lone.GetPacketCount(), 1);
    EXPECT_EQ(lone.GetRowCount(&settings), 1);
    EXPECT_EQ(lone.GetHeight(&settings, FALSE), lone.GetPacketAt(0)->GetRowsHeight(&settings, FALSE));

    // Neither does a transaction while the view hides the transaction level.
    CUSBTransaction in(CUSBTransaction::TypeAsyncIn, TRUE);
    EXPECT_EQ(in.GetRowCount(&settings), 1) << "collapsed: the own row only";
    settings.m_nVisibleLevels &= ~CDisplaySettings::TransactionLevel;
    EXPECT_EQ(in.GetRowCount(&settings), 3);
}

TEST(ItemRows, HiddenTransactionAddsNoRowsAndNoHeight)
{
    CDisplaySettings settings;
    CUSBSplit split(0, TRUE);
    split.SetExpanded(TRUE);
    const int rows = split.GetRowCount(&settings);
    const int height = split.GetHeight(&settings, FALSE);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(height, 3 * kFull);
    split.AddTransaction(CUSBTransaction::TypeBulkInCSplit, TRUE);
    split.GetTransactionAt(2)->SetHidden(TRUE);
    EXPECT_EQ(split.GetRowCount(&settings), rows);
    EXPECT_EQ(split.GetHeight(&settings, FALSE), height);
    int counted = 0;
    EXPECT_EQ(split.GetRowsHeight(&settings, 0, counted), height);
    EXPECT_EQ(counted, rows);
}

TEST(ItemRows, RowOffsetOfRowZeroAddsNothing)
{
    CDisplaySettings settings;
    CUSBSplit split(0, TRUE);
    CUSBTransaction transaction(0, TRUE);
    int rows = 0;
    int pixels = 17;
    EXPECT_TRUE(split.GetRowOffset(rows, pixels, &settings, FALSE));
    EXPECT_TRUE(transaction.GetRowOffset(rows, pixels, &settings, FALSE));
    EXPECT_EQ(pixels, 17);
}

TEST(ItemRows, HalfHeightRowsAndRowModes)
{
    CDisplaySettings settings;
    CUSBSplit split(0, TRUE);
    split.ResetRowHeight(0x00);
    split.SetExpanded(TRUE);
    // A half-high split row and two half-high, collapsed transaction rows.
    EXPECT_EQ(split.GetHeight(&settings, FALSE), 3 * kHalf);
    EXPECT_EQ(split.GetHeight(&settings, TRUE), 3 * kFull);
    // GetRowsHeight follows the row mode instead.
    int rows = 0;
    EXPECT_EQ(split.GetRowsHeight(&settings, 0, rows), 3 * kFull);
    settings.m_nViewMode = 2;
    rows = 0;
    EXPECT_EQ(split.GetRowsHeight(&settings, 0, rows), 3 * kHalf);
    // Rows before firstRow count, but add no height.
    rows = 0;
    EXPECT_EQ(split.GetRowsHeight(&settings, 2, rows), kHalf);
    EXPECT_EQ(rows, 3);
}

// One state of the table: which rows are expanded and what the view shows.
struct SRowState
{
    bool splitExpanded;
    bool transactionsExpanded;
    bool fullHeight;
    bool decodingShown;
    bool splitLevel;
    bool transactionLevel;
    int viewMode;
    BOOL bFull;
};

// A Bulk IN split (SSplit, CSplit) with a third, hidden transaction, a
// hidden packet, an expanded 60-byte payload and decoded items on the split
// and the complete split.
struct STree
{
    CUSBSplit split{0, TRUE};
    CDisplaySettings settings;

    explicit STree(const SRowState& state)
    {
        settings.SetCharSize(7, 14);
        settings.m_nViewMode = state.viewMode;
        if (!state.splitLevel)
            settings.m_nVisibleLevels &= ~CDisplaySettings::SplitLevel;
        if (!state.transactionLevel)
            settings.m_nVisibleLevels &= ~CDisplaySettings::TransactionLevel;

        split.AddTransaction(CUSBTransaction::TypeBulkInCSplit, TRUE);
        split.GetTransactionAt(2)->SetHidden(TRUE);
        split.GetTransactionAt(0)->GetPacketAt(1)->SetHidden(TRUE);
        CUSBPacket* data = split.GetTransactionAt(1)->GetPacketAt(2);
        CString payload;
        for (int i = 0; i < 60; ++i)
            payload += "A5";
        data->SetDataText(payload, 2);
        data->SetDataExpanded(TRUE);

        split.GetDecodedItems().Add(decodedPacket(2));
        split.GetTransactionAt(1)->GetDecodedItems().Add(decodedPacket(5));

        split.SetExpanded(state.splitExpanded);
        split.SetDecodingExpanded(state.decodingShown);
        split.SetFullHeight(state.fullHeight);
        for (int i = 0; i < split.GetTransactionCount(); ++i) {
            split.GetTransactionAt(i)->SetExpanded(state.transactionsExpanded);
            split.GetTransactionAt(i)->SetDecodingExpanded(state.decodingShown);
        }
    }
};

std::vector<SRowState> rowStates()
{
    std::vector<SRowState> states;
    for (int bits = 0; bits < 256; ++bits) {
        const bool splitLevel = bits & 16;
        const bool transactionLevel = bits & 32;
        // The packet level alone is shown with one of the others at least.
        states.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, splitLevel,
                          transactionLevel, (bits & 64) ? 1 : 0, (bits & 128) ? TRUE : FALSE});
    }
    return states;
}

TEST(ItemRows, RowCountMatchesEveryRowWalk)
{
    for (const SRowState& state : rowStates()) {
        STree tree(state);
        CUSBSplit& split = tree.split;
        const CDisplaySettings* s = &tree.settings;
        SCOPED_TRACE(testing::Message() << "split expanded " << state.splitExpanded << ", transactions expanded "
                                        << state.transactionsExpanded << ", full " << state.fullHeight
                                        << ", decoding " << state.decodingShown << ", split level "
                                        << state.splitLevel << ", transaction level " << state.transactionLevel
                                        << ", mode " << state.viewMode << ", bFull " << state.bFull);
        const int count = split.GetRowCount(s);
        ASSERT_GT(count, 0);
        // The split and the complete split have decoding rows to show.
        ASSERT_GT(split.GetDecodingRowCount(s), 0);
        ASSERT_GT(split.GetTransactionAt(1)->GetDecodingRowCount(s), 0);
        const int height = split.GetHeight(s, state.bFull);

        // The row search finds every row and no more.
        for (int r = 0; r <= count; ++r) {
            int rows = r;
            CTracePosition position;
            EXPECT_EQ(split.FindRow(rows, position, s), r < count ? TRUE : FALSE) << "row " << r;
            if (r == count) {
                EXPECT_EQ(rows, 0);
                EXPECT_EQ(position.GetTransactionIndex(), -1);
            }
        }

        // The offsets of the rows rise to the height.
        std::vector<int> offsets;
        for (int r = 0; r <= count; ++r) {
            int rows = r;
            int pixels = 0;
            split.GetRowOffset(rows, pixels, s, state.bFull);
            EXPECT_EQ(rows, 0);
            offsets.push_back(pixels);
            if (r > 0) {
                EXPECT_GT(offsets[r], offsets[r - 1]) << "row " << r;
            }
        }
        EXPECT_EQ(offsets[count], height);

        // A hit test at the first and at the last pixel of each row names
        // that row (counted from 1), and past the last row finds nothing.
        for (int r = 0; r < count; ++r) {
            for (int pixel : {offsets[r] + 1, offsets[r + 1]}) {
                int pixels = pixel;
                int rows = 0;
                EXPECT_TRUE(split.HitTest(pixels, rows, s, state.bFull)) << "pixel " << pixel;
                EXPECT_EQ(rows, r + 1) << "pixel " << pixel;
            }
        }
        int pixels = height + 1;
        int rows = 0;
        EXPECT_FALSE(split.HitTest(pixels, rows, s, state.bFull));
        EXPECT_EQ(rows, count);
        EXPECT_EQ(pixels, 1);

        // The heights by row mode count the same rows, each adding height.
        int counted = 0;
        const int all = split.GetRowsHeight(s, 0, counted);
        EXPECT_EQ(counted, count);
        int previous = all;
        for (int first = 1; first <= count; ++first) {
            counted = 0;
            const int rest = split.GetRowsHeight(s, first, counted);
            EXPECT_EQ(counted, count);
            EXPECT_LT(rest, previous) << "from row " << first;
            previous = rest;
        }
        EXPECT_EQ(previous, 0);
    }
}

TEST(ItemRows, RowSearchNamesTheItem)
{
    CDisplaySettings settings;
    CUSBSplit split(0, TRUE);
    split.SetExpanded(TRUE);
    split.GetTransactionAt(0)->SetHidden(TRUE);
    split.AddTransaction(CUSBTransaction::TypeBulkInCSplit, TRUE);
    split.GetTransactionAt(2)->SetExpanded(TRUE);
    split.GetTransactionAt(2)->GetPacketAt(0)->SetHidden(TRUE);
    // Rows: split, transaction 1, transaction 2, its packets 1 and 2.
    struct Case
    {
        int row;
        int transaction;
        int packet;
    };
    const Case cases[] = {{0, -1, -1}, {1, 1, -1}, {2, 2, -1}, {3, 2, 1}, {4, 2, 2}};
    ASSERT_EQ(split.GetRowCount(&settings), 5);
    for (const Case& c : cases) {
        int rows = c.row;
        CTracePosition position;
        position.SetTransactionIndex(7);
        position.SetPacketIndex(7);
        EXPECT_TRUE(split.FindRow(rows, position, &settings));
        EXPECT_EQ(position.GetTransactionIndex(), c.transaction) << c.row;
        EXPECT_EQ(position.GetPacketIndex(), c.packet) << c.row;
    }
}

} // namespace
