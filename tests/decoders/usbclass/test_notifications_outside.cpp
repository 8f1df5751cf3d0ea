// Outside checks of the notification decoder. Every notification code goes
// up the interrupt-IN endpoint of a communication-class interface in a
// usbmon capture that tshark reads after the device's descriptors: its
// usbcom dissector names each notification and gives the request type,
// wValue, wIndex and wLength or the bytes after the code, and the two bit
// rates of a connection speed change, which must be what our packet holds.
// What usbcom does not split (the UART state bits, the header's layout, the
// codes it has no name for) is checked against the kernel's own header of
// the class. Without tshark the first check is skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/CommunicationNotificationSpec.h"

#include <linux/usb/cdc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <endian.h>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::PdmlShow;
using testsupport::PdmlShowName;

CCommunicationNotificationPacket NotificationsOutsideDecodeNotification(const Bytes& bytes)
{
    return DecodeAs<CCommunicationNotificationPacket>(bytes, ResponseFlag::SetWithFields);
}

struct Sent
{
    BYTE code;
    WORD value;
    Bytes data;
};

const Sent kSent[] = {
    {0x00, 0x0001, {}},
    {0x00, 0x0000, {}},
    {0x01, 0x0000, {}},
    {0x08, 0x0001, {}},
    {0x09, 0x0000, {}},
    {0x20, 0x0000, {0x43, 0x00}},
    {0x28, 0x0103, {0x01}},
    {0x28, 0x0104, {0x02}},
    {0x28, 0x0205, {0x01, 0x08, 0x0A, 0x05}},
    {0x28, 0x0107, {}},
    {0x29, 0x0002, {0x11, 0x22, 0x33, 0x44}},
    {0x2A, 0x0000, {0x00, 0x84, 0xD7, 0x17, 0x00, 0xE1, 0xF5, 0x05}},
    // Codes without a row of their own.
    {0x21, 0x1234, {0x55}},
    {0xFF, 0x0000, {}},
};

class NotificationOutside : public TsharkCheck
{
};

