// The texts of the class request decoder: which values of which fields are
// named, and some exact texts, doubled blanks and line breaks included.
#include "decoders/usbclass/CommunicationClassSpec.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const CCommunicationClassSpec& Spec()
{
    return *CCommunicationClassSpec::GetInstance();
}

CString Name(WORD field, ULONGLONG value, unsigned char bits)
{
    return Spec().GetFieldOptionName(field, CAdvAnlzData(value, bits));
}

CString Abbr(WORD field, ULONGLONG value, unsigned char bits)
{
    return Spec().GetFieldOptionAbbr(field, CAdvAnlzData(value, bits));
}

// The fields with named values, and the values they name: every field's
// named values are one run from first to last, each value named by exactly
// one option of its list; the values around the run have no name.
struct Coverage
{
    WORD field;
    unsigned char bits;  // the field's width
    unsigned first, last;
};

const Coverage kCoverage[] = {
    {CdcRequest, 8, 0x00, 0xFF},
    {CdcFeatureSelector, 16, 0x00, 0xFF},
    {CdcIdleSetting, 1, 0, 1},
    {CdcDataMultiplexed, 1, 0, 1},
    {CdcCharFormat, 8, 0, 2},
    {CdcParityType, 8, 0, 4},
    {CdcRingerExists, 1, 0, 1},
    {CdcRingerVolume, 8, 0, 1},
    {CdcCurrentOperationMode, 16, 0, 2},
    {CdcOperationMode, 16, 0, 2},
    {CdcAuxLineState, 16, 0, 1},
    {CdcRelayConfiguration, 16, 0, 2},
    {CdcLineStateChange, 16, 0, 4},
    {CdcLineActive, 1, 0, 1},
    {CdcCallStateValue, 8, 0, 6},
    {CdcPacketPromiscuous, 1, 0, 1},
    {CdcPacketAllMulticast, 1, 0, 1},
    {CdcPacketDirected, 1, 0, 1},
    {CdcPacketBroadcast, 1, 0, 1},
    {CdcPacketMulticast, 1, 0, 1},
    {CdcAtmVcStatistic, 16, 0x00, 0xFF},
    {CdcAtmDeviceStatistic, 16, 0x00, 0xFF},
    {CdcEthernetStatistic, 16, 0x00, 0xFF},
    {CdcAtmDataFormat, 16, 1, 3},
    {CdcCarrierActivity, 1, 0, 1},
    {CdcPresentStatus, 1, 0, 1},
    {CdcDirection, 1, 0, 1},
    {CdcType, 2, 0, 3},
    {CdcRecipient, 5, 0, 31},
    {CdcPulseSetup, 16, 0x0000, 0xFFFF},
};

TEST(ClassRequestTexts, ThirtyFieldsNameTheirValuesOnceEach)
{
    std::set<WORD> named;
    for (int i = 0; i < Spec().GetNumberOfLayerFields(); ++i) {
        const WORD id = Spec().GetLayerFieldId(i);
        if (Spec().GetNumberOfFieldOptions(id) > 0)
            named.insert(id);
    }
    std::set<WORD> expected;
    for (const Coverage& c : kCoverage)
        expected.insert(c.field);
    EXPECT_EQ(expected, named);

    for (const Coverage& c : kCoverage) {
        const CFieldOptionArray* options = Spec().GetFieldOptions(c.field);
        ASSERT_NE(nullptr, options);
        const ULONGLONG top = (1ull << c.bits) - 1;
        for (ULONGLONG v = 0; v <= top; ++v) {
            const CAdvAnlzData value(v, c.bits);
            int matches = 0;
            for (const SFieldOption* option : *options)
                matches += option->Matches(value) ? 1 : 0;
            const bool inRun = v >= c.first && v <= c.last;
            ASSERT_EQ(inRun ? 1 : 0, matches) << c.field << " value " << v;
            ASSERT_EQ(inRun, !Spec().GetFieldOptionAbbr(c.field, value).IsEmpty()) << c.field << " value " << v;
        }
    }
}

TEST(ClassRequestTexts, RequestCodes)
{
    EXPECT_STREQ("SET_LINE_CODING", Abbr(CdcRequest, 0x20, 8));
    EXPECT_STREQ("This request allows the host\n to specify typical asynchronous line-character\n formatting "
                 "properties.",
                 Name(CdcRequest, 0x20, 8));
    // Doubled blanks stay.
    EXPECT_STREQ("This request is used to set the necessary  POTS\n line relay code for on-hook,off-hook,and caller "
                 "ID states.",
                 Name(CdcRequest, 0x11, 8));
    for (unsigned code : {0x05u, 0x0Fu, 0x16u, 0x24u, 0x3Bu, 0x45u, 0x54u, 0x80u, 0xFFu}) {
        EXPECT_STREQ("RESERVED", Abbr(CdcRequest, code, 8)) << code;
        EXPECT_STREQ("RESERVED", Name(CdcRequest, code, 8)) << code;
    }
    // The option numbers: the code for named requests, 5 for every
    // reserved range.
    for (const SFieldOption* option : *Spec().GetFieldOptions(CdcRequest)) {
        if (option->m_strAbbr == "RESERVED")
            EXPECT_EQ(5, option->m_wOptionId);
        else
            EXPECT_EQ(option->m_Lowest.Cast8Bits(), option->m_wOptionId) << option->m_strAbbr.c_str();
    }
}

