// The HCI decoder against tshark's Bluetooth dissectors: commands and ACL
// data written as a USB Bluetooth controller carries them (usbmon), SCO data
// as H4 packets with a direction word (link type 201). Skipped, saying why,
// without tshark.
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"
#include "decoders/bluetooth/HCIEventTexts.h"

#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using namespace testsupport;

// H4 packets with a 4-byte direction word before the packet type.
constexpr uint32_t kLinkTypeH4WithDirection = 201;
// The USB address that the enumeration and the later transfers share. They must agree, since
// tshark ties a transfer to the descriptors of its device by this address.
constexpr uint8_t kDevice = 5;

// Fixture of the comparisons with tshark. It looks for the program once per test, and gives the
// test a temporary folder for the capture and a way to turn that capture into parsed packets.
class HciOutside : public testing::Test
{
protected:
    void SetUp() override
    {
        // The search comes before the folder check, so a machine without tshark reports a skip and
        // not a failure. A skip raised in SetUp keeps the test body from running, so the tests
        // themselves need not ask again.
        m_tshark = FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside checks of the HCI "
                            "decoder are skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    // Takes whatever writer has a matching Save, which lets the USB captures and the H4 capture
    // share it. If saving fails the result is an empty list; the tests compare the number of
    // packets with the number of frames written, so that failure surfaces there.
    template <class TWriter>
    std::vector<PdmlPacket> Dissect(const TWriter& writer, const char* name)
    {
        const std::string pcap = m_folder.Path(name);
        if (!writer.Save(pcap))
            return {};
        return DissectPdml(m_tshark, pcap);
    }

    std::string m_tshark;
    TempFolder m_folder;
};

// A number tshark shows ("0x0123", "13"), or -1.
long long ShownNumber(const std::string& show)
{
    // -1 stands for "no number", so a missing field cannot equal a value that was sent. A shown
    // "-1" gives the same result, and a caller that expects signed numbers has to look at the text
    // itself.
    if (show.empty())
        return -1;
    try {
        // Asking rfind to search at position 0 tests the beginning of the text and nothing else.
        // "0x0123" is read in base 16 as 291 and "13" in base 10 as 13; text after the digits is
        // ignored.
        return std::stoll(show, nullptr, show.rfind("0x", 0) == 0 ? 16 : 10);
    } catch (...) {
        // std::stoll throws both for a text without a number and for one too large for its type.
        // Both count as "no number" here.
        return -1;
    }
}

// The bytes of a shown "a0:a1:a2".
HciBytes ShownColonBytes(const std::string& show)
{
    HciBytes out;
    // Each step skips two digits and a colon: for "a0:a1:a2" the starts are 0, 3 and 6. The
    // condition adds 2 to the index because size() - 2 would wrap around for an empty text.
    for (size_t i = 0; i + 2 <= show.size(); i += 3)
        out.push_back(static_cast<BYTE>(std::stoi(show.substr(i, 2), nullptr, 16)));
    return out;
}

// Cuts field n, counted from 1, into bytes in the order in which they were sent. Addresses, keys
// and texts are compared this way because they are too long for a number or shown by tshark in
// another form.
HciBytes FieldBytes(const CProtocolPacket& packet, BYTE n)
{
    CAdvAnlzData value;
    packet.GetFieldData(n, value);
    HciBytes out;
    for (DWORD bit = 0; bit < value.GetLength(); bit += 8)
        out.push_back(value.GetBits(bit, 8).Cast8Bits());
    return out;
}

// The dissector's field for each field of ours that it splits too.
const std::map<WORD, std::vector<std::string>> kCommandFields = {
    {HCILinkOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIVendorOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIUnknownGroupOcf, {"bthci_cmd.opcode.ocf"}},
    {HCILinkOgf, {"bthci_cmd.opcode.ogf"}},
    {HCITotalLength, {"bthci_cmd.param_length"}},
    {HCILap, {"bthci_cmd.lap"}},
    {HCIInquiryLength, {"bthci_cmd.inq_length"}},
    {HCINumResponses, {"bthci_cmd.num_responses"}},
    {HCIMaxPeriodLength, {"bthci_cmd.max_period_length"}},
    {HCIMinPeriodLength, {"bthci_cmd.min_period_length"}},
    {HCIBdAddr, {"bthci_cmd.bd_addr"}},
    {HCIPacketTypeField, {"bthci_cmd.packet_type"}},
    {HCIPageScanRepetitionMode, {"bthci_cmd.page_scan_repetition_mode"}},
    {HCIPageScanMode, {"bthci_cmd.page_scan_mode"}},
    {HCIClockOffsetClockType, {"bthci_cmd.clock_offset"}},
    {HCIClockOffsetValidFlag, {"bthci_cmd.clock_offset_valid"}},
    {HCIAllowRoleSwitch, {"bthci_cmd.allow_role_switch"}},
    {HCIConnectionHandle, {"bthci_cmd.connection_handle"}},
    {HCIReason, {"bthci_cmd.reason"}},
    {HCIRole, {"bthci_cmd.role", "bthci_cmd.acr.role"}},
    {HCILinkKey, {"bthci_cmd.link_key"}},
    {HCIPinCodeLength, {"bthci_cmd.pin_code_length"}},
    {HCIPinCode, {"bthci_cmd.pin_code"}},
    {HCIEncryptionEnable, {"bthci_cmd.encryption_enable"}},
    {HCIKeyFlag, {"bthci_cmd.key_flag"}},
};

// What tshark shows for the field, or an empty text when it shows none of
// the names.
std::string TsharkShow(const PdmlPacket& packet, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (packet.count(name))
            return PdmlShow(packet, name);
    // For a number field this text makes ShownNumber return -1, so the comparison fails and the
    // message tells which name was looked for. With several candidates the first one stands for
    // the whole list.
    return "(none of " + names.front() + ")";
}

// Where our field and tshark's differ, a sentence saying how; empty when
// they agree.
std::string Disagreement(const CHCIPacket& ours, BYTE n, const std::string& show)
{
    // The kind of comparison follows from the field id: addresses, link keys and PINs are compared
    // as bytes or text, and the remaining fields as numbers.
    CAdvAnlzData value;
    ours.GetFieldData(n, value);
    const WORD id = ours.GetFieldId(n);
    const std::string field = std::string(ours.GetFieldName(n)) + " (" + std::to_string(id) + ")";
    // tshark writes an address with its most significant byte first, whereas the packet carries
    // the least significant one first. The bytes 11 22 33 44 55 66 are shown as 66:55:44:33:22:11,
    // so the shown bytes are turned round before comparing.
    if (id == HCIBdAddr) {
        HciBytes shown = ShownColonBytes(show);
        std::reverse(shown.begin(), shown.end());
        return shown == FieldBytes(ours, n) ? "" : field + ": tshark shows " + show;
    }
    // Unlike an address, a link key is shown in the order in which it was sent, so nothing is
    // reversed here.
    if (id == HCILinkKey)
        return ShownColonBytes(show) == FieldBytes(ours, n) ? "" : field + ": tshark shows " + show;
    // The field spans 16 bytes, but tshark shows the digits alone. The bytes up to the first zero
    // are the text; if there is no zero, std::find returns the end and all 16 bytes count.
    if (id == HCIPinCode) {
        const HciBytes bytes = FieldBytes(ours, n);
        const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
        return text == show ? "" : field + ": ours \"" + text + "\", tshark shows " + show;
    }
    // A show that is no number becomes -1 here, and the message then quotes it as it stood.
    const long long shown = ShownNumber(show);
    return shown == static_cast<long long>(value.Cast64Bits())
               ? ""
               : field + ": ours " + std::to_string(value.Cast64Bits()) + ", tshark shows " + show;
}

// Builds a command of group 1 only, since the group is fixed in the second opcode byte. The tests
// of the other groups work with whole opcodes and write their header themselves.
HciBytes Command(WORD ocf, const HciBytes& parameters)
{
    HciBytes bytes(3 + parameters.size());
    bytes[0] = static_cast<BYTE>(ocf);
    // 0x04 is group 1 shifted to the upper six bits of this byte; the two bits below it take the
    // top of the ten-bit OCF.
    bytes[1] = static_cast<BYTE>(0x04 | ocf >> 8);
    bytes[2] = static_cast<BYTE>(parameters.size());
    std::copy(parameters.begin(), parameters.end(), bytes.begin() + 3);
    return bytes;
}

// A USB Bluetooth controller: class E0h, subclass 1, protocol 1; events on
// interrupt IN, ACL data on bulk IN and OUT.
UsbmonPcapWriter BluetoothController()
{
    UsbmonPcapWriter writer;
    // The enumeration has to be the first thing in the capture, because its class codes are what
    // leads tshark to its Bluetooth dissectors. It also takes up frames of its own, so the tests
    // keep the frame number of each transfer and do not count from the first frame. In an endpoint
    // entry the top bit of the address means IN, and type 3 is interrupt, 2 is bulk.
    writer.Enumerate(kDevice, DeviceDescriptor(0x0A12, 0x0001, 0xE0, 0x01, 0x01),
                     ConfigurationDescriptor(1, {{0, 0, 0xE0, 0x01, 0x01,
                                                  {{0x81, 3, 16, 1}, {0x82, 2, 64, 0}, {0x02, 2, 64, 0}}, {}}}));
    return writer;
}

// The command names, letters and digits alike once "HCI_", underscores,
// blanks and case are set aside.
std::string CommandNameKey(std::string name)
{
    // The prefix is dropped at the start of the name alone. "HCI_Inquiry_Cancel" and "Inquiry
    // Cancel" both end as "inquirycancel".
    if (name.rfind("HCI_", 0) == 0)
        name.erase(0, 4);
    std::string out;
    for (char c : name)
        if (c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The key is for comparing two names, not for display. The cast to unsigned char above is
    // needed because std::tolower is undefined for negative values other than EOF.
    return out;
}

// Sends the commands to tshark as one capture, decodes the same bytes with CHCIPacket and compares
// name, total size and field after field.
TEST_F(HciOutside, LinkControlCommandsSplitAsTsharkSplitsThem)
{
    // Six different bytes, so that a wrong byte order or a wrong start cannot pass by chance.
    const HciBytes address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // Joins two byte lists. The head is taken by value, so the shared address and key stay
    // unchanged from one command to the next.
    const auto with = [&](HciBytes head, const HciBytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    HciBytes linkKey;
    for (BYTE b = 0; b < 16; ++b)
        linkKey.push_back(static_cast<BYTE>(0xA0 + b));
    // The length byte and the PIN travel together in this list: 1 + 16 = 17 bytes, with the 12
    // places after "1234" set to zero.
    HciBytes pin = {0x04, '1', '2', '3', '4'};
    pin.resize(17, 0);
    // Parameters per OCF: every link control command, some twice with other
    // values; tshark names each command by its opcode.
    const std::vector<std::pair<WORD, HciBytes>> commands = {
        {0x0001, {0x33, 0x8B, 0x9E, 0x08, 0x05}},
        {0x0002, {}},
        {0x0003, {0x00, 0x10, 0x00, 0x08, 0x33, 0x8B, 0x9E, 0x04, 0x00}},
        {0x0004, {}},
        {0x0005, with(address, {0x18, 0xCC, 0x01, 0x00, 0x23, 0x81, 0x01})},
        {0x0005, with(address, {0x20, 0x00, 0x02, 0x03, 0xFF, 0x7F, 0x00})},
        {0x0006, {0x01, 0x00, 0x13}},
        {0x0007, {0x2A, 0x00, 0xE0, 0x00}},
        {0x0009, with(address, {0x01})},
        {0x000A, with(address, {0x0D})},
        {0x000B, with(address, linkKey)},
        {0x000C, address},
        {0x000D, with(address, pin)},
        {0x000E, address},
        {0x000F, {0x03, 0x0E, 0x08, 0xCC}},
        {0x0011, {0xFF, 0x0E}},
        {0x0013, {0x01, 0x00, 0x01}},
        {0x0015, {0x05, 0x00}},
        {0x0017, {0x01}},
        {0x0019, with(address, {0x02, 0x00, 0x00, 0x80})},
        {0x001B, {0x06, 0x00}},
        {0x001D, {0x07, 0x00}},
        {0x001F, {0x08, 0x00}},
    };
    UsbmonPcapWriter writer = BluetoothController();
    // Runs parallel to sent: entry i is the number of the frame that carries command i.
    std::vector<int> frames;
    std::vector<HciBytes> sent;
    for (const auto& [ocf, parameters] : commands) {
        sent.push_back(Command(ocf, parameters));
        // HCI commands reach a USB controller as class requests to the device on the control
        // endpoint, which is what request type 0x20 says. The length in the setup packet must be
        // the full size of the command, header included.
        frames.push_back(writer.ControlTransfer(kDevice, testsupport::Setup(0x20, 0, 0, 0, static_cast<uint16_t>(sent.back().size())),
                                                UsbBytes(sent.back().begin(), sent.back().end())));
    }
    // Guards the coverage of the list above together with the loop below: the count notices a
    // command added to or taken out of the table, and the loop names a command that is not sent.
    // The list has 23 entries for 22 commands because OCF 0x0005 is sent with two sets of values.
    ASSERT_EQ(22u, HCILinkCommands().size());
    for (const SHCILinkCommand& command : HCILinkCommands())
        ASSERT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.first == command.ocf; }))
            << command.name << " is not sent";
    const std::vector<PdmlPacket> packets = Dissect(writer, "commands.pcap");
    // Must hold before packets is indexed by frame number. It also catches the empty list that
    // Dissect returns when the capture could not be saved.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < sent.size(); ++i) {
        // Frame numbers start at 1 and the vector at 0.
        const PdmlPacket& theirs = packets[frames[i] - 1];
        ASSERT_TRUE(theirs.count("bthci_cmd.opcode")) << "frame " << frames[i] << " is no HCI command to tshark";
        CHCIPacket ours(HciByteArray(sent[i]), HCICommandPacket);
        // The lengths of our fields must add up to the bits sent. This notices a lost tail, which
        // comparing field by field would miss, since that loop visits just the fields that exist.
        EXPECT_EQ(sent[i].size() * 8, [&] {
            DWORD bits = 0;
            for (const HciField& f : HciFieldsOf(ours))
                bits += f.length;
            return bits;
        }());
        // The name of the command, as the opcode's line shows it.
        const std::string opcodeLine = PdmlShowName(theirs, "bthci_cmd.opcode");
        // The line has the form "label: name (number)". The name lies between the first ": " and
        // the last " (", so a parenthesis inside the name does not cut it short.
        const size_t colon = opcodeLine.find(": ");
        const size_t paren = opcodeLine.rfind(" (");
        ASSERT_TRUE(colon != std::string::npos && paren != std::string::npos) << opcodeLine;
        // The start skips the colon and the blank, and the length leaves them out again. In "X:
        // Inquiry (0x0401)" the colon is at 1 and the parenthesis mark at 10, which gives 10 - 1 -
        // 2 = 7 characters.
        EXPECT_EQ(CommandNameKey(opcodeLine.substr(colon + 2, paren - colon - 2)), CommandNameKey(ours.GetRequestName().c_str()))
            << opcodeLine;
        for (BYTE n = 1; n <= ours.GetNumberOfFields(); ++n) {
            // For this case tshark has no field for the whole packet type, so the general lookup
            // below would report a difference that is none.
            if (ours.GetFieldId(n) == HCIPacketTypeField && !theirs.count("bthci_cmd.packet_type")) {
                // An SCO connection's packet type: its HV1, HV2 and HV3 bits.
                CAdvAnlzData value;
                ours.GetFieldData(n, value);
                // Puts the three flags back at bits 5, 6 and 7. The bytes E0 00 that are sent make
                // 0x00E0, and 0x20 | 0x40 | 0x80 gives the same number. A flag that cannot be read
                // is -1, which makes the result negative, so it cannot match.
                const long long bits = ShownNumber(PdmlShow(theirs, "bthci_cmd.packet_type_hv1")) << 5 |
                                       ShownNumber(PdmlShow(theirs, "bthci_cmd.packet_type_hv2")) << 6 |
                                       ShownNumber(PdmlShow(theirs, "bthci_cmd.packet_type_hv3")) << 7;
                EXPECT_EQ(bits, static_cast<long long>(value.Cast64Bits())) << ours.GetRequestName();
                continue;
            }
            // A field id without an entry stops the test instead of being passed over.
            // HCIUnexpected has no entry either, so bytes left over in one of these commands fail
            // here too.
            const auto names = kCommandFields.find(ours.GetFieldId(n));
            ASSERT_NE(kCommandFields.end(), names) << ours.GetRequestName() << ": field " << ours.GetFieldName(n);
            // The empty text is the expected value so that, on a failure, gtest prints the
            // sentence that tells both values.
            EXPECT_EQ("", Disagreement(ours, n, TsharkShow(theirs, names->second))) << ours.GetRequestName();
        }
    }
}

