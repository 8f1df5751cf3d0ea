// The OBEX packet: what its constructors and assignment hold, decoding
// again into one packet, and messages that would need more fields or longer
// unexpected data than the packet's usual limits.
#include "ObexTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

struct Snapshot
{
    std::vector<ObexField> fields;
    std::vector<WORD> errors;
    BYTE format;
    bool operator==(const Snapshot&) const = default;
};

Snapshot SnapshotOf(const CProtocolPacket& packet)
{
    return {ObexFields(packet), ObexErrors(packet), packet.GetPacketFormat()};
}

TEST(ObexPacket, ConstructedFromNoBytes)
{
    const CByteArray none;
    const COBEXPacket packet(none);
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetPacketFormat());
    EXPECT_EQ(std::vector<WORD>{ObexErrorNoField}, ObexErrors(packet));
}

TEST(ObexPacket, CopiesHoldEverything)
{
    CByteArray bytes;
    AddObexBytes(bytes, "80 00 07 10 02 20 00");
    const COBEXPacket packet(bytes);
    const Snapshot decoded = SnapshotOf(packet);
    ASSERT_EQ(5u, decoded.fields.size());
    EXPECT_EQ(0x80, decoded.format);
    EXPECT_EQ(std::vector<WORD>{ObexErrorConnectFlags}, decoded.errors);

    const COBEXPacket copy(packet);
    EXPECT_EQ(decoded, SnapshotOf(copy));
    EXPECT_EQ(packet.GetSpec(), copy.GetSpec());

    COBEXPacket assigned(ObexBits("81 00 03"));
    assigned = packet;
    EXPECT_EQ(decoded, SnapshotOf(assigned));
    // The copy's fields are its own.
    assigned.RestructBy(ObexBits("81 00 03"));
    EXPECT_EQ(decoded, SnapshotOf(packet));
}

TEST(ObexPacket, DecodingAgainShowsNothingOfTheLastDecoding)
{
    const char* kMessages[] = {"01 02 03 04", "80 00 07 10 02 00 01", "02 00 06 97 01 02", "", "A0 00 03",
                               "85 00 05 02 00"};
    COBEXPacket reused;
    for (const char* first : kMessages) {
        for (const char* second : kMessages) {
            reused.RestructBy(ObexBits(first));
            const int result = reused.RestructBy(ObexBits(second));
            int fresh = -1;
            const auto alone = DecodeObex(second, &fresh);
            EXPECT_EQ(SnapshotOf(*alone), SnapshotOf(reused)) << first << " then " << second;
            EXPECT_EQ(fresh, result) << first << " then " << second;
        }
    }
}

TEST(ObexPacket, TheLastFieldAPacketHoldsTakesTheRest)
{
    // 300 empty Body headers would be 602 fields.
    std::string hex = "02 FF FF";
    for (int i = 0; i < 300; ++i)
        hex += " 48 00 03";
    const CAdvAnlzData bits = ObexBits(hex);
    const auto packet = DecodeObexBits(bits);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet->GetNumberOfFields());
    const std::vector<ObexField> fields = ObexFields(*packet);
    // Opcode, length, 125 headers of two fields each and the identifier of
    // the next; the rest of the data, its length and 174 headers, in the
    // last.
    EXPECT_EQ(HdrId(0x48), fields[252]);
    EXPECT_EQ(ObexUnexpectedData, fields[253].id);
    EXPECT_EQ(16u + 174u * 24u, packet->GetFieldLength(254));

    // The same when the field to come would be a header's value.
    std::string valued = "02 FF FF";
    for (int i = 0; i < 100; ++i)
        valued += " 48 00 04 41";
    const auto withValues = DecodeObex(valued);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, withValues->GetNumberOfFields());
    EXPECT_EQ(HdrLen(4), ObexFields(*withValues)[252]);
    EXPECT_EQ(ObexUnexpectedData, ObexFields(*withValues)[253].id);
}

TEST(ObexPacket, UnexpectedDataHoldsEverythingLeftHoweverLong)
{
    // 9000 octets after an unknown code, and after an unknown header
    // identifier: more than 65535 bits each.
    std::string rest;
    for (int i = 0; i < 9000; ++i)
        rest += " 5A";
    for (const std::string& head : {std::string("01"), std::string("02 23 2B 97")}) {
        const auto packet = DecodeObex(head + rest);
        const BYTE last = packet->GetNumberOfFields();
        EXPECT_EQ(ObexUnexpectedData, packet->CProtocolPacket::GetFieldId(last)) << head;
        EXPECT_EQ(9000u * 8u, packet->GetFieldLength(last)) << head;
    }
}

TEST(ObexPacket, BitsOfAPartialLastOctet)
{
    // 12 bits: the opcode and half a length octet; 5 bits: a part of a
    // code, which is no code.
    const auto cut = DecodeObexBits(CAdvAnlzData(0x381, 12));
    EXPECT_EQ((std::vector<ObexField>{OpCode(0x81), PktLen(3)}), ObexFields(*cut));
    const auto bits = DecodeObexBits(CAdvAnlzData(0x01, 5));
    EXPECT_EQ(ObexUnknownFormat, bits->GetPacketFormat());
}

} // namespace
