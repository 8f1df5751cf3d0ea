// The program builder's structural commands: Add, Insert and Delete at each
// level with the insertion point they leave, the new items of each level,
// frame numbers and the packet operations of the editor.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <gtest/gtest.h>

namespace {

using B = CExrProgramBuilder;

struct Point
{
    int transfer, split, transaction, packet;
    bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.transfer << "," << p.split << "," << p.transaction << "," << p.packet << ")";
}

// A program of its own with its builder.
class ProgramEdits : public ::testing::Test
{
protected:
    ProgramEdits()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
    }

    void At(const Point& p) { builder.SetInsertPosition(p.transfer, p.split, p.transaction, p.packet, -1); }
    Point Where() const
    {
        return {builder.GetTransferIndex(), builder.GetSplitIndex(), builder.GetTransactionIndex(),
                builder.GetPacketIndex()};
    }
    CUSBTransfer* Append(int level, int type)
    {
        At({-1, -1, -1, -1});
        builder.AddItem(B::CommandAdd, level, type);
        return list.GetLast();
    }
    static const CUSBPacket* Record(const CTransferList& l, int t, int s, int x, int p)
    {
        const CUSBTransfer* transfer = l.GetAt(t);
        const CUSBSplit* split = transfer ? transfer->GetSplitAt(s) : nullptr;
        const CUSBTransaction* transaction = split ? split->GetTransactionAt(x) : nullptr;
        return transaction ? transaction->GetPacketAt(p) : nullptr;
    }

    CTransferList list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
};

TEST_F(ProgramEdits, AddPlacesTheItemAndLeavesThePointOnIt)
{
    // A split bulk IN transfer (two splits of two transactions each is too
    // much; one split of two transactions) to add into.
    program.SetSpeed(0);
    Append(B::LevelTransfer, CUSBTransfer::TypeSplitBulkIn)->SetExpanded(TRUE);
    ASSERT_EQ(list.GetCount(), 1);
    ASSERT_EQ(list.GetAt(0)->GetSplitCount(), 1);
    ASSERT_EQ(list.GetAt(0)->GetSplitAt(0)->GetTransactionCount(), 2);

    struct Case
    {
        const char* what;
        int level;
        int type;
        Point at;
        Point after;
        // What lies at `after` then: a PID, an event code (negative: -code),
        // a transaction type (level 3) or a split type (level 4).
        int expected;
    };
    const Case cases[] = {
        {"packet appended to a transaction", B::LevelPacket, CUSBPacket::PidPre, {0, 0, 1, -1}, {0, 0, 1, 3}, CUSBPacket::PidPre},
        {"packet inserted before packet 1", B::LevelPacket, CUSBPacket::PidSof, {0, 0, 0, 1}, {0, 0, 0, 1}, CUSBPacket::PidSof},
        {"event inserted first", B::LevelEvent, B::EventResume, {0, 0, 0, 0}, {0, 0, 0, 0}, -B::EventResume},
        {"transaction appended", B::LevelTransaction, CUSBTransaction::TypePing, {0, 0, -1, -1}, {0, 0, 2, -1}, CUSBTransaction::TypePing},
        {"transaction inserted first", B::LevelTransaction, CUSBTransaction::TypeAsyncOut, {0, 0, 0, -1}, {0, 0, 0, -1}, CUSBTransaction::TypeAsyncOut},
        {"split appended", B::LevelSplit, CUSBSplit::TypeIntOut, {0, -1, -1, -1}, {0, 1, -1, -1}, CUSBSplit::TypeIntOut},
        {"split inserted first", B::LevelSplit, CUSBSplit::TypeSetup, {0, 0, -1, -1}, {0, 0, -1, -1}, CUSBSplit::TypeSetup},
        {"transfer inserted at the point", B::LevelTransfer, CUSBTransfer::TypeBulkOut, {0, -1, -1, -1}, {0, -1, -1, -1}, CUSBTransfer::TypeBulkOut},
        {"transfer appended without a point", B::LevelTransfer, CUSBTransfer::TypeIntIn, {-1, -1, -1, -1}, {2, -1, -1, -1}, CUSBTransfer::TypeIntIn},
    };
    for (const Case& c : cases) {
        At(c.at);
        builder.AddItem(B::CommandAdd, c.level, c.type);
        EXPECT_EQ(Where(), c.after) << c.what;
        const Point& p = c.after;
        const CUSBTransfer* transfer = list.GetAt(p.transfer);
        ASSERT_NE(transfer, nullptr) << c.what;
        switch (c.level) {
        case B::LevelPacket:
        case B::LevelEvent: {
            const CUSBPacket* record = Record(list, p.transfer, p.split, p.transaction, p.packet);
            ASSERT_NE(record, nullptr) << c.what;
            EXPECT_EQ(record->IsPacket() ? record->GetPid() : -record->GetEventCode(), c.expected) << c.what;
            break;
        }
        case B::LevelTransaction:
            EXPECT_EQ(transfer->GetSplitAt(p.split)->GetTransactionAt(p.transaction < 0 ? 0 : p.transaction)->GetType(),
                      c.expected)
                << c.what;
            break;
        case B::LevelSplit:
            EXPECT_EQ(transfer->GetSplitAt(p.split < 0 ? 0 : p.split)->GetType(), c.expected) << c.what;
            break;
        default:
            EXPECT_EQ(transfer->GetType(), c.expected) << c.what;
            break;
        }
    }
    // After "transaction appended" the point stays on index 2 only when the
    // transaction index became the count; the table checks it. A level the
    // builder does not know changes nothing.
    const int before = list.GetCount();
    At({0, 0, 0, 0});
    builder.AddItem(B::CommandAdd, 7, 0);
    EXPECT_EQ(list.GetCount(), before);
}

