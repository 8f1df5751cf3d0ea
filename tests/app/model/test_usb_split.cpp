// The split transaction: default transactions, values taken from the
// transactions, payload, protocol error codes, the archive record of every
// version and the clipboard record, and the ownership of the item tree over
// the pools.
#include "app/model/USBSplit.h"

#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// --- building blocks -----------------------------------------------------------------

// Appends a transaction of a type holding packets of the given PIDs.
CUSBTransaction* addTransaction(CUSBSplit& split, int type, std::initializer_list<int> pids)
{
    // AddTransaction appends at the end, so the new transaction is the last one. FALSE leaves out
    // the default packets, and the order of pids becomes the packet index that callers use later,
    // for example GetPacketAt(2) for the handshake of OUT, DATA0, ACK. The split keeps ownership
    // of the transaction.
    split.AddTransaction(type, FALSE);
    CUSBTransaction* transaction = split.GetTransactionAt(split.GetTransactionCount() - 1);
    for (int pid : pids)
        transaction->AddPacket(pid, TRUE);
    return transaction;
}

// Appends a transaction of a type with n placeholder packets.
void addTransactionOfSize(CUSBSplit& split, int type, int n)
{
    // The error table depends on how many packets a transaction has, so one PID serves for all of
    // them.
    split.AddTransaction(type, FALSE);
    CUSBTransaction* transaction = split.GetTransactionAt(split.GetTransactionCount() - 1);
    for (int i = 0; i < n; ++i)
        transaction->AddPacket(CUSBPacket::PidIn, TRUE);
}

// Sets the payload of a transaction's first data packet from hex text.
void setPayload(CUSBTransaction* transaction, const char* hex)
{
    // A failed ASSERT returns from this helper alone, not from the test that called it, so the
    // test would run on with the old payload. Starting at -1 makes a search that sets no index
    // fail the first check.
    int index = -1;
    transaction->FindDataPid(&index);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(transaction->GetPacketAt(index)->SetDataText(hex, 2));
}

// Hands GetErrorCodes an array eight entries longer than the capacity it is told about, prefilled
// with 0xEEEE, and returns just the codes it counted. The start value 99 makes a call that leaves
// count unset give a list of the wrong length.
std::vector<WORD> errorCodes(const CUSBSplit& split, int capacity = CUSBSplit::kMaxErrorCodes)
{
    std::vector<WORD> codes(static_cast<size_t>(capacity) + 8, 0xEEEE);
    WORD count = 99;
    split.GetErrorCodes(codes.data(), count, capacity);
    // Nothing is written past the capacity.
    for (size_t i = static_cast<size_t>(capacity); i < codes.size(); ++i)
        EXPECT_EQ(codes[i], 0xEEEE);
    codes.resize(count);
    return codes;
}

// --- default transactions ------------------------------------------------------------

TEST(USBSplit, NewSplitIsAnEmptyPlainWrapper)
{
    // Without transactions there is nothing to hold a speed or a port, so both read -1 and their
    // setters refuse. The times read -1.0 as well, except the last stored end time, which is 0.0.
    CUSBSplit split;
    EXPECT_EQ(split.GetType(), CUSBSplit::TypePlain);
    EXPECT_EQ(split.GetTransactionCount(), 0);
    EXPECT_EQ(split.GetState(), 0x101u);
    EXPECT_EQ(split.GetTransferState(), 0xB00u);
    EXPECT_EQ(split.GetVersion(), 5);
    EXPECT_EQ(split.GetTransactionAt(0), nullptr);
    EXPECT_EQ(split.GetTransactionAt(-1), nullptr);
    EXPECT_EQ(split.GetSpeed(), -1);
    EXPECT_EQ(split.GetPort(), -1);
    EXPECT_FALSE(split.SetPort(2));
    EXPECT_FALSE(split.SetSpeed(1));
    EXPECT_EQ(split.GetStartTime(), -1.0);
    EXPECT_EQ(split.GetEndTime(), -1.0);
    EXPECT_EQ(split.GetTimeSpan(), -1.0);
    EXPECT_EQ(split.GetLastStoredEndTime(), 0.0);
    EXPECT_EQ(split.GetHandshake(), 0);
    EXPECT_EQ(split.GetDirection(), 0);
    EXPECT_EQ(split.FindDataPid(nullptr, nullptr), 0);
    EXPECT_FALSE(split.IsLoopStart());
    EXPECT_FALSE(split.IsLoopEnd());
}

// Each type has its own list of transaction types, which SetType builds when its second argument
// is TRUE. Iso OUT has a start split only and the plain wrapper a single transaction of type 20,
// so code that wants a second transaction has to check the count. The direction is 1 for IN, 2 for
// OUT and 0 for setup and the default wrapper.
TEST(USBSplit, SetTypeBuildsTheDefaultTransactions)
{
    struct Case
    {
        int type;
        const char* name;
        int direction;
        std::vector<int> transactions;
    };
    const Case cases[] = {
        {0, "Bulk IN Split", 1, {6, 13}},      {1, "Bulk OUT Split", 2, {7, 14}},
        {2, "Iso IN Split", 1, {8, 15}},       {3, "Iso OUT Split", 2, {9}},
        {4, "Int IN Split", 1, {10, 17}},      {5, "Int OUT Split", 2, {11, 18}},
        {6, "SetUp Split", 0, {12, 19}},       {7, "Control IN Split", 1, {24, 25}},
        {8, "Control OUT Split", 2, {26, 27}}, {9, "User Defined", 0, {20}},
    };
    for (const Case& c : cases) {
        CUSBSplit split(c.type, TRUE);
        SCOPED_TRACE(c.name);
        CString name;
        split.GetTypeName(name);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(split.GetDirection(), c.direction);
        ASSERT_EQ(split.GetTransactionCount(), static_cast<int>(c.transactions.size()));
        for (size_t i = 0; i < c.transactions.size(); ++i) {
            const CUSBTransaction* transaction = split.GetTransactionAt(static_cast<int>(i));
            EXPECT_EQ(transaction->GetType(), c.transactions[i]);
            // Built with their default packets.
            EXPECT_GT(transaction->GetPacketCount(), 0);
        }
    }

    // The wrapper holds one lone non-standard packet.
    CUSBSplit plain(9, TRUE);
    ASSERT_EQ(plain.GetTransactionAt(0)->GetPacketCount(), 1);
    EXPECT_EQ(plain.GetTransactionAt(0)->GetPacketAt(0)->GetPid(), CUSBPacket::PidUserDefined);

    // Without bBuild only the type changes; an unknown type builds nothing.
    CUSBSplit keep(0, TRUE);
    // Type 4 would build transactions 10 and 17; the first one still being 6 shows that the list
    // of type 0 stayed in place.
    keep.SetType(4, FALSE);
    EXPECT_EQ(keep.GetType(), 4);
    EXPECT_EQ(keep.GetTransactionAt(0)->GetType(), 6);
    // The old list is removed even though nothing replaces it, so an unknown type number costs the
    // split its transactions.
    keep.SetType(12, TRUE);
    EXPECT_EQ(keep.GetTransactionCount(), 0);
    CString none;
    keep.GetTypeName(none);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(keep.GetDirection(), 0);
}

