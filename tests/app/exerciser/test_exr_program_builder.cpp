// The program builder's re-derivation of packet fields, its renumbering and
// the data toggles of a program list, and the class request names.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/DataBlockList.h"
#include "app/model/ExrClassReqCodes.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramBuilder, DataCrcIsTheUsbCrc16)
{
    // CRC-16/USB of "123456789" is 0xB4C8 (the catalogue's check value).
    EXPECT_EQ(CExrProgramBuilder::CalcDataCRC("313233343536373839"), 0xB4C8);
    EXPECT_EQ(CExrProgramBuilder::CalcDataCRC("00010203"), 0x7AEF);
    EXPECT_EQ(CExrProgramBuilder::CalcDataCRC(""), 0x0000);
    EXPECT_EQ(CExrProgramBuilder::CalcDataCRC("1"), CExrProgramBuilder::CalcDataCRC("01"))
        << "an odd length takes a leading 0";
}

TEST(ProgramBuilder, TokenCrc5)
{
    // Token fields as they travel on the bus (wire CRC = second byte >> 3).
    struct Case
    {
        int pid;
        int address;
        int endpoint;
        int frame;
        int crc;
    };
    const Case cases[] = {
        {CUSBPacket::PidSetup, 0, 0, 0, 0x10 >> 3},
        {CUSBPacket::PidOut, 1, 0, 0, 0xE8 >> 3},
        {CUSBPacket::PidIn, 2, 1, 0, 0x18 >> 3},
        {CUSBPacket::PidIn, 0x3A, 10, 0, 0x3D >> 3},
        {CUSBPacket::PidSof, 0, 0, 0x710, 0x2F >> 3},
        {CUSBPacket::PidSof, 0, 0, 0x7FF, 0x47 >> 3},
    };
    CExrProgramBuilder builder;
    for (const Case& c : cases) {
        CUSBPacket packet(c.pid, TRUE);
        if (c.pid == CUSBPacket::PidSof) {
            packet.SetFieldText(CUSBPacket::FieldFrame, FormatString("%d", c.frame), 0);
        } else {
            packet.SetFieldText(CUSBPacket::FieldAddress, FormatString("%d", c.address), 0);
            packet.SetFieldText(CUSBPacket::FieldEndpoint, FormatString("%d", c.endpoint), 0);
        }
        builder.SetTokenCRC5(&packet);
        EXPECT_EQ(packet.GetFieldValue(CUSBPacket::FieldCRC5), c.crc) << c.pid << " " << c.address;
    }

    // A don't-care field leaves the CRC open.
    CUSBPacket open(CUSBPacket::PidIn, TRUE);
    open.SetFieldText(CUSBPacket::FieldAddress, "XXXXXXX", 4);
    open.SetFieldText(CUSBPacket::FieldEndpoint, "1", 0);
    builder.SetTokenCRC5(&open);
    EXPECT_EQ(open.GetFieldText(CUSBPacket::FieldCRC5, 5), CString("XXXXX"));
}

TEST(ProgramBuilder, FillDataPacket)
{
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    blocks.GetAt(0)->InsertBits("00000000000000010000001000000011", 32, 0);
    blocks.GetAt(1)->InsertBits("0000000X", 8, 0);
    CExrProgramBuilder builder;
    builder.SetDataBlockList(&blocks);

    CUSBPacket data(CUSBPacket::PidData0, TRUE);
    ASSERT_TRUE(data.SetDataText("00010203", 2));
    builder.FillDataPacket(&data);
    EXPECT_EQ(data.GetFieldValue(CUSBPacket::FieldCRC16), 0x7AEF);

    CUSBPacket fromBlock(CUSBPacket::PidData1, TRUE);
    fromBlock.GetPayload().SetDataBlock(0);
    builder.FillDataPacket(&fromBlock);
    EXPECT_EQ(fromBlock.GetFieldValue(CUSBPacket::FieldCRC16), 0x7AEF);

    CUSBPacket masked(CUSBPacket::PidData0, TRUE);
    ASSERT_TRUE(masked.SetDataText("0X", 3));
    builder.FillDataPacket(&masked);
    EXPECT_EQ(masked.GetFieldText(CUSBPacket::FieldCRC16, 3), CString("XXXX"));
    CUSBPacket maskedBlock(CUSBPacket::PidData0, TRUE);
    maskedBlock.GetPayload().SetDataBlock(1);
    builder.FillDataPacket(&maskedBlock);
    EXPECT_EQ(maskedBlock.GetFieldText(CUSBPacket::FieldCRC16, 3), CString("XXXX"));
}

