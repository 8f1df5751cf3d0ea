/*
 * Turns easy-capture settings into packet patterns written straight into the slots of a
 * CMnemonicSet. BuildMnemonics is the entry point: it lays down general patterns first, then the
 * trigger, then the data captures, and last the special cases that replace some of those slots, so
 * a later step wins over an earlier one. A first capture code of 19 takes a separate route through
 * the custom transaction. PID sets travel as 8-digit texts that PidSetPattern merges,
 * SetPidPattern stores in a packet and MatchingPids expands back into PIDs. No state is kept here
 * apart from the set that is being filled.
 */
#include "app/projects/capture/EasyCaptureMnemonics.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/model/CRC.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/PacketTypeSelection.h"

#include <cstdlib>
#include <vector>

namespace easycapture {
namespace {
// Puts the complement in the high nibble and the PID in the low one, written from bit 7 down. For
// pidIn (9, 1001) the complement is 0110, so the text is "01101001".
CString pidByteBits(int pid)
{
    const int byte = ((~pid & 0xF) << 4) | (pid & 0xF);
    CString bits;
    for (int bit = 7; bit >= 0; --bit)
        bits += ((byte >> bit) & 1) ? '1' : '0';
    return bits;
}

// Names the slot and makes it a packet of the PID (which resets its
// fields); nullptr when the set has no such slot.
CUSBPacket* makeSlot(CMnemonicSet& set, int slot, const char* name, int pid)
{
    CUSBPacket* packet = set.GetPattern(slot);
    if (packet == nullptr)
        return nullptr;
    set.SetName(slot, name);
    packet->SetPid(pid);
    return packet;
}

// pidUserDefined comes first because a single PID cannot stand for several; the merged digits then
// go over the PID and check fields. The four data PIDs give "XX00XX11".
void makePidSetSlot(CMnemonicSet& set, int slot, const char* name, std::initializer_list<int> pids)
{
    if (CUSBPacket* packet = makeSlot(set, slot, name, pidUserDefined))
        SetPidPattern(*packet, PidSetPattern(pids));
}

// Address and endpoint go in after makeSlot, since setting the PID resets the fields and would
// wipe them.
void makeTokenSlot(
    CMnemonicSet& set, int slot, const char* name, int pid, const CString& address, const CString& endpoint)
{
    if (CUSBPacket* packet = makeSlot(set, slot, name, pid)) {
        packet->SetFieldText(fieldAddress, address, 5);
        packet->SetFieldText(fieldEndpoint, endpoint, 5);
    }
}

// endpointType is two binary digits and may hold X: "1X" accepts both "10" and "11".
void makeSplitSlot(CMnemonicSet& set, int slot, const char* name, const char* endpointType)
{
    if (CUSBPacket* packet = makeSlot(set, slot, name, pidSplit))
        packet->SetFieldText(fieldEndpointType, endpointType, 5);
}

// A token PID and, for split kinds, the split token's endpoint type.
struct STokenKind
{
    int pid; // 0: nothing
    const char* endpointType; // nullptr: not a split kind
};

// Maps a trigger code to its token. In a USB split token the endpoint type 00 is control, 01
// isochronous, 10 bulk and 11 interrupt, so code 17 is an isochronous IN behind a split. Codes
// without a token give pid 0, which callers take as nothing to build.
STokenKind triggerKind(int code)
{
    switch (code) {
    case 6:
    case 19:
        return {pidSetup, nullptr};
    case 7:
    case 9:
    case 20:
        return {pidIn, nullptr};
    case 8:
    case 10:
    case 21:
        return {pidOut, nullptr};
    case 11:
        return {pidPing, nullptr};
    case 12:
        return {pidSetup, "00"};
    case 13:
        return {pidIn, "10"};
    case 14:
        return {pidOut, "10"};
    case 15:
        return {pidIn, "11"};
    case 16:
        return {pidOut, "11"};
    case 17:
        return {pidIn, "01"};
    case 18:
        return {pidOut, "01"};
    default:
        return {0, nullptr};
    }
}

// The capture codes are numbered apart from the trigger codes, so the two tables cannot be
// swapped: 12 is an interrupt OUT split here but a control SETUP split in triggerKind. Only this
// table yields SOF, for code 18.
STokenKind captureKind(int code)
{
    switch (code) {
    case 2:
    case 15:
        return {pidSetup, nullptr};
    case 3:
    case 5:
    case 16:
        return {pidIn, nullptr};
    case 4:
    case 6:
    case 17:
        return {pidOut, nullptr};
    case 7:
        return {pidPing, nullptr};
    case 18:
        return {pidSof, nullptr};
    case 8:
        return {pidSetup, "00"};
    case 9:
        return {pidIn, "10"};
    case 10:
        return {pidOut, "10"};
    case 11:
        return {pidIn, "11"};
    case 12:
        return {pidOut, "11"};
    case 13:
        return {pidIn, "01"};
    case 14:
        return {pidOut, "01"};
    default:
        return {0, nullptr};
    }
}

// Speed code 0 alone counts as high; automatic speed, code 3, is handled as not high when the
// slots are chosen.
bool isHighSpeed(const CAnalCapSettings& settings)
{
    return settings.GetAnalyzerSpeed() == 0;
}

void buildDataTrigger(const CAnalCapSettings& settings, CMnemonicSet& set, const CDataBlockList* blocks)
{
    CUSBPacket* packet = makeSlot(set, 0, "Data", settings.m_nTriggerDataPid);
    if (packet == nullptr)
        return;
    // A user-defined PID here means any data packet: the slot gets the merged data PIDs and
    // returns, so neither the data block nor the text pattern is applied.
    if (settings.m_nTriggerDataPid == pidUserDefined) {
        SetPidPattern(*packet, PidSetPattern({pidData0, pidData1, pidData2, pidMData}));
        return;
    }
    // An index of 0 or more selects a data block and takes precedence over the typed pattern,
    // which is used only for a negative index.
    if (settings.m_nTriggerDataBlock >= 0) {
        packet->SetDataBlockList(const_cast<CDataBlockList*>(blocks));
        packet->GetPayload().SetDataBlock(settings.m_nTriggerDataBlock);
        const CDataBlock* block = blocks != nullptr ? blocks->GetAt(settings.m_nTriggerDataBlock) : nullptr;
        if (block == nullptr || !packet->HasField(fieldCrc16))
            return;
        // With a don't-care bit in the payload there is no single CRC to compare, so the CRC field
        // is opened to match anything.
        if (block->HasDontCare()) {
            packet->SetFieldText(fieldCrc16, "XXXX", 3);
            return;
        }
        WORD crc = 0;
        // When the block is not a whole number of bytes there is no CRC, and the field stays as
        // the earlier calls left it.
        if (DataBlockPatternCrc(blocks, settings.m_nTriggerDataBlock, crc))
            packet->SetFieldValue(fieldCrc16, crc);
        return;
    }
    packet->SetDataText(settings.m_strTriggerDataPattern, 5);
}
} // namespace

CString PidSetPattern(std::initializer_list<int> pids)
{
    return PidSetPattern(std::vector<int>(pids));
}

// The first PID's digits are the starting pattern, and a later PID turns each differing digit into
// X. pidOut "11100001" and pidIn "01101001" give "X110X001". The merge can cover more than the
// set: PIDs 1 and 2 give "11XX00XX", which PIDs 0 and 3 match too. A digit that has become X stays
// X, because it differs from any 0 or 1 that follows.
CString PidSetPattern(const std::vector<int>& pids)
{
    CString pattern;
    for (int pid : pids) {
        if (pid < 0 || pid > 15)
            return CString();
        const CString bits = pidByteBits(pid);
        if (pattern.IsEmpty()) {
            pattern = bits;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            if (pattern[i] != bits[i])
                pattern.SetAt(i, 'X');
    }
    return pattern;
}

CString PidPattern(const CUSBPacket& packet)
{
    const CString pid = packet.GetFieldText(fieldPid, 5);
    if (!packet.HasField(fieldCheck))
        return pid;
    return packet.GetFieldText(fieldCheck, 5) + pid;
}

// The left four digits are the check nibble and the right four the PID nibble. A packet without a
// check field takes only the right half. The check is written first, so when the PID field refuses
// its text the check digits have already changed.
BOOL SetPidPattern(CUSBPacket& packet, const CString& pattern)
{
    if (pattern.GetLength() != 8)
        return FALSE;
    if (packet.HasField(fieldCheck) && !packet.SetFieldText(fieldCheck, pattern.Left(4), 5))
        return FALSE;
    return packet.SetFieldText(fieldPid, pattern.Right(4), 5);
}

// The whole byte is compared, complement included, so "XXXX0011" matches only PID 3. The table
// entry is cleared before the length test, so a pattern of the wrong length still leaves a fully
// written table of zeros.
void MatchingPids(const CString& pattern, BYTE table[16])
{
    for (int pid = 0; pid < 16; ++pid) {
        table[pid] = 0;
        if (pattern.GetLength() != 8)
            continue;
        const CString bits = pidByteBits(pid);
        bool match = true;
        for (int i = 0; i < 8 && match; ++i) {
            const char c = pattern[i];
            match = c == 'X' || c == 'x' || c == bits[i];
        }
        table[pid] = match ? 1 : 0;
    }
}

// crc is written only on success, so a caller's value survives a FALSE.
BOOL DataBlockPatternCrc(const CDataBlockList* blocks, int index, WORD& crc)
{
    const CDataBlock* block = blocks != nullptr ? blocks->GetAt(index) : nullptr;
    if (block == nullptr || block->HasDontCare())
        return FALSE;
    const CString bits = block->GetDataString();
    if (bits.GetLength() % 8 != 0)
        return FALSE;
    std::vector<BYTE> bytes(static_cast<size_t>(bits.GetLength() / 8));
    // Packs the digits with the first one in the top bit of its byte: digit 0 sets 0x80, digit 7
    // sets 0x01 and digit 8 starts the next byte.
    for (int i = 0; i < bits.GetLength(); ++i)
        if (bits[i] == '1')
            bytes[static_cast<size_t>(i / 8)] |= static_cast<BYTE>(0x80 >> (i % 8));
    const WORD wire = CCRC(0x8005).GetCRC16(bytes.data(), static_cast<UINT>(bytes.size()));
    WORD reversed = 0;
    // Mirrors the CRC so that bit 0 lands in bit 15: 0x0001 becomes 0x8000.
    for (int bit = 0; bit < 16; ++bit)
        if (wire & (1u << bit))
            reversed |= static_cast<WORD>(0x8000u >> bit);
    crc = reversed;
    return TRUE;
}

// Uses slot 0 for the token and slot 2 for its split token. A code with no token, such as 0,
// leaves both slots untouched.
void BuildTriggerMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set, const CDataBlockList* blocks)
{
    const int code = settings.GetTriggerType();
    if (code == CAnalCapSettings::triggerData) {
        buildDataTrigger(settings, set, blocks);
        return;
    }
    const STokenKind kind = triggerKind(code);
    if (kind.pid == 0)
        return;
    makeTokenSlot(set, 0, "TokenT", kind.pid, settings.m_strAddress[0], settings.m_strEndpoint[0]);
    if (kind.endpointType != nullptr)
        makeSplitSlot(set, 2, "SplitT", kind.endpointType);
}

// A code that captureKind does not know, 1 among them, writes nothing; BuildMnemonics deals with
// code 1 itself.
void BuildCaptureMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set, int capture, int code,
    const CString& address, const CString& endpoint)
{
    static const char* const names[3] = {"TokenC1", "TokenC2", "TokenC3"};
    if (capture < 0 || capture > 2)
        return;
    const STokenKind kind = captureKind(code);
    if (kind.pid == 0)
        return;
    // A split capture needs two patterns and takes slots 1 and 3 whatever its capture number,
    // keeping clear of slot 2, where a split trigger has its own split token.
    if (kind.endpointType != nullptr) {
        makeTokenSlot(set, 1, names[capture], kind.pid, address, endpoint);
        makeSplitSlot(set, 3, "SplitC1", kind.endpointType);
        return;
    }
    // Captures 0, 1 and 2 go to slots 1, 2 and 3, except that a split trigger already holds slot 2
    // and pushes capture 1 to slot 3.
    int slot = capture + 1;
    if (capture == 1)
        slot = settings.IsSplitTrigger(settings.GetTriggerType()) ? 3 : 2;
    else if (capture == 2)
        slot = 3;
    // A SOF token carries a frame number instead of an address and endpoint, so those fields are
    // not set.
    if (kind.pid == pidSof)
        makeSlot(set, slot, names[capture], pidSof);
    else
        makeTokenSlot(set, slot, names[capture], kind.pid, address, endpoint);
}

