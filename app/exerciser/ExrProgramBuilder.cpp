/*
 * Edits the transfer list of an exerciser program, in which transfers hold splits, splits hold
 * transactions, and these hold packets or bus events. Commands enter through AddItem and act at
 * the position kept in the index members, so SetInsertPosition has to come before a command that
 * depends on a position. After an insertion RefreshTransfer derives addresses, senders, CRCs and
 * high-speed ends of packet from the transfer and the program. The frame number is worked out
 * afterwards, kept in m_nNextFrame and written into a leading SOF by setFirstSOFFrame. Inserting,
 * deleting and renumbering do nothing until SetTransferList has supplied a list.
 */
#include "app/exerciser/ExrProgramBuilder.h"

#include "app/exerciser/ExrPacketKinds.h"

#include "app/capture/TransferList.h"
#include "app/model/CRC.h"
#include "app/model/DataBlockList.h"
#include "app/model/ItemPrefetch.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "common/ConvertBases.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The five bits in the order the packet's CRC5 field takes them: the first
// bit on the wire lowest.
DWORD reverse5(BYTE v)
{
    // Bit i moves to bit 4 - i: 10110 (22) has bits 1, 2 and 4 set, which become bits 3, 2 and 0,
    // giving 01101 (13). Bits above the fifth are ignored.
    DWORD r = 0;
    for (int i = 0; i < 5; ++i)
        if (v & (1 << i))
            r |= 1u << (4 - i);
    return r;
}

void setField(CUSBPacket* packet, int field, DWORD value)
{
    exrkinds::SetFieldValue(packet, field, value);
}


using exrkinds::IsData;
using exrkinds::IsHandshake;
using exrkinds::IsToken;

} // namespace

CExrProgramBuilder::CExrProgramBuilder() = default;

CExrProgramBuilder::~CExrProgramBuilder() = default;

// Drops what was carried over from the previous list: the frame start times and, through
// m_nRunIndex, the running SOF scan of nextFrameForAdd. The insertion position is left as it was,
// so a caller changing lists has to set it anew.
void CExrProgramBuilder::SetTransferList(CTransferList* list)
{
    m_dFrameStart = 0.0;
    m_dNextFrameStart = 0.0;
    m_pList = list;
    m_nRunIndex = -1;
}

// The codes are 0 for high, 1 for full and 2 for low speed; full speed stands in while there is no
// program.
BYTE CExrProgramBuilder::GetSpeed() const
{
    return m_pProgram ? m_pProgram->GetSpeed() : 1;
}

void CExrProgramBuilder::SetSpeed(BYTE speed)
{
    if (m_pProgram)
        m_pProgram->SetSpeed(speed);
}

// Zero means the program acts as the listening side, any other value as the host; RefreshTransfer
// builds its sender flags on this. Without a program the answer is host.
DWORD CExrProgramBuilder::GetMode() const
{
    return m_pProgram ? m_pProgram->GetMode() : 1;
}

// The last timing command given to AddItem, kept in a variable this object only points to. Zero
// makes RetimeTransfer fall back to plain renumbering.
DWORD CExrProgramBuilder::GetSpeedCode() const
{
    return m_pSpeedCode ? *m_pSpeedCode : 0;
}

// An index of -1 means "not set". All five at -1 mean there is no position at all, while a -1 for
// just the child being inserted makes insertAtLevel append it behind its siblings.
void CExrProgramBuilder::SetInsertPosition(int transfer, int split, int transaction, int packet, int reserved)
{
    m_nTransfer = transfer;
    m_nSplit = split;
    m_nTransaction = transaction;
    m_nPacket = packet;
    m_nReserved = reserved;
}