TEST(USBSplit, TransactionListEditing)
{
    // An insert may go at an index from 0 up to the count, where it appends. The three that
    // succeed give the types 1, then 0 1, then 0 1 4.
    CUSBSplit split;
    EXPECT_FALSE(split.InsertTransactionAt(1, 0, TRUE));
    EXPECT_TRUE(split.InsertTransactionAt(0, 1, TRUE));
    EXPECT_TRUE(split.InsertTransactionAt(0, 0, TRUE));
    EXPECT_TRUE(split.InsertTransactionAt(2, 4, FALSE));
    ASSERT_EQ(split.GetTransactionCount(), 3);
    EXPECT_EQ(split.GetTransactionAt(0)->GetType(), 0);
    EXPECT_EQ(split.GetTransactionAt(1)->GetType(), 1);
    EXPECT_EQ(split.GetTransactionAt(2)->GetType(), 4);
    EXPECT_EQ(split.GetRealTransactionCount(), 3);

    // Copy into an existing transaction, then append a copy.
    CUSBTransaction source(5, TRUE);
    source.SetCaption("7");
    // An index below the count overwrites that transaction, and an index equal to the count
    // appends. After the append there are four, so 5 lies past the end and is refused, as are -1
    // and a null source.
    EXPECT_TRUE(split.SetTransactionAt(2, &source, TRUE));
    EXPECT_TRUE(split.GetTransactionAt(2)->IsEqual(source));
    EXPECT_TRUE(split.SetTransactionAt(3, &source, TRUE));
    EXPECT_TRUE(split.GetTransactionAt(3)->IsEqual(source));
    EXPECT_FALSE(split.SetTransactionAt(5, &source, TRUE));
    EXPECT_FALSE(split.SetTransactionAt(-1, &source, TRUE));
    EXPECT_FALSE(split.SetTransactionAt(0, nullptr, TRUE));

    // Four entries end at index 3, so 4 is refused. Removing the first moves the others down, and
    // type 1 becomes index 0.
    EXPECT_FALSE(split.RemoveAt(4));
    EXPECT_TRUE(split.RemoveAt(0));
    EXPECT_EQ(split.GetTransactionCount(), 3);
    EXPECT_EQ(split.GetTransactionAt(0)->GetType(), 1);
}

TEST(USBSplit, AssignCopiesTheTreeAndCompares)
{
    CUSBSplit source(1, TRUE);
    source.SetCaption("12");
    source.SetBookmark(TRUE);
    source.SetBookmarkComment("look");
    setPayload(source.GetTransactionAt(0), "A1B2");

    CUSBSplit copy(0, TRUE);
    copy.AddTransaction(4, TRUE);  // a surplus transaction goes
    copy = source;
    EXPECT_EQ(copy.GetType(), 1);
    EXPECT_EQ(copy.GetCaption(), "12");
    EXPECT_TRUE(copy.HasBookmark());
    EXPECT_EQ(copy.GetBookmarkComment(), "look");
    ASSERT_EQ(copy.GetTransactionCount(), 2);
    EXPECT_NE(copy.GetTransactionAt(0), source.GetTransactionAt(0)) << "a deep copy";
    EXPECT_TRUE(copy.IsEqual(source));

    // Payload, caption and transaction count are changed one at a time, with a new assignment in
    // between, so IsEqual has to notice each difference alone.
    copy.GetTransactionAt(0)->GetPacketAt(2)->SetDataText("A1B3", 2);
    EXPECT_FALSE(copy.IsEqual(source));
    copy = source;
    copy.SetCaption("13");
    EXPECT_FALSE(copy.IsEqual(source));
    copy = source;
    copy.RemoveAt(1);
    EXPECT_FALSE(copy.IsEqual(source));

    // A longer source grows the list.
    CUSBSplit empty;
    empty = source;
    EXPECT_TRUE(empty.IsEqual(source));
}

// --- values ---------------------------------------------------------------------------