TEST_F(ProgramEdits, InsertMakesANewTransferAtThePoint)
{
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);

    At({-1, -1, -1, -1});
    builder.AddItem(B::CommandInsert, B::LevelPacket, CUSBPacket::PidSof);
    EXPECT_EQ(list.GetCount(), 2) << "no insertion point: nothing";

    // Whatever the level, the item comes in a transfer of its own.
    At({1, 0, 0, 1});
    builder.AddItem(B::CommandInsert, B::LevelPacket, CUSBPacket::PidSof);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Record(list, 1, 0, 0, 0)->GetPid(), CUSBPacket::PidSof);
    EXPECT_EQ(list.GetAt(2)->GetType(), CUSBTransfer::TypeBulkIn);
    EXPECT_EQ(builder.GetTransferIndex(), 1);

    At({0, -1, -1, -1});
    builder.AddItem(B::CommandInsert, B::LevelTransaction, CUSBTransaction::TypeSetup);
    EXPECT_EQ(list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypeSetup);
    EXPECT_EQ(list.GetAt(1)->GetType(), CUSBTransfer::TypeBulkOut);
}

TEST_F(ProgramEdits, NewItemsOfEachLevel)
{
    // Code 29: an HNP bus idle of 4 ms; a plain bus idle lasts 1 ms.
    const CUSBPacket* hnp = Record(list, list.GetCount(), 0, 0, 0);
    Append(B::LevelEvent, B::kHnpIdleCode);
    hnp = Record(list, 0, 0, 0, 0);
    ASSERT_NE(hnp, nullptr);
    EXPECT_EQ(hnp->GetEventCode(), B::EventBusIdle);
    EXPECT_TRUE(hnp->IsHNP());
    EXPECT_DOUBLE_EQ(hnp->GetRawDuration(), 0.004);
    Append(B::LevelEvent, B::EventBusIdle);
    EXPECT_DOUBLE_EQ(Record(list, 1, 0, 0, 0)->GetRawDuration(), 0.001);
    // Code 29 inserted into a transaction is the same event.
    At({1, 0, 0, -1});
    builder.AddItem(B::CommandAdd, B::LevelEvent, B::kHnpIdleCode);
    EXPECT_TRUE(Record(list, 1, 0, 0, 1)->IsHNP());
    EXPECT_EQ(Record(list, 1, 0, 0, 1)->GetEventCode(), B::EventBusIdle);

    // New ISO, BULK and INT transfers are addressed 2, endpoint 1; control
    // transfers keep the model's defaults.
    struct Case
    {
        int type;
        int address;
        int endpoint;
    };
    const Case cases[] = {
        {CUSBTransfer::TypeIsoIn, 2, 1},  {CUSBTransfer::TypeIsoOut, 2, 1}, {CUSBTransfer::TypeBulkIn, 2, 1},
        {CUSBTransfer::TypeBulkOut, 2, 1}, {CUSBTransfer::TypeIntIn, 2, 1},  {CUSBTransfer::TypeIntOut, 2, 1},
        {CUSBTransfer::TypeControl, 0, 0},
    };
    for (const Case& c : cases) {
        const CUSBTransfer* t = Append(B::LevelTransfer, c.type);
        EXPECT_EQ(t->GetType(), c.type);
        EXPECT_EQ(t->GetDeviceAddress(), c.address) << c.type;
        EXPECT_EQ(t->GetEndpoint(), c.endpoint) << c.type;
        // Every token is derived: its CRC5 fits its address and endpoint.
        const CUSBPacket* token = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
        CUSBPacket check(token->GetPid(), TRUE);
        check.SetFieldText(CUSBPacket::FieldAddress, FormatString("%d", c.address), 0);
        check.SetFieldText(CUSBPacket::FieldEndpoint, FormatString("%d", c.endpoint), 0);
        builder.SetTokenCRC5(&check);
        EXPECT_EQ(token->GetFieldValue(CUSBPacket::FieldCRC5), check.GetFieldValue(CUSBPacket::FieldCRC5));
    }

    // Split and transaction levels build their defaults in a plain transfer.
    const CUSBTransfer* split = Append(B::LevelSplit, CUSBSplit::TypeIntIn);
    EXPECT_EQ(split->GetSplitAt(0)->GetType(), CUSBSplit::TypeIntIn);
    EXPECT_EQ(split->GetSplitAt(0)->GetTransactionCount(), 2);
    const CUSBTransfer* ping = Append(B::LevelTransaction, CUSBTransaction::TypePing);
    EXPECT_EQ(ping->GetSplitAt(0)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypePing);
    EXPECT_EQ(ping->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), 2);
}

