// The eight capture patterns an easy capture is translated into: the slot,
// name, PID and fields each choice gives, the PID-set patterns against the
// USB 2.0 PID table, and a data block's CRC16 against python3-crcmod.
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureMnemonics.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace easycapture;

namespace
{
// An expectation for one slot of a built set. A case may list the same slot twice to check two
// fields, and a slot it leaves out is not looked at, so a case names only what matters to it.
struct SSlot
{
    int slot;
    const char* name;
    int pid;
    int field = -1;            // a field to check, -1 none
    // Must be set whenever field is: the tests compare it with a std::string, which may not be
    // done with a null pointer.
    const char* bits = nullptr;  // its binary text
};

// One row of the table: setup changes freshly constructed settings, so a row states only how it
// departs from the defaults, and tokenFilter is the flag BuildMnemonics must return for it.
struct SMnemonicCase
{
    const char* what;
    std::function<void(CAnalCapSettings&)> setup;
    std::vector<SSlot> slots;
    BOOL tokenFilter;
};

// PID bytes as text, bit 7 first, with X where the members differ. DATA0 is 11000011, DATA1
// 01001011, DATA2 10000111 and MDATA 00001111: they agree in bits 5 and 4 (00) and in bits 1 and 0
// (11), which leaves XX00XX11. The two patterns below come about the same way, from ACK, NAK, NYET
// and STALL and from OUT and IN.
const char* kData = "XX00XX11";
const char* kHandshakes = "XX01XX10";
const char* kInOut = "X110X001";

void fullSpeed(CAnalCapSettings& s) { s.SetAnalyzerSpeed(1); }
void highSpeed(CAnalCapSettings& s) { s.SetAnalyzerSpeed(0); }

std::vector<SMnemonicCase> Cases()
{
    return {
        {"any transaction, everything, full speed", [](CAnalCapSettings& s) { fullSpeed(s); },
         {{0, "TokenT", pidSof},
          {1, "SOF", pidSof},
          {2, "TInOut", pidUserDefined, fieldPid, kInOut},
          {3, "Setup", pidSetup},
          {4, "Data", pidUserDefined, fieldPid, kData},
          {5, "HandShake", pidUserDefined, fieldPid, kHandshakes},
          {6, "Nak", pidNak},
          {7, "Preamble", pidPre}},
         TRUE},
        {"any transaction, everything, high speed", [](CAnalCapSettings& s) { highSpeed(s); },
         {{0, "TokenT", pidSof},
          {1, "SOF", pidSof},
          {2, "TInOut", pidUserDefined, fieldPid, kInOut},
          {3, "Setup", pidSetup},
          {4, "Split", pidSplit},
          {5, "HandShake", pidUserDefined, fieldPid, kHandshakes},
          {6, "Nak", pidNak},
          {7, "NYet", pidNyet}},
         TRUE},
        {"split bulk OUT trigger with an IN capture 2",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = 14;
             // Entry 0 of the address and endpoint arrays belongs to the trigger and address entry
             // 2 to capture 2, while the capture type and on arrays count from 0 for capture 1.
             // Capture 1 has a type here but is off, so slot 3 gets TokenC2 with the address from
             // entry 2.
             s.m_strAddress[0] = "0000101";
             s.m_strEndpoint[0] = "0010";
             s.m_nDataCaptureType = {3, 3, 0};
             s.m_bDataCaptureOn = {0, 1, 0};
             s.m_strAddress[2] = "1X00001";
         },
         {{0, "TokenT", pidOut, fieldAddress, "0000101"},
          {0, "TokenT", pidOut, fieldEndpoint, "0010"},
          {2, "SplitT", pidSplit, fieldEndpointType, "10"},
          {3, "TokenC2", pidIn, fieldAddress, "1X00001"},
          {7, "NYet", pidNyet}},
         FALSE},
        {"split captures 1 and 3 share slots 1 and 3, the later one stays",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = 7;
             s.m_nDataCaptureType = {8, 0, 9};
             s.m_bDataCaptureOn = {1, 0, 1};
         },
         {{0, "TokenT", pidIn},
          {1, "TokenC3", pidIn},
          {3, "SplitC1", pidSplit, fieldEndpointType, "10"},
          {4, "Data", pidUserDefined, fieldPid, kData}},
         FALSE},
        {"data trigger of any data PID ignores the pattern text",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = CAnalCapSettings::triggerData;
             s.m_nTriggerDataPid = 16;
             // Block index -1 means no data block, which leaves the typed text as the pattern.
             // Data PID 16 lies outside the 4-bit codes and yields the pattern of the four data
             // PIDs.
             s.m_nTriggerDataBlock = -1;
             s.m_strTriggerDataPattern = "10101010";
         },
         {{0, "Data", pidUserDefined, fieldPid, kData}},
         TRUE},
        {"any transactions at high speed behind an IN trigger: no token filter",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = 7;
             s.m_nDataCaptureType = {18, 0, 0};
         },
         {{0, "TokenT", pidIn}, {4, "Data", pidUserDefined, fieldPid, kData}, {7, "NYet", pidNyet}},
         FALSE},
        {"everything at high speed behind an IN trigger: Split in slot 1",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = 7;
         },
         {{0, "TokenT", pidIn}, {1, "SOF", pidSof}, {2, "TInOut", pidUserDefined, fieldPid, kInOut},
          {3, "Setup", pidSetup}},
         TRUE},
        {"everything at high speed, NAKs excluded, plain trigger: slot 1 keeps Split",
         [](CAnalCapSettings& s) {
             highSpeed(s);
             s.m_nTriggerType = 7;
             s.m_bExcludeNAK = 1;
         },
         {{1, "Split", pidSplit}},
         TRUE},
    };
}