// Sets the split token by transaction type, copies the transaction's own packets over slots 1, 2
// and 6, then fills the general slots 4, 5 and 7, which the copies do not use. When two packets
// fall into the same slot, the later one stays.
void BuildCustomTransactionMnemonics(const CAnalCapSettings& settings, CMnemonicSet& set)
{
    const CUSBTransaction& transaction = settings.m_CustomTransaction;
    const int type = transaction.GetType();
    if (type == 0 || type == 1 || type == 4) {
        makeSplitSlot(set, 3, "Split", "1X");
    } else if (type == 2 || type == 3) {
        // Slot 6 gets this general handshake before the loop, so that a handshake packet in the
        // transaction can replace it.
        makePidSetSlot(set, 6, "AllHandshake", {pidAck, pidNak, pidNyet, pidStall, pidPre});
        makeSplitSlot(set, 3, "Split", "0X");
    } else {
        makeSlot(set, 3, "Split", pidSplit);
    }

    for (int i = 0; i < transaction.GetPacketCount(); ++i) {
        const CUSBPacket* packet = transaction.GetPacketAt(i);
        if (packet == nullptr || !packet->IsPacket())
            continue;
        const int pid = packet->GetPid();
        int slot = -1;
        const char* name = nullptr;
        switch (pid) {
        case pidOut:
        case pidIn:
        case pidSetup:
        case pidPing:
            slot = 1, name = "TokenC";
            break;
        case pidData0:
        case pidData1:
        case pidData2:
        case pidMData:
            slot = 2, name = "DataC";
            break;
        case pidAck:
        case pidNak:
        case pidNyet:
        case pidStall:
        case pidPre:
            slot = 6, name = "HandshakeC";
            break;
        case pidUserDefined: {
            const CString text = PidPattern(*packet);
            if (text.GetLength() < 4)
                break;
            CPacketTypeSelection selection;
            // A user-defined packet has no PID to switch on, so the low nibble's four digits
            // decide its class. Any class but data or handshake leaves slot at -1 and the packet
            // is skipped.
            const int kind = selection.ClassifyPattern(text.Right(4));
            if (kind == CPacketTypeSelection::KindData)
                slot = 2, name = "DataC";
            else if (kind == CPacketTypeSelection::KindHandshake)
                slot = 6, name = "HandshakeC";
            break;
        }
        default:
            break;
        }
        CUSBPacket* target = slot >= 0 ? set.GetPattern(slot) : nullptr;
        if (target == nullptr)
            continue;
        *target = *packet;
        set.SetName(slot, name);
        // Rebuilds the copied pattern from the PIDs it matches, which also settles the check
        // digits: "XXXX0011" becomes "11000011". If nothing matches, the merged text is empty,
        // SetPidPattern refuses it and the copied digits remain.
        if (pid == pidUserDefined) {
            BYTE matches[16];
            MatchingPids(PidPattern(*packet), matches);
            std::vector<int> pids;
            for (int p = 0; p < 16; ++p)
                if (matches[p])
                    pids.push_back(p);
            SetPidPattern(*target, PidSetPattern(pids));
        }
    }

    makeSlot(set, 7, "Preamble", pidPre);
    makePidSetSlot(set, 4, "AllData", {pidData0, pidData1, pidData2, pidMData});
    makePidSetSlot(set, 5, "AllHandShake", {pidAck, pidNak, pidNyet, pidStall});
}

