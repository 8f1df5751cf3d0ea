// The hub class request decoder: the SETUP layouts by request and
// recipient, the status words, the hub descriptor with its per-port
// fields, the stop when data ends, a packet decoded again, and hub
// descriptors of more ports than a packet has fields for.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HubClassSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

constexpr BYTE kToHub = 0x20;      // class, host to device, the hub
constexpr BYTE kToPort = 0x23;     // class, host to device, a port
constexpr BYTE kFromHub = 0xA0;    // class, device to host, the hub
constexpr BYTE kFromPort = 0xA3;   // class, device to host, a port

Bytes ClassRequest(BYTE requestType, BYTE code, WORD value, WORD index, WORD length, const Bytes& data = {})
{
    return Request(ClassSetup(code, value, length, index, requestType), data);
}

CHubClassPacket DecodeHub(const Bytes& bytes)
{
    return DecodeAs<CHubClassPacket>(bytes, ResponseFlag::SetWithFields);
}

// A hub descriptor of the ports: its seven bytes, then DeviceRemovable and
// PortPwrCtrlMask, a bit for each port after a reserved bit 0, padded to
// whole bytes. removable and mask give the bits of ports 1 to 64.
Bytes HubDescriptor(int ports, WORD characteristics, ULONGLONG removable = 0, ULONGLONG mask = 0)
{
    const size_t bitmapBytes = static_cast<size_t>(ports + 1 + 7) / 8;
    Bytes d = {static_cast<BYTE>(7 + 2 * bitmapBytes), 0x29, static_cast<BYTE>(ports),
               static_cast<BYTE>(characteristics), static_cast<BYTE>(characteristics >> 8), 50, 100};
    for (ULONGLONG bits : {removable, mask}) {
        for (size_t i = 0; i < bitmapBytes; ++i) {
            BYTE byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int port = static_cast<int>(8 * i) + bit;
                if (port >= 1 && port <= 64 && ((bits >> (port - 1)) & 1))
                    byte |= static_cast<BYTE>(1 << bit);
            }
            d.push_back(byte);
        }
    }
    return d;
}

std::vector<std::string> Names(const CReqRespProtocolPacket& packet, FieldSide side)
{
    std::vector<std::string> names;
    const int count = side == RequestSide ? packet.GetNumberOfRequestFields() : packet.GetNumberOfResponseFields();
    for (int k = 1; k <= count; ++k)
        names.push_back(packet.GetFieldName(static_cast<BYTE>(k), side).c_str());
    return names;
}

const std::vector<WORD> kHeader = {HubRecipient, HubType, HubDirection, HubRequest};
const std::vector<WORD> kPlainSetup = {HubRecipient, HubType, HubDirection, HubRequest, HubValue, HubIndex, HubLength};

TEST(HubRequest, SetupLayoutsByRequestAndRecipient)
{
    struct Case
    {
        BYTE requestType;
        BYTE code;
        WORD value;
        WORD index;
        std::vector<WORD> request;  // after the header
        const char* name;
        const char* responseName;   // "" when none is written
        int hasResponse;
    };
    const std::vector<WORD> plain = {HubValue, HubIndex, HubLength};
    const Case cases[] = {
        {kToPort, 0x03, 0x0004, 2, plain, "Set Feature", "", 0},
        {kToPort, 0x01, 0x0012, 1, {HubValue, HubPort, HubSelector, HubLength}, "Clear Feature", "Fselector", 0},
        // A hub's feature: wIndex whole.
        {kToHub, 0x01, 0x0001, 0, plain, "Clear Feature", "Fselector", 0},
        {kToPort, 0x08, 0x9A34, 2,
         {HubTtEndpoint, HubTtDeviceAddress, HubTtEndpointType, HubTtReserved, HubTtDirection, HubIndex, HubLength},
         "Clear TT Buffer", "TT Buffer", 0},
        {0x21, 0x08, 0x9A34, 2, plain, "Clear TT Buffer", "TT Buffer", 0},
        {kToPort, 0x09, 0, 1, plain, "Reset TT", "", 0},
        {kToPort, 0x0B, 0, 1, plain, "Stop TT", "", 0},
        {kToHub, 0x02, 0, 0, plain, "Reserved For Get State", "", 0},
        {kToHub, 0x04, 0, 0, plain, "Reserved For Feature", "", 0},
        {kToHub, 0x05, 0, 0, plain, "Reserved For Feature", "", 0},
        {kToHub, 0x07, 0x2900, 0, plain, "Set Descriptor", "Descriptor", 1},
        // A descriptor asked of a port: no data stage, a response all the
        // same.
        {kFromPort, 0x06, 0x2900, 1, plain, "Get Descriptor", "Descriptor", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " type 0x" << std::hex << int(c.requestType));
        const CHubClassPacket packet = DecodeHub(ClassRequest(c.requestType, c.code, c.value, c.index, 0));
        std::vector<WORD> request = kHeader;
        request.insert(request.end(), c.request.begin(), c.request.end());
        EXPECT_EQ(request, Ids(packet, RequestSide));
        EXPECT_EQ(0, packet.GetNumberOfResponseFields());
        EXPECT_STREQ(c.name, packet.GetRequestName());
        EXPECT_STREQ(c.responseName, packet.GetResponseName());
        EXPECT_EQ(c.hasResponse, packet.GetHasResponse());
    }
}

