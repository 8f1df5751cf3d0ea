// The eight capture patterns (mnemonics) of an easy capture: which packet
// each slot matches and its name, from the trigger, the data captures and
// the custom transaction of CAnalCapSettings. The trigger sequence built
// from the same settings refers to these slots by number, so the slot of
// every pattern is fixed.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <initializer_list>
#include <vector>

class CAnalCapSettings;
class CDataBlockList;
class CMnemonicSet;
class CUSBPacket;

namespace easycapture
{
// PID codes used by the patterns.
enum : int
{
    pidOut = 1,
    pidAck = 2,
    pidData0 = 3,
    pidPing = 4,
    pidSof = 5,
    pidNyet = 6,
    pidData2 = 7,
    pidSplit = 8,
    pidIn = 9,
    pidNak = 10,
    pidData1 = 11,
    pidPre = 12,
    pidSetup = 13,
    pidStall = 14,
    pidMData = 15,
    pidUserDefined = 16
};

// Packet field ids the patterns set.
enum : int
{
    fieldPid = 2,
    fieldCheck = 3,
    fieldAddress = 4,
    fieldEndpoint = 5,
    fieldEndpointType = 13,
    fieldCrc16 = 15
};

// The 8-bit pattern (most significant bit first, 'X' don't care) of a set
// of PIDs: each PID's byte is the PID in the low nibble and its ones'
// complement in the high one; bits on which all agree stay, the others
// become 'X'. Empty for an empty set or a PID outside 0 to 15.
CString PidSetPattern(std::initializer_list<int> pids);
CString PidSetPattern(const std::vector<int>& pids);

// A packet's PID byte as 8 binary digits ('X' don't care): its check
// field (the complement nibble) then its PID field; the PID field alone
// when the packet has no check field.
CString PidPattern(const CUSBPacket& packet);
// Sets the check and PID fields from an 8-digit pattern; FALSE for
// another text.
BOOL SetPidPattern(CUSBPacket& packet, const CString& pattern);

// The PIDs 0 to 15 whose PID byte an 8-bit PID pattern matches; a pattern
// of another length matches none. table has 16 entries, set to 0 or 1.
void MatchingPids(const CString& pattern, BYTE table[16]);

// The USB data CRC16 of a data block's bytes, bit-reversed over 16 bits,
// as a pattern keeps it. FALSE when the block is missing, holds a
// don't-care bit or is not a whole number of bytes.
BOOL DataBlockPatternCrc(const CDataBlockList* blocks, int index, WORD& crc);

// What the mnemonics need to tell the rest of the translation.
struct SMnemonicResult
{
    // The token filter of the packet-recognition memory is used.
    BOOL tokenFilter = FALSE;
};

// Fills the slots of set from the settings (nothing when set is null).
// blocks is the data-block list a data trigger's block index refers to.
SMnemonicResult BuildMnemonics(const CAnalCapSettings& settings, CMnemonicSet* set, const CDataBlockList* blocks);
void BuildTriggerMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set, const CDataBlockList* blocks);
// Data capture i (0 to 2) of the given code.
void BuildCaptureMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set, int capture, int code,
                           const CString& address, const CString& endpoint);
void BuildCustomTransactionMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set);
}  // namespace easycapture