TEST(USBSplit, ValuesTakenFromTheTransactions)
{
    CUSBSplit split(0, TRUE);  // Bulk IN SSplit (SPLIT IN ACK), CSplit (SPLIT IN DATA0)
    split.SetSpeed(CUSBPacket::SpeedFull);
    EXPECT_EQ(split.GetSpeed(), CUSBPacket::SpeedFull);
    EXPECT_TRUE(split.SetPort(2));
    EXPECT_EQ(split.GetPort(), 2);
    EXPECT_EQ(split.GetPacketCount(), 6);
    EXPECT_EQ(split.GetRealPacketCount(), 6);
    EXPECT_EQ(split.GetEventCount(), 0);

    const CUSBTransaction* first = split.GetTransactionAt(0);
    const CUSBTransaction* last = split.GetTransactionAt(1);
    EXPECT_EQ(split.GetStartTime(), first->GetStartTime());
    EXPECT_EQ(split.GetEndTime(), last->GetEndTime());
    // The span is the sum of the transactions' own spans and not the end time minus the start
    // time, so a gap between transactions would not count.
    EXPECT_DOUBLE_EQ(split.GetTimeSpan(), first->GetTimeSpan() + last->GetTimeSpan());
    EXPECT_EQ(split.GetLastStoredEndTime(), last->GetLastStoredEndTime());

    // The complete split returns data: no handshake.
    EXPECT_EQ(split.GetHandshake(), 0);

    split.SetDeviceAddress(0x2A);
    split.SetEndpoint(3);
    EXPECT_EQ(split.GetFieldValue(CUSBPacket::FieldAddress), 0x2A);
    EXPECT_EQ(split.GetFieldValue(CUSBPacket::FieldEndpoint), 3);
    EXPECT_EQ(split.GetFieldValue(CUSBPacket::FieldFrame), -1);
    // The result is a transaction index: the data packet is in the complete split, index 1, and
    // neither transaction has a frame number, so that search gives -1.
    EXPECT_EQ(split.FindTransactionWithField(CUSBPacket::FieldData), 1);
    EXPECT_EQ(split.FindTransactionWithField(CUSBPacket::FieldFrame), -1);

    // A wrapper of an IN transaction finds the token's address field.
    CUSBSplit plain;
    // The wrapper takes its direction from the transaction it holds. An empty one reads 0, and
    // this IN transaction makes it 1.
    addTransaction(plain, 0, {CUSBPacket::PidIn, CUSBPacket::PidData0, CUSBPacket::PidAck});
    EXPECT_EQ(plain.FindTransactionWithField(CUSBPacket::FieldAddress), 0);
    EXPECT_EQ(plain.GetDirection(), 1);

    split.SetCaption("");
    EXPECT_EQ(split.GetCaptionNumber(), -1);
    split.SetCaption("42");
    EXPECT_EQ(split.GetCaptionNumber(), 42);
}

// The data packet is in the start split, index 0, when the host sends it, and in the complete
// split, index 1, when the device returns it. Type 9 has no row, as the wrapper is judged by what
// it holds.
TEST(USBSplit, DataPidSuccessAndHostData)
{
    struct Case
    {
        int type;
        int transactionIndex;  // where the data packet is looked for
        BOOL successful;       // with the default transactions
        BOOL hostData;
    };
    // Default complete splits: IN ones return DATA0 without handshake, OUT
    // and setup ones end with ACK.
    const Case cases[] = {
        {0, 1, TRUE, FALSE}, {1, 0, TRUE, TRUE},  {2, 1, TRUE, FALSE}, {3, 0, TRUE, TRUE},
        {4, 1, TRUE, FALSE}, {5, 0, TRUE, TRUE},  {6, 0, TRUE, TRUE},  {7, 1, TRUE, FALSE},
        {8, 0, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CUSBSplit split(c.type, TRUE);
        // Neither search gives -2 as an index, so an output that FindDataPid leaves unset shows
        // up. The packet index is checked against what the transaction itself finds, which keeps
        // the packet layout out of the table.
        int transactionIndex = -2;
        int packetIndex = -2;
        const int pid = split.FindDataPid(&transactionIndex, &packetIndex);
        EXPECT_EQ(transactionIndex, c.transactionIndex);
        int expectedIndex = -1;
        EXPECT_EQ(pid, split.GetTransactionAt(c.transactionIndex)->FindDataPid(&expectedIndex));
        EXPECT_EQ(packetIndex, expectedIndex);
        EXPECT_EQ(split.IsSuccessful(), c.successful);
        EXPECT_EQ(split.IsHostDataType(), c.hostData);
    }

    // A Bulk IN complete split answered with NAK failed; a Bulk OUT one
    // answered with NYET did not complete either.
    CUSBSplit in;
    // FALSE keeps the default transactions out, since the two added next take their place and end
    // in NAK.
    in.SetType(0, FALSE);
    addTransaction(in, 6, {CUSBPacket::PidSplit, CUSBPacket::PidIn, CUSBPacket::PidAck});
    addTransaction(in, 13, {CUSBPacket::PidSplit, CUSBPacket::PidIn, CUSBPacket::PidNak});
    EXPECT_FALSE(in.IsSuccessful());
    CUSBSplit out(1, TRUE);
    // Packet 2 of this complete split is the handshake, after SPLIT and OUT.
    out.GetTransactionAt(1)->GetPacketAt(2)->SetPid(CUSBPacket::PidNyet);
    EXPECT_FALSE(out.IsSuccessful());

    // The wrapper judges by its transaction.
    CUSBSplit plain;
    addTransaction(plain, 1, {CUSBPacket::PidOut, CUSBPacket::PidData0, CUSBPacket::PidAck});
    EXPECT_TRUE(plain.IsSuccessful());
    plain.GetTransactionAt(0)->GetPacketAt(2)->SetPid(CUSBPacket::PidNak);
    EXPECT_FALSE(plain.IsSuccessful());
}

// The flag changes its sense between the methods. For GetData, TRUE limits the result to accepted
// data, while for GetDataBytes and GetDataLength TRUE asks for the refused data too. The NAK
// transaction shows it: GetData(length, TRUE) gives 0 bytes, GetDataBytes(bytes, TRUE) gives 2.
TEST(USBSplit, AcceptedPayload)
{
    // A wrapper takes the data of a transaction answered with ACK (and with
    // NYET for the byte array), never one answered with NAK.
    CUSBSplit plain;
    CUSBTransaction* nak = addTransaction(plain, 1, {CUSBPacket::PidOut, CUSBPacket::PidData0, CUSBPacket::PidNak});
    setPayload(nak, "0102");
    // Starts at -1 so that the 0 below shows GetData writing the length even when it returns
    // nullptr.
    int length = -1;
    EXPECT_EQ(plain.GetData(length, TRUE), nullptr);
    EXPECT_EQ(length, 0);
    const BYTE* any = plain.GetData(length, FALSE);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(any[1], 0x02);
    CByteArray bytes;
    plain.GetDataBytes(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 0);
    plain.GetDataBytes(bytes, TRUE);
    EXPECT_EQ(bytes.GetSize(), 2);
    EXPECT_EQ(plain.GetDataLength(FALSE), 0);
    EXPECT_EQ(plain.GetDataLength(TRUE), 2);

    // A SetUp split: the start split carries the 8 setup bytes with the
    // hub's ACK; that is the accepted payload.
    CUSBSplit setup(6, TRUE);
    setPayload(setup.GetTransactionAt(0), "8006000100001200");
    const BYTE* data = setup.GetData(length, TRUE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(data[0], 0x80);
    setup.GetDataBytes(bytes, FALSE);
    ASSERT_EQ(bytes.GetSize(), 8);
    EXPECT_EQ(bytes[1], 0x06);
    // Refused by the hub: no accepted data.
    setup.GetTransactionAt(0)->GetPacketAt(3)->SetPid(CUSBPacket::PidNak);
    // The start split holds SPLIT, SETUP, DATA0 and the hub's handshake, so index 3 was the one to
    // change. The payload itself is still there, as the call with TRUE further down shows.
    EXPECT_EQ(setup.GetData(length, TRUE), nullptr);
    setup.GetDataBytes(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 0);
    setup.GetDataBytes(bytes, TRUE);
    EXPECT_EQ(bytes.GetSize(), 8);

    // A Control IN split: the complete split's data, which has no handshake.
    CUSBSplit controlIn(7, TRUE);
    setPayload(controlIn.GetTransactionAt(1), "1201");
    // With no handshake to look at, the data packet alone is enough for the payload to count as
    // accepted.
    data = controlIn.GetData(length, TRUE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 2);
    controlIn.GetDataBytes(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 2);

    // Bulk splits have no accepted payload of this kind, but all data.
    CUSBSplit bulk(1, TRUE);
    setPayload(bulk.GetTransactionAt(0), "AABBCC");
    EXPECT_EQ(bulk.GetData(length, TRUE), nullptr);
    EXPECT_NE(bulk.GetData(length, FALSE), nullptr);
    EXPECT_EQ(length, 3);
    // The array still holds the two bytes of the Control IN split, so a size of 0 also shows that
    // GetDataBytes empties what the caller passes in. For a bulk split it stays empty even with
    // TRUE.
    bulk.GetDataBytes(bytes, TRUE);
    EXPECT_EQ(bytes.GetSize(), 0);

    // Every payload one after another.
    CUSBSplit two;
    setPayload(addTransaction(two, 1, {CUSBPacket::PidOut, CUSBPacket::PidData0, CUSBPacket::PidAck}), "01");
    setPayload(addTransaction(two, 1, {CUSBPacket::PidOut, CUSBPacket::PidData1, CUSBPacket::PidNyet}), "0203");
    int total = 0;
    // FALSE asks for the size alone: no array comes back, but total becomes 1 + 2 = 3. With TRUE
    // the caller owns the array.
    EXPECT_EQ(two.GetAllData(total, FALSE), nullptr);
    EXPECT_EQ(total, 3);
    std::unique_ptr<BYTE[]> all = two.GetAllData(total, TRUE);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0], 0x01);
    EXPECT_EQ(all[2], 0x03);
    // The payload answered with NYET counts towards the accepted length here, or the result would
    // be 1.
    EXPECT_EQ(two.GetDataLength(FALSE), 3);
}

