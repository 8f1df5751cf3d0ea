// The transaction: default packets by type, names, values taken from the
// packets, copying, high-level decoding, the archive record of every
// version (expected bytes built field by field from the record layout), the
// clipboard record, and ownership of pooled packets.
#include "app/model/USBTransaction.h"

#include "app/hld/UDDHLDInterpreter.h"
#include "app/model/DataBlockList.h"
#include "app/model/DataPattern.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/render/TransactionRowRenderer.h"
#include "asl/UDDInterpreterEngine.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::ShortString;
using testsupport::Le32;
using P = CUSBPacket::Pid;


// The braces make a one-element list, so U8(5) is a single byte of value 5 and not five zero
// bytes.
Bytes U8(BYTE v)
{
    return {v};
}

// Lists the PIDs in packet order, so one comparison checks both the count and the sequence. A bus
// event that is not a packet shows up as -1.
std::vector<int> Pids(const CUSBTransaction& t)
{
    std::vector<int> pids;
    for (int i = 0; i < t.GetPacketCount(); ++i)
        pids.push_back(t.GetPacketAt(i)->GetPid());
    return pids;
}

// A transaction of the given packets, each starting at a time in
// nanoseconds.
std::unique_ptr<CUSBTransaction> Make(int type, std::initializer_list<std::pair<int, double>> packets,
                                      int speed = CUSBPacket::SpeedHigh)
{
    // FALSE leaves out the default packets of the type, so the transaction holds exactly the
    // packets listed by the caller, even where these do not match the type.
    auto t = std::make_unique<CUSBTransaction>(type, FALSE);
    for (const auto& [pid, ns] : packets) {
        t->AddPacket(pid, TRUE);
        CUSBPacket* p = t->GetPacketAt(t->GetPacketCount() - 1);
        // Packet times are kept in seconds: a caller's 1000 becomes 1e-6.
        p->SetTime(ns * 1e-9);
        // The speed matters beyond timing, because it decides whether PidPre is read as a preamble
        // or as the ERR handshake. Tests with preambles therefore pass SpeedFull instead of
        // relying on the default.
        p->SetSpeed(speed);
    }
    return t;
}

// --- construction and default packets -----------------------------------------------

TEST(Transaction, NewTransactionIsAnEmptyWrapper)
{
    // With no packets there is nothing to take a speed, port or start time from, so those getters
    // answer -1. The last stored end time differs and starts at 0.0, and SetSpeed reports FALSE
    // because no packet can receive the value.
    CUSBTransaction t;
    EXPECT_EQ(t.GetType(), CUSBTransaction::TypeSingle);
    EXPECT_EQ(t.GetPacketCount(), 0);
    EXPECT_EQ(t.GetStateWord(), 0x320u);
    EXPECT_EQ(t.GetVersion(), 4);
    EXPECT_TRUE(t.GetOptionFlag());
    EXPECT_EQ(t.GetSpeed(), -1);
    EXPECT_EQ(t.GetPort(), -1);
    EXPECT_EQ(t.GetStartTime(), -1.0);
    EXPECT_EQ(t.GetLastStoredEndTime(), 0.0);
    EXPECT_EQ(t.GetHandshakePid(), 0);
    EXPECT_FALSE(t.SetSpeed(1));
}

TEST(Transaction, SetTypeBuildsTheDefaultPackets)
{
    struct Case
    {
        int type;
        std::vector<int> pids;
    };
    // In the preamble types 21 to 23 a PRE stands before each packet the host sends. For IN the
    // data comes from the device, so the second PRE precedes ACK; for OUT and SETUP it precedes
    // DATA0, and the device's ACK has none. Codes with an empty list must build nothing rather
    // than fail, and this includes 40, which lies beyond the listed range.
    const Case cases[] = {
        {0, {P::PidIn, P::PidData0, P::PidAck}},
        {1, {P::PidOut, P::PidData0, P::PidAck}},
        {2, {P::PidIn, P::PidData0}},
        {3, {P::PidOut, P::PidData0}},
        {4, {P::PidSetup, P::PidData0, P::PidAck}},
        {5, {P::PidPing, P::PidAck}},
        {6, {P::PidSplit, P::PidIn, P::PidAck}},
        {7, {P::PidSplit, P::PidOut, P::PidData0, P::PidAck}},
        {8, {P::PidSplit, P::PidIn}},
        {9, {P::PidSplit, P::PidOut, P::PidData0}},
        {10, {P::PidSplit, P::PidIn}},
        {11, {P::PidSplit, P::PidOut, P::PidData0}},
        {12, {P::PidSplit, P::PidSetup, P::PidData0, P::PidAck}},
        {13, {P::PidSplit, P::PidIn, P::PidData0}},
        {14, {P::PidSplit, P::PidOut, P::PidAck}},
        {15, {P::PidSplit, P::PidIn, P::PidData0}},
        {16, {}},
        {17, {P::PidSplit, P::PidIn, P::PidData0}},
        {18, {P::PidSplit, P::PidOut, P::PidAck}},
        {19, {P::PidSplit, P::PidSetup, P::PidAck}},
        {20, {P::PidUserDefined}},
        {21, {P::PidPre, P::PidIn, P::PidData0, P::PidPre, P::PidAck}},
        {22, {P::PidPre, P::PidOut, P::PidPre, P::PidData0, P::PidAck}},
        {23, {P::PidPre, P::PidSetup, P::PidPre, P::PidData0, P::PidAck}},
        {24, {P::PidSplit, P::PidIn, P::PidAck}},
        {25, {P::PidSplit, P::PidIn, P::PidData0}},
        {26, {P::PidSplit, P::PidOut, P::PidData0, P::PidAck}},
        {27, {P::PidSplit, P::PidOut, P::PidAck}},
        {28, {}},
        {29, {}},
        {31, {}},
        {40, {}},
    };
    for (const Case& c : cases) {
        CUSBTransaction t(c.type, TRUE);
        EXPECT_EQ(Pids(t), c.pids) << "type " << c.type;
        for (int i = 0; i < t.GetPacketCount(); ++i)
            EXPECT_TRUE(t.GetPacketAt(i)->IsPacket()) << "type " << c.type;
    }
}

