// The texts of the notification and hub request decoders: which values of
// which fields are named, the option numbers, and some exact texts with
// their line breaks, trailing blanks and Windows-1252 bytes.
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "decoders/usbclass/HubClassSpec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A field with named values: its width and the values named, as ranges.
struct Coverage
{
    WORD field;
    // Also fixes how many values are tried, 1 << bits, so a 16-bit field means 65536 lookups.
    unsigned char bits;
    // Both ends of a range belong to it. Values outside the ranges must have no text at all.
    std::vector<std::pair<unsigned, unsigned>> named;
};

// Every field of the spec's layer that has options is one of the table's,
// and names exactly the values the table gives.
void ExpectCoverage(const CProtocolSpec& spec, const std::vector<Coverage>& table)
{
    // Gathered from the spec itself and compared as a set below. A field that gains options
    // without a row in the table fails, as does a row whose field has none.
    std::set<WORD> withOptions;
    for (int i = 0; i < spec.GetNumberOfLayerFields(); ++i)
        if (spec.GetNumberOfFieldOptions(spec.GetLayerFieldId(i)) > 0)
            withOptions.insert(spec.GetLayerFieldId(i));
    std::set<WORD> expected;
    for (const Coverage& c : table)
        expected.insert(c.field);
    EXPECT_EQ(expected, withOptions);

    for (const Coverage& c : table) {
        // Tries each value the width allows, not just the ends of the ranges, so a gap or an
        // overlong range in the spec is found.
        for (unsigned v = 0; v < (1u << c.bits); ++v) {
            bool named = false;
            for (const auto& [first, last] : c.named)
                named = named || (v >= first && v <= last);
            const CAdvAnlzData value(v, c.bits);
            // An assertion, so that one wrong range ends the helper at its first value and does
            // not print thousands of failures. The short and the long text must exist for the same
            // values.
            ASSERT_EQ(named, !spec.GetFieldOptionAbbr(c.field, value).IsEmpty()) << c.field << " value " << v;
            ASSERT_EQ(named, !spec.GetFieldOptionName(c.field, value).IsEmpty()) << c.field << " value " << v;
        }
    }
}

// Handed out as const, as is the hub spec below, so the tests can only read it.
const CCommunicationNotificationSpec& Notifications()
{
    return *CCommunicationNotificationSpec::GetInstance();
}

const CHubClassSpec& Hub()
{
    return *CHubClassSpec::GetInstance();
}

// Copying into a std::string keeps the characters after the returned text object is gone, and
// makes EXPECT_EQ compare contents, not pointers. The width must be that of the field.
std::string Abbr(const CProtocolSpec& spec, WORD field, unsigned value, unsigned char bits)
{
    return spec.GetFieldOptionAbbr(field, CAdvAnlzData(value, bits)).c_str();
}

std::string Name(const CProtocolSpec& spec, WORD field, unsigned value, unsigned char bits)
{
    return spec.GetFieldOptionName(field, CAdvAnlzData(value, bits)).c_str();
}

// The 8-bit ranges differ at the top: 255 is named for the call state, ringback and connection,
// but not for the ringing pattern. The hook state names only 0 and 1 of its 65536 values.
TEST(NotificationTexts, ElevenFieldsNameTheirValues)
{
    ExpectCoverage(Notifications(), {{NotifyCode, 8, {{0, 255}}},
                                     {NotifyHookState, 16, {{0, 1}}},
                                     {NotifyNetworkConnection, 16, {{0, 1}}},
                                     {NotifyCallStateChange, 8, {{0, 255}}},
                                     {NotifyLineStateChange, 16, {{0, 3}}},
                                     {NotifyRingback, 8, {{0, 255}}},
                                     {NotifyConnection, 8, {{0, 255}}},
                                     {NotifyRingingPattern, 8, {{0, 254}}},
                                     {NotifyDirection, 1, {{0, 1}}},
                                     {NotifyType, 2, {{0, 3}}},
                                     {NotifyRecipient, 5, {{0, 31}}}});
}