TEST(USBSplit, MarksSelectionAndTrigger)
{
    CUSBSplit plain(9, TRUE);
    // On a wrapper the mark is passed down to the transaction.
    plain.SetSelected(TRUE);
    EXPECT_TRUE(plain.GetTransactionAt(0)->IsSelected());
    EXPECT_TRUE(plain.IsSelected());
    plain.GetTransactionAt(0)->SetSelected(FALSE);
    EXPECT_FALSE(plain.IsSelected()) << "the wrapper reads its transaction's selection";

    CUSBSplit split(1, TRUE);
    // Loop marks are passed down to packets: the start to the first packet of the first
    // transaction, the end to the last packet of the last one, here the ACK at index 2.
    split.SetLoopStart(TRUE);
    split.SetLoopEnd(TRUE);
    EXPECT_TRUE(split.GetTransactionAt(0)->GetPacketAt(0)->IsLoopStart());
    EXPECT_TRUE(split.GetTransactionAt(1)->GetPacketAt(2)->IsLoopEnd());
    EXPECT_TRUE(split.IsLoopStart());
    EXPECT_TRUE(split.IsLoopEnd());

    CTracePosition position;
    // A search that finds no trigger leaves both indexes of the position at -1.
    EXPECT_FALSE(split.FindTriggerPacket(position));
    EXPECT_EQ(position.GetTransactionIndex(), -1);
    EXPECT_EQ(position.GetPacketIndex(), -1);

    // Hidden transactions before the trigger are not counted.
    CUSBSplit three(0, TRUE);
    three.AddTransaction(13, TRUE);
    three.GetTransactionAt(0)->SetHidden(TRUE);
    // The trigger is in transaction 2, but transaction 0 is hidden, so the position says 1. It
    // counts the transactions that are shown and can't be passed to GetTransactionAt once one
    // before it is hidden.
    three.GetTransactionAt(2)->GetPacketAt(1)->SetTrigger(TRUE);
    EXPECT_TRUE(three.FindTriggerPacket(position));
    EXPECT_EQ(position.GetTransactionIndex(), 1);
    EXPECT_EQ(position.GetPacketIndex(), 1);
}

// --- protocol errors -------------------------------------------------------------------

