// Display state and row layout of transfers: where the flags live, the
// level-flag rules, the decoding rows (descriptor tables and decoding
// blocks), the row count against the row walks, the text export of the
// decoding rows and the trigger search.
#include "app/model/DescriptorTable.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/TransferRowRenderer.h"
#include "common/ProtocolPacket.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The answer of GET_DESCRIPTOR(DEVICE): 18 bytes.
constexpr const char* kDeviceDescriptor = "120100020000004034120100000101020301";

// A plain split holding one IN transaction (IN, DATA0, ACK).
CUSBSplit* inSplit(const char* payloadHex = nullptr)
{
    auto* split = new CUSBSplit;
    split->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
    if (payloadHex)
        split->GetTransactionAt(0)->GetPacketAt(1)->SetDataText(payloadHex, 2);
    return split;
}

// A control transfer: GET_DESCRIPTOR(DEVICE) with its data stage and an
// OUT status stage.
void buildGetDeviceDescriptor(CUSBTransfer& transfer)
{
    transfer.SetType(CUSBTransfer::TypeControl, TRUE);
    ASSERT_TRUE(transfer.SetSetupDataText("8006000100001200", 2));
    ASSERT_TRUE(transfer.InsertSplit(1, inSplit(kDeviceDescriptor)));
    ASSERT_EQ(transfer.GetSplitCount(), 3);
}

// An interpreter that captions every transfer it is asked about and decodes
// each item into one packet with n request fields.
class CFieldsInterpreter : public CHLDInterpreter
{
public:
    explicit CFieldsInterpreter(int fields) : m_nFields(fields)
    {
        m_entry.SetProtocolType(0);
        SetProtocolEntry(&m_entry);
    }
    void Interpret(CTracePosition position) override { AddItem(position, "Command", ""); }
    void InterpretToPackets(CTracePosition, CTracePosition*, CObArray* packets) override
    {
        auto* packet = new CReqRespProtocolPacket;
        packet->SetRequestName("Request");
        packet->SetNumberOfRequestFields(static_cast<BYTE>(m_nFields));
        packets->Add(packet);
    }

private:
    int m_nFields;
    CHLDProtocolEndPoints m_entry;
};

// The lines open decoding rows take: none while the rows do not draw them.
int drawnLines(int lines)
{
    return itemrows::kDecodingRowsDrawn ? lines : 0;
}
int drawnTableLines(int lines)
{
    return itemrows::kDescriptorTablesDrawn ? lines : 0;
}

CTracePosition transferPosition()
{
    CTracePosition position;
    position.Set(0, 0, 15);
    return position;
}

std::string exported(CUSBTransfer& transfer, const CDisplaySettings& settings)
{
    CMemFile file;
    transfer.ExportDecodingText(&file, &settings);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// --- flags -----------------------------------------------------------------------------------------

TEST(TransferRowState, NewTransferIsAtFullHeightUntilTheLevelFlagsDecide)
{
    CUSBTransfer transfer;
    EXPECT_EQ(transfer.GetState() & 0x300u, 0x300u);
    transfer.SetLevelFlags(0x00);
    EXPECT_TRUE(transfer.IsFullHeight());
    transfer.SetState(transfer.GetState() & ~0x200u);
    EXPECT_FALSE(transfer.IsFullHeight());
    transfer.SetLevelFlags(LevelFullHeight);
    EXPECT_TRUE(transfer.IsFullHeight());
    transfer.ResetRowHeight(0x00);
    EXPECT_FALSE(transfer.IsFullHeight());
    transfer.SetAlwaysFullHeight(TRUE);
    EXPECT_TRUE(transfer.IsFullHeight());
    EXPECT_TRUE(transfer.IsAlwaysFullHeight());
}

TEST(TransferRowState, ResetsFollowTheLevelFlagsAndReachTheSplits)
{
    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeControl, TRUE);
    transfer.SetExpanded(FALSE);
    transfer.ResetExpandState(0x80);
    EXPECT_TRUE(transfer.IsExpanded());
    EXPECT_EQ(transfer.GetState() & 0x2u, 0u) << "the explicit bit is cleared";
    EXPECT_EQ(transfer.GetSplitAt(1)->GetTransferState() & 0x42u, 0x40u);
    transfer.ResetExpandState(0x08);
    EXPECT_FALSE(transfer.IsExpanded());
    EXPECT_EQ(transfer.GetState() & 0x42u, 0u);
    transfer.SetExpanded(TRUE);
    EXPECT_TRUE(transfer.IsExpanded());
    EXPECT_EQ(transfer.GetState() & 0x42u, 0x42u);

    transfer.ResetDecodingState(0x08);
    EXPECT_TRUE(transfer.IsDecodingExpanded());
    EXPECT_TRUE(transfer.GetSplitAt(0)->IsDecodingExpanded());
    EXPECT_TRUE(transfer.GetSplitAt(0)->GetTransactionAt(0)->IsDecodingExpanded());
    transfer.SetDecodingExpanded(FALSE);
    EXPECT_FALSE(transfer.IsDecodingExpanded());

    transfer.SetLevelFlags(0x34);
    EXPECT_EQ(transfer.GetSplitAt(1)->GetLevelFlags(), 0x34);
    EXPECT_EQ(transfer.GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(0)->GetViewDefaults(), 0x34);

    transfer.SetFullHeight(FALSE);
    EXPECT_FALSE(transfer.IsFullHeight());
    EXPECT_FALSE(transfer.GetSplitAt(0)->IsFullHeight());
    transfer.ResetRowHeight(LevelFullHeight);
    EXPECT_TRUE(transfer.IsFullHeight());
    EXPECT_TRUE(transfer.GetSplitAt(0)->GetTransactionAt(0)->IsFullHeight());
}