TEST_F(ProgramEdits, DeleteRemovesEmptiedParentsAndStepsBack)
{
    // Transfer 0: a lone SOF; 1: an expanded bulk OUT of two transactions
    // (a split each); 2: a collapsed bulk IN; 3: an expanded split bulk IN.
    program.SetSpeed(0);
    Append(B::LevelPacket, CUSBPacket::PidSof);
    CUSBTransfer* out = Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    out->SetTransactionCount(2);
    out->SetExpanded(TRUE);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn)->SetExpanded(FALSE);
    Append(B::LevelTransfer, CUSBTransfer::TypeSplitBulkIn)->SetExpanded(TRUE);
    ASSERT_EQ(out->GetSplitCount(), 2);

    struct Case
    {
        const char* what;
        Point at;
        Point after;
        int transfers;
    };
    const Case cases[] = {
        // The only split of a transfer: the transfer goes with it.
        {"split", {3, 0, -1, -1}, {2, -1, -1, -1}, 3},
        // A packet: the point steps to the packet before it.
        {"packet", {1, 1, 0, 1}, {1, 1, 0, 0}, 3},
        // A collapsed transfer goes whole whatever the point names.
        {"collapsed transfer", {2, 0, 0, 1}, {1, 0, 0, 1}, 2},
        // The only transaction of a split: the split goes with it.
        {"transaction", {1, 1, 0, -1}, {1, 0, -1, -1}, 2},
        // The lone SOF: its transaction, split and transfer go with it.
        {"only packet of a transfer", {0, 0, 0, 0}, {-1, -1, -1, -1}, 1},
    };
    for (const Case& c : cases) {
        At(c.at);
        builder.AddItem(B::CommandDelete, -1, -1);
        EXPECT_EQ(Where(), c.after) << c.what;
        EXPECT_EQ(list.GetCount(), c.transfers) << c.what;
    }
    EXPECT_EQ(list.GetAt(0)->GetType(), CUSBTransfer::TypeBulkOut);
    EXPECT_EQ(list.GetAt(0)->GetSplitCount(), 1);

    // The packets of the last transaction one by one: the transfer goes
    // with the last of them.
    const int packets = list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount();
    for (int i = packets - 1; i >= 0; --i) {
        At({0, 0, 0, i});
        builder.AddItem(B::CommandDelete, -1, -1);
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Where(), (Point{-1, -1, -1, -1}));
}

