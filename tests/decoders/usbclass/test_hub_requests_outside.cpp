// Outside checks of the hub request decoder. Hub class requests go to a
// device whose descriptors say it is a hub, in a usbmon capture that tshark
// reads: its usbhub dissector names each request and gives bmRequestType,
// wValue, wIndex, wLength, the hub and port feature selectors, the port and
// port selector, the transaction translator's buffer address and port, the
// descriptor type and the port status and change bits, which must be what
// our packet holds. What usbhub does not decode (the hub status words, the
// hub descriptor and its characteristics, the request codes it has no name
// for) is checked against the kernel's own header of hubs. Without tshark
// the first check is skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/HubClassSpec.h"

#include <linux/usb/ch11.h>
#include <linux/usb/ch9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <endian.h>
#include <map>
#include <set>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::PdmlShow;
using testsupport::PdmlShowName;

// The tests in this file decode through this one call, so they share the same response flag; a
// packet built with another flag could hold other response fields.
CHubClassPacket HubRequestsOutsideDecodeHub(const Bytes& bytes)
{
    return DecodeAs<CHubClassPacket>(bytes, ResponseFlag::SetWithFields);
}

// Upper-case letters and digits only: tshark's "C_PORT_SUSPEND" is our
// "C_Port suspend".
std::string Key(const std::string& text)
{
    std::string out;
    // Both sides of a name comparison must pass through here: "C_PORT_SUSPEND" and "C_Port
    // suspend" both become "CPORTSUSPEND". The cast to unsigned char is needed because toupper is
    // undefined for a negative char.
    for (char c : Letters(text))
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The status and change bits usbhub shows, by the label of their line
// (".... ...1 = PORT_CONNECTION: True" is PORT_CONNECTION, 1).
std::map<std::string, ULONGLONG> StatusBits(const PdmlPacket& packet)
{
    std::map<std::string, ULONGLONG> bits;
    for (const auto& [name, fields] : packet) {
        // A search with rfind from position 0 can match only at the start, so this is a prefix
        // test. Fields of other names, such as those of the SETUP packet, are left out.
        if (name.rfind("usbhub.status.port.", 0) != 0 && name.rfind("usbhub.change.port.", 0) != 0)
            continue;
        for (const testsupport::PdmlField& field : fields) {
            // The label lies between the first " = " and the last colon. In ".... ...1 =
            // PORT_CONNECTION: True" the " = " is at 9 and the colon at 27, so the label starts at
            // 12 and is 27 - 9 - 3 = 15 characters long.
            const size_t equals = field.showName.find(" = ");
            const size_t colon = field.showName.rfind(':');
            // A line without both marks in this order is skipped, so a heading over the bits adds
            // no entry. The shown value must start with a decimal number, since stoul throws
            // otherwise, and a label met twice keeps its later value.
            if (equals != std::string::npos && colon != std::string::npos && colon > equals)
                bits[field.showName.substr(equals + 3, colon - equals - 3)] = std::stoul(field.show);
        }
    }
    return bits;
}

// The bit labels of usbhub and our fields of them.
const std::pair<const char*, WORD> kPortBits[] = {
    {"PORT_CONNECTION", HubPortConnection},     {"PORT_ENABLE", HubPortEnable},
    {"PORT_SUSPEND", HubPortSuspend},           {"PORT_OVER_CURRENT", HubPortOverCurrent},
    {"PORT_RESET", HubPortReset},               {"PORT_POWER", HubPortPower},
    {"PORT_LOW_SPEED", HubPortLowSpeed},        {"PORT_HIGH_SPEED", HubPortHighSpeed},
    {"PORT_TEST", HubPortTest},                 {"PORT_INDICATOR", HubPortIndicator},
    {"C_PORT_CONNECTION", HubPortConnectionChange}, {"C_PORT_ENABLE", HubPortEnableChange},
    {"C_PORT_SUSPEND", HubPortSuspendChange},   {"C_PORT_OVER_CURRENT", HubPortOverCurrentChange},
    {"C_PORT_RESET", HubPortResetChange},
};

// One control request to send. The length is not stored, because the test takes wLength from the
// size of the data; a row therefore cannot ask for more bytes than it returns.
struct HubRequestsOutsideSent
{
    BYTE requestType;
    BYTE code;
    WORD value;
    WORD index;
    // What the device returns in the data stage. It is empty for the requests that send nothing
    // back, which makes their wLength 0.
    Bytes data;
};

// A four-port hub's descriptor: individual power switching and
// over-current, port 3 not removable.
const Bytes kHubDescriptor = {9, 0x29, 4, 0x09, 0x00, 50, 100, 0x08, 0xFF};

// In the request type, 0x23 is a class request to a port and 0x20 one to the hub itself; 0xA3 and
// 0xA0 are the same two with the direction bit set for IN. The two port status rows complement
// each other: words 0x0503 and 0x0010 in one, 0x1A1C and 0x000F in the other, so each of the
// fifteen known bits is 1 in one row and 0 in the other.
const HubRequestsOutsideSent kHubRequestsOutsideSent[] = {
    {0x23, USB_REQ_SET_FEATURE, USB_PORT_FEAT_RESET, 2, {}},
    {0x23, USB_REQ_SET_FEATURE, USB_PORT_FEAT_POWER, 3, {}},
    // A port selector in the high byte of wIndex.
    {0x23, USB_REQ_SET_FEATURE, USB_PORT_FEAT_INDICATOR, 0x0203, {}},
    {0x23, USB_REQ_SET_FEATURE, USB_PORT_FEAT_TEST, 0x0401, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_C_SUSPEND, 1, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_C_CONNECTION, 4, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_C_ENABLE, 2, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_C_OVER_CURRENT, 2, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_C_RESET, 2, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_ENABLE, 3, {}},
    {0x23, USB_REQ_CLEAR_FEATURE, USB_PORT_FEAT_SUSPEND, 3, {}},
    {0x20, USB_REQ_CLEAR_FEATURE, C_HUB_LOCAL_POWER, 0, {}},
    {0x20, USB_REQ_CLEAR_FEATURE, C_HUB_OVER_CURRENT, 0, {}},
    {0xA3, USB_REQ_GET_STATUS, 0, 2, {0x03, 0x05, 0x10, 0x00}},
    {0xA3, USB_REQ_GET_STATUS, 0, 1, {0x1C, 0x1A, 0x0F, 0x00}},
    {0xA0, USB_REQ_GET_STATUS, 0, 0, {0x01, 0x00, 0x02, 0x00}},
    {0xA0, USB_REQ_GET_DESCRIPTOR, USB_DT_HUB << 8, 0, kHubDescriptor},
    // Endpoint 4 of device 0x45, bulk, IN; endpoint 15 of device 0x7F,
    // control, OUT.
    {0x23, HUB_CLEAR_TT_BUFFER, 0x04 | (0x45 << 4) | (2 << 11) | (1 << 15), 2, {}},
    {0x23, HUB_CLEAR_TT_BUFFER, 0x0F | (0x7F << 4), 1, {}},
    {0x23, HUB_RESET_TT, 0, 1, {}},
    {0x23, HUB_STOP_TT, 0, 1, {}},
    {0xA3, HUB_GET_TT_STATE, 0, 1, {1, 2, 3, 4, 5, 6}},
};

// Only the test built on this fixture depends on tshark. The HubKernelHeader tests use plain TEST
// and so run without it.
class HubRequestOutside : public TsharkCheck
{
};

// Works in two passes: the first writes the whole table into one capture, which tshark then reads
// once, and the second compares request by request. Row i of the table, setups[i] and frames[i]
// belong together, so the three must stay in the same order.
TEST_F(HubRequestOutside, TsharkReadsEveryRequestAsWeDo)
{
    using namespace testsupport;
    // The enumeration and the transfers must use the same address, for that is how tshark ties a
    // request to the descriptors that declare a hub.
    constexpr BYTE kDevice = 3;
    // The enumeration has to be written before the first request. The dissector for a class
    // request is picked from descriptors seen earlier in the capture, and without them usbhub
    // would not be called.
    UsbmonPcapWriter writer;
    // A high-speed hub with one transaction translator: the hub class on
    // the device and on its interface, and the status change endpoint.
    writer.Enumerate(kDevice, DeviceDescriptor(0x1D6B, 0x0002, USB_CLASS_HUB, 0, 1),
                     ConfigurationDescriptor(1, {{0, 0, USB_CLASS_HUB, 0, 0, {{0x81, 3, 1, 12}}, {}}}));
    // The frame number of each request's submission, counted from 1 as tshark does. The completion
    // is the frame after it.
    std::vector<int> frames;
    std::vector<Bytes> setups;
    for (const HubRequestsOutsideSent& s : kHubRequestsOutsideSent) {
        // ClassSetup takes the length before the index and the request type last, which is not the
        // order of the bytes on the wire. Swapped arguments would still compile, as they are all
        // integers.
        setups.push_back(ClassSetup(s.code, s.value, static_cast<WORD>(s.data.size()), s.index, s.requestType));
        // Reads the SETUP bytes back from the vector, so the push above must come first. The
        // capture and our decoder thus get the same bytes.
        frames.push_back(writer.ControlTransfer(kDevice, UsbBytes(setups.back().begin(), setups.back().end()),
                                                UsbBytes(s.data.begin(), s.data.end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "hub.pcap");
    // Packets are looked up by frame number below, so one missing or extra packet would pair
    // requests with the wrong frames or index past the end. The assertion stops the test before
    // that.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(kHubRequestsOutsideSent); ++i) {
        const HubRequestsOutsideSent& s = kHubRequestsOutsideSent[i];
        // The casts to int are needed because a BYTE would be printed as a character. The request
        // code is printed in decimal, since std::hex applies only to what follows it.
        SCOPED_TRACE(testing::Message() << "request " << int(s.code) << " type 0x" << std::hex << int(s.requestType)
                                        << " value 0x" << s.value);
        // Frame numbers start at 1 and the vector at 0: a submission in frame 9 is packets[8], and
        // its completion, frame 10, is packets[9].
        const PdmlPacket& submitted = packets[static_cast<size_t>(frames[i] - 1)];
        const PdmlPacket& completed = packets[static_cast<size_t>(frames[i])];
        // Our decoder takes the SETUP bytes and the returned data as one request, while the
        // capture spreads them over two frames. That is why request fields are compared with the
        // submission and status bits with the completion.
        const CHubClassPacket packet = HubRequestsOutsideDecodeHub(Request(setups[i], s.data));

        // The request by name; usbhub has none for some codes.
        const std::string code = PdmlShowName(submitted, "usbhub.setup.bRequest");
        // A failed assertion leaves the whole test, so the requests after this one are not
        // compared either.
        ASSERT_FALSE(code.empty()) << "usbhub did not dissect the request";
        // Position 4 on the request side is the request code, and position 5, used below, is the
        // feature selector in wValue. A field inserted before them would shift both.
        const std::string ours = Brief(packet, 4, RequestSide);
        // Where usbhub has no name, ours must be one of a closed list. A code outside it that
        // usbhub calls "Unknown", for example one we name STOP_TT, fails here and does not pass
        // unnoticed.
        if (ShownName(code) == "Unknown")
            EXPECT_TRUE(ours == "RESERVED_FOR_GET_STATE" || ours == "RESERVED_FOR_FEATURE" || ours == "RESET_TT" ||
                        ours == "UNKNOWN")
                << ours;
        else
            EXPECT_EQ(ShownName(code), ours);

        // The SETUP fields, as we split them put together again.
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.direction"), nullptr, 0),
                  FieldValue(packet, HubDirection));
        // Base 0 lets stoi take the value in decimal or with a 0x prefix, whichever form tshark
        // prints.
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.type"), nullptr, 0), FieldValue(packet, HubType));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.recipient"), nullptr, 0),
                  FieldValue(packet, HubRecipient));
        // SetupWord takes a bit offset: bmRequestType and bRequest fill bits 0 to 15, so wValue
        // starts at 16 and wIndex at 32. Some requests split these words into several of our
        // fields, so they cannot be read as one field here; wLength can.
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhub.setup.wValue"), nullptr, 0), SetupWord(packet, 16));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhub.setup.wIndex"), nullptr, 0), SetupWord(packet, 32));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbhub.setup.wLength"), nullptr, 0), FieldValue(packet, HubLength));
        // Compares our fields with the bytes sent, not with tshark. It also covers bits that
        // usbhub does not show, such as reserved ones.
        EXPECT_EQ(setups[i], SideBytes(packet, RequestSide));

        // Feature selectors: a port's by name (our wValue names port
        // features), a hub's by number.
        const std::string portFeature = PdmlShowName(submitted, "usbhub.setup.PortFeatureSelector");
        // An empty string means that usbhub does not show this field for the request. The same
        // test guards the optional fields below, since stoul would throw on empty text.
        if (!portFeature.empty()) {
            EXPECT_EQ(Key(ShownName(portFeature)), Key(Brief(packet, 5, RequestSide)));
        }
        const std::string hubFeature = PdmlShow(submitted, "usbhub.setup.HubFeatureSelector");
        if (!hubFeature.empty()) {
            // Compared by number because a hub feature shares its number with a port feature:
            // C_HUB_LOCAL_POWER is 0, which our names for wValue call "Port connection".
            EXPECT_EQ(std::stoul(hubFeature), FieldValue(packet, HubValue));
        }

        // The port, and the selector in wIndex's high byte: our own fields
        // where we split wIndex.
        const bool split = packet.GetFieldIndex(HubPort) != 0;
        const std::string port = PdmlShow(submitted, "usbhub.setup.Port");
        if (!port.empty()) {
            // For wIndex 0x0203 the port is the low byte, 3, and the selector checked below is the
            // high byte, 2. An unsplit wIndex is masked and shifted to give the same two numbers.
            EXPECT_EQ(std::stoul(port), split ? FieldValue(packet, HubPort) : FieldValue(packet, HubIndex) & 0xFF);
        }
        const std::string selector = PdmlShow(submitted, "usbhub.setup.PortSelector");
        if (!selector.empty()) {
            EXPECT_EQ(std::stoul(selector), split ? FieldValue(packet, HubSelector) : FieldValue(packet, HubIndex) >> 8);
        }

        // The translator's buffer: usbhub 4.0 shows the endpoint and address
        // fields as the low and high byte of wValue; our five fields give
        // those bytes, and the port is wIndex.
        const std::string endpoint = PdmlShow(submitted, "usbhub.setup.EP_Num");
        if (!endpoint.empty()) {
            // The shift binds tighter than the bitwise or. The first such request has wValue
            // 0x9454: usbhub's bytes 0x54 and 0x94 give 0x54 | 0x9400, and our fields give 4 |
            // 0x450 | 0x1000 | 0 | 0x8000, the same word. The shifts 0, 4, 11, 13 and 15 place our
            // fields side by side over its 16 bits.
            EXPECT_EQ(std::stoul(endpoint) | std::stoul(PdmlShow(submitted, "usbhub.setup.Dev_Addr")) << 8,
                      FieldValue(packet, HubTtEndpoint) | FieldValue(packet, HubTtDeviceAddress) << 4 |
                          FieldValue(packet, HubTtEndpointType) << 11 | FieldValue(packet, HubTtReserved) << 13 |
                          FieldValue(packet, HubTtDirection) << 15);
            // The device address crosses usbhub's byte boundary, so the sum above could hide a
            // wrong split. These two lines check the fields against the value sent: 0x9454 gives
            // endpoint 4 and address 0x45.
            EXPECT_EQ(s.value & 0x0F, FieldValue(packet, HubTtEndpoint));
            EXPECT_EQ((s.value >> 4) & 0x7F, FieldValue(packet, HubTtDeviceAddress));
        }
        const std::string ttPort = PdmlShow(submitted, "usbhub.setup.TT_Port");
        if (!ttPort.empty()) {
            EXPECT_EQ(std::stoul(ttPort), FieldValue(packet, HubIndex));
        }

        const std::string descriptorType = PdmlShow(submitted, "usbhub.setup.DescriptorType");
        if (!descriptorType.empty()) {
            // The descriptor type is the high byte of wValue: 0x2900 gives 0x29. It is checked in
            // the raw word and again in our own field.
            EXPECT_EQ(std::stoul(descriptorType), SetupWord(packet, 16) >> 8);
            EXPECT_EQ(std::stoul(descriptorType), FieldValue(packet, HubDescType));
        }

        // A port's status and change bits, in the completion.
        const std::map<std::string, ULONGLONG> bits = StatusBits(completed);
        // The mask keeps the recipient bits: 0xA3 gives 3, a port, while 0xA0 gives 0, the hub.
        // The hub's own status words are therefore left to HubStatusAndChangeBits.
        if (s.code == USB_REQ_GET_STATUS && (s.requestType & 0x1F) == USB_RECIP_OTHER) {
            // The ten status and five change bits must be all that usbhub shows. A missing label
            // would make at() below throw, and an additional one would otherwise go unnoticed.
            ASSERT_EQ(std::size(kPortBits), bits.size()) << "usbhub shows other status bits than we know";
            for (const auto& [label, field] : kPortBits)
                EXPECT_EQ(bits.at(label), FieldValue(packet, field)) << label;
        }
    }
}