// Compares handle, both flags and length in both directions. The direction is given by the
// endpoint on tshark's side and by the packet type on ours.
TEST_F(HciOutside, AclDataHeadersReadAsTsharkReadsThem)
{
    // The first two bytes share 16 bits: the handle in bits 0 to 11, the boundary flag in 12 and
    // 13, the broadcast flag in 14 and 15. The announced length and the bytes really present are
    // separate arguments; the cases below keep them equal.
    const auto acl = [](WORD handle, BYTE boundary, BYTE broadcast, WORD length, size_t present) {
        // For handle 0x0ABC, boundary 1 and broadcast 2 the bytes are 0xBC and 0x0A | 0x10 | 0x80
        // = 0x9A. A handle above 0x0FFF would run into the flags.
        HciBytes bytes = {static_cast<BYTE>(handle), static_cast<BYTE>(handle >> 8 | boundary << 4 | broadcast << 6),
                          static_cast<BYTE>(length), static_cast<BYTE>(length >> 8)};
        for (size_t i = 0; i < present; ++i)
            bytes.push_back(static_cast<BYTE>(0x40 + i));
        return bytes;
    };
    // Three packets go out on endpoint 0x02 and three come in on 0x82. Among them they take the
    // boundary values 0, 1 and 2 and the broadcast values 0, 1 and 2.
    const struct
    {
        HciBytes bytes;
        uint8_t endpoint;
    } sent[] = {
        {acl(0x001, 2, 0, 3, 3), 0x02},  {acl(0x0EFF, 1, 0, 5, 5), 0x02}, {acl(0x002, 2, 1, 4, 4), 0x02},
        {acl(0x003, 2, 0, 27, 27), 0x82}, {acl(0x0ABC, 1, 2, 1, 1), 0x82}, {acl(0x004, 0, 0, 8, 8), 0x82},
    };
    UsbmonPcapWriter writer = BluetoothController();
    std::vector<int> frames;
    for (const auto& s : sent)
        frames.push_back(writer.BulkTransfer(kDevice, s.endpoint, UsbBytes(s.bytes.begin(), s.bytes.end())));
    const std::vector<PdmlPacket> packets = Dissect(writer, "acl.pcap");
    // Has to hold before the loop, which may look one frame beyond the number it kept.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    for (size_t i = 0; i < std::size(sent); ++i) {
        // An IN transfer's data rides in its completion, the next frame.
        const PdmlPacket& theirs = packets[frames[i] - 1 + (sent[i].endpoint & 0x80 ? 1 : 0)];
        ASSERT_TRUE(theirs.count("bthci_acl.chandle")) << "frame " << frames[i] << " is no ACL data to tshark";
        // The top bit of the endpoint address means IN, that is, from the controller to the host.
        // The decoder has to be told, because the same two broadcast bits are a different field in
        // each direction.
        const HCIPacketType type =
            sent[i].endpoint & 0x80 ? HCIAclControllerToHostPacket : HCIAclHostToControllerPacket;
        CHCIPacket ours(HciByteArray(sent[i].bytes), type);
        // Pairs our field ids with tshark's names. The broadcast entry is chosen by direction; the
        // ids of the other three are the same both ways.
        const std::pair<WORD, const char*> pairs[] = {
            {HCIAclHandle, "bthci_acl.chandle"},
            {HCIAclBoundaryFlag, "bthci_acl.pb_flag"},
            {type == HCIAclHostToControllerPacket ? HCIAclHostBroadcastFlag : HCIAclControllerBroadcastFlag,
             "bthci_acl.bc_flag"},
            {HCIAclLength, "bthci_acl.length"},
        };
        for (const auto& [id, name] : pairs) {
            const BYTE n = ours.GetFieldIndex(id);
            // GetFieldIndex answers 0 for a field the packet does not have, as fields count from
            // 1. Going on with 0 would compare nothing meaningful.
            ASSERT_NE(0, n) << id;
            EXPECT_EQ("", Disagreement(ours, n, PdmlShow(theirs, name))) << i;
        }
    }
}

