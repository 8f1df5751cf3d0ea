// Outside checks of the printer request decoder. Printer class requests go
// to an interface of class 07h in a usbmon capture that tshark reads: its
// usbprinter dissector names bRequest of the three requests and splits
// GET_DEVICE_ID's wValue and wIndex (configuration index, interface,
// alternate setting), wLength and the device ID's length and string, which
// must be what our packet holds. What usbprinter leaves whole (the other
// SETUP words, the port status bits) is checked against the SETUP layout of
// USB 2.0 and the kernel's printer gadget header; the hub's status-change
// bitmap, which tshark shows as bytes only, against USB 2.0's layout (bit 0
// the hub, bit n port n). Without tshark both checks are skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include <linux/usb/ch9.h>
#include <linux/usb/g_printer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::PdmlShow;
using testsupport::PdmlShowName;

constexpr BYTE kFromInterface = USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE;
constexpr BYTE kToInterface = USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE;

CPrinterClassPacket DecodePrinter(const Bytes& bytes)
{
    return DecodeAs<CPrinterClassPacket>(bytes, ResponseFlag::SetWithFields);
}

// An IEEE 1284 device ID: its length (big-endian, itself included), then
// the text.
Bytes DeviceId(const std::string& text)
{
    const size_t length = text.size() + 2;
    Bytes id = {static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    id.insert(id.end(), text.begin(), text.end());
    return id;
}

struct PrinterHubReportsOutsideSent
{
    BYTE requestType;
    BYTE code;
    WORD value;
    WORD index;
    WORD length;
    Bytes data;
};

class PrinterRequestOutside : public TsharkCheck
{
};

TEST_F(PrinterRequestOutside, TsharkReadsEveryRequestAsWeDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 5;
    const Bytes id = DeviceId("MFG:ACME;CMD:PCL,PJL;MDL:Laser 5;CLS:PRINTER;");
    // GET_DEVICE_ID's wIndex: the interface in the high byte, the alternate
    // setting in the low one (which tshark takes for the interface the
    // request goes to: both interfaces are printers).
    const PrinterHubReportsOutsideSent sent[] = {
        {kFromInterface, 0, 0, 0x0000, 1023, id},
        {kFromInterface, 0, 1, 0x0100, 1023, id},
        {kFromInterface, 0, 0, 0x0001, 20, id},
        {kFromInterface, 1, 0, 0x0000, 1, {PRINTER_NOT_ERROR | PRINTER_SELECTED}},
        {kFromInterface, 1, 0, 0x0001, 1, {PRINTER_PAPER_EMPTY}},
        {kFromInterface, 1, 0, 0x0000, 1, {0xC7}},
        {kToInterface, 2, 0, 0x0000, 0, {}},
    };
    UsbmonPcapWriter writer;
    // A printer: class 07h, subclass 1, bidirectional, on interfaces 0 and 1.
    writer.Enumerate(kDevice, DeviceDescriptor(0x1234, 0x5678),
                     ConfigurationDescriptor(1, {{0, 0, USB_CLASS_PRINTER, 1, 2, {{0x01, 2, 512, 0}, {0x82, 2, 512, 0}}, {}},
                                                 {1, 0, USB_CLASS_PRINTER, 1, 2, {{0x03, 2, 512, 0}}, {}}}));
    std::vector<int> frames;
    std::vector<Bytes> setups;
    std::vector<Bytes> stages;
    for (const PrinterHubReportsOutsideSent& s : sent) {
        setups.push_back(ClassSetup(s.code, s.value, s.length, s.index, s.requestType));
        // The device answers no more than asked.
        stages.emplace_back(s.data.begin(), s.data.begin() + std::min<size_t>(s.data.size(), s.length));
        frames.push_back(writer.ControlTransfer(kDevice, UsbBytes(setups.back().begin(), setups.back().end()),
                                                UsbBytes(stages.back().begin(), stages.back().end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "printer.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(sent); ++i) {
        const PrinterHubReportsOutsideSent& s = sent[i];
        SCOPED_TRACE(testing::Message() << "request " << i);
        const PdmlPacket& submitted = packets[static_cast<size_t>(frames[i] - 1)];
        const PdmlPacket& completed = packets[static_cast<size_t>(frames[i])];
        const CPrinterClassPacket packet = DecodePrinter(Request(setups[i], stages[i]));

        // The request by name and code.
        const std::string code = PdmlShowName(submitted, "usbprinter.bRequest");
        ASSERT_FALSE(code.empty()) << "usbprinter did not dissect the request";
        EXPECT_EQ(ShownName(code), std::string(packet.GetRequestName()));
        EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbprinter.bRequest"), nullptr, 0), FieldValue(packet, PrinterRequest));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.direction"), nullptr, 0),
                  FieldValue(packet, PrinterDirection));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.type"), nullptr, 0), FieldValue(packet, PrinterType));
        EXPECT_EQ(std::stoi(PdmlShow(submitted, "usb.bmRequestType.recipient"), nullptr, 0),
                  FieldValue(packet, PrinterRecipient));

        // The SETUP words where USB 2.0 puts them, low byte first, and the
        // request side as the SETUP packet, byte for byte.
        EXPECT_EQ(s.value, FieldValue(packet, PrinterValue));
        EXPECT_EQ(s.index, FieldValue(packet, PrinterIndex));
        EXPECT_EQ(s.length, FieldValue(packet, PrinterLength));
        EXPECT_EQ(setups[i], SideBytes(packet, RequestSide));

        if (s.code == 0) {
            // usbprinter splits GET_DEVICE_ID alone.
            EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbprinter.config_index"), nullptr, 0),
                      FieldValue(packet, PrinterValue));
            EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbprinter.interface"), nullptr, 0),
                      FieldValue(packet, PrinterIndex) >> 8);
            EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbprinter.alt_set"), nullptr, 0),
                      FieldValue(packet, PrinterIndex) & 0xFF);
            EXPECT_EQ(std::stoul(PdmlShow(submitted, "usbprinter.max_len"), nullptr, 0),
                      FieldValue(packet, PrinterLength));
            // Our one field holds the ID with its length prefix, as it came.
            const Bytes data = SideBytes(packet, ResponseSide);
            ASSERT_EQ(stages[i], data);
            ASSERT_GE(data.size(), 2u);
            const std::string length = PdmlShow(completed, "usbprinter.device_id_len");
            ASSERT_FALSE(length.empty()) << "usbprinter did not dissect the device ID";
            EXPECT_EQ(std::stoul(length, nullptr, 0), (data[0] << 8u) | data[1]);
            if (data.size() == id.size()) {
                EXPECT_EQ(PdmlShow(completed, "usbprinter.device_id"), std::string(data.begin() + 2, data.end()));
            }
        }
        if (s.code == 1) {
            // The status bits as the kernel's printer gadget sets them.
            ASSERT_EQ(1u, s.data.size());
            const BYTE status = s.data[0];
            EXPECT_EQ((status & PRINTER_NOT_ERROR) != 0, FieldValue(packet, PrinterError) == 1);
            EXPECT_EQ((status & PRINTER_SELECTED) != 0, FieldValue(packet, PrinterSelect) == 1);
            EXPECT_EQ((status & PRINTER_PAPER_EMPTY) != 0, FieldValue(packet, PrinterPaper) == 1);
            EXPECT_EQ(status & 0x07u, FieldValue(packet, PrinterStatusLowReserved));
            EXPECT_EQ(status >> 6u, FieldValue(packet, PrinterStatusHighReserved));
            EXPECT_EQ(stages[i], SideBytes(packet, ResponseSide));
        }
    }
}

