// Outside checks of the class request decoder. Every request code is sent
// to a communication-class interface in a usbmon capture that tshark reads
// after the device's descriptors: its usbcom dissector names each request
// and gives bmRequestType, wValue, wIndex, wLength and the data stage, which
// must be what our packet holds. What usbcom does not split (line coding,
// the control line state and packet filter bits, the request constants) is
// checked against the kernel's own header of the class. Without tshark the
// first checks are skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include <linux/usb/cdc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::PdmlShow;
using testsupport::PdmlShowName;

struct Sent
{
    BYTE code;
    bool in;  // a device-to-host request
    WORD value;
    Bytes data;
};

// Line status: structure length 18, ringer bitmap, line state, two call
// states.
const Bytes kLineStatus = {18, 0, 0x01, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x80, 0x05, 0x01, 0x00, 0x80,
                           0x06, 0x00, 0x00, 0x00};

const Sent kSent[] = {
    {0x00, false, 0, {'A', 'T', 'Z', '\r'}},
    {0x01, true, 0, {'O', 'K', '\r', '\n'}},
    {0x02, false, 0x0001, {0x03, 0x00}},
    {0x03, true, 0x0002, {0x31, 0x00}},
    {0x04, false, 0x0001, {}},
    {0x10, false, 0x0001, {}},
    {0x11, false, 0x0002, {}},
    {0x12, false, 0xFFFF, {}},
    {0x13, false, 0x0007, {}},
    {0x14, false, 0x2040, {}},
    {0x15, false, 0x0003, {}},
    {0x20, false, 0, {0x00, 0xC2, 0x01, 0x00, 0x02, 0x02, 0x07}},
    {0x21, true, 0, {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08}},
    {0x22, false, 0x0003, {}},
    {0x23, false, 0x00FA, {}},
    {0x30, false, 0, {0x02, 0x01, 0x00, 0x80}},
    {0x31, true, 0, {0x01, 0x00, 0x00, 0x80}},
    {0x32, false, 0x0002, {}},
    {0x33, true, 0, {0x01, 0x00}},
    {0x34, false, 0x0003, {0x11, 0x22}},
    {0x35, true, 0, kLineStatus},
    {0x36, false, 0, {'5', '5', '5', '1', '2', '3', '4'}},
    {0x37, false, 0x0201, {0x10, 0x20, 0x30}},
    {0x38, true, 0x0102, {0x40, 0x50}},
    {0x39, false, 0x0301, {}},
    {0x3A, true, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
    {0x40, false, 0x0000, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01, 0x33, 0x33, 0x00, 0x00, 0x00, 0x01}},
    {0x41, false, 0x0001, {0x02, 0x00, 0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x42, true, 0x0001, {0x01, 0x00}},
    {0x43, false, 0x000E, {}},
    {0x44, true, 0x0001, {0x10, 0x27, 0x00, 0x00}},
    {0x50, false, 0x0003, {}},
    {0x51, true, 0x0002, {0x00, 0x01, 0x00, 0x00}},
    {0x52, false, 0, {0x01, 0x20, 0x00}},
    {0x53, true, 0x0001, {0xFF, 0x00, 0x00, 0x00}},
    // Codes without a row of their own.
    {0x45, false, 0x1234, {}},
    {0x4F, true, 0x0000, {0x00, 0x00}},
    {0xFF, false, 0xABCD, {0x99}},
};

// The communication-class interfaces of the device, which the requests go
// to in turn.
const BYTE kCommInterfaces[] = {0, 2, 4};

class ClassRequestOutside : public TsharkCheck
{
};

TEST_F(ClassRequestOutside, TsharkReadsEveryRequestAsWeDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 7;
    std::vector<UsbInterface> interfaces;
    for (BYTE number : kCommInterfaces) {
        // Abstract control model; a functional header descriptor after it.
        interfaces.push_back({number, 0, 0x02, 0x02, 0x01, {{static_cast<BYTE>(0x81 + number), 3, 16, 16}},
                              {5, 0x24, 0x00, 0x10, 0x01}});
        interfaces.push_back({static_cast<BYTE>(number + 1), 0, 0x0A, 0x00, 0x00,
                              {{static_cast<BYTE>(0x82 + number), 2, 512, 0}, {static_cast<BYTE>(0x02 + number), 2, 512, 0}},
                              {}});
    }
    UsbmonPcapWriter writer;
    writer.Enumerate(kDevice, DeviceDescriptor(0x1D6B, 0x0104, 0x02), ConfigurationDescriptor(1, interfaces));
    std::vector<int> frames;
    std::vector<Bytes> setups;
    for (size_t i = 0; i < std::size(kSent); ++i) {
        const Sent& s = kSent[i];
        const Bytes setup = ClassSetup(s.code, s.value, static_cast<WORD>(s.data.size()),
                                       kCommInterfaces[i % std::size(kCommInterfaces)], s.in ? 0xA1 : 0x21);
        setups.push_back(setup);
        frames.push_back(writer.ControlTransfer(kDevice, UsbBytes(setup.begin(), setup.end()),
                                                UsbBytes(s.data.begin(), s.data.end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "requests.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(kSent); ++i) {
        const Sent& s = kSent[i];
        SCOPED_TRACE(testing::Message() << "request 0x" << std::hex << int(s.code));
        const PdmlPacket& submitted = packets[static_cast<size_t>(frames[i] - 1)];
        const PdmlPacket& completed = packets[static_cast<size_t>(frames[i])];
        const CCommunicationClassPacket packet = Decode(setups[i], s.data);

        // The request by name; tshark has none for the reserved codes.
        const std::string code = PdmlShowName(submitted, "usbcom.control.request_code");
        ASSERT_FALSE(code.empty()) << "usbcom did not dissect the request";
        DWORD bytes = 0;
        const std::string ours = packet.GetFieldBriefPattern(4, RadixBCD, bytes, RequestSide).c_str();
        if (ShownName(code) == "Unknown")
            EXPECT_EQ("RESERVED", ours);
        else
            EXPECT_EQ(Letters(ShownName(code)), Letters(ours));

        // The SETUP fields.
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.direction"), nullptr, 0),
                  FieldValue(packet, CdcDirection));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.type"), nullptr, 0), FieldValue(packet, CdcType));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.recipient"), nullptr, 0),
                  FieldValue(packet, CdcRecipient));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbcom.control.value")), SetupWord(packet, 16));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbcom.control.index")), FieldValue(packet, CdcInterface));
        const WORD lengthField = Ids(packet, RequestSide).back();
        EXPECT_TRUE(lengthField == CdcLength || lengthField == CdcStructureSize);
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbcom.control.length")), FieldValue(packet, lengthField));
        EXPECT_EQ(setups[i], SideBytes(packet, RequestSide));

        // The data stage: tshark's payload, in the submission going out and
        // in the completion coming in; our response fields cover its
        // front.
        const std::string payload =
            PdmlShow(s.in ? completed : submitted, "usbcom.control.payload");
        if (s.data.empty()) {
            EXPECT_TRUE(payload.empty());
            continue;
        }
        ASSERT_FALSE(payload.empty()) << "usbcom shows no data stage";
        const Bytes shown = ShownBytes(payload);
        EXPECT_EQ(s.data, shown);
        const Bytes response = SideBytes(packet, ResponseSide);
        ASSERT_LE(response.size(), shown.size());
        EXPECT_TRUE(std::equal(response.begin(), response.end(), shown.begin()));
    }
}

