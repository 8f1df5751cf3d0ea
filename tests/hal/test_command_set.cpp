#include "hal/ZEMCommandSet.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A packet layer with the table and the sizes of a USB board of the speed;
// the send buffer may be made smaller to see a command cross buffers.
struct PacketLayer
{
    explicit PacketLayer(bool highSpeed, DWORD sendBuffer = 0)
    {
        const DWORD p = highSpeed ? 512 : 64;
        commands.BuildTable();
        commands.SetSendSizes(p, p - 2, sendBuffer ? sendBuffer : 0x800000, 0);
        commands.SetRecvSizes(p, p - 2, 0x800000, 0);
    }

    // Every buffer BuildSendPackets fills for the selected command.
    std::vector<Bytes> Buffers(const Bytes& data)
    {
        commands.SetSendData(data.data());
        std::vector<Bytes> buffers;
        std::vector<BYTE> out(4096);  // the commands here are small
        for (DWORD n = commands.BuildSendPackets(1, out.data()); n > 0; n = commands.BuildSendPackets(0, out.data()))
            buffers.emplace_back(out.begin(), out.begin() + n);
        return buffers;
    }

    CZEMCommandSet commands;
};

// The sizes and position flags of the packets in a buffer of packets.
std::vector<std::pair<size_t, BYTE>> Packets(const Bytes& buffer, size_t packetSize)
{
    std::vector<std::pair<size_t, BYTE>> packets;
    for (size_t at = 0; at < buffer.size(); at += packetSize)
        packets.emplace_back(std::min(packetSize, buffer.size() - at), buffer[at + 1]);
    return packets;
}

TEST(CommandSet, TheTableHoldsFiftyFourOpcodesOnce)
{
    CZEMCommandSet commands;
    commands.BuildTable();
    ASSERT_EQ(commands.GetCommandCount(), 54);
    std::set<BYTE> opcodes;
    for (int i = 0; i < commands.GetCommandCount(); ++i) {
        const SCommandDescriptor& d = commands.GetDescriptor(i);
        opcodes.insert(d.opcode);
        EXPECT_EQ(d.sendPosition, 0u);
        EXPECT_EQ(d.recvPosition, 0);
    }
    EXPECT_EQ(opcodes.size(), 54u);
    // A command no operation sends is still in the table; 0 never is.
    EXPECT_EQ(commands.SelectCommand(0x11, 0, 0, 0), 1);
    EXPECT_EQ(commands.GetCurrentOpcode(), 0x11);
    EXPECT_EQ(commands.GetRecvSize(), 2);
    EXPECT_EQ(commands.SelectCommand(0x00, 0, 0, 0), 0);
    EXPECT_EQ(commands.GetCurrentOpcode(), 0);
    EXPECT_EQ(commands.GetRecvSize(), 0);
    // A second table changes nothing: the first descriptor is found.
    commands.BuildTable();
    EXPECT_EQ(commands.GetCommandCount(), 108);
    EXPECT_EQ(commands.SelectCommand(0x1B, 0, 1000, 0), 1);
    EXPECT_EQ(commands.GetDescriptor(16).recvSize, 1000);
    EXPECT_EQ(commands.GetDescriptor(16 + 54).recvSize, 0);
}

TEST(CommandSet, SizesGivenOnceStayForLaterSelections)
{
    CZEMCommandSet commands;
    commands.BuildTable();
    ASSERT_EQ(commands.SelectCommand(0x5D, 14, 300, 0), 1);
    EXPECT_EQ(commands.GetRecvSize(), 300);
    ASSERT_EQ(commands.SelectCommand(0x5D, 0, 0, 0), 1);
    EXPECT_EQ(commands.GetRecvSize(), 300);
    // Both halves of a receive size count.
    ASSERT_EQ(commands.SelectCommand(0x5D, 0, 5, 1), 1);
    EXPECT_EQ(commands.GetRecvSize(), 0x100000005LL);
    // A command without receive data answers 0.
    ASSERT_EQ(commands.SelectCommand(0x07, 0, 0, 0), 1);
    EXPECT_EQ(commands.GetRecvSize(), 0);
    // Force-acknowledge lasts to the next selection.
    commands.SetForceAck();
    EXPECT_EQ(commands.IsForceAck(), 1);
    commands.SelectCommand(0x07, 0, 0, 0);
    EXPECT_EQ(commands.IsForceAck(), 0);
}