class HubReportOutside : public TsharkCheck
{
};

TEST_F(HubReportOutside, ReportsHoldTheBitmapTsharkShows)
{
    using namespace testsupport;
    constexpr BYTE kHub = 3;
    UsbmonPcapWriter writer;
    writer.Enumerate(kHub, DeviceDescriptor(0x1D6B, 0x0002, USB_CLASS_HUB, 0, 1),
                     ConfigurationDescriptor(1, {{0, 0, USB_CLASS_HUB, 0, 0, {{0x81, 3, 2, 12}}, {}}}));
    const Bytes reports[] = {{0x02}, {0x05}, {0x00, 0x01}, {0x81, 0x40}, {0xFF, 0xFF, 0xFF, 0xFF}};
    std::vector<int> frames;
    for (const Bytes& report : reports)
        frames.push_back(writer.InterruptTransfer(kHub, 0x81, UsbBytes(report.begin(), report.end())));
    const std::vector<PdmlPacket> packets = Dissect(writer, "hub-reports.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(reports); ++i) {
        SCOPED_TRACE(testing::Message() << "report " << i);
        const PdmlPacket& completed = packets[static_cast<size_t>(frames[i])];
        // tshark knows the endpoint for a hub's and leaves the bitmap whole.
        ASSERT_EQ(USB_CLASS_HUB, std::stoul(PdmlShow(completed, "usb.bInterfaceClass"), nullptr, 0));
        const Bytes shown = ShownBytes(PdmlShow(completed, "usb.capdata"));
        const CHubNotificationPacket packet = DecodeAs<CHubNotificationPacket>(shown);
        EXPECT_EQ(shown, SideBytes(packet, RequestSide));
        // USB 2.0, 11.12.4: bit 0 the hub, bit n port n, byte 0 first.
        ASSERT_EQ(8 * shown.size(), packet.GetNumberOfRequestFields());
        for (size_t bit = 0; bit < 8 * shown.size(); ++bit) {
            const BYTE k = static_cast<BYTE>(bit + 1);
            CAdvAnlzData value;
            packet.GetFieldData(k, value, RequestSide);
            EXPECT_EQ((shown[bit / 8] >> (bit % 8)) & 1u, value.Cast64Bits()) << bit;
            EXPECT_EQ(bit == 0 ? std::string("Hub Status") : "Status of port" + std::to_string(bit),
                      std::string(packet.GetFieldName(k, RequestSide)));
        }
    }
}

} // namespace