TEST(Transaction, SplitPacketsCarryTheirStartCompleteAndEndpointTypeFields)
{
    struct Case
    {
        int type;
        int sc, et, s, e;
    };
    // S and E keep the packet defaults (don't care, shown as -1 by no
    // field) except for the isochronous OUT start split.
    const Case cases[] = {{6, 0, 2, -1, -1}, {9, 0, 1, 1, 1}, {13, 1, 2, -1, -1}, {19, 1, 0, -1, -1}, {27, 1, 0, -1, -1}};
    // SC tells a start split (0) from a complete split (1), and ET holds the endpoint type. The
    // row {9, 0, 1, 1, 1} is thus an isochronous start split, and it is the one row that expects S
    // and E to be set.
    for (const Case& c : cases) {
        CUSBTransaction t(c.type, TRUE);
        const CUSBPacket* split = t.GetPacketAt(0);
        ASSERT_EQ(split->GetPid(), P::PidSplit);
        EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldSC, 4), c.sc ? "1" : "0") << c.type;
        EXPECT_EQ(split->GetFieldValue(CUSBPacket::FieldET), c.et) << c.type;
        if (c.s >= 0) {
            EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldS, 4), "1");
            EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldE, 4), "1");
        } else {
            // A negative s in the table selects this branch, where text format 4 prints a
            // don't-care bit as X instead of a digit.
            EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldS, 4), "X") << c.type;
        }
    }
}

TEST(Transaction, DefaultPacketsAreSpacedInTime)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncOut, TRUE);
    const CUSBPacket* out = t.GetPacketAt(0);
    const CUSBPacket* data = t.GetPacketAt(1);
    const CUSBPacket* ack = t.GetPacketAt(2);
    // The token is followed by its own bus time plus a gap of 5 microseconds, while the handshake
    // starts right after the data's bus time. The tolerance of 1e-12 s only absorbs floating-point
    // rounding.
    EXPECT_NEAR(data->GetTime(), out->GetTime() + out->GetBusTime() + 5e-6, 1e-12);
    EXPECT_NEAR(ack->GetTime(), data->GetTime() + data->GetBusTime(), 1e-12);
}

TEST(Transaction, TypeNamesDirectionsAndTokenKinds)
{
    CString name;
    CUSBTransaction(CUSBTransaction::TypeAsyncInPre, FALSE).GetTypeName(name);
    EXPECT_EQ(name, "Async IN with Preamble");
    // The string still holds the name from the call before, so the empty result shows that a type
    // without a name overwrites the caller's string instead of leaving it alone.
    CUSBTransaction().GetTypeName(name);
    EXPECT_EQ(name, "");
    CUSBTransaction(77, FALSE).GetTypeName(name);
    EXPECT_EQ(name, "");

    // Lists show the names in their own order, the lone-packet type last.
    ASSERT_EQ(CUSBTransaction::GetTypeListCount(), 32);
    // A list index is not a type code. Index 8 holds TypePing, for example, whose code is 5 in the
    // archive record. Code that works from a list row has to go through GetTypeListCode.
    EXPECT_STREQ(CUSBTransaction::GetTypeListName(5), "Async IN with Preamble");
    EXPECT_EQ(CUSBTransaction::GetTypeListCode(8), CUSBTransaction::TypePing);
    EXPECT_EQ(CUSBTransaction::GetTypeListCode(27), CUSBTransaction::TypeSofs);
    EXPECT_EQ(CUSBTransaction::GetTypeListCode(31), CUSBTransaction::TypeSingle);
    EXPECT_STREQ(CUSBTransaction::GetTypeListName(31), "");

    // PING asks whether an OUT endpoint has room, so it counts as OUT traffic although it carries
    // no data.
    EXPECT_EQ(TransactionTypeDirection(CUSBTransaction::TypePing), CUSBTransaction::DirectionOut);
    EXPECT_EQ(TransactionTypeTokenKind(CUSBTransaction::TypePing), CUSBTransaction::TokenOut);
    EXPECT_EQ(TransactionTypeTokenKind(CUSBTransaction::TypeSetupCSplit), CUSBTransaction::TokenSetup);
    EXPECT_EQ(TransactionTypeDirection(CUSBTransaction::TypeControlInCSplit), CUSBTransaction::DirectionIn);
    EXPECT_EQ(TransactionTypeTokenKind(CUSBTransaction::TypeSingle), CUSBTransaction::TokenNone);

    // Bits above the PID are ignored: 0x102 is looked up as 2, the ACK PID. PidPre is named as an
    // error here because, in the handshake position, that PID value means ERR.
    EXPECT_STREQ(HandshakePidName(0x102), "Acknowledged");
    EXPECT_STREQ(HandshakePidName(P::PidPre), "Error");
    EXPECT_STREQ(HandshakePidName(P::PidNoResponse), "No Handshake");
}

// --- packets and values ------------------------------------------------------------------

TEST(Transaction, PacketListEditing)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    CUSBPacket reset(6, FALSE);
    // The list holds three packets, so index 4 would leave a hole and is refused. Index 3, equal
    // to the count, is accepted below and appends.
    EXPECT_FALSE(t.SetPacketAt(4, &reset));
    EXPECT_FALSE(t.SetPacketAt(0, nullptr));
    EXPECT_TRUE(t.SetPacketAt(3, &reset));
    EXPECT_FALSE(t.GetPacketAt(3)->IsPacket());
    // The appended reset is a bus event, so the list has four entries but only three real packets.
    EXPECT_EQ(t.GetRealPacketCount(), 3);

    EXPECT_FALSE(t.InsertPacketAt(-1, P::PidNak, TRUE));
    EXPECT_TRUE(t.InsertPacketCopyAt(1, &reset));
    EXPECT_EQ(t.GetPacketAt(1)->GetEventCode(), 6);
    EXPECT_TRUE(t.RemovePacketAt(1));
    EXPECT_FALSE(t.RemovePacketAt(4));
    // Inserting and then removing the copy at index 1 restores the earlier order. The trailing -1
    // is the reset event, which has no PID.
    EXPECT_EQ(Pids(t), (std::vector<int>{P::PidIn, P::PidData0, P::PidAck, -1}));
    EXPECT_EQ(t.GetPacketAt(-1), nullptr);
    EXPECT_EQ(t.GetPacketAt(4), nullptr);
}

