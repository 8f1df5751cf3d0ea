// The USB CRC5 against the published CRC-5/USB check value and against the
// CRC fields of token packets as they travel on the bus.
#include "app/model/CRC.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>

namespace {

// The five bits reversed: a token carries its CRC field least significant
// bit first, GetCRC5 gives the first bit on the wire in bit 4.
BYTE Reverse5(BYTE v)
{
    BYTE r = 0;
    for (int i = 0; i < 5; ++i)
        if (v & (1 << i))
            r |= static_cast<BYTE>(1 << (4 - i));
    return r;
}

TEST(CRC5, MatchesThePublishedCheckValue)
{
    // CRC-5/USB of the nine characters "123456789" is 0x19 in the
    // catalogue's reflected form (bit 0 first on the wire).
    const char* check = "123456789";
    CCRC crc(5);
    EXPECT_EQ(crc.GetCRC5(reinterpret_cast<const BYTE*>(check), 72), Reverse5(0x19));
}

TEST(CRC5, MatchesTheCrcFieldOfTokensOnTheBus)
{
    // Token packets as sent (PID byte, then 11 bits of address and endpoint
    // or frame number and 5 CRC bits, least significant bit first).
    struct Token
    {
        const char* what;
        BYTE bytes[3];
    };
    const Token tokens[] = {
        {"SETUP address 0 endpoint 0", {0x2D, 0x00, 0x10}},
        {"IN address 0 endpoint 0", {0x69, 0x00, 0x10}},
        {"OUT address 1 endpoint 0", {0xE1, 0x01, 0xE8}},
        {"IN address 2 endpoint 1", {0x69, 0x82, 0x18}},
        {"IN address 0x3A endpoint 10", {0x69, 0x3A, 0x3D}},
        {"SOF frame 1", {0xA5, 0x01, 0xE8}},
        {"SOF frame 0x12B", {0xA5, 0x2B, 0x81}},
        {"SOF frame 0x710", {0xA5, 0x10, 0x2F}},
        {"SOF frame 0x7FF", {0xA5, 0xFF, 0x47}},
    };
    CCRC crc(5);
    for (const Token& t : tokens) {
        const DWORD field = t.bytes[1] | (t.bytes[2] << 8);
        const BYTE wireCrc = static_cast<BYTE>(field >> 11);
        EXPECT_EQ(crc.GetCRC5(field & 0x7FF, 11), Reverse5(wireCrc)) << t.what;
        // The same 11 bits as a bit string.
        EXPECT_EQ(crc.GetCRC5(&t.bytes[1], 11), Reverse5(wireCrc)) << t.what;
        // Over the whole 16 bits, CRC included, the register ends at the
        // residual 01100 of a good token: GetCRC5 gives its complement.
        EXPECT_EQ(crc.GetCRC5(field, 16), 0x0C ^ 0x1F) << t.what;
    }
}

TEST(CRC5, BitCountLimits)
{
    CCRC crc(5);
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(crc.GetCRC5(0x7FF, 0), 0);
    EXPECT_EQ(crc.GetCRC5(0x7FF, -3), 0);
    EXPECT_EQ(boxes.Count(), 0u);

    EXPECT_EQ(crc.GetCRC5(0x7FF, 65), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "CRC computing error.\nExtra bits.");
    EXPECT_EQ(boxes.Last().icon(), MB_ICONERROR);

    // Up to 64 bits are taken; those beyond the 32 of the value are 0.
    const BYTE zeros[8] = {0x5A, 0xC3, 0x81, 0x7E, 0, 0, 0, 0};
    DWORD value;
    std::memcpy(&value, zeros, 4);
    EXPECT_EQ(crc.GetCRC5(value, 40), crc.GetCRC5(zeros, 40));
    EXPECT_EQ(crc.GetCRC5(value, 64), crc.GetCRC5(zeros, 64));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(CRC16, MatchesThePublishedCheckValue)
{
    // CRC-16/USB of the ASCII digits "123456789".
    const BYTE digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CCRC(0x8005).GetCRC16(digits, 9), 0xB4C8);
    EXPECT_EQ(CCRC(0x8005).GetCRC16(digits, 0), 0);
    EXPECT_EQ(CCRC(0x8005).GetCRC16(nullptr, 4), 0);
}

TEST(CRC16, MatchesTheCrcBytesOfDataPacketsOnTheBus)
{
    // Data packets as they go on the bus: PID, payload, CRC16 low byte
    // first. An empty payload carries 00 00; a payload followed by its own
    // CRC leaves the USB residual 0xB001 in the register (0x4FFE inverted).
    struct Case
    {
        const char* what;
        std::vector<BYTE> wire;
    };
    const Case cases[] = {
        {"empty DATA1", {0x4B, 0x00, 0x00}},
        {"GET_DESCRIPTOR setup", {0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94}},
        {"SET_ADDRESS setup", {0xC3, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEB, 0x25}},
        {"four bytes", {0xC3, 0x00, 0x01, 0x02, 0x03, 0xEF, 0x7A}},
    };
    CCRC crc(0x8005);
    for (const Case& c : cases) {
        const BYTE* payload = c.wire.data() + 1;
        const UINT n = static_cast<UINT>(c.wire.size() - 3);
        const WORD onWire = static_cast<WORD>(c.wire[c.wire.size() - 2] | (c.wire.back() << 8));
        EXPECT_EQ(crc.GetCRC16(payload, n), onWire) << c.what;
        EXPECT_EQ(crc.GetCRC16(payload, n + 2), 0x4FFE) << c.what;
    }
}

} // namespace