TEST_F(NotificationOutside, TsharkReadsEveryNotificationAsWeDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 5;
    constexpr BYTE kNotifyEndpoint = 0x81;
    // Abstract control model with its notification endpoint, and its data
    // interface.
    const std::vector<UsbInterface> interfaces = {
        {0, 0, 0x02, 0x02, 0x01, {{kNotifyEndpoint, 3, 16, 16}}, {5, 0x24, 0x00, 0x10, 0x01}},
        {1, 0, 0x0A, 0x00, 0x00, {{0x82, 2, 512, 0}, {0x02, 2, 512, 0}}, {}},
    };
    UsbmonPcapWriter writer;
    writer.Enumerate(kDevice, DeviceDescriptor(0x1D6B, 0x0104, 0x02), ConfigurationDescriptor(1, interfaces));
    std::vector<int> frames;
    std::vector<Bytes> sent;
    for (const Sent& s : kSent) {
        sent.push_back(Request(ClassSetup(s.code, s.value, static_cast<WORD>(s.data.size()), 0, 0xA1), s.data));
        frames.push_back(writer.InterruptTransfer(kDevice, kNotifyEndpoint, UsbBytes(sent.back().begin(), sent.back().end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "notifications.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(kSent); ++i) {
        const Sent& s = kSent[i];
        SCOPED_TRACE(testing::Message() << "notification 0x" << std::hex << int(s.code) << " value 0x" << s.value);
        // The data comes in with the completion.
        const PdmlPacket& shown = packets[static_cast<size_t>(frames[i])];
        const CCommunicationNotificationPacket packet = NotificationsOutsideDecodeNotification(sent[i]);

        const std::string code = PdmlShowName(shown, "usbcom.interrupt.notification_code");
        ASSERT_FALSE(code.empty()) << "usbcom did not dissect the notification";
        const std::string ours = Brief(packet, 4, RequestSide);
        if (ShownName(code) == "Unknown")
            EXPECT_EQ("RESERVED", ours);
        else
            EXPECT_EQ(Letters(ShownName(code)), Letters(ours));
        EXPECT_EQ(std::stoul(PdmlShow(shown, "usbcom.interrupt.request_type"), nullptr, 0),
                  FieldValue(packet, NotifyRecipient) | FieldValue(packet, NotifyType) << 5 |
                      FieldValue(packet, NotifyDirection) << 7);

        // usbcom splits the header of some codes, and shows the bytes after
        // the code of the others: all of them lie in our fields from bit 16
        // on, ours ending where we stop reading.
        const std::string value = PdmlShow(shown, "usbcom.interrupt.value");
        if (!value.empty()) {
            EXPECT_EQ(std::stoul(value, nullptr, 0), SetupWord(packet, 16));
            EXPECT_EQ(std::stoul(PdmlShow(shown, "usbcom.interrupt.index")), FieldValue(packet, NotifyInterface));
            EXPECT_EQ(std::stoul(PdmlShow(shown, "usbcom.interrupt.length")), FieldValue(packet, NotifyLength));
        }
        const std::string payload = PdmlShow(shown, "usbcom.interrupt.payload");
        if (!payload.empty()) {
            Bytes ours = SideBytes(packet, RequestSide);
            const Bytes response = SideBytes(packet, ResponseSide);
            ours.insert(ours.end(), response.begin(), response.end());
            ours.erase(ours.begin(), ours.begin() + 2);
            const Bytes theirs = ShownBytes(payload);
            ASSERT_LE(ours.size(), theirs.size());
            EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin()));
        }
        EXPECT_FALSE(value.empty() && payload.empty()) << "usbcom shows neither the header nor the bytes";

        // The two rates, in the order they come: tshark names the first the
        // downlink's, our field of the first the upstream's.
        const std::string first = PdmlShow(shown, "usbcom.interrupt.conn_speed_change.dl_bitrate");
        if (s.code == USB_CDC_NOTIFY_SPEED_CHANGE) {
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(std::stoul(first), FieldValue(packet, NotifyUpstreamRate));
            EXPECT_EQ(std::stoul(PdmlShow(shown, "usbcom.interrupt.conn_speed_change.ul_bitrate")),
                      FieldValue(packet, NotifyDownstreamRate));
        }
    }
}

// --- against the kernel's header --------------------------------------------------------

TEST(NotificationKernelHeader, HeaderOfTheKernelsStructure)
{
    usb_cdc_notification header{};
    header.bmRequestType = 0xA1;
    header.bNotificationType = USB_CDC_NOTIFY_RESPONSE_AVAILABLE;
    header.wValue = htole16(0x1234);
    header.wIndex = htole16(3);
    header.wLength = htole16(0);
    Bytes bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    const CCommunicationNotificationPacket packet = NotificationsOutsideDecodeNotification(bytes);
    EXPECT_EQ((std::vector<Field>{{NotifyRecipient, 0, 5, 1},
                                  {NotifyType, 5, 2, 1},
                                  {NotifyDirection, 7, 1, 1},
                                  {NotifyCode, 8, 8, USB_CDC_NOTIFY_RESPONSE_AVAILABLE},
                                  {NotifyValue, 16, 16, 0x1234},
                                  {NotifyInterface, 32, 16, 3},
                                  {NotifyLength, 48, 16, 0}}),
              Fields(packet, RequestSide));
    EXPECT_EQ("Interface", Brief(packet, 1, RequestSide));
    EXPECT_EQ("Class", Brief(packet, 2, RequestSide));
    EXPECT_EQ("Device to host", Brief(packet, 3, RequestSide));
}

TEST(NotificationKernelHeader, CodesNameTheirRows)
{
    const std::pair<int, const char*> codes[] = {
        {USB_CDC_NOTIFY_NETWORK_CONNECTION, "NETWORK_CONNECTION"},
        {USB_CDC_NOTIFY_RESPONSE_AVAILABLE, "RESPONSE_AVAILABLE"},
        {USB_CDC_NOTIFY_SERIAL_STATE, "SERIAL_STATE"},
        {USB_CDC_NOTIFY_SPEED_CHANGE, "CONNECTION_SPEED_CHANGE"},
    };
    for (const auto& [code, abbr] : codes)
        EXPECT_EQ(abbr, Brief(NotificationsOutsideDecodeNotification(ClassSetup(static_cast<BYTE>(code), 0, 0, 0, 0xA1)), 4, RequestSide))
            << code;
}

TEST(NotificationKernelHeader, SerialStateBits)
{
    const std::pair<WORD, WORD> bits[] = {
        {USB_CDC_SERIAL_STATE_DCD, NotifyRxCarrier},     {USB_CDC_SERIAL_STATE_DSR, NotifyTxCarrier},
        {USB_CDC_SERIAL_STATE_BREAK, NotifyBreak},       {USB_CDC_SERIAL_STATE_RING_SIGNAL, NotifyRingSignal},
        {USB_CDC_SERIAL_STATE_FRAMING, NotifyFraming},   {USB_CDC_SERIAL_STATE_PARITY, NotifyParity},
        {USB_CDC_SERIAL_STATE_OVERRUN, NotifyOverRun},
    };
    for (const auto& [bit, field] : bits) {
        const __le16 state = htole16(bit);
        Bytes data(sizeof state);
        std::memcpy(data.data(), &state, sizeof state);
        const CCommunicationNotificationPacket packet =
            NotificationsOutsideDecodeNotification(Request(ClassSetup(USB_CDC_NOTIFY_SERIAL_STATE, 0, sizeof state, 0, 0xA1), data));
        for (const auto& [other, otherField] : bits)
            EXPECT_EQ(other == bit ? 1u : 0u, FieldValue(packet, otherField)) << bit << " " << otherField;
        EXPECT_EQ(0u, FieldValue(packet, NotifyUartReserved)) << bit;
    }
    // The bits above the kernel's are reserved.
    const CCommunicationNotificationPacket high =
        NotificationsOutsideDecodeNotification(Request(ClassSetup(USB_CDC_NOTIFY_SERIAL_STATE, 0, 2, 0, 0xA1), {0x80, 0xFF}));
    EXPECT_EQ(0x1FFu, FieldValue(high, NotifyUartReserved));
}

TEST(NotificationKernelHeader, SpeedChangeOfTheKernelsStructure)
{
    usb_cdc_speed_change rates{};
    rates.DLBitRRate = htole32(480000000);
    rates.ULBitRate = htole32(12000000);
    Bytes data(sizeof rates);
    std::memcpy(data.data(), &rates, sizeof rates);
    const CCommunicationNotificationPacket packet =
        NotificationsOutsideDecodeNotification(Request(ClassSetup(USB_CDC_NOTIFY_SPEED_CHANGE, 0, sizeof rates, 0, 0xA1), data));
    // Our first rate field is the structure's first word, whatever the two
    // call it.
    EXPECT_EQ((std::vector<Field>{{NotifyUpstreamRate, 64, 32, 480000000}, {NotifyDownstreamRate, 96, 32, 12000000}}),
              Fields(packet, ResponseSide));
}

} // namespace
