// The program builder's answers to the editor: which items may be added by
// speed and host mode, which commands are enabled where, and which cells of
// a program row are locked, host side and device side.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using B = CExrProgramBuilder;

TEST(ProgramRules, AddPermissionsBySpeedAndMode)
{
    enum Kind
    {
        Packet,
        Event,
        Transaction,
        Split,
        Transfer
    };
    struct Case
    {
        Kind kind;
        int code;
        // Allowed at high, full, low speed in host mode; and in device mode
        // (mode word 0) at full speed.
        bool high, full, low, device;
    };
    const Case cases[] = {
        {Packet, CUSBPacket::PidSof, true, true, true, false},
        {Packet, CUSBPacket::PidUserDefined, true, true, true, false},
        {Packet, CUSBPacket::PidPre, false, true, true, false},
        {Packet, CUSBPacket::PidOut, false, false, false, false},
        {Packet, CUSBPacket::PidAck, false, false, false, false},
        {Event, B::EventBusIdle, true, true, true, false},
        {Event, B::EventResume, true, true, true, false},
        {Event, B::EventBusReset, true, true, true, false},
        {Event, B::EventDisconnect, true, true, true, false},
        {Event, B::EventConnect, true, true, true, false},
        {Event, B::EventKeepAlive, false, true, true, false},
        {Event, 13, false, false, false, false},
        {Transaction, CUSBTransaction::TypeAsyncIn, true, true, true, true},
        {Transaction, CUSBTransaction::TypeSetup, true, true, true, true},
        {Transaction, CUSBTransaction::TypePing, true, false, false, false},
        {Transaction, CUSBTransaction::TypeIsoInCSplit, true, false, false, false},
        {Transaction, CUSBTransaction::TypeIsoOutCSplit, false, false, false, false},
        {Transaction, CUSBTransaction::TypeIntOutCSplit, true, false, false, false},
        {Transaction, CUSBTransaction::TypeSingle, false, false, false, false},
        {Transaction, CUSBTransaction::TypeAsyncInPre, false, true, false, true},
        {Transaction, CUSBTransaction::TypeSetupPre, false, true, false, true},
        {Transaction, CUSBTransaction::TypeControlInSSplit, true, false, false, false},
        {Transaction, CUSBTransaction::TypeControlOutCSplit, true, false, false, false},
        {Transaction, CUSBTransaction::TypeKeepAlives, false, false, false, false},
        {Split, CUSBSplit::TypeBulkIn, true, false, false, false},
        {Split, CUSBSplit::TypeControlOut, true, false, false, false},
        {Split, CUSBSplit::TypePlain, false, false, false, false},
        {Transfer, CUSBTransfer::TypeControl, true, true, true, true},
        {Transfer, CUSBTransfer::TypeBulkOut, true, true, true, true},
        {Transfer, CUSBTransfer::TypeSplitControl, true, false, false, false},
        {Transfer, CUSBTransfer::TypeSplitIntOut, true, false, false, false},
        {Transfer, 18, false, false, false, false},
    };
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    const auto ask = [&](const Case& c) {
        switch (c.kind) {
        case Packet:
            return builder.CanAddPacket(1, 2, 3, 4, c.code);
        case Event:
            return builder.CanAddEvent(1, 2, 3, 4, c.code);
        case Transaction:
            return builder.CanAddTransaction(1, 2, 3, 4, c.code);
        case Split:
            return builder.CanAddSplit(1, 2, 3, 4, c.code);
        default:
            return builder.CanAddTransfer(1, 2, 3, 4, c.code);
        }
    };
    for (const Case& c : cases) {
        program.SetMode(1);
        for (int speed = 0; speed < 3; ++speed) {
            program.SetSpeed(static_cast<BYTE>(speed));
            const bool expected = speed == 0 ? c.high : speed == 1 ? c.full : c.low;
            EXPECT_EQ(ask(c) != FALSE, expected) << "kind " << c.kind << " code " << c.code << " speed " << speed;
        }
        program.SetMode(0);
        program.SetSpeed(1);
        EXPECT_EQ(ask(c) != FALSE, c.device) << "kind " << c.kind << " code " << c.code << " device mode";
    }

    // The questions store the insertion point: packets and events all four
    // indices, the others the first three.
    builder.SetInsertPosition(-1, -1, -1, 7, -1);
    builder.CanAddTransaction(1, 2, 3, 9, 0);
    EXPECT_EQ(builder.GetTransferIndex(), 1);
    EXPECT_EQ(builder.GetSplitIndex(), 2);
    EXPECT_EQ(builder.GetTransactionIndex(), 3);
    EXPECT_EQ(builder.GetPacketIndex(), 7);
    builder.CanAddEvent(4, 5, 6, 8, B::EventResume);
    EXPECT_EQ(builder.GetPacketIndex(), 8);
}

