// The communication-device notification decoder: the layout of every
// notification code, the data each one reads, short input, and a packet
// decoded again.
#include "ClassTestSupport.h"

#include "decoders/usbclass/CommunicationNotificationSpec.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvadectest;

// The 8-byte notification header from an interface, then its data.
Bytes Notification(BYTE code, WORD value, WORD length, const Bytes& data = {}, WORD interface = 2)
{
    // The length goes into the header apart from the data, so a test can announce a wLength that
    // differs from the bytes really present. 0xA1 is the request type: 1 in the low five bits
    // (interface), 1 in the next two (class) and the top bit set (device to host).
    return Request(ClassSetup(code, value, length, interface, 0xA1), data);
}

CCommunicationNotificationPacket DecodeNotification(const Bytes& bytes)
{
    return DecodeAs<CCommunicationNotificationPacket>(bytes, ResponseFlag::SetWithFields);
}

TEST(Notification, EachCodeHasItsLayout)
{
    // One row gives the notification to build and the field ids expected on each side, in order.
    // The row's wLength is the size of its data, so here the announced and the present lengths
    // agree.
    struct Case
    {
        BYTE code;
        WORD value;
        Bytes data;
        std::vector<WORD> request;  // after the header
        std::vector<WORD> response;
        const char* name;
        // Kept apart from the response list, because a response can exist without fields: the row
        // for 0x28 with value 0x0107 expects 1 and an empty list.
        int hasResponse;
    };
    // For code 0x28 the low byte of the value picks the response layout and the high byte is the
    // call index: 0x0105 is change 5 on call 1, which brings four one-byte fields.
    const Case cases[] = {
        {0x00, 1, {}, {NotifyNetworkConnection, NotifyInterface, NotifyLength}, {}, "NetworkConnection", 0},
        {0x01, 0, {}, {NotifyValue, NotifyInterface, NotifyLength}, {}, "ResponseAvailable", 0},
        {0x08, 1, {}, {NotifyHookState, NotifyInterface, NotifyLength}, {}, "AuxJackHookState", 0},
        {0x09, 0, {}, {NotifyValue, NotifyInterface, NotifyLength}, {}, "RingDetect", 0},
        {0x20, 0, {0x03, 0x00}, {NotifyValue, NotifyInterface, NotifyLength},
         {NotifyRxCarrier, NotifyTxCarrier, NotifyBreak, NotifyRingSignal, NotifyFraming, NotifyParity, NotifyOverRun,
          NotifyUartReserved},
         "SerialState", 1},
        {0x28, 0x0103, {0x02}, {NotifyCallStateChange, NotifyCallIndex, NotifyInterface, NotifyLength},
         {NotifyRingback}, "CallStateChange", 1},
        {0x28, 0x0104, {0x02}, {NotifyCallStateChange, NotifyCallIndex, NotifyInterface, NotifyLength},
         {NotifyConnection}, "CallStateChange", 1},
        {0x28, 0x0105, {0x01, 0x02, 0x03, 0x04},
         {NotifyCallStateChange, NotifyCallIndex, NotifyInterface, NotifyLength},
         {NotifyRingingPattern, NotifyCallTimeSize, NotifyCallingNumberSize, NotifyCallingNameSize},
         "CallStateChange", 1},
        // A change value without extra bytes: a response all the same.
        {0x28, 0x0107, {}, {NotifyCallStateChange, NotifyCallIndex, NotifyInterface, NotifyLength}, {},
         "CallStateChange", 1},
        {0x29, 0x0002, {0xAA}, {NotifyLineStateChange, NotifyInterface, NotifyDataLength},
         {NotifyLineStateStructure}, "LineStateChange", 1},
        {0x2A, 0, {0, 0x10, 0, 0, 0, 0x20, 0, 0}, {NotifyValue, NotifyInterface, NotifyLength},
         {NotifyUpstreamRate, NotifyDownstreamRate}, "ConnectionSpeedChange", 1},
        // Codes without a row of their own.
        {0x21, 0x1234, {0x55}, {NotifyValue, NotifyInterface, NotifyLength}, {}, "Reserved", 0},
        {0xFF, 0x1234, {}, {NotifyValue, NotifyInterface, NotifyLength}, {}, "Reserved", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c.code) << " value 0x" << c.value);
        const CCommunicationNotificationPacket packet =
            DecodeNotification(Notification(c.code, c.value, static_cast<WORD>(c.data.size()), c.data));
        // These four fields come from the first two bytes and open every layout, so the rows list
        // just what follows them.
        std::vector<WORD> request = {NotifyRecipient, NotifyType, NotifyDirection, NotifyCode};
        request.insert(request.end(), c.request.begin(), c.request.end());
        EXPECT_EQ(request, Ids(packet, RequestSide));
        EXPECT_EQ(c.response, Ids(packet, ResponseSide));
        EXPECT_STREQ(c.name, packet.GetRequestName());
        // The empty name holds for a freshly built packet. One that is decoded again keeps its
        // earlier response name.
        EXPECT_STREQ(c.hasResponse ? c.name : "", packet.GetResponseName());
        EXPECT_EQ(c.hasResponse, packet.GetHasResponse());
        // The request side covers the 8-byte header, the data follows it.
        const BYTE last = packet.GetNumberOfRequestFields();
        // Fields are numbered from 1, so the count is also the number of the last request field.
        // It starts at bit 48 and is 16 bits long, which ends the side at bit 64.
        EXPECT_EQ(64u, packet.GetFieldStartBit(last) + packet.GetFieldLength(last));
    }
}