// --- against the kernel's header --------------------------------------------------------

TEST(ClassRequestKernelHeader, LineCodingOfTheKernelsStructure)
{
    const std::pair<int, const char*> stopBits[] = {
        {USB_CDC_1_STOP_BITS, "1 Stop bit"}, {USB_CDC_1_5_STOP_BITS, "1.5 Stop bits"}, {USB_CDC_2_STOP_BITS, "2 Stop bits"}};
    const std::pair<int, const char*> parities[] = {{USB_CDC_NO_PARITY, "None"},
                                                    {USB_CDC_ODD_PARITY, "Odd"},
                                                    {USB_CDC_EVEN_PARITY, "Even"},
                                                    {USB_CDC_MARK_PARITY, "Mark"},
                                                    {USB_CDC_SPACE_PARITY, "Space"}};
    for (const auto& [stop, stopName] : stopBits) {
        for (const auto& [parity, parityName] : parities) {
            usb_cdc_line_coding coding{};
            coding.dwDTERate = htole32(115200);
            coding.bCharFormat = static_cast<__u8>(stop);
            coding.bParityType = static_cast<__u8>(parity);
            coding.bDataBits = 7;
            Bytes data(sizeof coding);
            std::memcpy(data.data(), &coding, sizeof coding);
            const CCommunicationClassPacket packet =
                Decode(ClassSetup(USB_CDC_REQ_SET_LINE_CODING, 0, sizeof coding), data);
            EXPECT_EQ(115200u, FieldValue(packet, CdcDteRate));
            EXPECT_EQ(static_cast<ULONGLONG>(stop), FieldValue(packet, CdcCharFormat));
            EXPECT_EQ(static_cast<ULONGLONG>(parity), FieldValue(packet, CdcParityType));
            EXPECT_EQ(7u, FieldValue(packet, CdcDataBits));
            DWORD bytes = 0;
            EXPECT_STREQ(stopName, packet.GetFieldBriefPattern(2, RadixBCD, bytes, ResponseSide));
            EXPECT_STREQ(parityName, packet.GetFieldBriefPattern(3, RadixBCD, bytes, ResponseSide));
            // The response fields cover the structure exactly.
            EXPECT_EQ(sizeof coding * 8,
                      packet.GetPacketLength() - packet.GetFieldExtraAttr(1, ResponseSide)->m_dwStartBit);
        }
    }
}

