// The link control commands (OGF 1): their parameters, the command's own
// descriptions and the names of values.
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// The opcode bytes of a link control command and its parameter bytes with
// the total length before them.
HciBytes LinkCommand(WORD ocf, const HciBytes& parameters)
{
    // Three header bytes come first: the 16-bit opcode, low byte first, and the total length. The
    // length is one byte, so a caller can describe at most 255 parameter bytes truthfully; a
    // longer list would still be copied whole but with a wrapped length.
    HciBytes bytes(3 + parameters.size());
    bytes[0] = static_cast<BYTE>(ocf);
    // The shift binds tighter than the OR. The group number sits in the upper six bits of the
    // opcode, so group 1 is 1 << 2 = 0x04 in this byte, and bits 8 and 9 of the OCF fill the two
    // bits below it. OCF 0x0019 gives 0x19, 0x04. An OCF of 0x400 or more would spill into the
    // group number.
    bytes[1] = static_cast<BYTE>(0x04 | ocf >> 8);
    bytes[2] = static_cast<BYTE>(parameters.size());
    std::copy(parameters.begin(), parameters.end(), bytes.begin() + 3);
    return bytes;
}

// Walks one parameterless command through three lengths: exactly its header, header plus two stray
// bytes, and an opcode with no length byte at all.
TEST(HciLinkControl, CommandsWithoutParametersTakeSurplusAsOneUnexpectedField)
{
    CHCIPacket cancel(HciByteArray(LinkCommand(0x0002, {})), HCICommandPacket);
    EXPECT_EQ("HCI_Inquiry_Cancel", std::string(cancel.GetRequestName()));
    EXPECT_EQ(HCILinkOcf, cancel.GetOpCodeOCF());
    // An entry is the field id, its first bit counted from the start of the packet, its length in
    // bits and its value. Bytes 02 04 00 read low bit first: ten bits of OCF = 2, six bits of OGF
    // = 0x04 >> 2 = 1, then a length of 0.
    EXPECT_EQ((std::vector<HciField>{{HCILinkOcf, 0, 10, 2}, {HCILinkOgf, 10, 6, 1}, {HCITotalLength, 16, 8, 0}}),
              HciFieldsOf(cancel));
    EXPECT_EQ("HCI_Inquiry_Cancel", HciCommandLabel(cancel));
    EXPECT_EQ("LINK CONTROL COMMANDS", HciShown(cancel, 2));

    // The total length says 0; the bytes after it are shown all the same.
    HciBytes surplus = LinkCommand(0x0002, {});
    surplus.insert(surplus.end(), {0x12, 0x34});
    // The same object is loaded again, so this also checks that no field of the earlier packet
    // stays behind: the count must be the three header fields plus one.
    cancel.RestructBy(HciBits(surplus), HCICommandPacket);
    ASSERT_EQ(4, cancel.GetNumberOfFields());
    // The vector counts from 0 while the packet counts its fields from 1, so entry 3 is field 4.
    // The two bytes 12 34 form one number, low byte first: 0x3412.
    EXPECT_EQ((HciField{HCIUnexpected, 24, 16, 0x3412}), HciFieldsOf(cancel)[3]);

    // The opcode alone: named, without a length.
    CHCIPacket opcode(HciByteArray({0x04, 0x04}), HCICommandPacket);
    EXPECT_EQ("HCI_Exit_Periodic_Inquiry_Mode", std::string(opcode.GetRequestName()));
    EXPECT_EQ((std::vector<WORD>{HCILinkOcf, HCILinkOgf}), HciFieldIds(opcode));
}

