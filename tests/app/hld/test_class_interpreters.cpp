// The interpreters of the hub and communication class decoders over a small
// trace: which interpreter an item gets, the captions of class requests and
// notifications, the decoded packets, and the payload of a transfer.
#include "app/hld/ClassInterpreters.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/HLDInterpreterList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "common/ProtocolPacket.h"

#include "support/TransferFixtures.h"
#include "HLDTestTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::AppendPlain;
using testsupport::ByteVector;
using namespace hldtest;

const ByteVector kSetLineCoding = {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00};
const ByteVector kLineCoding9600 = {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08};
const ByteVector kGetPortStatus = {0xA3, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00};
const ByteVector kSerialState = {0xA1, 0x20, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00};

// Device 3: a hub; device 4: a communication device whose endpoint 0 is
// assigned to the class requests and, after them, to the notifications,
// which also have interrupt endpoint 2 IN.
class ClassInterpreters : public testing::Test
{
protected:
    void SetUp() override
    {
        Assign(m_set, 3, 2, {0}, {0});
        Assign(m_set, 4, 5, {0}, {0});
        Assign(m_set, 4, 6, {0, 2}, {0, 1});
        m_list.SetTrace(&m_trace);
        m_list.SetAssignments(&m_set);

        m_trace.Add(Control(3, kGetPortStatus, {0x03, 0x01, 0x00, 0x00}));                  // 0: splits 0-2
        m_trace.Add(Control(4, kSetLineCoding, {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08}));  // 1: splits 3-5
        m_trace.Add(Lone(4, 2, CUSBTransaction::TypeAsyncIn, kSerialState));                 // 2: split 6
        auto ping = Lone(4, 2, CUSBTransaction::TypePing);
        m_trace.Add(std::move(ping));                                                        // 3: split 7
        m_trace.Add(Control(9, kSetLineCoding, kLineCoding9600));                            // 4
        m_trace.Add(Control(4, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}));          // 5: standard
        m_trace.Add(Lone(4, 2, CUSBTransaction::TypeAsyncOut, {0x01}));                      // 6: OUT
    }

    const char* Protocol(CHLDInterpreter* interpreter) const
    {
        return interpreter ? ProtocolTableName(interpreter->GetProtocolEntry()->GetProtocolType()) : "none";
    }

    // The caption the transfer gets from its interpreter; "-" when none.
    std::string Caption(int transfer)
    {
        CHLDInterpreter* interpreter = m_list.FindInterpreter(TransferAt(transfer), 15);
        if (!interpreter)
            return "-";
        interpreter->Interpret(TransferAt(transfer));
        CHLDTransferInfo* info = interpreter->FindItem(TransferAt(transfer));
        return info ? info->GetCommand().c_str() : "-";
    }

    CPageTrace m_trace;
    CHLDAssginProtocolsData m_set;
    CHLDInterpreterList m_list;
};

TEST_F(ClassInterpreters, OnlyTheTableDecodersWithAnInterpreterCreateOne)
{
    EXPECT_EQ(m_list.GetCount(), 3);
    // Every type of the table and scripts (-1) have an interpreter; types
    // outside the table never have one. The four Bluetooth HCI types share
    // one class.
    struct Case
    {
        int type;
        bool created;
    };
    const Case cases[] = {{-1, true},  {0, true},   {1, true},   {3, true},  {4, true},  {7, true},
                          {8, true},   {9, true},   {10, true},  {11, true}, {12, true}, {13, true},
                          {14, true},  {15, false}, {-2, false}};
    for (const Case& c : cases) {
        CHLDAssginProtocolsData later;
        Assign(later, 1, c.type, {1}, {0});
        CHLDInterpreterList list;
        list.SetAssignments(&later);
        EXPECT_EQ(list.GetCount(), c.created ? 1 : 0) << c.type;
    }
    // Rebuilding makes the same interpreters afresh, captions dropped.
    EXPECT_NE(Caption(1), "-");
    m_list.Rebuild();
    ASSERT_EQ(m_list.GetCount(), 3);
    EXPECT_EQ(m_list.GetAt(1)->GetItemCount(), 0);
}

