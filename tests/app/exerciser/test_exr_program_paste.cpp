// Pasting copied items into an exerciser program: which records a program
// takes by level, item, program speed, device-emulation flag and editor
// kind, with the warning's reasons in their order; where the pasted items
// land; the timing mode that follows the slowest item; one undo step.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramPaste.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "support/TransferFixtures.h"
#include "ExrProgramReading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using B = CExrProgramBuilder;
using exrpaste::SRecord;

// Short names for the three bus speeds, so the table rows below stay readable. The same constants
// serve as the program's speed and as the speed of the pasted items.
constexpr int ExrProgramPasteH = CUSBPacket::SpeedHigh;
constexpr int ExrProgramPasteF = CUSBPacket::SpeedFull;
constexpr int ExrProgramPasteL = CUSBPacket::SpeedLow;

// The items a test pastes; kept alive for the records that point at them.
struct Items
{
    // Each object sits behind its own unique_ptr, so the raw pointers held in the records stay
    // valid when these vectors grow.
    std::vector<std::unique_ptr<CUSBPacket>> packets;
    std::vector<std::unique_ptr<CUSBTransaction>> transactions;
    std::vector<std::unique_ptr<CUSBSplit>> splits;
    std::vector<std::unique_ptr<CUSBTransfer>> transfers;
    // Filled in the order the helpers are called, which is the order the paste receives. A record
    // points at its object, so edits made to the object after the helper returns are still seen.
    std::vector<SRecord> records;

    // Packets and events both go in as level 0 through the same pointer. Only the flag given to
    // the packet's constructor tells them apart: TRUE here, FALSE in Event.
    void Packet(int pid, int speed)
    {
        packets.push_back(std::make_unique<CUSBPacket>(pid, TRUE));
        packets.back()->SetSpeed(speed);
        records.push_back({0, packets.back().get()});
    }
    void Event(int code, int speed, bool hnp = false)
    {
        packets.push_back(std::make_unique<CUSBPacket>(code, FALSE));
        packets.back()->SetSpeed(speed);
        packets.back()->SetHNP(hnp ? TRUE : FALSE);
        records.push_back({0, packets.back().get()});
    }
    // Hands back the transaction so a test can replace its packets after the record is queued.
    // Tests that do this set the speed again, because the call in here ran before the new packets
    // existed.
    CUSBTransaction* Transaction(int type, int speed)
    {
        transactions.push_back(std::make_unique<CUSBTransaction>(type, TRUE));
        transactions.back()->SetSpeed(speed);
        SRecord r;
        r.level = 1;
        r.transaction = transactions.back().get();
        records.push_back(r);
        return transactions.back().get();
    }
    void Split(int type, int transactions_)
    {
        splits.push_back(std::make_unique<CUSBSplit>(type, TRUE));
        // Brings the split to exactly the requested number of transactions, whatever number its
        // constructor created: too few are topped up, too many are dropped from the front.
        while (splits.back()->GetTransactionCount() < transactions_)
            splits.back()->AddTransaction(CUSBTransaction::TypeBulkInSSplit, TRUE);
        while (splits.back()->GetTransactionCount() > transactions_)
            splits.back()->RemoveAt(0);
        // Splits are high speed in every case, set once the number of transactions is final. A
        // split pasted into a full-speed program is nevertheless expected to report 0x20 alone,
        // without the speed bit.
        splits.back()->SetSpeed(ExrProgramPasteH);
        SRecord r;
        r.level = 2;
        r.split = splits.back().get();
        records.push_back(r);
    }
    void Transfer(int speed)
    {
        transfers.push_back(testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0, 0, 0x12, 0}, {}, speed));
        SRecord r;
        r.level = 3;
        r.transfer = transfers.back().get();
        records.push_back(r);
    }
};

