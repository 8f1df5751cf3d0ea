// Pattern bit strings: the texts of patterns with don't-care bits, data
// blocks and bus events; patterns without don't-care bits turned into
// bytes must be the packets' wire bytes, and tshark's USB 2.0 dissector
// must read back the fields the patterns were given.
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/PacketBitFormatter.h"
#include "support/CaptureBuilder.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using namespace capture_test;

const CString X8 = "XXXXXXXX";

// The bytes of a bit string without don't-care bits, a group of 8 a byte.
std::vector<BYTE> ToBytes(const CString& bits)
{
    std::vector<BYTE> bytes;
    for (int i = 0; i + 8 <= bits.GetLength(); i += 8) {
        BYTE b = 0;
        for (int k = 0; k < 8; ++k)
            b = static_cast<BYTE>((b << 1) | (bits[i + k] == '1' ? 1 : 0));
        bytes.push_back(b);
    }
    return bytes;
}

CString Binary(DWORD value, int width)
{
    CString text;
    for (int bit = width - 1; bit >= 0; --bit)
        text += ((value >> bit) & 1) ? '1' : '0';
    return text;
}

DWORD Reverse(DWORD value, int width)
{
    DWORD out = 0;
    for (int i = 0; i < width; ++i)
        if ((value >> i) & 1)
            out |= 1u << (width - 1 - i);
    return out;
}

CString Bits(const CUSBPacket& p)
{
    CPacketBitFormatter formatter;
    return formatter.GetPacketBits(p, CString());
}

TEST(PatternBits, PatternsWithDontCareBitsDataBlocksAndEvents)
{
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    blocks.GetAt(0)->InsertBits("1X0", 3, 0);
    blocks.GetAt(1)->InsertBits("0000111100X1", 12, 0);

    const struct
    {
        const char* what;
        std::function<void(CUSBPacket&)> make;
        bool withBlocks;
        CString bits;
    } cases[] = {
        {"ACK: PID 0010 and check 1101 in one byte", [](CUSBPacket& p) { p.SetPid(CUSBPacket::PidAck); }, true,
         "11010010"},
        {"an OUT token of don't-cares", [](CUSBPacket& p) { p.SetPid(CUSBPacket::PidOut); }, true,
         "11100001" + X8 + X8},
        {"endpoint bit 0 over the address, its other bits under the CRC5",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidIn);
             p.SetFieldText(CUSBPacket::FieldAddress, "X000101", 4);
             p.SetFieldText(CUSBPacket::FieldEndpoint, "0X11", 4);
             p.SetFieldText(CUSBPacket::FieldCRC5, "1XX00", 4);
         },
         true, "01101001" "1X000101" "00XX1" "0X1"},
        {"SOF: frame bits 0 to 7, then 8 to 10 under the CRC5",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidSof);
             p.SetFieldText(CUSBPacket::FieldFrame, "101X0000011", 4);
             p.SetFieldText(CUSBPacket::FieldCRC5, "11000", 4);
         },
         true, "10100101" "X0000011" "00011" "101"},
        {"a new DATA1: PID byte and a CRC16 of don't-cares", [](CUSBPacket& p) { p.SetPid(CUSBPacket::PidData1); },
         true, "01001011" + X8 + X8},
        {"payload with masked bits, then the CRC16 low byte first",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidData0);
             p.GetPayload().SetBinText("1X0000011111000X");
             p.SetFieldText(CUSBPacket::FieldCRC16, "1100000000000001", 4);
         },
         true, "11000011" "1X000001" "1111000X" "00000011" "10000000"},
        {"a DATA0 of block 1 takes the block's bits",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidData0);
             p.GetPayload().SetDataBlock(1);
         },
         true, "11000011" "0000111100X1" + X8 + X8},
        {"a DATA0 of block 3 of a list of 2: no payload",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidData0);
             p.GetPayload().SetHexText("FF");
             p.GetPayload().SetDataBlock(3);
         },
         true, "11000011" + X8 + X8},
        {"a data block without a list: nothing",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidData0);
             p.GetPayload().SetDataBlock(0);
         },
         false, ""},
        {"SPLIT: hub address and SC, port and S, then E, ET and the CRC5",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidSplit);
             p.SetFieldText(CUSBPacket::FieldHubAddress, "000001X", 4);
             p.SetFieldText(CUSBPacket::FieldSC, "1", 4);
             p.SetFieldText(CUSBPacket::FieldHubPort, "0000101", 4);
             p.SetFieldText(CUSBPacket::FieldS, "0", 4);
             p.SetFieldText(CUSBPacket::FieldE, "X", 4);
             p.SetFieldText(CUSBPacket::FieldET, "10", 4);
             p.SetFieldText(CUSBPacket::FieldCRC5, "01111", 4);
         },
         true, "01111000" "1000001X" "00000101" "11110" "10X"},
        {"a user-defined packet: the payload alone",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidUserDefined);
             p.GetPayload().SetBinText("0101XXXX");
         },
         true, "0101XXXX"},
        {"a user-defined packet of block 0: its 3 bits",
         [](CUSBPacket& p) {
             p.SetPid(CUSBPacket::PidUserDefined);
             p.GetPayload().SetDataBlock(0);
         },
         true, "1X0"},
        {"a bus event", [](CUSBPacket& p) { p.SetEvent(6); }, true, ""},
        {"the reserved PID 0", [](CUSBPacket& p) { p.SetPid(1); p.SetFieldText(CUSBPacket::FieldPid, "0000", 4); },
         true, ""},
    };
    for (const auto& c : cases) {
        CMnemonicSet set(1);
        if (c.withBlocks)
            set.SetDataBlocks(&blocks);
        c.make(*set.GetPattern(0));
        EXPECT_EQ(set.GetPatternBits(0), c.bits) << c.what;
    }
}