TEST_F(ClassInterpreters, FindInterpreterByItemLevelDeviceAndEndpoint)
{
    struct Case
    {
        CTracePosition position;
        int level;
        const char* protocol;
    };
    const Case cases[] = {
        {TransferAt(0), 15, "Hub Class"},
        {SplitAt(0), 7, "none"},  // class requests decode transfers only
        {TransactionAt(0), 3, "none"},
        {TransferAt(1), 15, "Communication Class"},
        // Endpoint 0 of device 4 is also a notification endpoint, but the
        // first interpreter of the device decides.
        {SplitAt(3), 7, "none"},
        {TransferAt(2), 15, "Communication Notification"},
        {SplitAt(6), 7, "Communication Notification"},
        {TransactionAt(6), 3, "Communication Notification"},
        {TransferAt(3), 15, "none"},  // the first transaction is a PING
        {TransferAt(4), 15, "none"},  // another device
        {TransferAt(7), 15, "none"},  // no such transfer
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Protocol(m_list.FindInterpreter(c.position, c.level)), c.protocol)
            << c.position.GetLevelMask() << " " << c.position.GetTransferIndex() << " " << c.position.GetSplitIndex();

    CHLDAssginProtocolsData empty;
    CHLDInterpreterList none;
    none.SetTrace(&m_trace);
    none.SetAssignments(&empty);
    EXPECT_EQ(none.FindInterpreter(TransferAt(0), 15), nullptr);
}

TEST_F(ClassInterpreters, CaptionsOfClassRequestsAndNotifications)
{
    EXPECT_EQ(Caption(0), "GET_STATUS");
    EXPECT_EQ(Caption(1), "SET_LINE_CODING");
    EXPECT_EQ(Caption(2), "SERIAL_STATE");
    EXPECT_EQ(Caption(5), "-") << "a standard request is no class request";

    // The notification interpreter takes only IN data of a plain
    // transaction on its endpoint.
    CHLDInterpreter* notifications = m_list.GetAt(2);
    notifications->Interpret(TransferAt(6));
    notifications->Interpret(TransferAt(1));
    EXPECT_EQ(notifications->FindItem(TransferAt(6)), nullptr);
    EXPECT_EQ(notifications->FindItem(TransferAt(1)), nullptr);
    // The class interpreter leaves transfers of other devices alone, also
    // when asked directly.
    CHLDInterpreter* cdc = m_list.GetAt(1);
    cdc->Interpret(TransferAt(4));
    EXPECT_EQ(cdc->FindItem(TransferAt(4)), nullptr);
    // A split of a captioned transfer finds the transfer's caption.
    ASSERT_NE(cdc->FindItem(SplitAt(4)), nullptr);
    EXPECT_EQ(cdc->FindItem(SplitAt(4))->GetCommand(), "SET_LINE_CODING");
}

TEST_F(ClassInterpreters, DecodedPacketsOfATransfer)
{
    CObArray packets;
    m_list.GetAt(1)->InterpretToPackets(TransferAt(1), nullptr, &packets);
    ASSERT_EQ(packets.GetSize(), 1);
    auto* cdc = dynamic_cast<CReqRespProtocolPacket*>(packets[0]);
    ASSERT_NE(cdc, nullptr);
    EXPECT_EQ(cdc->GetRequestName(), "SetLineCoding");
    EXPECT_EQ(BriefFieldText(*cdc, 25003), "SET_LINE_CODING");
    // The data stage came with the setup bytes: the line coding is decoded.
    EXPECT_GT(cdc->GetNumberOfResponseFields(), 0);

    // The array is emptied first; a notification's packet holds its data.
    m_list.GetAt(2)->InterpretToPackets(TransferAt(2), nullptr, &packets);
    ASSERT_EQ(packets.GetSize(), 1);
    auto* notification = dynamic_cast<CReqRespProtocolPacket*>(packets[0]);
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(BriefFieldText(*notification, 27503), "SERIAL_STATE");
    m_list.GetAt(2)->InterpretToPackets(TransferAt(6), nullptr, &packets);
    EXPECT_EQ(packets.GetSize(), 0);
}