// Ties one list, one builder, one undo history and one timing code together. Tests call Use first,
// then Fill if the program should not start empty, and then Paste.
class ProgramPaste : public testing::Test
{
protected:
    ProgramPaste()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetSpeedCodeTarget(&speedCode);
        history.Attach(&list);
    }
    // The program and the paste target each hold the speed, and the builder and the target each
    // hold the editor kind, so both copies are set here to keep them in agreement. The emulation
    // flag goes to the target alone.
    void Use(BYTE speed, bool emulation = false, int editorKind = 0)
    {
        program.SetSpeed(speed);
        target.programSpeed = speed;
        target.emulationProgram = emulation;
        target.editorKind = editorKind;
        builder.SetEmulationFlag(editorKind);
    }
    // A program of n SOF packets.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            builder.SetInsertPosition(-1, -1, -1, -1, -1);
            builder.AddItem(B::CommandAdd, B::LevelPacket, CUSBPacket::PidSof);
        }
        // Drops the undo steps that filling may have left, so that whatever can be undone later
        // comes from the paste.
        history.Clear(CExrEditHistory::UndoStack);
    }
    // The defaults mean no current transfer and paste after it, which appends to the end of the
    // program. Pass false for after to paste at the head.
    exrpaste::SResult Paste(const Items& items, int current = -1, bool after = true)
    {
        CTracePosition position;
        position.SetLevelMask(15);
        position.SetTransferIndex(current);
        return exrpaste::Paste(target, items.records, position, after);
    }

    // Declared ahead of the builder and the history, which are given its address. Members are
    // destroyed in reverse order, so the list outlives both.
    CTransferList list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
    CExrEditHistory history;
    // Shared by pointer with the builder and the target, so a test can read the timing mode here
    // after a paste.
    DWORD speedCode = B::CommandFullSpeedTiming;
    // The speed, emulation flag and editor kind given here are only starting values, which Use
    // overwrites.
    exrpaste::STarget target{&list, &builder, &history, 1, false, 0, true, &speedCode};
};

// --- the rules as a table -------------------------------------------------------------------

struct RuleCase
{
    const char* name;
    BYTE programSpeed;
    bool emulation;
    int editorKind;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // row fills a fresh Items when it runs.
    void (*make)(Items&);
    // Counts the transfers that end up in the list, not the records pasted: the SOF train is one
    // record but adds 3.
    int added;
    bool refused;
    // Kept apart from refused because a reason can be noted for an item that still goes in, as
    // with the full-speed reset into a high-speed program.
    BYTE reasons;
};