TEST(Notification, SerialStateBits)
{
    // DCD and overrun set, and the reserved field spanning bit 7 of the
    // first state byte and all of the second.
    const CCommunicationNotificationPacket packet =
        DecodeNotification({0xA1, 0x20, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0xC1, 0x01});
    EXPECT_EQ(15, packet.GetNumberOfFields());
    EXPECT_EQ(7, packet.GetNumberOfRequestFields());
    EXPECT_EQ(8, packet.GetNumberOfResponseFields());
    // Bits count from the least significant one of each byte. 0xC1 has bits 0, 6 and 7 set: bit 0
    // is field bit 64, bit 6 is 70, and bit 7 becomes the lowest bit of the reserved field. Bit 0
    // of the following 0x01 is that field's second bit, hence 0x003.
    EXPECT_EQ((std::vector<Field>{{NotifyRxCarrier, 64, 1, 1},
                                  {NotifyTxCarrier, 65, 1, 0},
                                  {NotifyBreak, 66, 1, 0},
                                  {NotifyRingSignal, 67, 1, 0},
                                  {NotifyFraming, 68, 1, 0},
                                  {NotifyParity, 69, 1, 0},
                                  {NotifyOverRun, 70, 1, 1},
                                  {NotifyUartReserved, 71, 9, 0x003}}),
              Fields(packet, ResponseSide));
    // The vector from Fields is indexed from 0, while Brief and GetFieldName number fields from 1
    // on the given side. Index 5 here is therefore field 6.
    EXPECT_EQ((Field{NotifyInterface, 32, 16, 2}), Fields(packet, RequestSide)[5]);
    EXPECT_EQ("SERIAL_STATE", Brief(packet, 4, RequestSide));
    EXPECT_STREQ("UART State-bRXCarrier", packet.GetFieldName(1, ResponseSide));
    // The state bits have no named values.
    EXPECT_FALSE(packet.IsFieldOptional(1, ResponseSide));
}