TEST(HciLinkControl, CreateConnectionSplitsTheClockOffsetAndDescribesItsAddress)
{
    // BD_ADDR, packet type 0xCC18, repetition mode R1, page scan mode 0,
    // clock offset 0x8123 (valid), role switch allowed.
    const HciBytes bytes =
        LinkCommand(0x0005, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x18, 0xCC, 0x01, 0x00, 0x23, 0x81, 0x01});
    CHCIPacket packet(HciByteArray(bytes), HCICommandPacket);
    EXPECT_EQ("HCI_Create_Connection", std::string(packet.GetRequestName()));
    // The two clock offset bytes 23 81 make 0x8123. Its low 15 bits, 0x0123, become one field at
    // bit 104, and its top bit becomes the flag at bit 104 + 15 = 119. The next parameter then
    // starts on a byte boundary again, at 120.
    EXPECT_EQ((std::vector<HciField>{{HCILinkOcf, 0, 10, 5},
                                     {HCILinkOgf, 10, 6, 1},
                                     {HCITotalLength, 16, 8, 13},
                                     {HCIBdAddr, 24, 48, 0x665544332211},
                                     {HCIPacketTypeField, 72, 16, 0xCC18},
                                     {HCIPageScanRepetitionMode, 88, 8, 1},
                                     {HCIPageScanMode, 96, 8, 0},
                                     {HCIClockOffsetClockType, 104, 15, 0x0123},
                                     {HCIClockOffsetValidFlag, 119, 1, 1},
                                     {HCIAllowRoleSwitch, 120, 8, 1}}),
              HciFieldsOf(packet));
    // The count takes in the OCF, the OGF and the total length as well as the seven parameter
    // fields.
    EXPECT_EQ(10, packet.GetNumberOfRequestFields());
    // Fields are numbered from 1, so after the three header fields the address is number 4. Its
    // text here belongs to this command; the field after it is compared with the specification's
    // default text to show that the override does not spread.
    EXPECT_EQ("BD_ADDR of the device to be connected.", std::string(packet.GetFieldDesc(4)));
    // The fields after it keep their own texts.
    EXPECT_EQ(CHCISpec::GetInstance()->GetDefaultFieldAttr(HCIPacketTypeField)->m_strDescription,
              packet.GetFieldDesc(5));
    EXPECT_EQ("Clock_Offset_ValidFlag-ValidClockOffset", HciShown(packet, 9));
    EXPECT_EQ("Page_Scan_Repetition_Mode-R1", HciShown(packet, 6));
    // 0xCC18 has more than one bit set: no name, its hexadecimal text.
    EXPECT_EQ(CHCISpec::GetInstance()->GetFieldOptionName(HCIPacketTypeField, CAdvAnlzData(0xCC18, 16)), "");
}

// Both values have a fixed size of 16 bytes on the wire. The PIN length byte says 4, yet the PIN
// field must still cover 128 bits, padding included.
TEST(HciLinkControl, PinCodeAndLinkKeyAre128BitsWhateverTheLengthSays)
{
    HciBytes parameters = {1, 2, 3, 4, 5, 6, 0x04, '1', '2', '3', '4'};
    // Six address bytes, one length byte and 16 PIN bytes; the 12 bytes after the digits are
    // filled with zero. Without the padding the PIN field would end early.
    parameters.resize(6 + 1 + 16, 0);
    CHCIPacket pin(HciByteArray(LinkCommand(0x000D, parameters)), HCICommandPacket);
    EXPECT_EQ("HCI_PIN_Code_Request_Reply", std::string(pin.GetRequestName()));
    EXPECT_EQ((std::vector<WORD>{HCILinkOcf, HCILinkOgf, HCITotalLength, HCIBdAddr, HCIPinCodeLength, HCIPinCode}),
              HciFieldIds(pin));
    CAdvAnlzData code;
    pin.GetFieldData(6, code);
    EXPECT_EQ(128u, code.GetLength());
    // Shown as it passed.
    EXPECT_EQ(0x34333231u, code.Cast32Bits());

    HciBytes keyReply = {1, 2, 3, 4, 5, 6};
    for (BYTE b = 0; b < 16; ++b)
        keyReply.push_back(static_cast<BYTE>(0xA0 + b));
    CHCIPacket key(HciByteArray(LinkCommand(0x000B, keyReply)), HCICommandPacket);
    // The count is asserted and not merely expected, because the lines below read field 5, which
    // follows the three header fields and the address.
    ASSERT_EQ(5, key.GetNumberOfFields());
    EXPECT_EQ(HCILinkKey, key.GetFieldId(5));
    EXPECT_EQ(128u, key.GetFieldLength(5));
}