// The level and type matter to the two inserting commands; the others work from the stored
// position or on the whole list.
void CExrProgramBuilder::AddItem(int code, int level, int type)
{
    m_nRequestedLevel = level;
    switch (code) {
    case CommandAdd: {
        if (!m_pList)
            return;
        // With no position the item becomes a new transfer at the end of the list, whatever level
        // was asked for; insertAtLevel then shapes that transfer by the requested level.
        if (structuralLevel() == LevelNone) {
            m_nTransfer = m_pList->GetCount();
            m_nWorkingLevel = LevelTransfer;
        } else {
            // With a position the item goes into the existing parent at the caller's level, so a
            // packet lands inside the transaction the indexes point to.
            m_nWorkingLevel = level;
        }
        insertAtLevel(type);
        // This has to follow the insertion, because insertAtLevel refreshes the transfer with the
        // older m_nNextFrame. The scan looks only at transfers before m_nTransfer, so the SOF just
        // inserted does not count itself.
        m_nNextFrame = nextFrameForAdd(m_nTransfer);
        setFirstSOFFrame(m_nTransfer);
        // In an add run the toggle pass is skipped for each item, so the toggles stay unadjusted
        // until UpdateDataToggles is called separately.
        if (!m_bAddRun)
            UpdateDataToggles(m_nTransfer);
        break;
    }
    case CommandInsert:
        if (!m_pList || structuralLevel() == LevelNone)
            return;
        // Unlike CommandAdd, this makes a new transfer at index m_nTransfer even when a packet or
        // transaction is requested; the requested level only decides what the new transfer
        // contains.
        m_nWorkingLevel = LevelTransfer;
        insertAtLevel(type);
        m_nNextFrame = nextFrameForAdd(m_nTransfer);
        setFirstSOFFrame(m_nTransfer);
        if (!m_bAddRun)
            UpdateDataToggles(m_nTransfer);
        break;
    case CommandRenumber:
        renumber();
        break;
    case CommandFullSpeedTiming:
    case CommandLowSpeedTiming:
    case CommandHighSpeedTiming:
        // The code is remembered before the walk so that a later RetimeTransfer can repeat the
        // same timing.
        if (m_pSpeedCode)
            *m_pSpeedCode = static_cast<DWORD>(code);
        // The walk renumbers the list as it goes.
        retime(code == CommandHighSpeedTiming ? 0 : code == CommandFullSpeedTiming ? 1 : 2, nullptr, nullptr);
        break;
    case CommandDelete:
        // The running scan may already have counted SOFs of the item about to go, so
        // nextFrameForAdd has to start over from the front of the list.
        m_nRunIndex = -1;
        deleteItem();
        break;
    case CommandBitWidth:
        m_bBitWidthShown = showBitWidth();
        break;
    default:
        break;
    }
}

// Puts an item at the end whatever the position was, and leaves m_nTransfer on the new transfer
// with the other indexes at -1. In contrast to AddItem it searches backwards for the frame number
// even in an add run, and it leaves the data toggles alone.
CUSBTransfer* CExrProgramBuilder::AppendItem(int level, int type)
{
    if (!m_pList)
        return nullptr;
    SetInsertPosition(-1, -1, -1, -1, -1);
    m_nRequestedLevel = level;
    m_nTransfer = m_pList->GetCount();
    m_nWorkingLevel = LevelTransfer;
    insertAtLevel(type);
    m_nNextFrame = NextFrameNumber(m_nTransfer);
    setFirstSOFFrame(m_nTransfer);
    return m_pList->GetAt(m_nTransfer);
}

// Switching in either direction discards the running scan, so a run never continues from counts
// taken before it began.
void CExrProgramBuilder::SetAddRun(BOOL on)
{
    m_bAddRun = on ? TRUE : FALSE;
    m_nRunIndex = -1;
}

// Gives the number NextFrameNumber would give, but in an add run it carries the last SOF and its
// repeat count from call to call and reads just the transfers added since. This holds as long as
// transfers already scanned are not changed during the run.
WORD CExrProgramBuilder::nextFrameForAdd(int transferIndex)
{
    if (!m_bAddRun || !m_pList)
        return NextFrameNumber(transferIndex);
    const BYTE speed = GetSpeed();
    if (speed == CUSBPacket::SpeedLow)
        return 0;
    const int end = std::min(transferIndex, m_pList->GetCount());
    // An index beyond the end means the insertion point moved back past scanned transfers; their
    // SOFs cannot be subtracted from the counts, so the scan restarts.
    if (m_nRunIndex < 0 || m_nRunIndex > end) {
        // Going back (or nothing carried yet): start again from the list's start.
        m_nRunIndex = 0;
        m_nRunFrame = -1;
        m_nRunCount = 0;
    }
    for (int t = m_nRunIndex; t < end; ++t) {
        const CUSBTransfer* transfer = m_pList->GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int n = 0; n < split->GetTransactionCount(); ++n) {
                const CUSBTransaction* transaction = split->GetTransactionAt(n);
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    const CUSBPacket* record = transaction->GetPacketAt(p);
                    if (exrkinds::PidOf(record) != CUSBPacket::PidSof)
                        continue;
                    const int frame = static_cast<int>(record->GetFieldValue(CUSBPacket::FieldFrame) & 0x7FF);
                    // Counts how often the latest frame number has come in a row. The cap at 8 is
                    // enough, since eight is the point at which the number moves on.
                    m_nRunCount = frame == m_nRunFrame ? std::min(m_nRunCount + 1, 8) : 1;
                    m_nRunFrame = frame;
                }
            }
        }
    }
    // The transfer at index end is not scanned yet. It is read by the next call, by which time
    // setFirstSOFFrame has written its final frame number.
    m_nRunIndex = end;
    if (m_nRunFrame < 0)
        return 0;
    // Full speed: one SOF a frame; high speed: eight SOFs share a frame.
    if (speed != CUSBPacket::SpeedHigh || m_nRunCount >= 8)
        return static_cast<WORD>((m_nRunFrame + 1) & 0x7FF);
    // At high speed an unfinished frame is continued: after three SOFs numbered 5 the next is
    // again 5, after eight of them it is 6. The 11-bit mask above turns 2047 + 1 into 0.
    return static_cast<WORD>(m_nRunFrame);
}