TEST(TransferRowState, SingleItemTransferSharesItsFlagsWithItsSplit)
{
    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkIn, TRUE);
    ASSERT_EQ(bulk.GetSplitCount(), 1);
    CUSBSplit* split = bulk.GetSplitAt(0);
    const DWORD own = bulk.GetState();
    bulk.SetBookmark(TRUE);
    EXPECT_TRUE(bulk.HasBookmark());
    EXPECT_EQ(split->GetTransferState() & 0x80u, 0x80u) << "the split shows the bookmark too";
    EXPECT_EQ(bulk.GetState(), own);
    bulk.SetSelected(TRUE);
    EXPECT_EQ(split->GetTransferState() & 0x10u, 0x10u);
    bulk.SetExpanded(TRUE);
    EXPECT_EQ(split->GetTransferState() & 0x42u, 0x42u);
    EXPECT_EQ(split->GetTransferState() & 0x800u, 0x800u);

    // In transfer-data mode the transfer keeps its own flags.
    bulk.SetTransferDataMode(TRUE);
    EXPECT_FALSE(bulk.HasBookmark());
    bulk.SetBookmark(TRUE);
    EXPECT_TRUE(bulk.HasBookmark());
    EXPECT_EQ(bulk.GetState() & 0x80u, 0x80u);

    // bForce puts the expand state in the split's word whatever the type.
    CUSBTransfer control;
    control.SetType(CUSBTransfer::TypeControl, TRUE);
    control.SetExpanded(TRUE, TRUE);
    EXPECT_EQ(control.GetSplitAt(0)->GetTransferState() & 0x42u, 0x42u);
    EXPECT_EQ(control.GetState() & 0x42u, 0u);
    control.SetDecodingExpanded(TRUE, TRUE);
    EXPECT_EQ(control.GetSplitAt(0)->GetTransferState() & 0x5u, 0x5u);

    // A lone item's transfer (type 4) reads its split's selection.
    CUSBTransfer lone;
    lone.AddSplit(inSplit());
    lone.SetSelected(TRUE);
    EXPECT_TRUE(lone.GetSplitAt(0)->IsSelected());
    lone.GetSplitAt(0)->SetSelected(FALSE);
    EXPECT_FALSE(lone.IsSelected());
}

// --- decoding rows ------------------------------------------------------------------------------------

TEST(TransferRows, RowHeightFollowsTheRowMode)
{
    CDisplaySettings settings;
    CUSBTransfer transfer;
    EXPECT_EQ(transfer.GetRowHeight(&settings), 40);
    settings.m_nViewMode = 1;
    EXPECT_EQ(transfer.GetRowHeight(&settings), 22);
    settings.m_nRowHeight = 36;
    settings.m_nViewMode = 0;
    EXPECT_EQ(transfer.GetRowHeight(&settings), 41);
}