TEST(HubRequest, PortFeatureRequests)
{
    const CHubClassPacket reset = DecodeHub({0x23, 0x03, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(7, reset.GetNumberOfRequestFields());
    EXPECT_EQ("SET_FEATURE", Brief(reset, 4, RequestSide));
    EXPECT_EQ("Port reset", Brief(reset, 5, RequestSide));
    EXPECT_EQ((Field{HubIndex, 32, 16, 2}), Fields(reset, RequestSide)[5]);
    EXPECT_EQ("Other", Brief(reset, 1, RequestSide));

    const CHubClassPacket suspend = DecodeHub({0x23, 0x01, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ((std::vector<Field>{{HubRecipient, 0, 5, 3},
                                  {HubType, 5, 2, 1},
                                  {HubDirection, 7, 1, 0},
                                  {HubRequest, 8, 8, 1},
                                  {HubValue, 16, 16, 0x12},
                                  {HubPort, 32, 8, 1},
                                  {HubSelector, 40, 8, 0},
                                  {HubLength, 48, 16, 0}}),
              Fields(suspend, RequestSide));
    EXPECT_EQ("C_Port suspend", Brief(suspend, 5, RequestSide));
    EXPECT_STREQ("Fselector", suspend.GetResponseName());
    EXPECT_EQ("Transfer Host To Device", Brief(suspend, 3, RequestSide));
    // wValue names port features whatever the request: a hub feature of
    // the same value, and a GET_STATUS's 0, show the port feature.
    EXPECT_EQ("Port enable", Brief(DecodeHub(ClassRequest(kToHub, 0x01, 0x0001, 0, 0)), 5, RequestSide));
    EXPECT_EQ("Port connection", Brief(DecodeHub(ClassRequest(kFromPort, 0x00, 0, 1, 4)), 5, RequestSide));
}

TEST(HubRequest, EveryCodeFromTwelveIsUnknownWithThePlainSetup)
{
    for (int code = 12; code <= 255; ++code) {
        const CHubClassPacket packet = DecodeHub(ClassRequest(kFromPort, static_cast<BYTE>(code), 0x1234, 1, 2, {1, 2}));
        ASSERT_EQ(kPlainSetup, Ids(packet, RequestSide)) << code;
        ASSERT_EQ(0, packet.GetNumberOfResponseFields()) << code;
        ASSERT_STREQ("UnKnown", packet.GetRequestName()) << code;
        ASSERT_EQ("UNKNOWN", Brief(packet, 4, RequestSide)) << code;
    }
}

TEST(HubRequest, StatusWords)
{
    // A port connected, enabled, powered, of high speed, with its reset
    // done; bits 5 and 13 in the reserved fields.
    const CHubClassPacket port = DecodeHub(ClassRequest(kFromPort, 0x00, 0, 2, 4, {0x23, 0x25, 0x10, 0x00}));
    EXPECT_EQ(7, port.GetNumberOfRequestFields());
    EXPECT_EQ(18, port.GetNumberOfResponseFields());
    EXPECT_STREQ("Port Status", port.GetResponseName());
    EXPECT_EQ(1, port.GetHasResponse());
    EXPECT_EQ((std::vector<Field>{{HubPortConnection, 64, 1, 1},
                                  {HubPortEnable, 65, 1, 1},
                                  {HubPortSuspend, 66, 1, 0},
                                  {HubPortOverCurrent, 67, 1, 0},
                                  {HubPortReset, 68, 1, 0},
                                  {HubPortStatusReserved, 69, 3, 1},
                                  {HubPortPower, 72, 1, 1},
                                  {HubPortLowSpeed, 73, 1, 0},
                                  {HubPortHighSpeed, 74, 1, 1},
                                  {HubPortTest, 75, 1, 0},
                                  {HubPortIndicator, 76, 1, 0},
                                  {HubPortStatusHighReserved, 77, 3, 1},
                                  {HubPortConnectionChange, 80, 1, 0},
                                  {HubPortEnableChange, 81, 1, 0},
                                  {HubPortSuspendChange, 82, 1, 0},
                                  {HubPortOverCurrentChange, 83, 1, 0},
                                  {HubPortResetChange, 84, 1, 1},
                                  {HubPortChangeReserved, 85, 11, 0}}),
              Fields(port, ResponseSide));
    EXPECT_EQ("Present", Brief(port, 1, ResponseSide));
    EXPECT_EQ("High speed attached", Brief(port, 9, ResponseSide));
    EXPECT_EQ("Changed", Brief(port, 17, ResponseSide));

    const CHubClassPacket hub = DecodeHub(ClassRequest(kFromHub, 0x00, 0, 0, 4, {0x02, 0x00, 0x03, 0x80}));
    EXPECT_EQ((std::vector<Field>{{HubLocalPower, 64, 1, 0},
                                  {HubOverCurrent, 65, 1, 1},
                                  {HubStatusReserved, 66, 14, 0},
                                  {HubLocalPowerChange, 80, 1, 1},
                                  {HubOverCurrentChange, 81, 1, 1},
                                  {HubChangeReserved, 82, 14, 0x2000}}),
              Fields(hub, ResponseSide));
    EXPECT_STREQ("Hub Status", hub.GetResponseName());
    EXPECT_EQ("Exists", Brief(hub, 2, ResponseSide));

    // Asked of an interface: data follows, so a response, but nothing to
    // read and no name.
    const CHubClassPacket other = DecodeHub(ClassRequest(0xA1, 0x00, 0, 0, 2, {0x01, 0x00}));
    EXPECT_EQ(0, other.GetNumberOfResponseFields());
    EXPECT_EQ(1, other.GetHasResponse());
    EXPECT_STREQ("", other.GetResponseName());

    // Without the data: the SETUP fields only; neither the name nor the
    // flag is written.
    const CHubClassPacket asked = DecodeHub(ClassRequest(kFromPort, 0x00, 0, 2, 4));
    EXPECT_EQ(7, asked.GetNumberOfFields());
    EXPECT_STREQ("Get Status", asked.GetRequestName());
    EXPECT_STREQ("", asked.GetResponseName());
    EXPECT_EQ(0, asked.GetHasResponse());
}

TEST(HubRequest, TtBufferAddressAndState)
{
    // Endpoint 4 of device 0x45, bulk, IN, through the translator of port 2.
    const WORD address = 0x04 | (0x45 << 4) | (2 << 11) | (1 << 15);
    const CHubClassPacket clear = DecodeHub(ClassRequest(kToPort, 0x08, address, 2, 0));
    const std::vector<Field> request = Fields(clear, RequestSide);
    EXPECT_EQ((std::vector<Field>{{HubTtEndpoint, 16, 4, 4},
                                  {HubTtDeviceAddress, 20, 7, 0x45},
                                  {HubTtEndpointType, 27, 2, 2},
                                  {HubTtReserved, 29, 2, 0},
                                  {HubTtDirection, 31, 1, 1},
                                  {HubIndex, 32, 16, 2},
                                  {HubLength, 48, 16, 0}}),
              std::vector<Field>(request.begin() + 4, request.end()));
    EXPECT_EQ(11, clear.GetNumberOfRequestFields());
    EXPECT_EQ("In", Brief(clear, 9, RequestSide));

    const CHubClassPacket state = DecodeHub(ClassRequest(kFromPort, 0x0A, 0, 1, 6, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ((std::vector<Field>{{HubTtReturnFlag, 64, 32, 0x04030201}, {HubTtState, 96, 16, 0x0605}}),
              Fields(state, ResponseSide));
    EXPECT_STREQ("TT State", state.GetResponseName());
    // The state takes at most 255 bits.
    const CHubClassPacket big = DecodeHub(ClassRequest(kFromPort, 0x0A, 0, 1, 64, Bytes(64, 0xEE)));
    EXPECT_EQ(255u, big.GetFieldLength(2, ResponseSide));
    EXPECT_EQ(2, big.GetNumberOfResponseFields());
}

TEST(HubRequest, HubDescriptorOfFourAndSevenPorts)
{
    // Four ports, individual power switching, port 2 not removable, every
    // port's power mask set.
    const CHubClassPacket four = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(4, 0x00A9, 0x2, 0xF)));
    EXPECT_EQ(7, four.GetNumberOfRequestFields());
    EXPECT_EQ(23, four.GetNumberOfResponseFields());
    EXPECT_STREQ("Get Descriptor", four.GetRequestName());
    EXPECT_STREQ("Descriptor", four.GetResponseName());
    EXPECT_EQ((std::vector<std::string>{"DescLen",
                                        "DescriptorType",
                                        "NBRPorts",
                                        "HubCharactristics-Logical pwr",
                                        "HubCharactristics-Compound device",
                                        "HubCharactristics-Over current protection mode",
                                        "HubCharactristics-TT Think time",
                                        "HubCharactristics-Port indicator soppurt",
                                        "HubCharactristics-Reserved",
                                        "Pwr On 2 Pwr Good",
                                        "Hub Conter Current",
                                        "Device Removable-Reserved",
                                        "Device Removable-Port1",
                                        "Device Removable-Port2",
                                        "Device Removable-Port3",
                                        "Device Removable-Port4",
                                        "Device Removable-Reserved",
                                        "Port Pwr Ctrl Mask-Reserved",
                                        "Port Pwr Ctrl Mask-Port1",
                                        "Port Pwr Ctrl Mask-Port2",
                                        "Port Pwr Ctrl Mask-Port3",
                                        "Port Pwr Ctrl Mask-Port4",
                                        "Port Pwr Ctrl Mask-Reserved"}),
              Names(four, ResponseSide));
    const std::vector<Field> fields = Fields(four, ResponseSide);
    EXPECT_EQ((Field{HubPortCount, 80, 8, 4}), fields[2]);
    EXPECT_EQ((Field{HubPowerSwitching, 88, 2, 1}), fields[3]);
    EXPECT_EQ((Field{HubOverCurrentMode, 91, 2, 1}), fields[5]);
    EXPECT_EQ((Field{HubTtThinkTime, 93, 2, 1}), fields[6]);
    EXPECT_EQ((Field{HubPortIndicators, 95, 1, 1}), fields[7]);
    EXPECT_EQ((Field{HubRemovableReserved, 120, 1, 0}), fields[11]);
    EXPECT_EQ((Field{HubRemovable, 122, 1, 1}), fields[13]);
    // Three pad bits after each bitmap's four ports.
    EXPECT_EQ((Field{HubRemovableReserved, 125, 3, 0}), fields[16]);
    EXPECT_EQ((Field{HubPowerMaskReserved, 128, 1, 0}), fields[17]);
    EXPECT_EQ((Field{HubPowerMaskReserved, 133, 3, 0}), fields[22]);
    EXPECT_EQ("Not Removable", Brief(four, 14, ResponseSide));
    EXPECT_EQ("Mask", Brief(four, 19, ResponseSide));
    EXPECT_EQ("Individual Power", Brief(four, 4, ResponseSide));
    EXPECT_EQ("TT Requires At Most 16 FS", Brief(four, 7, ResponseSide));
    // The per-port fields keep the abbreviation and description of their
    // id.
    EXPECT_STREQ("Device Removable-Ports", four.GetFieldAbbr(13, ResponseSide));

    // Seven ports fill the bytes: no pad.
    const CHubClassPacket seven = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(7, 0x0000)));
    EXPECT_EQ(27, seven.GetNumberOfResponseFields());
    const std::vector<std::string> names = Names(seven, ResponseSide);
    EXPECT_EQ("Device Removable-Port7", names[18]);
    EXPECT_EQ("Port Pwr Ctrl Mask-Reserved", names[19]);
    EXPECT_EQ("Port Pwr Ctrl Mask-Port7", names.back());

    // SET_DESCRIPTOR carries the same; to another recipient, nothing.
    EXPECT_EQ(23, DecodeHub(ClassRequest(kToHub, 0x07, 0x2900, 0, 9, HubDescriptor(4, 0))).GetNumberOfResponseFields());
    EXPECT_EQ(0, DecodeHub(ClassRequest(0xA1, 0x06, 0x2900, 0, 9, HubDescriptor(4, 0))).GetNumberOfResponseFields());
}

TEST(HubRequest, PerPortRecordsAreSharedBetweenPackets)
{
    const CHubClassPacket four = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(4, 0)));
    const CHubClassPacket again = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(4, 0x00FF, 0xF)));
    for (BYTE k = 1; k <= 23; ++k)
        EXPECT_EQ(four.GetFieldExtraAttr(k, ResponseSide), again.GetFieldExtraAttr(k, ResponseSide)) << int(k);
    // Each port's field, though of one id, start and length pattern, has
    // a record of its own.
    EXPECT_NE(four.GetFieldExtraAttr(13, ResponseSide), four.GetFieldExtraAttr(14, ResponseSide));
    // Seven ports put the ports where four do: the same records.
    const CHubClassPacket seven = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(7, 0)));
    EXPECT_EQ(four.GetFieldExtraAttr(13, ResponseSide), seven.GetFieldExtraAttr(13, ResponseSide));
    EXPECT_EQ(four.GetFieldExtraAttr(19, ResponseSide), seven.GetFieldExtraAttr(21, ResponseSide));
    // Nine take two bytes per bitmap: the mask's port 1 lies elsewhere,
    // another record of the same name.
    const CHubClassPacket nine = DecodeHub(ClassRequest(kFromHub, 0x06, 0x2900, 0, 11, HubDescriptor(9, 0)));
    const SSpecFieldAttr* ninePort1 = nine.GetFieldExtraAttr(24, ResponseSide);
    EXPECT_STREQ("Port Pwr Ctrl Mask-Port1", ninePort1->m_strName);
    EXPECT_NE(four.GetFieldExtraAttr(19, ResponseSide), ninePort1);
    EXPECT_EQ(137u, ninePort1->m_dwStartBit);
}