TEST_F(ProgramEdits, DeleteRecomputesTheToggles)
{
    CUSBTransfer* first = Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    first->SetTransactionCount(2);
    first->SetDeviceAddress(2);
    first->SetEndpoint(1);
    first->SetExpanded(TRUE);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    builder.UpdateDataToggles(-1);
    const auto dataPid = [&](int t, int s) {
        const CUSBTransaction* transaction = list.GetAt(t)->GetSplitAt(s)->GetTransactionAt(0);
        return transaction->GetPacketAt(1)->GetPid();
    };
    ASSERT_EQ(dataPid(0, 1), CUSBPacket::PidData1);
    ASSERT_EQ(dataPid(1, 0), CUSBPacket::PidData0);
    At({0, 1, 0, -1});
    builder.AddItem(B::CommandDelete, -1, -1);
    EXPECT_EQ(dataPid(1, 0), CUSBPacket::PidData1) << "the next OUT toggles on from the one left";
}

TEST_F(ProgramEdits, FrameNumbersOfAddedSofs)
{
    struct Case
    {
        const char* what;
        int speed;
        std::vector<int> before; // frame numbers of SOFs already there
        int next;
    };
    const Case cases[] = {
        {"full speed, none", 1, {}, 0},
        {"full speed, after 5", 1, {3, 5}, 6},
        {"full speed wraps", 1, {2047}, 0},
        {"low speed", 2, {7}, 0},
        {"high speed, seven of a frame", 0, {4, 4, 4, 4, 4, 4, 4}, 4},
        {"high speed, eight of a frame", 0, {4, 4, 4, 4, 4, 4, 4, 4}, 5},
        {"high speed, a frame begun", 0, {3, 3, 4, 4}, 4},
        {"high speed wraps", 0, {2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047}, 0},
    };
    for (const Case& c : cases) {
        list.RemoveAll();
        program.SetSpeed(static_cast<BYTE>(c.speed));
        for (int frame : c.before) {
            CUSBTransfer* t = list.AddNew();
            t->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
            CUSBPacket* sof = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
            sof->SetPid(CUSBPacket::PidSof);
            sof->SetFieldText(CUSBPacket::FieldFrame, FormatString("%d", frame), 0);
        }
        EXPECT_EQ(builder.NextFrameNumber(list.GetCount()), c.next) << c.what;
        Append(B::LevelPacket, CUSBPacket::PidSof);
        EXPECT_EQ(Record(list, list.GetCount() - 1, 0, 0, 0)->GetFieldValue(CUSBPacket::FieldFrame), c.next)
            << c.what;
    }
    // Eight high-speed SOFs added one by one share frame 0; the ninth opens frame 1.
    list.RemoveAll();
    program.SetSpeed(0);
    for (int i = 0; i < 9; ++i)
        Append(B::LevelPacket, CUSBPacket::PidSof);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Record(list, i, 0, 0, 0)->GetFieldValue(CUSBPacket::FieldFrame), i < 8 ? 0 : 1) << i;
}