TEST(Transaction, FindsPacketsByPidRoleAndField)
{
    auto t = Make(CUSBTransaction::TypeSetupSSplit, {{P::PidSplit, 0}, {P::PidSetup, 1}, {P::PidData0, 2}, {P::PidAck, 3}});
    t->GetPacketAt(3)->SetHostPacket(FALSE);
    t->GetPacketAt(2)->SetHostPacket(FALSE);
    // The roles are 0 for the token, 1 for data, 2 for the handshake and 3 for the split. A role
    // is found by the kind of packet and not by its position, so the split at index 0 answers to
    // role 3.
    EXPECT_EQ(t->FindPacketByRole(0), 1);
    EXPECT_EQ(t->FindPacketByRole(1), 2);
    EXPECT_EQ(t->FindPacketByRole(2), 3);
    EXPECT_EQ(t->FindPacketByRole(3), 0);
    EXPECT_EQ(t->FindPacketByRole(4), -1);
    EXPECT_EQ(t->FindPid(P::PidSetup, TRUE), -1);
    EXPECT_EQ(t->FindPid(P::PidAck, TRUE), 3);
    EXPECT_EQ(t->FindPacketWithField(CUSBPacket::FieldAddress), 1);
    EXPECT_EQ(t->FindPacketWithField(CUSBPacket::FieldHubAddress), 0);

    // A lone-packet wrapper does not take part in the field search. Even the PID field gives -1
    // although there is a packet in the list.
    CUSBTransaction single(CUSBTransaction::TypeSingle, TRUE);
    EXPECT_EQ(single.FindPacketWithField(CUSBPacket::FieldPid), -1);

    // A USB device address has seven bits, so 0x105 is stored as 5. The setters write to the
    // packet that has the field, here SETUP at index 1, and the values are then read back through
    // the transaction. No packet here has a frame number, hence the -1 at the end.
    t->SetDeviceAddress(0x105);
    t->SetEndpoint(3);
    EXPECT_EQ(t->GetFieldValue(CUSBPacket::FieldAddress), 5);
    EXPECT_EQ(t->GetFieldValue(CUSBPacket::FieldEndpoint), 3);
    EXPECT_EQ(t->GetFieldValue(CUSBPacket::FieldFrame), -1);
}

TEST(Transaction, HandshakeAndSpeed)
{
    // One packet: no handshake.
    EXPECT_EQ(Make(0, {{P::PidAck, 0}})->GetHandshakePid(), 0);

    // Low-speed traffic behind preambles: the PREs are not handshakes.
    auto pre = Make(CUSBTransaction::TypeAsyncInPre,
                    {{P::PidPre, 0}, {P::PidIn, 1}, {P::PidData0, 2}, {P::PidPre, 3}, {P::PidAck, 4}},
                    CUSBPacket::SpeedFull);
    // Only the IN is made low speed; the PRE before it stays at full speed. The transaction must
    // pass over the PRE and take its speed from the IN, or the result would be SpeedFull.
    pre->GetPacketAt(1)->SetSpeed(CUSBPacket::SpeedLow);
    EXPECT_EQ(pre->GetSpeed(), CUSBPacket::SpeedLow);
    EXPECT_EQ(pre->GetHandshakePid(), P::PidAck);
    EXPECT_EQ(pre->GetHandshakePacket(), pre->GetPacketAt(4));

    // At high speed PID 12 is the ERR handshake.
    auto err = Make(0, {{P::PidIn, 0}, {P::PidPre, 1}});
    // Make's default of SpeedHigh is what turns this PID into a handshake. The same two packets at
    // full speed would end in a preamble.
    EXPECT_EQ(err->GetHandshakePid(), P::PidPre);

    // The no-response mark counts as a handshake PID, not as a packet.
    auto silent = Make(0, {{P::PidIn, 0}});
    silent->AddPacket(P::PidNoResponse, TRUE);
    EXPECT_EQ(silent->GetHandshakePid(), P::PidNoResponse);
    EXPECT_EQ(silent->GetHandshakePacket(), nullptr);

    // A lone PRE names no speed.
    EXPECT_EQ(Make(0, {{P::PidPre, 0}})->GetSpeed(), -1);
}

TEST(Transaction, SuccessByType)
{
    struct Case
    {
        int type;
        // An initializer_list does not own its elements. The nested braces in the table give the
        // backing arrays the lifetime of the table, and that works because Case is a plain
        // aggregate. With a constructor that copied the list into this member, the arrays would be
        // gone before the loop runs.
        std::initializer_list<std::pair<int, double>> packets;
        BOOL successful;
    };
    // A type that needs a handshake fails on NAK, while type 2, whose default packets have none,
    // succeeds with the IN alone. Type 13 needs data from the complete split, so NYET in its place
    // means failure. With no packets the type decides by itself: 20 succeeds, 16 and 29 do not.
    const Case cases[] = {
        {0, {{P::PidIn, 0}, {P::PidData0, 1}, {P::PidAck, 2}}, TRUE},
        {0, {{P::PidIn, 0}, {P::PidNak, 1}}, FALSE},
        {22, {{P::PidPre, 0}, {P::PidOut, 1}, {P::PidPre, 2}, {P::PidData0, 3}, {P::PidAck, 4}}, TRUE},
        {2, {{P::PidIn, 0}}, TRUE},
        {20, {}, TRUE},
        {13, {{P::PidSplit, 0}, {P::PidIn, 1}, {P::PidData0, 2}}, TRUE},
        {13, {{P::PidSplit, 0}, {P::PidIn, 1}, {P::PidNyet, 2}}, FALSE},
        {16, {}, FALSE},
        {29, {}, FALSE},
    };
    // At full speed, where a PRE is a preamble and not the ERR handshake.
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type, c.packets, CUSBPacket::SpeedFull)->IsSuccessful(), c.successful) << "type " << c.type;
}

TEST(Transaction, TimesGapsAndByteCounts)
{
    auto t = Make(CUSBTransaction::TypeAsyncOut, {{P::PidOut, 1000}, {P::PidData0, 1500}, {P::PidAck, 3000}});
    const BYTE payload[] = {1, 2, 3, 4};
    t->GetPacketAt(1)->GetPayload().SetBytes(payload, 4);
    EXPECT_DOUBLE_EQ(t->GetStartTime(), 1e-6);
    // The gap is measured from start to start: 1500 - 1000 = 500 ns, with the first packet's own
    // duration not taken off. An index outside the list gives -1.0.
    EXPECT_NEAR(t->GetPacketGap(0, 1), 500e-9, 1e-15);
    EXPECT_EQ(t->GetPacketGap(0, 3), -1.0);
    EXPECT_EQ(t->GetPacketGap(-1, 0), -1.0);
    // The end is the start of the last packet plus its duration, so a transaction ends later than
    // its last time stamp.
    EXPECT_NEAR(t->GetEndTime(), 3e-6 + t->GetPacketAt(2)->GetDuration(), 1e-15);
    // The token has 3 bytes (PID, then address, endpoint and CRC5), the data packet 1 + 4 + 2 = 7
    // (PID, payload, CRC16) and the ACK only its PID. GetDataLength below counts the payload
    // alone.
    EXPECT_EQ(t->GetByteCount(), 3 + 7 + 1);
    EXPECT_EQ(t->GetDataLength(), 4);

    CString text;
    // The start is 1e-6 s. Unit 2 prints it in microseconds as 1.000 and unit 3 in nanoseconds as
    // 1000.000.
    t->GetStartTimeText(text, 2);
    EXPECT_EQ(text, "1.000");
    t->GetStartTimeText(text, 3);
    EXPECT_EQ(text, "1000.000");
}