void CExrProgramBuilder::UpdateDataToggles(int transferIndex)
{
    if (m_pList)
        m_pList->UpdateDataToggles(transferIndex, 0);
}

namespace {

// Asks the memory for the items of the transfers a walk over the list
// reaches next, a level deeper the nearer they are: every item is an object
// of its own, and without this the walk waits for each load in turn.
void prefetchAhead(const CTransferList& list, int t)
{
    const int count = list.GetCount();
    if (t + 12 < count)
        itemprefetch::Item(list.GetAt(t + 12));
    // This transfer was itself requested four steps earlier, at distance 12, so reading its splits
    // here should no longer stall. The nearer distances build on one another in the same way.
    if (t + 8 < count) {
        const CUSBTransfer* transfer = list.GetAt(t + 8);
        itemprefetch::Splits(transfer, 0, transfer->GetSplitCount() - 1);
    }
    if (t + 4 < count) {
        const CUSBTransfer* transfer = list.GetAt(t + 4);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            itemprefetch::Transactions(split, 0, split->GetTransactionCount() - 1);
        }
    }
    if (t + 2 < count) {
        const CUSBTransfer* transfer = list.GetAt(t + 2);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int n = 0; n < split->GetTransactionCount(); ++n) {
                // A prefetch is only a hint to the processor and changes no data, so the distances
                // can be tuned without affecting the numbering.
                for (const CUSBPacket* packet : split->GetTransactionAt(n)->GetPackets())
                    __builtin_prefetch(packet);
            }
        }
    }
}

} // namespace

void CExrProgramBuilder::renumber()
{
    if (!m_pList)
        return;
    // The counters run through the whole list and do not restart within a parent. Packets and
    // events count separately: packet, event, packet receive 0, 0 and 1.
    unsigned transfers = 0, splits = 0, transactions = 0, packets = 0, events = 0;
    for (int t = 0; t < m_pList->GetCount(); ++t) {
        prefetchAhead(*m_pList, t);
        CUSBTransfer* transfer = m_pList->GetAt(t);
        // Types None, Plain and Single mark mere containers around lower items. They take no
        // number, so the items that do are numbered without gaps.
        if (transfer->GetType() != CUSBTransfer::TypeNone)
            transfer->SetDefaultNumber(transfers++);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            CUSBSplit* split = transfer->GetSplitAt(s);
            if (split->GetType() != CUSBSplit::TypePlain)
                split->SetCaptionNumber(splits++);
            for (int n = 0; n < split->GetTransactionCount(); ++n) {
                CUSBTransaction* transaction = split->GetTransactionAt(n);
                if (transaction->GetType() != CUSBTransaction::TypeSingle)
                    transaction->SetCaption(exrkinds::DecimalText(transactions++));
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    CUSBPacket* packet = transaction->GetPacketAt(p);
                    packet->SetNameNumber(packet->IsPacket() ? packets++ : events++);
                }
            }
        }
    }
}

