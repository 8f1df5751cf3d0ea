// The communication-device wrapper decoder: the size low byte first, the
// payload in the order captured and as long as the size says.
#include "ClassTestSupport.h"

#include "decoders/usbclass/CommunicationWrapperSpec.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvadectest;

CCommunicationWrapperPacket DecodeWrapper(const Bytes& bytes)
{
    return DecodeAs<CCommunicationWrapperPacket>(bytes);
}

// The payload's bytes.
Bytes Payload(const CCommunicationWrapperPacket& packet)
{
    CAdvAnlzData data;
    packet.FindFieldData(WrapperData, data);
    CByteArray bytes;
    data.GetStream(bytes);
    return Bytes(bytes.begin(), bytes.end());
}

TEST(CommunicationWrapper, HeaderAndPayload)
{
    const CCommunicationWrapperPacket packet = DecodeWrapper({0x06, 0x00, 0x01, 0x02, 0xAA, 0xBB});
    EXPECT_EQ((std::vector<Field>{{WrapperSize, 0, 16, 6},
                                  {WrapperDestination, 16, 8, 1},
                                  {WrapperSource, 24, 8, 2},
                                  {WrapperData, 32, 16, 0xBBAA}}),
              Fields(packet, RequestSide));
    EXPECT_EQ((Bytes{0xAA, 0xBB}), Payload(packet));
    EXPECT_EQ(4, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_STREQ("CommunicationWrapper", packet.GetRequestName());
    EXPECT_STREQ("bSize", packet.GetFieldAbbr(1, RequestSide));
    EXPECT_STREQ("Data payload bytes.", packet.GetFieldDesc(4, RequestSide));
    EXPECT_FALSE(packet.IsFieldOptional(1, RequestSide));
}

TEST(CommunicationWrapper, PayloadLengthFollowsTheSize)
{
    struct Case
    {
        Bytes bytes;
        Bytes payload;
    };
    const Case cases[] = {
        // Bytes beyond the size are not the wrapper's.
        {{0x05, 0x00, 0x01, 0x02, 0xAA, 0xBB, 0xCC}, {0xAA}},
        // A size larger than what came: the bytes present.
        {{0x00, 0x06, 0x01, 0x02, 0xAA, 0xBB}, {0xAA, 0xBB}},
        // A one-byte payload as it came.
        {{0x05, 0x00, 0x01, 0x02, 0x7E}, {0x7E}},
        // A size of 4 or below gives no length: all that remains.
        {{0x04, 0x00, 0x01, 0x02, 0xAA, 0xBB, 0xCC}, {0xAA, 0xBB, 0xCC}},
        {{0x02, 0x00, 0x01, 0x02, 0xAA, 0xBB, 0xCC}, {0xAA, 0xBB, 0xCC}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.payload, Payload(DecodeWrapper(c.bytes))) << c.bytes.size();

    // ... up to the field's 65535 bits.
    Bytes big(4 + 10000, 0x5A);
    big[0] = 0x01;
    big[1] = 0x00;
    const CCommunicationWrapperPacket packet = DecodeWrapper(big);
    EXPECT_EQ(65535u, packet.GetFieldLength(4, RequestSide));
}

TEST(CommunicationWrapper, ShortInput)
{
    struct Case
    {
        Bytes bytes;
        std::vector<WORD> ids;
    };
    const Case cases[] = {
        {{0x06, 0x00}, {WrapperSize}},
        {{0x06}, {WrapperSize}},
        {{0x06, 0x00, 0x01}, {WrapperSize, WrapperDestination}},
        {{0x06, 0x00, 0x01, 0x02}, {WrapperSize, WrapperDestination, WrapperSource}},
    };
    for (const Case& c : cases) {
        const CCommunicationWrapperPacket packet = DecodeWrapper(c.bytes);
        EXPECT_EQ(c.ids, Ids(packet, RequestSide)) << c.bytes.size();
        EXPECT_STREQ("CommunicationWrapper", packet.GetRequestName());
    }
    const CCommunicationWrapperPacket empty = DecodeWrapper({});
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ(0, empty.GetNumberOfRequestFields());
    EXPECT_STREQ("", empty.GetRequestName());

    // Decoded again from nothing: no field, the name it does not write kept.
    CCommunicationWrapperPacket again(Bits({0x06, 0x00, 0x01, 0x02, 0xAA, 0xBB}));
    EXPECT_EQ(1, again.RestructBy(CAdvAnlzData()));
    EXPECT_EQ(0, again.GetNumberOfFields());
    EXPECT_EQ(0, again.GetNumberOfRequestFields());
    EXPECT_STREQ("CommunicationWrapper", again.GetRequestName());
}

TEST(CommunicationWrapper, SpecHasFourFieldsAndNoNamedValues)
{
    CCommunicationWrapperSpec& spec = *CCommunicationWrapperSpec::GetInstance();
    ASSERT_EQ(4, spec.GetNumberOfLayerFields());
    const char* names[] = {"Size", "Destination Protocol ID", "Source Protocol ID", "Data"};
    for (int i = 0; i < 4; ++i) {
        const WORD id = spec.GetLayerFieldId(i);
        EXPECT_EQ(WrapperSize + i, id);
        EXPECT_STREQ(names[i], spec.GetLayerFieldName(id));
        EXPECT_EQ(0, spec.GetNumberOfFieldOptions(id));
    }
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(WrapperData + 1));
    EXPECT_EQ(65535u, spec.GetDefaultFieldAttr(WrapperData)->m_dwMinLength);
}

} // namespace