TEST(HubRequest, DecodingStopsWhereTheDataEnds)
{
    struct Case
    {
        Bytes bytes;
        int requestFields;
        int responseFields;
        const char* name;  // the request name written
    };
    const Case cases[] = {
        {{}, 0, 0, ""},
        // bRequest is not read, or read without data after it: no name.
        {{kFromPort}, 3, 0, ""},
        {{kFromPort, 0x00}, 4, 0, ""},
        {{kFromPort, 0x00, 0x00}, 5, 0, "Get Status"},
        // Two bytes of port status: its first word.
        {ClassRequest(kFromPort, 0x00, 0, 1, 4, {0x01, 0x01}), 7, 12, "Get Status"},
        // A descriptor ending in the first bitmap.
        {ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, {9, 0x29, 4, 0, 0, 50, 100, 0x00}), 7, 17, "Get Descriptor"},
        // Its head only, and a port count past what follows.
        {ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, {9, 0x29, 200, 0, 0, 50, 100}), 7, 11, "Get Descriptor"},
    };
    for (const Case& c : cases) {
        const CHubClassPacket packet = DecodeHub(c.bytes);
        EXPECT_EQ(c.requestFields, packet.GetNumberOfRequestFields()) << c.bytes.size();
        EXPECT_EQ(c.responseFields, packet.GetNumberOfResponseFields()) << c.bytes.size();
        EXPECT_STREQ(c.name, packet.GetRequestName()) << c.bytes.size();
        // No empty field: the last one read took the last bits.
        if (packet.GetNumberOfFields() > 0) {
            EXPECT_EQ(8u * c.bytes.size(), packet.GetPacketLength());
        }
    }
    // A field the data ends in takes what remains.
    const CHubClassPacket cut = DecodeHub({kFromPort, 0x00, 0x34, 0x12, 0x01});
    EXPECT_EQ((Field{HubIndex, 32, 8, 1}), Fields(cut, RequestSide).back());
}