TEST(Notification, CallStateChangeSplitsWValueAndReadsTheExtraBytes)
{
    // wValue travels low byte first, so 0x0305 puts the change, 5, at bit 16 and the call index,
    // 3, at bit 24. This split makes the request side eight fields instead of seven, and four
    // response bytes bring the total to 12.
    const CCommunicationNotificationPacket incoming =
        DecodeNotification(Notification(0x28, 0x0305, 4, {0x02, 0x08, 0x0A, 0x06}));
    EXPECT_EQ(12, incoming.GetNumberOfFields());
    const std::vector<Field> request = Fields(incoming, RequestSide);
    EXPECT_EQ((Field{NotifyCallStateChange, 16, 8, 5}), request[4]);
    EXPECT_EQ((Field{NotifyCallIndex, 24, 8, 3}), request[5]);
    EXPECT_EQ((std::vector<Field>{{NotifyRingingPattern, 64, 8, 2},
                                  {NotifyCallTimeSize, 72, 8, 8},
                                  {NotifyCallingNumberSize, 80, 8, 10},
                                  {NotifyCallingNameSize, 88, 8, 6}}),
              Fields(incoming, ResponseSide));
    EXPECT_EQ("Incoming Call", Brief(incoming, 5, RequestSide));
    // The text counts patterns from 1 while the byte counts from 0, so the value 2 reads as
    // pattern 3.
    EXPECT_EQ("Ringing pattern 3", Brief(incoming, 1, ResponseSide));
    // The strings the sizes announce are not decoded.
    const CCommunicationNotificationPacket withStrings =
        DecodeNotification(Notification(0x28, 0x0005, 8, {0, 1, 1, 1, 'T', '5', 'N', 'x'}));
    EXPECT_EQ(4, withStrings.GetNumberOfResponseFields());
    // The packet ends with its last field and not where wLength says: 64 header bits and four
    // one-byte fields make 96, although eight data bytes were announced and given.
    EXPECT_EQ(96u, withStrings.GetPacketLength());

    // Changes 3 and 4 each read a single byte, but as different fields with their own value texts.
    const CCommunicationNotificationPacket busy = DecodeNotification(Notification(0x28, 0x0003, 1, {0x01}));
    EXPECT_EQ("Busy.", Brief(busy, 1, ResponseSide));
    const CCommunicationNotificationPacket fax = DecodeNotification(Notification(0x28, 0x0004, 1, {0x02}));
    EXPECT_EQ("Fax machine connection", Brief(fax, 1, ResponseSide));
    // Value 7: no extra bytes, though data is there.
    const CCommunicationNotificationPacket other = DecodeNotification(Notification(0x28, 0x0007, 1, {0x02}));
    EXPECT_EQ(8, other.GetNumberOfFields());
    EXPECT_EQ(0, other.GetNumberOfResponseFields());
    // The response flag follows the notification code and not the field count, so it stays 1 with
    // no response fields.
    EXPECT_EQ(1, other.GetHasResponse());
    EXPECT_EQ("Reserved", Brief(other, 5, RequestSide));
}

TEST(Notification, LineStateStructureTakesWLengthBytes)
{
    const Bytes data = {1, 2, 3, 4, 5, 6};
    struct Case
    {
        WORD length;
        // Must not exceed the six bytes of data below, since it is added to the begin iterator to
        // cut the copy.
        size_t bytes;  // of data present
        DWORD bits;    // the structure takes
    };
    const Case cases[] = {
        {4, 6, 32},
        {2, 6, 16},
        // 0 keeps the field's default byte, as far as there is data.
        {0, 1, 8},
        {0, 0, 0},
        // More than there is, or 0x8000 and more: all of it.
        {100, 6, 48},
        {0x8000, 6, 48},
        {0xFFFF, 3, 24},
    };
    for (const Case& c : cases) {
        const CCommunicationNotificationPacket packet =
            DecodeNotification(Notification(0x29, 0x0001, c.length, Bytes(data.begin(), data.begin() + c.bytes)));
        // The field is listed even when it takes no bits, so a reader has to look at its length
        // and not at its presence.
        EXPECT_EQ((std::vector<WORD>{NotifyLineStateStructure}), Ids(packet, ResponseSide)) << c.length;
        EXPECT_EQ(c.bits, packet.GetFieldLength(1, ResponseSide)) << c.length << " " << c.bytes;
    }
    const CCommunicationNotificationPacket connected = DecodeNotification(Notification(0x29, 0x0001, 0));
    EXPECT_EQ("Line connected to hold position.", Brief(connected, 5, RequestSide));
    EXPECT_EQ((Field{NotifyDataLength, 48, 16, 0}), Fields(connected, RequestSide)[6]);
    // A change value past the named ones shows its number.
    EXPECT_EQ("0004", Brief(DecodeNotification(Notification(0x29, 0x0004, 0)), 5, RequestSide));
}