// Uses an H4 capture with no USB layer around it, so there is no enumeration and no completion
// frame, and packet i of the result belongs to entry i.
TEST_F(HciOutside, ScoDataHeadersReadAsTsharkReadsThem)
{
    // The third entry is a header alone, announcing 0x30 bytes. Both loops below append that data,
    // so the array need not spell it out.
    const HciBytes sent[] = {
        {0x02, 0x00, 0x02, 0xC1, 0xC2},
        {0xFF, 0x0E, 0x03, 0x01, 0x02, 0x03},
        {0x34, 0x02, 0x30},
    };
    LinkPcapWriter writer(kLinkTypeH4WithDirection);
    // Taken by value because the header-only entry is lengthened here while the array stays as it
    // is.
    for (HciBytes bytes : sent) {
        if (bytes.size() == 3)
            bytes.resize(3 + 0x30, 0x55);
        // These five bytes belong to the capture format. Our decoder gets the packet without them
        // and learns its kind from HCIScoDataPacket.
        LinkBytes packet = {0, 0, 0, 0, 0x03};  // sent by the host; SCO data
        packet.insert(packet.end(), bytes.begin(), bytes.end());
        writer.Packet(packet);
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "sco.pcap");
    ASSERT_EQ(std::size(sent), packets.size()) << "tshark could not read the capture";
    for (size_t i = 0; i < std::size(sent); ++i) {
        HciBytes bytes = sent[i];
        // Must append the same data as the loop that wrote the capture, or the two decoders would
        // read different packets.
        if (bytes.size() == 3)
            bytes.resize(3 + 0x30, 0x55);
        CHCIPacket ours(HciByteArray(bytes), HCIScoDataPacket);
        for (const auto& [id, name] : {std::pair<WORD, const char*>{HCIScoHandle, "bthci_sco.chandle"},
                                       std::pair<WORD, const char*>{HCIScoLength, "bthci_sco.length"}}) {
            const BYTE n = ours.GetFieldIndex(id);
            // As with the ACL fields, 0 means that the field was not found.
            ASSERT_NE(0, n) << id;
            EXPECT_EQ("", Disagreement(ours, n, PdmlShow(packets[i], name))) << i;
        }
    }
}

} // namespace

