// The program builder's answers to the editor: which items may be added at
// the program's speed and mode, which commands are enabled at an insertion
// point, and which cells of a program row the user may edit.
#include "app/exerciser/ExrPacketKinds.h"
#include "app/exerciser/ExrProgramBuilder.h"

#include "app/capture/TransferList.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace {

bool contains(const std::vector<int>& cells, int cell)
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

void add(std::vector<int>& cells, std::initializer_list<int> more)
{
    for (int cell : more)
        if (!contains(cells, cell))
            cells.push_back(cell);
}

constexpr int kHSynch = CUSBPacket::FieldHSynch;
constexpr int kSynch = CUSBPacket::FieldSynch;
constexpr int kPid = CUSBPacket::FieldPid;
constexpr int kCheck = CUSBPacket::FieldCheck;
constexpr int kAddress = CUSBPacket::FieldAddress;
constexpr int kData = CUSBPacket::FieldData;
constexpr int kCRC16 = CUSBPacket::FieldCRC16;
constexpr int kStart = CExrProgramBuilder::kStartTimeCell;
constexpr int kDuration = CExrProgramBuilder::kDurationCell;
constexpr int kPayload = CExrProgramBuilder::kPayloadCell;

} // namespace

BOOL CExrProgramBuilder::SCellRules::IsLocked(int cell) const
{
    return contains(locked, cell) ? TRUE : FALSE;
}

BOOL CExrProgramBuilder::SCellRules::IsHidden(int cell) const
{
    return contains(hidden, cell) ? TRUE : FALSE;
}

BOOL CExrProgramBuilder::SCellRules::IsShown(int cell) const
{
    return contains(shown, cell) ? TRUE : FALSE;
}

// --- add permissions -----------------------------------------------------------------