TEST(NotificationTexts, NotificationCodes)
{
    const std::pair<unsigned, const char*> codes[] = {
        {0x00, "NETWORK_CONNECTION"}, {0x01, "RESPONSE_AVAILABLE"},  {0x08, "AUX_JACK_HOOK_STATE"},
        {0x09, "RING_DETECT"},        {0x20, "SERIAL_STATE"},        {0x28, "CALL_STATE_CHANGE"},
        {0x29, "LINE_STATE_CHANGE"},  {0x2A, "CONNECTION_SPEED_CHANGE"},
    };
    for (const auto& [code, abbr] : codes)
        EXPECT_EQ(abbr, Abbr(Notifications(), NotifyCode, code, 8)) << code;
    // These are the first and last codes of the four gaps between the named ones: 0x02 to 0x07,
    // 0x0A to 0x1F, 0x21 to 0x27, and 0x2B to 0xFF.
    for (unsigned code : {0x02u, 0x07u, 0x0Au, 0x1Fu, 0x21u, 0x27u, 0x2Bu, 0xFFu}) {
        EXPECT_EQ("RESERVED", Abbr(Notifications(), NotifyCode, code, 8)) << code;
        EXPECT_EQ("RESERVED", Name(Notifications(), NotifyCode, code, 8)) << code;
    }
    // Compared character by character: the blank after the line break and, in the next text, the
    // blank at the end are part of what is stored.
    EXPECT_EQ("This notification sends asynchronous notification of\n UART status.",
              Name(Notifications(), NotifyCode, 0x20, 8));
    EXPECT_EQ("This notification allows the device to inform the\n host-networking driver that a change in either the "
              "upstream\nor the downstream bit rate of the connection has occured. ",
              Name(Notifications(), NotifyCode, 0x2A, 8));
    // Option numbers: the code, 2 for every reserved range.
    for (const SFieldOption* option : *Notifications().GetFieldOptions(NotifyCode))
        EXPECT_EQ(option->m_strAbbr == "RESERVED" ? 2 : option->m_Lowest.Cast8Bits(), option->m_wOptionId)
            << option->m_strAbbr.c_str();
}

TEST(NotificationTexts, ValuesAndFields)
{
    // The same value has two texts: the short one only names the state, and the long one adds the
    // note about extra data.
    EXPECT_EQ("Incoming Call", Abbr(Notifications(), NotifyCallStateChange, 5, 8));
    EXPECT_EQ("Incoming Call,with the following extra bytes of data\n(minimum of 4 extra bytes).",
              Name(Notifications(), NotifyCallStateChange, 5, 8));
    EXPECT_EQ("Reserved", Abbr(Notifications(), NotifyCallStateChange, 200, 8));
    EXPECT_EQ("Unknown ringback type.", Abbr(Notifications(), NotifyRingback, 255, 8));
    EXPECT_EQ("Data modern connection", Abbr(Notifications(), NotifyConnection, 3, 8));
    EXPECT_EQ("Off hook", Abbr(Notifications(), NotifyHookState, 1, 16));
    EXPECT_EQ("Connect", Abbr(Notifications(), NotifyNetworkConnection, 1, 16));

    // The raw attribute keeps its short text with a trailing blank, and its description holds a
    // title, a semicolon and then the explanation.
    const SSpecFieldAttr* callIndex = Notifications().GetDefaultFieldAttr(NotifyCallIndex);
    EXPECT_STREQ("Call Index ", callIndex->m_strAbbr);
    EXPECT_STREQ("Call Index;The high-order byte of the wValue field \nwill contain the call index.",
                 callIndex->m_strDescription);
    EXPECT_STREQ("A Parity  error has occured.", Notifications().GetFieldDescription(NotifyParity, nullptr));
    EXPECT_STREQ("UART State_bBreak", Notifications().GetLayerFieldName(NotifyBreak));
    EXPECT_STREQ("IncomingCall-calling party name.", Notifications().GetLayerFieldName(NotifyCallingNameSize));
}

TEST(HubTexts, ThirtyTwoFieldsNameTheirValues)
{
    // The selector in wValue has gaps: 5 to 7, 10 to 15 and from 23 up must stay unnamed.
    std::vector<Coverage> table = {{HubRecipient, 5, {{0, 31}}},
                                   {HubType, 2, {{0, 3}}},
                                   {HubDirection, 1, {{0, 1}}},
                                   {HubRequest, 8, {{0, 255}}},
                                   {HubValue, 16, {{0, 4}, {8, 9}, {16, 22}}},
                                   {HubTtDirection, 1, {{0, 1}}},
                                   {HubPowerSwitching, 2, {{0, 3}}},
                                   {HubCompound, 1, {{0, 1}}},
                                   {HubOverCurrentMode, 2, {{0, 3}}},
                                   {HubTtThinkTime, 2, {{0, 3}}},
                                   {HubPortIndicators, 1, {{0, 1}}},
                                   {HubRemovable, 1, {{0, 1}}},
                                   {HubPowerMask, 1, {{0, 1}}}};
    // The single-bit status and change fields have the same coverage, so they are added in a loop:
    // 19 of them after the 13 rows above make the 32 checked below.
    for (WORD bit : {HubLocalPower, HubOverCurrent, HubLocalPowerChange, HubOverCurrentChange, HubPortConnection,
                     HubPortEnable, HubPortSuspend, HubPortOverCurrent, HubPortReset, HubPortPower, HubPortLowSpeed,
                     HubPortHighSpeed, HubPortTest, HubPortIndicator, HubPortConnectionChange, HubPortEnableChange,
                     HubPortSuspendChange, HubPortOverCurrentChange, HubPortResetChange})
        table.push_back({bit, 1, {{0, 1}}});
    ASSERT_EQ(32u, table.size());
    ExpectCoverage(Hub(), table);
}

