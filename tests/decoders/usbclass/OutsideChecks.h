// What the outside checks of the class decoders share: a test that writes
// usbmon captures and reads tshark's dissection of them back (skipped,
// saying why, without tshark), and the ways to hold what tshark shows
// against what our packets hold.
#pragma once

#include "ClassTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <linux/usb/ch9.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvadectest {

class TsharkCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside checks of the class "
                            "decoders are skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    // The capture, saved in the test's folder under the name, as tshark
    // dissects it; empty when it cannot.
    std::vector<testsupport::PdmlPacket> Dissect(const testsupport::UsbmonPcapWriter& writer, const char* name)
    {
        const std::string pcap = m_folder.Path(name);
        if (!writer.Save(pcap))
            return {};
        return testsupport::DissectPdml(m_tshark, pcap);
    }

    std::string m_tshark;
    testsupport::TempFolder m_folder;
};

// Letters and digits only: tshark writes blanks where we write underscores.
inline std::string Letters(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '_')
            out += c;
    return out;
}

// The name in a shown line "Request Code: SET LINE CODING (0x20)".
inline std::string ShownName(const std::string& showName)
{
    const size_t colon = showName.find(": ");
    const size_t paren = showName.rfind(" (");
    if (colon == std::string::npos || paren == std::string::npos || paren < colon)
        return {};
    return showName.substr(colon + 2, paren - colon - 2);
}

// The bytes of a shown value "80:25:00".
inline Bytes ShownBytes(const std::string& show)
{
    Bytes out;
    for (size_t i = 0; i + 1 < show.size() + 1; i += 3)
        out.push_back(static_cast<BYTE>(std::stoi(show.substr(i, 2), nullptr, 16)));
    return out;
}

// The joined bits of one side as bytes.
inline Bytes SideBytes(const CReqRespProtocolPacket& packet, FieldSide side)
{
    CAdvAnlzData joined;
    const int count = side == RequestSide ? packet.GetNumberOfRequestFields() : packet.GetNumberOfResponseFields();
    for (int k = 1; k <= count; ++k) {
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(k), value, side);
        joined += value;
    }
    CByteArray bytes;
    joined.GetByteAllignedData(joined);
    joined.GetStream(bytes);
    return Bytes(bytes.begin(), bytes.end());
}

// A 16-bit word of the header as our request fields hold it: the fields
// lying in its bits, from firstBit on (16 wValue, 32 wIndex), put together.
inline WORD SetupWord(const CReqRespProtocolPacket& packet, DWORD firstBit)
{
    ULONGLONG value = 0;
    for (int k = 1; k <= packet.GetNumberOfRequestFields(); ++k) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(static_cast<BYTE>(k), RequestSide);
        if (attr->m_dwStartBit < firstBit || attr->m_dwStartBit >= firstBit + 16)
            continue;
        CAdvAnlzData bits;
        packet.GetFieldData(static_cast<BYTE>(k), bits, RequestSide);
        value |= bits.Cast64Bits() << (attr->m_dwStartBit - firstBit);
    }
    return static_cast<WORD>(value);
}

// A HID device with one interface for each report descriptor, enumerated,
// then each report descriptor asked for with GET_DESCRIPTOR: the frames of
// the answers, in the descriptors' order.
inline std::vector<int> WriteReportDescriptors(testsupport::UsbmonPcapWriter& writer, uint8_t device,
                                               uint16_t product, const std::vector<Bytes>& descriptors)
{
    using namespace testsupport;
    std::vector<UsbInterface> interfaces;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        const size_t length = descriptors[i].size();
        // The HID descriptor: HID 1.11, one report descriptor of its length.
        const UsbBytes hid = {9, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, static_cast<uint8_t>(length),
                              static_cast<uint8_t>(length >> 8)};
        interfaces.push_back(
            {static_cast<uint8_t>(i), 0, USB_CLASS_HID, 0, 0, {{static_cast<uint8_t>(0x81 + i), 3, 64, 4}}, hid});
    }
    writer.Enumerate(device, DeviceDescriptor(0x1234, product), ConfigurationDescriptor(1, interfaces));
    std::vector<int> frames;
    for (size_t i = 0; i < descriptors.size(); ++i)
        frames.push_back(writer.ControlTransfer(
            device,
            Setup(USB_DIR_IN | USB_RECIP_INTERFACE, USB_REQ_GET_DESCRIPTOR, 0x2200, static_cast<uint16_t>(i),
                  static_cast<uint16_t>(descriptors[i].size())),
            UsbBytes(descriptors[i].begin(), descriptors[i].end())));
    return frames;
}

} // namespace kelvadectest