namespace {

// The dissector's fields for the parameters of groups 2 to 6. A name that
// occurs several times in a command (counted lists, intervals and windows)
// is matched occurrence by occurrence.
const std::map<WORD, std::vector<std::string>> kGroupFields = {
    {HCIPolicyOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIHostOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIInformationOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIStatusOcf, {"bthci_cmd.opcode.ocf"}},
    {HCITestingOcf, {"bthci_cmd.opcode.ocf"}},
    {HCIPolicyOgf, {"bthci_cmd.opcode.ogf"}},
    {HCIHostOgf, {"bthci_cmd.opcode.ogf"}},
    {HCIInformationOgf, {"bthci_cmd.opcode.ogf"}},
    {HCIStatusOgf, {"bthci_cmd.opcode.ogf"}},
    {HCITestingOgf, {"bthci_cmd.opcode.ogf"}},
    {HCITotalLength, {"bthci_cmd.param_length"}},
    {HCIBdAddr, {"bthci_cmd.bd_addr"}},
    {HCIConnectionHandle, {"bthci_cmd.connection_handle"}},
    {HCIRole, {"bthci_cmd.role", "bthci_cmd.acr.role"}},
    {HCILinkKey, {"bthci_cmd.link_key"}},
    {HCIPageScanMode, {"bthci_cmd.page_scan_mode"}},
    {HCIHoldModeMaxInterval, {"bthci_cmd.hold_mode_max_int"}},
    {HCIHoldModeMinInterval, {"bthci_cmd.hold_mode_min_int"}},
    {HCISniffMaxInterval, {"bthci_cmd.sniff_max_int"}},
    {HCISniffMinInterval, {"bthci_cmd.sniff_min_int"}},
    {HCISniffAttempt, {"bthci_cmd.sniff_attempt"}},
    {HCISniffTimeout, {"bthci_cmd.timeout"}},
    {HCIBeaconMaxInterval, {"bthci_cmd.beacon_max_int"}},
    {HCIBeaconMinInterval, {"bthci_cmd.beacon_min_int"}},
    {HCIFlags, {"bthci_cmd.flags"}},
    {HCIServiceType, {"bthci_cmd.service_type"}},
    {HCITokenRate, {"bthci_cmd.token_rate"}},
    {HCIPeakBandwidth, {"bthci_cmd.peak_bandwidth"}},
    {HCILatency, {"bthci_cmd.latency"}},
    {HCIDelayVariation, {"bthci_cmd.delay_variation"}},
    {HCIFilterType, {"bthci_cmd.filter_type"}},
    {HCIInquiryResultFilterConditionType, {"bthci_cmd.filter_condition_type"}},
    {HCIConnectionSetupFilterConditionType, {"bthci_cmd.filter_condition_type"}},
    {HCIConditionClassOfDevice, {"btcommon.cod.class_of_device"}},
    {HCIConditionClassOfDeviceMask, {"bthci_cmd.class_of_device_mask"}},
    {HCIConditionAutoAcceptFlag, {"bthci_cmd.auto_accept_flag"}},
    {HCIPINType, {"bthci_cmd.pin_type"}},
    {HCIReadAllFlag, {"bthci_cmd.read_all_flag"}},
    {HCINumKeysToWrite, {"bthci_cmd.num_link_keys"}},
    {HCIDeleteAllFlag, {"bthci_cmd.delete_all_flag"}},
    {HCIConnAcceptTimeout, {"bthci_cmd.timeout"}},
    {HCIPageTimeout, {"bthci_cmd.timeout"}},
    {HCIScanEnable, {"bthci_cmd.scan_enable"}},
    {HCIPageScanInterval, {"bthci_cmd.interval"}},
    {HCIPageScanWindow, {"bthci_cmd.window"}},
    {HCIInquiryScanInterval, {"bthci_cmd.interval"}},
    {HCIInquiryScanWindow, {"bthci_cmd.window"}},
    {HCIAuthenticationEnable, {"bthci_cmd.auth_enable"}},
    {HCIEncryptionMode, {"bthci_cmd.encrypt_mode"}},
    {HCIClassOfDevice, {"btcommon.cod.class_of_device"}},
    {HCIFlushTimeout, {"bthci_cmd.timeout"}},
    {HCINumBroadcastRetran, {"bthci_cmd.num_broad_retran"}},
    {HCIPowerLevelType, {"bthci_cmd.tx_power_level_type"}},
    {HCISCOFlowControlEnable, {"bthci_cmd.flow_control"}},
    {HCIFlowControlEnable, {"bthci_cmd.flow_contr_enable"}},
    {HCIHostACLDataPacketLength, {"bthci_cmd.max_data_length_acl"}},
    {HCIHostSCODataPacketLength, {"bthci_cmd.max_data_length_sco"}},
    {HCIHostTotalNumACLDataPackets, {"bthci_cmd.max_data_num_acl"}},
    {HCIHostTotalNumSCODataPackets, {"bthci_cmd.max_data_num_sco"}},
    {HCINumberOfHandles, {"bthci_cmd.num_handles"}},
    {HCIHostNumOfCompletedPackets, {"bthci_cmd.num_compl_packets"}},
    {HCILinkSupervisionTimeout, {"bthci_cmd.timeout"}},
    {HCINumCurrentIAC, {"bthci_cmd.num_curr_iac"}},
    {HCIIACLAP, {"bthci_cmd.num_iac_lap"}},
    {HCIPageScanPeriodMode, {"bthci_cmd.page_scan_period_mode"}},
    {HCILoopbackMode, {"bthci_cmd.loopback_mode"}},
};

// Parameters that tshark splits into bits: the bits and where they go.
const std::map<WORD, std::vector<std::pair<std::string, int>>> kGroupBitFields = {
    {HCILinkPolicySettings,
     {{"bthci_cmd.link_policy_switch", 0},
      {"bthci_cmd.link_policy_hold", 1},
      {"bthci_cmd.link_policy_sniff", 2},
      {"bthci_cmd.link_policy_park", 3}}},
    {HCIHoldModeActivity,
     {{"bthci_cmd.hold_mode_page", 0}, {"bthci_cmd.hold_mode_inquiry", 1}, {"bthci_cmd.hold_mode_periodic", 2}}},
    {HCIVoiceSetting,
     {{"bthci_cmd.voice.air_coding_format", 0},
      {"bthci_cmd.voice.linear_pcm_bit_pos", 2},
      {"bthci_cmd.voice.input_sample_size", 5},
      {"bthci_cmd.voice.input_data_format", 6},
      {"bthci_cmd.voice.input_coding", 8}}},
};

// The value tshark's bit fields make, or -1 when one is missing.
long long BitsShown(const PdmlPacket& packet, const std::vector<std::pair<std::string, int>>& bits)
{
    // Rebuilds one number from tshark's separate fields so that it can be compared with our
    // undivided one. For the voice setting 0x0160 the sample size gives 1 << 5, the data format 1
    // << 6 and the input coding 1 << 8, and 0x20 | 0x40 | 0x100 is 0x0160.
    long long value = 0;
    for (const auto& [name, shift] : bits) {
        const long long shown = ShownNumber(PdmlShow(packet, name));
        // Gives up at once, since the remaining bits might match by chance. Our parameters here
        // are 8 or 16 bits wide, so -1 cannot equal one of them.
        if (shown < 0)
            return -1;
        value |= shown << shift;
    }
    return value;
}

// The event mask as tshark's bits show it (evt_mask_XY is bit Y of byte
// X), and the bits it shows at all: it leaves some reserved bits out.
std::pair<ULONGLONG, ULONGLONG> EventMaskShown(const PdmlPacket& packet)
{
    // Two sets of bits are collected: which bits are 1, and which bits tshark mentions at all.
    // Without the second, a bit that it leaves out could not be told from a bit that is 0.
    ULONGLONG value = 0;
    ULONGLONG shown = 0;
    for (const auto& [name, fields] : packet) {
        // The prefix has 19 characters and two digits follow it, hence the length of 21 and the
        // positions 19 and 20 below. The test for an empty list protects the call of front().
        if (name.rfind("bthci_cmd.evt_mask_", 0) != 0 || name.size() != 21 || fields.empty())
            continue;
        // evt_mask_12 is bit 2 of byte 1, so bit 8 * 1 + 2 = 10 of the mask.
        const ULONGLONG bit = 1ull << (8 * (name[19] - '0') + (name[20] - '0'));
        shown |= bit;
        // Compares with 0 and not with -1, so an unreadable value counts as a clear bit while the
        // bit is still marked as shown.
        if (ShownNumber(fields.front().show) > 0)
            value |= bit;
    }
    return {value, shown};
}

// The occurrence counts from 0. A name that is absent and a name that occurs too few times both
// give an empty text, which the callers turn into a message of their own.
std::string ShownAt(const PdmlPacket& packet, const std::string& name, size_t occurrence)
{
    const auto it = packet.find(name);
    return it == packet.end() || it->second.size() <= occurrence ? std::string() : it->second[occurrence].show;
}

} // namespace