TEST(TransferRows, CollapsedControlTransferCountsItsDescriptorTable)
{
    CDisplaySettings settings;
    settings.SetCharSize(7, 14);
    CUSBTransfer transfer;
    buildGetDeviceDescriptor(transfer);
    EXPECT_EQ(transfer.GetDescriptorCaption(), "Device Descriptor");

    CDescriptorTable table;
    table.SetDisplaySettings(&settings);
    ASSERT_TRUE(table.SetTransfer(&transfer));
    const int lines = table.GetLineCount(&settings);
    ASSERT_GT(lines, 0);
    EXPECT_EQ(transfer.GetDescriptorRowCount(&settings), lines);

    transfer.SetExpanded(FALSE);
    transfer.SetDecodingExpanded(FALSE);
    EXPECT_EQ(transfer.GetRowCount(&settings, nullptr), 1);
    transfer.SetDecodingExpanded(TRUE);
    EXPECT_EQ(transfer.GetRowCount(&settings, nullptr), 1 + drawnTableLines(lines));
    EXPECT_EQ(transfer.GetRowCount(&settings, &table), 1 + drawnTableLines(lines))
        << "the caller's table serves as well";
    EXPECT_TRUE(transfer.HasDecodingRows(&settings));

    // Hidden with the Interpreted Data cell, and outside the trace viewer.
    settings.GetInterpretedDataCell()->m_bVisible = FALSE;
    EXPECT_EQ(transfer.GetRowCount(&settings, nullptr), 1);
    EXPECT_FALSE(transfer.HasDecodingRows(&settings));
    settings.GetInterpretedDataCell()->m_bVisible = TRUE;
    settings.SetViewerKind(CDisplaySettings::ProgramEditor);
    EXPECT_FALSE(transfer.HasDecodingRows(&settings));

    // A request without a table has no descriptor rows.
    CUSBTransfer address;
    address.SetType(CUSBTransfer::TypeControl, TRUE);
    EXPECT_EQ(address.GetDescriptorRowCount(&settings), 0);
    settings.SetViewerKind(CDisplaySettings::TraceViewer);
    EXPECT_FALSE(address.HasDecodingRows(&settings));
}

TEST(TransferRows, DecodingResultBlocksAreCountedAndHandedToTheRow)
{
    CDisplaySettings settings;
    settings.SetCharSize(7, 14);
    CUSBTransfer transfer;
    transfer.AddSplit(inSplit("01"));
    transfer.AddSplit(inSplit("02"));
    transfer.SetType(CUSBTransfer::TypeBulk, FALSE);
    CTransferRowRenderer row;
    row.AddSubRow();
    transfer.AttachRowRenderer(&row);

    CFieldsInterpreter interpreter(4);
    transfer.DecodeHighLevel(&interpreter, transferPosition(), FALSE);
    ASSERT_NE(transfer.GetDecodingResult(), nullptr);
    EXPECT_TRUE(transfer.HasDecodingRows(&settings));
    const int rows = transfer.GetDecodingRowCount(&settings);
    ASSERT_NE(transfer.GetDecodingLayout(), nullptr);
    EXPECT_EQ(row.GetDecodedBlocks(), transfer.GetDecodingLayout());
    int cx = 0;
    int cy = 0;
    settings.GetCharSize(cx, cy);
    EXPECT_EQ(rows, itemrows::DecodingRowsForHeight(transfer.GetDecodingLayout()->GetExtent(cx, cy).cy,
                                                    settings.m_nRowHeight));
    EXPECT_GT(rows, 0);

    transfer.SetExpanded(FALSE);
    transfer.SetDecodingExpanded(TRUE);
    EXPECT_EQ(transfer.GetRowCount(&settings, nullptr), 1 + drawnLines(rows));

    transfer.ClearDecoding();
    EXPECT_EQ(row.GetDecodedBlocks(), nullptr);
    transfer.AttachRowRenderer(nullptr);
}

// --- rows against walks -------------------------------------------------------------------------------

struct STransferState
{
    int type;  // 0 control, 4 lone item
    bool expanded;
    bool decodingShown;
    bool transferLevel;
    bool fullHeight;
    int viewMode;
    BOOL bFull;
};

