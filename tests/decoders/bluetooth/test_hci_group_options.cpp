// The named values of the command groups 2 to 6: their OGF and OCF fields
// and the parameters of the host controller, link policy and testing
// commands, texts byte for byte.
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

// One row: a value put into a field of the given width, and the two texts the field's option must
// give for it. Both texts are checked for each row, the abbreviation falling back on the name when
// abbr is null.
struct HciGroupOptionsOptionCase
{
    WORD field;
    // 64 bits wide because the event mask needs them; the other fields in the tables below use 6
    // to 24 bits.
    ULONGLONG value;
    unsigned char bits;
    const char* name;  // empty: no option names the value
    const char* abbr;  // null: the name
};

class HciGroupOptions : public testing::TestWithParam<HciGroupOptionsOptionCase>
{};

TEST_P(HciGroupOptions, NameTheValue)
{
    const HciGroupOptionsOptionCase& c = GetParam();
    // std::hex stays in force once streamed, so the field id is written before it and stays
    // decimal while the value comes out in hex.
    EXPECT_EQ(c.name, HciOptionName(c.field, c.value, c.bits)) << c.field << " 0x" << std::hex << c.value;
    EXPECT_EQ(c.abbr ? c.abbr : c.name, HciOptionAbbr(c.field, c.value, c.bits))
        << c.field << " 0x" << std::hex << c.value;
}

// OGF values are 6 bits wide and OCF values 10. A number without a command still has a text here,
// even inside a list: status OCF 0x004 is UnKnown while 0x005 is Read_RSSI. That differs from the
// parameters below, where a value without an option comes back with an empty name.
INSTANTIATE_TEST_SUITE_P(
    OpcodeFields, HciGroupOptions,
    testing::Values(
        HciGroupOptionsOptionCase{HCIPolicyOgf, 2, 6, "LINK POLICY COMMANDS", nullptr},
        HciGroupOptionsOptionCase{HCIHostOgf, 0x20, 6, "UnKnown OGF", nullptr},
        HciGroupOptionsOptionCase{HCIInformationOgf, 4, 6, "INFORMATION PARAMETERS", nullptr},
        HciGroupOptionsOptionCase{HCIStatusOgf, 63, 6, "Vendor-Specific debug command", nullptr},
        HciGroupOptionsOptionCase{HCITestingOgf, 6, 6, "TESTING COMMANDS", nullptr},
        HciGroupOptionsOptionCase{HCIPolicyOcf, 0x007, 10, "HCI QoS Setup", nullptr},
        HciGroupOptionsOptionCase{HCIPolicyOcf, 0x008, 10, "UnKnown", nullptr},
        HciGroupOptionsOptionCase{HCIHostOcf, 0x0023, 10, "Read_Class_of_Device", "Read Class of Device"},
        HciGroupOptionsOptionCase{HCIHostOcf, 0x0033, 10, "Host_Buffer_Size", "Host_Buffer Size"},
        HciGroupOptionsOptionCase{HCIHostOcf, 0x0035, 10, "Host_Number_Of_Completed_Packets", "Host Number Of Completed Packets"},
        HciGroupOptionsOptionCase{HCIHostOcf, 0x0040, 10, "UnKnown", nullptr},
        HciGroupOptionsOptionCase{HCIInformationOcf, 0x009, 10, "HCI_Read_BD_ADDR", "HCI Read BD_ADDR"},
        HciGroupOptionsOptionCase{HCIStatusOcf, 0x004, 10, "UnKnown", nullptr},
        HciGroupOptionsOptionCase{HCIStatusOcf, 0x005, 10, "StatusParameters-HCI_Read_RSSI", "HCI Read RSSI"},
        HciGroupOptionsOptionCase{HCITestingOcf, 0x003, 10, "TestingCommands-HCI_Enable_Device_Under_Test_Mode",
                   "HCI Enable Device Under Test Mode"},
        HciGroupOptionsOptionCase{HCITestingOcf, 0x004, 10, "UnKnown", nullptr}));