TEST(EasyCaptureMnemonics, SlotsOfEachChoice)
{
    for (const SMnemonicCase& c : Cases())
    {
        SCOPED_TRACE(c.what);
        CAnalCapSettings settings;
        c.setup(settings);
        CMnemonicSet set;
        const SMnemonicResult result = BuildMnemonics(settings, &set, nullptr);
        EXPECT_EQ(result.tokenFilter, c.tokenFilter);
        for (const SSlot& slot : c.slots)
        {
            SCOPED_TRACE(slot.slot);
            EXPECT_EQ(set.GetName(slot.slot), slot.name);
            EXPECT_EQ(set.GetPatternPid(slot.slot), slot.pid);
            if (slot.field >= 0)
            {
                const CUSBPacket& p = *set.GetPattern(slot.slot);
                const CString text = slot.field == fieldPid ? PidPattern(p) : p.GetFieldText(slot.field, 5);
                EXPECT_EQ(std::string(text), slot.bits);
            }
        }
    }
}

// Without a set there is nowhere to put patterns: the call must return normally with tokenFilter
// FALSE, although default settings at full or high speed give TRUE in the table above.
TEST(EasyCaptureMnemonics, NullSetIsIgnored)
{
    CAnalCapSettings settings;
    EXPECT_FALSE(BuildMnemonics(settings, nullptr, nullptr).tokenFilter);
}

// Every PID of the USB 2.0 table: its code and its byte on the wire.
TEST(EasyCaptureMnemonics, PidSetPatternsAgainstThePidTable)
{
    struct SSet
    {
        std::vector<int> pids;
        const char* pattern;
        std::set<int> matched;  // every PID whose byte the pattern matches
    };
    // Adding PRE (code 12, byte 00111100) to the handshakes, whose common pattern is XX01XX10,
    // turns bit 5 and bit 1 into X as well. What is left, XXX1XXX0, fixes only PID bit 0 and its
    // complement, so it matches the eight even codes.
    const std::vector<SSet> sets = {
        {{pidData0, pidData1, pidData2, pidMData}, "XX00XX11", {3, 11, 7, 15}},
        {{pidAck, pidNak, pidNyet, pidStall}, "XX01XX10", {2, 10, 6, 14}},
        // PRE joins a nibble that no longer tells handshakes from PING,
        // SPLIT and the reserved PID.
        {{pidAck, pidNak, pidNyet, pidStall, pidPre}, "XXX1XXX0", {0, 2, 4, 6, 8, 10, 12, 14}},
        {{pidOut, pidIn}, "X110X001", {1, 9}},
        {{pidSetup}, "00101101", {13}},
    };
    for (const SSet& s : sets)
    {
        const CString pattern = PidSetPattern(s.pids);
        EXPECT_EQ(std::string(pattern), s.pattern);
        BYTE table[16];
        // The table goes in uninitialised, so MatchingPids has to write all 16 entries, the ones
        // that do not match included.
        MatchingPids(pattern, table);
        for (int pid = 0; pid < 16; ++pid)
        {
            // The PID byte: PID in the low nibble, its complement above.
            const int byte = ((~pid & 0xF) << 4) | pid;
            // Works out the match independently of MatchingPids. Text position 0 is bit 7, hence 7
            // - bit. PID 9 has the complement 6, so its byte is 0x69 or 01101001, which fits
            // X110X001.
            bool match = true;
            for (int bit = 0; bit < 8; ++bit)
            {
                const char c = s.pattern[7 - bit];
                match = match && (c == 'X' || (c - '0') == ((byte >> bit) & 1));
            }
            // The first check compares the tested function with the match worked out here, the
            // second compares that match with the hand-written list, so a slip in either reference
            // shows up too.
            EXPECT_EQ(table[pid] != 0, match) << s.pattern << " pid " << pid;
            EXPECT_EQ(match, s.matched.count(pid) == 1) << s.pattern << " pid " << pid;
        }
    }
    // An empty set has no pattern, and one member beyond the 4-bit codes, here 16, voids the whole
    // set even though 3 is valid.
    EXPECT_EQ(PidSetPattern(std::vector<int>{}), "");
    EXPECT_EQ(PidSetPattern({3, 16}), "");
    BYTE table[16];
    MatchingPids("XXXX", table);
    for (BYTE entry : table)
        EXPECT_EQ(entry, 0);
}

