// The communication-device class request decoder on the requests whose
// layout matters: the SETUP fields, the data stages read by length, the
// feature selector, the line status and its call states, short input, and
// the packet as a whole (counts, names, kept attributes, copies).
#include "ClassTestSupport.h"

#include "decoders/usbclass/CommunicationClassSpec.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvadectest;

TEST(ClassRequest, SetLineCodingNamesItsFieldsAndCountsBothSides)
{
    const CCommunicationClassPacket packet =
        Decode(Bytes{0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08});
    EXPECT_EQ((std::vector<Field>{{CdcRecipient, 0, 5, 1},
                                  {CdcType, 5, 2, 1},
                                  {CdcDirection, 7, 1, 0},
                                  {CdcRequest, 8, 8, 0x20},
                                  {CdcValue, 16, 16, 0},
                                  {CdcInterface, 32, 16, 0},
                                  {CdcStructureSize, 48, 16, 7}}),
              Fields(packet, RequestSide));
    EXPECT_EQ((std::vector<Field>{{CdcDteRate, 64, 32, 9600},
                                  {CdcCharFormat, 96, 8, 0},
                                  {CdcParityType, 104, 8, 0},
                                  {CdcDataBits, 112, 8, 8}}),
              Fields(packet, ResponseSide));
    EXPECT_EQ(7, packet.GetNumberOfRequestFields());
    EXPECT_EQ(4, packet.GetNumberOfResponseFields());
    EXPECT_EQ(1, packet.GetHasResponse());
    EXPECT_STREQ("SetLineCoding", packet.GetRequestName());
    EXPECT_STREQ("LineCoding", packet.GetResponseName());
    // The response side counts its start bits from its first field.
    EXPECT_EQ(32u, packet.GetFieldStartBit(2, ResponseSide));
    // What a transfer is labelled with, and what the response fields show.
    DWORD bytes = 0;
    EXPECT_STREQ("SET_LINE_CODING", packet.GetFieldBriefPattern(4, RadixBCD, bytes, RequestSide));
    EXPECT_STREQ("1 Stop bit", packet.GetFieldBriefPattern(2, RadixBCD, bytes, ResponseSide));
    EXPECT_STREQ("None", packet.GetFieldBriefPattern(3, RadixBCD, bytes, ResponseSide));
    EXPECT_TRUE(packet.IsFieldOptional(4, RequestSide));
    EXPECT_FALSE(packet.IsFieldOptional(6, RequestSide));  // wIndex has no named values
    EXPECT_STREQ("dwDTERate", packet.GetFieldName(1, ResponseSide));
    EXPECT_STREQ("Size of Structure", packet.GetFieldAbbr(7, RequestSide));
    EXPECT_STREQ("Data terminal rate,in bits per second.", packet.GetFieldDesc(1, ResponseSide));
}

TEST(ClassRequest, ControlLineStateSplitsWValue)
{
    const CCommunicationClassPacket packet = Decode(ClassSetup(0x22, 0x0003, 0));
    const std::vector<Field> fields = Fields(packet, RequestSide);
    EXPECT_EQ((std::vector<Field>{{CdcPresentStatus, 16, 1, 1},
                                  {CdcCarrierActivity, 17, 1, 1},
                                  {CdcControlLineReserved, 18, 14, 0},
                                  {CdcInterface, 32, 16, 0},
                                  {CdcLength, 48, 16, 0}}),
              std::vector<Field>(fields.begin() + 4, fields.end()));
    EXPECT_EQ(9, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_STREQ("", packet.GetResponseName());
}

TEST(ClassRequest, WValuePartsOfUnitParametersAndThePacketFilter)
{
    const CCommunicationClassPacket unit = Decode(ClassSetup(0x39, 0x0A05, 0));
    EXPECT_EQ((std::vector<WORD>{CdcRecipient, CdcType, CdcDirection, CdcRequest, CdcEntityId, CdcParameterIndex,
                                 CdcInterface, CdcLength}),
              Ids(unit, RequestSide));
    EXPECT_EQ(0x05u, Fields(unit, RequestSide)[4].value);
    EXPECT_EQ(0x0Au, Fields(unit, RequestSide)[5].value);

    const CCommunicationClassPacket filter = Decode(ClassSetup(0x43, 0x0812, 0));
    const std::vector<Field> fields = Fields(filter, RequestSide);
    ASSERT_EQ(12u, fields.size());
    const ULONGLONG bits[] = {0, 1, 0, 0, 1, 0x40};  // promiscuous .. multicast, then 11 reserved bits
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CdcPacketPromiscuous + i, fields[4 + i].id);
        EXPECT_EQ(bits[i], fields[4 + i].value) << i;
    }
    EXPECT_EQ(11u, fields[9].length);
}