// --- against the kernel's header --------------------------------------------------------

TEST(HubKernelHeader, RequestConstantsNameTheirRows)
{
    // Codes come from the kernel's header and names from our decoder, so a row moved in our table
    // shows up here.
    const std::pair<int, const char*> requests[] = {
        {USB_REQ_GET_STATUS, "GET_STATUS"},         {USB_REQ_CLEAR_FEATURE, "CLEAR_FEATURE"},
        {USB_REQ_SET_FEATURE, "SET_FEATURE"},       {USB_REQ_GET_DESCRIPTOR, "GET_DESCRIPTOR"},
        {USB_REQ_SET_DESCRIPTOR, "SET_DESCRIPTOR"}, {HUB_CLEAR_TT_BUFFER, "CLEAR_TT_BUFFER"},
        {HUB_RESET_TT, "RESET_TT"},                 {HUB_GET_TT_STATE, "GET_TT_STATE"},
        {HUB_STOP_TT, "STOP_TT"},
        // The later hub requests are past our rows.
        {HUB_SET_DEPTH, "UNKNOWN"},                 {HUB_GET_PORT_ERR_COUNT, "UNKNOWN"},
    };
    // The requests are sent alike, as OUT to port 1 with no data, even those that normally read.
    // The name must follow from the code alone.
    for (const auto& [code, abbr] : requests)
        EXPECT_EQ(abbr, Brief(HubRequestsOutsideDecodeHub(ClassSetup(static_cast<BYTE>(code), 0, 0, 1, USB_RT_PORT)), 4, RequestSide))
            << code;
}

