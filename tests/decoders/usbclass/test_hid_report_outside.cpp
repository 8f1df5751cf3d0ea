// Outside checks of the HID report descriptor decoder: report descriptors
// go into a usbmon capture as the answer to GET_DESCRIPTOR(Report) of a
// device whose configuration descriptor carries a HID interface with its
// HID descriptor, so that tshark's usbhid dissector reads them. Per item,
// bSize, bType, bTag, the usage page, one-byte usages, the logical minimum
// and maximum (signed), the report size, ID and count, the Input, Output and
// Feature bits and the collection type must be what our packet holds; the
// main items' bits are also held against HID_FIELD_* of the kernel's
// linux/hiddev.h. Where usbhid stops (it reads a two-byte usage most
// significant byte first and does not parse long items), HID 1.11's item
// format is the reference. Without tshark the check is skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/HIDReportSpec.h"

#include <linux/hiddev.h>
#include <linux/usb/ch9.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;

// A wheel mouse: three buttons, X, Y and wheel from -127 to 127.
const Bytes kMouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
                      0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                      0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09,
                      0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};

// A keyboard: modifiers, a reserved byte, five LEDs (Output) and six keys.
const Bytes kKeyboard = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
                         0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05,
                         0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91,
                         0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65,
                         0x81, 0x00, 0xC0};

// A gamepad with report IDs, a hat switch, a 16-bit logical maximum and a
// vendor page with a Feature of its own.
const Bytes kGamepad = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x0C, 0x15,
                        0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x0C, 0x81, 0x02, 0x95, 0x04, 0x81, 0x01, 0x05, 0x01,
                        0x09, 0x39, 0x15, 0x00, 0x25, 0x07, 0x35, 0x00, 0x46, 0x3B, 0x01, 0x65, 0x14, 0x75, 0x04,
                        0x95, 0x01, 0x81, 0x42, 0x09, 0x30, 0x09, 0x31, 0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x75,
                        0x10, 0x95, 0x02, 0x81, 0x02, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02,
                        0x09, 0x02, 0x15, 0x80, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x20, 0xB1, 0x02, 0x09, 0x03, 0x91,
                        0x82, 0xC0};

// A touch screen of ten contacts: more than 64 items.
Bytes TouchScreen()
{
    Bytes out = {0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01};
    const Bytes finger = {0x09, 0x22, 0xA1, 0x02, 0x09, 0x42, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01,
                          0x81, 0x02, 0x09, 0x51, 0x75, 0x07, 0x81, 0x02, 0x05, 0x01, 0x26, 0xFF, 0x0F, 0x75,
                          0x10, 0x09, 0x30, 0x09, 0x31, 0x95, 0x02, 0x81, 0x02, 0x05, 0x0D, 0xC0};
    for (int i = 0; i < 10; ++i)
        out.insert(out.end(), finger.begin(), finger.end());
    out.insert(out.end(), {0x09, 0x54, 0x25, 0x0A, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0});
    return out;
}

// One item as HID 1.11 lays it out: where it starts, its prefix and its
// data bytes.
struct Item
{
    size_t offset;
    BYTE size;
    BYTE type;
    BYTE tag;
    Bytes data;
};

std::vector<Item> Items(const Bytes& descriptor)
{
    std::vector<Item> items;
    for (size_t at = 0; at < descriptor.size();) {
        const BYTE prefix = descriptor[at];
        Item item{at, static_cast<BYTE>(prefix & 3), static_cast<BYTE>((prefix >> 2) & 3),
                  static_cast<BYTE>(prefix >> 4), {}};
        // A long item: bDataSize, bLongItemTag, then its data.
        const bool longItem = prefix == 0xFE && at + 1 < descriptor.size();
        const size_t length = longItem ? 2u + descriptor[at + 1] : item.size == 3 ? 4 : item.size;
        for (size_t i = at + 1; i < at + 1 + length && i < descriptor.size(); ++i)
            item.data.push_back(descriptor[i]);
        items.push_back(item);
        at += 1 + length;
    }
    return items;
}