TEST(ClassRequest, CodesWithoutARowTakeTheReservedRow)
{
    for (BYTE code : {0x05, 0x45, 0xFF, 0x80}) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(code, 0x1234, 2), {0xAA, 0xBB});
        EXPECT_EQ((std::vector<WORD>{CdcRecipient, CdcType, CdcDirection, CdcRequest, CdcValue, CdcInterface,
                                     CdcLength}),
                  Ids(packet, RequestSide))
            << int(code);
        EXPECT_EQ(0, packet.GetNumberOfResponseFields()) << int(code);
        EXPECT_EQ(0, packet.GetHasResponse()) << int(code);
        EXPECT_STREQ("Reserved", packet.GetRequestName()) << int(code);
        DWORD bytes = 0;
        EXPECT_STREQ("RESERVED", packet.GetFieldBriefPattern(4, RadixBCD, bytes, RequestSide)) << int(code);
    }
}

TEST(ClassRequest, RequestsWithoutADataStageReadNoneOfTheData)
{
    for (BYTE code : {0x04, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x22, 0x23, 0x32, 0x39, 0x43, 0x50}) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(code, 1, 2), {0x01, 0x02});
        EXPECT_EQ(0, packet.GetNumberOfResponseFields()) << int(code);
        EXPECT_EQ(0, packet.GetHasResponse()) << int(code);
        EXPECT_STREQ("", packet.GetResponseName()) << int(code);
        EXPECT_EQ(64u, packet.GetPacketLength()) << int(code);
    }
}

TEST(ClassRequest, FeatureSelectorChoosesTheDataStage)
{
    struct Case
    {
        WORD selector;
        std::vector<WORD> response;
        const char* responseName;
    };
    const Case cases[] = {
        // Only the low 8 bits choose: 0x0101 is the abstract state.
        {0x0101, {CdcIdleSetting, CdcDataMultiplexed, CdcAbstractStateReserved}, "CommFeature"},
        {0x0001, {CdcIdleSetting, CdcDataMultiplexed, CdcAbstractStateReserved}, "CommFeature"},
        {0x0002, {CdcCountryCode}, "CommFeature"},
        {0x0003, {}, ""},
        {0x0000, {}, ""},
    };
    for (BYTE code : {0x02, 0x03}) {
        for (const Case& c : cases) {
            const CCommunicationClassPacket packet = Decode(ClassSetup(code, c.selector, 2), {0x01, 0x00});
            EXPECT_EQ(c.response, Ids(packet, ResponseSide)) << int(code) << " " << c.selector;
            EXPECT_STREQ(c.responseName, packet.GetResponseName());
            EXPECT_EQ(c.response.empty() ? 0 : 1, packet.GetHasResponse());
        }
    }
    const CCommunicationClassPacket abstract = Decode(ClassSetup(0x03, 0x0001, 2), {0x03, 0x00});
    EXPECT_EQ((std::vector<Field>{{CdcIdleSetting, 64, 1, 1},
                                  {CdcDataMultiplexed, 65, 1, 1},
                                  {CdcAbstractStateReserved, 66, 14, 0}}),
              Fields(abstract, ResponseSide));
    // CLEAR_COMM_FEATURE has no data stage, whatever the selector.
    EXPECT_EQ(0, Decode(ClassSetup(0x04, 0x0001, 2), {0x01, 0x00}).GetNumberOfResponseFields());
}