TEST(Transaction, DataFromADataBlockReference)
{
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    // The first character is the highest bit of the first byte, so the sixteen digits split into
    // 00000001 and 11111111, which are the 0x01 and 0xFF expected below.
    blocks.GetAt(1)->InsertBits("0000000111111111", 16, 0);

    auto t = Make(CUSBTransaction::TypeAsyncOut, {{P::PidOut, 0}, {P::PidData1, 10}});
    CUSBPacket* data = t->GetPacketAt(1);
    data->SetDataBlockList(&blocks);
    data->GetPayload().SetDataBlock(1);

    int length = 0;
    const BYTE* bytes = t->GetData(length);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xFF);
    // Reading the bytes must not turn the reference into a copy. The payload still points to block
    // 1 afterwards, so a later change to the shared block would keep reaching it.
    EXPECT_TRUE(data->GetPayload().UsesDataBlock());
    EXPECT_EQ(data->GetPayload().GetDataBlockIndex(), 1);

    CByteArray array;
    t->GetDataBytes(array);
    EXPECT_EQ(array.GetSize(), 2);

    int index = 0;
    // The pattern returned is the payload of the packet itself and not a copy. The second argument
    // receives the index of the block it refers to.
    EXPECT_EQ(t->GetDataPattern(length, index), &data->GetPayload());
    EXPECT_EQ(index, 1);

    // Without any collection to take the block from there is no data.
    data->SetDataBlockList(nullptr);
    EXPECT_EQ(t->GetData(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Make(0, {{P::PidIn, 0}})->GetData(length), nullptr);
}

TEST(Transaction, RunCaptionsSpansAndFrameRanges)
{
    // A suspend, disconnect, connect run: its caption names the first and
    // last events and is no number.
    CUSBTransaction run(CUSBTransaction::TypeKeepAlives, FALSE);
    run.AddPacket(15, FALSE);
    run.AddPacket(11, FALSE);
    run.AddPacket(20, FALSE);
    // Only the first and last events get times, because the span runs between these two: 1.002 s -
    // 1.0 s = 2 ms, printed as 2.000 in unit 1.
    run.GetPacketAt(0)->SetTime(1.0);
    run.GetPacketAt(2)->SetTime(1.002);
    run.SetCaption("12");
    CString text;
    run.GetCaption(text);
    EXPECT_EQ(text, "Suspend -> Connect_A");
    EXPECT_EQ(run.GetCaptionNumber(), -1);

    run.GetSpanText(text);
    EXPECT_EQ(text, "2.000");
    EXPECT_EQ(run.GetSpanUnit(), 1);
    // Mode 1 shows the same span in bit times, which is why a speed is set before the text is
    // read. At full speed a bit counts as 83 ns, and 2,000,000 / 83 = 24096.39. An exact 12 MHz
    // period would give 24000.00, so the rounding is part of the expected text.
    run.SetSpanDisplayMode(1);
    run.GetPacketAt(0)->SetSpeed(CUSBPacket::SpeedFull);
    run.GetSpanText(text);
    EXPECT_EQ(text, "24096.39");

    CUSBTransaction numbered(CUSBTransaction::TypeAsyncIn, TRUE);
    numbered.SetCaption("37");
    EXPECT_EQ(numbered.GetCaptionNumber(), 37);
    numbered.GetSpanText(text);
    EXPECT_EQ(text, "");
    // An empty caption is no number and must give -1, not the 0 that a plain text conversion would
    // return.
    numbered.SetCaption("");
    EXPECT_EQ(numbered.GetCaptionNumber(), -1);

    // A run of SOFs shows its frame range.
    auto sofs = Make(CUSBTransaction::TypeSofs, {{P::PidSof, 0}, {P::PidSof, 125000}, {P::PidSof, 250000}});
    // Only the first and last SOF get a frame number. The middle one keeps its default, as the
    // range is made from the two ends.
    sofs->GetPacketAt(0)->SetFieldText(CUSBPacket::FieldFrame, "100", 0);
    sofs->GetPacketAt(2)->SetFieldText(CUSBPacket::FieldFrame, "102", 0);
    // Field 0 asks the run for its range, while asking for the frame field itself gives an empty
    // text. The string holds the range before the second call, so that call has to clear it.
    sofs->GetFieldText(text, 0, 0);
    EXPECT_EQ(text, "100 -> 102");
    sofs->GetFieldText(text, CUSBPacket::FieldFrame, 0);
    EXPECT_EQ(text, "");
}

TEST(Transaction, MarksSelectionLoopsAndTrigger)
{
    CUSBTransaction single(CUSBTransaction::TypeSingle, TRUE);
    // A lone-packet transaction and its packet share one selection state. Selecting the wrapper
    // marks the packet, and deselecting the packet deselects the wrapper.
    single.SetSelected(TRUE);
    EXPECT_TRUE(single.GetPacketAt(0)->IsSelected());
    single.GetPacketAt(0)->SetSelected(FALSE);
    EXPECT_FALSE(single.IsSelected());

    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    EXPECT_FALSE(t.HasLoopEnd());
    // The loop marks are kept on the packets: the start goes to the first one and the end to the
    // last, which is index 2 of the three default packets.
    t.SetLoopStart(TRUE);
    t.SetLoopEnd(TRUE);
    EXPECT_TRUE(t.GetPacketAt(0)->IsLoopStart());
    EXPECT_TRUE(t.GetPacketAt(2)->IsLoopEnd());
    EXPECT_TRUE(t.HasLoopStart());
    EXPECT_TRUE(t.HasOptionFlag());
    EXPECT_FALSE(CUSBTransaction(CUSBTransaction::TypeIsoIn, FALSE).HasOptionFlag());

    // The trigger's index counts the visible packets only.
    CTracePosition position;
    // A search without a result also leaves -1 as the packet index, so callers get no leftover
    // index from the position they passed in.
    EXPECT_FALSE(t.FindTriggerPacket(position));
    EXPECT_EQ(position.GetPacketIndex(), -1);
    t.GetPacketAt(0)->SetHidden(TRUE);
    t.GetPacketAt(2)->SetTrigger();
    EXPECT_TRUE(t.FindTriggerPacket(position));
    // Packet 0 is hidden, so the visible ones are packets 1 and 2. The trigger on packet 2 is the
    // second of these and gets index 1, not 2.
    EXPECT_EQ(position.GetPacketIndex(), 1);

    // A high-speed reset's Chirp_K comes from the device.
    CUSBTransaction reset(CUSBTransaction::TypeUserDefined, FALSE);
    reset.AddPacket(6, FALSE);
    reset.AddPacket(26, FALSE);
    // The packet is first marked as the host's, so the FALSE read below cannot simply be a value
    // that was there from the start.
    reset.GetPacketAt(1)->SetHostPacket(TRUE);
    EXPECT_FALSE(reset.IsHostDataType());
    EXPECT_FALSE(reset.GetPacketAt(1)->IsHostPacket());
    EXPECT_TRUE(CUSBTransaction(CUSBTransaction::TypeSetupCSplit, FALSE).IsHostDataType());
}