TEST(ClassRequestKernelHeader, StateBitsOfWValue)
{
    // Control line state: DTR and RTS.
    const std::pair<WORD, std::pair<ULONGLONG, ULONGLONG>> lines[] = {{0, {0, 0}},
                                                                      {USB_CDC_CTRL_DTR, {1, 0}},
                                                                      {USB_CDC_CTRL_RTS, {0, 1}},
                                                                      {USB_CDC_CTRL_DTR | USB_CDC_CTRL_RTS, {1, 1}}};
    for (const auto& [value, bits] : lines) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(USB_CDC_REQ_SET_CONTROL_LINE_STATE, value, 0));
        EXPECT_EQ(bits.first, FieldValue(packet, CdcPresentStatus)) << value;
        EXPECT_EQ(bits.second, FieldValue(packet, CdcCarrierActivity)) << value;
    }
    DWORD bytes = 0;
    const CCommunicationClassPacket dtr = Decode(ClassSetup(USB_CDC_REQ_SET_CONTROL_LINE_STATE, USB_CDC_CTRL_DTR, 0));
    EXPECT_STREQ("Present", dtr.GetFieldBriefPattern(5, RadixBCD, bytes, RequestSide));
    EXPECT_STREQ("Deactive carrier.", dtr.GetFieldBriefPattern(6, RadixBCD, bytes, RequestSide));

    // Packet filter: each packet type a field of its own, in bit order.
    const std::pair<WORD, WORD> types[] = {{USB_CDC_PACKET_TYPE_PROMISCUOUS, CdcPacketPromiscuous},
                                           {USB_CDC_PACKET_TYPE_ALL_MULTICAST, CdcPacketAllMulticast},
                                           {USB_CDC_PACKET_TYPE_DIRECTED, CdcPacketDirected},
                                           {USB_CDC_PACKET_TYPE_BROADCAST, CdcPacketBroadcast},
                                           {USB_CDC_PACKET_TYPE_MULTICAST, CdcPacketMulticast}};
    for (const auto& [bit, field] : types) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(USB_CDC_SET_ETHERNET_PACKET_FILTER, bit, 0));
        for (const auto& [other, otherField] : types)
            EXPECT_EQ(other == bit ? 1u : 0u, FieldValue(packet, otherField)) << bit << " " << otherField;
        EXPECT_EQ(0u, FieldValue(packet, CdcPacketFilterReserved));
        EXPECT_STREQ("Disabled", packet.GetFieldBriefPattern(field == CdcPacketPromiscuous ? 6 : 5, RadixBCD, bytes,
                                                              RequestSide));
    }
}

TEST(ClassRequestKernelHeader, RequestConstantsNameTheirRows)
{
    const std::pair<int, const char*> requests[] = {
        {USB_CDC_SEND_ENCAPSULATED_COMMAND, "SEND_ENCAPSULATED_COMMAND"},
        {USB_CDC_GET_ENCAPSULATED_RESPONSE, "GET_ENCAPSULATED_RESPONSE"},
        {USB_CDC_REQ_SET_LINE_CODING, "SET_LINE_CODING"},
        {USB_CDC_REQ_GET_LINE_CODING, "GET_LINE_CODING"},
        {USB_CDC_REQ_SET_CONTROL_LINE_STATE, "SET_CONTROL_LINE_STATE"},
        {USB_CDC_REQ_SEND_BREAK, "SEND_BREAK"},
        {USB_CDC_SET_ETHERNET_MULTICAST_FILTERS, "SET_ETHERNET_MULTICAST_FILTERS"},
        {USB_CDC_SET_ETHERNET_PM_PATTERN_FILTER, "SET_ETHERNET_POWER_MANAGEMENT_PATTERN_FILTER"},
        {USB_CDC_GET_ETHERNET_PM_PATTERN_FILTER, "GET_ETHERNET_POWER_MANAGEMENT_PATTERN_FILTER"},
        {USB_CDC_SET_ETHERNET_PACKET_FILTER, "SET_ETHERNET_PACKET_FILTER"},
        {USB_CDC_GET_ETHERNET_STATISTIC, "GET_ETHERNET_STATISTIC"},
        // The network control model's requests are past our rows.
        {USB_CDC_GET_NTB_PARAMETERS, "RESERVED"},
        {USB_CDC_SET_CRC_MODE, "RESERVED"},
    };
    for (const auto& [code, abbr] : requests) {
        const CCommunicationClassPacket packet = Decode(ClassSetup(static_cast<BYTE>(code), 0, 0));
        DWORD bytes = 0;
        EXPECT_STREQ(abbr, packet.GetFieldBriefPattern(4, RadixBCD, bytes, RequestSide)) << code;
    }
}

} // namespace