// The data as a little-endian number, signed by its top bit when asked.
long long Number(const Bytes& data, bool isSigned)
{
    unsigned long long value = 0;
    for (size_t i = 0; i < data.size(); ++i)
        value |= static_cast<unsigned long long>(data[i]) << (8 * i);
    if (isSigned && !data.empty() && (data.back() & 0x80))
        value |= ~0ull << (8 * data.size());
    return static_cast<long long>(value);
}

// The number in a listed line "Logical Minimum(-127)".
long long ListedNumber(const std::string& line)
{
    const size_t open = line.find('(');
    return open == std::string::npos ? -999999 : std::stoll(line.substr(open + 1));
}

// The next occurrence of a field in tshark's dissection, counted per name.
class Occurrences
{
public:
    explicit Occurrences(const PdmlPacket& packet) : m_Packet(packet) {}

    const testsupport::PdmlField* Next(const std::string& name)
    {
        const auto found = m_Packet.find(name);
        const size_t index = m_Next[name]++;
        if (found == m_Packet.end() || index >= found->second.size())
            return nullptr;
        return &found->second[index];
    }

private:
    const PdmlPacket& m_Packet;
    std::map<std::string, size_t> m_Next;
};

long long ShownNumber(const testsupport::PdmlField* field)
{
    return field ? std::stoll(field->show, nullptr, 0) : -999999;
}

// Consumer controls: a two-byte usage (AC Pan), then a long item.
const Bytes kConsumer = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x0A, 0x38, 0x02, 0x15, 0x81, 0x25, 0x7F,
                         0x75, 0x08, 0x95, 0x01, 0x81, 0x06, 0xC0, 0xFE, 0x02, 0x80, 0xAA, 0xBB};

// A report descriptor's packet of its bytes, for DecodeAs.
struct CUSBHIDPacketOfBytes : CUSBHIDPacket
{
    explicit CUSBHIDPacketOfBytes(const CByteArray& bytes) : CUSBHIDPacket(ReportDescriptorKind, bytes) {}
};

// The number in brackets at the end of a shown line "Usage Page: Vendor
// (0xff00)": the show attribute of usage fields keeps one byte.
long long ShownCode(const testsupport::PdmlField* field)
{
    const size_t open = field ? field->showName.rfind("(0x") : std::string::npos;
    return open == std::string::npos ? -999999 : std::stoll(field->showName.substr(open + 1), nullptr, 16);
}

class HidReportOutside : public TsharkCheck
{
};