// A run of adds (as a paste makes) carries the SOF frame number forward and
// leaves the toggles to one pass at the end; the program must come out as
// the same adds made one at a time make it: inserts in a row, a step back
// to an earlier place, appends after.
TEST_F(ProgramEdits, AnAddRunGivesWhatSingleAddsGive)
{
    struct Op
    {
        int at;  // -1: append
        int level;
        int type;
    };
    std::vector<Op> ops;
    for (int i = 0; i < 12; ++i)
        ops.push_back(i % 3 == 2 ? Op{2 + i, B::LevelTransaction, CUSBTransaction::TypeAsyncOut}
                                 : Op{2 + i, B::LevelPacket, CUSBPacket::PidSof});
    ops.push_back({1, B::LevelPacket, CUSBPacket::PidSof});
    ops.push_back({1, B::LevelTransaction, CUSBTransaction::TypeAsyncOut});
    for (int i = 0; i < 10; ++i)
        ops.push_back({-1, i == 4 ? B::LevelTransaction : B::LevelPacket,
                       i == 4 ? static_cast<int>(CUSBTransaction::TypeAsyncOut) : static_cast<int>(CUSBPacket::PidSof)});

    // Each record's PID and frame field, transfer by transfer.
    auto build = [&](int speed, bool run) {
        CTransferList l;
        CExrProgram p(1);
        p.SetSpeed(static_cast<BYTE>(speed));
        CExrProgramBuilder b;
        b.SetTransferList(&l);
        b.SetProgram(&p);
        for (int i = 0; i < 13; ++i) {
            b.SetInsertPosition(-1, -1, -1, -1, -1);
            if (i == 3 || i == 12)
                b.AddItem(B::CommandAdd, B::LevelTransaction, CUSBTransaction::TypeAsyncOut);
            else
                b.AddItem(B::CommandAdd, B::LevelPacket, CUSBPacket::PidSof);
        }
        b.SetAddRun(run ? TRUE : FALSE);
        for (const Op& op : ops) {
            b.SetInsertPosition(op.at, -1, -1, -1, -1);
            b.AddItem(op.at < 0 ? B::CommandAdd : B::CommandInsert, op.level, op.type);
        }
        b.SetAddRun(FALSE);
        b.UpdateDataToggles(-1);
        std::vector<std::pair<int, DWORD>> records;
        for (int t = 0; t < l.GetCount(); ++t)
            for (const CUSBPacket* packet : l.GetAt(t)->GetSplitAt(0)->GetTransactionAt(0)->GetPackets())
                records.emplace_back(packet->GetPid(), packet->GetPid() == CUSBPacket::PidSof
                                                           ? packet->GetFieldValue(CUSBPacket::FieldFrame)
                                                           : 0);
        return records;
    };
    for (int speed : {0, 1, 2}) {
        SCOPED_TRACE(speed);
        const auto single = build(speed, false);
        ASSERT_EQ(single.size(), 37u + 8u * 2u) << "37 transfers, eight OUTs of OUT, DATA, ACK";
        EXPECT_EQ(build(speed, true), single);
    }
}
TEST_F(ProgramEdits, PacketOperations)
{
    program.SetSpeed(1);
    Append(B::LevelPacket, CUSBPacket::PidSof);
    // ResetPacketFields: defaults of a pasted packet at the program's speed.
    CUSBPacket token(CUSBPacket::PidIn, TRUE);
    token.SetSpeed(0);
    token.SetFieldText(CUSBPacket::FieldAddress, "9", 0);
    builder.ResetPacketFields(&token);
    EXPECT_EQ(token.GetSpeed(), 1);
    EXPECT_EQ(token.GetFieldValue(CUSBPacket::FieldAddress), 0);
    EXPECT_EQ(token.GetFieldValue(CUSBPacket::FieldEndpoint), 0);
    EXPECT_EQ(token.GetFieldValue(CUSBPacket::FieldCRC5), 0x02) << "IN to 0.0";
    CUSBPacket sof(CUSBPacket::PidSof, TRUE);
    builder.ResetPacketFields(&sof);
    EXPECT_EQ(sof.GetFieldValue(CUSBPacket::FieldFrame), 1) << "after the program's SOF 0";
    CUSBPacket split(CUSBPacket::PidSplit, TRUE);
    split.SetFieldText(CUSBPacket::FieldHubAddress, "5", 0);
    split.SetFieldText(CUSBPacket::FieldHubPort, "3", 0);
    builder.ResetPacketFields(&split);
    EXPECT_EQ(split.GetFieldValue(CUSBPacket::FieldHubAddress), 0);
    EXPECT_EQ(split.GetFieldValue(CUSBPacket::FieldHubPort), 0);

    // SetTokenField: every token of the transfer, the value's low byte.
    CUSBTransfer* control = Append(B::LevelTransfer, CUSBTransfer::TypeControl);
    builder.SetTokenField(CUSBPacket::FieldAddress, 0x105, control);
    int tokens = 0;
    for (int s = 0; s < control->GetSplitCount(); ++s)
        for (int x = 0; x < control->GetSplitAt(s)->GetTransactionCount(); ++x) {
            const CUSBTransaction* transaction = control->GetSplitAt(s)->GetTransactionAt(x);
            const CUSBPacket* t = transaction->GetPacketAt(0);
            ++tokens;
            EXPECT_EQ(t->GetFieldValue(CUSBPacket::FieldAddress), 5);
            CUSBPacket check(t->GetPid(), TRUE);
            check.SetFieldText(CUSBPacket::FieldAddress, "5", 0);
            check.SetFieldText(CUSBPacket::FieldEndpoint, "0", 0);
            builder.SetTokenCRC5(&check);
            EXPECT_EQ(t->GetFieldValue(CUSBPacket::FieldCRC5), check.GetFieldValue(CUSBPacket::FieldCRC5));
        }
    EXPECT_GE(tokens, 2);
}