TEST(Transaction, AssignCopiesPacketsAndMarksButNotRecordState)
{
    CUSBTransaction source(CUSBTransaction::TypeSetup, TRUE);
    source.SetCaption("5");
    source.SetBookmark(TRUE);
    source.SetBookmarkComment("look here");
    source.GetPacketAt(1)->SetDataText("8006000100004000", 2);

    CUSBTransaction target(CUSBTransaction::TypeBulkOutSSplit, TRUE);
    // The target gets a comment-present word that the source does not have. It must survive the
    // assignment, and IsEqual must still report equality, since the word belongs to the record and
    // not to the content.
    target.SetCommentPresent(1);
    target.Assign(source);
    EXPECT_EQ(Pids(target), Pids(source));
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(target.GetCommentPresent(), 1u);

    // Surplus packets go, missing ones are made.
    CUSBTransaction shorter(CUSBTransaction::TypePing, TRUE);
    target = shorter;
    EXPECT_EQ(Pids(target), Pids(shorter));

    CUSBTransaction longer(CUSBTransaction::TypeSetupPre, TRUE);
    target = longer;
    EXPECT_TRUE(target.IsEqual(longer));
    // Packet 3 is the DATA0 in PRE, SETUP, PRE, DATA0, ACK. Changing it in the copy makes the two
    // unequal, which would not happen if the copy still shared its payload with the source.
    target.GetPacketAt(3)->GetPayload().Fill('1', 2);
    EXPECT_FALSE(target.IsEqual(longer));

    // A transaction with fewer packets than this one is unequal.
    CUSBTransaction extra(CUSBTransaction::TypeSetupPre, TRUE);
    CUSBTransaction fewer(CUSBTransaction::TypeSetupPre, TRUE);
    // The added event makes six entries against five, while the first five match. Comparing only
    // the common part would wrongly report equality.
    extra.AddPacket(3, FALSE);
    EXPECT_FALSE(extra.IsEqual(fewer));
}

// --- high-level decoding --------------------------------------------------------------------

// A decoded item that counts its living objects.
class CCountedItem : public CObject
{
public:
    CCountedItem() { ++s_alive; }
    ~CCountedItem() override { --s_alive; }
    // The count is shared by the whole test program and the tests compare it with absolute values.
    // A test that leaves an item alive therefore makes later ones fail as well.
    static inline int s_alive = 0;
};

// A pre-defined interpreter: captions the transfer when prepared, builds one
// decoded item when asked.
class CPreparingInterpreter : public CHLDInterpreter
{
public:
    // This is the cheap step, run as soon as the interpreter is set. It supplies only the caption
    // that later appears as the decoding result.
    void Interpret(CTracePosition position) override
    {
        ++m_nPrepared;
        AddItem(position, "GET_STATUS", "");
    }
    // The new item passes to the array's owner. For a transaction that is its list of decoded
    // items, which deletes the item when the decoding is dropped.
    void InterpretToPackets(CTracePosition, CTracePosition*, CObArray* packets) override
    {
        ++m_nDecoded;
        packets->Add(new CCountedItem);
    }
    int m_nPrepared = 0;
    int m_nDecoded = 0;
};

// A script interpreter whose engine reports the given run-time errors.
class CScriptInterpreter : public CUDDHLDInterpreter
{
public:
    CScriptInterpreter() : CUDDHLDInterpreter("/scripts/proto.asl") {}
    void InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets) override
    {
        GetEngine()->RemoveAllErrors();
        packets->RemoveAll();
        packets->Add(new CCountedItem);
        AddItem(position, m_nErrors ? "Run Time Error" : "Read", "My Protocol");
        for (int i = 0; i < m_nErrors; ++i)
            GetEngine()->GetErrorHandler()->AddError(15715, 10 + i);
    }
    int m_nErrors = 0;
};

CTracePosition TransferPosition(int page, int transfer, int split, int transaction)
{
    CTracePosition position;
    position.SetLevelMask(15);
    position.SetPage(page);
    position.SetTransferIndex(transfer);
    position.SetSplitIndex(split);
    position.SetTransactionIndex(transaction);
    return position;
}

TEST(TransactionDecoding, PredefinedInterpreterDecodesWhenRowsAreNeeded)
{
    // The entry and the interpreter are declared outside the inner block so that they outlive the
    // transaction, which works with the interpreter by pointer.
    CHLDProtocolEndPoints entry;
    entry.SetProtocolType(2);
    CPreparingInterpreter interpreter;
    interpreter.SetProtocolEntry(&entry);
    {
        CUSBTransaction t(CUSBTransaction::TypeSetup, TRUE);
        const CTracePosition position = TransferPosition(1, 4, 0, 0);
        // Setting a pre-defined interpreter prepares the caption but builds no items. The list of
        // decoded items stays empty until DecodeIfNeeded is called.
        t.SetInterpreter(position, &interpreter, FALSE);
        EXPECT_EQ(interpreter.m_nPrepared, 1);
        ASSERT_NE(t.GetDecodingResult(), nullptr);
        EXPECT_EQ(t.GetDecodingResult()->GetCommand(), "GET_STATUS");
        EXPECT_EQ(t.GetDecodingResult()->GetProtocolType(), 2);
        EXPECT_EQ(t.GetStartPosition().GetTransferIndex(), 4);
        EXPECT_TRUE(t.GetDecodedItems().IsEmpty());

        t.DecodeIfNeeded();
        // The second call must find the decoding already done. Without that check the interpreter
        // would run twice and the counts below would be 2.
        t.DecodeIfNeeded();
        EXPECT_EQ(interpreter.m_nDecoded, 1);
        EXPECT_EQ(CCountedItem::s_alive, 1);

        // Dropping the interpreter drops the decoding.
        t.SetInterpreter(position, nullptr, FALSE);
        EXPECT_EQ(t.GetDecodingResult(), nullptr);
        EXPECT_EQ(CCountedItem::s_alive, 0);
        // With the interpreter gone there is nothing to decode with, so the call does nothing and
        // the count stays at 1.
        t.DecodeIfNeeded();
        EXPECT_EQ(interpreter.m_nDecoded, 1);
    }
    EXPECT_EQ(CCountedItem::s_alive, 0);
}