TEST(PatternBits, FieldsFillTheirBytesFromTheLowEnd)
{
    // Each step: the field added and the whole bytes it completes.
    const struct
    {
        CString field;
        CString out;
    } steps[] = {
        {"0011", ""},              // 4 pending
        {"110", ""},               // 7 pending
        {"1010", "01100011"},      // its last bit completes the byte, 3 go on
        {"10000", "10000101"},
    };
    CPacketBitFormatter formatter;
    for (const auto& s : steps)
        EXPECT_EQ(formatter.AppendField(s.field), s.out) << s.field.c_str();
    // A field of two whole bytes: its low byte is sent first.
    formatter.Reset();
    EXPECT_EQ(formatter.AppendField("1111111100000000"), "0000000011111111");
    // One of 12 bits after one pending: a byte, then 5 bits pending.
    formatter.Reset();
    EXPECT_EQ(formatter.AppendField("1"), "");
    EXPECT_EQ(formatter.AppendField("101011110000"), "11100001");
    EXPECT_EQ(formatter.AppendField("011"), "01110101");
}

// Patterns without don't-care bits, made as a user enters them: the field
// values in decimal and the CRCs computed apart from the product.
struct SWirePattern
{
    const char* what;
    std::unique_ptr<CUSBPacket> pattern;
    std::vector<BYTE> wire;  // the packet as the capture builder writes it
};

std::unique_ptr<CUSBPacket> NewPattern(int pid)
{
    auto p = std::make_unique<CUSBPacket>();
    p->SetPid(pid);
    return p;
}

void SetDecimal(CUSBPacket& p, int field, int value)
{
    CString text;
    text.Format("%d", value);
    ASSERT_TRUE(p.SetFieldText(field, text, 0));
}

// The CRC5 as its field text takes it: the value, most significant bit
// (the first sent) first.
void SetCrc5(CUSBPacket& p, DWORD bits, int n)
{
    ASSERT_TRUE(p.SetFieldText(CUSBPacket::FieldCRC5, Binary(Reverse(UsbCrc5(bits, n), 5), 5), 4));
}