namespace {

// The three request names that differ from tshark's opcode names.
const char* const kReviewedNames[] = {"Read_Transmit_Power_Level", "HCI_Read_BD_Address", "HCI_Get_Link_Quality"};

// Adds the removal of tabs to CommandNameKey. It is applied to both names, so a tab on either side
// makes no difference.
std::string NameKey(std::string name)
{
    name = CommandNameKey(name);
    name.erase(std::remove(name.begin(), name.end(), '\t'), name.end());
    return name;
}

// Parameters for each command of groups 2 to 6, by opcode.
std::vector<std::pair<WORD, HciBytes>> GroupCommands()
{
    const HciBytes address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const auto with = [](HciBytes head, const HciBytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Sixteen different bytes, so a key that is read one byte off or backwards does not compare
    // equal.
    HciBytes key;
    for (BYTE b = 0; b < 16; ++b)
        key.push_back(static_cast<BYTE>(0xB0 + b));
    // The key is the whole opcode, group << 10 | OCF: group 3 with OCF 0x13 is 0x0C13. The map
    // supplies the bytes alone; what is sent, and in which order, is decided by the loop over the
    // command table.
    const std::map<WORD, HciBytes> parameters = {
        {0x0801, {0x2A, 0x00, 0x00, 0x08, 0x00, 0x04}},
        {0x0803, {0x2A, 0x00, 0x00, 0x08, 0x00, 0x04, 0x01, 0x00, 0x02, 0x00}},
        {0x0804, {0x2A, 0x00}},
        {0x0805, {0x2B, 0x00, 0x00, 0x02, 0x00, 0x01}},
        {0x0806, {0x2C, 0x00}},
        {0x0807, {0x2A, 0x00, 0x00, 0x02, 0x10, 0x20, 0x30, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x00,
                  0x01, 0x02, 0x03, 0x04}},
        {0x0809, {0x2D, 0x00}},
        {0x080B, with(address, {0x01})},
        {0x080C, {0x2E, 0x00}},
        {0x080D, {0x2F, 0x00, 0x05, 0x00}},
        {0x0C01, {0xFF, 0x9F, 0xFB, 0xFF, 0x07, 0xF8, 0xBF, 0x3D}},
        {0x0C05, {0x01, 0x01, 0x0C, 0x02, 0x5A, 0xFF, 0xFF, 0x00}},
        {0x0C08, {0x30, 0x00}},
        {0x0C0A, {0x01}},
        {0x0C0D, with(address, {0x00})},
        {0x0C11, with(with({0x02}, address), with(key, with(address, key)))},
        {0x0C12, with(address, {0x01})},
        // A name is sent as all its 248 bytes.
        {0x0C13, [] {
             // The lambda is called on the spot, because padding the name to its full size takes a
             // statement and the map is built from one initializer.
             HciBytes name = {'O', 's', 't', 'r', 'e', 'l', 'v', 'a'};
             name.resize(248, 0x00);
             return name;
         }()},
        {0x0C16, {0xA0, 0x1F}},
        {0x0C18, {0x00, 0x20}},
        {0x0C1A, {0x03}},
        {0x0C1C, {0x00, 0x08, 0x12, 0x00}},
        {0x0C1E, {0x00, 0x10, 0x12, 0x00}},
        {0x0C20, {0x01}},
        {0x0C22, {0x02}},
        {0x0C24, {0x0C, 0x02, 0x5A}},
        {0x0C26, {0x60, 0x01}},
        {0x0C27, {0x31, 0x00}},
        {0x0C28, {0x32, 0x00, 0x40, 0x00}},
        {0x0C2A, {0x03}},
        {0x0C2C, {0x05}},
        {0x0C2D, {0x33, 0x00, 0x01}},
        {0x0C2F, {0x01}},
        {0x0C31, {0x03}},
        {0x0C33, {0x9B, 0x06, 0x40, 0x14, 0x00, 0x0A, 0x00}},
        {0x0C35, {0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00}},
        {0x0C36, {0x34, 0x00}},
        {0x0C37, {0x35, 0x00, 0x00, 0x7D}},
        {0x0C3A, {0x02, 0x33, 0x8B, 0x9E, 0x00, 0x8B, 0x9E}},
        {0x0C3C, {0x02}},
        {0x0C3E, {0x01}},
        {0x1401, {0x36, 0x00}},
        {0x1402, {0x37, 0x00}},
        {0x1403, {0x38, 0x00}},
        {0x1405, {0x39, 0x00}},
        {0x1802, {0x01}},
    };
    std::vector<std::pair<WORD, HciBytes>> out;
    // Follows the table of groups, so the commands go out in table order. A command without an
    // entry in the map is sent with no parameters and a total length of 0; one that does have
    // parameters therefore needs an entry, or its fields go uncompared.
    for (const SHCICommandGroup& group : HCICommandGroups())
        for (const SHCICommand& command : group.commands) {
            // OCFs repeat from group to group, so the group has to be part of the key.
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            const auto it = parameters.find(opcode);
            out.emplace_back(opcode, it == parameters.end() ? HciBytes{} : it->second);
        }
    return out;
}

// The same comparison as for link control, with two additions: parameters that tshark splits into
// bits are put together again, and names that occur several times in a command are matched in
// order.
TEST_F(HciOutside, GroupCommandsSplitAsTsharkSplitsThem)
{
    const std::vector<std::pair<WORD, HciBytes>> commands = GroupCommands();
    // Fails when a command is added to or removed from the tables, as a reminder that the
    // parameters and the field map may need an entry.
    ASSERT_EQ(73u, commands.size());
    UsbmonPcapWriter writer = BluetoothController();
    std::vector<int> frames;
    std::vector<HciBytes> sent;
    for (const auto& [opcode, parameters] : commands) {
        // The opcode goes low byte first: 0x0C13 becomes 13 0C. The longest parameters here are
        // the 248 bytes of a name, which the one-byte length still holds.
        HciBytes bytes = {static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8),
                          static_cast<BYTE>(parameters.size())};
        bytes.insert(bytes.end(), parameters.begin(), parameters.end());
        sent.push_back(bytes);
        frames.push_back(writer.ControlTransfer(kDevice, testsupport::Setup(0x20, 0, 0, 0, static_cast<uint16_t>(bytes.size())),
                                                UsbBytes(bytes.begin(), bytes.end())));
    }
    const std::vector<PdmlPacket> packets = Dissect(writer, "groups.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    // Names that differ are collected instead of failing at once. The whole list is compared at
    // the end, so an additional difference fails, and so does a known one that has gone away.
    std::vector<std::string> differing;
    for (size_t i = 0; i < sent.size(); ++i) {
        const PdmlPacket& theirs = packets[frames[i] - 1];
        ASSERT_TRUE(theirs.count("bthci_cmd.opcode")) << "frame " << frames[i] << " is no HCI command to tshark";
        CHCIPacket ours(HciByteArray(sent[i]), HCICommandPacket);
        const std::string request = ours.GetRequestName().c_str();
        const std::string opcodeLine = PdmlShowName(theirs, "bthci_cmd.opcode");
        const size_t colon = opcodeLine.find(": ");
        const size_t paren = opcodeLine.rfind(" (");
        ASSERT_TRUE(colon != std::string::npos && paren != std::string::npos) << opcodeLine;
        if (NameKey(opcodeLine.substr(colon + 2, paren - colon - 2)) != NameKey(request))
            differing.push_back(request);

        // Starts afresh for each command. Opcode 0x0C11 carries two records of address and key, so
        // its first address is compared with occurrence 0 of tshark's address and its second with
        // occurrence 1.
        std::map<std::string, size_t> occurrences;
        for (BYTE n = 1; n <= ours.GetNumberOfFields(); ++n) {
            const WORD id = ours.GetFieldId(n);
            CAdvAnlzData value;
            ours.GetFieldData(n, value);
            if (id == HCIEventMask) {
                // The minimum below is needed for the comparison to mean something. If tshark
                // showed none of these bits, shown and mask would both be 0 and the masked values
                // would agree. The constant covers the lowest 33 bits.
                const auto [mask, shown] = EventMaskShown(theirs);
                // Most of the 33 events of Bluetooth 1.1 (it leaves out those
                // that cannot be masked).
                EXPECT_LE(30, std::popcount(shown & 0x1FFFFFFFFull));
                // Our value is cut down to the bits tshark shows; a bit that it leaves out is not
                // compared.
                EXPECT_EQ(value.Cast64Bits() & shown, mask) << request;
                continue;
            }
            // These parameters have no single field in tshark, so they have to leave the loop body
            // before the lookup below, which would not find them.
            if (const auto bits = kGroupBitFields.find(id); bits != kGroupBitFields.end()) {
                EXPECT_EQ(static_cast<long long>(value.Cast64Bits()), BitsShown(theirs, bits->second)) << request;
                continue;
            }
            if (id == HCIName) {
                // Our field keeps the zero padding after the name, while tshark shows the text
                // alone, so the bytes are cut at the first zero.
                const HciBytes bytes = FieldBytes(ours, n);
                EXPECT_EQ(std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0)),
                          PdmlShow(theirs, "bthci_cmd.device_name"));
                continue;
            }
            const auto names = kGroupFields.find(id);
            ASSERT_NE(kGroupFields.end(), names) << request << ": field " << ours.GetFieldName(n);
            // Begins with the first candidate so that there is a name to report even when the
            // packet has none of them. A role, for example, is found under one of two names,
            // depending on the command.
            std::string name = names->second.front();
            for (const std::string& candidate : names->second)
                if (theirs.count(candidate))
                    name = candidate;
            // Counted by tshark's name and not by our id, because several of our ids can map to
            // one name. The operator creates a missing counter as 0, and the increment takes
            // effect after the current value was used.
            const std::string show = ShownAt(theirs, name, occurrences[name]++);
            EXPECT_EQ("", Disagreement(ours, n, show.empty() ? "(no " + name + ")" : show)) << request;
        }
    }
    // The order matters as well: the names are found in the order of the command tables, and the
    // list above is written in that order.
    EXPECT_EQ(std::vector<std::string>(std::begin(kReviewedNames), std::end(kReviewedNames)), differing);
}

} // namespace