TEST(TransactionDecoding, ScriptInterpreterDecodesAtOnceAndLendsItsErrors)
{
    CHLDProtocolEndPoints entry;
    CScriptInterpreter interpreter;
    interpreter.SetProtocolEntry(&entry);
    {
        CUSBTransaction t(CUSBTransaction::TypeAsyncOut, TRUE);
        // The error count has to be set before SetInterpreter, because a script interpreter
        // decodes within that call.
        interpreter.m_nErrors = 2;
        t.SetInterpreter(TransferPosition(0, 7, 1, 2), &interpreter, FALSE);
        ASSERT_NE(t.GetDecodingResult(), nullptr);
        EXPECT_EQ(t.GetDecodingResult()->GetCommand(), "Run Time Error");
        EXPECT_EQ(t.GetDecodingResult()->GetProtocolText(), "My Protocol");
        EXPECT_EQ(CCountedItem::s_alive, 1);
        ASSERT_EQ(t.GetErrorHandler().GetNumberOfErrors(), 2);
        EXPECT_EQ(t.GetErrorHandler().GetErrorCode(1), 15715u);
        EXPECT_EQ(t.GetErrorHandler().GetErrorLineNumber(1), 11);

        // The copy is the transaction's own.
        interpreter.GetEngine()->RemoveAllErrors();
        EXPECT_EQ(t.GetErrorHandler().GetNumberOfErrors(), 2);

        // Decoding again replaces the decoded items and the errors; the
        // caption of the transfer stays the first one.
        interpreter.m_nErrors = 0;
        // The old item must be deleted before the new one counts, or two would be alive. The
        // errors follow the new run and drop to zero, yet the command still reads as it did after
        // the first run.
        t.SetInterpreter(TransferPosition(0, 7, 1, 2), &interpreter, FALSE);
        EXPECT_EQ(CCountedItem::s_alive, 1);
        EXPECT_EQ(t.GetErrorHandler().GetNumberOfErrors(), 0);
        EXPECT_EQ(t.GetDecodingResult()->GetCommand(), "Run Time Error");
    }
    EXPECT_EQ(CCountedItem::s_alive, 0);
}

TEST(TransactionDecoding, ClearingTheDecodingUnregistersTheLayoutFromTheRow)
{
    // The row is declared before the transaction and so is destroyed after it. The transaction
    // keeps a pointer to the row and uses it when the decoding is cleared.
    CTransactionRowRenderer row;
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    t.SetRowRenderer(&row);
    t.GetDecodedItems().Add(new CCountedItem);
    auto* layout = new CHLDFieldBlockList;
    t.SetDecodingLayout(layout);
    // The row only borrows the layout, which belongs to the transaction. ClearDecoding therefore
    // has to reset the row's pointer as it deletes the layout, or the row would draw from freed
    // memory.
    row.SetDecodedBlocks(layout);

    t.ClearDecoding();
    EXPECT_EQ(row.GetDecodedBlocks(), nullptr);
    EXPECT_EQ(t.GetDecodingLayout(), nullptr);
    EXPECT_EQ(CCountedItem::s_alive, 0);

    // A layout the row holds of its own is left to the row.
    CHLDFieldBlockList own;
    // The row now shows a different layout from the transaction's. ClearDecoding must compare the
    // pointers before it resets the row, because resetting it in every case would take away a
    // layout that is still in use.
    row.SetDecodedBlocks(&own);
    t.SetDecodingLayout(new CHLDFieldBlockList);
    t.ClearDecoding();
    EXPECT_EQ(row.GetDecodedBlocks(), &own);
}

// --- archive record -------------------------------------------------------------------------

// The archive bytes of a packet, as the packet itself writes them.
Bytes PacketRecord(CUSBPacket& packet)
{
    return testsupport::StoreBytes([&](CArchive& ar) { packet.Serialize(ar); });
}

Bytes Store(CUSBTransaction& t)
{
    return testsupport::StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
}

TEST(TransactionArchive, EveryVersionRoundTripsInItsOwnLayout)
{
    CUSBPacket ack(P::PidAck, TRUE);
    // The packet bytes come from the packet's own Serialize, so this test fixes the layout around
    // the packets and does not break when the packet format changes.
    const Bytes packet = PacketRecord(ack);

    struct Case
    {
        const char* what;
        Bytes record;
        DWORD state;        // state word after loading
        const char* comment;
    };
    // Each record runs: version, type, packet count, packets, caption, state, then the comment
    // parts of its version. The one-byte states of versions 1 and 2 come back with 0x300 added, so
    // 0xA0 loads as 0x3A0 and 0x20 as 0x320. The 32-bit states of versions 3 and 4 are taken as
    // they stand.
    const Case cases[] = {
        // Version 1: one-byte count and state, the comment follows the
        // bookmark bit.
        {"v1 with bookmark", Concat({U8(1), U8(0), U8(1), packet, ShortString("7"), U8(0xA0), ShortString("note")}), 0x3A0, "note"},
        {"v1 without bookmark", Concat({U8(1), U8(5), U8(1), packet, ShortString(""), U8(0x20)}), 0x320, ""},
        // Version 2: the comment-present word gates the comment.
        {"v2 comment", Concat({U8(2), U8(0), U8(1), packet, ShortString("9"), U8(0x80), Le32(1), ShortString("x")}), 0x380, "x"},
        {"v2 no comment word",
         Concat({U8(2), U8(0), U8(1), packet, ShortString("9"), U8(0x80), Le32(0)}),
         0x380,
         ""},
        // Version 3: a 32-bit state.
        {"v3", Concat({U8(3), U8(4), U8(1), packet, ShortString("11"), Le32(0x7E4), Le32(1), ShortString("c")}), 0x7E4, "c"},
        // Version 4: a 32-bit packet count.
        {"v4", Concat({U8(4), U8(1), Le32(1), packet, ShortString("12"), Le32(0x320), Le32(0)}), 0x320, ""},
        {"v4 empty", Concat({U8(4), U8(20), Le32(0), ShortString(""), Le32(0x2A0), Le32(1), ShortString("c")}), 0x2A0, "c"},
    };
    for (const Case& c : cases) {
        CUSBTransaction t;
        EXPECT_EQ(testsupport::LoadBytes(c.record, [&](CArchive& ar) { t.Serialize(ar); }), 0u) << c.what;
        EXPECT_EQ(t.GetStateWord(), c.state) << c.what;
        EXPECT_EQ(t.GetBookmarkComment(), c.comment) << c.what;
        EXPECT_EQ(t.GetVersion(), c.record[0]) << c.what;
        // A loaded transaction remembers the version it came from and is written in that same
        // layout. The bytes must match exactly, so the 0x300 added to a one-byte state may not
        // leak into the file.
        EXPECT_EQ(Store(t), c.record) << c.what;
    }
}