SWirePattern Token(BYTE pidByte, int address, int endpoint)
{
    auto p = NewPattern(pidByte & 0x0F);
    SetDecimal(*p, CUSBPacket::FieldAddress, address);
    SetDecimal(*p, CUSBPacket::FieldEndpoint, endpoint);
    SetCrc5(*p, static_cast<DWORD>(address | (endpoint << 7)), 11);
    return {"token", std::move(p), TokenBytes(pidByte, address, endpoint)};
}

SWirePattern Sof(int frame)
{
    auto p = NewPattern(CUSBPacket::PidSof);
    SetDecimal(*p, CUSBPacket::FieldFrame, frame);
    SetCrc5(*p, static_cast<DWORD>(frame), 11);
    return {"SOF", std::move(p), SofBytes(frame)};
}

SWirePattern Handshake(BYTE pidByte)
{
    return {"handshake", NewPattern(pidByte & 0x0F), {pidByte}};
}

SWirePattern Data(BYTE pidByte, const std::vector<BYTE>& payload)
{
    auto p = NewPattern(pidByte & 0x0F);
    p->GetPayload().SetBytes(payload.data(), static_cast<int>(payload.size()));
    const WORD crc = UsbCrc16(payload.data(), payload.size());
    EXPECT_TRUE(p->SetFieldText(CUSBPacket::FieldCRC16, Binary(Reverse(crc, 16), 16), 4));
    return {"data", std::move(p), DataBytes(pidByte, payload)};
}

SWirePattern Split(int hub, bool complete, int port, int s, int e, int et)
{
    auto p = NewPattern(CUSBPacket::PidSplit);
    SetDecimal(*p, CUSBPacket::FieldHubAddress, hub);
    SetDecimal(*p, CUSBPacket::FieldSC, complete ? 1 : 0);
    SetDecimal(*p, CUSBPacket::FieldHubPort, port);
    SetDecimal(*p, CUSBPacket::FieldS, s);
    SetDecimal(*p, CUSBPacket::FieldE, e);
    SetDecimal(*p, CUSBPacket::FieldET, et);
    SetCrc5(*p, static_cast<DWORD>(hub | ((complete ? 1 : 0) << 7) | (port << 8) | (s << 15) | (e << 16) | (et << 17)),
            19);
    return {"SPLIT", std::move(p), SplitBytes(hub, complete, port, s, e, et)};
}

std::vector<SWirePattern> WirePatterns()
{
    std::vector<SWirePattern> v;
    v.push_back(Token(kOut, 0, 0));
    v.push_back(Token(kIn, 5, 1));
    v.push_back(Token(kSetup, 127, 15));
    v.push_back(Token(kPing, 42, 9));
    v.push_back(Sof(0));
    v.push_back(Sof(1234));
    v.push_back(Sof(0x7FF));
    for (BYTE pid : {kAck, kNak, kStall, kNyet, kPre})
        v.push_back(Handshake(pid));
    v.push_back(Data(kData0, {}));
    v.push_back(Data(kData1, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}));
    v.push_back(Data(kData2, {0xFF, 0x00, 0x5A}));
    v.push_back(Data(kMData, {0x01}));
    v.push_back(Split(3, false, 5, 1, 0, 2));
    v.push_back(Split(127, true, 127, 0, 1, 3));
    v.push_back(Split(64, false, 1, 1, 1, 1));
    return v;
}

TEST(PatternBits, PatternsWithoutDontCareBitsAreTheWireBytes)
{
    for (const SWirePattern& w : WirePatterns()) {
        const CString bits = Bits(*w.pattern);
        EXPECT_EQ(bits.Find('X'), -1) << w.what;
        EXPECT_EQ(bits.GetLength() % 8, 0) << w.what;
        EXPECT_EQ(ToBytes(bits), w.wire) << w.what << " " << bits.c_str();
    }
}

// --- tshark -------------------------------------------------------------------------

const char* const kFields[] = {"usbll.pid",          "usbll.device_addr",      "usbll.endp",
                               "usbll.frame_num",    "usbll.crc5.status",      "usbll.crc16.status",
                               "usbll.split_hub_addr", "usbll.split_sc",       "usbll.split_port",
                               "usbll.split_s",      "usbll.split_e",          "usbll.split_u",
                               "usbll.split_se",     "usbll.split_et",         "usbll.split_crc5.status"};