TEST(ClassRequest, DataStageReadByWLength)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case
    {
        BYTE code;
        WORD id;
    };
    const Case cases[] = {{0x00, CdcEncapsulatedCommand}, {0x01, CdcEncapsulatedResponse}, {0x34, CdcData},
                          {0x36, CdcDialingString},       {0x37, CdcUnitParameter},        {0x38, CdcUnitParameter}};
    for (const Case& c : cases) {
        // wLength bytes of what is there.
        EXPECT_EQ((std::vector<Field>{{c.id, 64, 24, 0x030201}}), Fields(Decode(ClassSetup(c.code, 0, 3), data), ResponseSide))
            << int(c.code);
        // More than there is, or 0x8000 and more (a negative count): all of it.
        for (WORD length : {WORD{100}, WORD{0x8000}, WORD{0xFFFF}}) {
            const std::vector<Field> fields = Fields(Decode(ClassSetup(c.code, 0, length), data), ResponseSide);
            ASSERT_EQ(1u, fields.size());
            EXPECT_EQ(96u, fields[0].length) << int(c.code) << " " << length;
        }
    }
    // Multicast addresses: wLength times six bytes; 0x8000 and more take
    // everything too.
    EXPECT_EQ(48u, Fields(Decode(ClassSetup(0x40, 0, 1), data), ResponseSide)[0].length);
    EXPECT_EQ(96u, Fields(Decode(ClassSetup(0x40, 0, 2), data), ResponseSide)[0].length);
    EXPECT_EQ(96u, Fields(Decode(ClassSetup(0x40, 0, 0x8000), data), ResponseSide)[0].length);

    // wLength 0: the field's default length, as far as the data goes.
    EXPECT_EQ((std::vector<Field>{{CdcDialingString, 64, 8, '5'}}),
              Fields(Decode(ClassSetup(0x36, 0, 0), {'5', '5'}), ResponseSide));
    EXPECT_EQ((std::vector<Field>{{CdcDialingString, 64, 0, 0}}), Fields(Decode(ClassSetup(0x36, 0, 0)), ResponseSide));
    EXPECT_EQ(16u, Fields(Decode(ClassSetup(0x37, 0, 0), data), ResponseSide)[0].length);
}