// A GET_DESCRIPTOR(DEVICE) control transfer with a decoding result as well
// (both blocks of decoding rows), a hidden split between its stages, or a
// lone item's transfer around two plain splits.
struct STransferTree
{
    CUSBTransfer transfer;
    CDisplaySettings settings;
    CFieldsInterpreter interpreter{3};

    explicit STransferTree(const STransferState& state)
    {
        settings.SetCharSize(7, 14);
        settings.m_nViewMode = state.viewMode;
        if (!state.transferLevel)
            settings.m_nVisibleLevels &= ~CDisplaySettings::TransferLevel;
        if (state.type == CUSBTransfer::TypeControl) {
            buildGetDeviceDescriptor(transfer);
            CUSBSplit* hidden = inSplit("AA");
            hidden->SetHidden(TRUE);
            transfer.InsertSplit(2, hidden);
            transfer.DecodeHighLevel(&interpreter, transferPosition(), FALSE);
        } else {
            transfer.AddSplit(inSplit("01"));
            CUSBSplit* real = new CUSBSplit(CUSBSplit::TypeBulkIn, TRUE);
            real->SetExpanded(TRUE);
            transfer.AddSplit(real);
        }
        transfer.SetExpanded(state.expanded);
        transfer.SetDecodingExpanded(state.decodingShown);
        transfer.SetFullHeight(state.fullHeight);
    }
};

TEST(TransferRows, RowCountMatchesEveryRowWalk)
{
    for (int bits = 0; bits < 128; ++bits) {
        const STransferState state{(bits & 1) ? CUSBTransfer::TypeNone : CUSBTransfer::TypeControl,
                                   (bits & 2) != 0,
                                   (bits & 4) != 0,
                                   (bits & 8) != 0,
                                   (bits & 16) != 0,
                                   (bits & 32) ? 2 : 0,
                                   (bits & 64) ? TRUE : FALSE};
        STransferTree tree(state);
        CUSBTransfer& transfer = tree.transfer;
        const CDisplaySettings* s = &tree.settings;
        SCOPED_TRACE(testing::Message() << "type " << state.type << ", expanded " << state.expanded
                                        << ", decoding " << state.decodingShown << ", transfer level "
                                        << state.transferLevel << ", full " << state.fullHeight << ", mode "
                                        << state.viewMode << ", bFull " << state.bFull);
        if (state.type == CUSBTransfer::TypeControl) {
            ASSERT_GT(transfer.GetDescriptorRowCount(s), 0);
            ASSERT_GT(transfer.GetDecodingRowCount(s), 0);
        }
        const int count = transfer.GetRowCount(s, nullptr);
        ASSERT_GT(count, 0);

        // The row search finds every row and no more.
        for (int r = 0; r <= count; ++r) {
            int rows = r;
            CTracePosition position;
            EXPECT_EQ(transfer.FindRow(rows, position, s), r < count ? TRUE : FALSE) << "row " << r;
            if (r == count) {
                EXPECT_EQ(position.GetSplitIndex(), -1);
            }
        }

        // Offsets, hit tests and heights pass through the same rows.
        std::vector<int> offsets;
        for (int r = 0; r <= count; ++r) {
            int rows = r;
            int pixels = 0;
            transfer.GetRowOffset(rows, pixels, s, state.bFull);
            EXPECT_EQ(rows, 0);
            offsets.push_back(pixels);
        }
        for (int r = 0; r < count; ++r) {
            EXPECT_GT(offsets[r + 1], offsets[r]) << "row " << r;
            for (int pixel : {offsets[r] + 1, offsets[r + 1]}) {
                int pixels = pixel;
                int rows = 0;
                EXPECT_TRUE(transfer.HitTest(pixels, rows, s, state.bFull)) << "pixel " << pixel;
                EXPECT_EQ(rows, r + 1) << "pixel " << pixel;
            }
        }
        int pixels = offsets[count] + 1;
        int rows = 0;
        EXPECT_FALSE(transfer.HitTest(pixels, rows, s, state.bFull));
        EXPECT_EQ(rows, count);

        int previous = transfer.GetRowsHeight(s, 0);
        EXPECT_GT(previous, 0);
        for (int first = 1; first <= count; ++first) {
            const int rest = transfer.GetRowsHeight(s, first);
            EXPECT_LT(rest, previous) << "from row " << first;
            previous = rest;
        }
        EXPECT_EQ(previous, 0);
    }
}