// Rewrites everything that follows from the transfer's address and endpoint and from the program's
// speed and mode. It has to run after a change to any of these or to the packets, and it may
// remove handshakes, so packet indexes and pointers held across the call can become stale.
BOOL CExrProgramBuilder::RefreshTransfer(CUSBTransfer* transfer)
{
    if (!transfer)
        return FALSE;
    const BYTE speed = GetSpeed();
    const DWORD address = transfer->GetDeviceAddress();
    const DWORD endpoint = transfer->GetEndpoint();
    const BOOL host = GetMode() ? TRUE : FALSE;

    for (int s = 0; s < transfer->GetSplitCount(); ++s) {
        CUSBSplit* split = transfer->GetSplitAt(s);
        for (int n = 0; n < split->GetTransactionCount(); ++n) {
            CUSBTransaction* transaction = split->GetTransactionAt(n);
            // Who sends the token, the data and the handshake.
            BOOL tokenSide = host, dataSide = host, handshakeSide = host;
            // This flag and the sender flags start afresh in each transaction, since the direction
            // is set by the token inside it. Packets are therefore read in order: a SPLIT has to
            // be seen before its token, and the token before data and handshake.
            BOOL splitSeen = FALSE;
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                CUSBPacket* packet = transaction->GetPacketAt(p);
                packet->SetSpeed(speed);
                if (!packet->IsPacket()) {
                    switch (packet->GetEventCode()) {
                    case EventBusIdle:
                        // An idle that belongs to HNP lasts four times as long as a plain one, so
                        // the HNP flag has to be set before the refresh.
                        packet->SetDuration(packet->IsHNP() ? 0.004 : 0.001);
                        break;
                    case EventResume:
                        packet->SetDuration(0.020);
                        break;
                    case EventBusReset:
                        packet->SetDuration(0.010);
                        break;
                    case EventDisconnect:
                        packet->SetDuration(0.002);
                        break;
                    case EventConnect:
                        packet->SetDuration(0.001);
                        break;
                    default:
                        break;
                    }
                    continue;
                }
                const int pid = packet->GetPid();
                if (IsToken(pid)) {
                    // With emulation 1 the address is written as seven don't-care digits; when the
                    // packet's masks show them, SetTokenCRC5 makes the CRC don't-care as well.
                    if (m_nEmulation == 1)
                        packet->SetFieldText(CUSBPacket::FieldAddress, "XXXXXXX", 4);
                    else
                        setField(packet, CUSBPacket::FieldAddress, address & 0x7F);
                    // The endpoint is cut to its four bits, so 0x81 becomes 1. The CRC comes after
                    // both fields because it is computed from them.
                    setField(packet, CUSBPacket::FieldEndpoint, endpoint & 0x0F);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                    // For an IN the data comes from the other side and the token's sender
                    // acknowledges it. If a SPLIT came earlier in the transaction, the handshake
                    // comes from the other side too.
                    if (pid == CUSBPacket::PidIn) {
                        dataSide = !tokenSide;
                        handshakeSide = splitSeen ? !tokenSide : tokenSide;
                    } else {
                        // For other tokens the token's sender also sends the data, and the other
                        // side answers.
                        dataSide = tokenSide;
                        handshakeSide = !tokenSide;
                    }
                } else if (pid == CUSBPacket::PidSof) {
                    // Takes the number left by the latest calculation, the same for all SOFs of
                    // the transfer. AddItem and AppendItem correct a leading SOF afterwards
                    // through setFirstSOFFrame.
                    setField(packet, CUSBPacket::FieldFrame, m_nNextFrame & 0x7FFu);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                } else if (IsHandshake(pid)) {
                    packet->SetHostPacket(handshakeSide);
                    // In mode 0 the handshake after an IN is the other side's and is dropped,
                    // while the one after an OUT is the program's own and stays. A handshake with
                    // no token before it in the transaction is dropped as well.
                    if (GetMode() == 0 && !handshakeSide) {
                        // A program that only listens expects no answer of
                        // its own.
                        transaction->RemovePacketAt(p);
                        // The next packet has moved into index p, so stepping back keeps the loop
                        // from skipping it.
                        --p;
                        continue;
                    }
                } else if (IsData(pid)) {
                    FillDataPacket(packet);
                    packet->SetHostPacket(dataSide);
                } else if (pid == CUSBPacket::PidSplit) {
                    setField(packet, CUSBPacket::FieldHubAddress, 0);
                    setField(packet, CUSBPacket::FieldHubPort, 0);
                    setField(packet, CUSBPacket::FieldS, 0);
                    setField(packet, CUSBPacket::FieldE, 0);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                    // Remembered for the token that follows, whose IN branch assigns the handshake
                    // differently after a SPLIT.
                    splitSeen = TRUE;
                } else if (pid == CUSBPacket::PidPre) {
                    packet->SetHostPacket(tokenSide);
                } else if (pid == CUSBPacket::PidUserDefined) {
                    // High speed has a 32-bit sync field and the lower speeds an 8-bit one, so the
                    // speed decides which field is filled. The raw bytes set here are kept because
                    // the end-of-packet step below leaves user-defined packets out.
                    if (speed == 0) {
                        setField(packet, CUSBPacket::FieldHSynch, 0x80000000u);
                        packet->SetRawBytesText("FFFFFFFFFE", 2);
                    } else {
                        setField(packet, CUSBPacket::FieldSynch, 0x80);
                    }
                }
                // The high-speed end of packet of what the board sends.
                if (speed == 0 && packet->IsHostPacket() && pid != CUSBPacket::PidPre &&
                    pid != CUSBPacket::PidUserDefined) {
                    // At high speed a SOF ends with a 40-bit end of packet, which hubs use to
                    // detect a disconnect; other packets end with 8 bits. Packets sent by the
                    // other side are left without one.
                    if (pid == CUSBPacket::PidSof) {
                        const BYTE eop[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
                        packet->SetRawBytes(eop, 5);
                    } else {
                        const BYTE eop[] = {0xFE};
                        packet->SetRawBytes(eop, 1);
                    }
                }
            }
        }
    }
    return TRUE;
}