TEST(HciLinkControl, DataEndingInsideAParameterLeavesItShortAndLast)
{
    // 20 bits of the 48 of BD_ADDR.
    CAdvAnlzData data(HciByteArray(LinkCommand(0x0019, {0x11, 0x22, 0x33})).array, 24 + 20);
    CHCIPacket packet(data, HCICommandPacket);
    EXPECT_EQ("HCI_Remote_Name_Request", std::string(packet.GetRequestName()));
    // Of the address bytes 11 22 33 the data holds 20 bits, so the value is the low 20 bits of
    // 0x332211, which is 0x32211. The total length still reads 3, and the parameters that would
    // follow the address yield no fields.
    EXPECT_EQ((std::vector<HciField>{
                  {HCILinkOcf, 0, 10, 0x19}, {HCILinkOgf, 10, 6, 1}, {HCITotalLength, 16, 8, 3}, {HCIBdAddr, 24, 20, 0x32211}}),
              HciFieldsOf(packet));
}

// Derives the expected fields from the same table that lists the commands, so a command added
// there is covered without a change here, as long as its parameters leave surplus in 32 bytes.
TEST(HciLinkControl, EveryCommandReadsItsParametersInOrder)
{
    for (const SHCILinkCommand& command : HCILinkCommands()) {
        // Parameters of all-ones bytes, long enough for every layout, and
        // one surplus byte.
        CHCIPacket packet(HciByteArray(LinkCommand(command.ocf, HciBytes(32, 0xFF))), HCICommandPacket);
        std::vector<WORD> expected = {HCILinkOcf, HCILinkOgf, HCITotalLength};
        // Starts at the three header bytes and grows by the default length of each parameter, so
        // after the loop it is the bit at which the surplus begins.
        DWORD bits = 24;
        for (WORD id : command.parameters) {
            expected.push_back(id);
            bits += CHCISpec::GetInstance()->GetDefaultFieldAttr(id)->m_dwLength;
        }
        expected.push_back(HCIUnexpected);
        EXPECT_EQ(expected, HciFieldIds(packet)) << command.name;
        EXPECT_EQ(command.name, std::string(packet.GetRequestName()));
        EXPECT_EQ(command.name, HciCommandLabel(packet));
        // The packet has 24 + 32 * 8 = 280 bits. For 13 bytes of parameters the sum is 24 + 104 =
        // 128, which leaves 152 bits, or 19 bytes, to the unexpected field. As that field is the
        // last one, the number of expected ids is also its number.
        EXPECT_EQ(24 + 32 * 8 - bits, packet.GetFieldLength(static_cast<BYTE>(expected.size()))) << command.name;
        // A zero id means that the command describes none of its parameters itself, and there is
        // nothing to compare.
        if (command.describedParameter) {
            const BYTE n = packet.GetFieldIndex(command.describedParameter);
            EXPECT_EQ(command.description, std::string(packet.GetFieldDesc(n))) << command.name;
        }
    }
}

TEST(HciLinkControl, DescribedParametersAddNoKeptCopyTheSecondTime)
{
    const HciBytes disconnect = LinkCommand(0x0006, {0x01, 0x00, 0x13});
    CHCIPacket first(HciByteArray(disconnect), HCICommandPacket);
    // Has to be read between the two packets: the first one may add a described copy to the
    // specification, and the second must then find that copy and leave the count as it is.
    const INT_PTR kept = CHCISpec::GetInstance()->GetNumberOfFieldReferences();
    CHCIPacket second(HciByteArray(disconnect), HCICommandPacket);
    EXPECT_EQ(kept, CHCISpec::GetInstance()->GetNumberOfFieldReferences());
    EXPECT_EQ(first.GetFieldExtraAttr(4), second.GetFieldExtraAttr(4));
    EXPECT_EQ("Reason-UserEndedConnection", HciOptionName(HCIReason, 0x13, 8));
    EXPECT_EQ("User Ended Connection", HciShown(second, 5));
}

