// LCP frames: the layouts the Code chooses, each option type's fields, the
// options whose Length disagrees with their reader, and the check's codes.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct LcpCase
{
    const char* name;
    // The LCP packet (Code onwards); its frame is 0xC021 and the packet.
    PppBytes packet;
    // The fields after the header of Code, Id and Length; a value is
    // compared where the field is at most 64 bits wide.
    std::vector<PppField> fields;
    std::vector<WORD> errors;
};

PppField F(WORD id, DWORD width, ULONGLONG value = 0)
{
    return {id, width, value};
}

PppBytes Request(const PppBytes& options)
{
    return PppControl(1, 1, options);
}

const PppField kType(BYTE type)
{
    return F(PppLcpType, 8, type);
}

const PppField kLen(BYTE length)
{
    return F(PppLcpDataLength, 8, length);
}

std::vector<LcpCase> LcpCases()
{
    return {
        // The Code decides what follows the Length.
        {"EchoRequestMagicAndData", PppControl(9, 1, {0x12, 0x34, 0x56, 0x78, 0xAA, 0xBB}),
         {F(PppLcpMagicNumber, 32, 0x12345678), F(PppLcpData, 16, 0xAABB)}, {}},
        {"EchoReplyMagicAlone", PppControl(10, 1, {1, 2, 3, 4}), {F(PppLcpMagicNumber, 32, 0x01020304)}, {}},
        {"TimeRemaining", PppControl(13, 1, {1, 2, 3, 4, 0, 0, 0, 60}),
         {F(PppLcpMagicNumber, 32, 0x01020304), F(PppLcpData, 32, 0x3C)}, {}},
        {"EchoWithoutMagic", PppControl(9, 1, {}), {}, {PppErrorMissingField}},
        {"EchoMagicCutShort", PppControl(9, 1, {1, 2}), {F(PppLcpMagicNumber, 16, 0x0102)}, {PppErrorWidth}},
        {"TerminateRequestData", PppControl(5, 1, {1, 2, 3}), {F(PppLcpData, 24, 0x010203)}, {}},
        {"ProtocolRejectData", PppControl(8, 1, {0x80, 0x21, 1, 2}), {F(PppLcpData, 32, 0x80210102)}, {}},
        {"TerminateAckEmpty", PppControl(6, 1, {}), {}, {}},
        // Codes above 13 raise 0xC8 alone; their data is one field.
        {"CodeFourteen", PppControl(14, 1, {7, 7}), {F(PppLcpData, 16, 0x0707)}, {PppErrorLcpCode}},
        {"CodeTwoHundred", PppControl(200, 1, {}), {}, {PppErrorLcpCode}},
        // A Configure-Request whose options fill the Length: every option
        // is checked, the last one too.
        {"MruThenPfc", Request({1, 4, 0x05, 0xDC, 7, 2}),
         {kType(1), kLen(4), F(PppLcpMru, 16, 1500), kType(7), kLen(2)}, {}},
        {"MruThenPfcOfLengthThree", Request({1, 4, 0x05, 0xDC, 7, 3, 0xEE}),
         {kType(1), kLen(4), F(PppLcpMru, 16, 1500), kType(7), kLen(3), F(PppLcpData, 8, 0xEE)},
         {PppErrorLcpEmptyOption}},
        // The character map: "Lcp Data", no 0xCA.
        {"AsyncControlCharacterMap", Request({2, 6, 0, 0x0A, 0, 0, 5, 6, 1, 2, 3, 4}),
         {kType(2), kLen(6), F(PppLcpData, 32, 0x000A0000), kType(5), kLen(6), F(PppLcpMagicNumber, 32, 0x01020304)}, {}},
        // A type without fields of its own: its data is one field of the
        // declared length, and the next option follows it.
        {"UnknownTypeThenMru", Request({6, 4, 0xAB, 0xCD, 1, 4, 0x05, 0xDC}),
         {kType(6), kLen(4), F(PppLcpData, 16, 0xABCD), kType(1), kLen(4), F(PppLcpMru, 16, 1500)}, {}},
        {"TypeAboveThirty", Request({31, 3, 9}), {kType(31), kLen(3), F(PppLcpData, 8, 9)}, {PppErrorLcpType}},
        // Authentication: CHAP names its algorithm in an option of 5 octets.
        {"ChapOfLengthFive", Request({3, 5, 0xC2, 0x23, 5}),
         {kType(3), kLen(5), F(PppLcpAuthProtocol, 16, 0xC223), F(PppLcpAuthAlgorithm, 8, 5)}, {}},
        {"ChapOfLengthSix", Request({3, 6, 0xC2, 0x23, 5, 0}),
         {kType(3), kLen(6), F(PppLcpAuthProtocol, 16, 0xC223), F(PppLcpAuthAlgorithm, 8, 5),
          F(PppUnexpectedField, 8, 0)},
         {PppErrorWidth, PppErrorMissingField}},
        {"PapOfLengthFour", Request({3, 4, 0xC0, 0x23}), {kType(3), kLen(4), F(PppLcpAuthProtocol, 16, 0xC023)}, {}},
        {"OtherProtocolWithData", Request({3, 6, 0xC0, 0x27, 1, 2}),
         {kType(3), kLen(6), F(PppLcpAuthProtocol, 16, 0xC027), F(PppLcpAuthData, 16, 0x0102)}, {}},
        // Types with data after a first field.
        {"VendorSpecific", Request({0, 8, 0, 0, 0x14, 1, 0xAA, 0xBB}),
         {kType(0), kLen(8), F(PppLcpVendorOui, 24, 0x14), F(PppLcpVendorKind, 8, 1), F(PppLcpVendorValues, 16, 0xAABB)},
         {}},
        {"QualityWithPeriod", Request({4, 8, 0xC0, 0x25, 0, 0, 0x27, 0x10}),
         {kType(4), kLen(8), F(PppLcpQualityProtocol, 16, 0xC025), F(PppLcpQualityData, 32, 0x2710)}, {}},
        {"NumberedMode", Request({11, 4, 7, 3}),
         {kType(11), kLen(4), F(PppLcpNumberedWindow, 8, 7), F(PppLcpNumberedAddress, 8, 3)}, {}},
        {"CallbackWithMessage", Request({13, 5, 0, 'a', 'b'}),
         {kType(13), kLen(5), F(PppLcpCallbackOperation, 8, 0), F(PppLcpCallbackMessage, 16, 0x6162)}, {}},
        {"EndpointDiscriminator", Request({19, 5, 1, 9, 8}),
         {kType(19), kLen(5), F(PppLcpEndpointClass, 8, 1), F(PppLcpEndpointAddress, 16, 0x0908)}, {}},
        {"Internationalization", Request({28, 8, 0, 0, 0, 106, 'e', 'n'}),
         {kType(28), kLen(8), F(PppCharacterSet, 32, 106), F(PppLanguage, 16, 0x656E)}, {}},
        // The fixed-width types.
        {"FixedWidths", Request({9, 3, 1, 10, 3, 4, 17, 4, 5, 0xDC, 22, 4, 0, 1, 23, 4, 0, 7, 27, 4, 2, 4}),
         {kType(9), kLen(3), F(PppLcpFcsAlternatives, 8, 1), kType(10), kLen(3), F(PppLcpPadMaximum, 8, 4), kType(17),
          kLen(4), F(PppLcpMrru, 16, 1500), kType(22), kLen(4), F(PppLcpMpPlus, 16, 1), kType(23), kLen(4),
          F(PppLcpLinkDiscriminator, 16, 7), kType(27), kLen(4), F(PppLcpHeaderCode, 8, 2), F(PppLcpHeaderClass, 8, 4)},
         {}},
        // A fixed-width reader takes its width whatever the Length says: the
        // octets it leaves are unexpected, or the next option starts there;
        // the check finds the Length wrong either way.
        {"MruOfLengthSixLast", Request({1, 6, 0x05, 0xDC, 0, 0}),
         {kType(1), kLen(6), F(PppLcpMru, 16, 1500), F(PppUnexpectedField, 16, 0)},
         {PppErrorWidth, PppErrorMissingField}},
        {"MruOfLengthSixThenMagic", Request({1, 6, 0x05, 0xDC, 5, 6, 1, 2, 3, 4}),
         {kType(1), kLen(6), F(PppLcpMru, 16, 1500), kType(5), kLen(6), F(PppLcpMagicNumber, 32, 0x01020304)},
         {PppErrorWidth}},
        // Options with a Length of 0 or 1 end the list; data read with the
        // declared length takes every octet left.
        {"UnknownTypeOfLengthZero", Request({6, 0, 1, 2, 3}), {kType(6), kLen(0), F(PppLcpData, 24, 0x010203)},
         {PppErrorWidth}},
        {"MruOfLengthOne", Request({1, 1, 5, 0xDC, 9}),
         {kType(1), kLen(1), F(PppLcpMru, 16, 1500), F(PppUnexpectedField, 8, 9)},
         {PppErrorWidth, PppErrorMissingField}},
        {"CallbackOfLengthZero", Request({13, 0, 2, 'x', 'y'}),
         {kType(13), kLen(0), F(PppLcpCallbackOperation, 8, 2), F(PppLcpCallbackMessage, 16, 0x7879)},
         {PppErrorWidth}},
        // A Type alone where the Length ends.
        {"TypeWithoutLength", Request({1}), {kType(1)}, {PppErrorMissingField}},
        // Prefix elision: classes of Class, Prefix length and Prefix.
        {"PrefixElisionTwoClasses", Request({26, 9, 1, 2, 0xAA, 0xBB, 3, 1, 0xCC}),
         {kType(26), kLen(9), F(PppLcpPrefixClass, 8, 1), F(PppLcpPrefixLength, 8, 2), F(PppLcpPrefix, 16, 0xAABB),
          F(PppLcpPrefixClass, 8, 3), F(PppLcpPrefixLength, 8, 1), F(PppLcpPrefix, 8, 0xCC)},
         {}},
        // A class that runs past the option ends the classes; the next
        // option is read where it stopped.
        {"PrefixElisionClassPastTheOption", Request({26, 5, 1, 2, 0xAA, 0xBB, 1, 4, 5, 0xDC}),
         {kType(26), kLen(5), F(PppLcpPrefixClass, 8, 1), F(PppLcpPrefixLength, 8, 2), F(PppLcpPrefix, 16, 0xAABB),
          kType(1), kLen(4), F(PppLcpMru, 16, 1500)},
         {PppErrorWidth}},
        {"PrefixElisionLengthZero", Request({26, 5, 1, 0, 0xAA}),
         {kType(26), kLen(5), F(PppLcpPrefixClass, 8, 1), F(PppLcpPrefixLength, 8, 0), F(PppLcpPrefix, 8, 0xAA)},
         {PppErrorWidth}},
    };
}