TEST(TransferRows, RowSearchNamesTheSplit)
{
    CDisplaySettings settings;
    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeControl, TRUE);
    transfer.InsertSplit(1, inSplit());
    transfer.GetSplitAt(1)->SetHidden(TRUE);
    transfer.SetExpanded(TRUE);
    // Rows: the transfer, the setup transaction, the status transaction
    // (plain splits show their transaction rows; the hidden split none).
    ASSERT_EQ(transfer.GetRowCount(&settings, nullptr), 3);
    struct Case
    {
        int row;
        int split;
        int transaction;
    };
    for (const Case& c : {Case{0, -1, -1}, Case{1, 0, 0}, Case{2, 2, 0}}) {
        int rows = c.row;
        CTracePosition position;
        position.SetSplitIndex(9);
        EXPECT_TRUE(transfer.FindRow(rows, position, &settings));
        EXPECT_EQ(position.GetSplitIndex(), c.split) << c.row;
        EXPECT_EQ(position.GetTransactionIndex(), c.transaction) << c.row;
    }
}

// --- text export and trigger ---------------------------------------------------------------------------------

TEST(TransferRows, ExportOfTheDecodingRows)
{
    CDisplaySettings settings;
    CUSBTransfer transfer;
    buildGetDeviceDescriptor(transfer);
    CFieldsInterpreter interpreter(2);
    transfer.DecodeHighLevel(&interpreter, transferPosition(), FALSE);
    ASSERT_NE(transfer.GetDecodingResult(), nullptr);

    CMemFile tableFile;
    CDescriptorTable table;
    table.SetDisplaySettings(&settings);
    table.SetTransfer(&transfer);
    table.WriteText(&tableFile);
    const std::string tableText(reinterpret_cast<const char*>(tableFile.GetData()),
                                static_cast<size_t>(tableFile.GetLength()));
    ASSERT_FALSE(tableText.empty());

    const CString protocol = transfer.GetDecodingResult()->GetProtocolText();
    ASSERT_FALSE(protocol.IsEmpty());
    const std::string expected = "Interpreted Data : Device Descriptor  \r\n" + tableText + "Interpreted " +
                                 protocol.c_str() + " : Command  \r\n";
    EXPECT_EQ(exported(transfer, settings), expected);

    settings.GetInterpretedDataCell()->m_bVisible = FALSE;
    EXPECT_EQ(exported(transfer, settings), "");

    // Neither a table nor a decoding result: nothing.
    settings.GetInterpretedDataCell()->m_bVisible = TRUE;
    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkOut, TRUE);
    EXPECT_EQ(exported(bulk, settings), "");
}

TEST(TransferRows, TriggerSearchCountsVisibleItems)
{
    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeControl, TRUE);
    CTracePosition position;
    position.SetSplitIndex(5);
    EXPECT_FALSE(transfer.LocateTrigger(position));
    EXPECT_EQ(position.GetSplitIndex(), -1);
    EXPECT_EQ(position.GetTransactionIndex(), -1);
    EXPECT_EQ(position.GetPacketIndex(), -1);

    // A hidden split before the trigger, a hidden packet before it in its
    // transaction; the hidden split that holds the trigger still counts.
    transfer.InsertSplit(0, inSplit());
    transfer.GetSplitAt(0)->SetHidden(TRUE);
    CUSBSplit* holder = new CUSBSplit(CUSBSplit::TypeBulkIn, TRUE);
    holder->SetHidden(TRUE);
    holder->GetTransactionAt(1)->GetPacketAt(0)->SetHidden(TRUE);
    holder->GetTransactionAt(1)->GetPacketAt(2)->SetTrigger(TRUE);
    transfer.InsertSplit(2, holder);
    // Splits: hidden plain, setup, hidden holder, status.
    EXPECT_TRUE(transfer.LocateTrigger(position));
    EXPECT_EQ(position.GetSplitIndex(), 1);
    EXPECT_EQ(position.GetTransactionIndex(), 1);
    EXPECT_EQ(position.GetPacketIndex(), 1);
}

} // namespace