TEST(ProgramBuilder, RefreshTransferDerivesThePackets)
{
    CExrProgram program;
    program.SetSpeed(0);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);

    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkIn, TRUE);
    t.SetDeviceAddress(9);
    t.SetEndpoint(4);
    CUSBSplit* events = t.AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    events->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    CUSBTransaction* idle = events->GetTransactionAt(0);
    idle->AddPacket(2, FALSE);
    idle->GetPacketAt(0)->SetHNP(TRUE);
    idle->AddPacket(6, FALSE);
    EXPECT_FALSE(builder.RefreshTransfer(nullptr));
    ASSERT_TRUE(builder.RefreshTransfer(&t));

    const CUSBTransaction* in = t.GetSplitAt(0)->GetTransactionAt(0);
    const CUSBPacket* token = in->GetPacketAt(0);
    EXPECT_EQ(token->GetSpeed(), 0);
    EXPECT_EQ(token->GetFieldValue(CUSBPacket::FieldAddress), 9);
    EXPECT_EQ(token->GetFieldValue(CUSBPacket::FieldEndpoint), 4);
    EXPECT_NE(token->GetFieldText(CUSBPacket::FieldCRC5, 5), CString("XXXXX"));
    EXPECT_TRUE(token->IsHostPacket());
    EXPECT_FALSE(in->GetPacketAt(1)->IsHostPacket()) << "the device sends IN data";
    EXPECT_TRUE(in->GetPacketAt(2)->IsHostPacket()) << "the host acknowledges it";
    // High speed: the end of packet of what the board sends.
    int count = 0;
    token->GetRawBytes(count);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(idle->GetPacketAt(0)->GetRawDuration(), 0.004) << "an HNP bus idle";
    EXPECT_DOUBLE_EQ(idle->GetPacketAt(1)->GetRawDuration(), 0.010) << "a bus reset";

    // A program that only listens (mode 0) expects no answer of its own.
    program.SetMode(0);
    CUSBTransfer listen;
    listen.SetType(CUSBTransfer::TypeBulkIn, TRUE);
    builder.RefreshTransfer(&listen);
    const CUSBTransaction* heard = listen.GetSplitAt(0)->GetTransactionAt(0);
    ASSERT_EQ(heard->GetPacketCount(), 2) << "the handshake after IN data is removed";
    EXPECT_FALSE(heard->GetPacketAt(0)->IsHostPacket());
    EXPECT_TRUE(heard->GetPacketAt(1)->IsHostPacket()) << "the device's data, seen from the device side";
}

TEST(ProgramBuilder, RenumberAndTimingCodes)
{
    CTransferList list;
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    DWORD speedCode = 0;
    builder.SetSpeedCodeTarget(&speedCode);
    list.AddNew()->SetType(CUSBTransfer::TypeBulkOut, TRUE);
    CUSBTransfer* lone = list.AddNew();
    lone->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
    list.AddNew()->SetType(CUSBTransfer::TypeSplitBulkIn, TRUE);

    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    builder.AddItem(CExrProgramBuilder::CommandRenumber, -1, -1);
    EXPECT_EQ(builder.GetRequestedLevel(), -1);
    EXPECT_EQ(list.GetAt(0)->GetName(), CString("0"));
    EXPECT_EQ(list.GetAt(1)->GetName(), CString("")) << "a lone item is no transfer";
    EXPECT_EQ(list.GetAt(2)->GetName(), CString("1"));
    EXPECT_EQ(list.GetAt(2)->GetSplitAt(0)->GetCaption(), CString("0"));
    EXPECT_EQ(list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(2)->GetName(), CString("2"));
    EXPECT_EQ(list.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->GetName(), CString("3"));

    builder.AddItem(CExrProgramBuilder::CommandLowSpeedTiming, -1, -1);
    EXPECT_EQ(speedCode, DWORD(CExrProgramBuilder::CommandLowSpeedTiming));
    builder.AddItem(12345, 3, 0);
    EXPECT_EQ(speedCode, DWORD(CExrProgramBuilder::CommandLowSpeedTiming)) << "unknown commands do nothing";
}