TEST(ClassRequestTexts, NamedValuesOfTheFields)
{
    struct Case
    {
        WORD field;
        ULONGLONG value;
        unsigned char bits;
        const char* abbr;
        const char* name;
    };
    const Case cases[] = {
        // 8-bit bounds name the 16-bit selector by number: 257 is beyond them.
        {CdcFeatureSelector, 0x0001, 16, "ABSTRACT_STATE", "WVALUE-FEATURESELECTOR:ABSTRACT_STATE"},
        {CdcFeatureSelector, 0x0000, 16, "RESERVED", "WVALUE-FEATURESELECTOR:RESERVED"},
        {CdcFeatureSelector, 0x00FF, 16, "RESERVED", "WVALUE-FEATURESELECTOR:RESERVED"},
        {CdcFeatureSelector, 0x0101, 16, "", ""},
        {CdcPulseSetup, 0xFFFF, 16, "disengage the holding circuit",
         "The request is being sent to disengage the holding circuit after the dialing sequence has been complete."},
        {CdcPulseSetup, 0x0000, 16, "prepare the device",
         "This value meant to prepare the device for a pulse-dialing cycle."},
        {CdcPulseSetup, 0xFFFE, 16, "prepare the device",
         "This value meant to prepare the device for a pulse-dialing cycle."},
        {CdcRingerVolume, 0, 8, "Ringer Volume off.", "Ringer Volume off."},
        {CdcRingerVolume, 1, 8, "Maximum Ringer Volume.", "Maximum Ringer Volume."},
        {CdcRingerVolume, 2, 8, "", ""},
        // Each packet-type bit has its own list.
        {CdcPacketAllMulticast, 1, 1, "forwarde up to host.",
         "All multicast packets received by the network device are forwarded up to the host."},
        {CdcPacketPromiscuous, 1, 1, "forwarded up to host.",
         "All frames received by the network device are forwarded up to the host."},
        {CdcPacketDirected, 0, 1, "Disabled", "Disbled"},
        {CdcOperationMode, 2, 16, "Host Centric Mode",
         "Communication device is completely controlled by computer but will not perform any communication "
         "functions without host control."},
        {CdcCurrentOperationMode, 2, 16, "Host Centric Mode",
         "Communication device is completely controlled by computer but will not perform any communication "
         "functions without host control."},
        // Trailing blanks stay.
        {CdcDataMultiplexed, 0, 1, "Disable Multiplexing", "Disable Multiplexing "},
        {CdcEthernetStatistic, 0x00, 16, "Reserved ", "Reserved "},
        {CdcEthernetStatistic, 0x1D, 16, "Late collisions detected", "Late collisions detected"},
        {CdcEthernetStatistic, 0x1E, 16, "Reserved ", "Reserved "},
        {CdcCallStateValue, 0, 8, "idle.", "Call is idle."},
        {CdcRecipient, 1, 5, "Interface", "Interface"},
        {CdcRecipient, 4, 5, "Reserved", "Reserved"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.abbr, Abbr(c.field, c.value, c.bits)) << c.field << " " << c.value;
        EXPECT_STREQ(c.name, Name(c.field, c.value, c.bits)) << c.field << " " << c.value;
    }
    // The two operation-mode fields name alike from lists of their own.
    EXPECT_NE(Spec().GetFieldOptions(CdcOperationMode), Spec().GetFieldOptions(CdcCurrentOperationMode));
}

TEST(ClassRequestTexts, FieldTexts)
{
    const SSpecFieldAttr* idle = Spec().GetDefaultFieldAttr(CdcIdleSetting);
    EXPECT_STREQ("Idle Setting for Abstract State Selector", idle->m_strName);
    EXPECT_STREQ("Idle Setting ", idle->m_strAbbr);
    EXPECT_STREQ("Relay Confiquration", Spec().GetDefaultFieldAttr(CdcRelayConfiguration)->m_strAbbr);
    EXPECT_STREQ("bPartiyType", Spec().GetDefaultFieldAttr(CdcParityType)->m_strName);
    EXPECT_STREQ("Disconnect/Connect;State selector values in the wValue field are used to \ninstruct the device to "
                 "connect or disconnect the secondary phone jack \nfrom the POTS circuit or CODEC, depending on hook "
                 "state.",
                 Spec().GetFieldDescription(CdcAuxLineState, nullptr));
    EXPECT_STREQ("Feature Selector;The value returned indicates the number of matching frames with the specified "
                 "request that have occurred. ",
                 Spec().GetFieldDescription(CdcFeatureSelector, nullptr));
    EXPECT_STREQ("Interface;", Spec().GetFieldDescription(CdcInterface, nullptr));
    // Several fields share a name and differ in their abbreviations.
    EXPECT_STREQ("wValue", Spec().GetDefaultFieldAttr(CdcPacketMulticast)->m_strName);
    EXPECT_STREQ("PACKET_TYPE_MULTICAST", Spec().GetDefaultFieldAttr(CdcPacketMulticast)->m_strAbbr);
}

} // namespace