// Call this after editing a transfer in place: it refreshes the derived fields, then repeats the
// last timing when auto refresh is on and a timing was chosen, or else just renumbers. It clears
// the insertion position, so a later CommandAdd appends at the end unless a new position is set.
void CExrProgramBuilder::RetimeTransfer(CUSBTransfer* transfer)
{
    RefreshTransfer(transfer);
    SetInsertPosition(-1, -1, -1, -1, -1);
    const DWORD speedCode = GetSpeedCode();
    AddItem(IsAutoRefresh() && speedCode ? static_cast<int>(speedCode) : CommandRenumber, -1, -1);
    UpdateDataToggles(-1);
}

// Sets just the CRC16 and leaves the payload as it is. The payload is either held in the packet or
// refers to a data block by index.
void CExrProgramBuilder::FillDataPacket(CUSBPacket* packet)
{
    if (!packet)
        return;
    const CDataPattern& payload = packet->GetPayload();
    // With undetermined payload bits no single CRC is right, so the CRC field becomes don't-care
    // as well. The same rule applies to a data block below.
    if (payload.HasMask()) {
        packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
        return;
    }
    CString hex;
    if (payload.UsesDataBlock()) {
        // If the block cannot be found, hex stays empty and the CRC is that of a zero-length
        // packet, 0x0000.
        const CDataBlock* block = m_pDataBlocks ? m_pDataBlocks->GetAt(payload.GetDataBlockIndex()) : nullptr;
        if (block) {
            if (block->HasDontCare()) {
                packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
                return;
            }
            CDataPattern bits;
            // A block keeps its data as binary text, while CalcDataCRC wants hexadecimal, so a
            // temporary pattern converts it.
            bits.SetBinText(block->GetDataString());
            hex = bits.GetHexText();
        }
    } else {
        hex = payload.GetHexText();
    }
    setField(packet, CUSBPacket::FieldCRC16, CalcDataCRC(hex));
}

void CExrProgramBuilder::SetTokenCRC5(CUSBPacket* packet)
{
    if (!packet || !packet->IsPacket())
        return;
    // Don't-care bits show in a field's text only where the masks hold them.
    const bool masked = packet->GetDontCareMask() != 0 || packet->GetSyncDontCare() != 0;
    // The mask test comes first so that the field texts are examined only when a mask can make
    // them show don't-care bits.
    if (masked && packet->HasDontCareField()) {
        packet->SetFieldText(CUSBPacket::FieldCRC5, "XXXXX", 5);
        return;
    }
    CCRC crc(5);
    DWORD bits = 0;
    // Tokens and SOFs protect 11 bits: address and endpoint, or the frame number. A SPLIT raises
    // this to 19.
    int count = 11;
    const int pid = packet->GetPid();
    if (IsToken(pid)) {
        // The address fills the low seven bits and the endpoint the four above: address 2 with
        // endpoint 1 gives 128 + 2 = 130.
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldEndpoint)) * 128 +
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldAddress));
    } else if (pid == CUSBPacket::PidSof) {
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldFrame));
    } else if (pid == CUSBPacket::PidSplit) {
        // Hub address in the lowest bits, the endpoint type in the highest.
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldHubAddress)) |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldSC)) << 7 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldHubPort)) << 8 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldS)) << 15 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldE)) << 16 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldET)) << 17;
        // The widths add up to 19: hub address 7, SC 1, port 7, S 1, E 1 and ET 2.
        count = 19;
    } else {
        // Other packets carry no CRC5, so calling this for them changes nothing.
        return;
    }
    setField(packet, CUSBPacket::FieldCRC5, reverse5(crc.GetCRC5(bits, count)));
}

WORD CExrProgramBuilder::CalcDataCRC(const CString& hexText)
{
    CString text = hexText;
    // Two digits make a byte, so an odd count gets a leading zero: "ABC" is read as 0A BC.
    if (text.GetLength() % 2)
        text = "0" + text;
    // A character that is no hex digit counts as 0.
    std::vector<unsigned char> bytes(static_cast<size_t>(text.GetLength() / 2));
    CConvertBases::HexToByte(text, bytes.data(), nullptr);
    // CRC-16 with the generator 0x8005, bits least significant first: the
    // reflected register shifts right under 0xA001.
    WORD reg = 0xFFFF;
    for (const unsigned char byte : bytes) {
        // For the single byte FF the register goes from FFFF to FF00, eight shifts without a
        // carried-out 1 bring it to 00FF, and the complement returned is FF00.
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<WORD>((reg >> 1) ^ 0xA001) : static_cast<WORD>(reg >> 1);
    }
    return static_cast<WORD>(~reg);
}