// Writes each byte highest bit first, the order in which the data block is filled below: 0x06
// becomes 00000110.
std::string BitsOf(const std::vector<BYTE>& bytes)
{
    std::string bits;
    for (BYTE b : bytes)
        for (int bit = 7; bit >= 0; --bit)
            bits += ((b >> bit) & 1) ? '1' : '0';
    return bits;
}

TEST(EasyCaptureMnemonics, DataBlockCrcAgainstCrcmod)
{
    const std::vector<std::vector<BYTE>> blocks = {
        {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, {0x00}, {0xFF, 0xFF}, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}};
    for (const auto& bytes : blocks)
    {
        std::string hex;
        for (BYTE b : bytes)
        {
            char two[3];
            snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        std::string out;
        // The script prints the CRC in decimal, or the word missing with exit code 0 when the
        // import fails. A nonzero code is thus a real failure, while missing skips the test,
        // including the blocks not yet tried.
        const int rc = testsupport::RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\n"
             "try:\n import crcmod.predefined as p\nexcept ImportError:\n print('missing'); sys.exit(0)\n"
             "print(p.mkCrcFun('crc-16-usb')(bytes.fromhex(sys.argv[1])))",
             hex},
            out);
        ASSERT_EQ(rc, 0) << out;
        if (out.rfind("missing", 0) == 0)
            GTEST_SKIP() << "python3-crcmod is not installed (scripts/ostrelva-dev deps)";
        const unsigned wire = static_cast<unsigned>(std::stoul(out));
        // crcmod returns the CRC with its bits in the opposite order to the packet field, so bit 0
        // moves to bit 15 and so on. For the text 123456789 the CRC 0xB4C8 becomes 0x132D.
        unsigned reversed = 0;
        for (int bit = 0; bit < 16; ++bit)
            if (wire & (1u << bit))
                reversed |= 0x8000u >> bit;

        CDataBlockList list;
        // Two blocks are made and the second is used, so that a build taking block 0 regardless of
        // the index would give a wrong CRC.
        list.AddEmpty(2);
        const std::string bits = BitsOf(bytes);
        list.GetAt(1)->OverwriteBits(bits.c_str(), static_cast<DWORD>(bits.size()), 0);
        CAnalCapSettings settings;
        settings.m_nTriggerType = CAnalCapSettings::triggerData;
        settings.m_nTriggerDataPid = pidData1;
        settings.m_nTriggerDataBlock = 1;
        CMnemonicSet set;
        BuildMnemonics(settings, &set, &list);
        const CUSBPacket* pattern = set.GetPattern(0);
        EXPECT_EQ(set.GetName(0), "Data");
        EXPECT_EQ(pattern->GetPid(), pidData1);
        EXPECT_EQ(static_cast<unsigned>(pattern->GetFieldValue(fieldCrc16)), reversed) << hex;
        // The value alone could hide undetermined bits; in format 3 an X would show that part of
        // the CRC was left open.
        EXPECT_EQ(pattern->GetFieldText(fieldCrc16, 3).Find('X'), -1) << hex;
    }
}

TEST(EasyCaptureMnemonics, DataBlockWithDontCareBitsGivesAnyCrc)
{
    CDataBlockList list;
    list.AddEmpty(1);
    // Four bits are left open, so no single CRC fits the data, and all four digits of the field
    // must be X, not just some of them.
    list.GetAt(0)->OverwriteBits("1010XXXX", 8, 0);
    CAnalCapSettings settings;
    settings.m_nTriggerType = CAnalCapSettings::triggerData;
    settings.m_nTriggerDataPid = pidData0;
    settings.m_nTriggerDataBlock = 0;
    CMnemonicSet set;
    BuildMnemonics(settings, &set, &list);
    EXPECT_EQ(set.GetPattern(0)->GetFieldText(fieldCrc16, 3), "XXXX");

    // A block index the list lacks refers to the block and sets no CRC.
    settings.m_nTriggerDataBlock = 5;
    CMnemonicSet other;
    BuildMnemonics(settings, &other, &list);
    EXPECT_EQ(other.GetName(0), "Data");
    EXPECT_EQ(other.GetPatternPid(0), pidData0);
}