TEST(HubKernelHeader, PortFeatureSelectors)
{
    // These are the fourteen selectors that our wValue field names. They go out with SET_FEATURE
    // whether or not a host would set them, as only the name of the number is tested.
    const std::pair<int, const char*> features[] = {
        {USB_PORT_FEAT_CONNECTION, "Port connection"},        {USB_PORT_FEAT_ENABLE, "Port enable"},
        {USB_PORT_FEAT_SUSPEND, "Port suspend"},              {USB_PORT_FEAT_OVER_CURRENT, "Port over current"},
        {USB_PORT_FEAT_RESET, "Port reset"},                  {USB_PORT_FEAT_POWER, "Port power"},
        {USB_PORT_FEAT_LOWSPEED, "Port low speed"},           {USB_PORT_FEAT_C_CONNECTION, "C_Port connection"},
        {USB_PORT_FEAT_C_ENABLE, "C_Port enable"},            {USB_PORT_FEAT_C_SUSPEND, "C_Port suspend"},
        {USB_PORT_FEAT_C_OVER_CURRENT, "C_Port over current"}, {USB_PORT_FEAT_C_RESET, "C_Port reset"},
        {USB_PORT_FEAT_TEST, "Port test"},                    {USB_PORT_FEAT_INDICATOR, "Port indicator"},
    };
    for (const auto& [feature, abbr] : features)
        EXPECT_EQ(abbr, Brief(HubRequestsOutsideDecodeHub(ClassSetup(USB_REQ_SET_FEATURE, static_cast<WORD>(feature), 0, 1, USB_RT_PORT)),
                              5, RequestSide))
            << feature;
}