TEST(ClassRequest, FixedDataStages)
{
    const Bytes data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    struct Case
    {
        BYTE code;
        std::vector<Field> response;
    };
    const Case cases[] = {
        {0x30, {{CdcRingerPattern, 64, 8, 0x11}, {CdcRingerVolume, 72, 8, 0x22},
                {CdcRingerReserved, 80, 15, 0x4433 & 0x7FFF}, {CdcRingerExists, 95, 1, 0}}},
        {0x33, {{CdcCurrentOperationMode, 64, 16, 0x2211}}},
        {0x3A, {{CdcProfile, 64, 64, 0x8877665544332211ull}}},
        {0x42, {{CdcPatternActive, 64, 16, 0x2211}}},
        {0x44, {{CdcData, 64, 32, 0x44332211}}},
        {0x51, {{CdcData, 64, 32, 0x44332211}}},
        {0x52, {{CdcVpiVci, 64, 24, 0x332211}}},
        {0x53, {{CdcData, 64, 32, 0x44332211}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.response, Fields(Decode(ClassSetup(c.code, 0, 9), data), ResponseSide)) << int(c.code);
}

TEST(ClassRequest, PatternFilterTakesMaskSizeThenTheRest)
{
    // Mask size 2, two mask bytes, then the pattern: everything after them.
    const CCommunicationClassPacket packet =
        Decode(ClassSetup(0x41, 3, 9), {0x02, 0x00, 0x3F, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    EXPECT_EQ((std::vector<Field>{{CdcMaskSize, 64, 16, 2},
                                  {CdcMask, 80, 16, 0x003F},
                                  {CdcPattern, 96, 40, 0x01EFBEADDEull}}),
              Fields(packet, ResponseSide));
    EXPECT_STREQ("EthernetPowerManagementPatternFilter", packet.GetResponseName());
    // A mask size of 0 keeps the mask's default byte; nothing left: an
    // empty pattern.
    EXPECT_EQ((std::vector<Field>{{CdcMaskSize, 64, 16, 0}, {CdcMask, 80, 8, 0xFF}, {CdcPattern, 88, 0, 0}}),
              Fields(Decode(ClassSetup(0x41, 3, 3), {0x00, 0x00, 0xFF}), ResponseSide));
}

// A line status of the given structure length: its bytes as far as the
// length says (at least the ten before the call states).
Bytes LineStatus(WORD length, size_t bytes)
{
    Bytes status(bytes < 10 ? 10 : bytes, 0);
    status[0] = static_cast<BYTE>(length);
    status[1] = static_cast<BYTE>(length >> 8);
    for (size_t i = 10; i < status.size(); ++i)
        status[i] = static_cast<BYTE>(i);
    return status;
}

TEST(ClassRequest, LineStatusReadsTheCallStatesItsLengthAnnounces)
{
    struct Case
    {
        WORD length;
        int responseFields;
    };
    for (const Case& c : {Case{9, 5}, Case{10, 5}, Case{14, 9}, Case{15, 13}}) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(0x35, 0, c.length, 0, 0xA1), LineStatus(c.length, c.length));
        EXPECT_EQ(c.responseFields, packet.GetNumberOfResponseFields()) << c.length;
        EXPECT_STREQ("LineParms", packet.GetResponseName());
    }
    const CCommunicationClassPacket two = Decode(ClassSetup(0x35, 0, 15, 0, 0xA1), LineStatus(15, 15));
    const std::vector<Field> fields = Fields(two, ResponseSide);
    EXPECT_EQ((std::vector<WORD>{CdcLineStatusLength, CdcRingerBitmap, CdcLineStateIndex, CdcLineStateReserved,
                                 CdcLineActive, CdcCallStateValue, CdcCallStateChange, CdcCallStateReserved,
                                 CdcCallActive, CdcCallStateValue, CdcCallStateChange, CdcCallStateReserved,
                                 CdcCallActive}),
              Ids(two, ResponseSide));
    EXPECT_EQ((Field{CdcCallStateValue, 144, 8, 10}), fields[5]);
    // The second call state has one byte of data: its first field takes it,
    // the others are empty.
    EXPECT_EQ((Field{CdcCallStateValue, 176, 8, 14}), fields[9]);
    EXPECT_EQ(0u, fields[10].length);
    EXPECT_EQ(0u, fields[12].length);
}

TEST(ClassRequest, LineStatusLengthBeyondTheDataMakesNoEmptyCallStates)
{
    // 0x7FFF announces 8190 call states; only one is there.
    const CCommunicationClassPacket one = Decode(ClassSetup(0x35, 0, 14, 0, 0xA1), LineStatus(0x7FFF, 14));
    EXPECT_EQ(9, one.GetNumberOfResponseFields());
    // Without any: the ten bytes alone.
    EXPECT_EQ(5, Decode(ClassSetup(0x35, 0, 10, 0, 0xA1), LineStatus(0xFFF0, 10)).GetNumberOfResponseFields());
    // A packet holds 254 fields: its last one holds the rest of the call
    // states, so that nothing captured is lost, and the count is the fields
    // it holds.
    const Bytes lineStatus = LineStatus(0x7FFF, 4000);
    const CCommunicationClassPacket full = Decode(ClassSetup(0x35, 0, 0x7FFF, 0, 0xA1), lineStatus);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, full.GetNumberOfFields());
    EXPECT_EQ(7, full.GetNumberOfRequestFields());
    EXPECT_EQ(CAdvAnlzPacket::MaxFields - 7, full.GetNumberOfResponseFields());
    const std::vector<Field> fields = Fields(full, ResponseSide);
    // 60 whole call states, the value of the 61st, then the rest.
    EXPECT_EQ(CdcCallStateValue, fields[5 + 4 * 60].id);
    const DWORD restStart = 64 + 8 * 10 + 32 * 60 + 8;
    EXPECT_EQ((Field{CProtocolSpec::UnexpectedFieldId, restStart, DWORD(8 * (8 + lineStatus.size())) - restStart,
                     fields.back().value}),
              fields.back());
    EXPECT_EQ(8u * (8 + lineStatus.size()), full.GetPacketLength());
}

TEST(ClassRequest, ShortInputGivesShortOrEmptyFields)
{
    // Four bytes of a reserved request: the header whole, wValue whole,
    // wIndex and wLength empty; the counts of the row all the same.
    const CCommunicationClassPacket packet = Decode(Bytes{0xA1, 0xFF, 0x34, 0x12});
    EXPECT_EQ((std::vector<Field>{{CdcRecipient, 0, 5, 1},
                                  {CdcType, 5, 2, 1},
                                  {CdcDirection, 7, 1, 1},
                                  {CdcRequest, 8, 8, 0xFF},
                                  {CdcValue, 16, 16, 0x1234},
                                  {CdcInterface, 32, 0, 0},
                                  {CdcLength, 32, 0, 0}}),
              Fields(packet, RequestSide));
    EXPECT_STREQ("Reserved", packet.GetRequestName());

    // A data stage cut short: the line coding's later fields are empty but
    // counted.
    const CCommunicationClassPacket cut = Decode(ClassSetup(0x20, 0, 7), {0x80, 0x25, 0x00});
    EXPECT_EQ((std::vector<Field>{{CdcDteRate, 64, 24, 0x2580},
                                  {CdcCharFormat, 88, 0, 0},
                                  {CdcParityType, 88, 0, 0},
                                  {CdcDataBits, 88, 0, 0}}),
              Fields(cut, ResponseSide));
    EXPECT_EQ(1, cut.GetHasResponse());

    // No byte at all: no field, no names.
    const CCommunicationClassPacket empty = Decode(Bytes{});
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ(0, empty.GetNumberOfRequestFields());
    EXPECT_EQ(0, empty.GetNumberOfResponseFields());
    EXPECT_STREQ("", empty.GetRequestName());
}

TEST(ClassRequest, DecodingAgainKeepsTheNamesItDoesNotWrite)
{
    CCommunicationClassPacket packet(Bits(Request(ClassSetup(0x20, 0, 7), {0x80, 0x25, 0, 0, 0, 0, 8})));
    ASSERT_STREQ("LineCoding", packet.GetResponseName());
    EXPECT_EQ(1, packet.RestructBy(Bits(ClassSetup(0x22, 1, 0))));
    EXPECT_STREQ("SetControlLineState", packet.GetRequestName());
    EXPECT_STREQ("LineCoding", packet.GetResponseName());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ(9, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // No data at all: no fields, counts 0, names as they were.
    EXPECT_EQ(1, packet.RestructBy(CAdvAnlzData()));
    EXPECT_STREQ("SetControlLineState", packet.GetRequestName());
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetNumberOfRequestFields());
}

TEST(ClassRequest, PacketsShareTheSpecsAttributeRecords)
{
    const CCommunicationClassPacket coding = Decode(ClassSetup(0x20, 0, 7), {0x80, 0x25, 0, 0, 0, 0, 8});
    const CCommunicationClassPacket command = Decode(ClassSetup(0x00, 0, 3, 1), {1, 2, 3});
    for (BYTE n = 1; n <= 6; ++n)  // the header, wValue and wIndex lie alike in both
        EXPECT_EQ(coding.GetFieldExtraAttr(n), command.GetFieldExtraAttr(n)) << int(n);
    // wLength is another field in each; the same field at another start bit
    // or length is another record.
    EXPECT_NE(coding.GetFieldExtraAttr(7), command.GetFieldExtraAttr(7));
    const CCommunicationClassPacket shorter = Decode(ClassSetup(0x00, 0, 2, 1), {1, 2});
    EXPECT_NE(command.GetFieldExtraAttr(8), shorter.GetFieldExtraAttr(8));
    EXPECT_EQ(16u, shorter.GetFieldExtraAttr(8)->m_dwLength);
    // The records belong to the spec: a packet's going leaves them.
    const SSpecFieldAttr* record = nullptr;
    {
        const CCommunicationClassPacket gone = Decode(ClassSetup(0x00, 0, 3, 1), {1, 2, 3});
        record = gone.GetFieldExtraAttr(8);
    }
    EXPECT_EQ(record, command.GetFieldExtraAttr(8));
    EXPECT_EQ(24u, record->m_dwLength);
}

TEST(ClassRequest, CopiesAreWhole)
{
    const CCommunicationClassPacket source = Decode(ClassSetup(0x21, 0, 7, 0, 0xA1), {0x00, 0xC2, 0x01, 0, 0, 0, 8});
    const CCommunicationClassPacket copy(source);
    CCommunicationClassPacket assigned;
    assigned = source;
    for (const CCommunicationClassPacket* p : {&copy, static_cast<const CCommunicationClassPacket*>(&assigned)}) {
        EXPECT_EQ(Fields(source, RequestSide), Fields(*p, RequestSide));
        EXPECT_EQ(Fields(source, ResponseSide), Fields(*p, ResponseSide));
        EXPECT_STREQ("GetLineCoding", p->GetRequestName());
        EXPECT_STREQ("LineCoding", p->GetResponseName());
        EXPECT_EQ(1, p->GetHasResponse());
        EXPECT_EQ(CCommunicationClassSpec::GetInstance(), p->GetSpec());
    }
}

TEST(ClassRequest, SpecAnswersForItsBlockOfIds)
{
    CCommunicationClassSpec& spec = *CCommunicationClassSpec::GetInstance();
    ASSERT_EQ(71, spec.GetNumberOfLayerFields());
    for (int i = 0; i < 71; ++i) {
        const WORD id = spec.GetLayerFieldId(i);
        EXPECT_EQ(CdcFirstField + i, id);
        const SSpecFieldAttr* attr = spec.GetDefaultFieldAttr(id);
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(id, attr->m_wFieldId);
        EXPECT_EQ(attr->m_strName, spec.GetLayerFieldName(id));
        EXPECT_FALSE(spec.GetFieldDescription(id, nullptr).IsEmpty()) << id;
    }
    EXPECT_EQ(0, spec.GetLayerFieldId(71));
    EXPECT_STREQ("", spec.GetLayerFieldName(CdcLastField + 1));
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(CdcLastField + 1));
    EXPECT_STREQ("fixed", spec.GetDefaultFieldAttr(CProtocolSpec::FixedPatternFieldId)->m_strAbbr);
    // Variable fields: 8 bits by default, 0 to 65535.
    const SSpecFieldAttr* dialing = spec.GetDefaultFieldAttr(CdcDialingString);
    EXPECT_EQ(8u, dialing->m_dwLength);
    EXPECT_EQ(0u, dialing->m_dwMinLength);
    EXPECT_EQ(65535u, dialing->m_dwMaxLength);
    EXPECT_EQ(0, spec.GetSuggestedPacket(1, *std::make_unique<CCommunicationClassPacket>()));
    CByteArray directions;
    EXPECT_EQ(3, spec.GetAvailableDirections(directions));
}

} // namespace