TEST(Notification, ConnectionSpeedChangeReadsTwoRates)
{
    // Each rate is a 32-bit little-endian number: 00 84 D7 17 is 0x17D78400, or 400000000, and 00
    // E1 F5 05 is 0x05F5E100, or 100000000.
    const CCommunicationNotificationPacket packet = DecodeNotification(
        Notification(0x2A, 0, 8, {0x00, 0x84, 0xD7, 0x17, 0x00, 0xE1, 0xF5, 0x05}));
    EXPECT_EQ((std::vector<Field>{{NotifyUpstreamRate, 64, 32, 400000000}, {NotifyDownstreamRate, 96, 32, 100000000}}),
              Fields(packet, ResponseSide));
    EXPECT_EQ("CONNECTION_SPEED_CHANGE", Brief(packet, 4, RequestSide));
}

TEST(Notification, ShortInputGivesEmptyFieldsOfTheLayout)
{
    // No byte: no field, the counts 0, nothing named.
    const CCommunicationNotificationPacket empty = DecodeNotification({});
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ(0, empty.GetNumberOfRequestFields());
    EXPECT_EQ(0, empty.GetNumberOfResponseFields());
    EXPECT_STREQ("", empty.GetRequestName());

    // One byte: the header's three fields; the empty code counts as 0, so
    // the layout is the network connection's.
    const CCommunicationNotificationPacket one = DecodeNotification({0xA1});
    // The fields past the input stay in the list with length 0 and value 0, all placed at bit 8
    // where the data ends. Positions in the list therefore stay the same for short input.
    EXPECT_EQ((std::vector<Field>{{NotifyRecipient, 0, 5, 1},
                                  {NotifyType, 5, 2, 1},
                                  {NotifyDirection, 7, 1, 1},
                                  {NotifyCode, 8, 0, 0},
                                  {NotifyNetworkConnection, 8, 0, 0},
                                  {NotifyInterface, 8, 0, 0},
                                  {NotifyLength, 8, 0, 0}}),
              Fields(one, RequestSide));
    EXPECT_STREQ("NetworkConnection", one.GetRequestName());

    // A serial state cut in its first state byte: every state field is
    // there, the later ones empty.
    CByteArray bytes;
    ToByteArray({0xA1, 0x20, 0, 0, 2, 0, 2, 0, 0xFF}, bytes);
    // The second argument is the length in bits: 64 for the header and 4 of the state byte. The
    // upper half of 0xFF lies beyond it and must not show up in any field.
    const CCommunicationNotificationPacket cut(CAdvAnlzData(bytes, 68));
    const std::vector<Field> state = Fields(cut, ResponseSide);
    // Stops the test here if fields are absent, because the lines below index up to 7.
    ASSERT_EQ(8u, state.size());
    EXPECT_EQ((Field{NotifyRingSignal, 67, 1, 1}), state[3]);
    // Framing would start at bit 68, the first one outside the input, so it and the fields after
    // it are empty at that position, though the byte in the buffer has those bits set.
    EXPECT_EQ((Field{NotifyFraming, 68, 0, 0}), state[4]);
    EXPECT_EQ((Field{NotifyUartReserved, 68, 0, 0}), state[7]);
}