// One row of the option table test: a field id, a value with its width in bits, and the two texts
// expected for it.
struct NamedValue
{
    WORD field;
    ULONGLONG value;
    unsigned char bits;
    const char* name;  // empty: no option names it
    const char* abbr;
};

TEST(HciLinkControl, OptionListsNameTheValues)
{
    // Unnamed values come out in two ways. An OCF or OGF without a name still gives a text such as
    // "UnKnown", whereas a reason, packet type or repetition mode outside its list gives an empty
    // one. The rows around the ends of the lists, such as reasons 0x00, 0x29 and 0x2A, pin down
    // where naming stops.
    const NamedValue cases[] = {
        {HCILinkOcf, 0x0001, 10, "HCI_Inquiry", "HCI_Inquiry"},
        {HCILinkOcf, 0x001F, 10, "HCI_Read_Clock_Offset", "HCI_Read_Clock_Offset"},
        {HCILinkOcf, 0x0008, 10, "UnKnown", "UnKnown"},
        {HCILinkOcf, 0x0000, 10, "UnKnown", "UnKnown"},
        {HCILinkOcf, 0x03FF, 10, "UnKnown", "UnKnown"},
        {HCILinkOgf, 0x00, 6, "UnKnown", "UnKnown"},
        {HCILinkOgf, 0x06, 6, "TESTING COMMANDS", "TESTING COMMANDS"},
        {HCILinkOgf, 0x10, 6, "UnKnown OGF", "UnKnown OGF"},
        {HCILinkOgf, 0x3F, 6, "Vendor-Specific debug command", "Vendor-Specific debug command"},
        {HCIPacketTypeField, 0x0020, 16, "HV1", "HV1"},
        {HCIPacketTypeField, 0x0080, 16, "HV3", "HV3"},
        {HCIPacketTypeField, 0x8000, 16, "Reserved", "Reserved"},
        {HCIPacketTypeField, 0x0018, 16, "", ""},
        {HCIPacketTypeField, 0x0000, 16, "", ""},
        {HCIPageScanRepetitionMode, 3, 8, "Reserved", "Reserved"},
        {HCIPageScanRepetitionMode, 4, 8, "", ""},
        {HCIAllowRoleSwitch, 0xFF, 8, "Reserved", "Reserved"},
        {HCIReason, 0x01, 8, "Reason-UnknownHCICommand", "Unknown HCI Command"},
        {HCIReason, 0x29, 8, "Reason-PairingWithUnitKeyNotSupported", "Pairing With Unit Key Not Supported"},
        {HCIReason, 0x00, 8, "", ""},
        {HCIReason, 0x2A, 8, "", ""},
        {HCIRole, 1, 8, "Role-RemainSlaveForThisConnection", "Remain Slave For This Connection"},
        {HCIEncryptionEnable, 0, 8, "Encryption_Enable-TurnLinkLevelEncryptionOFF", "Turn Link Level Encryption OFF"},
        {HCIKeyFlag, 1, 8, "Key_Flag-UseTemporaryLinkKey", "Use Temporary Link Key"},
        {HCIPageScanMode, 3, 8, "Page_Scan_Mode-OptionalPageScanMode_III", "Optional Page Scan Mode_III"},
        {HCIPageScanMode, 0x80, 8, "Reserved", "Reserved"},
        {HCIServiceType, 2, 8, "Service_Type__Guaranteed", "Guaranteed"},
        {HCIServiceType, 0x03, 8, "Service_Type__Reserved", "Reserved"},
        {HCIClockOffsetValidFlag, 0, 8, "Clock_Offset_ValidFlag-InvalidClockOffset",
         "Clock_Offset_ValidFlag-InvalidClockOffset"},
        {HCIConnectionHandle, 1, 16, "", ""},
    };
    for (const NamedValue& c : cases) {
        EXPECT_EQ(c.name, HciOptionName(c.field, c.value, c.bits)) << c.field << " " << c.value;
        EXPECT_EQ(c.abbr, HciOptionAbbr(c.field, c.value, c.bits)) << c.field << " " << c.value;
    }
}

} // namespace