TEST(USBSplit, ProtocolErrorCodes)
{
    struct Tx
    {
        int type;
        int packets;
    };
    struct Case
    {
        const char* what;
        int splitType;
        std::vector<Tx> transactions;
        // Listed in the order GetErrorCodes writes them, as the comparison is exact. One
        // transaction can give two codes: type 0 in a bulk IN split gives 42 even with all 3
        // packets, and with 2 it gives 40 as well.
        std::vector<WORD> codes;
    };
    // A transaction is judged by its type and packet count: type 7 is whole with 4 packets, so 3
    // give code 39. Bulk OUT reports 39 once however many start splits are short, whereas iso
    // reports one for each. For bulk OUT the halt code 41 joins at three short start splits and is
    // gone again at four.
    const Case cases[] = {
        {"complete bulk OUT split", 1, {{7, 4}, {14, 3}}, {}},
        {"bulk OUT start split smashed three times", 1, {{7, 3}, {7, 3}, {7, 3}}, {39, 41}},
        {"bulk OUT start split smashed four times", 1, {{7, 3}, {7, 3}, {7, 3}, {7, 3}}, {39}},
        {"bulk IN full-speed side short", 0, {{0, 2}}, {42, 40}},
        {"bulk IN full-speed side whole", 0, {{0, 3}}, {42}},
        {"bulk IN complete split short", 0, {{6, 3}, {13, 2}}, {40}},
        {"bulk IN start split short", 0, {{6, 2}}, {39}},
        {"iso IN start split short, each", 2, {{8, 1}, {8, 1}}, {39, 39}},
        {"iso IN full-speed side short, each", 2, {{2, 1}, {8, 2}, {2, 1}}, {42, 42}},
        {"iso IN complete split short three times", 2, {{15, 2}, {15, 2}, {15, 2}}, {40, 41}},
        {"iso IN start split three times: no halt", 2, {{8, 1}, {8, 1}, {8, 1}}, {39, 39, 39}},
        {"iso OUT start split short, each, no halt", 3, {{9, 2}, {9, 2}, {9, 2}}, {39, 39, 39}},
        {"int IN", 4, {{10, 1}, {17, 2}}, {39, 40}},
        {"int IN full-speed side", 4, {{0, 3}, {0, 3}, {0, 3}}, {42, 41}},
        {"int OUT", 5, {{11, 2}, {18, 3}, {1, 2}}, {39, 42, 40}},
        {"setup", 6, {{12, 3}, {19, 2}, {4, 2}}, {39, 40, 42}},
        {"setup whole", 6, {{12, 4}, {19, 3}, {4, 3}}, {}},
        {"control IN is not checked", 7, {{24, 1}, {25, 1}}, {}},
        {"control OUT is not checked", 8, {{26, 1}}, {}},
        {"a wrapper is not checked", 9, {{0, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUSBSplit split;
        // The type is set without its default transactions, or these would be judged along with
        // the listed ones.
        split.SetType(c.splitType, FALSE);
        for (const Tx& t : c.transactions)
            addTransactionOfSize(split, t.type, t.packets);
        EXPECT_EQ(errorCodes(split), c.codes);
    }

    // The codes' texts.
    EXPECT_STREQ(CUSBSplit::GetErrorName(39), "Start Split has Smash");
    EXPECT_STREQ(CUSBSplit::GetErrorName(42), "Full/Low Speed side Smash");
    EXPECT_STREQ(CUSBSplit::GetErrorDescription(41),
                 "Endpoint Halt occurs when 3 retries have been done with errors in High or Full/Low Speed.");
    // 38 and 43 lie just outside the codes 39 to 42 used above. They give an empty string and not
    // a null pointer, so a caller can print the result directly.
    EXPECT_STREQ(CUSBSplit::GetErrorName(38), "");
    EXPECT_STREQ(CUSBSplit::GetErrorDescription(43), "");
}

TEST(USBSplit, ProtocolErrorCodesStayInsideTheCallersArray)
{
    // An iso IN split can name one code per transaction: a long one from a
    // file must not run past the array the renderer gives.
    CUSBSplit split;
    split.SetType(2, FALSE);
    for (int i = 0; i < 40; ++i)
        addTransactionOfSize(split, 8, 1);
    // The 40 short start splits give 40 codes. A smaller capacity cuts off the end of the list,
    // and count tells how many were written, not how many were found. This check needs
    // kMaxErrorCodes to be no more than 40.
    EXPECT_EQ(errorCodes(split).size(), static_cast<size_t>(CUSBSplit::kMaxErrorCodes));
    EXPECT_EQ(errorCodes(split, 3), std::vector<WORD>({39, 39, 39}));
    EXPECT_EQ(errorCodes(split, 60).size(), 40u);
    // An array sized by GetMaxErrorCodeCount has room for all 40 codes of this split.
    EXPECT_LE(40, split.GetMaxErrorCodeCount());
}

// --- archive record ---------------------------------------------------------------------

// The archive record of a new transaction: version 4, type 20, no packets,
// no caption, state 0x320, no comment.
Bytes emptyTransactionRecord()
{
    // These are 15 bytes: version and type, a 32-bit packet count, the caption's length byte, the
    // 32-bit state and a last 32-bit word. The split records below embed them, so a change to the
    // stored form of a transaction makes those tests fail together.
    return Concat({{4, 20}, Le32(0), {0}, Le32(0x320), Le32(0)});
}

Bytes storeSplit(CUSBSplit& split)
{
    // Serialize works in both directions and the archive decides which, so even storing needs a
    // split that is not const.
    return testsupport::StoreBytes([&](CArchive& ar) { split.Serialize(ar); });
}

void loadSplit(const Bytes& bytes, CUSBSplit& split)
{
    // An exception from a refused record passes through to the caller, which the EXPECT_THROW
    // checks further down rely on.
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { split.Serialize(ar); }), 0u);
}

TEST(USBSplit, NewSplitWritesVersionFive)
{
    CUSBSplit split;
    split.AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    split.SetCaption("12");
    split.SetBookmark(TRUE);
    split.SetBookmarkComment("hi");
    // The flag tells a reader that a comment follows the transfer state. The 0x101 of a new split,
    // 0x80 for the bookmark and 0x400 for this flag add up to the 0x581 in the expected bytes.
    split.SetState(split.GetState() | CUSBSplit::StateCommentStored);
    split.SetTransferState(0xB40);
    // Hidden and selected marks are never stored; the hidden mark stays.
    split.SetHidden(TRUE);
    split.SetSelected(TRUE);
    // Selecting the wrapper selected its transaction too. The mark is taken off there so that the
    // nested record is that of a new transaction.
    split.GetTransactionAt(0)->SetSelected(FALSE);

    // The order is version, type, 32-bit count, transactions, caption, state, transfer state and
    // comment. Both texts start with a length byte.
    const Bytes expected =
        Concat({{5, 9}, Le32(1), emptyTransactionRecord(), {2, '1', '2'}, Le32(0x581), Le32(0xB40), {2, 'h', 'i'}});
    EXPECT_EQ(storeSplit(split), expected);
    EXPECT_TRUE(split.IsHidden());

    CUSBSplit loaded;
    loaded.AddTransaction(0, TRUE);  // replaced by the record's
    loadSplit(expected, loaded);
    EXPECT_EQ(loaded.GetVersion(), 5);
    EXPECT_EQ(loaded.GetType(), 9);
    ASSERT_EQ(loaded.GetTransactionCount(), 1);
    EXPECT_EQ(loaded.GetTransactionAt(0)->GetType(), 20);
    EXPECT_EQ(loaded.GetCaption(), "12");
    EXPECT_EQ(loaded.GetState(), 0x581u);
    EXPECT_EQ(loaded.GetTransferState(), 0xB40u);
    EXPECT_EQ(loaded.GetBookmarkComment(), "hi");
    EXPECT_EQ(storeSplit(loaded), expected);
}

TEST(USBSplit, EveryRecordVersionLoadsAndIsWrittenBackInItsLayout)
{
    const Bytes tx = emptyTransactionRecord();
    struct Case
    {
        const char* what;
        Bytes record;
        int type;
        DWORD state;
        // This is 0xB00, the value of a new split, where the record gives no transfer state:
        // version 1 has no such word, and a 0 or 1 in the older rows is a comment flag.
        DWORD transferState;
        const char* comment;
        // Versions 2 and 3 have one word for either the comment flag or the transfer state, so a
        // split with a comment moves to version 5, which has room for both. The other rows keep
        // their version and differ from the record only where loading changed a type, a state or
        // that word.
        Bytes written;  // what storing the loaded split gives
    };
    // A one-byte state, in versions 1 to 3, gets the bits of 0x101 added on loading: 0x80 becomes
    // 0x181 and 0x41 becomes 0x141. Only the low byte is written back, so 0x181 goes out as 0x81.
    // From version 4 on the 32-bit state is taken as it stands, and 0x180 stays 0x180.
    const Case cases[] = {
        {"version 1: one-byte count and state, comment by the bookmark alone, type above 6 becomes 9",
         Concat({{1, 7, 1}, tx, {1, 'A'}, {0x80}, {1, 'c'}}), 9, 0x181, 0xB00, "c",
         Concat({{1, 9, 1}, tx, {1, 'A'}, {0x81}, {1, 'c'}})},
        {"version 2: the older comment flag in place of the transfer state word; written with the comment in the "
         "current layout",
         Concat({{2, 8, 1}, tx, {0}, {0x80}, Le32(1), {1, 'c'}}), 9, 0x581, 0xB00, "c",
         Concat({{5, 9}, Le32(1), tx, {0}, Le32(0x581), Le32(0xB00), {1, 'c'}})},
        {"version 2 without a comment flag", Concat({{2, 6, 1}, tx, {0}, {0x80}, Le32(0)}), 6, 0x181, 0xB00, "",
         Concat({{2, 6, 1}, tx, {0}, {0x81}, Le32(0xB00)})},
        {"version 3: the transfer state word, type 7 stays", Concat({{3, 7, 1}, tx, {0}, {0x41}, Le32(0x840)}), 7,
         0x141, 0x840, "", Concat({{3, 7, 1}, tx, {0}, {0x41}, Le32(0x840)})},
        {"version 3 with a comment", Concat({{3, 1, 1}, tx, {0}, {0x80}, Le32(1), {2, 'o', 'k'}}), 1, 0x581, 0xB00,
         "ok", Concat({{5, 1}, Le32(1), tx, {0}, Le32(0x581), Le32(0xB00), {2, 'o', 'k'}})},
        {"version 4: a 32-bit state", Concat({{4, 2, 1}, tx, {0}, Le32(0x5C8), Le32(0xB00), {1, 'x'}}), 2, 0x5C8,
         0xB00, "x", Concat({{4, 2, 1}, tx, {0}, Le32(0x5C8), Le32(0xB00), {1, 'x'}})},
        {"version 4: a bookmark without a stored comment", Concat({{4, 2, 1}, tx, {0}, Le32(0x180), Le32(0xB00)}),
         2, 0x180, 0xB00, "", Concat({{4, 2, 1}, tx, {0}, Le32(0x180), Le32(0xB00)})},
        {"version 5: a 32-bit count", Concat({{5, 0}, Le32(1), tx, {0}, Le32(0x101), Le32(0xB00)}), 0, 0x101, 0xB00,
         "", Concat({{5, 0}, Le32(1), tx, {0}, Le32(0x101), Le32(0xB00)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUSBSplit split;
        loadSplit(c.record, split);
        // The split remembers the version it was read from, and storing goes by it as long as the
        // content fits that layout.
        EXPECT_EQ(split.GetVersion(), c.record[0]);
        EXPECT_EQ(split.GetType(), c.type);
        EXPECT_EQ(split.GetState(), c.state);
        EXPECT_EQ(split.GetTransferState(), c.transferState);
        EXPECT_EQ(split.GetBookmarkComment(), c.comment);
        ASSERT_EQ(split.GetTransactionCount(), 1);
        const Bytes written = storeSplit(split);
        EXPECT_EQ(written, c.written);
        // What is written reads back as the same split.
        CUSBSplit again;
        // The second store is compared with the first and not with the record, because the first
        // may already differ from the record.
        loadSplit(written, again);
        EXPECT_EQ(again.GetState(), split.GetState());
        EXPECT_EQ(again.GetBookmarkComment(), split.GetBookmarkComment());
        EXPECT_EQ(storeSplit(again), written);
    }
}

TEST(USBSplit, RecordsThatDoNotFitAreRefused)
{
    // A count far beyond the bytes left, in both count forms.
    const Bytes huge = Concat({{5, 0}, Le32(0xFFFFFFF0u), emptyTransactionRecord()});
    // One split takes all four refused loads, so each starts from whatever the one before left in
    // it.
    CUSBSplit split;
    EXPECT_THROW(loadSplit(huge, split), CArchiveException);
    // The one-byte count claims 200 transactions, but only the 15 bytes of one follow.
    const Bytes short4 = Concat({{4, 0, 200}, emptyTransactionRecord()});
    EXPECT_THROW(loadSplit(short4, split), CArchiveException);
    // A record of a later layout.
    const Bytes later = Concat({{6, 0}, Le32(0), {0}, Le32(0x101), Le32(0xB00)});
    EXPECT_THROW(loadSplit(later, split), CArchiveException);
    // Cut short inside a transaction.
    Bytes cut = Concat({{5, 0}, Le32(1), emptyTransactionRecord()});
    // This cuts into the last 32-bit word of the transaction, so the failure arises in the nested
    // read and has to pass out through the split's own.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(loadSplit(cut, split), CArchiveException);
}

TEST(USBSplit, CommentAddedToAnOldRecordKeepsTheTransferState)
{
    // Versions 2 and 3 without a comment: the transfer state word is stored.
    const Bytes tx = emptyTransactionRecord();
    for (BYTE version : {2, 3}) {
        SCOPED_TRACE(int(version));
        CUSBSplit split;
        // 0x840 is neither 0 nor 1, so the word is taken as a transfer state, in version 2 as well
        // as 3.
        loadSplit(Concat({{version, 7, 1}, tx, {0}, {0x41}, Le32(0x840)}), split);
        ASSERT_EQ(split.GetTransferState(), 0x840u);
        split.SetBookmark(TRUE);
        split.SetBookmarkComment("note");
        // In the old layout the comment flag would take the word that holds 0x840, and one of the
        // two would be lost. Version 5 stores both.
        split.SetState(split.GetState() | CUSBSplit::StateCommentStored);
        const Bytes written = storeSplit(split);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0], 5) << "written in the current layout";
        CUSBSplit again;
        loadSplit(written, again);
        EXPECT_EQ(again.GetTransferState(), 0x840u);
        EXPECT_EQ(again.GetBookmarkComment(), CString("note"));
        EXPECT_TRUE(again.HasBookmark());
    }
}

TEST(USBSplit, LongListInAnOldLayoutIsWrittenInTheCurrentOne)
{
    // Version 4 has a one-byte count, which ends at 255. One transaction loaded and 300 added make
    // 301, so the split can't go back into the layout it came from.
    Bytes record = Concat({{4, 0, 1}, emptyTransactionRecord(), {0}, Le32(0x101), Le32(0xB00)});
    CUSBSplit split;
    loadSplit(record, split);
    for (int i = 0; i < 300; ++i)
        split.AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    const Bytes written = storeSplit(split);
    ASSERT_GE(written.size(), 6u);
    EXPECT_EQ(written[0], 5);
    CUSBSplit again;
    loadSplit(written, again);
    EXPECT_EQ(again.GetTransactionCount(), 301);
}

// --- clipboard record ---------------------------------------------------------------------

TEST(USBSplit, ClipboardRecordLayoutAndRoundTrip)
{
    CUSBSplit split(1, TRUE);
    split.SetBookmarkComment("abc");
    setPayload(split.GetTransactionAt(0), "C0FFEE");
    const DWORD size = split.GetBufferSize();
    const DWORD tx0 = split.GetTransactionAt(0)->GetBufferSize();
    const DWORD tx1 = split.GetTransactionAt(1)->GetBufferSize();
    // The fixed part is 18 bytes: four 32-bit words and the type and version bytes. The 3 is the
    // comment, stored without a terminator.
    EXPECT_EQ(size, 18 + 3 + tx0 + tx1);

    Bytes buffer(size);
    EXPECT_EQ(split.WriteToBuffer(buffer.data()), size);
    // The words are the record kind 2, the whole size, the transaction count and the comment
    // length. Type and version come after the comment, so their place moves with its length:
    // offsets 19 and 20 here, with the first transaction at 21.
    const Bytes head = Concat({Le32(2), Le32(size), Le32(2), Le32(3), {'a', 'b', 'c'}, {1, 5}});
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(head.size())), head);
    Bytes first(tx0);
    split.GetTransactionAt(0)->WriteToBuffer(first.data());
    EXPECT_EQ(Bytes(buffer.begin() + 21, buffer.begin() + 21 + tx0), first);

    CUSBSplit pasted;
    pasted.SetSelected(TRUE);
    pasted.SetHidden(TRUE);
    // Reading starts after the kind word, so 4 bytes fewer are on offer, yet the result is the
    // size of the whole record with that word included.
    EXPECT_EQ(pasted.ReadFromBuffer(buffer.data() + 4, size - 4), size);
    EXPECT_EQ(pasted.GetType(), 1);
    EXPECT_FALSE(pasted.IsSelected());
    EXPECT_FALSE(pasted.IsHidden());
    // The record has no state word, so the state is copied by hand before the two are compared.
    pasted.SetState(split.GetState());
    EXPECT_TRUE(pasted.IsEqual(split));
    EXPECT_EQ(pasted.GetTransactionAt(0)->GetType(), 7);
    EXPECT_EQ(pasted.GetTransactionAt(0)->GetPacketAt(2)->GetDataText(2), "C0FFEE");
}