namespace {

// Events as a controller sends them: one of every code of 0x01 to 0x20,
// some twice, and a Command Complete for every command with return
// parameters, by the bytes of their layouts.
std::vector<HciBytes> SentEvents()
{
    const HciBytes address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const auto with = [](HciBytes head, const HciBytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // An event header is one byte shorter than that of a command: the code and the length of the
    // parameters, with no opcode.
    const auto event = [](BYTE code, const HciBytes& parameters) {
        HciBytes out = {code, static_cast<BYTE>(parameters.size())};
        out.insert(out.end(), parameters.begin(), parameters.end());
        return out;
    };
    const HciBytes key(16, 0xC3);
    HciBytes name = {'O', 's', 't', 'r', 'e', 'l', 'v', 'a'};
    name.resize(248, 0);
    // Code 0x0E is left out here because the loop below makes those events. Code 0x0F appears with
    // a status of 0 and with an error. Events that hold counted lists, 0x02 and 0x13, are given
    // two records, so that the matching of repeated names is put to use.
    std::vector<HciBytes> out = {
        event(0x01, {0x00}),
        event(0x02, with(with({0x02}, address), {0x01, 0x02, 0x00, 0x0C, 0x02, 0x5A, 0x34, 0x92, 0xA1, 0xA2, 0xA3,
                                                  0xA4, 0xA5, 0xA6, 0x00, 0x00, 0x01, 0x04, 0x01, 0x00, 0x10, 0x00})),
        event(0x03, with(with({0x00, 0x2A, 0x00}, address), {0x01, 0x00})),
        event(0x04, with(address, {0x0C, 0x02, 0x5A, 0x01})),
        event(0x05, {0x00, 0x2A, 0x00, 0x13}),
        event(0x06, {0x05, 0x2A, 0x00}),
        event(0x07, with(with({0x00}, address), name)),
        event(0x08, {0x00, 0x2A, 0x00, 0x01}),
        event(0x09, {0x00, 0x2B, 0x00}),
        event(0x0A, {0x00, 0x2C, 0x00, 0x01}),
        event(0x0B, {0x00, 0x2D, 0x00, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}),
        event(0x0C, {0x00, 0x2E, 0x00, 0x01, 0x0A, 0x00, 0x34, 0x12}),
        event(0x0D, {0x00, 0x2F, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x30, 0x00,
                     0x00, 0x00, 0x40, 0x00, 0x00}),
        event(0x0F, {0x00, 0x01, 0x01, 0x04}),
        event(0x0F, {0x0C, 0x01, 0x05, 0x04}),
        event(0x10, {0x05}),
        event(0x11, {0x2A, 0x00}),
        event(0x12, with(with({0x00}, address), {0x01})),
        event(0x13, {0x02, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00}),
        event(0x14, {0x00, 0x2A, 0x00, 0x02, 0x00, 0x08}),
        event(0x15, with(with({0x01}, address), key)),
        event(0x16, address),
        event(0x17, address),
        event(0x18, with(with(address, key), {0x01})),
        event(0x19, {0x03, 0x0C, 0x00}),
        event(0x1A, {0x01}),
        event(0x1B, {0x2A, 0x00, 0x05}),
        event(0x1C, {0x00, 0x2A, 0x00, 0x34, 0x12}),
        event(0x1D, {0x00, 0x2A, 0x00, 0x18, 0xCC}),
        event(0x1E, {0x2A, 0x00}),
        event(0x1F, with(address, {0x01})),
        event(0x20, with(address, {0x02})),
    };
    // Each command with return parameters, its parameters made of
    // different bytes, a status of 0.
    for (const SHCIReturnGroup& group : HCIReturnParameterGroups())
        for (const SHCIReturnParameters& command : group.commands) {
            // A command without return parameters gets no Command Complete event here.
            if (command.parameters.empty())
                continue;
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            // A Command Complete begins with the number of command packets and the opcode, low
            // byte first. That makes three bytes, which the filling loop below relies on to find
            // the status.
            HciBytes parameters = {0x01, static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8)};
            for (WORD id : command.parameters) {
                // The default lengths are in bits. Using them to size the data keeps the event in
                // step with the layout that the decoder reads.
                const DWORD bytes = CHCISpec::GetInstance()->GetDefaultFieldAttr(id)->m_dwLength / 8;
                // Filled with a readable, zero-padded name instead of counting bytes, since this
                // field is compared as text.
                if (id == 27178) {
                    parameters.insert(parameters.end(), name.begin(), name.end());
                    continue;
                }
                // Settings of defined bits only: tshark shows those.
                static const std::map<WORD, HciBytes> kSettings = {
                    {27159, {0x05, 0x00}}, {HCIVoiceSetting, {0x60, 0x00}}, {27215, {0x03}}};
                // The bits tshark does not name would be missing from the rebuilt number, so
                // arbitrary bytes could not compare equal here.
                if (const auto setting = kSettings.find(id); setting != kSettings.end()) {
                    parameters.insert(parameters.end(), setting->second.begin(), setting->second.end());
                    continue;
                }
                if (id == 27230) {
                    // One IAC: its count and the first two bytes of its LAP
                    // are the field; the LAP's last byte is left over.
                    parameters.insert(parameters.end(), {0x01, 0x33, 0x8B, 0x9E});
                    continue;
                }
                // With three bytes present, the next one is the status and is set to 0. After that
                // a byte's value comes from its position: the fifth byte is 0x10 + 4 = 0x14, the
                // sixth 0x15. Neighbours differ, so a field read from the wrong place shows up.
                for (DWORD i = 0; i < bytes; ++i)
                    parameters.push_back(parameters.size() == 3 ? 0x00 : static_cast<BYTE>(0x10 + parameters.size()));
            }
            out.push_back(event(0x0E, parameters));
        }
    return out;
}

// The dissector's field of each field of ours in events; a name that
// occurs several times in an event (records, HCI version and revision) is
// matched occurrence by occurrence. Every "Status" field is
// bthci_evt.status.
const std::map<WORD, std::string> kEventFields = {
    {HCIEventCode, "bthci_evt.code"},
    {HCIEventTotalLength, "bthci_evt.param_length"},
    {HCINumCommandPackets, "bthci_evt.num_command_packets"},
    {HCILinkOcf, "bthci_evt.opcode.ocf"},
    {HCIVendorOcf, "bthci_evt.opcode.ocf"},
    {HCIUnknownGroupOcf, "bthci_evt.opcode.ocf"},
    {HCIPolicyOcf, "bthci_evt.opcode.ocf"},
    {HCIHostOcf, "bthci_evt.opcode.ocf"},
    {HCIInformationOcf, "bthci_evt.opcode.ocf"},
    {HCIStatusOcf, "bthci_evt.opcode.ocf"},
    {HCITestingOcf, "bthci_evt.opcode.ocf"},
    {HCILinkOgf, "bthci_evt.opcode.ogf"},
    {HCIPolicyOgf, "bthci_evt.opcode.ogf"},
    {HCIHostOgf, "bthci_evt.opcode.ogf"},
    {HCIInformationOgf, "bthci_evt.opcode.ogf"},
    {HCIStatusOgf, "bthci_evt.opcode.ogf"},
    {HCITestingOgf, "bthci_evt.opcode.ogf"},
    {27093, "bthci_evt.num_responses"},
    {27094, "bthci_evt.bd_addr"},
    {27095, "bthci_evt.page_scan_repetition_mode"},
    {27096, "bthci_evt.page_scan_period_mode"},
    {27097, "bthci_evt.page_scan_mode"},
    {27098, "btcommon.cod.class_of_device"},
    {27099, "bthci_evt.clock_offset"},
    {27101, "bthci_evt.connection_handle"},
    {27102, "bthci_evt.link_type"},
    {27103, "bthci_evt.encryption_mode"},
    {HCIReason, "bthci_evt.reason"},
    {27107, "bthci_evt.remote_name"},
    {27109, "bthci_evt.encryption_enable"},
    {27112, "bthci_evt.key_flag"},
    {27116, "bthci_evt.lmp_vers_nr"},
    {27117, "bthci_evt.comp_id"},
    {27118, "bthci_evt.lmp_sub_vers_nr"},
    {27120, "bthci_evt.flags"},
    {27121, "bthci_evt.service_type"},
    {27122, "bthci_evt.token_rate"},
    {27123, "bthci_evt.peak_bandwidth"},
    {27124, "bthci_evt.latency"},
    {27125, "bthci_evt.delay_variation"},
    {27130, "bthci_evt.hardware_code"},
    {27132, "bthci_evt.role"},
    {27133, "bthci_evt.num_handles"},
    {27134, "bthci_evt.num_compl_packets"},
    {27136, "bthci_evt.current_mode"},
    {27137, "bthci_evt.interval"},
    {27138, "bthci_evt.num_keys"},
    {27139, "bthci_evt.link_key"},
    {27140, "bthci_evt.key_type"},
    {27141, "bthci_cmd.opcode"},
    {27142, "bthci_evt.max_slots"},
    {27145, "bthci_evt.packet_type"},
    {27151, "bthci_evt.bd_addr"},
    {27156, "bthci_evt.connection_handle"},
    {27157, "bthci_evt.curr_role"},
    {27166, "bthci_evt.pin_type"},
    {27170, "bthci_evt.max_num_keys"},
    {27171, "bthci_evt.num_keys_read"},
    {27173, "bthci_evt.num_keys_written"},
    {27175, "bthci_evt.num_keys_deleted"},
    {27178, "bthci_evt.device_name"},
    {27180, "bthci_evt.timeout"},
    {27183, "bthci_evt.timeout"},
    {27186, "bthci_evt.scan_enable"},
    {27189, "bthci_evt.interval"},
    {27190, "bthci_evt.window"},
    {27193, "bthci_evt.interval"},
    {27194, "bthci_evt.window"},
    {27197, "bthci_evt.auth_enable"},
    {27200, "bthci_evt.encryption_mode"},
    {27203, "btcommon.cod.class_of_device"},
    {27209, "bthci_evt.timeout"},
    {27212, "bthci_evt.num_broad_retran"},
    {27218, "bthci_evt.transmit_power_level"},
    {27220, "bthci_evt.sco_flow_cont_enable"},
    {27225, "bthci_evt.timeout"},
    {27228, "bthci_evt.num_supp_iac"},
    {27233, "bthci_evt.page_scan_period_mode"},
    {27236, "bthci_evt.page_scan_mode"},
    {27239, "bthci_evt.hci_vers_nr"},
    {27240, "bthci_evt.hci_vers_nr"},
    {27241, "bthci_evt.lmp_vers_nr"},
    {27242, "bthci_evt.comp_id"},
    {27243, "bthci_evt.lmp_sub_vers_nr"},
    {27247, "bthci_evt.max_data_length_acl"},
    {27248, "bthci_evt.max_data_length_sco"},
    {27249, "bthci_evt.max_data_num_acl"},
    {27250, "bthci_evt.max_data_num_sco"},
    {27252, "bthci_evt.country_code"},
    {27254, "bthci_evt.bd_addr"},
    {27256, "bthci_evt.failed_contact_counter"},
    {27259, "bthci_evt.link_quality"},
    {27261, "bthci_evt.rssi"},
    {27263, "bthci_evt.loopback_mode"},
};

// Parameters that tshark splits into bits: the bits and where they go.
const std::map<WORD, std::vector<std::pair<std::string, int>>> kEventBitFields = {
    {27159,
     {{"bthci_evt.link_policy_switch", 0},
      {"bthci_evt.link_policy_hold", 1},
      {"bthci_evt.link_policy_sniff", 2},
      {"bthci_evt.link_policy_park", 3}}},
    {27215,
     {{"bthci_evt.hold_mode_page", 0}, {"bthci_evt.hold_mode_inquiry", 1}, {"bthci_evt.hold_mode_periodic", 2}}},
    {HCIVoiceSetting,
     {{"bthci_evt.voice.air_coding_format", 0},
      {"bthci_evt.voice.linear_pcm_bit_pos", 2},
      {"bthci_evt.voice.input_sample_size", 5},
      {"bthci_evt.voice.input_data_format", 6},
      {"bthci_evt.voice.input_coding", 8}}},
};

// The fields tshark shows as numbers of fewer bits than ours: the bits it
// shows. Clock_Offset: bits 0 to 14 (bit 15 is reserved).
const std::map<WORD, ULONGLONG> kEventShownBits = {{27099, 0x7FFF}};

// The four event names that differ from tshark's event-code names.
const char* const kReviewedEventNames[] = {"ConnectionCompleteEvent", "ConnectionRequestEvent",
                                           "DisconnectionCompleteEvent", "ReadRemoteSupportedFeaturesCompleteEvent"};

// Brings our event names and tshark's to one form: "InquiryCompleteEvent" and "Inquiry Complete"
// would both become "inquirycomplete".
std::string EventNameKey(std::string name)
{
    const size_t event = name.rfind("Event");
    // The word is removed only where it ends the name. The check for npos comes first because
    // adding 5 to it would wrap around.
    if (event != std::string::npos && event + 5 == name.size())
        name.erase(event);
    std::string out;
    for (char c : name)
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Where our field and tshark's differ, a sentence saying how; empty when
// they agree.
std::string EventDisagreement(const CHCIPacket& ours, BYTE n, const std::string& show)
{
    // The counterpart of Disagreement for events, whose fields have ids of their own. It adds two
    // cases to the numbers: values that tshark shows with fewer bits, and signed values.
    CAdvAnlzData value;
    ours.GetFieldData(n, value);
    const WORD id = ours.GetFieldId(n);
    const std::string field = std::string(ours.GetFieldName(n)) + " (" + std::to_string(id) + ")";
    const HciBytes bytes = FieldBytes(ours, n);
    // These ids are the ones mapped to bthci_evt.bd_addr. As in commands, the shown address has to
    // be reversed to match the order on the wire.
    if (id == 27094 || id == 27151 || id == 27254) {
        HciBytes shown = ShownColonBytes(show);
        std::reverse(shown.begin(), shown.end());
        return shown == bytes ? "" : field + ": tshark shows " + show;
    }
    // The link key is compared in the order sent, without reversing.
    if (id == 27139)
        return ShownColonBytes(show) == bytes ? "" : field + ": tshark shows " + show;
    // Both names are padded to 248 bytes in the packet, and tshark shows them up to the first
    // zero.
    if (id == 27107 || id == 27178) {
        const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
        return text == show ? "" : field + ": ours \"" + text + "\", tshark shows " + show;
    }
    // The clock offset sent as 34 92 is 0x9234 to us. Masked with 0x7FFF it becomes 0x1234, the
    // number that tshark shows.
    ULONGLONG number = value.Cast64Bits();
    if (const auto bits = kEventShownBits.find(id); bits != kEventShownBits.end())
        number &= bits->second;
    // Our value is unsigned, so a negative number is moved up by the range of the field: -20 in 8
    // bits becomes -20 + 256 = 236. The minus sign is looked for in the text because ShownNumber
    // also returns -1 when there was no number. The limit of 64 bits keeps the shift defined.
    long long shown = ShownNumber(show);
    // Signed numbers: power levels and RSSI.
    if (shown < 0 && !show.empty() && show[0] == '-' && value.GetLength() < 64)
        shown += 1ll << value.GetLength();
    return shown == static_cast<long long>(number)
               ? ""
               : field + ": ours " + std::to_string(number) + ", tshark shows " + show;
}

// Sends the events as interrupt transfers of the controller and compares code names and fields.
// Most of the special cases below deal with fields that tshark shows in part or under another
// name.
TEST_F(HciOutside, EventsReadAsTsharkReadsThem)
{
    const std::vector<HciBytes> sent = SentEvents();
    UsbmonPcapWriter writer = BluetoothController();
    std::vector<int> frames;
    for (const HciBytes& bytes : sent)
        frames.push_back(writer.InterruptTransfer(kDevice, 0x81, UsbBytes(bytes.begin(), bytes.end())));
    const std::vector<PdmlPacket> packets = Dissect(writer, "events.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    std::vector<std::string> differing;
    // The codes whose name was compared already. Command Complete is sent many times, and without
    // this a differing name would enter the list once for every such event. At the end it also
    // serves to check that no code was left out.
    std::vector<BYTE> named;
    for (size_t i = 0; i < sent.size(); ++i) {
        // An IN transfer's data rides in its completion, the next frame.
        const PdmlPacket& theirs = packets[frames[i]];
        // Frame numbers start at 1, so using the kept number as an index reaches the frame after
        // it, and the message adds 1 to name that frame.
        ASSERT_TRUE(theirs.count("bthci_evt.code")) << "frame " << frames[i] + 1 << " is no HCI event to tshark";
        const CHCIPacket ours(HciByteArray(sent[i]), HCIEventPacket);
        const std::string request = ours.GetRequestName().c_str();
        const BYTE code = sent[i][0];
        if (std::find(named.begin(), named.end(), code) == named.end()) {
            named.push_back(code);
            // "Event Code: Inquiry Complete (0x01)"
            const std::string line = PdmlShowName(theirs, "bthci_evt.code");
            const size_t colon = line.find(": ");
            const size_t paren = line.rfind(" (");
            ASSERT_TRUE(colon != std::string::npos && paren != std::string::npos) << line;
            // The table is indexed by the code less 1, so it must list the events in the order of
            // their codes, starting at 0x01 and without gaps.
            const char* ourName = HCIEvents()[code - 1].name;
            if (EventNameKey(line.substr(colon + 2, paren - colon - 2)) != EventNameKey(ourName))
                differing.push_back(ourName);
        }
        std::map<std::string, size_t> occurrences;
        for (BYTE n = 1; n <= ours.GetNumberOfFields(); ++n) {
            const WORD id = ours.GetFieldId(n);
            CAdvAnlzData value;
            ours.GetFieldData(n, value);
            // Not compared as a whole, because our field also holds bits that tshark leaves out.
            if (id == 27114 || id == 27245) {
                // The LMP features: tshark shows only the bits it names.
                continue;
            }
            // Our field ends inside the LAP, which tshark reads whole, so the two halves are
            // checked separately.
            if (id == 27230) {
                // The count of IACs is the field's low byte; the LAP's last
                // byte follows as unexpected.
                EXPECT_EQ(ShownNumber(PdmlShow(theirs, "bthci_evt.num_curr_iac")),
                          static_cast<long long>(value.Cast64Bits() & 0xFF));
                // The LAP bytes 33 8B 9E make 0x9E8B33. Shifted right by 16 this leaves 0x9E, the
                // byte that follows our field as the first of the unexpected ones.
                EXPECT_EQ(ShownNumber(PdmlShow(theirs, "bthci_evt.iac_lap")) >> 16,
                          static_cast<long long>(FieldBytes(ours, static_cast<BYTE>(n + 1)).at(0)));
                // Leaves the loop instead of going on to the next field: the leftover byte was
                // just checked, and as an unexpected field it has no entry in kEventFields.
                break;
            }
            // A Loopback Command event returns the command it was sent. The bytes 03 0C 00 hold
            // the opcode 0x0C03, which is split into fields, and a parameter length of 0, which is
            // left to the unexpected field.
            if (id == HCIUnexpected && code == 0x19) {
                // The rest of the looped command: its parameter length first.
                EXPECT_EQ(ShownNumber(PdmlShow(theirs, "bthci_cmd.param_length")),
                          static_cast<long long>(FieldBytes(ours, n).at(0)));
                continue;
            }
            // As with the commands, tshark has no field for the whole setting, so its bits are put
            // together before the comparison.
            if (const auto bits = kEventBitFields.find(id); bits != kEventBitFields.end()) {
                EXPECT_EQ(static_cast<long long>(value.Cast64Bits()), BitsShown(theirs, bits->second)) << request;
                continue;
            }
            std::string name;
            // Decided by the name of the field, because the status has a different id from one
            // event or command to another, and listing those ids would add nothing.
            if (ours.GetFieldName(n) == "Status") {
                name = "bthci_evt.status";
            } else {
                const auto found = kEventFields.find(id);
                ASSERT_NE(kEventFields.end(), found) << request << ": field " << ours.GetFieldName(n) << " " << id;
                name = found->second;
            }
            // Counted by tshark's name: 27239 and 27240 both map to bthci_evt.hci_vers_nr, so the
            // first takes occurrence 0 and the second occurrence 1.
            const std::string show = ShownAt(theirs, name, occurrences[name]++);
            EXPECT_EQ("", EventDisagreement(ours, n, show.empty() ? "(no " + name + ")" : show)) << request;
        }
    }
    // The codes 0x01 to 0x20 make 32. Command Complete comes from the table of return parameters
    // alone, so this would also notice if that table yielded no event.
    EXPECT_EQ(32u, named.size());
    EXPECT_EQ(std::vector<std::string>(std::begin(kReviewedEventNames), std::end(kReviewedEventNames)), differing);
}

} // namespace