// --- insertion point and item operations ------------------------------------------

int CExrProgramBuilder::structuralLevel() const
{
    // Tells only whether a position is set, not how deep it is: one index other than -1 is enough.
    // itemLevel finds the actual depth.
    const bool empty = m_nTransfer == -1 && m_nSplit == -1 && m_nTransaction == -1 && m_nPacket == -1 &&
                       m_nReserved == -1;
    return empty ? LevelNone : LevelTransfer;
}

// Finds what the position denotes for deletion, from the packet upwards. Container types are
// passed over in favour of their parent, since they are not items of their own.
int CExrProgramBuilder::itemLevel() const
{
    const CUSBTransfer* transfer = m_pList ? m_pList->GetAt(m_nTransfer) : nullptr;
    if (!transfer)
        return LevelTransfer;
    // A collapsed transfer counts as one item, so deleting takes it whole even if deeper indexes
    // are still set.
    if (transfer->GetType() != CUSBTransfer::TypeNone && !transfer->IsExpanded())
        return LevelTransfer;
    const CUSBSplit* split = transfer->GetSplitAt(m_nSplit);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(m_nTransaction) : nullptr;
    if (const CUSBPacket* record = transaction ? transaction->GetPacketAt(m_nPacket) : nullptr)
        return record->IsPacket() ? LevelPacket : LevelEvent;
    if (transaction && transaction->GetType() != CUSBTransaction::TypeSingle)
        return LevelTransaction;
    if (split && split->GetType() != CUSBSplit::TypePlain)
        return LevelSplit;
    return LevelTransfer;
}

// Works at m_nWorkingLevel and gives up silently when the parent the indexes name does not exist.
// A negative child index is replaced by the child count, so the stored position afterwards names
// the place where the item went in.
void CExrProgramBuilder::insertAtLevel(int type)
{
    CUSBTransfer* transfer = m_pList->GetAt(m_nTransfer);
    CUSBSplit* split = transfer ? transfer->GetSplitAt(m_nSplit) : nullptr;
    switch (m_nWorkingLevel) {
    case LevelPacket:
    case LevelEvent: {
        CUSBTransaction* transaction = split ? split->GetTransactionAt(m_nTransaction) : nullptr;
        if (!transaction)
            return;
        if (m_nPacket < 0)
            m_nPacket = transaction->GetPacketCount();
        // The HNP idle is no event code of its own: it is stored as a bus idle plus a flag. The
        // flag is set before RefreshTransfer, which reads it to choose the duration.
        const bool hnpIdle = m_nWorkingLevel == LevelEvent && type == kHnpIdleCode;
        if (!transaction->InsertPacketAt(m_nPacket, hnpIdle ? EventBusIdle : type, m_nWorkingLevel == LevelPacket))
            return;
        if (hnpIdle)
            transaction->GetPacketAt(m_nPacket)->SetHNP(TRUE);
        RefreshTransfer(transfer);
        break;
    }
    case LevelTransaction:
        if (!split)
            return;
        if (m_nTransaction < 0)
            m_nTransaction = split->GetTransactionCount();
        if (split->InsertTransactionAt(m_nTransaction, type, TRUE))
            RefreshTransfer(transfer);
        break;
    case LevelSplit:
        if (!transfer)
            return;
        if (m_nSplit < 0)
            m_nSplit = transfer->GetSplitCount();
        if (transfer->InsertNewSplit(m_nSplit, type))
            RefreshTransfer(transfer);
        break;
    case LevelTransfer: {
        CUSBTransfer* added = m_pList->InsertNew(m_nTransfer);
        if (!added)
            return;
        // The plain split comes first because setNewItemType works on split 0 and the items
        // beneath it.
        added->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
        setNewItemType(added, m_nRequestedLevel, type);
        break;
    }
    default:
        break;
    }
}