TEST(USBSplit, PlainSplitCopiesItsTransactionRecord)
{
    CUSBSplit plain;
    addTransaction(plain, 0, {CUSBPacket::PidIn, CUSBPacket::PidData0, CUSBPacket::PidAck});
    const CUSBTransaction* transaction = plain.GetTransactionAt(0);
    // A wrapper is written as its bare transaction, with no split header around it. A reader finds
    // kind 1 at the front where a split record has 2.
    ASSERT_EQ(plain.GetBufferSize(), transaction->GetBufferSize());
    Bytes mine(plain.GetBufferSize());
    Bytes its(transaction->GetBufferSize());
    plain.WriteToBuffer(mine.data());
    transaction->WriteToBuffer(its.data());
    EXPECT_EQ(mine, its);
    EXPECT_EQ(mine[0], 1) << "a transaction record";
}

TEST(USBSplit, ClipboardRecordsThatDoNotFitLeaveTheSplitAlone)
{
    CUSBSplit source(0, TRUE);
    source.SetBookmarkComment("x");
    Bytes buffer(source.GetBufferSize());
    source.WriteToBuffer(buffer.data());
    const DWORD size = static_cast<DWORD>(buffer.size());

    // Tries a record on a new split with a caption and default transactions. A result of 0 is not
    // enough: the split must still equal the copy made before, so ReadFromBuffer may not leave a
    // half-read record in it.
    auto expectRefused = [](const Bytes& bytes, DWORD available) {
        CUSBSplit target(4, TRUE);
        target.SetCaption("keep");
        CUSBSplit before;
        before = target;
        EXPECT_EQ(target.ReadFromBuffer(bytes.data() + 4, available), 0u);
        EXPECT_TRUE(target.IsEqual(before));
    };
    // Fewer bytes than the record says.
    expectRefused(buffer, size - 5);
    // A comment longer than the record.
    Bytes longComment = buffer;
    // Offset 12 is the comment length, the fourth word of the record.
    std::memcpy(longComment.data() + 12, Le32(1000).data(), 4);
    expectRefused(longComment, size - 4);
    // A transaction count beyond the records.
    Bytes manyTransactions = buffer;
    // Offset 8 is the transaction count. With a value this large, a check that multiplies it by a
    // record size in 32 bits would overflow.
    std::memcpy(manyTransactions.data() + 8, Le32(0x7FFFFFFF).data(), 4);
    expectRefused(manyTransactions, size - 4);
    // A transaction record that claims more than the split record holds.
    Bytes badTransaction = buffer;
    // The comment of one letter puts the first transaction at 16 + 1 + 2 = 19, and its size is 4
    // bytes further on. The size of the whole split can't fit there, as 19 bytes are already used.
    std::memcpy(badTransaction.data() + 19 + 4, Le32(size).data(), 4);
    expectRefused(badTransaction, size - 4);
    // A record version later than this program writes.
    Bytes laterVersion = buffer;
    // The type is at 17 and the version right after it, given the comment of one letter.
    laterVersion[18] = CUSBSplit::kCurrentVersion + 1;
    expectRefused(laterVersion, size - 4);
    // A size below the fixed part.
    Bytes tiny = buffer;
    // A split record needs 18 bytes before its comment and transactions, so a size of 10 can't be
    // true.
    std::memcpy(tiny.data() + 4, Le32(10).data(), 4);
    expectRefused(tiny, size - 4);
}