// The PIDs of the data packets of a list, in order.
std::vector<int> DataPids(const CTransferList& list)
{
    std::vector<int> pids;
    for (int t = 0; t < list.GetCount(); ++t)
        for (int s = 0; s < list.GetAt(t)->GetSplitCount(); ++s) {
            const CUSBTransaction* transaction = list.GetAt(t)->GetSplitAt(s)->GetTransactionAt(0);
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                const int pid = transaction->GetPacketAt(p)->GetPid();
                if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1)
                    pids.push_back(pid);
            }
        }
    return pids;
}

TEST(ProgramBuilder, DataTogglesOfTheProgram)
{
    constexpr int D0 = CUSBPacket::PidData0;
    constexpr int D1 = CUSBPacket::PidData1;
    CTransferList list;
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    CUSBTransfer* out = list.AddNew();
    out->SetType(CUSBTransfer::TypeBulkOut, TRUE);
    out->SetTransactionCount(3);
    CUSBTransfer* control = list.AddNew();
    control->SetType(CUSBTransfer::TypeControl, TRUE);
    CUSBTransfer* again = list.AddNew();
    again->SetType(CUSBTransfer::TypeBulkOut, TRUE);
    again->SetTransactionCount(2);
    for (int i = 0; i < list.GetCount(); ++i) {
        list.GetAt(i)->SetDeviceAddress(1);
        list.GetAt(i)->SetEndpoint(i == 1 ? 0 : 2);
    }
    EXPECT_EQ(DataPids(list), (std::vector<int>{D0, D0, D0, D0, D0, D0, D0}));

    // Correcting one transfer at a time, a start of -1 does nothing.
    list.m_bToggleScope = FALSE;
    builder.UpdateDataToggles(-1);
    EXPECT_EQ(DataPids(list), (std::vector<int>{D0, D0, D0, D0, D0, D0, D0}));
    // One transfer in scope.
    builder.UpdateDataToggles(0);
    EXPECT_EQ(DataPids(list), (std::vector<int>{D0, D1, D0, D0, D0, D0, D0}));
    // The whole list: the sequence of endpoint 2 goes on across the control
    // transfer, whose setup is DATA0 and whose IN status ends the request.
    list.m_bToggleScope = TRUE;
    EXPECT_EQ(list.UpdateDataToggles(-1, 0), 0) << "packets were changed";
    EXPECT_EQ(DataPids(list), (std::vector<int>{D0, D1, D0, D0, D1, D1, D0}));
    EXPECT_EQ(list.UpdateDataToggles(-1, 0), 1) << "nothing left to change";
    EXPECT_EQ(list.UpdateDataToggles(-1, 1), 0) << "sequences based on DATA1";
    EXPECT_EQ(DataPids(list), (std::vector<int>{D1, D0, D1, D0, D1, D0, D1}));

    CTracePosition where;
    list.GetAt(2)->GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(1)->SetFieldText(CUSBPacket::FieldPid, "3", 0);
    EXPECT_EQ(list.ProcessDataToggles(&where, FALSE, 1, -1), 0);
    EXPECT_EQ(where.GetTransferIndex(), 2);
    EXPECT_EQ(where.GetSplitIndex(), 1);
    EXPECT_EQ(where.GetPacketIndex(), 1);
}

TEST(ClassRequests, NamesByTypeAndCode)
{
    CExrClassReqCodes hub;
    EXPECT_EQ(hub.GetId(), -1);
    hub.AddRequest("Clear Hub Feature", "2001000000000000");
    hub.AddRequest("Get Hub Status", "a000000000000400");
    hub.AddRequest("Clear Port Feature", "2301000001000000");
    EXPECT_EQ(hub.GetRequestCount(), 3);
    EXPECT_EQ(hub.GetRequestName(0x2301), CString("Clear Port Feature"));
    EXPECT_EQ(hub.GetRequestName(0xA000), CString("Get Hub Status"));
    EXPECT_EQ(hub.GetRequestName(0x2303), CString(""));
    CString name, setup;
    EXPECT_FALSE(hub.GetRequest(3, name, setup));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(hub.GetRequest(1, name, setup));
    EXPECT_EQ(setup, CString("a000000000000400"));
    hub.Clear();
    EXPECT_EQ(hub.GetRequestCount(), 0);
    EXPECT_EQ(hub.GetRequestNameAt(0), CString(""));
}

} // namespace