// A status request's data in the kernel's structures: the status word,
// then the change word.
Bytes PortStatusBytes(WORD status, WORD change)
{
    // htole16 puts the low byte first on a host of either byte order, as USB sends it: 0x0503
    // becomes 03 05.
    usb_port_status words{};
    words.wPortStatus = htole16(status);
    words.wPortChange = htole16(change);
    // Four bytes are copied and not the size of the structure, which can hold an extended port
    // status after the two words. The requests here ask for a wLength of 4.
    Bytes bytes(4);
    std::memcpy(bytes.data(), &words, bytes.size());
    return bytes;
}

Bytes HubStatusBytes(WORD status, WORD change)
{
    usb_hub_status words{};
    words.wHubStatus = htole16(status);
    words.wHubChange = htole16(change);
    // The hub's structure holds just the two words, so its size is the four bytes that the request
    // asks for.
    Bytes bytes(sizeof words);
    std::memcpy(bytes.data(), &words, sizeof words);
    return bytes;
}

// Sets one bit at a time and expects exactly one field to be 1. The words share bit values, for
// example 0x0001 is both the connection and its change, so reading them in the wrong order would
// set the wrong field.
TEST(HubKernelHeader, PortStatusAndChangeBits)
{
    const std::pair<WORD, WORD> status[] = {
        {USB_PORT_STAT_CONNECTION, HubPortConnection}, {USB_PORT_STAT_ENABLE, HubPortEnable},
        {USB_PORT_STAT_SUSPEND, HubPortSuspend},       {USB_PORT_STAT_OVERCURRENT, HubPortOverCurrent},
        {USB_PORT_STAT_RESET, HubPortReset},           {USB_PORT_STAT_POWER, HubPortPower},
        {USB_PORT_STAT_LOW_SPEED, HubPortLowSpeed},    {USB_PORT_STAT_HIGH_SPEED, HubPortHighSpeed},
        {USB_PORT_STAT_TEST, HubPortTest},             {USB_PORT_STAT_INDICATOR, HubPortIndicator},
    };
    const std::pair<WORD, WORD> change[] = {
        {USB_PORT_STAT_C_CONNECTION, HubPortConnectionChange}, {USB_PORT_STAT_C_ENABLE, HubPortEnableChange},
        {USB_PORT_STAT_C_SUSPEND, HubPortSuspendChange},       {USB_PORT_STAT_C_OVERCURRENT, HubPortOverCurrentChange},
        {USB_PORT_STAT_C_RESET, HubPortResetChange},
    };
    std::set<WORD> bitFields;
    for (const auto& [bit, field] : status)
        bitFields.insert(field);
    for (const auto& [bit, field] : change)
        bitFields.insert(field);
    // The second argument is the id of the field that must be 1, not a bit mask. The other known
    // bits and the three reserved fields must be 0, which also catches a field that is too wide or
    // shifted.
    const auto expectOnly = [&](const CHubClassPacket& packet, WORD set) {
        for (WORD field : bitFields)
            EXPECT_EQ(field == set ? 1u : 0u, FieldValue(packet, field)) << set << " " << field;
        for (WORD reserved : {HubPortStatusReserved, HubPortStatusHighReserved, HubPortChangeReserved})
            EXPECT_EQ(0u, FieldValue(packet, reserved)) << set;
    };
    // The request type selects the layout: IN to a port gives the port's words, while IN to the
    // hub, used in the next test, gives the hub's.
    for (const auto& [bit, field] : status)
        expectOnly(HubRequestsOutsideDecodeHub(Request(ClassSetup(USB_REQ_GET_STATUS, 0, 4, 1, USB_DIR_IN | USB_RT_PORT),
                                     PortStatusBytes(bit, 0))),
                   field);
    for (const auto& [bit, field] : change)
        expectOnly(HubRequestsOutsideDecodeHub(Request(ClassSetup(USB_REQ_GET_STATUS, 0, 4, 1, USB_DIR_IN | USB_RT_PORT),
                                     PortStatusBytes(0, bit))),
                   field);
    // The link power state bit of later hubs lies in the reserved bits.
    const CHubClassPacket l1 = HubRequestsOutsideDecodeHub(Request(ClassSetup(USB_REQ_GET_STATUS, 0, 4, 1, USB_DIR_IN | USB_RT_PORT),
                                                 PortStatusBytes(USB_PORT_STAT_L1, 0)));
    // The bit is 0x0020, number 5, and it reads as 1 because the lower reserved field starts right
    // there.
    EXPECT_EQ(1u, FieldValue(l1, HubPortStatusReserved));
}