TEST(TransactionArchive, NewTransactionWritesTheCurrentLayoutWithoutViewMarks)
{
    CUSBTransaction t(CUSBTransaction::TypePing, TRUE);
    t.SetCaption("3");
    t.SetHidden(TRUE);
    t.SetSelected(TRUE);
    t.SetBookmark(TRUE);
    t.SetBookmarkComment("dropped: no comment word");
    // The state is the initial 0x320 plus 0x80 for the bookmark. The hidden and selected marks are
    // missing from it, and the comment-present word is 0, so no comment text follows.
    Bytes expected = Concat({U8(4), U8(5), Le32(2), PacketRecord(*t.GetPacketAt(0)), PacketRecord(*t.GetPacketAt(1)),
                             ShortString("3"), Le32(0x3A0), Le32(0)});
    EXPECT_EQ(Store(t), expected);
    // The view marks are masked out of the written word only. Saving must not change what the user
    // sees.
    EXPECT_TRUE(t.IsHidden());

    CUSBTransaction loaded;
    testsupport::LoadBytes(expected, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(Pids(loaded), Pids(t));
    EXPECT_EQ(loaded.GetType(), CUSBTransaction::TypePing);
    EXPECT_FALSE(loaded.IsHidden());
}

TEST(TransactionArchive, OldLayoutWithTooManyPacketsIsWrittenInTheCurrentOne)
{
    CUSBTransaction t;
    CUSBPacket sof(P::PidSof, TRUE);
    const Bytes old = Concat({U8(3), U8(29), U8(1), PacketRecord(sof), ShortString(""), Le32(0x320), Le32(0)});
    testsupport::LoadBytes(old, [&](CArchive& ar) { t.Serialize(ar); });
    // Versions up to 3 keep the packet count in one byte and end at 255. With 1 + 300 = 301
    // packets the old layout cannot hold the count, so the record moves to version 4.
    for (int i = 0; i < 300; ++i)
        t.AddPacket(P::PidSof, TRUE);
    const Bytes stored = Store(t);
    ASSERT_GT(stored.size(), 6u);
    EXPECT_EQ(stored[0], 4);
    // After the version and type bytes, the 32-bit count takes up bytes 2 to 5. The size check
    // above keeps this range inside the record.
    EXPECT_EQ(Bytes(stored.begin() + 2, stored.begin() + 6), Le32(301));

    CUSBTransaction back;
    testsupport::LoadBytes(stored, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetPacketCount(), 301);
}

TEST(TransactionArchive, DamagedRecordsAreRefused)
{
    CUSBPacket ack(P::PidAck, TRUE);
    const Bytes packet = PacketRecord(ack);
    const Bytes cases[] = {
        // A later layout.
        Concat({U8(5), U8(0), Le32(0)}),
        // Counts the archive cannot hold.
        Concat({U8(4), U8(0), Le32(0xFFFFFFFFu), packet}),
        Concat({U8(3), U8(0), U8(200), packet, ShortString(""), Le32(0), Le32(0)}),
        // Cut short inside the second packet and after the packets.
        Concat({U8(4), U8(0), Le32(2), packet, Bytes(packet.begin(), packet.begin() + 10)}),
        Concat({U8(4), U8(0), Le32(1), packet, ShortString("12")}),
    };
    for (const Bytes& record : cases) {
        // The transaction starts with packets of its own and is destroyed normally after the
        // exception. A load that stops halfway must therefore leave a packet list that can still
        // be released.
        CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
        EXPECT_THROW(testsupport::LoadBytes(record, [&](CArchive& ar) { t.Serialize(ar); }), CArchiveException)
            << "record of " << record.size() << " bytes";
    }
}

// --- clipboard record -------------------------------------------------------------------------

Bytes ClipboardRecord(const CUSBTransaction& t)
{
    // The buffer has exactly the announced size, so GetBufferSize and WriteToBuffer must agree to
    // the byte. A longer write would run past the end.
    Bytes b(t.GetBufferSize());
    EXPECT_EQ(t.WriteToBuffer(b.data()), b.size());
    return b;
}

Bytes FlatPacket(const CUSBPacket& p)
{
    Bytes b(p.GetBufferSize());
    p.CopyToBuffer(b.data());
    return b;
}

TEST(TransactionClipboard, RecordLayout)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncOut, TRUE);
    t.GetPacketAt(1)->SetDataText("0A0B", 2);
    t.SetBookmark(TRUE);
    t.SetBookmarkComment("ab");
    const Bytes packets = Concat({FlatPacket(*t.GetPacketAt(0)), FlatPacket(*t.GetPacketAt(1)), FlatPacket(*t.GetPacketAt(2))});
    // The 22 fixed bytes are five 32-bit words (record kind, size, packet count, comment length,
    // state) and the two bytes for type and version. The comment sits between its length and the
    // state, without a terminating zero, and adds 2 here.
    const DWORD size = static_cast<DWORD>(22 + 2 + packets.size());
    const Bytes expected = Concat({Le32(1), Le32(size), Le32(3), Le32(2), Bytes{'a', 'b'}, Le32(0x3A0), U8(1), U8(4), packets});
    EXPECT_EQ(t.GetBufferSize(), size);
    EXPECT_EQ(ClipboardRecord(t), expected);

    // A lone packet's transaction writes the packet's record.
    CUSBTransaction single(CUSBTransaction::TypeSingle, TRUE);
    EXPECT_EQ(ClipboardRecord(single), FlatPacket(*single.GetPacketAt(0)));
}

TEST(TransactionClipboard, PastedPacketsOverwriteThoseOfTheSameRole)
{
    CUSBTransaction source(CUSBTransaction::TypeSetup, TRUE);
    source.GetPacketAt(1)->SetDataText("8006000100004000", 2);
    source.GetPacketAt(2)->SetPid(P::PidNak);
    source.SetBookmarkComment("c");
    source.SetSelected(TRUE);
    source.SetHidden(TRUE);
    const Bytes record = ClipboardRecord(source);

    CUSBTransaction target(CUSBTransaction::TypeSetup, TRUE);
    target.GetPacketAt(2)->SetHostPacket(FALSE);
    // The caller has already read the leading 32-bit kind, so reading starts 4 bytes in with 4
    // fewer bytes available. The result still counts the whole record, so it can be used to step
    // to the next one.
    EXPECT_EQ(target.ReadFromBuffer(record.data() + 4, static_cast<DWORD>(record.size() - 4)), record.size());
    EXPECT_EQ(Pids(target), (std::vector<int>{P::PidSetup, P::PidData0, P::PidNak}));
    EXPECT_EQ(target.GetPacketAt(1)->GetDataText(2), "8006000100004000");
    EXPECT_EQ(target.GetBookmarkComment(), "c");
    // The target keeps its own host marks; view marks do not come along.
    EXPECT_FALSE(target.GetPacketAt(2)->IsHostPacket());
    EXPECT_FALSE(target.IsSelected());
    EXPECT_FALSE(target.IsHidden());
}

