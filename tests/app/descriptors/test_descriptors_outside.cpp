// The descriptor records checked against tshark: descriptor and GET_STATUS
// answers are written as a usbmon capture, and the values tshark reads of
// them (bcdUSB, classes, attributes, wMaxPacketSize with its transactions
// per microframe, bInterval, the descriptor types met in a configuration,
// wLANGID, bString, wStatus) must be the records' own.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBStatusTable.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::PdmlPacket;
using testsupport::UsbBytes;

// Collects the shown text of each occurrence of a field, in the order the packet holds them. A
// field tshark did not report gives an empty list, so a comparison with expected values fails
// normally instead of reading a missing entry.
std::vector<std::string> Shows(const PdmlPacket& packet, const std::string& field)
{
    std::vector<std::string> out;
    if (const auto it = packet.find(field); it != packet.end())
        for (const testsupport::PdmlField& f : it->second)
            out.push_back(f.show);
    return out;
}

// Formats a number as tshark shows it, so that the texts can be compared: the digits exclude the
// "0x", and 2 with two digits gives "0x02". Callers pass 2 for bytes and 4 for words; a wrong
// width makes equal values differ.
std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

// A composite device: a CDC control interface (functional descriptors and
// an interrupt endpoint), a CDC data interface (bulk endpoints), a HID
// interface (HID descriptor) and a high-bandwidth isochronous endpoint
// followed by a class-specific endpoint descriptor.
UsbBytes Configuration()
{
    // Bytes 2 and 3, the total length, start as 0 and the low one is filled in after the list is
    // complete. Byte 4 announces the four interfaces and must follow any interface added or
    // removed.
    UsbBytes b = {9, 2, 0, 0, 4, 1, 0, 0xA0, 50,
                  // CDC control: header, call management, ACM, union; interrupt IN.
                  9, 4, 0, 0, 1, 0x02, 0x02, 0x01, 0, 5, 0x24, 0x00, 0x10, 0x01, 5, 0x24, 0x01, 0x00, 0x01, 4, 0x24,
                  0x02, 0x02, 5, 0x24, 0x06, 0x00, 0x01, 7, 5, 0x83, 0x03, 0x10, 0x00, 0x10,
                  // CDC data: bulk IN and OUT.
                  9, 4, 1, 0, 2, 0x0A, 0x00, 0x00, 0, 7, 5, 0x81, 0x02, 0x00, 0x02, 0x00, 7, 5, 0x02, 0x02, 0x00,
                  0x02, 0x00,
                  // HID keyboard with its HID descriptor.
                  9, 4, 2, 0, 1, 0x03, 0x01, 0x01, 0, 9, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00, 7, 5, 0x84,
                  0x03, 0x08, 0x00, 0x0A,
                  // Audio streaming: isochronous IN, 3 x 1000 bytes a microframe, then CS_ENDPOINT.
                  9, 4, 3, 0, 1, 0x01, 0x02, 0x00, 0, 7, 5, 0x85, 0x05, 0xE8, 0x13, 0x01, 7, 0x25, 0x01, 0x00, 0x00,
                  0x00, 0x00};
    // The parts are 9 + 35 + 23 + 25 + 23 = 115 bytes, which fits the low byte. Beyond 255 bytes
    // the high byte in b[3] would have to be set too.
    b[2] = static_cast<BYTE>(b.size());
    return b;
}