TEST(HubKernelHeader, HubStatusAndChangeBits)
{
    struct Case
    {
        WORD status;
        WORD change;
        ULONGLONG fields[6];  // local power, over-current, reserved; their changes
    };
    // The last case sets all but the two known bits of each word: 0xFFFC shifted right by 2 is
    // 0x3FFF, the full 14-bit reserved field.
    const Case cases[] = {
        {HUB_STATUS_LOCAL_POWER, 0, {1, 0, 0, 0, 0, 0}},
        {HUB_STATUS_OVERCURRENT, 0, {0, 1, 0, 0, 0, 0}},
        {0, HUB_CHANGE_LOCAL_POWER, {0, 0, 0, 1, 0, 0}},
        {0, HUB_CHANGE_OVERCURRENT, {0, 0, 0, 0, 1, 0}},
        {0xFFFC, 0xFFFC, {0, 0, 0x3FFF, 0, 0, 0x3FFF}},
    };
    // This order is shared by the columns of the cases and by the packet's response fields, so a
    // change in one needs the same change in the others.
    const WORD ids[] = {HubLocalPower, HubOverCurrent, HubStatusReserved, HubLocalPowerChange, HubOverCurrentChange,
                        HubChangeReserved};
    for (const Case& c : cases) {
        const CHubClassPacket packet = HubRequestsOutsideDecodeHub(Request(ClassSetup(USB_REQ_GET_STATUS, 0, 4, 0, USB_DIR_IN | USB_RT_HUB),
                                                         HubStatusBytes(c.status, c.change)));
        // Compares the complete list, so an additional, missing or reordered response field fails
        // before values are looked up.
        ASSERT_EQ(std::vector<WORD>(std::begin(ids), std::end(ids)), Ids(packet, ResponseSide));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.fields[i], FieldValue(packet, ids[i])) << c.status << " " << c.change << " " << i;
    }
}

