// The test capture builder's own CRCs and wire bytes: the decoder tests and
// the outside comparison rely on them being right.
#include "support/CaptureBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace capture_test;

namespace {

const BYTE* Check()
{
    return reinterpret_cast<const BYTE*>("123456789");
}

TEST(CaptureBuilderCrc, MatchesThePublishedCheckValues)
{
    EXPECT_EQ(UsbCrc5(Check(), 72), 0x19);
    EXPECT_EQ(UsbCrc16(Check(), 9), 0xB4C8);
}

TEST(CaptureBuilderCrc, PacketsCarryTheCrcsOfTheBus)
{
    // Packets as they travel on the bus, as captured from real devices.
    struct Case
    {
        const char* what;
        std::vector<BYTE> built;
        std::vector<BYTE> wire;
    };
    const Case cases[] = {
        {"SETUP 0.0", TokenBytes(kSetup, 0, 0), {0x2D, 0x00, 0x10}},
        {"OUT 1.0", TokenBytes(kOut, 1, 0), {0xE1, 0x01, 0xE8}},
        {"IN 2.1", TokenBytes(kIn, 2, 1), {0x69, 0x82, 0x18}},
        {"IN 0x3A.10", TokenBytes(kIn, 0x3A, 10), {0x69, 0x3A, 0x3D}},
        {"SOF 0x710", SofBytes(0x710), {0xA5, 0x10, 0x2F}},
        {"SOF 0x7FF", SofBytes(0x7FF), {0xA5, 0xFF, 0x47}},
        {"GET_DESCRIPTOR", DataBytes(kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}),
         {0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94}},
        {"zero-length DATA1", DataBytes(kData1, {}), {0x4B, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.wire) << c.what;

    // Over a field and its own CRC5 the CRC is the same for every good
    // field; a split token's 24 bits give it too.
    const std::vector<BYTE> setup = TokenBytes(kSetup, 0, 0);
    const BYTE goodResidue = UsbCrc5(&setup[1], 16);
    const std::vector<BYTE> split = SplitBytes(1, true, 2, 0, 1, 3);
    ASSERT_EQ(split.size(), 4u);
    EXPECT_EQ(UsbCrc5(&split[1], 24), goodResidue);
    const DWORD field = split[1] | (split[2] << 8) | (split[3] << 16);
    EXPECT_EQ(field & 0x7FFFF, 1u | (1u << 7) | (2u << 8) | (1u << 16) | (3u << 17));
    EXPECT_EQ(field >> 19, UsbCrc5(field & 0x7FFFF, 19));
}

TEST(CaptureBuilder, RecordsFollowTheBusModel)
{
    CCaptureBuilder b(1000);
    b.Token(kIn, 2, 1, kFull);
    b.Handshake(kNak, kFull);
    b.Finish();
    const std::vector<ULONGLONG>& r = b.Records(1);
    // IN: three data records, the full-speed end mark, an idle record;
    // NAK: one data record, end mark, idle.
    ASSERT_EQ(r.size(), 8u);
    auto kind = [&](size_t i) { return static_cast<int>((r[i] >> 8) & 0x0F); };
    auto stamp = [&](size_t i) { return static_cast<LONGLONG>((r[i] >> 16) & 0xFFFFFFFFFFull); };
    const int kinds[] = {0, 0, 0, 1, 2, 0, 1, 2};
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(kind(i), kinds[i]) << i;
    // The packet starts 40 ticks after the start (the gap), its PID record
    // 77 ticks later, one byte every 40 ticks; EOP after sync and 3 bytes.
    EXPECT_EQ(stamp(0), 1040 + 77);
    EXPECT_EQ(stamp(2), 1040 + 77 + 80);
    EXPECT_EQ(stamp(3), 1040 + 40 + 120 + 7);
    EXPECT_EQ(stamp(4), 1040 + 40 + 120 + 15 + 4);

    const std::vector<SBuiltItem>& items = b.Items(1);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].start, 1040);
    EXPECT_EQ(items[0].end, 1040 + 160 + 15);
    EXPECT_EQ(items[0].eop, 15);
    EXPECT_EQ(items[0].recordCount, 4u);
    EXPECT_EQ(items[1].firstRecord, 5u);
}

} // namespace