struct CutCase
{
    const char* name;
    bool highSpeed;
    BYTE opcode;
    DWORD size;                                          // 0: no size given
    DWORD sendBuffer;                                    // 0: the transport's
    std::vector<std::vector<std::pair<size_t, BYTE>>> buffers;  // packets (size, flag) of each write
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandCuts : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CommandCuts, DataIsCutIntoPacketsOfTheSpeed)
{
    const CutCase& c = GetParam();
    PacketLayer layer(c.highSpeed, c.sendBuffer);
    ASSERT_EQ(layer.commands.SelectCommand(c.opcode, c.size, 0, 0), 1);
    Bytes data(c.size + 1);
    std::iota(data.begin(), data.end(), 1);
    const std::vector<Bytes> buffers = layer.Buffers(data);
    const size_t p = c.highSpeed ? 512 : 64;
    ASSERT_EQ(buffers.size(), c.buffers.size());
    Bytes carried;
    for (size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(Packets(buffers[i], p), c.buffers[i]) << "write " << i;
        for (size_t at = 0; at < buffers[i].size(); at += p) {
            EXPECT_EQ(buffers[i][at], c.opcode);
            carried.insert(carried.end(), buffers[i].begin() + static_cast<long>(at) + 2,
                           buffers[i].begin() + static_cast<long>(std::min(at + p, buffers[i].size())));
        }
    }
    // The data arrives whole and in order.
    EXPECT_EQ(carried, Bytes(data.begin(), data.begin() + c.size));
}

using P = std::pair<size_t, BYTE>;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandCuts,
    ::testing::Values(
        CutCase{"HighSpeed1000", true, 0x03, 1000, 0, {{P{512, 0}, P{492, 2}}}},
        CutCase{"HighSpeed510", true, 0x03, 510, 0, {{P{512, 2}}}},
        CutCase{"HighSpeed1021", true, 0x05, 1021, 0, {{P{512, 0}, P{512, 1}}, {P{3, 2}}}},
        // The stop test counts the heads against the data left: the last
        // packet of 128 bytes at full speed goes in a write of its own.
        CutCase{"FullSpeedEeprom", false, 0x17, 128, 0, {{P{64, 0}, P{64, 1}}, {P{6, 2}}}},
        CutCase{"FullSpeedSmallBuffer", false, 0x27, 200, 128, {{P{64, 0}, P{64, 1}}, {P{64, 1}, P{16, 2}}}},
        CutCase{"NoSizeGiven", true, 0x03, 0, 0, {}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(CommandSet, ACommandWithoutDataIsTwoBytesOnce)
{
    PacketLayer layer(true);
    ASSERT_EQ(layer.commands.SelectCommand(0x07, 0, 0, 0), 1);
    const std::vector<Bytes> buffers = layer.Buffers({});
    EXPECT_EQ(buffers, std::vector<Bytes>({Bytes({0x07, 0x02})}));
}

TEST(CommandSet, RepliesLoseTheirHeadsAndNeverOverrun)
{
    PacketLayer layer(false);
    ASSERT_EQ(layer.commands.SelectCommand(0x15, 0, 0, 0), 1);
    Bytes image(128, 0xCC);
    layer.commands.SetRecvData(image.data());
    // 134 bytes in packets of 64: 62 + 62 + 4 data bytes.
    Bytes wire;
    for (int i = 0; i < 128; ++i) {
        if (i % 62 == 0) {
            wire.push_back(0x15);
            wire.push_back(0x00);
        }
        wire.push_back(static_cast<BYTE>(i));
    }
    ASSERT_EQ(wire.size(), 134u);
    EXPECT_EQ(layer.commands.ParseRecvPackets(wire.data(), 134), 0u);
    Bytes expected(128);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(layer.commands.ParseRecvPackets(wire.data(), 0), 0u);

    // A reply that carries more than asked stores nothing past the data.
    struct Guarded
    {
        BYTE data[2];
        BYTE after[4];
    } status{{0, 0}, {0x5A, 0x5A, 0x5A, 0x5A}};
    ASSERT_EQ(layer.commands.SelectCommand(0x0B, 0, 0, 0), 1);
    layer.commands.SetRecvData(status.data);
    const Bytes longReply = {0x0B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(layer.commands.ParseRecvPackets(longReply.data(), 8), ZEM_CMD_E_REPLY_OVERRUN);
    EXPECT_EQ(Bytes(status.after, status.after + 4), Bytes(4, 0x5A));
}

} // namespace