TEST_F(ProgramEdits, BitWidthAsksTheOwnersHook)
{
    Append(B::LevelPacket, CUSBPacket::PidSof);
    Append(B::LevelEvent, B::EventResume);
    const CUSBPacket* shown = nullptr;
    builder.SetBitWidthHook([&](CUSBPacket* packet) {
        shown = packet;
        return TRUE;
    });
    struct Case
    {
        const char* what;
        int speed;
        Point at;
        bool shows;
    };
    const Case cases[] = {
        {"a full-speed packet", 1, {0, 0, 0, 0}, true},
        {"a low-speed packet", 2, {0, 0, 0, 0}, true},
        {"high speed", 0, {0, 0, 0, 0}, false},
        {"a bus event", 1, {1, 0, 0, 0}, false},
        {"no record", 1, {0, 0, 0, 3}, false},
    };
    for (const Case& c : cases) {
        shown = nullptr;
        program.SetSpeed(static_cast<BYTE>(c.speed));
        At(c.at);
        builder.AddItem(B::CommandBitWidth, -1, -1);
        EXPECT_EQ(builder.GetLastBitWidthShown() != FALSE, c.shows) << c.what;
        EXPECT_EQ(shown != nullptr, c.shows) << c.what;
    }
    // Without a hook nothing is shown.
    builder.SetBitWidthHook({});
    program.SetSpeed(1);
    At({0, 0, 0, 0});
    builder.AddItem(B::CommandBitWidth, -1, -1);
    EXPECT_FALSE(builder.GetLastBitWidthShown());
}

} // namespace