TEST(TransactionClipboard, ARecordWithoutHandshakeRemovesIt)
{
    auto source = Make(CUSBTransaction::TypeAsyncIn, {{P::PidIn, 0}, {P::PidData0, 100}});
    const Bytes record = ClipboardRecord(*source);

    CUSBTransaction target(CUSBTransaction::TypeAsyncIn, TRUE);
    EXPECT_GT(target.ReadFromBuffer(record.data() + 4, static_cast<DWORD>(record.size() - 4)), 0u);
    EXPECT_EQ(Pids(target), (std::vector<int>{P::PidIn, P::PidData0}));
    // Both sides started as TypeAsyncIn, but IN and DATA0 without a handshake have the shape of an
    // isochronous IN. The type follows the packets that remain.
    EXPECT_EQ(target.GetType(), CUSBTransaction::TypeIsoIn);
}

TEST(TransactionClipboard, RecordsThatDoNotFitAreRefused)
{
    CUSBTransaction source(CUSBTransaction::TypeAsyncIn, TRUE);
    source.SetBookmarkComment("abc");
    const Bytes good = ClipboardRecord(source);

    // Offsets count from the start of the whole record, including the leading kind that
    // ReadFromBuffer does not get to see. Each call patches a fresh copy, so the damages do not
    // add up.
    auto patched = [&](size_t offset, DWORD value) {
        Bytes b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    const DWORD firstPacket = 22 + 3;
    struct Case
    {
        const char* what;
        Bytes record;
        DWORD available;
    };
    // Offset 4 holds the record size, 8 the packet count, 12 the comment length, and firstPacket +
    // 4 the first packet's own size. The last case writes over bytes 21 to 24: in little-endian
    // order the 5 lands in byte 24, the version, just before the first packet at 25.
    const Case cases[] = {
        {"size beyond the bytes handed over", good, static_cast<DWORD>(good.size() - 5)},
        {"size below the header", patched(4, 10), static_cast<DWORD>(good.size() - 4)},
        {"comment beyond the record", patched(12, 0x7FFFFFFF), static_cast<DWORD>(good.size() - 4)},
        {"packet beyond the record", patched(firstPacket + 4, 0x10000), static_cast<DWORD>(good.size() - 4)},
        {"more packets than the record holds", patched(8, 4), static_cast<DWORD>(good.size() - 4)},
        {"packet record too small", patched(firstPacket + 4, 8), static_cast<DWORD>(good.size() - 4)},
        {"later record version", patched(firstPacket - 4, 0x05000000), static_cast<DWORD>(good.size() - 4)},
    };
    for (const Case& c : cases) {
        CUSBTransaction target(CUSBTransaction::TypeAsyncOut, TRUE);
        target.SetBookmarkComment("kept");
        // A refused record must leave the target untouched, so all sizes have to be checked before
        // the comment, type or packets are changed.
        EXPECT_EQ(target.ReadFromBuffer(c.record.data() + 4, c.available), 0u) << c.what;
        EXPECT_EQ(target.GetBookmarkComment(), "kept") << c.what;
        EXPECT_EQ(target.GetType(), CUSBTransaction::TypeAsyncOut) << c.what;
    }
    CUSBTransaction target;
    EXPECT_EQ(target.ReadFromBuffer(nullptr, 100), 0u);
    // Three bytes do not even hold the size word, so the length must be checked before that word
    // is read.
    EXPECT_EQ(target.ReadFromBuffer(good.data() + 4, 3), 0u);
}

// --- ownership ----------------------------------------------------------------------------------

TEST(TransactionPools, DeletingTransactionsReturnsEveryBlock)
{
    CFixedBlockPool& packets = CUSBPacket::GetPool();
    CFixedBlockPool& transactions = CUSBTransaction::GetPool();
    // The pools belong to the classes and are shared by the whole program. The packet pool must
    // not run out, because its count is compared exactly below: types 0 to 27 make 83 packets per
    // round, and 5000 transactions make 14819, well under 20000.
    ASSERT_EQ(packets.Create(20000, sizeof(CUSBPacket)), 1);
    ASSERT_EQ(transactions.Create(4000, sizeof(CUSBTransaction)), 1);
    {
        std::vector<std::unique_ptr<CUSBTransaction>> list;
        DWORD packetCount = 0;
        for (int i = 0; i < 5000; ++i) {
            list.push_back(std::make_unique<CUSBTransaction>(i % 28, TRUE));
            packetCount += static_cast<DWORD>(list.back()->GetPacketCount());
        }
        // The pool serves 4000; the rest come from the heap.
        EXPECT_EQ(transactions.GetUsedCount(), 4000u);
        EXPECT_EQ(packets.GetUsedCount(), packetCount);
        // The first transaction was created while the pool still had free blocks, so it must be a
        // pooled one. The heap blocks are those created after the first 4000.
        EXPECT_TRUE(transactions.IsHandedOut(list.front().get()));
        EXPECT_TRUE(packets.IsHandedOut(list.front()->GetPacketAt(0)));

        // Loading replaces the packets; copying reuses the list.
        const Bytes record = Store(*list[4]);
        // Transaction 0 gives up its three packets for those read from the record. The assignment
        // after it grows transaction 1 from three packets to four, so both ways of replacing
        // packets are covered by the final counts.
        testsupport::LoadBytes(record, [&](CArchive& ar) { list[0]->Serialize(ar); });
        *list[1] = *list[7];
    }
    // The list is gone at this point. Pooled blocks must have returned to their pool and heap
    // blocks must not have been counted as returned, or the number would not end at exactly zero.
    EXPECT_EQ(transactions.GetUsedCount(), 0u);
    EXPECT_EQ(packets.GetUsedCount(), 0u);
    // The pools are destroyed only after every block has come back, since their memory goes with
    // them. It also keeps these pools from staying in force for tests that run later.
    packets.Destroy();
    transactions.Destroy();
}

} // namespace