TEST(ProgramRules, CommandEnableAtTheInsertionPoint)
{
    CTransferList list;
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    // Transfer 0: bulk IN (IN from the board, DATA0 from the device, ACK
    // from the board); transfer 1: a PING; transfer 2: a PRE.
    for (const auto& [level, type] : {std::pair{B::LevelTransfer, int(CUSBTransfer::TypeBulkIn)},
                                      std::pair{B::LevelTransaction, int(CUSBTransaction::TypePing)},
                                      std::pair{B::LevelPacket, int(CUSBPacket::PidPre)}}) {
        builder.SetInsertPosition(-1, -1, -1, -1, -1);
        builder.AddItem(B::CommandAdd, level, type);
    }
    struct Case
    {
        int command;
        int t, s, x, p;
        bool full, high;
    };
    const Case cases[] = {
        {B::CommandAdd, -1, -1, -1, -1, true, true},
        {B::CommandAdd, 0, -1, -1, -1, false, false},
        {B::CommandInsert, -1, -1, -1, -1, false, false},
        {B::CommandInsert, 0, 0, 0, 0, true, true},
        {B::CommandDelete, 0, -1, -1, -1, true, true},
        {B::CommandDelete, -1, -1, -1, -1, false, false},
        {B::CommandStartLoop, 1, -1, -1, -1, true, true},
        {B::CommandEndLoop, -1, -1, -1, -1, false, false},
        // Bit width: a packet the board sends, full or low speed only.
        {B::CommandBitWidth, 0, 0, 0, 0, true, false},
        {B::CommandBitWidth, 0, 0, 0, 1, false, false},
        {B::CommandBitWidth, 0, 0, 0, 5, false, false},
        // Retry: a transaction whose type takes the option bit.
        {B::CommandRetry, 0, 0, 0, -1, true, true},
        {B::CommandRetry, 1, 0, 0, -1, true, true},
        {B::CommandRetry, 0, 0, 0, 1, false, false},
        {B::CommandRetry, 2, 0, 0, -1, false, false},
        // Has EOP: a board's packet other than PRE.
        {B::CommandHasEOP, 0, 0, 0, 2, true, true},
        {B::CommandHasEOP, 0, 0, 0, 1, false, false},
        {B::CommandHasEOP, 2, 0, 0, 0, false, false},
        {B::CommandHasBitStuff, 2, 0, 0, 0, true, true},
        {B::CommandHasBitStuff, 0, 0, -1, 0, false, false},
        {12345, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases)
        for (const int speed : {1, 0}) {
            program.SetSpeed(static_cast<BYTE>(speed));
            // The sides follow the speed's refresh; the board sends the IN.
            for (int i = 0; i < list.GetCount(); ++i)
                builder.RefreshTransfer(list.GetAt(i));
            EXPECT_EQ(builder.IsCommandEnabled(c.t, c.s, c.x, c.p, c.command) != FALSE, speed ? c.full : c.high)
                << c.command << " at " << c.t << "," << c.s << "," << c.x << "," << c.p << " speed " << speed;
        }
}

// The locked cells of record `index` of a transaction of a type, as the
// program's refresh leaves its sides.
std::set<int> Locked(CExrProgramBuilder& builder, int transactionType, int index, bool device = false)
{
    CUSBTransfer transfer;
    transfer.AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(transactionType, TRUE);
    builder.RefreshTransfer(&transfer);
    const CUSBTransaction* transaction = transfer.GetSplitAt(0)->GetTransactionAt(0);
    const B::SCellRules rules =
        device ? B::GetDeviceCellRules(*transaction, index) : builder.GetRowCellRules(*transaction, index);
    return std::set<int>(rules.locked.begin(), rules.locked.end());
}

TEST(ProgramRules, CellsOfProgramRows)
{
    constexpr int Start = B::kStartTimeCell, Payload = B::kPayloadCell;
    constexpr int HSynch = 0, Synch = 1, Pid = 2, Check = 3, Address = 4, Data = 7, CRC16 = 15;
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    struct Case
    {
        const char* what;
        int type;
        int index;
        std::set<int> locked;
    };
    const Case cases[] = {
        {"the board's OUT token", CUSBTransaction::TypeAsyncOut, 0, {}},
        {"the board's data", CUSBTransaction::TypeAsyncOut, 1, {Start}},
        {"the device's ACK", CUSBTransaction::TypeAsyncOut, 2, {Start, Synch, HSynch, Data, Pid, Check, Payload}},
        {"the device's IN data", CUSBTransaction::TypeAsyncIn, 1,
         {Start, Synch, HSynch, Data, Pid, Check, CRC16, Payload}},
        {"the board's ACK of IN data", CUSBTransaction::TypeAsyncIn, 2, {Start}},
        {"setup data: its data field in any case", CUSBTransaction::TypeSetup, 1, {Start, Data}},
        {"a token after PRE", CUSBTransaction::TypeAsyncInPre, 1, {Start}},
        {"the first PRE", CUSBTransaction::TypeAsyncOutPre, 0, {}},
        {"the second PRE", CUSBTransaction::TypeAsyncOutPre, 2, {Start}},
        {"a token after SPLIT", CUSBTransaction::TypeBulkInSSplit, 1, {Start}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Locked(builder, c.type, c.index), c.locked) << c.what;

    // Events: a keep-alive's duration is fixed; a Connect shows its duration.
    CUSBTransaction events(CUSBTransaction::TypeSingle, FALSE);
    events.AddPacket(B::EventKeepAlive, FALSE);
    events.AddPacket(B::EventConnect, FALSE);
    EXPECT_TRUE(builder.GetRowCellRules(events, 0).IsLocked(B::kDurationCell));
    EXPECT_FALSE(builder.GetRowCellRules(events, 1).IsLocked(B::kDurationCell));
    EXPECT_TRUE(builder.GetRowCellRules(events, 1).IsShown(B::kDurationCell));

    // A lone packet row.
    CUSBPacket user(CUSBPacket::PidUserDefined, TRUE);
    const B::SCellRules userRules = builder.GetPacketCellRules(user);
    EXPECT_TRUE(userRules.IsHidden(Pid));
    EXPECT_TRUE(userRules.IsHidden(Check));
    CUSBPacket nak(CUSBPacket::PidNak, TRUE);
    nak.SetHostPacket(FALSE);
    const B::SCellRules nakRules = builder.GetPacketCellRules(nak);
    EXPECT_TRUE(nakRules.IsLocked(Start));
    EXPECT_TRUE(nakRules.IsLocked(Payload));
    EXPECT_TRUE(nakRules.IsShown(Check));

    // The handshake cell of a transaction row.
    CUSBTransfer out;
    out.AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(CUSBTransaction::TypeAsyncOut, TRUE);
    builder.RefreshTransfer(&out);
    EXPECT_EQ(B::GetHandshakeCellText(*out.GetSplitAt(0)->GetTransactionAt(0)), CString("Handshake"));
    CUSBTransfer in;
    in.AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
    builder.RefreshTransfer(&in);
    EXPECT_NE(B::GetHandshakeCellText(*in.GetSplitAt(0)->GetTransactionAt(0)), CString("Handshake"));

    // Device emulation: times, syncs and payloads locked everywhere, a
    // token's address too; what the board only receives is matched by PID.
    builder.SetEmulationFlag(1);
    struct DeviceCase
    {
        const char* what;
        int type;
        int index;
        std::set<int> locked;
    };
    program.SetMode(0);
    const DeviceCase device[] = {
        {"a token", CUSBTransaction::TypeAsyncOut, 0, {Start, Synch, HSynch, Payload, Address}},
        {"the host's OUT data", CUSBTransaction::TypeAsyncOut, 1, {Start, Synch, HSynch, Payload, CRC16, Check, Data}},
        {"the board's ACK", CUSBTransaction::TypeAsyncOut, 2, {Start, Synch, HSynch, Payload}},
        {"the board's IN data", CUSBTransaction::TypeAsyncIn, 1, {Start, Synch, HSynch, Payload, CRC16}},
    };
    for (const DeviceCase& c : device) {
        EXPECT_EQ(Locked(builder, c.type, c.index), c.locked) << c.what;
        EXPECT_EQ(Locked(builder, c.type, c.index, true), c.locked) << c.what;
    }
    EXPECT_TRUE(builder.GetPacketCellRules(CUSBPacket(CUSBPacket::PidIn, TRUE)).IsLocked(Address));
}

} // namespace