TEST_F(ClassInterpreters, TransfersDecodeThroughTheirInterpreter)
{
    CUSBTransfer* transfer = m_trace.GetHLDTransfer(0, 1);
    transfer->DecodeHighLevel(m_list.FindInterpreter(TransferAt(1), 15), TransferAt(1), TRUE);
    ASSERT_NE(transfer->GetDecodingResult(), nullptr);
    EXPECT_EQ(transfer->GetDecodingResult()->GetProtocolText(), "Communication Class");
    EXPECT_EQ(transfer->GetDecodingResult()->GetShortCommandName(), "SET_LINE_CODING");
    EXPECT_EQ(transfer->GetDecodedItems().GetSize(), 1);
    // Without an interpreter the decoding goes.
    transfer->DecodeHighLevel(nullptr, TransferAt(1), TRUE);
    EXPECT_EQ(transfer->GetDecodingResult(), nullptr);
}

TEST(HLDInterpreterBytes, ReadBigEndianAndCopyBytes)
{
    CByteArray usbc;
    for (char c : std::string("USBC"))
        usbc.Add(static_cast<BYTE>(c));
    struct Case
    {
        UINT first;
        UINT last;
        ULONGLONG value;
        int failed;
    };
    const Case cases[] = {
        {0, 3, 0x55534243ULL, 0}, {1, 2, 0x5342, 0}, {3, 3, 0x43, 0}, {0, 4, 0, 1}, {2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        int failed = -1;
        EXPECT_EQ(CHLDInterpreter::ReadBigEndian(usbc, c.first, c.last, &failed), c.value) << c.first << c.last;
        EXPECT_EQ(failed, c.failed) << c.first << c.last;
    }
    CByteArray target;
    target.Add(0xEE);
    CHLDInterpreter::CopyBytes(usbc, target, 1, 2);
    ASSERT_EQ(target.GetSize(), 2);
    EXPECT_EQ(target[0], 'S');
    EXPECT_EQ(target[1], 'B');
    CHLDInterpreter::CopyBytes(usbc, target, 2, 9);
    EXPECT_EQ(target.GetSize(), 0);
}

TEST(TransferPayload, AcknowledgedDataAndTheDataStage)
{
    auto transfer = Control(4, kSetLineCoding, kLineCoding9600);
    // A second data transaction answered NAK adds nothing.
    CUSBSplit* refused = AppendPlain(*transfer, CUSBTransaction::TypeAsyncOut, {0xAA, 0xBB}, CUSBPacket::SpeedFull);
    CUSBTransaction* t = refused->GetTransactionAt(0);
    t->GetPacketAt(t->GetPacketCount() - 1)->SetPid(CUSBPacket::PidNak);

    CByteArray bytes;
    transfer->GetPayload(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 15);
    EXPECT_EQ(bytes[8], 0x80);
    transfer->GetPayload(bytes, TRUE);
    EXPECT_EQ(bytes.GetSize(), 17);
    transfer->GetDataStagePayload(bytes);
    ASSERT_EQ(bytes.GetSize(), 7);
    EXPECT_EQ(bytes[6], 0x08);

    auto lone = Lone(4, 2, CUSBTransaction::TypeAsyncIn, kSerialState);
    lone->GetDataStagePayload(bytes);
    EXPECT_EQ(bytes.GetSize(), 0) << "not a control transfer";
    lone->GetPayload(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), static_cast<INT_PTR>(kSerialState.size()));
}

} // namespace