TEST(HubRequest, DescriptorsOfMorePortsThanAPacketHoldsFieldsFor)
{
    struct Case
    {
        int ports;
        int namedPerBitmap;
        DWORD lastBits;  // of each bitmap's last field
    };
    const Case cases[] = {
        // The most that fit one field per port: 18 + 2 x (1 + 116 + 1) = 254.
        {116, 116, 3},
        // One more: each bitmap has half of the 236 fields left, and its
        // last field takes the ports left and the pad.
        {117, 116, 3},
        {127, 116, 11},
        {255, 116, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ports << " ports");
        const Bytes descriptor = HubDescriptor(c.ports, 0);
        const CHubClassPacket packet = DecodeHub(
            ClassRequest(kFromHub, 0x06, 0x2900, 0, static_cast<WORD>(descriptor.size()), descriptor));
        EXPECT_LE(packet.GetNumberOfFields(), CAdvAnlzPacket::MaxFields);
        // Every bit of the descriptor is in a field.
        EXPECT_EQ(8u * (8 + descriptor.size()), packet.GetPacketLength());
        const std::vector<std::string> names = Names(packet, ResponseSide);
        const std::vector<Field> fields = Fields(packet, ResponseSide);
        const size_t bitmap = static_cast<size_t>(c.namedPerBitmap) + 2;
        ASSERT_EQ(11 + 2 * bitmap, fields.size());
        for (size_t first : {size_t{11}, 11 + bitmap}) {
            const std::string prefix = first == 11 ? "Device Removable-" : "Port Pwr Ctrl Mask-";
            EXPECT_EQ(prefix + "Port" + std::to_string(c.namedPerBitmap), names[first + bitmap - 2]);
            EXPECT_EQ(c.lastBits, fields[first + bitmap - 1].length);
        }
        if (c.ports > 116) {
            EXPECT_EQ("Device Removable-Ports", names[11 + bitmap - 1]);
        }
    }
}