BOOL CExrProgramBuilder::CanAddPacket(int transfer, int split, int transaction, int packet, int pid)
{
    SetInsertPosition(transfer, split, transaction, packet, -1);
    const bool host = GetMode() != 0;
    switch (pid) {
    case CUSBPacket::PidSof:
    case CUSBPacket::PidUserDefined:
        return host ? TRUE : FALSE;
    case CUSBPacket::PidPre:
        return host && GetSpeed() != CUSBPacket::SpeedHigh ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

BOOL CExrProgramBuilder::CanAddEvent(int transfer, int split, int transaction, int packet, int code)
{
    SetInsertPosition(transfer, split, transaction, packet, -1);
    const bool host = GetMode() != 0;
    switch (code) {
    case EventBusIdle:
    case EventResume:
    case EventBusReset:
    case EventDisconnect:
    case EventConnect:
        return host ? TRUE : FALSE;
    case EventKeepAlive:
        return host && GetSpeed() != CUSBPacket::SpeedHigh ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

BOOL CExrProgramBuilder::CanAddTransaction(int transfer, int split, int transaction, int /*packet*/, int type)
{
    SetInsertPosition(transfer, split, transaction, m_nPacket, -1);
    const BYTE speed = GetSpeed();
    if (type >= 0 && type <= 4)
        return TRUE;
    if ((type >= 5 && type <= 15) || (type >= 17 && type <= 19) || (type >= 24 && type <= 27))
        return speed == CUSBPacket::SpeedHigh ? TRUE : FALSE;
    if (type >= 21 && type <= 23)
        return speed == CUSBPacket::SpeedFull ? TRUE : FALSE;
    return FALSE;
}

BOOL CExrProgramBuilder::CanAddSplit(int transfer, int split, int transaction, int /*packet*/, int type)
{
    SetInsertPosition(transfer, split, transaction, m_nPacket, -1);
    return type >= 0 && type <= 8 && GetSpeed() == CUSBPacket::SpeedHigh ? TRUE : FALSE;
}

BOOL CExrProgramBuilder::CanAddTransfer(int transfer, int split, int transaction, int /*packet*/, int type)
{
    SetInsertPosition(transfer, split, transaction, m_nPacket, -1);
    if (type >= CUSBTransfer::TypeSplitControl && type <= CUSBTransfer::TypeSplitIntOut)
        return GetSpeed() == CUSBPacket::SpeedHigh ? TRUE : FALSE;
    // Types that name no transfer of a program are refused.
    return type >= CUSBTransfer::TypeControl && type < CUSBTransfer::TypeSplitControl ? TRUE : FALSE;
}

// --- command enable ------------------------------------------------------------------

BOOL CExrProgramBuilder::IsCommandEnabled(int transfer, int split, int transaction, int packet, int command) const
{
    const bool set = !(transfer == -1 && split == -1 && transaction == -1 && packet == -1);
    const CUSBTransfer* item = m_pList ? m_pList->GetAt(transfer) : nullptr;
    const CUSBSplit* s = item ? item->GetSplitAt(split) : nullptr;
    const CUSBTransaction* x = s ? s->GetTransactionAt(transaction) : nullptr;
    const CUSBPacket* record = x ? x->GetPacketAt(packet) : nullptr;
    const bool hostPacket = record && record->IsPacket() && record->IsHostPacket();
    switch (command) {
    case CommandStartLoop:
    case CommandEndLoop:
    case CommandDelete:
    case CommandInsert:
        return set ? TRUE : FALSE;
    case CommandAdd:
        return set ? FALSE : TRUE;
    case CommandBitWidth:
        return GetSpeed() != CUSBPacket::SpeedHigh && hostPacket ? TRUE : FALSE;
    case CommandRetry:
        return split >= 0 && transaction >= 0 && packet == -1 && x && x->HasOptionFlag() ? TRUE : FALSE;
    case CommandHasEOP:
        return split >= 0 && transaction >= 0 && packet >= 0 && hostPacket &&
                       record->GetPid() != CUSBPacket::PidPre
                   ? TRUE
                   : FALSE;
    case CommandHasBitStuff:
        return split >= 0 && transaction >= 0 && packet >= 0 && hostPacket ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// --- cell rules ------------------------------------------------------------------------

CString CExrProgramBuilder::GetHandshakeCellText(const CUSBTransaction& transaction)
{
    const CUSBPacket* handshake = transaction.GetHandshakePacket();
    if (handshake && !handshake->IsHostPacket())
        return "Handshake";
    return HandshakePidName(transaction.GetHandshakePid());
}

CExrProgramBuilder::SCellRules CExrProgramBuilder::GetRowCellRules(const CUSBTransaction& transaction,
                                                                   int index) const
{
    if (m_nEmulation == 1)
        return GetDeviceCellRules(transaction, index);
    SCellRules rules;
    const CUSBPacket* record = transaction.GetPacketAt(index);
    if (!record)
        return rules;
    if (!record->IsPacket()) {
        const int code = record->GetEventCode();
        if (code == EventKeepAlive)
            add(rules.locked, {kDuration});
        else if (code == EventConnect)
            add(rules.shown, {kDuration});
        return rules;
    }
    const int pid = record->GetPid();
    const bool host = record->IsHostPacket() != FALSE;
    if (exrkinds::IsToken(pid)) {
        const int before = exrkinds::PidOf(transaction.GetPacketAt(index - 1));
        if (before == CUSBPacket::PidSplit || before == CUSBPacket::PidPre || !host)
            add(rules.locked, {kStart});
    } else if (exrkinds::IsHandshake(pid)) {
        add(rules.locked, {kStart});
        if (!host)
            add(rules.locked, {kSynch, kHSynch, kData, kPid, kCheck, kPayload});
    } else if (exrkinds::IsData(pid)) {
        add(rules.locked, {kStart});
        if (!host)
            add(rules.locked, {kSynch, kHSynch, kData, kPid, kCheck, kCRC16, kPayload});
        const int type = transaction.GetType();
        if (type == CUSBTransaction::TypeSetup || type == CUSBTransaction::TypeSetupSSplit)
            add(rules.locked, {kData});
    } else if (pid == CUSBPacket::PidPre) {
        for (int i = 0; i < index; ++i)
            if (exrkinds::PidOf(transaction.GetPacketAt(i)) == CUSBPacket::PidPre) {
                add(rules.locked, {kStart});
                break;
            }
    }
    return rules;
}

CExrProgramBuilder::SCellRules CExrProgramBuilder::GetPacketCellRules(const CUSBPacket& packet) const
{
    SCellRules rules;
    if (m_nEmulation == 1) {
        if (packet.IsPacket()) {
            add(rules.locked, {kStart, kSynch, kHSynch, kPayload});
            if (exrkinds::IsToken(packet.GetPid()))
                add(rules.locked, {kAddress});
        }
        return rules;
    }
    const int pid = exrkinds::PidOf(&packet);
    const bool host = packet.IsHostPacket() != FALSE;
    if (exrkinds::IsHandshake(pid)) {
        add(rules.locked, {kStart});
        if (!host)
            add(rules.locked, {kSynch, kHSynch, kPayload});
        add(rules.shown, {kCheck});
    } else if (exrkinds::IsData(pid)) {
        add(rules.locked, {kStart});
        if (!host)
            add(rules.locked, {kSynch, kHSynch, kPid, kCheck, kData, kCRC16, kPayload});
    } else if (pid == CUSBPacket::PidUserDefined) {
        add(rules.hidden, {kPid, kCheck});
    }
    return rules;
}

CExrProgramBuilder::SCellRules CExrProgramBuilder::GetDeviceCellRules(const CUSBTransaction& transaction, int index)
{
    // The board plays the device: times, sync fields and payloads follow
    // the bus, not the row, and a token's address is the emulated device's.
    // Handshakes and data the board only receives are matched by their PID:
    // their check and data fields are locked. Every data packet's CRC16
    // follows its payload. Bus events keep the host side's rules.
    SCellRules rules;
    const CUSBPacket* record = transaction.GetPacketAt(index);
    if (!record)
        return rules;
    if (!record->IsPacket()) {
        const int code = record->GetEventCode();
        if (code == EventKeepAlive)
            add(rules.locked, {kDuration});
        else if (code == EventConnect)
            add(rules.shown, {kDuration});
        return rules;
    }
    add(rules.locked, {kStart, kSynch, kHSynch, kPayload});
    const int pid = record->GetPid();
    const bool boardSends = record->IsHostPacket() != FALSE;
    if (exrkinds::IsToken(pid)) {
        add(rules.locked, {kAddress});
    } else if (exrkinds::IsHandshake(pid)) {
        if (!boardSends)
            add(rules.locked, {kCheck, kData});
    } else if (exrkinds::IsData(pid)) {
        add(rules.locked, {kCRC16});
        if (!boardSends)
            add(rules.locked, {kCheck, kData});
    }
    return rules;
}