struct SCustomCase
{
    const char* what;
    int type;
    std::vector<int> pids;          // the transaction's packets (16: user defined)
    const char* userPid;            // the user-defined packet's PID bits
    std::vector<SSlot> slots;
};

TEST(EasyCaptureMnemonics, CustomTransactionSlots)
{
    // A SPLIT endpoint type is 00 control, 01 isochronous, 10 bulk and 11 interrupt, so 1X takes
    // bulk and interrupt, 0X control and isochronous. The names are compared exactly: AllHandShake
    // in slot 5 and AllHandshake in slot 6 are spelled differently.
    const std::vector<SCustomCase> cases = {
        {"bulk IN", 0, {pidIn, pidData1, pidAck}, nullptr,
         {{1, "TokenC", pidIn}, {2, "DataC", pidData1}, {3, "Split", pidSplit, fieldEndpointType, "1X"},
          {4, "AllData", pidUserDefined, fieldPid, kData}, {5, "AllHandShake", pidUserDefined, fieldPid, kHandshakes},
          {6, "HandshakeC", pidAck}, {7, "Preamble", pidPre}}},
        {"iso OUT", 3, {pidOut, pidData0}, nullptr,
         {{1, "TokenC", pidOut}, {2, "DataC", pidData0}, {3, "Split", pidSplit, fieldEndpointType, "0X"},
          {6, "AllHandshake", pidUserDefined, fieldPid, "XXX1XXX0"}}},
        {"setup, SOF and SPLIT skipped, later handshake wins", 4, {pidSof, pidSplit, pidSetup, pidData0, pidNak, pidAck},
         nullptr, {{1, "TokenC", pidSetup}, {2, "DataC", pidData0}, {6, "HandshakeC", pidAck}}},
        {"PING", 5, {pidPing, pidNak}, nullptr,
         {{1, "TokenC", pidPing}, {3, "Split", pidSplit}, {6, "HandshakeC", pidNak}}},
        {"user-defined data PIDs", 1, {pidOut, 16, pidAck}, "X100X011",
         {{2, "DataC", pidUserDefined, fieldPid, "X100X011"}, {6, "HandshakeC", pidAck}}},
        {"user-defined handshakes", 0, {pidIn, pidData0, 16}, "XX01XX10",
         {{6, "HandshakeC", pidUserDefined, fieldPid, "XX01XX10"}}},
    };
    for (const SCustomCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAnalCapSettings settings;
        settings.m_nDataCaptureType[0] = 19;
        settings.m_nTriggerType = 0;
        settings.m_CustomTransaction.RemoveAllPackets();
        settings.m_CustomTransaction.SetType(c.type, FALSE);
        // Emptied again after SetType, so that the transaction holds just the packets of the row,
        // in their order.
        settings.m_CustomTransaction.RemoveAllPackets();
        for (int pid : c.pids)
        {
            settings.m_CustomTransaction.AddPacket(pid, TRUE);
            if (pid == 16)
            {
                // The packet just added is the last one; its PID bits have to be set before the
                // build reads them.
                CUSBPacket* p = settings.m_CustomTransaction.GetPacketAt(settings.m_CustomTransaction.GetPacketCount() - 1);
                ASSERT_TRUE(SetPidPattern(*p, c.userPid));
            }
        }
        CMnemonicSet set;
        BuildMnemonics(settings, &set, nullptr);
        EXPECT_EQ(set.GetName(0), "TokenT");
        EXPECT_EQ(set.GetPatternPid(0), pidSof);
        for (const SSlot& slot : c.slots)
        {
            SCOPED_TRACE(slot.slot);
            EXPECT_EQ(set.GetName(slot.slot), slot.name);
            EXPECT_EQ(set.GetPatternPid(slot.slot), slot.pid);
            if (slot.field >= 0)
            {
                const CUSBPacket& p = *set.GetPattern(slot.slot);
                const CString text = slot.field == fieldPid ? PidPattern(p) : p.GetFieldText(slot.field, 5);
                EXPECT_EQ(std::string(text), slot.bits);
            }
        }
    }
}
}  // namespace
