// The packet rows of a program editor take their editable and shown cells
// from the program's builder, through their transfer row: read back from
// the rows' cell flags.
#include "RowTestSupport.h"

#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/PidFieldTable.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace rowtest;

class ProgramCellRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.Build();
        SetUpSettings(settings, 101);
        settings.MakePacketFieldsEditable();
        builder.SetProgram(&program);
        split.SetParentRow(&transferRow);
    }

    template <class Row>
    void lend(Row& row)
    {
        row.SetViewWnd(&window);
        row.SetDisplaySettings(&settings);
        row.SetPidFieldTable(&table);
        row.SetEditControl(&edit);
        row.SetToolTip(&tip);
        row.SetOwnerWnd(&window);
        row.SetEditListener(&listener);
        row.SetComboBox(&list);
    }

    // The row of record `index` of a transaction, under the rows of its
    // split and transfer, as the transaction row makes it.
    CPacketRowRenderer& rowOf(CUSBTransaction& t, int index)
    {
        transactionRow = std::make_unique<CTransactionRowRenderer>();
        lend(*transactionRow);
        transactionRow->SetParentRow(&split);
        transactionRow->SetTransaction(&t);
        packetRow = std::make_unique<CPacketRowRenderer>();
        lend(*packetRow);
        packetRow->SetParentRow(transactionRow.get());
        packetRow->SetRecordIndex(index);
        packetRow->SetPacket(t.GetPacketAt(index));
        packetRow->Layout(0, 40);
        return *packetRow;
    }

    static BOOL readOnly(const CPacketRowRenderer& row, int id)
    {
        for (int i = 0; i < row.GetCellCount(); ++i)
            if (row.GetCell(i)->GetCell().GetId() == id)
                return row.GetCell(i)->GetCell().m_bReadOnly;
        ADD_FAILURE() << "no cell " << id;
        return FALSE;
    }

    static BOOL visible(const CPacketRowRenderer& row, int id)
    {
        for (int i = 0; i < row.GetCellCount(); ++i)
            if (row.GetCell(i)->GetCell().GetId() == id)
                return row.GetCell(i)->GetCell().m_bVisible;
        return FALSE;
    }

    CDisplaySettings settings;
    CPidFieldTable table;
    ScriptedEdit edit;
    ScriptedList list;
    ScriptedTip tip;
    ScriptedWindow window;
    ScriptedListener listener;
    CExrProgram program{1};
    CExrProgramBuilder builder;
    CTransferRowRenderer transferRow;
    CSplitRowRenderer split;
    std::unique_ptr<CTransactionRowRenderer> transactionRow;
    std::unique_ptr<CPacketRowRenderer> packetRow;
};

TEST_F(ProgramCellRules, RowsOfAHostProgramLockWhatTheDeviceSends)
{
    // A bulk IN of the program: the board sends IN and ACK, the device its
    // data.
    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeBulkIn, TRUE);
    builder.RefreshTransfer(&transfer);
    CUSBTransaction& in = *transfer.GetSplitAt(0)->GetTransactionAt(0);

    // Without the builder the settings decide: the device's data is editable.
    EXPECT_FALSE(readOnly(rowOf(in, 1), CUSBPacket::FieldData));

    transferRow.m_pProgramBuilder = &builder;
    CPacketRowRenderer& data = rowOf(in, 1);
    EXPECT_TRUE(readOnly(data, CUSBPacket::FieldData));
    EXPECT_TRUE(readOnly(data, CUSBPacket::FieldCRC16));
    EXPECT_TRUE(readOnly(data, CExrProgramBuilder::kStartTimeCell));
    EXPECT_TRUE(data.GetFieldEditor()->GetCell().m_bReadOnly) << "its PID";
    CPacketRowRenderer& token = rowOf(in, 0);
    EXPECT_FALSE(readOnly(token, CUSBPacket::FieldAddress));
    EXPECT_FALSE(readOnly(token, CExrProgramBuilder::kStartTimeCell)) << "the board's token keeps its time";
    CPacketRowRenderer& ack = rowOf(in, 2);
    EXPECT_TRUE(readOnly(ack, CExrProgramBuilder::kStartTimeCell));

    // A lone user-defined packet hides its PID and Check cells.
    CUSBTransfer lone;
    lone.AppendNewSplit(CUSBSplit::TypePlain, TRUE);
    CUSBTransaction& wrapper = *lone.GetSplitAt(0)->GetTransactionAt(0);
    CPacketRowRenderer& user = rowOf(wrapper, 0);
    EXPECT_FALSE(visible(user, CUSBPacket::FieldCheck));

    // A device-emulation program locks a token's address.
    builder.SetEmulationFlag(1);
    EXPECT_TRUE(readOnly(rowOf(in, 0), CUSBPacket::FieldAddress));
}

} // namespace