// --- ownership over the pools ------------------------------------------------------------

TEST(USBSplit, DeletingATreeReturnsEveryBlock)
{
    // Pools small enough that part of the items come from the heap.
    CreateItemPools(1);
    CFixedBlockPool& packets = CUSBPacket::GetPool();
    CFixedBlockPool& transactions = CUSBTransaction::GetPool();
    CFixedBlockPool& splits = CUSBSplit::GetPool();
    ASSERT_TRUE(splits.HasArea());
    {
        // The inner scope destroys these splits and the copy before the counts are read and the
        // pools released.
        std::vector<std::unique_ptr<CUSBSplit>> built;
        for (int i = 0; i < 3000; ++i) {
            // The type runs from 0 to kTypeCount - 1 over and over, so trees of different shapes
            // are made and deleted.
            built.push_back(std::make_unique<CUSBSplit>(i % CUSBSplit::kTypeCount, TRUE));
            if (i % 7 == 0)
                built.back()->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
        }
        EXPECT_EQ(splits.GetFreeCount(), 0u) << "the split pool is used up, the rest from the heap";
        EXPECT_GT(transactions.GetUsedCount(), 0u);
        // Copies, loads and pastes make and delete items too.
        CUSBSplit copy;
        copy = *built[1];
        const Bytes record = storeSplit(*built[2]);
        loadSplit(record, copy);
        // Type 3 is written as a split record, whose kind word is skipped for reading. A plain
        // split would write a transaction record here, which has another layout.
        Bytes flat(built[3]->GetBufferSize());
        built[3]->WriteToBuffer(flat.data());
        copy.ReadFromBuffer(flat.data() + 4, static_cast<DWORD>(flat.size() - 4));
    }
    // The test deletes no transaction or packet itself, so zero in their pools shows that deleting
    // a split also deletes the tree below it.
    EXPECT_EQ(splits.GetUsedCount(), 0u);
    EXPECT_EQ(transactions.GetUsedCount(), 0u);
    EXPECT_EQ(packets.GetUsedCount(), 0u);
    ReleaseItemPools();
    EXPECT_FALSE(splits.HasArea());
}

TEST(USBSplit, PoolTableNamesTheSplitPool)
{
    bool found = false;
    int index = 0;
    for (const SItemPool& pool : GetItemPools()) {
        // The entry is found by the pool's address and not by its name, so a wrong name fails its
        // own check. Without found, a table that lacks the pool would pass with nothing checked.
        if (pool.pool == &CUSBSplit::GetPool()) {
            found = true;
            EXPECT_STREQ(pool.name, "split");
            EXPECT_EQ(pool.sharePercent, 20);
            EXPECT_EQ(pool.blockSize, sizeof(CUSBSplit));
            EXPECT_EQ(index, 2) << "created after the packet and transaction pools";
        }
        ++index;
    }
    EXPECT_TRUE(found);
}

} // namespace
