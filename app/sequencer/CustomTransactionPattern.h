// The rules of the custom transaction pattern that an easy capture project
// triggers on and captures: one transaction of six types whose packets may
// hold don't-care bits, a PID pattern (PID code 16) in place of a PID, and a
// payload taken from a data block of at most 5K.
//
// The pattern pane and its rows only show what these functions leave in the
// transaction and in the row states they return; every rule here runs
// without a window.
#pragma once

#include "platform/CString.h"

#include <array>
#include <vector>

class CDataBlockList;
class CUSBPacket;
class CUSBTransaction;

namespace custompattern {

// One transaction type the pane offers: its text, its type code and who
// sends each of its default packets.
struct STransactionType
{
    const char* text;
    int code;
    int packets;
    std::array<bool, 3> host;
};
// "Bulk IN", "Bulk OUT", "Iso IN", "Iso OUT", "SetUp", "PING" in list order.
const std::array<STransactionType, 6>& TransactionTypes();
// The position of a type code in the list; -1 for other codes.
int TypeIndex(int code);

// The packet speed of an analyzer speed: automatic (3) is high speed (0).
int PacketSpeed(int analyzerSpeed);

// Gives the transaction the type: when the type differs from the one it has,
// its packets are replaced by the type's default packets, named "0", "1",
// "2", given the host flags of the type and the speed, and a DATA0 packet
// without payload takes data block 0; the caption becomes "0" and the
// transaction is expanded. Returns whether anything was rebuilt.
bool ApplyTransactionType(CUSBTransaction& transaction, int code, int speed);

// Gives every packet the speed; at full and low speed (1, 2) DATA2 and MDATA
// become DATA0 (payload kept), ERR becomes ACK and a PID pattern is narrowed
// to the types those speeds allow.
void ApplySpeed(CUSBTransaction& transaction, int speed);

// Kinds of a packet for the PID list.
enum PacketKind
{
    KindData = 0,
    KindHandshake = 1,
    KindOther = 2
};
// The kind of a packet: by its PID, a PID pattern by what it matches.
int KindOf(const CUSBPacket& packet);

struct SPidChoice
{
    CString text;
    int pid;
};
// The PIDs offered for a kind at a speed code, "Custom" (16) last; an empty
// list for tokens and other packets.
std::vector<SPidChoice> PidChoices(int kind, int speed);

// The packet's PID pattern: 4 characters of '0', '1' and 'X'.
CString PidPatternOf(const CUSBPacket& packet);
// '0' and '1' swapped, 'X' kept.
CString InvertPattern(const CString& pattern);
// Makes the packet a custom packet (PID code 16) of the pattern, its check
// field the pattern's inversion; the payload is kept.
void ApplyCustomPid(CUSBPacket& packet, const CString& pattern);

// A PID chosen from the list of a packet. For "Custom" (16) the pattern is
// the one the packet-type dialog gave (nullptr: the dialog was cancelled,
// the PID stays). A data packet keeps its payload and has its CRC16 renewed.
// Returns whether the packet changed.
bool ChoosePid(CUSBPacket& packet, int code, const CString* pattern, CDataBlockList* blocks);

// Sets the CRC16 field of a data packet from its payload: "XXXX" when the
// payload or its data block holds don't-care bits, else the CRC16 of the
// payload bytes in the field's wire order.
void RenewCrc16(CUSBPacket& packet, CDataBlockList* blocks);
// The CRC16 of bytes as USB sends it, low byte first.
WORD Crc16(const BYTE* bytes, int count);

// The largest data block a transaction's payload may refer to.
constexpr int kMaxBlockBytes = 5120;
inline constexpr const char* kLargeBlockMessage =
    "You can not use large data block (length > 5K) for transactions.\n Large data blocks can transmit only via "
    "Transfers.";
// Makes the payload refer to the block when the block has at most 5120
// whole bytes; false, and nothing changed, for a longer or missing block.
bool UseDataBlock(CUSBPacket& packet, int block, CDataBlockList* blocks);
// The payload from typed text in a display format; false, and nothing
// changed, for text the format cannot hold.
bool SetPayloadText(CUSBPacket& packet, const CString& text, int format, CDataBlockList* blocks);

// The text of a data cell: "[" + block name + "]" for a block, the payload
// text of 1 to 15 characters, else its length in bytes, bits or characters.
CString DataCellText(const CUSBPacket& packet, int format, CDataBlockList* blocks);

// What a packet row shows after the transaction's consistency rules ran.
struct SPacketRowState
{
    bool dataEditable = true;
    // A device's data packet of a "Bulk IN" that the handshake says was
    // never sent: a read-only "Data" type cell, no PID, check, data or
    // CRC16 cells.
    bool bareData = false;
    CString typeText;
};
// The type cell's text of a packet: its type name, "Error" for ERR at high
// speed, "Custom Data" or "Custom Handshake" for a PID pattern.
CString TypeText(const CUSBPacket& packet);
// Sets the host flags the handshake asks for and returns each packet's row
// state.
std::vector<SPacketRowState> UpdateAfterPidChange(CUSBTransaction& transaction);

} // namespace custompattern