TEST(Notification, DecodingAgainKeepsTheNamesItDoesNotWrite)
{
    CCommunicationNotificationPacket packet(Bits(Notification(0x29, 0x0002, 4, {1, 2, 3, 4})));
    // The later checks mean something only if the first decoding has set a response name.
    ASSERT_STREQ("LineStateChange", packet.GetResponseName());
    EXPECT_EQ(1, packet.RestructBy(Bits(Notification(0x00, 0x0001, 0))));
    EXPECT_STREQ("NetworkConnection", packet.GetRequestName());
    // A network connection has no response, so its decoding leaves the old response name in place.
    // Callers must ask GetHasResponse whether the name belongs to the current notification.
    EXPECT_STREQ("LineStateChange", packet.GetResponseName());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ(7, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // No data at all: counts 0, names as they were.
    EXPECT_EQ(1, packet.RestructBy(CAdvAnlzData()));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetNumberOfRequestFields());
    EXPECT_STREQ("NetworkConnection", packet.GetRequestName());
    EXPECT_STREQ("LineStateChange", packet.GetResponseName());
}

TEST(Notification, PacketsShareTheSpecsAttributeRecords)
{
    // The two packets differ in their data alone, which shows that the records do not depend on
    // field values.
    const CCommunicationNotificationPacket first = DecodeNotification(Notification(0x20, 0, 2, {0x01, 0x00}));
    const CCommunicationNotificationPacket second = DecodeNotification(Notification(0x20, 0, 2, {0x02, 0x00}));
    // Without a side argument the number runs through the request fields and on into the response
    // fields, so this loop covers both.
    for (BYTE n = 1; n <= first.GetNumberOfFields(); ++n)
        EXPECT_EQ(first.GetFieldExtraAttr(n), second.GetFieldExtraAttr(n)) << int(n);
    // The same id at another length is another record.
    const CCommunicationNotificationPacket shorter = DecodeNotification(Notification(0x29, 0, 1, {1}));
    // The announced lengths 1 and 2 give the line state structure 8 and 16 bits, and each length
    // needs a record of its own.
    const CCommunicationNotificationPacket longer = DecodeNotification(Notification(0x29, 0, 2, {1, 2}));
    EXPECT_NE(shorter.GetFieldExtraAttr(1, ResponseSide), longer.GetFieldExtraAttr(1, ResponseSide));
}

TEST(Notification, SpecAnswersForItsBlockOfIds)
{
    CCommunicationNotificationSpec& spec = *CCommunicationNotificationSpec::GetInstance();
    ASSERT_EQ(31, spec.GetNumberOfLayerFields());
    for (int i = 0; i < 31; ++i) {
        const WORD id = spec.GetLayerFieldId(i);
        // The ids form one unbroken run from NotifyFirstField, in index order. A new id has to
        // keep that run and change the count of 31 here.
        EXPECT_EQ(NotifyFirstField + i, id);
        const SSpecFieldAttr* attr = spec.GetDefaultFieldAttr(id);
        // Must end the test on null, since the next line reads through the pointer.
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(attr->m_strName, spec.GetLayerFieldName(id));
        EXPECT_FALSE(spec.GetFieldDescription(id, nullptr).IsEmpty()) << id;
    }
    // One past the end is answered softly: id 0 for the index, an empty name and a null record for
    // the id.
    EXPECT_EQ(0, spec.GetLayerFieldId(31));
    EXPECT_STREQ("", spec.GetLayerFieldName(NotifyLastField + 1));
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(NotifyLastField + 1));
    // The variable structures: 8 bits by default, 0 to 65535.
    for (WORD id : {NotifyStructure, NotifyLineStateStructure}) {
        const SSpecFieldAttr* attr = spec.GetDefaultFieldAttr(id);
        EXPECT_EQ(8u, attr->m_dwLength);
        EXPECT_EQ(0u, attr->m_dwMinLength);
        EXPECT_EQ(65535u, attr->m_dwMaxLength);
    }
    // The temporary packet lives until the end of the full expression, so the reference stays
    // valid during the call.
    EXPECT_EQ(0, spec.GetSuggestedPacket(1, *std::make_unique<CCommunicationNotificationPacket>()));
}

} // namespace
