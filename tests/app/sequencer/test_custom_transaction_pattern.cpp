// The custom transaction pattern: its six types and their default packets,
// the speed rules, the PID lists, the handshake's hold on the data row, the
// data cell, the 5K block limit and the CRC16 renewal (held against tshark's
// USB 2.0 packet dissector).
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/sequencer/CustomTransactionPattern.h"
#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace custompattern;
using P = CUSBPacket;

// A block list with one block a name and a bit string each.
void addBlock(CDataBlockList& blocks, const char* name, const std::string& bits)
{
    blocks.AddEmpty(1);
    CDataBlock* block = blocks.GetAt(blocks.GetSize() - 1);
    block->SetName(name);
    block->OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
}

std::string byteBits(int bytes, const char* byte = "10100101")
{
    std::string bits;
    for (int i = 0; i < bytes; ++i)
        bits += byte;
    return bits;
}

TEST(CustomTransactionPattern, TypesBuildTheirDefaultPackets)
{
    const struct
    {
        int code;
        std::vector<int> pids;
        std::vector<bool> host;
    } cases[] = {
        {0, {P::PidIn, P::PidData0, P::PidAck}, {true, false, true}},
        {1, {P::PidOut, P::PidData0, P::PidAck}, {true, true, false}},
        {2, {P::PidIn, P::PidData0}, {true, false}},
        {3, {P::PidOut, P::PidData0}, {true, true}},
        {4, {P::PidSetup, P::PidData0, P::PidAck}, {true, true, false}},
        {5, {P::PidPing, P::PidAck}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CUSBTransaction t;
        ASSERT_TRUE(ApplyTransactionType(t, c.code, P::SpeedFull));
        EXPECT_EQ(t.GetType(), c.code);
        CString caption;
        t.GetCaption(caption);
        EXPECT_EQ(caption, "0");
        EXPECT_TRUE(t.IsExpanded());
        ASSERT_EQ(t.GetPacketCount(), static_cast<int>(c.pids.size()));
        for (int i = 0; i < t.GetPacketCount(); ++i) {
            const CUSBPacket& p = *t.GetPacketAt(i);
            EXPECT_EQ(p.GetPid(), c.pids[i]) << i;
            EXPECT_EQ(p.GetName(), CString(std::to_string(i).c_str()));
            EXPECT_EQ(p.IsHostPacket() != FALSE, c.host[i]) << i;
            EXPECT_EQ(p.GetSpeed(), P::SpeedFull);
            const bool data0 = p.GetPid() == P::PidData0;
            EXPECT_EQ(p.GetPayload().UsesDataBlock() != FALSE, data0) << i;
            if (data0) {
                EXPECT_EQ(p.GetPayload().GetDataBlockIndex(), 0);
            }
        }
    }
    // The same type again rebuilds nothing; an unknown type is refused.
    CUSBTransaction t;
    ApplyTransactionType(t, 0, P::SpeedHigh);
    t.GetPacketAt(0)->SetFieldText(P::FieldAddress, "17", 0);
    EXPECT_FALSE(ApplyTransactionType(t, 0, P::SpeedHigh));
    EXPECT_EQ(t.GetPacketAt(0)->GetFieldValue(P::FieldAddress), 17);
    EXPECT_FALSE(ApplyTransactionType(t, 6, P::SpeedHigh));
    EXPECT_EQ(t.GetType(), 0);
    EXPECT_EQ(TransactionTypes()[0].text, std::string("Bulk IN"));
    EXPECT_EQ(TransactionTypes()[5].text, std::string("PING"));
}

TEST(CustomTransactionPattern, SpeedRules)
{
    EXPECT_EQ(PacketSpeed(3), P::SpeedHigh);
    EXPECT_EQ(PacketSpeed(1), P::SpeedFull);
    EXPECT_EQ(PacketSpeed(2), P::SpeedLow);

    // A standard PID: what it becomes at each speed.
    const struct
    {
        int pid;
        int speed;
        int becomes;
    } pids[] = {
        {P::PidData2, P::SpeedFull, P::PidData0}, {P::PidMData, P::SpeedLow, P::PidData0},
        {P::PidPre, P::SpeedFull, P::PidAck},     {P::PidNyet, P::SpeedFull, P::PidNyet},
        {P::PidData1, P::SpeedFull, P::PidData1}, {P::PidData2, P::SpeedHigh, P::PidData2},
        {P::PidPre, P::SpeedHigh, P::PidPre},
    };
    for (const auto& c : pids) {
        CUSBTransaction t;
        ApplyTransactionType(t, 1, P::SpeedHigh);
        CUSBPacket& packet = *t.GetPacketAt(2);
        ChoosePid(packet, c.pid, nullptr, nullptr);
        packet.SetName("kept");
        const bool data = KindOf(packet) == KindData;
        if (data) {
            ASSERT_TRUE(SetPayloadText(packet, "C0FFEE", 3, nullptr));
        }
        const CString crc = packet.GetFieldText(P::FieldCRC16, 2);
        ApplySpeed(t, c.speed);
        EXPECT_EQ(packet.GetPid(), c.becomes) << c.pid << " at " << c.speed;
        EXPECT_EQ(packet.GetSpeed(), c.speed);
        EXPECT_EQ(packet.GetName(), "kept");
        // A data packet that changes its PID keeps its payload and CRC16.
        if (data) {
            EXPECT_EQ(packet.GetDataText(3), "C0FFEE") << c.pid;
            EXPECT_EQ(packet.GetFieldText(P::FieldCRC16, 2), crc) << c.pid;
        }
    }

    // A PID pattern is narrowed to what full speed allows.
    const struct
    {
        const char* pattern;
        const char* narrowed;
    } patterns[] = {
        {"XX11", "X011"},  // DATA0, DATA1, DATA2 and MDATA
        {"X011", "X011"},
        {"0111", "0011"},  // DATA2 only
        {"XX10", "XX10"},
        {"1100", "0010"},  // ERR only
    };
    for (const auto& c : patterns) {
        CUSBTransaction t;
        ApplyTransactionType(t, 0, P::SpeedHigh);
        const CString pattern = c.pattern;
        ASSERT_TRUE(ChoosePid(*t.GetPacketAt(1), P::PidUserDefined, &pattern, nullptr));
        ApplySpeed(t, P::SpeedFull);
        EXPECT_EQ(PidPatternOf(*t.GetPacketAt(1)), c.narrowed) << c.pattern;
        EXPECT_EQ(t.GetPacketAt(1)->GetFieldText(P::FieldCheck, 5), InvertPattern(c.narrowed)) << c.pattern;
    }
}

TEST(CustomTransactionPattern, PidListsByKindAndSpeed)
{
    auto texts = [](const std::vector<SPidChoice>& choices) {
        std::string joined;
        for (const SPidChoice& c : choices)
            joined += std::string(c.text.c_str()) + ":" + std::to_string(c.pid) + " ";
        return joined;
    };
    EXPECT_EQ(texts(PidChoices(KindData, 0)), "Data0:3 Data1:11 Data2:7 MData:15 Custom:16 ");
    EXPECT_EQ(texts(PidChoices(KindData, 3)), "Data0:3 Data1:11 Data2:7 MData:15 Custom:16 ");
    EXPECT_EQ(texts(PidChoices(KindData, 1)), "Data0:3 Data1:11 Custom:16 ");
    EXPECT_EQ(texts(PidChoices(KindHandshake, 0)), "ACK:2 NAK:10 Stall:14 NYet:6 ERR:12 Custom:16 ");
    EXPECT_EQ(texts(PidChoices(KindHandshake, 2)), "ACK:2 NAK:10 Stall:14 Custom:16 ");
    EXPECT_EQ(texts(PidChoices(KindOther, 0)), "");

    // A pattern takes the kind of what it matches.
    CUSBPacket custom(P::PidAck, TRUE);
    ApplyCustomPid(custom, "X010");
    EXPECT_EQ(KindOf(custom), KindHandshake);
    EXPECT_EQ(TypeText(custom), "Custom Handshake");
    ApplyCustomPid(custom, "X011");
    EXPECT_EQ(KindOf(custom), KindData);
    EXPECT_EQ(TypeText(custom), "Custom Data");
    EXPECT_EQ(custom.GetFieldText(P::FieldCheck, 5), "X100");
}

TEST(CustomTransactionPattern, HandshakeHoldsTheBulkInDataRow)
{
    CUSBTransaction t;
    ApplyTransactionType(t, 0, P::SpeedHigh);
    const struct
    {
        int handshake;
        bool bare;
        bool hostHandshake;
    } cases[] = {
        {P::PidNak, true, false}, {P::PidAck, false, true},  {P::PidStall, true, false},
        {P::PidNyet, true, false}, {P::PidPre, true, false}, {P::PidAck, false, true},
    };
    for (const auto& c : cases) {
        ChoosePid(*t.GetPacketAt(2), c.handshake, nullptr, nullptr);
        const std::vector<SPacketRowState> rows = UpdateAfterPidChange(t);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_FALSE(rows[0].dataEditable);
        EXPECT_EQ(rows[1].bareData, c.bare) << c.handshake;
        EXPECT_EQ(rows[1].dataEditable, !c.bare) << c.handshake;
        EXPECT_EQ(rows[1].typeText, c.bare ? "Data" : "Data0");
        EXPECT_EQ(t.GetPacketAt(2)->IsHostPacket() != FALSE, c.hostHandshake) << c.handshake;
    }
    // Only a "Bulk IN" hands its ACK to the host.
    CUSBTransaction out;
    ApplyTransactionType(out, 1, P::SpeedHigh);
    ChoosePid(*out.GetPacketAt(2), P::PidNak, nullptr, nullptr);
    EXPECT_FALSE(UpdateAfterPidChange(out)[1].bareData);
    ChoosePid(*out.GetPacketAt(2), P::PidAck, nullptr, nullptr);
    UpdateAfterPidChange(out);
    EXPECT_FALSE(out.GetPacketAt(2)->IsHostPacket());
}

TEST(CustomTransactionPattern, DataCellAndBlockLimit)
{
    CDataBlockList blocks;
    addBlock(blocks, "Small", byteBits(4));
    addBlock(blocks, "Exact", byteBits(kMaxBlockBytes));
    addBlock(blocks, "Large", byteBits(kMaxBlockBytes + 1));

    CUSBPacket p(P::PidData0, TRUE);
    const struct
    {
        const char* text;
        int format;
        const char* cell;
    } texts[] = {
        {"A5", 3, "A5"},
        {"0123456789ABCD", 3, "0123456789ABCD"},
        {"0123456789ABCDEF", 3, "8 Bytes"},
        {"1X", 3, "1X"},
        {"1010010111110000", 5, "16 Bits"},
        {"", 3, "0 Bytes"},
    };
    for (const auto& c : texts) {
        ASSERT_TRUE(SetPayloadText(p, c.text, c.format, &blocks)) << c.text;
        EXPECT_EQ(DataCellText(p, c.format, &blocks), c.cell) << c.text;
    }
    EXPECT_FALSE(SetPayloadText(p, "GG", 3, &blocks));
    EXPECT_EQ(DataCellText(p, 3, &blocks), "0 Bytes");

    EXPECT_TRUE(UseDataBlock(p, 1, &blocks));
    EXPECT_EQ(DataCellText(p, 3, &blocks), "[Exact]");
    EXPECT_FALSE(UseDataBlock(p, 2, &blocks));
    EXPECT_FALSE(UseDataBlock(p, 7, &blocks));
    EXPECT_EQ(p.GetPayload().GetDataBlockIndex(), 1);
    EXPECT_EQ(DataCellText(p, 3, &blocks), "[Exact]");
}

TEST(CustomTransactionPattern, ChoosingAPidKeepsThePayloadAndRenewsTheCrc)
{
    CDataBlockList blocks;
    addBlock(blocks, "Masked", "1010XXXX");
    CUSBPacket p(P::PidData0, TRUE);
    ASSERT_TRUE(SetPayloadText(p, "00010203", 3, &blocks));
    const CString crc = p.GetFieldText(P::FieldCRC16, 2);
    EXPECT_NE(crc, "0000");
    EXPECT_TRUE(ChoosePid(p, P::PidData1, nullptr, &blocks));
    EXPECT_EQ(p.GetPid(), P::PidData1);
    EXPECT_EQ(p.GetDataText(3), "00010203");
    EXPECT_EQ(p.GetFieldText(P::FieldCRC16, 2), crc);

    // Don't-care digits, typed or in a block, give "XXXX".
    ASSERT_TRUE(SetPayloadText(p, "00X1", 3, &blocks));
    EXPECT_EQ(p.GetFieldText(P::FieldCRC16, 3), "XXXX");
    ASSERT_TRUE(SetPayloadText(p, "0001", 3, &blocks));
    EXPECT_NE(p.GetFieldText(P::FieldCRC16, 3), "XXXX");
    ASSERT_TRUE(UseDataBlock(p, 0, &blocks));
    EXPECT_EQ(p.GetFieldText(P::FieldCRC16, 3), "XXXX");

    // "Custom" without a pattern (the dialog cancelled) changes nothing.
    EXPECT_FALSE(ChoosePid(p, P::PidUserDefined, nullptr, &blocks));
    EXPECT_EQ(p.GetPid(), P::PidData1);
    const CString pattern = "X011";
    EXPECT_TRUE(ChoosePid(p, P::PidUserDefined, &pattern, &blocks));
    EXPECT_EQ(p.GetPid(), P::PidUserDefined);
    EXPECT_TRUE(p.GetPayload().UsesDataBlock());
}

// The CRC16 field read back in the order the bytes go on the wire.
WORD crcOfField(const CUSBPacket& p)
{
    const CString text = p.GetFieldText(P::FieldCRC16, 2);
    const WORD wire = static_cast<WORD>(std::stoul(text.c_str(), nullptr, 16));
    WORD crc = 0;
    for (int i = 0; i < 16; ++i)
        if (wire & (0x8000u >> i))
            crc = static_cast<WORD>(crc | (1u << i));
    return crc;
}

TEST(CustomTransactionPattern, RenewedCrcPassesTsharksCheck)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed";
    CDataBlockList blocks;
    addBlock(blocks, "Block", "0000000111111110" + byteBits(30, "00110101"));
    const struct
    {
        int pid;
        const char* payload;  // nullptr: data block 0
    } cases[] = {
        {P::PidData0, "00010203"},
        {P::PidData1, "DEADBEEF00FF"},
        {P::PidData0, nullptr},
        {P::PidData1, ""},
    };
    testsupport::LinkPcapWriter pcap(288);
    for (const auto& c : cases) {
        CUSBPacket p(P::PidData1, TRUE);
        if (c.payload)
            ASSERT_TRUE(SetPayloadText(p, c.payload, 3, &blocks));
        else
            ASSERT_TRUE(UseDataBlock(p, 0, &blocks));
        ASSERT_TRUE(ChoosePid(p, c.pid, nullptr, &blocks) || p.GetPid() == c.pid);
        testsupport::LinkBytes bytes{static_cast<uint8_t>(c.pid | ((15 - c.pid) << 4))};
        int count = 0;
        const BYTE* data = nullptr;
        std::vector<BYTE> block;
        if (c.payload) {
            data = p.GetPayload().GetBytes();
            count = p.GetPayload().GetLength();
        } else {
            block = {0x01, 0xFE};
            block.resize(32, 0x35);
            data = block.data();
            count = static_cast<int>(block.size());
        }
        bytes.insert(bytes.end(), data, data + count);
        const WORD crc = crcOfField(p);
        bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
        bytes.push_back(static_cast<uint8_t>(crc >> 8));
        pcap.Packet(bytes);
    }
    testsupport::TempFolder temp;
    const std::string file = temp.Path("renewed.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    ASSERT_EQ(packets.size(), std::size(cases));
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(testsupport::PdmlShow(packets[i], "usbll.crc16.status"), "1") << i;
}

} // namespace