// A value is matched whole, not bit by bit: link policy 0x0004 is Enable Sniff Mode, while 0x0006,
// which adds a second bit, has no option. The event mask is compared in 64 bits: 0x100000000 is
// Reserved, but cut to 32 bits it would be 0 and read NoEventsSpecified. A list need not cover its
// gaps: filter type 0x05 gives empty texts although 0xFF is Reserved. The byte 0xB5 stands alone
// in its text, not as a UTF-8 pair.
INSTANTIATE_TEST_SUITE_P(
    Parameters, HciGroupOptions,
    testing::Values(
        HciGroupOptionsOptionCase{HCIEventMask, 0x2000, 64, "CommandCompleteEvent", "Command Complete Event"},
        HciGroupOptionsOptionCase{HCIEventMask, 0x3, 64, "", ""},
        HciGroupOptionsOptionCase{HCIEventMask, 0xFFFFFFFF, 64, "Default", nullptr},
        HciGroupOptionsOptionCase{HCIEventMask, 0x0, 64, "NoEventsSpecified", "No Events Specified"},
        HciGroupOptionsOptionCase{HCIEventMask, 0x100000000, 64, "Reserved", nullptr},
        HciGroupOptionsOptionCase{HCIEventMask, 0xFFFFFFFF00000000, 64, "", ""},
        HciGroupOptionsOptionCase{HCIFilterType, 0x05, 8, "", ""},
        HciGroupOptionsOptionCase{HCIFilterType, 0xFF, 8, "Filter_Type__Reserved", "Reserved"},
        HciGroupOptionsOptionCase{HCIHoldModeActivity, 0x04, 8, "Hold_Mode_Activity__SuspendPeriodicInquiries",
                   "Suspend Periodic Inquiries"},
        HciGroupOptionsOptionCase{HCIHoldModeActivity, 0x03, 8, "", ""},
        HciGroupOptionsOptionCase{HCIHoldModeActivity, 0x08, 8, "Hold_Mode_Activity__Reserved", "Reserved"},
        HciGroupOptionsOptionCase{HCIHoldModeActivity, 0xFF, 8, "Hold_Mode_Activity__Reserved", "Reserved"},
        // The auto-accept texts sit on the class of device; the flag has none.
        HciGroupOptionsOptionCase{HCIConditionClassOfDevice, 1, 24, "Condition_Class_of_Device__AutoAcceptOn", "AutoAccept On"},
        HciGroupOptionsOptionCase{HCIConditionClassOfDevice, 0x100, 24, "", ""},
        HciGroupOptionsOptionCase{HCIConditionAutoAcceptFlag, 1, 8, "", ""},
        HciGroupOptionsOptionCase{HCIVoiceSetting, 0x0060, 16, "Voice_Setting__InputCodingLinear", "Input Coding: Linear"},
        HciGroupOptionsOptionCase{HCIVoiceSetting, 0x0160, 16, "Voice_Setting__InputCodingUlawInputCoding",
                   "Input Coding: \xB5-law Input Coding"},
        HciGroupOptionsOptionCase{HCIVoiceSetting, 0x0460, 16, "", ""},
        HciGroupOptionsOptionCase{HCIScanEnable, 0x03, 8, "Scan_Enable__InquiryScanEnabledPageScanEnabled",
                   "Inquiry Scan Enabled Page Scan Enabled"},
        HciGroupOptionsOptionCase{HCILoopbackMode, 0x00, 8, "NoLoopbackModeEnabled_Defaul", "No Loopback Mode Enabled_Defaul"},
        HciGroupOptionsOptionCase{HCILoopbackMode, 0x09, 8, "Reserved", nullptr},
        HciGroupOptionsOptionCase{HCIPINType, 0x02, 8, "", ""},
        HciGroupOptionsOptionCase{HCIPowerLevelType, 0x01, 8, "Type__ReadMaximumTransmitPowerLevel",
                   "Read Maximum Transmit Power Level"},
        HciGroupOptionsOptionCase{HCIAuthenticationEnable, 0x02, 8, "Reserved", nullptr},
        HciGroupOptionsOptionCase{HCILinkPolicySettings, 0x0004, 16, "Enable Sniff Mode", nullptr},
        HciGroupOptionsOptionCase{HCILinkPolicySettings, 0x0006, 16, "", ""},
        HciGroupOptionsOptionCase{HCILinkPolicySettings, 0x0010, 16, "Reserved For Future Use", nullptr}));

// The command label the program shows for a packet of each group: the
// abbreviation of its OCF field's option.
TEST(HciGroupOptionLabels, EachGroupLabelsItsCommandsByItsOwnOcfList)
{
    const struct
    {
        HciBytes bytes;
        // Null when the decoding sets no request name, as for Read RSSI without its handle. The
        // label is there all the same, since it comes from the OCF field.
        const char* requestName;
        const char* label;
    } cases[] = {
        {{0x07, 0x08, 0x00}, "HCI_QoS_Setup", "HCI QoS Setup"},
        {{0x35, 0x0C, 0x00}, "Host_Number_Of_Completed_Packets\t", "Host Number Of Completed Packets"},
        {{0x09, 0x10, 0x00}, "HCI_Read_BD_Address", "HCI Read BD_ADDR"},
        {{0x05, 0x14, 0x00}, nullptr, "HCI Read RSSI"},
        {{0x02, 0x18, 0x00}, "HCI_Write_Loopback_Mode", "HCI Write Loopback Mode"},
    };
    for (const auto& c : cases) {
        CHCIPacket packet(HciByteArray(c.bytes), HCICommandPacket);
        // The packet is new and had no name before, so a name the decoding does not set reads as
        // empty.
        EXPECT_EQ(c.requestName ? c.requestName : "", std::string(packet.GetRequestName()));
        EXPECT_EQ(c.label, HciCommandLabel(packet));
    }
}

// The host controller OCF list names each command of the group's table by
// its request name (the tab aside), with blanks for underscores in the
// abbreviation but for Host_Buffer_Size's.
TEST(HciGroupOptionLabels, HostControllerOcfOptionsFollowTheCommandTable)
{
    // The group is picked by its place in the table, so its OGF is checked next; a reordered table
    // stops the test there rather than comparing another group's commands with this OCF list.
    const SHCICommandGroup& host = HCICommandGroups()[1];
    ASSERT_EQ(3, host.ogf);
    EXPECT_EQ(51u, host.commands.size());
    for (const SHCICommand& command : host.commands) {
        std::string name = command.name;
        // back() needs a non-empty string, so emptiness is tested first. The tab belongs to the
        // request name, as in Host_Number_Of_Completed_Packets, and not to the option's texts.
        if (!name.empty() && name.back() == '\t')
            name.pop_back();
        // Built after the tab is gone, so that Read_Class_of_Device becomes Read Class of Device
        // with nothing trailing.
        std::string abbr = name;
        for (char& ch : abbr)
            if (ch == '_')
                ch = ' ';
        // Blanks throughout would give Host Buffer Size; the option keeps the first underscore,
        // and the text is expected as it stands.
        if (command.ocf == 0x0033)
            abbr = "Host_Buffer Size";
        EXPECT_EQ(name, HciOptionName(HCIHostOcf, command.ocf, 10));
        EXPECT_EQ(abbr, HciOptionAbbr(HCIHostOcf, command.ocf, 10));
    }
}

} // namespace