// The reasons are bits: 0x01 speed, 0x02 event, 0x04 packet, 0x08 transaction, 0x10 transfer, 0x20
// split. They add up, so a high-speed idle in a full-speed program gives 0x01 + 0x02 = 0x03, and a
// high-speed transfer there gives 0x01 + 0x10 = 0x11.
const RuleCase kRules[] = {
    {"full-speed SOF into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Packet(CUSBPacket::PidSof, ExrProgramPasteF); }, 0, true, 0x05},
    {"high-speed SOF into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Packet(CUSBPacket::PidSof, ExrProgramPasteH); }, 1, false, 0},
    {"low-speed SOF into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Packet(CUSBPacket::PidSof, ExrProgramPasteL); }, 1, false, 0},
    {"full-speed SOF into low speed", ExrProgramPasteL, false, 0, [](Items& i) { i.Packet(CUSBPacket::PidSof, ExrProgramPasteF); }, 0, true, 0x05},
    {"IN token the builder refuses", ExrProgramPasteF, false, 0, [](Items& i) { i.Packet(CUSBPacket::PidIn, ExrProgramPasteF); }, 0, true, 0x04},
    {"PRE into emulation", ExrProgramPasteF, true, 0, [](Items& i) { i.Packet(CUSBPacket::PidPre, ExrProgramPasteF); }, 0, true, 0x04},
    {"packet in the emulation editor", ExrProgramPasteF, false, 1, [](Items& i) { i.Packet(CUSBPacket::PidSof, ExrProgramPasteF); }, 0, true, 0x04},
    {"event in the emulation editor", ExrProgramPasteF, false, 1, [](Items& i) { i.Event(6, ExrProgramPasteF); }, 0, true, 0x02},
    {"full-speed reset into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Event(6, ExrProgramPasteF); }, 1, false, 0x01},
    {"never-pasted event code 1", ExrProgramPasteF, false, 0, [](Items& i) { i.Event(1, ExrProgramPasteF); }, 0, true, 0x02},
    {"chirp code 26", ExrProgramPasteH, false, 0, [](Items& i) { i.Event(26, ExrProgramPasteH); }, 0, true, 0x02},
    {"HNP idle into a host program", ExrProgramPasteF, false, 0, [](Items& i) { i.Event(2, ExrProgramPasteF, true); }, 0, true, 0x02},
    {"plain idle into a host program", ExrProgramPasteF, false, 0, [](Items& i) { i.Event(2, ExrProgramPasteF); }, 1, false, 0},
    {"high-speed idle into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Event(2, ExrProgramPasteH); }, 0, true, 0x03},
    {"keep-alive into emulation", ExrProgramPasteF, true, 0, [](Items& i) { i.Event(12, ExrProgramPasteF); }, 0, true, 0x02},
    {"keep-alive into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Event(12, ExrProgramPasteH); }, 0, true, 0x02},
    {"bulk IN into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Transaction(0, ExrProgramPasteF); }, 1, false, 0},
    {"high-speed bulk IN into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Transaction(0, ExrProgramPasteH); }, 0, true, 0x09},
    {"ping in the emulation editor", ExrProgramPasteH, false, 1, [](Items& i) { i.Transaction(CUSBTransaction::TypePing, ExrProgramPasteH); }, 1, false, 0},
    {"SOF train", ExrProgramPasteF, false, 0, [](Items& i) {
         CUSBTransaction* t = i.Transaction(29, ExrProgramPasteF);
         // Clears the packets the constructor may have made, so the train holds exactly the three
         // SOFs added next. Each of them becomes an item of its own in the list.
         t->RemoveAllPackets();
         for (int n = 0; n < 3; ++n)
             t->AddPacket(CUSBPacket::PidSof, TRUE);
         t->SetSpeed(ExrProgramPasteF);
     }, 3, false, 0},
    {"keep-alive train into high speed", ExrProgramPasteH, false, 0, [](Items& i) {
         CUSBTransaction* t = i.Transaction(30, ExrProgramPasteH);
         t->RemoveAllPackets();
         // FALSE makes these events rather than packets. As part of a transaction they are refused
         // with 0x08, while a lone keep-alive record is refused with 0x02.
         t->AddPacket(12, FALSE);
         t->AddPacket(12, FALSE);
         t->SetSpeed(ExrProgramPasteH);
     }, 0, true, 0x08},
    {"split into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Split(0, 2); }, 0, true, 0x20},
    {"split into high-speed emulation", ExrProgramPasteH, true, 0, [](Items& i) { i.Split(0, 2); }, 0, true, 0x20},
    {"split into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Split(0, 2); }, 1, false, 0},
    {"split of three transactions", ExrProgramPasteH, false, 0, [](Items& i) { i.Split(0, 3); }, 0, false, 0},
    {"transfer into emulation", ExrProgramPasteF, true, 0, [](Items& i) { i.Transfer(ExrProgramPasteF); }, 0, true, 0x10},
    {"transfer in the emulation editor", ExrProgramPasteF, false, 1, [](Items& i) { i.Transfer(ExrProgramPasteF); }, 0, true, 0x10},
    {"high-speed transfer into full speed", ExrProgramPasteF, false, 0, [](Items& i) { i.Transfer(ExrProgramPasteH); }, 0, true, 0x11},
    {"control transfer into high speed", ExrProgramPasteH, false, 0, [](Items& i) { i.Transfer(ExrProgramPasteH); }, 1, false, 0},
    {"unknown level code", ExrProgramPasteF, false, 0, [](Items& i) { i.records.push_back({7}); }, 0, false, 0},
};

TEST_F(ProgramPaste, RulesByLevelItemSpeedEmulationAndEditor)
{
    for (const RuleCase& c : kRules) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the list is emptied first and the undo stack after it,
        // which also drops any step the removal recorded.
        list.RemoveAll();
        history.Clear(CExrEditHistory::UndoStack);
        Use(c.programSpeed, c.emulation, c.editorKind);
        Items items;
        c.make(items);
        const exrpaste::SResult r = Paste(items);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(list.GetCount(), c.added);
        // Not every item left out counts as refused: a split of three transactions and a record of
        // unknown level add nothing, yet expect no refusal and no reason.
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.reasons, c.reasons);
        // The message depends on refused, not on reasons. The full-speed reset row has reason 0x01
        // but must stay silent.
        EXPECT_EQ(r.Message().IsEmpty(), !c.refused);
        // One paste is one undo step however many items it adds, so the SOF train's three items
        // still count as 1. A paste that adds nothing must leave no step.
        EXPECT_EQ(history.GetUndoCount(), c.added > 0 ? 1 : 0);
    }
}

TEST(ProgramPasteMessage, ReasonsFollowInTheirOwnOrder)
{
    EXPECT_EQ(std::string(exrpaste::RefusalMessage(0x05).c_str()),
              "Some Objects did not paste due to:\n - Speed mismatch\n - Not supported Packet");
    // The transfer line comes before the transaction line.
    const std::string all = exrpaste::RefusalMessage(0x3F).c_str();
    // This is not the order of the bits: the transfer line (0x10) is printed ahead of the
    // transaction line (0x08).
    const char* order[] = {"Speed mismatch", "Not supported Event", "Not supported Packet", "Pasting from Transfer layer",
                           "Not supported Transaction", "Not supported Split"};
    // Starting at 0 with a strict comparison works for the first line too, because the heading
    // stands before it and its position is above 0.
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = all.find(line);
        // Has to stop the test here: npos is the largest size_t, so a missing line would otherwise
        // pass the position check below.
        ASSERT_NE(found, std::string::npos) << line;
        EXPECT_GT(found, at) << line;
        at = found;
    }
}

TEST_F(ProgramPaste, AFullSpeedResetGoesInButTheWarningNamesTheSpeedWhenAnotherIsRefused)
{
    Use(ExrProgramPasteH);
    Items items;
    // On its own this reset would note the speed reason and give no message. The refused IN token
    // after it brings up the warning, which then lists both reasons, 0x01 and 0x04.
    items.Event(6, ExrProgramPasteF);
    items.Packet(CUSBPacket::PidIn, ExrProgramPasteH);
    const exrpaste::SResult r = Paste(items);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(exrtest::Label(list.GetAt(0)), "Bus_Reset");
    EXPECT_EQ(std::string(r.Message().c_str()),
              "Some Objects did not paste due to:\n - Speed mismatch\n - Not supported Packet");
}

// --- what the pasted items become ----------------------------------------------------------

TEST_F(ProgramPaste, AnInAnsweredByAHandshakeExpectsDataFromTheDevice)
{
    Use(ExrProgramPasteF);
    Items items;
    CUSBTransaction* in = items.Transaction(CUSBTransaction::TypeAsyncIn, ExrProgramPasteF);
    // Rebuilds the transaction as an IN token followed by a NAK, with no data packet in it.
    in->RemoveAllPackets();
    in->AddPacket(CUSBPacket::PidIn, TRUE);
    in->AddPacket(CUSBPacket::PidNak, TRUE);
    in->SetSpeed(ExrProgramPasteF);
    Paste(items);
    ASSERT_EQ(list.GetCount(), 1);
    const CUSBTransaction* t = list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0);
    ASSERT_EQ(t->GetPacketCount(), 2);
    // The captured NAK is not copied. Its place is taken by a DATA0 that is not a host packet, so
    // the program expects the device to send data there.
    EXPECT_EQ(t->GetPacketAt(1)->GetPid(), CUSBPacket::PidData0);
    EXPECT_FALSE(t->GetPacketAt(1)->IsHostPacket());
    EXPECT_EQ(t->GetType(), CUSBTransaction::TypeAsyncIn);
}

TEST_F(ProgramPaste, APreambleTransactionTakesItsPreambleType)
{
    Use(ExrProgramPasteF);
    Items items;
    CUSBTransaction* t = items.Transaction(CUSBTransaction::TypeAsyncOut, ExrProgramPasteL);
    t->InsertPacketAt(0, CUSBPacket::PidPre, TRUE);
    // Only the preamble is full speed, while the packets behind it stay low. The two must differ
    // for the check on lowestSpeed to show which packet the speed was read from.
    t->GetPacketAt(0)->SetSpeed(ExrProgramPasteF);
    const exrpaste::SResult r = Paste(items);
    ASSERT_EQ(list.GetCount(), 1) << r.Message().c_str();
    EXPECT_EQ(list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypeAsyncOutPre);
    // The speed is the token's, behind the preamble: low.
    EXPECT_EQ(r.lowestSpeed, ExrProgramPasteL);
}

TEST_F(ProgramPaste, APastedTransferKeepsItsStagesAndData)
{
    Use(ExrProgramPasteH);
    Items items;
    // Built by hand instead of with Items::Transfer, because that helper passes no data bytes and
    // this test needs a transfer that has some.
    items.transfers.push_back(
        testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0, 0, 0x12, 0}, {0x12, 0x01, 0x00, 0x02}, ExrProgramPasteH));
    SRecord r;
    r.level = 3;
    r.transfer = items.transfers.back().get();
    items.records.push_back(r);
    Paste(items);
    ASSERT_EQ(list.GetCount(), 1);
    const CUSBTransfer* pasted = list.GetAt(0);
    EXPECT_EQ(pasted->GetType(), CUSBTransfer::TypeControl);
    EXPECT_EQ(pasted->GetSplitCount(), items.transfers[0]->GetSplitCount());
    CByteArray setup;
    pasted->GetData(setup, TRUE);
    // Stops the test before setup[1] is read from a buffer that may be too short.
    ASSERT_GE(setup.GetSize(), 8);
    EXPECT_EQ(setup[1], 0x06);
    EXPECT_EQ(pasted->GetPort(), 1);
}

// --- placement -----------------------------------------------------------------------------

struct PlaceCase
{
    const char* name;
    int current;
    bool after;
    bool refuseFirst;
    // Also gives the expected number of pasted items, since the list must hold the four SOFs plus
    // one entry for each index here.
    std::vector<int> pastedAt;  // indices of the pasted items afterwards
    int scrollTo;
};

TEST_F(ProgramPaste, PlacementAfterTheCurrentTransferAtTheEndOrAtTheHead)
{
    // Four SOFs sit at 0 to 3 before each paste. After transfer 1 the new items take 2 to 4 and
    // the view stays at 1; when appended they take 4 to 6 and the view goes to the last, 6. For
    // the head, the current index 2 has no effect and the view goes to 0.
    const PlaceCase cases[] = {
        {"after the current transfer", 1, true, false, {2, 3, 4}, 1},
        {"on the last transfer appends", 3, true, false, {4, 5, 6}, 6},
        {"no current position appends", -1, true, false, {4, 5, 6}, 6},
        {"at the head", 2, false, false, {0, 1, 2}, 0},
        {"at the head, the first refused", 2, false, true, {1, 2}, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.RemoveAll();
        Use(ExrProgramPasteF);
        Fill(4);
        Items items;
        if (c.refuseFirst)
            items.Packet(CUSBPacket::PidIn, ExrProgramPasteF);
        else
            items.Event(4, ExrProgramPasteF);
        items.Event(4, ExrProgramPasteF);
        items.Event(4, ExrProgramPasteF);
        const exrpaste::SResult r = Paste(items, c.current, c.after);
        ASSERT_EQ(list.GetCount(), 4 + static_cast<int>(c.pastedAt.size()));
        // Event 4 is labelled Resume and the filler is all SOF, so the labels alone show where the
        // pasted items went. The indices are gathered in rising order, as pastedAt lists them.
        std::vector<int> resumes;
        for (int i = 0; i < list.GetCount(); ++i)
            if (exrtest::Label(list.GetAt(i)) == "Resume")
                resumes.push_back(i);
        EXPECT_EQ(resumes, c.pastedAt);
        EXPECT_EQ(r.scrollTo, c.scrollTo);
        // One undo takes exactly the pasted items back.
        ASSERT_TRUE(history.CanUndo());
        history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition());
        EXPECT_EQ(exrtest::Runs(list), "SOF*4");
        // Both stacks are cleared, since the undo just done may have left a redo step that would
        // carry over into the next case.
        history.Clear(CExrEditHistory::UndoStack);
        history.Clear(CExrEditHistory::RedoStack);
    }
}

// A refused record must not leave a gap: the second Resume follows the first directly, with no SOF
// between them, and one undo removes both.
TEST_F(ProgramPaste, ARefusalInTheMiddleStillLeavesThePastedItemsTogether)
{
    Use(ExrProgramPasteF);
    Fill(2);
    Items items;
    items.Event(4, ExrProgramPasteF);
    items.Packet(CUSBPacket::PidIn, ExrProgramPasteF);
    items.Event(4, ExrProgramPasteF);
    Paste(items, 0, false);
    EXPECT_EQ(exrtest::Runs(list), "Resume*2 SOF*2");
    history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition());
    EXPECT_EQ(exrtest::Runs(list), "SOF*2");
}

// --- timing mode ---------------------------------------------------------------------------

TEST_F(ProgramPaste, TheTimingModeFollowsTheSlowestItem)
{
    struct Case
    {
        const char* name;
        BYTE speed;
        int fill;  // full-speed SOFs already there
        int pasted;
        // Differs from the expected value in every case, so a paste that leaves the timing mode
        // alone fails.
        DWORD before;
        DWORD after;
    } const cases[] = {
        {"low-speed item into an empty full-speed program", ExrProgramPasteF, 0, ExrProgramPasteL, B::CommandFullSpeedTiming, B::CommandLowSpeedTiming},
        {"low-speed item beside full-speed transfers", ExrProgramPasteF, 2, ExrProgramPasteL, B::CommandLowSpeedTiming, B::CommandFullSpeedTiming},
        {"high-speed program", ExrProgramPasteH, 0, ExrProgramPasteH, B::CommandFullSpeedTiming, B::CommandHighSpeedTiming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.RemoveAll();
        Use(c.speed);
        Fill(c.fill);
        // Fill gives its SOFs no speed, so it is set here on their splits.
        for (int i = 0; i < list.GetCount(); ++i)
            list.GetAt(i)->GetSplitAt(0)->SetSpeed(ExrProgramPasteF);
        // Set only after Use and Fill, because the builder also holds a pointer to this variable
        // and could change it while the program is being filled.
        speedCode = c.before;
        Items items;
        items.Event(4, c.pasted);
        Paste(items);
        EXPECT_EQ(speedCode, c.after);
    }
}

// An empty selection must have no effect even with a current transfer. Fill has cleared the undo
// stack, so CanUndo being false shows that the paste opened no empty step.
TEST_F(ProgramPaste, NoRecordsPasteNothingAndSayNothing)
{
    Use(ExrProgramPasteF);
    Fill(1);
    Items items;
    const exrpaste::SResult r = Paste(items, 0);
    EXPECT_EQ(r.added, 0);
    EXPECT_FALSE(r.refused);
    EXPECT_TRUE(r.Message().IsEmpty());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace
