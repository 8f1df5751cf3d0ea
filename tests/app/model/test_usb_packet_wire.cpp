// A packet filled from its bytes as they stood on the wire.
#include "app/model/CRC.h"
#include "app/model/USBPacket.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr DWORD kTooBig = 1u << 17;
constexpr DWORD kTruncated = 1u << 18;

std::unique_ptr<CUSBPacket> FromWire(const std::vector<BYTE>& bytes, int speed)
{
    // Several callers pass a temporary list that is gone before the packet is read, so the packet
    // has to hold its own copy of the bytes.
    auto p = std::make_unique<CUSBPacket>();
    p->SetWireBytes(bytes.data(), static_cast<int>(bytes.size()), speed);
    return p;
}

// Mirrors the low n bits of v and drops the bits above them: Reverse(2, 5) turns 00010 into 01000,
// which is 8. The tables need it because a CRC field value is in the order of transmission, while
// the byte holds the first bit sent lowest.
DWORD Reverse(DWORD v, int n)
{
    DWORD r = 0;
    for (int i = 0; i < n; ++i)
        if (v & (1u << i))
            r |= 1u << (n - 1 - i);
    return r;
}

TEST(USBPacketWire, FieldsOfEachPid)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        // The low four bits of the first byte; field 3 holds the high four, so 0x2D gives PID 13
        // and a 2 in field 3.
        int pid;
        // Field id and value pairs.
        std::vector<std::pair<int, int>> fields;
    };
    // The bytes after the PID read low byte first. For IN, 0x3A and 0x3D make 0x3D3A: the low 7
    // bits are field 4 (0x3A), the next 4 are field 5 (10) and the top 5 are the CRC (7), mirrored
    // to 28. The last SPLIT byte, 0xA7, splits into CRC 0x14, 3 for field 13 and 1 for field 12.
    const Case cases[] = {
        {"SETUP 0.0", {0x2D, 0x00, 0x10}, 13, {{3, 2}, {4, 0}, {5, 0}, {14, static_cast<int>(Reverse(2, 5))}}},
        {"IN 0x3A.10", {0x69, 0x3A, 0x3D}, 9, {{3, 6}, {4, 0x3A}, {5, 10}, {14, static_cast<int>(Reverse(7, 5))}}},
        {"OUT 1.0", {0xE1, 0x01, 0xE8}, 1, {{4, 1}, {5, 0}}},
        {"PING 9.2", {0xB4, 0x09, 0x01}, 4, {{4, 9}, {5, 2}}},
        {"SOF 0x7FF", {0xA5, 0xFF, 0x47}, 5, {{6, 0x7FF}, {14, static_cast<int>(Reverse(0x47 >> 3, 5))}}},
        {"SPLIT", {0x78, 0x81, 0x02, 0xA7}, 8,
         {{8, 1}, {9, 1}, {10, 2}, {11, 0}, {12, 1}, {13, 3}, {14, static_cast<int>(Reverse(0x14, 5))}}},
        {"DATA0", {0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94}, 3,
         {{15, static_cast<int>(Reverse(0x94DD, 16))}}},
        {"DATA1, no payload", {0x4B, 0x00, 0x00}, 11, {{15, 0}}},
        {"ACK", {0xD2}, 2, {{3, 13}}},
        {"NYET", {0x96}, 6, {}},
        {"PRE", {0x3C}, 12, {{3, 3}}},
    };
    for (const Case& c : cases) {
        const auto p = FromWire(c.bytes, 1);
        EXPECT_TRUE(p->IsPacket()) << c.what;
        EXPECT_EQ(p->GetPid(), c.pid) << c.what;
        EXPECT_EQ(p->GetErrors(), 0u) << c.what;
        EXPECT_EQ(p->GetDontCareMask(), 0u) << c.what;
        for (const auto& [id, v] : c.fields)
            EXPECT_EQ(p->GetFieldValue(id), v) << c.what << " field " << id;
    }
    // Index 6 is the DATA0 row, so the index has to follow when a row is put in before it. PID and
    // CRC take 3 of the 11 bytes, which leaves 8.
    const auto data = FromWire(cases[6].bytes, 1);
    ASSERT_EQ(data->GetPayload().GetLength(), 8);
    EXPECT_EQ(data->GetPayload().GetBytes()[0], 0x80);
    EXPECT_EQ(data->GetPayload().GetBytes()[7], 0x00);
    EXPECT_EQ(data->GetDataText(2), "8006000100004000");
}

TEST(USBPacketWire, Crc5FieldsAgreeWithTheGenerator)
{
    // The generator gives the CRC in the order of transmission, as the
    // field value does.
    const CCRC crc(5);
    const std::vector<std::vector<BYTE>> tokens = {
        {0x2D, 0x00, 0x10}, {0xE1, 0x01, 0xE8}, {0x69, 0x82, 0x18}, {0x69, 0x3A, 0x3D}};
    for (const auto& t : tokens) {
        const auto p = FromWire(t, 0);
        // Puts the 11 token bits back together: address 0x3A with endpoint 10 gives 0x3A | 0x500 =
        // 0x53A.
        const DWORD bits = static_cast<DWORD>(p->GetFieldValue(4) | (p->GetFieldValue(5) << 7));
        EXPECT_EQ(p->GetFieldValue(14), crc.GetCRC5(bits, 11));
    }
    const auto split = FromWire({0x78, 0x81, 0x02, 0xA7}, 0);
    // The CRC of a split covers 19 bits, so only the low three bits of 0xA7 go in: 0x81 | 0x200 |
    // 0x70000 = 0x70281. The upper five are the CRC itself.
    const DWORD bits = 0x81u | (0x02u << 8) | ((0xA7u & 7) << 16);
    EXPECT_EQ(split->GetFieldValue(14), crc.GetCRC5(bits, 19));
}

TEST(USBPacketWire, SpeedAndSync)
{
    const auto high = FromWire({0xD2}, 0);
    EXPECT_EQ(high->GetSpeed(), 0);
    EXPECT_EQ(high->GetHeaderLow(), 0x80000000u);
    EXPECT_EQ(high->GetSyncByte(), 0);
    // These three speeds share the same header word and sync byte, so those two values tell speed
    // 0 from the rest but not one of these from another.
    for (int speed : {1, 2, 3}) {
        const auto p = FromWire({0xD2}, speed);
        EXPECT_EQ(p->GetSpeed(), speed);
        EXPECT_EQ(p->GetHeaderLow(), 0u);
        EXPECT_EQ(p->GetSyncByte(), 0x80);
    }
}

TEST(USBPacketWire, LengthErrors)
{
    // A payload of n bytes needs n + 3 on the wire, for the PID and two CRC bytes. The CRC places
    // hold filler too, and the rows with errors 0 expect no complaint about it.
    auto data = [](BYTE pid, int payload) {
        std::vector<BYTE> b(static_cast<size_t>(payload) + 3, 0x5A);
        b[0] = pid;
        return b;
    };
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        int speed;
        DWORD errors;
        int payload;
    };
    // The limit follows speed and PID: 8 bytes at speed 2, 1023 at speed 1, 1024 at speeds 0 and
    // 3, but 1024 for DATA2 even at speed 1. A payload that is too long keeps its full length, and
    // a stray byte after a token or handshake counts as payload.
    const Case cases[] = {
        {"nothing", {}, 1, kTruncated, 0},
        {"token cut after one byte", {0x69, 0x05}, 1, kTruncated, 0},
        {"SPLIT cut", {0x78, 0x01, 0x02}, 0, kTruncated, 0},
        {"token with a stray byte", {0x69, 0x05, 0x00, 0x77}, 1, kTooBig, 1},
        {"handshake with a stray byte", {0xD2, 0x00}, 1, kTooBig, 1},
        {"data with one byte", {0xC3, 0x00}, 1, kTruncated, 0},
        {"low speed, 8 bytes", data(0xC3, 8), 2, 0, 8},
        {"low speed, 9 bytes", data(0xC3, 9), 2, kTooBig, 9},
        {"full speed, 1023 bytes", data(0x4B, 1023), 1, 0, 1023},
        {"full speed, 1024 bytes", data(0x4B, 1024), 1, kTooBig, 1024},
        {"high speed, 1024 bytes", data(0x4B, 1024), 0, 0, 1024},
        {"high speed, 1025 bytes", data(0x4B, 1025), 0, kTooBig, 1025},
        {"unknown speed, 1024 bytes", data(0xC3, 1024), 3, 0, 1024},
        {"unknown speed, 1025 bytes", data(0xC3, 1025), 3, kTooBig, 1025},
        {"DATA2 at full speed, 1024 bytes", data(0x87, 1024), 1, 0, 1024},
        {"MDATA, 1025 bytes", data(0x0F, 1025), 0, kTooBig, 1025},
    };
    for (const Case& c : cases) {
        const auto p = FromWire(c.bytes, c.speed);
        EXPECT_EQ(p->GetErrors(), c.errors) << c.what;
        EXPECT_EQ(p->GetPayload().GetLength(), c.payload) << c.what;
    }
    // A cut token keeps the bits it has.
    const auto cut = FromWire({0x69, 0x85}, 1);
    EXPECT_EQ(cut->GetFieldValue(4), 5);
    EXPECT_EQ(cut->GetFieldValue(5), 1);
}