// The kernel's descriptor of a hub of the ports as it goes over the wire:
// the fixed part, then DeviceRemovable and PortPwrCtrlMask, each as many
// bytes as the ports and the reserved bit 0 take.
Bytes WireDescriptor(const usb_hub_descriptor& descriptor)
{
    // One bit per port plus bit 0, rounded up to bytes: 4 and 7 ports take 1 byte, 8 would take 2,
    // and 15 also take 2.
    const size_t bitmapBytes = (descriptor.bNbrPorts + 1 + 7) / 8;
    Bytes bytes(USB_DT_HUB_NONVAR_SIZE);
    std::memcpy(bytes.data(), &descriptor, USB_DT_HUB_NONVAR_SIZE);
    // In the structure both bitmaps are arrays of a fixed size, with room for more ports than
    // these hubs have. On the wire the second follows directly after the used bytes of the first,
    // so the structure cannot be copied whole.
    bytes.insert(bytes.end(), descriptor.u.hs.DeviceRemovable, descriptor.u.hs.DeviceRemovable + bitmapBytes);
    bytes.insert(bytes.end(), descriptor.u.hs.PortPwrCtrlMask, descriptor.u.hs.PortPwrCtrlMask + bitmapBytes);
    return bytes;
}

TEST(HubKernelHeader, HubDescriptorOfTheKernelsStructure)
{
    struct Case
    {
        int ports;
        WORD characteristics;
        const char* powerSwitching;
        const char* overCurrent;
        const char* thinkTime;
        // Eleven fixed fields, then for each bitmap bit 0, one field per port and one for any bits
        // left in the last byte. 4 ports give 11 + 2 * (1 + 4 + 1) = 23; 7 ports fill the byte, so
        // 11 + 2 * (1 + 7) = 27.
        int responseFields;
    };
    const Case cases[] = {
        {4, HUB_CHAR_INDV_PORT_LPSM | HUB_CHAR_INDV_PORT_OCPM | HUB_TTTT_8_BITS | HUB_CHAR_PORTIND, "Individual Power",
         "Individual Over Current Protection Mode", "TT Requires At Most 8 FS", 23},
        {7, HUB_CHAR_COMMON_LPSM | HUB_CHAR_COMMON_OCPM | HUB_CHAR_COMPOUND | HUB_TTTT_32_BITS, "General Power",
         "Over Current Protection Mode", "TT Requires At Most 32 FS", 27},
        {2, HUB_CHAR_NO_LPSM | HUB_CHAR_NO_OCPM | HUB_TTTT_16_BITS, "Reserved", "No Over Current Protection Mode",
         "TT Requires At Most 16 FS", 19},
        {15, HUB_CHAR_INDV_PORT_LPSM | HUB_CHAR_NO_OCPM | HUB_TTTT_24_BITS, "Individual Power",
         "No Over Current Protection Mode", "TT Requires At Most 24 FS", 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ports << " ports");
        usb_hub_descriptor descriptor{};
        descriptor.bDescriptorType = USB_DT_HUB;
        descriptor.bNbrPorts = static_cast<__u8>(c.ports);
        descriptor.wHubCharacteristics = htole16(c.characteristics);
        descriptor.bPwrOn2PwrGood = 50;
        descriptor.bHubContrCurrent = 100;
        // Odd ports are not removable; every port's power is masked but the
        // last.
        for (int port = 1; port <= c.ports; ++port) {
            // Port n is bit n of the bitmap, so port 9 is bit 1 of byte 1, and bit 0 of byte 0
            // stays clear. With 4 ports the removable bitmap becomes 0x0A and the power mask 0x0E.
            if (port % 2)
                descriptor.u.hs.DeviceRemovable[port / 8] |= static_cast<__u8>(1 << (port % 8));
            if (port != c.ports)
                descriptor.u.hs.PortPwrCtrlMask[port / 8] |= static_cast<__u8>(1 << (port % 8));
        }
        // Uses the same rounding as WireDescriptor, so it equals the size of the bytes sent: 7 + 2
        // = 9 for 4 ports, 7 + 4 = 11 for 15.
        descriptor.bDescLength = static_cast<__u8>(USB_DT_HUB_NONVAR_SIZE + 2 * ((c.ports + 1 + 7) / 8));
        const Bytes wire = WireDescriptor(descriptor);
        const CHubClassPacket packet = HubRequestsOutsideDecodeHub(
            Request(ClassSetup(USB_REQ_GET_DESCRIPTOR, USB_DT_HUB << 8, static_cast<WORD>(wire.size()), 0,
                               USB_DIR_IN | USB_RT_HUB),
                    wire));
        EXPECT_EQ(c.responseFields, packet.GetNumberOfResponseFields());
        EXPECT_EQ(descriptor.bDescLength, FieldValue(packet, HubDescLength));
        EXPECT_EQ(USB_DT_HUB, FieldValue(packet, HubDescType));
        EXPECT_EQ(static_cast<ULONGLONG>(c.ports), FieldValue(packet, HubPortCount));
        // Power switching is in the lowest two bits and needs no shift. The over-current mode
        // starts at bit 3 and the think time at bit 5, hence the shifts below: HUB_TTTT_24_BITS,
        // 0x40, gives 2.
        EXPECT_EQ(c.characteristics & HUB_CHAR_LPSM, FieldValue(packet, HubPowerSwitching));
        EXPECT_EQ((c.characteristics & HUB_CHAR_COMPOUND) ? 1u : 0u, FieldValue(packet, HubCompound));
        EXPECT_EQ((c.characteristics & HUB_CHAR_OCPM) >> 3, FieldValue(packet, HubOverCurrentMode));
        EXPECT_EQ((c.characteristics & HUB_CHAR_TTTT) >> 5, FieldValue(packet, HubTtThinkTime));
        EXPECT_EQ((c.characteristics & HUB_CHAR_PORTIND) ? 1u : 0u, FieldValue(packet, HubPortIndicators));
        EXPECT_EQ(descriptor.bPwrOn2PwrGood, FieldValue(packet, HubPowerOnToGood));
        EXPECT_EQ(descriptor.bHubContrCurrent, FieldValue(packet, HubControllerCurrent));
        // Positions on the response side count from 1: length, type and port count come first, so
        // the characteristics start at 4.
        EXPECT_EQ(c.powerSwitching, Brief(packet, 4, ResponseSide));
        EXPECT_EQ(c.overCurrent, Brief(packet, 6, ResponseSide));
        EXPECT_EQ(c.thinkTime, Brief(packet, 7, ResponseSide));

        // Each port's bits, under the port's own name.
        CByteArray removable;
        CByteArray masked;
        // With an array this call collects the positions of all fields with the id and returns
        // their number, which must be one per port.
        EXPECT_EQ(c.ports, packet.GetFieldIndex(HubRemovable, removable));
        EXPECT_EQ(c.ports, packet.GetFieldIndex(HubPowerMask, masked));
        for (int port = 1; port <= c.ports; ++port) {
            // The array starts at 0 and ports at 1. The entry is the field's position in the
            // packet, which reaches its name and data.
            const BYTE r = removable[port - 1];
            const BYTE m = masked[port - 1];
            EXPECT_EQ("Device Removable-Port" + std::to_string(port), std::string(packet.GetFieldName(r).c_str()));
            EXPECT_EQ("Port Pwr Ctrl Mask-Port" + std::to_string(port), std::string(packet.GetFieldName(m).c_str()));
            CAdvAnlzData bit;
            packet.GetFieldData(r, bit);
            // The expected bit is read from the structure filled above with the same byte and bit
            // rule, so neighbouring ports with different values expose a shift by one.
            EXPECT_EQ((descriptor.u.hs.DeviceRemovable[port / 8] >> (port % 8)) & 1u, bit.Cast64Bits()) << port;
            packet.GetFieldData(m, bit);
            EXPECT_EQ((descriptor.u.hs.PortPwrCtrlMask[port / 8] >> (port % 8)) & 1u, bit.Cast64Bits()) << port;
        }
    }
}

} // namespace
