// The bit-level view of a packet: its segments in bus order, the NRZI levels
// of the two data lines, and those levels read back by sigrok-cli's USB
// decoders.
#include "RowTestSupport.h"

#include "app/render/PacketBitStream.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace rowtest;

std::vector<std::string> segmentNames(const CPacketBitStream& s)
{
    std::vector<std::string> names;
    for (const auto& seg : s.GetSegments())
        names.push_back(seg->m_strName.str());
    return names;
}

std::string allBits(const CPacketBitStream& s)
{
    std::string bits;
    for (const auto& seg : s.GetSegments())
        bits += seg->m_strBits.str();
    return bits;
}

// The bits of bytes as USB sends them, least significant bit first.
std::string wireBits(std::initializer_list<BYTE> bytes)
{
    std::string bits;
    for (BYTE b : bytes)
        for (int i = 0; i < 8; ++i)
            bits += ((b >> i) & 1) ? '1' : '0';
    return bits;
}

class BitStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { stream.SetDisplaySettings(&settings); }
    CDisplaySettings settings;
    CPacketBitStream stream;
};

TEST_F(BitStreamTest, SegmentsFollowTheBusOrderOfEachPacketKind)
{
    auto ack = WirePacket({0xD2});
    stream.SetPacket(ack.get());
    EXPECT_EQ(segmentNames(stream), (std::vector<std::string>{"PID", "Check"}));
    EXPECT_EQ(stream.GetFirstLine().GetCount(), 8);
    EXPECT_EQ(stream.GetSecondLine().GetCount(), 8);

    // The stream holds exactly the bits between SYNC and EOP.
    auto setup = WirePacket({0x2D, 0x00, 0x10});
    stream.SetPacket(setup.get());
    EXPECT_EQ(segmentNames(stream), (std::vector<std::string>{"PID", "Check", "Device Addr", "Endpoint", "CRC5"}));
    EXPECT_EQ(stream.GetBitCount(), 24);
    EXPECT_EQ(allBits(stream), wireBits({0x2D, 0x00, 0x10}));

    auto data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0xA4, 0x5B});
    stream.SetPacket(data.get());
    EXPECT_EQ(segmentNames(stream),
              (std::vector<std::string>{"PID", "Check", "D_000", "D_001", "D_002", "CRC16"}));
    EXPECT_EQ(stream.GetBitCount(), 48);
    EXPECT_EQ(allBits(stream), wireBits({0xC3, 0x80, 0x06, 0x00, 0xA4, 0x5B}));

    CBitFieldRuler ruler(stream);
    EXPECT_EQ(ruler.GetFieldNameAt(8), "D_000");
    EXPECT_EQ(ruler.GetBitAt(15), 1) << "bit 7 of 0x80 goes last";
    EXPECT_EQ(ruler.GetFieldNameAt(48), "");
    EXPECT_EQ(ruler.GetBitAt(-1), 0);

    // At high speed the captured end-of-packet bytes follow.
    auto hs = WirePacket({0xD2}, CUSBPacket::SpeedHigh);
    hs->SetRawBytesText("FE", 2);
    stream.SetPacket(hs.get());
    EXPECT_EQ(segmentNames(stream), (std::vector<std::string>{"PID", "Check", "HEOP-00"}));
    EXPECT_EQ(stream.GetSegment(2)->m_strBits, "01111111");
}

TEST_F(BitStreamTest, NrziLevelsAndLowSpeedLines)
{
    // An ACK's bits 0100 1011: each 0 changes the lines, each 1 keeps them.
    auto ack = WirePacket({0xD2});
    stream.SetPacket(ack.get());
    const int expected[] = {1, 1, 0, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(stream.GetFirstLine().GetLevel(i), expected[i]) << i;
        EXPECT_EQ(stream.GetSecondLine().GetLevel(i), 1 - expected[i]) << i;
    }
    EXPECT_EQ(stream.GetFirstLine().GetLevel(8), 0);
    EXPECT_EQ(stream.GetFirstLine().GetInvertedLevel(8), 0);

    auto lowAck = WirePacket({0xD2}, CUSBPacket::SpeedLow);
    stream.SetPacket(lowAck.get());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stream.GetFirstLine().GetLevel(i), 1 - expected[i]) << "low speed swaps the lines";

    CUSBPacket reset(6, FALSE);
    stream.SetPacket(&reset);
    EXPECT_FALSE(stream.IsValid());
    EXPECT_EQ(stream.GetSegmentCount(), 0);
    CPacketBitStream bare;
    bare.SetPacket(ack.get());
    EXPECT_FALSE(bare.IsValid()) << "no settings";
}

// The line states of a packet as a capture of D+ (bit 0) and D- (bit 1),
// four samples a bit: idle, SYNC, the stream's levels, EOP, idle. SYNC
// leaves the lines in K, where the stream's NRZI starts.
std::string captureOf(const CPacketBitStream& s, bool low)
{
    const char j = low ? 0x02 : 0x01;
    const char k = low ? 0x01 : 0x02;
    std::string samples;
    auto put = [&](char v) { samples.append(4, v); };
    for (int i = 0; i < 8; ++i)
        put(j);
    for (char v : {k, j, k, j, k, j, k, k})
        put(v);
    for (int i = 0; i < s.GetFirstLine().GetCount(); ++i)
        put(static_cast<char>(s.GetFirstLine().GetLevel(i) | (s.GetSecondLine().GetLevel(i) << 1)));
    put(0);
    put(0);
    for (int i = 0; i < 8; ++i)
        put(j);
    return samples;
}

TEST_F(BitStreamTest, SigrokDecodesTheLineStatesBackToThePacket)
{
    const std::string sigrok = testsupport::FindProgram("sigrok-cli");
    if (sigrok.empty())
        GTEST_SKIP() << "sigrok-cli is not installed";

    struct Case
    {
        const char* what;
        std::unique_ptr<CUSBPacket> packet;
        bool low;
        std::vector<std::string> lines;  // decoded lines that must appear
    };
    Case cases[] = {
        {"SETUP token", WirePacket({0x2D, 0x00, 0x10}), false,
         {"PID: SETUP", "Address: 0", "Endpoint: 0", "CRC5: 0x02"}},
        {"IN token", WirePacket({0x69, 0x3A, 0x3D}), false, {"PID: IN", "Address: 58", "Endpoint: 10", "CRC5: 0x07"}},
        {"start of frame", WirePacket({0xA5, 0x01, 0xE8}), false, {"PID: SOF", "Frame: 1", "CRC5: 0x1D"}},
        {"DATA0 setup data", WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94}), false,
         {"PID: DATA0", "CRC16: 0x94DD"}},
        {"low-speed NAK", WirePacket({0x5A}, CUSBPacket::SpeedLow), true, {"PID: NAK"}},
    };
    char path[] = "/tmp/ostrelva-bits-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    for (Case& c : cases) {
        stream.SetPacket(c.packet.get());
        std::ofstream(path, std::ios::binary) << captureOf(stream, c.low);
        std::string out;
        const int rc = testsupport::RunProgram(
            {sigrok, "-I", "binary:numchannels=2:samplerate=" + std::string(c.low ? "6000000" : "48000000"), "-i", path,
             "-P", std::string("usb_signalling:signalling=") + (c.low ? "low-speed" : "full-speed") +
                       ":dp=0:dm=1,usb_packet",
             "-A", "usb_packet"},
            out);
        ASSERT_EQ(rc, 0) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << c.what << ": " << line << " not in\n" << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << c.what << "\n" << out;
    }
    std::remove(path);
}

} // namespace
