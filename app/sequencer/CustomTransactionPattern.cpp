/*
 * Applies the editing rules of a one-transaction USB pattern directly to the transaction and
 * packet objects, keeping no state between calls. ApplyTransactionType builds the packets;
 * ApplySpeed, ChoosePid, UseDataBlock and SetPayloadText then change them. PID changes go through
 * setStandardPid, which saves what a change of PID would reset, and payload changes end in
 * RenewCrc16 so that the CRC16 follows the data. UpdateAfterPidChange reads the resulting packets,
 * corrects the host flags of handshakes and returns what the rows show, so it has to run after the
 * edit.
 */
#include "app/sequencer/CustomTransactionPattern.h"

#include "app/model/CRC.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/sequencer/PacketTypeSelection.h"

namespace custompattern {

namespace {

using P = CUSBPacket;


// PidPre counts as a handshake because USB gives PRE and ERR the same PID code, 12. TypeText tells
// the two apart by the packet's speed.
bool isHandshakePid(int pid)
{
    return pid == P::PidAck || pid == P::PidNak || pid == P::PidStall || pid == P::PidNyet || pid == P::PidPre;
}

bool fullOrLow(int speed)
{
    return speed == P::SpeedFull || speed == P::SpeedLow;
}

// The block a payload refers to, or nullptr.
const CDataBlock* blockOf(const CUSBPacket& packet, CDataBlockList* blocks)
{
    const CDataPattern& payload = packet.GetPayload();
    if (!payload.UsesDataBlock())
        return nullptr;
    // A list passed by the caller wins over the one attached to the packet. With neither, the
    // result is nullptr, which RenewCrc16 treats like unknown data.
    const CDataBlockList* list = blocks ? blocks : packet.GetDataBlockList();
    return list ? list->GetAt(payload.GetDataBlockIndex()) : nullptr;
}

// The whole bytes of a block's bits (a tail short of a byte is dropped).
std::vector<BYTE> blockBytes(const CDataBlock& block)
{
    // The first character is the highest bit of the first byte: "0000001111110000101" has 19 bits
    // and gives 0x03 and 0xF0, with the last three dropped. Characters other than '1' count as 0,
    // so a block with don't-care bits must be sorted out before this call.
    const CString bits = block.GetDataString();
    std::vector<BYTE> bytes(static_cast<size_t>(bits.GetLength() / 8));
    for (size_t i = 0; i < bytes.size(); ++i) {
        BYTE b = 0;
        for (int k = 0; k < 8; ++k)
            b = static_cast<BYTE>((b << 1) | (bits[static_cast<int>(i * 8) + k] == '1' ? 1 : 0));
        bytes[i] = b;
    }
    return bytes;
}

// Replaces a packet's PID by a standard one with its default fields,
// keeping name, host flag, speed, port and, for data PIDs, the payload.
void setStandardPid(CUSBPacket& packet, int pid)
{
    // These have to be real copies taken before SetPid. GetPayload gives access to the packet's
    // own payload, so a reference would show the reset one.
    const CDataPattern payload = packet.GetPayload();
    const CString name = packet.GetName();
    const BOOL host = packet.IsHostPacket();
    const int speed = packet.GetSpeed();
    const int port = packet.GetPort();
    packet.SetPid(pid);
    packet.SetName(name);
    packet.SetHostPacket(host);
    packet.SetSpeed(speed);
    packet.SetPort(port);
    // Other PIDs do not get the payload back here; ApplyCustomPid restores it itself, since a
    // custom pattern may stand for data.
    if (CUSBPacket::IsDataPid(pid))
        packet.GetPayload() = payload;
}

} // namespace

const std::array<STransactionType, 6>& TransactionTypes()
{
    // The flags follow packet order: "Bulk IN" has {true, false, true} because the host sends the
    // token and the handshake and the device sends the data. In the two-packet types the third
    // flag is a filler that is not read.
    static const std::array<STransactionType, 6> types = {{
        {"Bulk IN", 0, 3, {true, false, true}},
        {"Bulk OUT", 1, 3, {true, true, false}},
        {"Iso IN", 2, 2, {true, false, false}},
        {"Iso OUT", 3, 2, {true, true, false}},
        {"SetUp", 4, 3, {true, true, false}},
        {"PING", 5, 2, {true, false, false}},
    }};
    return types;
}

// Codes and positions are equal in the present table, but callers go through this search, so they
// do not rely on that.
int TypeIndex(int code)
{
    for (size_t i = 0; i < TransactionTypes().size(); ++i)
        if (TransactionTypes()[i].code == code)
            return static_cast<int>(i);
    return -1;
}

// Only 3 is translated; other codes are already packet speeds and pass through unchanged.
int PacketSpeed(int analyzerSpeed)
{
    return analyzerSpeed == 3 ? P::SpeedHigh : analyzerSpeed;
}

bool ApplyTransactionType(CUSBTransaction& transaction, int code, int speed)
{
    const int index = TypeIndex(code);
    // Choosing the present type again keeps the user's edited packets, and then the speed is not
    // applied either; ApplySpeed does that. A transaction of the same type without packets is
    // still built.
    if (index < 0 || (transaction.GetType() == code && transaction.GetPacketCount() > 0))
        return false;
    const STransactionType& type = TransactionTypes()[static_cast<size_t>(index)];
    transaction.RemoveAllPackets();
    transaction.SetType(code, TRUE);
    transaction.SetCaption("0");
    transaction.SetSpeed(speed);
    // The count is read after SetType, which has put in the default packets of the new type.
    for (int i = 0; i < transaction.GetPacketCount(); ++i) {
        CUSBPacket* packet = transaction.GetPacketAt(i);
        CString name;
        name.Format("%d", i);
        packet->SetName(name);
        // The test against type.packets comes first, so that the filler flag is not used and the
        // index stays within the three flags.
        packet->SetHostPacket(i < type.packets && type.host[static_cast<size_t>(i)] ? TRUE : FALSE);
        packet->SetSpeed(speed);
        if (packet->GetPid() == P::PidData0 && packet->GetPayload().GetLength() == 0 &&
            !packet->GetPayload().UsesDataBlock())
            packet->GetPayload().SetDataBlock(0);
    }
    transaction.SetExpanded(TRUE);
    return true;
}

void ApplySpeed(CUSBTransaction& transaction, int speed)
{
    for (int i = 0; i < transaction.GetPacketCount(); ++i) {
        CUSBPacket* packet = transaction.GetPacketAt(i);
        // Entries that are not packets are left as they are, speed included.
        if (packet == nullptr || !packet->IsPacket())
            continue;
        packet->SetSpeed(speed);
        if (!fullOrLow(speed))
            continue;
        const int pid = packet->GetPid();
        // DATA2 and MDATA exist only at high speed. The PID change puts the fields back to
        // defaults, so the CRC16 must be computed again although the payload is the same; nullptr
        // makes the lookup use the packet's own block list.
        if (pid == P::PidData2 || pid == P::PidMData) {
            setStandardPid(*packet, P::PidData0);
            RenewCrc16(*packet, nullptr);
        } else if (pid == P::PidPre) {
            setStandardPid(*packet, P::PidAck);
        } else if (pid == P::PidUserDefined) {
            const CString pattern = PidPatternOf(*packet);
            CPacketTypeSelection selection;
            const CString narrowed = selection.NarrowToFullSpeed(pattern);
            // A pattern that already fits is left alone. Otherwise ApplyCustomPid rewrites just
            // the PID and check fields, as the PID code is 16 already.
            if (narrowed != pattern)
                ApplyCustomPid(*packet, narrowed);
        }
    }
}

int KindOf(const CUSBPacket& packet)
{
    if (!packet.IsPacket())
        return KindOther;
    const int pid = packet.GetPid();
    if (CUSBPacket::IsDataPid(pid))
        return KindData;
    if (isHandshakePid(pid))
        return KindHandshake;
    if (pid == P::PidUserDefined) {
        CPacketTypeSelection selection;
        // A pattern that is classified as neither data nor handshake falls to KindOther, for which
        // PidChoices offers nothing.
        const int kind = selection.ClassifyPattern(PidPatternOf(packet));
        return kind == CPacketTypeSelection::KindData        ? KindData
               : kind == CPacketTypeSelection::KindHandshake ? KindHandshake
                                                             : KindOther;
    }
    return KindOther;
}

std::vector<SPidChoice> PidChoices(int kind, int speed)
{
    // The order matters: at full and low speed only the first two data and the first three
    // handshake entries are offered. Data at speed 1 gives Data0, Data1 and Custom; handshakes at
    // high speed give all five and Custom.
    static const SPidChoice data[] = {{"Data0", 3}, {"Data1", 11}, {"Data2", 7}, {"MData", 15}};
    static const SPidChoice handshake[] = {{"ACK", 2}, {"NAK", 10}, {"Stall", 14}, {"NYet", 6}, {"ERR", 12}};
    std::vector<SPidChoice> choices;
    if (kind == KindData)
        choices.assign(data, data + (fullOrLow(speed) ? 2 : 4));
    else if (kind == KindHandshake)
        choices.assign(handshake, handshake + (fullOrLow(speed) ? 3 : 5));
    else
        return choices;
    choices.push_back({"Custom", P::PidUserDefined});
    return choices;
}

CString PidPatternOf(const CUSBPacket& packet)
{
    // ApplyCustomPid writes the field in this same format, so a pattern read here compares
    // directly with one chosen by the user.
    return packet.GetFieldText(P::FieldPid, 5);
}

// USB sends a PID together with its complement as a check, so "1X01" gives "0X10". An unknown bit
// has an equally unknown complement and stays 'X'.
CString InvertPattern(const CString& pattern)
{
    CString inverted = pattern;
    for (int i = 0; i < inverted.GetLength(); ++i) {
        if (inverted[i] == '0')
            inverted.SetAt(i, '1');
        else if (inverted[i] == '1')
            inverted.SetAt(i, '0');
    }
    return inverted;
}

void ApplyCustomPid(CUSBPacket& packet, const CString& pattern)
{
    if (packet.GetPid() != P::PidUserDefined) {
        // Saved here as well because setStandardPid gives the payload back for data PIDs only.
        const CDataPattern payload = packet.GetPayload();
        setStandardPid(packet, P::PidUserDefined);
        packet.GetPayload() = payload;
    }
    packet.SetFieldText(P::FieldPid, pattern, 5);
    packet.SetFieldText(P::FieldCheck, InvertPattern(pattern), 5);
}

// Handles "Custom" first, then refuses the present PID and codes outside 1 to 15, and last sets a
// standard PID. A refused choice leaves the packet untouched.
bool ChoosePid(CUSBPacket& packet, int code, const CString* pattern, CDataBlockList* blocks)
{
    const int pid = packet.GetPid();
    if (code == P::PidUserDefined) {
        if (pattern == nullptr || pattern->IsEmpty())
            return false;
        // Read before the field is overwritten, so that choosing the same pattern again is
        // reported as no change.
        const CString before = pid == P::PidUserDefined ? PidPatternOf(packet) : CString();
        ApplyCustomPid(packet, *pattern);
        RenewCrc16(packet, blocks);
        return pid != P::PidUserDefined || before != *pattern;
    }
    if (code == pid || code < 1 || code > 15)
        return false;
    const CDataPattern payload = packet.GetPayload();
    setStandardPid(packet, code);
    // A token or handshake takes no payload along, so changing a data packet to ACK and back does
    // not bring its data back.
    if (CUSBPacket::IsDataPid(code)) {
        packet.GetPayload() = payload;
        RenewCrc16(packet, blocks);
    }
    return true;
}

WORD Crc16(const BYTE* bytes, int count)
{
    // 0x8005 stands for x^16 + x^15 + x^2 + 1, the polynomial of the USB data CRC.
    return CCRC(0x8005).GetCRC16(bytes, static_cast<UINT>(count));
}

void RenewCrc16(CUSBPacket& packet, CDataBlockList* blocks)
{
    // A custom data pattern carries a CRC16 as DATA0 does.
    const bool customData = packet.GetPid() == P::PidUserDefined && KindOf(packet) == KindData;
    if (!packet.HasField(P::FieldCRC16) && !customData)
        return;
    const CDataPattern& payload = packet.GetPayload();
    std::vector<BYTE> bytes;
    bool dontCare = false;
    if (payload.UsesDataBlock()) {
        // A block that cannot be found is treated like one with don't-care bits: its bytes are
        // unknown, so no fixed CRC16 can be given.
        const CDataBlock* block = blockOf(packet, blocks);
        if (block == nullptr || block->HasDontCare())
            dontCare = true;
        else
            bytes = blockBytes(*block);
    } else {
        // Don't-care bits may show up as a mask or as an 'X' in the hex text, and either one is
        // enough.
        dontCare = payload.HasMask() || payload.GetHexText().MakeUpper().Find('X') >= 0;
        if (payload.GetBytes())
            bytes.assign(payload.GetBytes(), payload.GetBytes() + payload.GetLength());
    }
    if (dontCare) {
        packet.SetFieldText(P::FieldCRC16, "XXXX", 3);
        return;
    }
    // An empty payload is valid and passes a count of 0, in which case the data pointer may be
    // null.
    const WORD crc = Crc16(bytes.data(), static_cast<int>(bytes.size()));
    // The field is written in wire order, the first bit sent leftmost.
    WORD wire = 0;
    // Mirrors the 16 bits, bit 0 going to bit 15: 0x0001 becomes 0x8000, and 0x1234 becomes
    // 0x2C48.
    for (int i = 0; i < 16; ++i)
        if (crc & (1u << i))
            wire = static_cast<WORD>(wire | (0x8000u >> i));
    CString text;
    text.Format("%04X", wire);
    packet.SetFieldText(P::FieldCRC16, text, 2);
}

bool UseDataBlock(CUSBPacket& packet, int block, CDataBlockList* blocks)
{
    // Only the given list is searched here, without falling back to the packet's own; a null list
    // refuses the block.
    const CDataBlock* b = blocks ? blocks->GetAt(block) : nullptr;
    // The division drops a partial byte: 40967 bits still count as 5120 bytes and pass, 40968 bits
    // make 5121 and are refused.
    if (b == nullptr || b->GetBitLength() / 8 > static_cast<DWORD>(kMaxBlockBytes))
        return false;
    // Attaching the list lets later calls that pass no list, such as the one in ApplySpeed, still
    // find the block.
    packet.SetDataBlockList(blocks);
    packet.GetPayload().Clear();
    packet.GetPayload().SetDataBlock(block);
    RenewCrc16(packet, blocks);
    return true;
}

bool SetPayloadText(CUSBPacket& packet, const CString& text, int format, CDataBlockList* blocks)
{
    // The payload is cleared before the text is parsed, so this copy is what undoes a failed
    // attempt. The CRC16 is renewed only on success and so keeps matching the restored payload.
    const CDataPattern before = packet.GetPayload();
    packet.GetPayload().Clear();
    if (!packet.SetDataText(text, format)) {
        packet.GetPayload() = before;
        return false;
    }
    RenewCrc16(packet, blocks);
    return true;
}

CString DataCellText(const CUSBPacket& packet, int format, CDataBlockList* blocks)
{
    const CDataPattern& payload = packet.GetPayload();
    if (payload.UsesDataBlock()) {
        const CDataBlockList* list = blocks ? blocks : packet.GetDataBlockList();
        // Without a list the cell shows "[]", which still marks the payload as a block.
        return "[" + (list ? list->GetBlockName(payload.GetDataBlockIndex()) : CString()) + "]";
    }
    const CString text = packet.GetDataText(format);
    // Counts characters, not bytes: 16 hex digits are too long to show and become "8 Bytes", while
    // 24 characters in a bit format become "24 Bits". Empty text also takes the summary, as in "0
    // Bytes".
    const int length = text.GetLength();
    if (length >= 1 && length <= 15)
        return text;
    CString summary;
    if (format == 4 || format == 5)
        summary.Format("%d Bits", length);
    else if (format == 6 || format == 7)
        summary.Format("%d Characters", length);
    else
        summary.Format("%d Bytes", length / 2);
    return summary;
}

CString TypeText(const CUSBPacket& packet)
{
    static const struct
    {
        int pid;
        const char* name;
    } names[] = {{5, "SOF"},    {8, "Split"},  {9, "Token In"}, {1, "Token Out"}, {13, "Setup"}, {4, "Ping"},
                 {3, "Data0"},  {11, "Data1"}, {7, "Data2"},    {15, "MData"},    {2, "ACK"},    {10, "NAK"},
                 {6, "NYet"},   {14, "Stall"}, {12, "Preamble"}, {16, "User Defined"}};
    const int pid = packet.GetPid();
    // A pattern that is neither data nor handshake falls through to the table and gets "User
    // Defined".
    if (pid == P::PidUserDefined) {
        const int kind = KindOf(packet);
        if (kind == KindData)
            return "Custom Data";
        if (kind == KindHandshake)
            return "Custom Handshake";
    }
    // Must stand before the table search, which would name the same code "Preamble".
    if (pid == P::PidPre && packet.GetSpeed() == P::SpeedHigh)
        return "Error";
    for (const auto& n : names)
        if (n.pid == pid)
            return n.name;
    return CString();
}

std::vector<SPacketRowState> UpdateAfterPidChange(CUSBTransaction& transaction)
{
    const bool bulkIn = transaction.GetType() == 0;
    // The handshake of a "Bulk IN" says whether the device sent its data.
    bool noData = false;
    // A separate first pass is needed because the handshake comes after the data packet whose row
    // depends on it.
    if (bulkIn)
        for (int i = 0; i < transaction.GetPacketCount(); ++i) {
            const int pid = transaction.GetPacketAt(i)->GetPid();
            if (pid == P::PidNyet || pid == P::PidNak || pid == P::PidPre || pid == P::PidStall)
                noData = true;
        }
    std::vector<SPacketRowState> states(static_cast<size_t>(transaction.GetPacketCount()));
    // In a "Bulk IN" of IN, DATA0 and NAK, the token row becomes read-only, the data row becomes a
    // bare "Data" and the NAK is marked as the device's. With ACK instead, the data row stays
    // editable and the ACK is marked as the host's.
    for (int i = 0; i < transaction.GetPacketCount(); ++i) {
        CUSBPacket& packet = *transaction.GetPacketAt(i);
        SPacketRowState& state = states[static_cast<size_t>(i)];
        state.typeText = TypeText(packet);
        const int pid = packet.GetPid();
        const int kind = KindOf(packet);
        if (pid == P::PidOut || pid == P::PidPing || pid == P::PidIn || pid == P::PidSetup) {
            state.dataEditable = false;
        } else if (kind == KindHandshake) {
            // An ACK (or a pattern of handshakes) of a "Bulk IN" is the host's.
            const bool hostAck = bulkIn && (pid == P::PidAck || pid == P::PidUserDefined);
            // Written for each handshake, so a host flag left over from an earlier ACK is cleared
            // when the PID becomes NAK.
            packet.SetHostPacket(hostAck ? TRUE : FALSE);
        } else if (kind == KindData && bulkIn && noData) {
            state.dataEditable = false;
            state.bareData = true;
            // Replaces the text set above, since the PID of a packet that was not sent has no
            // meaning.
            state.typeText = "Data";
        }
    }
    return states;
}

} // namespace custompattern