// Turns a fresh transfer into the requested item by typing the first object at that level; the
// containers above it keep their plain types. A single packet thus still sits in a full chain of
// transfer, split and transaction.
void CExrProgramBuilder::setNewItemType(CUSBTransfer* transfer, int level, int type)
{
    CUSBSplit* split = transfer->GetSplitAt(0);
    CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    CUSBPacket* record = transaction ? transaction->GetPacketAt(0) : nullptr;
    switch (level) {
    case LevelPacket:
        if (record)
            record->SetPid(type);
        break;
    case LevelEvent:
        if (record) {
            if (type == kHnpIdleCode) {
                record->SetEvent(EventBusIdle);
                record->SetHNP(TRUE);
            } else {
                record->SetEvent(type);
            }
        }
        break;
    case LevelTransaction:
        if (transaction)
            transaction->SetType(type, TRUE);
        break;
    case LevelSplit:
        if (split)
            split->SetType(type, TRUE);
        break;
    case LevelTransfer:
        transfer->SetType(type, TRUE);
        // Transfers other than control ones start at address 2, endpoint 1; control transfers keep
        // the address and endpoint they already have.
        if (type != CUSBTransfer::TypeControl && type != CUSBTransfer::TypeSplitControl) {
            transfer->SetDeviceAddress(2);
            transfer->SetEndpoint(1);
        }
        break;
    default:
        break;
    }
    // Comes last, because senders and CRCs depend on the packets, address and endpoint set above.
    RefreshTransfer(transfer);
}

void CExrProgramBuilder::deleteItem()
{
    if (!m_pList)
        return;
    // The level is settled before anything is removed, since itemLevel reads the same indexes and
    // objects that the removal changes.
    const int level = itemLevel();
    CUSBTransfer* transfer = m_pList->GetAt(m_nTransfer);
    CUSBSplit* split = transfer ? transfer->GetSplitAt(m_nSplit) : nullptr;
    CUSBTransaction* transaction = split ? split->GetTransactionAt(m_nTransaction) : nullptr;

    // An item left without children goes with the one removed, and the
    // insertion point climbs to the item before it.
    const auto dropEmptyTransfer = [&] {
        if (transfer && transfer->GetSplitCount() == 0) {
            m_pList->RemoveAt(m_nTransfer);
            --m_nTransfer;
            m_nSplit = -1;
        }
    };
    const auto dropEmptySplit = [&] {
        // Runs after a transaction is gone and passes the check upwards. Deleting the only packet
        // of a transfer thus removes its transaction, split and transfer in turn and sets the
        // packet, transaction and split indexes to -1.
        if (split && split->GetTransactionCount() == 0 && transfer->RemoveSplitAt(m_nSplit)) {
            --m_nSplit;
            m_nTransaction = -1;
            dropEmptyTransfer();
        }
    };

    switch (level) {
    case LevelPacket:
    case LevelEvent:
        if (transaction && transaction->RemovePacketAt(m_nPacket)) {
            --m_nPacket;
            if (transaction->GetPacketCount() == 0 && split->RemoveAt(m_nTransaction)) {
                --m_nTransaction;
                m_nPacket = -1;
                dropEmptySplit();
            }
        }
        break;
    case LevelTransaction:
        if (split && split->RemoveAt(m_nTransaction)) {
            --m_nTransaction;
            dropEmptySplit();
        }
        break;
    case LevelSplit:
        if (transfer && transfer->RemoveSplitAt(m_nSplit)) {
            --m_nSplit;
            dropEmptyTransfer();
        }
        break;
    default:
        if (transfer) {
            m_pList->RemoveAt(m_nTransfer);
            // Deleting transfer 3 leaves the position on transfer 2, and deleting transfer 0
            // leaves -1.
            --m_nTransfer;
        }
        break;
    }
    m_pList->UpdateDataToggles(-1, 0);
}

BOOL CExrProgramBuilder::showBitWidth()
{
    // Bit widths are offered at full and low speed only. Events are refused below, as is the case
    // where no m_bitWidth handler is set.
    if (GetSpeed() == CUSBPacket::SpeedHigh || !m_pList)
        return FALSE;
    const CUSBTransfer* transfer = m_pList->GetAt(m_nTransfer);
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(m_nSplit) : nullptr;
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(m_nTransaction) : nullptr;
    CUSBPacket* record = transaction ? transaction->GetPacketAt(m_nPacket) : nullptr;
    if (!record || !record->IsPacket() || !m_bitWidth)
        return FALSE;
    // The handler gets the record itself rather than a copy, and its answer becomes
    // m_bBitWidthShown.
    return m_bitWidth(record) ? TRUE : FALSE;
}

void CExrProgramBuilder::setFirstSOFFrame(int transferIndex)
{
    const CUSBTransfer* transfer = m_pList ? m_pList->GetAt(transferIndex) : nullptr;
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    CUSBPacket* first = transaction ? transaction->GetPacketAt(0) : nullptr;
    // Only a SOF as the very first record is renumbered; one further inside the transfer keeps its
    // number. The CRC5 is redone because it covers the frame number.
    if (exrkinds::PidOf(first) != CUSBPacket::PidSof)
        return;
    setField(first, CUSBPacket::FieldFrame, m_nNextFrame & 0x7FFu);
    SetTokenCRC5(first);
}