// tokenFilter becomes TRUE only where the merged IN/OUT pattern goes into slot 2, so the two must
// be changed together.
SMnemonicResult BuildMnemonics(const CAnalCapSettings& settings, CMnemonicSet* set, const CDataBlockList* blocks)
{
    SMnemonicResult result;
    if (set == nullptr)
        return result;
    const int trigger = settings.GetTriggerType();
    const int capture1 = settings.m_nDataCaptureType[0];

    // Code 19 is the custom transaction. Slot 0 becomes SOF where the trigger is manual, a
    // measurement or one of the listed codes; the other data captures are not looked at.
    if (capture1 == 19) {
        const BOOL plain = settings.m_bManualTrig || settings.m_bVBusMeasurement || settings.m_bCurrentMeasurement;
        if (plain || (trigger >= 0 && trigger <= 4) || trigger == 22 || (trigger >= 24 && trigger <= 27))
            makeSlot(*set, 0, "TokenT", pidSof);
        else
            BuildTriggerMnemonics(settings, *set, blocks);
        BuildCustomTransactionMnemonics(settings, *set);
        return result;
    }

    // General patterns come first because a later branch may replace slot 4 with a split token.
    makePidSetSlot(*set, 4, "Data", {pidData0, pidData1, pidData2, pidMData});
    makePidSetSlot(*set, 5, "HandShake", {pidAck, pidNak, pidNyet, pidStall});
    makeSlot(*set, 6, "Nak", pidNak);

    if (trigger == 0)
        makeSlot(*set, 0, "TokenT", pidSof);
    else
        BuildTriggerMnemonics(settings, *set, blocks);

    const bool high = isHighSpeed(settings);
    if (high)
        makeSlot(*set, 7, "NYet", pidNyet);
    else
        makeSlot(*set, 7, "Preamble", pidPre);

    for (int i = 1; i <= 3; ++i) {
        const int code = settings.m_nDataCaptureType[static_cast<size_t>(i - 1)];
        // The address and endpoint arrays hold the trigger's values at index 0, so capture i reads
        // entry i while its type and switch sit at i - 1.
        if (settings.m_bDataCaptureOn[static_cast<size_t>(i - 1)] && code != 0)
            BuildCaptureMnemonics(settings, *set, i - 1, code, settings.m_strAddress[static_cast<size_t>(i)],
                settings.m_strEndpoint[static_cast<size_t>(i)]);
    }

    const bool capture1On = settings.m_bDataCaptureOn[0] != 0;
    if (capture1On && (capture1 == 18 || capture1 == 1)) {
        if (!high) {
            // SETUP has a slot of its own because merging it with OUT and IN would give
            // "XX10XX01", which SOF ("10100101") also matches.
            makePidSetSlot(*set, 2, "TInOut", {pidOut, pidIn});
            result.tokenFilter = TRUE;
            makeSlot(*set, 3, "Setup", pidSetup);
        } else if (!settings.IsSplitTrigger(trigger)) {
            const CString recipe = settings.GetTriggerRecipe();
            if (recipe == "0" || recipe == "1" || recipe == "8") {
                makePidSetSlot(*set, 2, "TInOut", {pidOut, pidIn});
                result.tokenFilter = TRUE;
                makeSlot(*set, 3, "Setup", pidSetup);
                makeSlot(*set, 4, "Split", pidSplit);
            } else if (capture1 == 1) {
                makePidSetSlot(*set, 2, "TInOut", {pidOut, pidIn});
                result.tokenFilter = TRUE;
                makeSlot(*set, 3, "Setup", pidSetup);
                makeSlot(*set, 1, "Split", pidSplit);
            }
        }
    }
    if (capture1 == 1) {
        // Slot 1 becomes SOF unless NAK or NYET is excluded at high speed with a plain transaction
        // trigger. Only then does a split token put into slot 1 above survive, so this test has to
        // come last.
        const bool keep =
            high && (settings.m_bExcludeNAK || settings.m_bExcludeNYET) && settings.IsPlainTransactionTrigger();
        if (!keep)
            makeSlot(*set, 1, "SOF", pidSof);
    }
    return result;
}
} // namespace easycapture