TEST(HubTexts, RequestsAndSelectors)
{
    // The position in the array is the request code, so entries must not be left out: the reserved
    // codes 2, 4 and 5 have their place too.
    const char* requests[] = {"GET_STATUS",     "CLEAR_FEATURE",  "RESERVED_FOR_GET_STATE", "SET_FEATURE",
                              "RESERVED_FOR_FEATURE", "RESERVED_FOR_FEATURE", "GET_DESCRIPTOR", "SET_DESCRIPTOR",
                              "CLEAR_TT_BUFFER", "RESET_TT",      "GET_TT_STATE",           "STOP_TT"};
    for (unsigned code = 0; code < std::size(requests); ++code)
        EXPECT_EQ(requests[code], Abbr(Hub(), HubRequest, code, 8)) << code;
    EXPECT_EQ("UNKNOWN", Abbr(Hub(), HubRequest, 64, 8));
    // Selector 19 is 16 + 3: the change selectors lie 16 above the port features they belong to,
    // here over-current, which is 3.
    EXPECT_EQ("C_Port over current", Abbr(Hub(), HubValue, 19, 16));
    EXPECT_EQ("Tasserted", Abbr(Hub(), HubPortReset, 1, 1));
    // A change bit has wording of its own: 1 in the enable change reads "disabled", not "enabled".
    EXPECT_EQ("disabled", Abbr(Hub(), HubPortEnableChange, 1, 1));
    // Option numbers: the low value, but 2 for the ranges over 0 to 3.
    for (WORD field : {HubRequest, HubValue, HubPowerSwitching, HubOverCurrentMode, HubTtThinkTime})
        for (const SFieldOption* option : *Hub().GetFieldOptions(field))
            EXPECT_EQ(option->m_Highest.Cast8Bits() == 3 && option->m_Lowest.Cast8Bits() == 0
                          ? 2
                          : option->m_Lowest.Cast16Bits(),
                      option->m_wOptionId)
                << field << " " << option->m_strAbbr.c_str();
}

// The reserved option spans 0 to 3 and so overlaps the exact ones. Value 1 must still get its own
// text, and only 2 and 3 fall through to the wide option.
TEST(HubTexts, CharacteristicsNameTwoAndThreeByTheirLastOption)
{
    EXPECT_EQ("Individual Power", Abbr(Hub(), HubPowerSwitching, 1, 2));
    EXPECT_EQ("Hub Charactrestics-Logical Pwr-Individual Pwr", Name(Hub(), HubPowerSwitching, 1, 2));
    // Both values are tried for both fields, because an option that matched 2 alone would leave 3
    // without a name.
    for (unsigned value : {2u, 3u}) {
        EXPECT_EQ("Reserved", Abbr(Hub(), HubPowerSwitching, value, 2));
        EXPECT_EQ("Hub Charactrestics-Reserved", Name(Hub(), HubPowerSwitching, value, 2));
        EXPECT_EQ("No Over Current Protection Mode", Abbr(Hub(), HubOverCurrentMode, value, 2));
        EXPECT_EQ("HubCharactrestics-Over Current Protection Mode-No Over Current Protection Mode",
                  Name(Hub(), HubOverCurrentMode, value, 2));
    }
    EXPECT_EQ("Hub Charactrestics-TT Think Time-TT Requires At Most 32 FS", Name(Hub(), HubTtThinkTime, 3, 2));
}

TEST(HubTexts, ThreeDescriptionsHoldTheRightQuotationMark)
{
    // Byte 0x92 of Windows-1252, as stored; no description has another
    // byte outside ASCII.
    std::set<WORD> withQuote;
    for (int i = 0; i < Hub().GetNumberOfLayerFields(); ++i) {
        const WORD id = Hub().GetLayerFieldId(i);
        const std::string text = Hub().GetFieldDescription(id, nullptr).c_str();
        // Each layer field of the hub spec must have a description, whether or not it names
        // values.
        ASSERT_FALSE(text.empty()) << id;
        for (char c : text) {
            // Where plain char is signed, byte 0x92 is negative and would not equal 0x92, so the
            // cast must come before both comparisons.
            const auto byte = static_cast<unsigned char>(c);
            if (byte == 0x92)
                withQuote.insert(id);
            else
                ASSERT_LT(byte, 0x80) << id;
        }
    }
    // The additional parentheses keep the commas of the braces from splitting the macro's
    // arguments. The set must match exactly, so a quotation mark lost or added in any field fails.
    EXPECT_EQ((std::set<WORD>{HubPortPower, HubPortConnectionChange, HubOverCurrentMode}), withQuote);
    // A hex escape runs on as long as hex digits follow. It ends here because "s" is not one;
    // before a letter from a to f the literal would have to be split.
    EXPECT_STREQ("Indicates a change has occurred in the port\x92s Current Connect Status.",
                 Hub().GetFieldDescription(HubPortConnectionChange, nullptr));
    // This is the name in the spec, without a port. In a decoded packet the same field carries a
    // suffix such as "-Port1".
    EXPECT_STREQ("Port Pwr Ctrl Mask", Hub().GetLayerFieldName(HubPowerMask));
    EXPECT_STREQ("End Ponit Number", Hub().GetLayerFieldName(HubTtEndpoint));
}

} // namespace