void ExpectLcpFields(const std::vector<PppField>& expected, const std::vector<PppField>& actual, const char* name)
{
    ASSERT_EQ(expected.size(), actual.size()) << name << ": " << testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].id, actual[i].id) << name << " field " << i + 1;
        EXPECT_EQ(expected[i].width, actual[i].width) << name << " field " << i + 1;
        if (expected[i].width <= 64) {
            EXPECT_EQ(expected[i].value, actual[i].value) << name << " field " << i + 1;
        }
    }
}

TEST(PppLcp, CodesAndOptionsAsFieldsAndTheirChecks)
{
    for (const LcpCase& c : LcpCases()) {
        const auto packet = DecodePpp(PppFrame(PppProtocolLcp, c.packet));
        std::vector<PppField> fields = PppFields(*packet);
        ASSERT_GE(fields.size(), 4u) << c.name;
        EXPECT_EQ(c.packet[0], fields[1].value) << c.name;
        EXPECT_EQ((PppField{PppLcpLength, 16, c.packet.size()}), fields[3]) << c.name;
        fields.erase(fields.begin(), fields.begin() + 4);
        ExpectLcpFields(c.fields, fields, c.name);
        EXPECT_EQ(c.errors, PppErrors(*packet)) << c.name;
        EXPECT_EQ(c.errors.empty() ? 1 : 0, PppResult(PppFrame(PppProtocolLcp, c.packet))) << c.name;
    }
}