TEST(USBPacketWire, BytesReadInPlaceFromRecordsGiveTheSamePacket)
{
    // Every packet shape: tokens, a split, handshakes, data with and
    // without payload, truncated and too long.
    std::vector<std::vector<BYTE>> packets = {{0x2D, 0x00, 0x10}, {0x78, 0x81, 0x02, 0xA7}, {0xD2},
                                              {0x4B, 0x00, 0x00}, {0xC3, 0x80},           {0x69, 0x85},
                                              {0xD2, 0x01, 0x02}, {0xE1, 0x01, 0xE8, 0x77}};
    // With the PID this makes 1031 bytes and a payload of 1028, above the limit at each speed. The
    // step of 7 repeats only after 256 bytes, so a byte taken from the wrong place shows.
    std::vector<BYTE> big = {0xC3};
    for (int i = 0; i < 1030; ++i)
        big.push_back(static_cast<BYTE>(i * 7));
    packets.push_back(big);
    for (const std::vector<BYTE>& wire : packets) {
        for (size_t stride : {size_t{1}, size_t{3}, size_t{8}}) {
            // The gaps hold 0xEE, so a reader that ignores the stride picks up filler.
            std::vector<BYTE> records(wire.size() * stride, 0xEE);
            for (size_t i = 0; i < wire.size(); ++i)
                records[i * stride] = wire[i];
            for (int speed = 0; speed <= 3; ++speed) {
                const auto expected = FromWire(wire, speed);
                CUSBPacket p;
                p.SetWireBytes(records.data(), static_cast<int>(wire.size()), speed, stride);
                EXPECT_TRUE(p.IsEqual(*expected)) << wire.size() << " bytes, stride " << stride;
                EXPECT_EQ(p.GetHeader(), expected->GetHeader());
                EXPECT_EQ(p.GetErrors(), expected->GetErrors());
                EXPECT_TRUE(p.GetPayload() == expected->GetPayload()) << wire.size() << " bytes, stride " << stride;
            }
        }
    }
}

TEST(USBPacketWire, ClearsWhatThePacketHeldBefore)
{
    CUSBPacket p;
    // The packet first gets a payload, raw bytes, an error bit and marks, since the checks would
    // pass on an empty packet without any clearing.
    p.SetWireBytes(std::vector<BYTE>{0xC3, 1, 2, 3, 0, 0}.data(), 6, 0);
    const BYTE raw[] = {0xFE, 0xFF};
    p.SetRawBytes(raw, 2);
    p.AddErrors(1u << 5);
    p.SetEOPLength(1234);
    p.SetTrigger(TRUE);
    p.SetSamplingClock(2000000);
    p.SetName("named");
    p.SetWireBytes(std::vector<BYTE>{0xD2}.data(), 1, 1);
    EXPECT_EQ(p.GetPid(), 2);
    EXPECT_EQ(p.GetSpeed(), 1);
    EXPECT_EQ(p.GetPayload().GetLength(), 0);
    EXPECT_EQ(p.GetRawCount(), 0);
    EXPECT_EQ(p.GetErrors(), 0u);
    EXPECT_EQ(p.GetEOPLengthPs(), 0);
    EXPECT_EQ(p.GetSamplingClock(), 0u);
    EXPECT_FALSE(p.IsTrigger());
    EXPECT_TRUE(p.GetName().IsEmpty());
    EXPECT_TRUE(p.IsHostPacket());  // the default of a new packet
}

} // namespace