// Reads backwards from just before transferIndex and stops as soon as the answer is certain, so
// usually only the end of the list is visited. An index beyond the list is cut to its end.
WORD CExrProgramBuilder::NextFrameNumber(int transferIndex) const
{
    if (!m_pList)
        return 0;
    const BYTE speed = GetSpeed();
    if (speed == CUSBPacket::SpeedLow)
        return 0; // a low-speed bus numbers no frames
    int kept = -1;
    int run = 0;
    for (int t = std::min(transferIndex, m_pList->GetCount()) - 1; t >= 0; --t) {
        const CUSBTransfer* transfer = m_pList->GetAt(t);
        for (int s = transfer->GetSplitCount() - 1; s >= 0; --s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int n = split->GetTransactionCount() - 1; n >= 0; --n) {
                const CUSBTransaction* transaction = split->GetTransactionAt(n);
                for (int p = transaction->GetPacketCount() - 1; p >= 0; --p) {
                    const CUSBPacket* record = transaction->GetPacketAt(p);
                    if (exrkinds::PidOf(record) != CUSBPacket::PidSof)
                        continue;
                    const int frame = record->GetFieldValue(CUSBPacket::FieldFrame) & 0x7FF;
                    // Below high speed the nearest SOF settles it: after 2047 the next number is
                    // 0.
                    if (speed != CUSBPacket::SpeedHigh)
                        return static_cast<WORD>((frame + 1) & 0x7FF);
                    if (kept < 0) {
                        // At high speed the nearest SOF gives the candidate, and run counts how
                        // many before it share its number.
                        kept = frame;
                        run = 1;
                    } else if (frame != kept) {
                        // Fewer than eight SOFs carry the latest number, so its frame is not full:
                        // 6, 7, 7, 7 gives 7 again.
                        return static_cast<WORD>(kept);
                    } else {
                        ++run;
                    }
                    if (run == 8)
                        return static_cast<WORD>((kept + 1) & 0x7FF);
                }
            }
        }
    }
    // The start of the list was reached with no SOF, which gives 0, or with fewer than eight of
    // one number, which is then continued.
    return static_cast<WORD>(kept < 0 ? 0 : kept);
}

// Returns a packet to neutral fields for its PID, with the CRC set after the fields it covers.
// Sender flags and raw bytes are not touched; those are left to RefreshTransfer.
void CExrProgramBuilder::ResetPacketFields(CUSBPacket* packet)
{
    if (!packet)
        return;
    packet->SetSpeed(GetSpeed());
    const int pid = exrkinds::PidOf(packet);
    if (IsToken(pid)) {
        setField(packet, CUSBPacket::FieldAddress, 0);
        setField(packet, CUSBPacket::FieldEndpoint, 0);
        SetTokenCRC5(packet);
    } else if (IsData(pid)) {
        FillDataPacket(packet);
    } else if (pid == CUSBPacket::PidSof) {
        // The number follows the last SOF of the whole list, not the packet's own place in it.
        setField(packet, CUSBPacket::FieldFrame, NextFrameNumber(m_pList ? m_pList->GetCount() : 0));
        SetTokenCRC5(packet);
    } else if (pid == CUSBPacket::PidSplit) {
        setField(packet, CUSBPacket::FieldHubAddress, 0);
        setField(packet, CUSBPacket::FieldHubPort, 0);
        setField(packet, CUSBPacket::FieldS, 0);
        setField(packet, CUSBPacket::FieldE, 0);
        SetTokenCRC5(packet);
    }
}

// Writes one field into all tokens of the transfer and renews each CRC5, leaving data, handshake
// and SOF packets alone. The value is cut to its low eight bits first.
void CExrProgramBuilder::SetTokenField(int field, int value, CUSBTransfer* transfer)
{
    if (!transfer)
        return;
    for (int s = 0; s < transfer->GetSplitCount(); ++s) {
        const CUSBSplit* split = transfer->GetSplitAt(s);
        for (int n = 0; n < split->GetTransactionCount(); ++n) {
            const CUSBTransaction* transaction = split->GetTransactionAt(n);
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                CUSBPacket* packet = transaction->GetPacketAt(p);
                if (!IsToken(exrkinds::PidOf(packet)))
                    continue;
                setField(packet, field, static_cast<DWORD>(value) & 0xFFu);
                SetTokenCRC5(packet);
            }
        }
    }
}