enum Column
{
    CPid,
    CAddr,
    CEndp,
    CFrame,
    CCrc5,
    CCrc16,
    CHub,
    CSc,
    CPort,
    CS,
    CE,
    CU,
    CSe,
    CEt,
    CSplitCrc5,
    CCount
};

long Number(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 0);
}

TEST(PatternBits, TsharkReadsTheFieldsOfThePatterns)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the pattern bit "
                        "strings is skipped";
    const std::vector<SWirePattern> patterns = WirePatterns();
    CCaptureBuilder builder;
    for (const SWirePattern& w : patterns)
        builder.Packet(ToBytes(Bits(*w.pattern)), kFull);
    builder.Finish();
    const std::filesystem::path pcap =
        std::filesystem::path(::testing::TempDir()) / ("pattern_bits_" + std::to_string(::getpid()) + ".pcap");
    ASSERT_TRUE(builder.WritePcap(pcap.string(), 1));

    std::vector<std::string> args = {tshark, "-n", "-r", pcap.string(), "-T", "fields", "-E", "separator=,",
                                     "-E", "occurrence=f", "-E", "header=n"};
    for (const char* f : kFields) {
        args.push_back("-e");
        args.push_back(f);
    }
    std::string out;
    const int status = testsupport::RunProgram(args, out);
    std::filesystem::remove(pcap);
    ASSERT_EQ(status, 0);

    std::stringstream lines(out);
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line) && n < patterns.size()) {
        const CUSBPacket& p = *patterns[n].pattern;
        SCOPED_TRACE(std::string(patterns[n].what) + " " + std::to_string(n) + ": " + line);
        ++n;
        std::vector<std::string> row;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(cell);
        row.resize(CCount);
        auto value = [&](int field) { return static_cast<long>(p.GetFieldValue(field)); };
        EXPECT_EQ(Number(row[CPid]), value(CUSBPacket::FieldPid) | (value(CUSBPacket::FieldCheck) << 4));
        // Fields the dissector gives as the pattern holds them. S and E of a
        // start split of an isochronous transfer come as one field, and E of
        // a complete split as its U bit: those may be missing.
        const struct
        {
            int column;
            int field;
            bool always;
        } same[] = {{CAddr, CUSBPacket::FieldAddress, true}, {CEndp, CUSBPacket::FieldEndpoint, true},
                    {CFrame, CUSBPacket::FieldFrame, true},  {CHub, CUSBPacket::FieldHubAddress, true},
                    {CSc, CUSBPacket::FieldSC, true},        {CPort, CUSBPacket::FieldHubPort, true},
                    {CS, CUSBPacket::FieldS, false},         {CE, CUSBPacket::FieldE, false},
                    {CU, CUSBPacket::FieldE, false},         {CEt, CUSBPacket::FieldET, true}};
        for (const auto& f : same) {
            if (!p.HasField(f.field))
                continue;
            if (f.always) {
                EXPECT_FALSE(row[f.column].empty()) << kFields[f.column];
            }
            if (!row[f.column].empty()) {
                EXPECT_EQ(Number(row[f.column]), value(f.field)) << kFields[f.column];
            }
        }
        if (!row[CSe].empty()) {
            EXPECT_EQ(Number(row[CSe]), value(CUSBPacket::FieldS) | (value(CUSBPacket::FieldE) << 1));
        }
        // Every CRC the pattern carries is one the dissector finds good.
        const std::string& crc5 = p.GetPid() == CUSBPacket::PidSplit ? row[CSplitCrc5] : row[CCrc5];
        if (p.HasField(CUSBPacket::FieldCRC5)) {
            EXPECT_EQ(crc5, "1");
        }
        if (p.HasField(CUSBPacket::FieldCRC16)) {
            EXPECT_EQ(row[CCrc16], "1");
        }
    }
    EXPECT_EQ(n, patterns.size()) << out;
}

} // namespace