TEST(DescriptorsOutside, TsharksReadingEqualsTheRecords)
{
    // Without the program the test is skipped rather than failed, since there is nothing to
    // compare the records with.
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the records are not checked";

    const UsbBytes device = testsupport::DeviceDescriptor(0x04B4, 0x1002, 0xEF, 0x02, 0x01, 64);
    const UsbBytes configuration = Configuration();
    const UsbBytes qualifier{10, 6, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 1, 0};
    // Two language IDs, low byte first: 0x0409 and 0x0407. The length 6 covers the two header
    // bytes and both IDs.
    const UsbBytes languages{6, 3, 0x09, 0x04, 0x07, 0x04};
    // String descriptors carry UTF-16, low byte first, so four letters take 8 bytes and the header
    // makes 10.
    const UsbBytes product{10, 3, 'K', 0, 'e', 0, 'y', 0, 's', 0};
    // Bits 0 and 1 are both set, self-powered and remote wakeup, so each must be read to reach
    // 0x0003.
    const UsbBytes deviceStatus{0x03, 0x00};
    const UsbBytes endpointStatus{0x01, 0x00};

    testsupport::UsbmonPcapWriter writer;
    const auto length = [](const UsbBytes& b) { return static_cast<uint16_t>(b.size()); };
    // Request 6 is GET_DESCRIPTOR, with the descriptor type in the high byte of the value and the
    // index in the low byte: 0x0302 below asks for string 2, in the language 0x0409 given by the
    // index field. Request 0 is GET_STATUS, and 0x82 directs it to an endpoint, here 0x85.
    writer.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0100, 0, 18), device);
    writer.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0200, 0, length(configuration)), configuration);
    writer.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0600, 0, 10), qualifier);
    writer.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0300, 0, 255), languages);
    writer.ControlTransfer(3, testsupport::Setup(0x80, 6, 0x0302, 0x0409, 255), product);
    writer.ControlTransfer(3, testsupport::Setup(0x80, 0, 0, 0, 2), deviceStatus);
    writer.ControlTransfer(3, testsupport::Setup(0x82, 0, 0, 0x85, 2), endpointStatus);
    testsupport::TempFolder temp;
    const std::string capture = temp.Path("descriptors.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, capture);
    // The fixed indexes below reach 13, so a short reading has to stop the test here. Seven
    // transfers of two frames each make 14 packets.
    ASSERT_EQ(packets.size(), static_cast<size_t>(writer.Frames())) << "tshark could not read " << capture;
    // The completions (every second frame) carry the answers.
    const PdmlPacket& devicePacket = packets[1];
    // Transfer n, counted from 0, has its answer in packet 2n + 1, so a transfer inserted above
    // shifts the indexes of those after it.
    const PdmlPacket& configurationPacket = packets[3];
    const PdmlPacket& qualifierPacket = packets[5];
    const PdmlPacket& languagePacket = packets[7];
    const PdmlPacket& stringPacket = packets[9];
    const PdmlPacket& deviceStatusPacket = packets[11];
    const PdmlPacket& endpointStatusPacket = packets[13];

    CUSBDesDev dev;
    dev.Parse(device.data(), length(device));
    EXPECT_EQ(testsupport::PdmlShow(devicePacket, "usb.bcdUSB"), Hex(dev.GetUSBVersion(), 4));
    EXPECT_EQ(testsupport::PdmlShow(devicePacket, "usb.bDeviceClass"), Hex(dev.GetDeviceClass(), 2));
    EXPECT_EQ(testsupport::PdmlShow(devicePacket, "usb.idVendor"), Hex(dev.GetVendorId(), 4));
    // Packet sizes, power and intervals are compared as decimal text, the other numbers as padded
    // hexadecimal.
    EXPECT_EQ(testsupport::PdmlShow(devicePacket, "usb.bMaxPacketSize0"), std::to_string(dev.GetMaxPacketSize0()));

    CUSBDesDevQualifier qual;
    qual.Parse(qualifier.data(), length(qualifier));
    // The version is put together from the record's raw bytes, low byte first: 0x00 and 0x02 give
    // 0x0200.
    EXPECT_EQ(testsupport::PdmlShow(qualifierPacket, "usb.bcdUSB"),
              Hex(static_cast<unsigned>(qual.GetBytes()[2] | (qual.GetBytes()[3] << 8)), 4));

    CUSBDesCfg cfg;
    WORD remaining = length(configuration);
    cfg.Parse(configuration.data(), remaining);
    EXPECT_EQ(testsupport::PdmlShow(configurationPacket, "usb.configuration.bmAttributes"), Hex(cfg.GetAttributes(), 2));
    EXPECT_EQ(testsupport::PdmlShow(configurationPacket, "usb.bMaxPower"), std::to_string(cfg.GetMaxPower()));

    // Walk the records in wire order: the descriptor types, interface
    // classes, endpoint attributes, packet sizes and intervals.
    std::vector<std::string> types{Hex(cfg.GetDescriptorTypeField(), 2)};
    std::vector<std::string> classes, attributes, sizes, slots, intervals;
    for (int i = 0; i < cfg.GetInterfaceCount(); ++i) {
        const CUSBDesInt* itf = cfg.GetInterface(i);
        for (int a = 0; a < itf->GetAlternateCount(); ++a) {
            const CUSBDesAlt* alt = itf->GetAlternate(a);
            types.push_back(Hex(DescInterface, 2));
            classes.push_back(Hex(alt->GetInterfaceClass(), 2));
            // Class descriptors of an interface come before its endpoints in the data, so they are
            // added first. The control interface gives 0x04, four times 0x24, then 0x05.
            for (int c = 0; c < alt->GetClassDescriptorCount(); ++c)
                types.push_back(Hex(alt->GetClassDescriptor(c)->GetDescriptorType(), 2));
            for (int e = 0; e < alt->GetNumEndpoints(); ++e) {
                const CUSBDesEP* ep = alt->GetEndpoint(e);
                types.push_back(Hex(DescEndpoint, 2));
                attributes.push_back(Hex(ep->GetAttributes(), 2));
                // The low 11 bits hold the size and bits 11 and 12 the extra transactions per
                // microframe. The isochronous endpoint's 0x13E8 splits into 1000 bytes and 2
                // extra, that is 3 transactions.
                sizes.push_back(std::to_string(ep->GetMaxPacketSize() & 0x7FF));
                // tshark shows the transactions per microframe of periodic
                // endpoints only.
                if (ep->GetTransferType() == 1 || ep->GetTransferType() == 3)
                    slots.push_back(std::to_string((ep->GetMaxPacketSize() >> 11) & 3));
                intervals.push_back(std::to_string(ep->GetInterval()));
                // A class-specific descriptor that follows an endpoint belongs to that endpoint,
                // so 0x25 must come right after its 0x05 to keep the wire order.
                for (int c = 0; c < ep->GetClassDescriptorCount(); ++c)
                    types.push_back(Hex(ep->GetClassDescriptor(c)->GetDescriptorType(), 2));
            }
        }
    }
    // Comparing whole lists also catches a descriptor that the parser dropped, invented or
    // attached in the wrong place.
    EXPECT_EQ(Shows(configurationPacket, "usb.bDescriptorType"), types);
    EXPECT_EQ(Shows(configurationPacket, "usb.bInterfaceClass"), classes);
    // The configuration's attributes have a field name of their own, checked above, so this list
    // holds the endpoints' values only.
    EXPECT_EQ(Shows(configurationPacket, "usb.bmAttributes"), attributes);
    EXPECT_EQ(Shows(configurationPacket, "usb.wMaxPacketSize.size"), sizes);
    EXPECT_EQ(Shows(configurationPacket, "usb.bInterval"), intervals);
    // Three entries are expected, 0 and 0 for the two interrupt endpoints and 2 for the
    // isochronous one; the bulk endpoints add none.
    EXPECT_EQ(Shows(configurationPacket, "usb.wMaxPacketSize.slots"), slots);

    CUSBDesString langs;
    // Language lists and texts share descriptor type 3, so the bytes alone do not tell them apart
    // and the kind is set before parsing.
    langs.SetLanguageList(TRUE);
    remaining = length(languages);
    langs.Parse(languages.data(), remaining);
    std::vector<std::string> ids;
    // The loop runs while a full pair is left after the two header bytes. For 6 bytes it takes i =
    // 0 and 2 and stops at 4. The bound is the record's received length, so a wrong length there
    // changes the list and fails the comparison.
    for (int i = 0; i + 3 < langs.GetReceivedLength(); i += 2)
        ids.push_back(Hex(static_cast<unsigned>(languages[2 + i] | (languages[3 + i] << 8)), 4));
    EXPECT_EQ(Shows(languagePacket, "usb.wLANGID"), ids);
    // The table has three rows besides one for each language, so two languages give 5.
    EXPECT_EQ(langs.GetRowCount(), static_cast<int>(ids.size()) + 3);

    CUSBDesString text;
    text.SetLanguageList(FALSE);
    remaining = length(product);
    text.Parse(product.data(), remaining);
    EXPECT_EQ(testsupport::PdmlShow(stringPacket, "usb.bString"), std::string(text.GetText().c_str()));

    CUSBStatusTable status;
    status.SetData(deviceStatus.data(), 2, CUSBStatusTable::RecipientDevice);
    // The cells of rows 1 and 2 are added as numbers and must reach 3 for the status 0x0003, so
    // the second cell has to carry its bit's weight: 1 and 2, not 1 and 1. A cell without a
    // leading number makes stoi throw.
    const int deviceBits = std::stoi(status.GetTableText(1, 1).c_str()) + std::stoi(status.GetTableText(2, 1).c_str());
    EXPECT_EQ(testsupport::PdmlShow(deviceStatusPacket, "usb.setup.wStatus"), Hex(static_cast<unsigned>(deviceBits), 4));
    // The same table object is filled again for another recipient. Only row 1 is read this time,
    // for the halt bit, which gives 0x0001.
    status.SetData(endpointStatus.data(), 2, CUSBStatusTable::RecipientEndpoint);
    EXPECT_EQ(testsupport::PdmlShow(endpointStatusPacket, "usb.setup.wStatus"),
              Hex(static_cast<unsigned>(std::stoi(status.GetTableText(1, 1).c_str())), 4));
}

} // namespace