TEST(PppLcp, APrefixOfFortyOctetsIsOneField)
{
    PppBytes option = {26, 44, 1, 40};
    option.insert(option.end(), 40, 0x5A);
    const auto fields = PppFields(*DecodePpp(PppFrame(PppProtocolLcp, Request(option))));
    ASSERT_EQ(9u, fields.size());
    EXPECT_EQ(PppLcpPrefix, fields[8].id);
    EXPECT_EQ(320u, fields[8].width);
}

TEST(PppLcp, AShortLengthCutsTheHeader)
{
    // Length 1: Code alone; Length 2: Code and Id; what follows is read as
    // the next frame.
    const auto one = PppFields(*DecodePpp(PppFrame(PppProtocolLcp, {1, 1, 0, 1})));
    ASSERT_GE(one.size(), 2u);
    EXPECT_EQ((PppField{PppLcpCode, 8, 1}), one[1]);
    EXPECT_NE(PppLcpId, one.size() > 2 ? one[2].id : 0);
    const auto two = PppFields(*DecodePpp(PppFrame(PppProtocolLcp, {1, 7, 0, 2})));
    ASSERT_GE(two.size(), 3u);
    EXPECT_EQ((PppField{PppLcpId, 8, 7}), two[2]);
    EXPECT_NE(PppLcpLength, two.size() > 3 ? two[3].id : 0);
    // No information at all: no LCP field.
    const auto none = PppFields(*DecodePpp({0xC0, 0x21}));
    EXPECT_EQ(1u, none.size());
}

TEST(PppLcp, FramesAfterAnLcpFrameAreCheckedAsTheirOwn)
{
    // Two Configure-Requests and an Echo-Request in one packet: none breaks
    // a rule, and a CHAP frame with a wrong Code after them is still seen.
    const PppBytes request = PppFrame(PppProtocolLcp, Request({1, 4, 0x05, 0xDC, 3, 5, 0xC2, 0x23, 5, 8, 2}));
    const PppBytes echo = PppFrame(PppProtocolLcp, PppControl(9, 2, {1, 2, 3, 4}));
    EXPECT_TRUE(PppErrors(*DecodePpp(Joined({request, request, echo}))).empty());
    EXPECT_EQ(1, PppResult(Joined({request, echo})));
    const PppBytes badChap = PppFrame(PppProtocolChap, PppControl(9, 1, {}));
    EXPECT_EQ(std::vector<WORD>{PppErrorChapCode}, PppErrors(*DecodePpp(Joined({request, echo, badChap}))));
}

} // namespace