TEST(HubRequest, DecodingAgainKeepsTheNamesItDoesNotWrite)
{
    CHubClassPacket packet(Bits(ClassRequest(kFromPort, 0x00, 0, 1, 4, {1, 0, 0, 0})));
    ASSERT_STREQ("Port Status", packet.GetResponseName());
    // SET_FEATURE writes the flag but no response name.
    EXPECT_EQ(1, packet.RestructBy(Bits(ClassRequest(kToPort, 0x03, 4, 1, 0))));
    EXPECT_STREQ("Set Feature", packet.GetRequestName());
    EXPECT_STREQ("Port Status", packet.GetResponseName());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ(7, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // GET_STATUS without data writes neither: a GET_DESCRIPTOR's stay.
    packet.RestructBy(Bits(ClassRequest(kFromHub, 0x06, 0x2900, 0, 9, HubDescriptor(4, 0))));
    packet.RestructBy(Bits(ClassRequest(kFromPort, 0x00, 0, 1, 4)));
    EXPECT_STREQ("Get Status", packet.GetRequestName());
    EXPECT_STREQ("Descriptor", packet.GetResponseName());
    EXPECT_EQ(1, packet.GetHasResponse());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
}

TEST(HubRequest, SpecAnswersForItsBlockOfIds)
{
    CHubClassSpec& spec = *CHubClassSpec::GetInstance();
    ASSERT_EQ(57, spec.GetNumberOfLayerFields());
    for (int i = 0; i < 57; ++i) {
        const WORD id = spec.GetLayerFieldId(i);
        EXPECT_EQ(HubFirstField + i, id);
        const SSpecFieldAttr* attr = spec.GetDefaultFieldAttr(id);
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(attr->m_strName, spec.GetLayerFieldName(id));
        EXPECT_EQ(attr->m_strName, attr->m_strAbbr) << id;
        EXPECT_EQ(attr->m_dwLength, attr->m_dwMinLength) << id;
        EXPECT_EQ(attr->m_dwLength, attr->m_dwMaxLength) << id;
    }
    EXPECT_EQ(0, spec.GetLayerFieldId(57));
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(HubLastField + 1));
    EXPECT_EQ(65u, spec.GetDefaultFieldAttr(HubOverCurrent)->m_dwStartBit);
    EXPECT_EQ(8u, spec.GetDefaultFieldAttr(HubPortPower)->m_dwStartBit);
    EXPECT_EQ(0, spec.GetSuggestedPacket(1, *std::make_unique<CHubClassPacket>()));
}

} // namespace