TEST_F(HidReportOutside, TsharkReadsEveryItemAsWeDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 4;
    const std::vector<Bytes> descriptors = {kMouse, kKeyboard, kGamepad, TouchScreen(), kConsumer};
    ASSERT_GT(Items(descriptors[3]).size(), 64u);
    UsbmonPcapWriter writer;
    const std::vector<int> frames = WriteReportDescriptors(writer, kDevice, 0x4321, descriptors);
    const std::vector<PdmlPacket> packets = Dissect(writer, "hid-report.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t d = 0; d < descriptors.size(); ++d) {
        SCOPED_TRACE(testing::Message() << "descriptor " << d);
        const PdmlPacket& completed = packets[static_cast<size_t>(frames[d])];
        const CUSBHIDPacket packet = DecodeAs<CUSBHIDPacketOfBytes>(descriptors[d]);
        const std::vector<Item> items = Items(descriptors[d]);
        // usbhid does not parse long items: it is held to the items before
        // the first.
        size_t dissected = 0;
        while (dissected < items.size() && descriptors[d][items[dissected].offset] != 0xFE)
            ++dissected;
        ASSERT_LE(dissected,
                  completed.count("usbhid.item.bSize") ? completed.at("usbhid.item.bSize").size() : 0)
            << "usbhid did not dissect the descriptor";
        // Our fields by the bit they start at.
        std::map<DWORD, std::pair<WORD, ULONGLONG>> fields;
        for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
            CAdvAnlzData value;
            packet.GetFieldData(n, value);
            fields[packet.GetFieldStartBit(n)] = {packet.GetFieldId(n), value.Cast64Bits()};
        }
        const int lines = packet.GetNumberOfReportItems();
        ASSERT_LE(lines, static_cast<int>(items.size()));
        // A packet that holds fewer items ends in one field of the rest.
        const bool cut = packet.GetNumberOfFields() == CAdvAnlzPacket::MaxFields;
        EXPECT_EQ(cut, d == 3);  // the touch screen
        const size_t whole = cut ? static_cast<size_t>(lines - 1) : items.size();
        if (cut) {
            EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, packet.GetFieldId(CAdvAnlzPacket::MaxFields));
            EXPECT_EQ(std::string(packet.GetReportItem(lines - 1)).rfind("Unexpected(", 0), 0u);
        }
        ASSERT_GT(whole, 0u);

        Occurrences shown(completed);
        for (size_t k = 0; k < items.size(); ++k) {
            const Item& item = items[k];
            SCOPED_TRACE(testing::Message() << "item " << k << " at byte " << item.offset);
            if (k >= dissected) {
                // A long item as HID 1.11 lays it out.
                const DWORD at = static_cast<DWORD>(8 * item.offset);
                ASSERT_GE(item.data.size(), 2u);
                const std::vector<Field> all = Fields(packet, RequestSide);
                ASSERT_GE(all.size(), 6u);
                EXPECT_EQ((std::vector<Field>{{HidReportSize, at, 2, 2},
                                              {HidReportType, at + 2, 2, 3},
                                              {HidReportReserved, at + 4, 4, 15},
                                              {HidReportLongDataSize, at + 8, 8, item.data[0]},
                                              {HidReportLongItemTag, at + 16, 8, item.data[1]},
                                              {HidReportData, at + 24, 8u * item.data[0],
                                               static_cast<ULONGLONG>(
                                                   Number(Bytes(item.data.begin() + 2, item.data.end()), false))}}),
                          std::vector<Field>(all.end() - 6, all.end()));
                EXPECT_EQ("Long Item(Tag 80,Size 2)",
                          std::string(packet.GetReportItem(packet.GetNumberOfReportItems() - 1)));
                continue;
            }
            // tshark, HID 1.11 and our fields agree on the prefix.
            EXPECT_EQ(item.size, ShownNumber(shown.Next("usbhid.item.bSize")));
            EXPECT_EQ(item.type, ShownNumber(shown.Next("usbhid.item.bType")));
            EXPECT_EQ(item.tag, ShownNumber(shown.Next("usbhid.item.bTag")));
            const std::string kind = item.type == 0 ? "main" : item.type == 1 ? "global" : "local";
            // What tshark shows of the item's data, in its order.
            const auto next = [&](const char* field) { return shown.Next("usbhid.item." + kind + "." + field); };
            const testsupport::PdmlField* value = nullptr;
            if (item.type == 1 && item.tag == 0) value = next("usage");
            else if (item.type == 2 && item.tag == 0) value = next("usage");
            else if (item.type == 2 && item.tag == 1) value = next("usage_min");
            else if (item.type == 2 && item.tag == 2) value = next("usage_max");
            else if (item.type == 1 && item.tag == 1) value = next("log_min");
            else if (item.type == 1 && item.tag == 2) value = next("log_max");
            else if (item.type == 1 && item.tag == 3) value = next("phy_min");
            else if (item.type == 1 && item.tag == 4) value = next("phy_max");
            else if (item.type == 1 && item.tag == 7) value = next("report_size");
            else if (item.type == 1 && item.tag == 8) value = next("report_id");
            else if (item.type == 1 && item.tag == 9) value = next("report_count");
            else if (item.type == 0 && item.tag == 10) value = next("colltype");
            std::vector<long long> bits;
            if (item.type == 0 && (item.tag == 8 || item.tag == 9 || item.tag == 11)) {
                for (const char* name : {"readonly", "variable", "relative", "wrap", "nonlinear",
                                         "no_preferred_state", "nullstate"})
                    bits.push_back(ShownNumber(next(name)));
                if (item.tag != 8)
                    bits.push_back(ShownNumber(next("volatile")));
                next("reserved");
                next("buffered_bytes");
            }
            if (k >= whole)
                continue;

            const DWORD at = static_cast<DWORD>(8 * item.offset);
            ASSERT_EQ(1u, fields.count(at)) << "no field starts the item";
            EXPECT_EQ(HidReportSize, fields[at].first);
            EXPECT_EQ(item.size, fields[at].second);
            EXPECT_EQ(item.type, fields[at + 2].second);
            EXPECT_EQ(item.tag, fields[at + 4].second);
            const std::string line = Letters(std::string(packet.GetReportItem(static_cast<int>(k))));
            // The item's value: its data bytes with the prefix above them.
            Bytes raw(item.data);
            raw.push_back(descriptors[d][item.offset]);
            if (item.data.empty() && item.type == 0 && item.tag == 12)
                raw = {0xC0};
            const CAdvAnlzData itemValue = packet.GetReportValue(static_cast<int>(k));
            EXPECT_EQ(Bits(raw).Cast64Bits(), itemValue.Cast64Bits());

            if (item.type == 1 && item.tag == 0) {
                // The usage page; the names are ours ("LEDs" where usbhid
                // has "LED", "Vendor-defined" for "Vendor").
                const long long page = ShownCode(value);
                EXPECT_EQ(page, Number(item.data, false));
                EXPECT_EQ(page, fields[at + 8].second);
                EXPECT_EQ(0u, line.rfind("UsagePage(", 0));
            } else if (item.type == 2 && item.tag == 0 && item.data.size() == 1) {
                EXPECT_EQ(ShownNumber(value), fields[at + 8].second);
            } else if (item.type == 2 && item.tag == 0 && item.data.size() == 2) {
                // usbhid reads the two bytes most significant first; HID
                // 1.11 and we read them least significant first.
                EXPECT_EQ(ShownCode(value), (item.data[0] << 8) | item.data[1]);
                EXPECT_EQ(static_cast<ULONGLONG>(Number(item.data, false)), fields[at + 8].second);
            } else if (item.type == 1 && (item.tag == 1 || item.tag == 2 || item.tag == 3 || item.tag == 4)) {
                // Minimum and maximum, signed.
                EXPECT_EQ(ShownNumber(value), Number(item.data, true));
                EXPECT_EQ(ShownNumber(value), ListedNumber(line));
            } else if (item.type == 1 && (item.tag == 7 || item.tag == 8 || item.tag == 9)) {
                EXPECT_EQ(ShownNumber(value), ListedNumber(line));
            } else if (item.type == 0 && item.tag == 10) {
                EXPECT_EQ(ShownNumber(value), fields[at + 8].second);
                EXPECT_EQ(Letters("Collection(" + ShownName(value->showName) + ")"), line);
            } else if (!bits.empty()) {
                // The bits by tshark, by the kernel's masks and by our line.
                const long long data = Number(item.data, false);
                const unsigned masks[] = {HID_FIELD_CONSTANT,   HID_FIELD_VARIABLE,     HID_FIELD_RELATIVE,
                                          HID_FIELD_WRAP,       HID_FIELD_NONLINEAR,    HID_FIELD_NO_PREFERRED,
                                          HID_FIELD_NULL_STATE, HID_FIELD_VOLATILE};
                const char* const set[] = {"Constant", "Variable", "Relative", "Wrap", "NonLinear", "NoPreferred",
                                           "NullState", "Volatile"};
                const char* const clear[] = {"Data", "Array", "Absolute", "NoWrap", "Linear", "Preferred",
                                             "NoNullPosition", "NonVolatile"};
                std::string expected;
                for (size_t b = 0; b < bits.size(); ++b) {
                    EXPECT_EQ((data & masks[b]) != 0, bits[b] != 0) << "bit " << b;
                    expected += std::string(expected.empty() ? "" : ",") + ((data & masks[b]) ? set[b] : clear[b]);
                }
                expected += (data & HID_FIELD_BUFFERED_BYTE) ? ",BufferedBytes" : ",BitField";
                const std::string name = item.tag == 8 ? "Input" : item.tag == 9 ? "Output" : "Feature";
                EXPECT_EQ(Letters(name + "(" + expected + ")"), line);
            }
        }
    }
}

} // namespace
