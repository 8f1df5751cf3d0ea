// The HID class request decoder: how bRequest divides wValue and chooses the
// data stage, what short and surplus data become, the request names and the
// named values, read through HID packets of kind 0.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HIDRequestSpec.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Shared by the tests below that decode bytes: it builds a packet of the class request kind from
// the bytes and holds the result against those same bytes before handing it back. A test that
// calls it therefore checks the packet's structure as well as whatever it asserts itself.
CUSBHIDPacket DecodeHidRequest(const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    CUSBHIDPacket packet(CUSBHIDPacket::ClassRequestKind, array);
    // An empty string means no fault was found. The check has to be an EXPECT: gtest's ASSERT
    // macros return without a value and so cannot stand in a function that returns a packet. After
    // a fault the caller still gets the packet and goes on comparing it.
    const std::string fault = PacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The option name / abbreviation of field k's value.
std::string OptionName(const CUSBHIDPacket& packet, int k)
{
    CAdvAnlzData value;
    // k counts fields from 1 in decoded order, not by field id. The same k must go to GetFieldData
    // and GetFieldId, since the option lookup needs the value and the id of one and the same
    // field.
    packet.GetFieldData(static_cast<BYTE>(k), value);
    return packet.GetSpec()->GetFieldOptionName(packet.GetFieldId(static_cast<BYTE>(k)), value).c_str();
}

// Twin of OptionName for the short text. The two are kept apart because a value's name and
// abbreviation can differ, as "Vendor Type" and "Vendor" do.
std::string OptionAbbr(const CUSBHIDPacket& packet, int k)
{
    CAdvAnlzData value;
    packet.GetFieldData(static_cast<BYTE>(k), value);
    return packet.GetSpec()->GetFieldOptionAbbr(packet.GetFieldId(static_cast<BYTE>(k)), value).c_str();
}

// The three bmRequestType fields of a byte, bRequest, and the fields that
// follow from wIndex on (index and length as given).
std::vector<Field> Head(BYTE requestType, BYTE code)
{
    // Each entry is field id, bit offset, bit length and value. For 0xA1 (1010 0001) the low five
    // bits give recipient 1, bits 5 and 6 give type 1 and bit 7 gives direction 1; for 0xC1 the
    // type becomes 2. The offsets count from the lowest bit of the first byte, so bRequest starts
    // at bit 8.
    return {{HidRequestRecipient, 0, 5, static_cast<ULONGLONG>(requestType & 0x1F)},
            {HidRequestType, 5, 2, static_cast<ULONGLONG>((requestType >> 5) & 3)},
            {HidRequestDirection, 7, 1, static_cast<ULONGLONG>(requestType >> 7)},
            {HidRequestCode, 8, 8, code}};
}

// The first list is taken by value so that it can be extended and returned while the caller's own
// list stays as it was. Order matters: the head fields must come first, because the expected list
// is compared in sequence.
std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table: the request bytes, the fields they must give in order, and the request
// name. The fields depend on the bytes alone, so a new row needs nothing but its own data.
struct RequestCase
{
    const char* what;
    Bytes bytes;
    std::vector<Field> fields;
    const char* name;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the same namespace as
// RequestCase. Without it a failing case would be printed as a dump of the struct's raw bytes
// instead of its description.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.what;
}

class HidRequestFields : public ::testing::TestWithParam<RequestCase>
{
};

// Runs once for each row of the table below. The whole field list is compared at once, so a
// missing, extra, shifted or reordered field fails as surely as a wrong value.
TEST_P(HidRequestFields, ReadAsTheRequestCodeSays)
{
    const RequestCase& c = GetParam();
    const CUSBHIDPacket packet = DecodeHidRequest(c.bytes);
    EXPECT_EQ(c.fields, Fields(packet, RequestSide));
    EXPECT_STREQ(c.name, packet.GetRequestName());
    // The data stage of a Get request is also listed on the request side, so even a row that
    // carries report bytes expects an empty response side.
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
}

// ClassSetup takes the code, wValue, wLength, wIndex and bmRequestType, the last two defaulting to
// 0 and 0x21. Data starts at bit 64, after the eight SETUP bytes, and reads little-endian: 11 22
// 33 44 gives 0x44332211. A report takes the smaller of wLength and what came, so 10 bytes of 5000
// give 80 bits, but a wLength of 0 takes all that came. Past eight bytes the expected value holds
// just the first eight, while the length still counts every bit.
INSTANTIATE_TEST_SUITE_P(
    Requests, HidRequestFields,
    ::testing::Values(
        RequestCase{"empty", {}, {}, ""},
        RequestCase{"one byte: the rest of the SETUP added empty, wValue whole",
                    {0xA1},
                    {{HidRequestRecipient, 0, 5, 1},
                     {HidRequestType, 5, 2, 1},
                     {HidRequestDirection, 7, 1, 1},
                     {HidRequestCode, 8, 0, 0},
                     {HidRequestValue, 8, 0, 0},
                     {HidRequestIndex, 8, 0, 0},
                     {HidRequestLength, 8, 0, 0}},
                    "Unknown"},
        RequestCase{"Get Report without its data stage",
                    ClassSetup(HidGetReport, 0x0103, 0, 2, 0xA1),
                    Join(Head(0xA1, HidGetReport), {{HidRequestReportId, 16, 8, 3},
                                                    {HidRequestReportType, 24, 8, 1},
                                                    {HidRequestIndex, 32, 16, 2},
                                                    {HidRequestLength, 48, 16, 0},
                                                    {HidRequestReportData, 64, 0, 0}}),
                    "Get Report"},
        RequestCase{"Get Report of 4 bytes followed by 6: the last 2 are unexpected",
                    Request(ClassSetup(HidGetReport, 0x0100, 4, 0, 0xA1), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
                    Join(Head(0xA1, HidGetReport), {{HidRequestReportId, 16, 8, 0},
                                                    {HidRequestReportType, 24, 8, 1},
                                                    {HidRequestIndex, 32, 16, 0},
                                                    {HidRequestLength, 48, 16, 4},
                                                    {HidRequestReportData, 64, 32, 0x44332211},
                                                    {HidRequestUnexpected, 96, 16, 0x6655}}),
                    "Get Report"},
        RequestCase{"Get Report of wLength 0 followed by one byte: the byte is the report",
                    Request(ClassSetup(HidGetReport, 0x0100, 0, 0, 0xA1), {0x7E}),
                    Join(Head(0xA1, HidGetReport), {{HidRequestReportId, 16, 8, 0},
                                                    {HidRequestReportType, 24, 8, 1},
                                                    {HidRequestIndex, 32, 16, 0},
                                                    {HidRequestLength, 48, 16, 0},
                                                    {HidRequestReportData, 64, 8, 0x7E}}),
                    "Get Report"},
        RequestCase{"Get Report of 5000 bytes of which 10 came",
                    Request(ClassSetup(HidGetReport, 0x0300, 5000, 0, 0xA1),
                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                    Join(Head(0xA1, HidGetReport), {{HidRequestReportId, 16, 8, 0},
                                                    {HidRequestReportType, 24, 8, 3},
                                                    {HidRequestIndex, 32, 16, 0},
                                                    {HidRequestLength, 48, 16, 5000},
                                                    {HidRequestReportData, 64, 80, 0x0807060504030201}}),
                    "Get Report"},
        RequestCase{"Get Report of 10000 bytes, all there: longer than a field's usual most",
                    Request(ClassSetup(HidGetReport, 0x0100, 10000, 0, 0xA1), Bytes(10000, 0x5A)),
                    Join(Head(0xA1, HidGetReport), {{HidRequestReportId, 16, 8, 0},
                                                    {HidRequestReportType, 24, 8, 1},
                                                    {HidRequestIndex, 32, 16, 0},
                                                    {HidRequestLength, 48, 16, 10000},
                                                    {HidRequestReportData, 64, 80000, 0x5A5A5A5A5A5A5A5A}}),
                    "Get Report"},
        RequestCase{"Set Report, its report in the data stage",
                    Request(ClassSetup(HidSetReport, 0x0205, 2), {0xAB, 0xCD}),
                    Join(Head(0x21, HidSetReport), {{HidRequestReportId, 16, 8, 5},
                                                    {HidRequestReportType, 24, 8, 2},
                                                    {HidRequestIndex, 32, 16, 0},
                                                    {HidRequestLength, 48, 16, 2},
                                                    {HidRequestReportData, 64, 16, 0xCDAB}}),
                    "Set Report"},
        RequestCase{"Set Idle followed by data: all of it unexpected",
                    Request(ClassSetup(HidSetIdle, 0x7D02, 0, 1), {0xAA, 0xBB}),
                    Join(Head(0x21, HidSetIdle), {{HidRequestReportId, 16, 8, 2},
                                                  {HidRequestDuration, 24, 8, 0x7D},
                                                  {HidRequestIndex, 32, 16, 1},
                                                  {HidRequestLength, 48, 16, 0},
                                                  {HidRequestUnexpected, 64, 16, 0xBBAA}}),
                    "Set Idle"},
        RequestCase{"Set Protocol followed by data: all of it unexpected",
                    Request(ClassSetup(HidSetProtocol, 0x0001, 0), {0xCC}),
                    Join(Head(0x21, HidSetProtocol), {{HidRequestProtocolValue, 16, 16, 1},
                                                      {HidRequestIndex, 32, 16, 0},
                                                      {HidRequestLength, 48, 16, 0},
                                                      {HidRequestUnexpected, 64, 8, 0xCC}}),
                    "Set Protocol"},
        RequestCase{"Get Idle takes one byte whatever wLength says",
                    Request(ClassSetup(HidGetIdle, 0x0004, 0, 0, 0xA1), {0x20, 0x30}),
                    Join(Head(0xA1, HidGetIdle), {{HidRequestReportId, 16, 8, 4},
                                                  {HidRequestZero, 24, 8, 0},
                                                  {HidRequestIndex, 32, 16, 0},
                                                  {HidRequestLength, 48, 16, 0},
                                                  {HidRequestIdleRate, 64, 8, 0x20},
                                                  {HidRequestUnexpected, 72, 8, 0x30}}),
                    "Get Idle"},
        RequestCase{"Get Protocol, the protocol byte",
                    Request(ClassSetup(HidGetProtocol, 0, 1, 0, 0xA1), {0x01}),
                    Join(Head(0xA1, HidGetProtocol), {{HidRequestValue, 16, 16, 0},
                                                      {HidRequestIndex, 32, 16, 0},
                                                      {HidRequestLength, 48, 16, 1},
                                                      {HidRequestProtocolData, 64, 8, 1}}),
                    "Get Protocol"},
        RequestCase{"a vendor request of code 1 decodes as Get Report",
                    ClassSetup(1, 0x0301, 0, 0, 0xC1),
                    Join(Head(0xC1, 1), {{HidRequestReportId, 16, 8, 1},
                                         {HidRequestReportType, 24, 8, 3},
                                         {HidRequestIndex, 32, 16, 0},
                                         {HidRequestLength, 48, 16, 0},
                                         {HidRequestReportData, 64, 0, 0}}),
                    "Get Report"},
        RequestCase{"a code above the class's: wValue whole, no data stage",
                    Request(ClassSetup(0x20, 0x1234, 1), {0x99}),
                    Join(Head(0x21, 0x20), {{HidRequestValue, 16, 16, 0x1234},
                                            {HidRequestIndex, 32, 16, 0},
                                            {HidRequestLength, 48, 16, 1},
                                            {HidRequestUnexpected, 64, 8, 0x99}}),
                    "Unknown"}));

// Codes 4 to 8 have a name of their own but no layout: wValue is not split into ID and type, and
// no data field is chosen.
TEST(HidRequestNames, ReservedCodesReadWValueWholeAndNoDataStage)
{
    for (BYTE code = 4; code <= 8; ++code) {
        // wLength is 1 and one byte follows, so the data agrees with the SETUP. It is still
        // expected as unexpected data at bit 64, because the code decides whether there is a data
        // stage and wLength does not.
        const CUSBHIDPacket packet = DecodeHidRequest(Request(ClassSetup(code, 0x0102, 1), {0x55}));
        EXPECT_STREQ("Reserved", packet.GetRequestName()) << int(code);
        EXPECT_EQ(Join(Head(0x21, code), {{HidRequestValue, 16, 16, 0x0102},
                                          {HidRequestIndex, 32, 16, 0},
                                          {HidRequestLength, 48, 16, 1},
                                          {HidRequestUnexpected, 64, 8, 0x55}}),
                  Fields(packet, RequestSide))
            << int(code);
    }
}

// Looks up names by field position, so each row relies on the layout its request code selects. A
// change to the number or order of the fields breaks these rows even if the name tables stay the
// same.
TEST(HidRequestNames, ProtocolValuesAndTheirBlanks)
{
    struct Case
    {
        Bytes bytes;
        // Position counted from 1. Fields 1 to 4 are the recipient, type, direction and code. Get
        // Report then has the report ID at 5 and the report type at 6; Get Protocol has wValue,
        // wIndex and wLength at 5 to 7, which puts its data byte at 8.
        int field;
        const char* name;
        const char* abbr;
    };
    // The trailing spaces are part of the expected text and must be kept: boot protocol has one in
    // its wValue name but not in that abbreviation, while the data byte has one in both. A wValue
    // of 0x0002 still finds "Unknown", whereas 0x0100 finds no entry and gives empty strings. In
    // bmRequestType, 0x3F has recipient 31, which is reserved, and 0xA2 has recipient 2, the
    // endpoint.
    const Case cases[] = {
        // PotocolWvalue (field 5): 8-bit bounds in a 16-bit field.
        {ClassSetup(HidSetProtocol, 0x0000, 0), 5, "Boot_Protocol ", "Boot_Protocol"},
        {ClassSetup(HidSetProtocol, 0x0001, 0), 5, "Report_Protocol", "Report_Protocol"},
        {ClassSetup(HidSetProtocol, 0x0002, 0), 5, "Unknown", "Unknown"},
        {ClassSetup(HidSetProtocol, 0x0100, 0), 5, "", ""},
        // The data stage's protocol byte.
        {Request(ClassSetup(HidGetProtocol, 0, 1, 0, 0xA1), {0x00}), 8, "Boot_Protocol ", "Boot_Protocol "},
        {Request(ClassSetup(HidGetProtocol, 0, 1, 0, 0xA1), {0x01}), 8, "Report_Protocol ", "Report_Protocol "},
        {Request(ClassSetup(HidGetProtocol, 0, 1, 0, 0xA1), {0x02}), 8, "Unknown", "Unknown"},
        // Report types.
        {ClassSetup(HidGetReport, 0x0000, 0, 0, 0xA1), 6, "Unknown", "Unknown"},
        {ClassSetup(HidGetReport, 0x0300, 0, 0, 0xA1), 6, "Feature", "Feature"},
        {ClassSetup(HidGetReport, 0x0400, 0, 0, 0xA1), 6, "Reserved", "Reserved"},
        // bmRequestType: recipient 4 to 31 reserved, a vendor type.
        {ClassSetup(HidGetReport, 0, 0, 0, 0xC1), 2, "Vendor Type", "Vendor"},
        {ClassSetup(HidGetReport, 0, 0, 0, 0x3F), 1, "Reserved Recipient", "Reserved"},
        {ClassSetup(HidGetReport, 0, 0, 0, 0xA2), 1, "Endpoint Recipient", "Endpoint"},
        {ClassSetup(HidGetReport, 0, 0, 0, 0xA1), 3, "Device to Host Direction", "Device to Host"},
    };
    for (const Case& c : cases) {
        const CUSBHIDPacket packet = DecodeHidRequest(c.bytes);
        // The right side is a std::string, so this compares the text and not the pointers, and a
        // lost or added blank fails.
        EXPECT_EQ(c.name, OptionName(packet, c.field)) << c.name << " field " << c.field;
        EXPECT_EQ(c.abbr, OptionAbbr(packet, c.field)) << c.abbr << " field " << c.field;
    }
}

// Sweeps all 256 values of bRequest, so a code that gains, loses or changes its name by accident
// shows up here. All are sent with the default bmRequestType of 0x21, Get codes included, since
// the name follows the code and not the direction.
TEST(HidRequestNames, EveryCodeNamesTheRequestByItsShortName)
{
    // Code 0 has to be listed although its name is the general "Unknown": the fallback below would
    // otherwise take it for one of the reserved codes, being no greater than 8.
    const std::map<int, std::string> named = {{0, "Unknown"},     {1, "Get Report"}, {2, "Get Idle"},
                                              {3, "Get Protocol"}, {9, "Set Report"}, {10, "Set Idle"},
                                              {11, "Set Protocol"}};
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code) {
        const CUSBHIDPacket packet = DecodeHidRequest(ClassSetup(static_cast<BYTE>(code), 0, 0));
        const auto found = named.find(code);
        // The map is asked first, then the range: 5 is not in the map and gives "Reserved", 9 is
        // found as "Set Report", and 12 is neither and gives "Unknown".
        const std::string expected = found != named.end() ? found->second : code <= 8 ? "Reserved" : "Unknown";
        EXPECT_EQ(expected, std::string(packet.GetRequestName().c_str())) << code;
        // The request's long name is its option name; the listing's short
        // one its abbreviation.
        EXPECT_EQ(expected, Brief(packet, 4, RequestSide)) << code;
    }
}

// Checks the field table itself, so no bytes are decoded: a packet made from the kind alone
// already gives access to its spec.
TEST(HidRequestNames, LayerNamesAllButTheUnexpectedField)
{
    const CUSBHIDPacket packet(CUSBHIDPacket::ClassRequestKind);
    const CProtocolSpec& spec = *packet.GetSpec();
    // An ASSERT, so that a wrong count ends the test before the loop asks for layer fields by
    // index.
    ASSERT_EQ(16, spec.GetNumberOfLayerFields());
    // The layer fields must run through consecutive ids from HidRequestFirstField in the same
    // order, so inserting or moving an id means changing the layer list with it.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(HidRequestFirstField + i, spec.GetLayerFieldId(i));
    EXPECT_STREQ("bmRequest-Recipient", spec.GetLayerFieldName(HidRequestRecipient));
    // Names are matched letter for letter, spelling included, so an edit to the spec's text must
    // be made here as well.
    EXPECT_STREQ("PotocolWvalue", spec.GetLayerFieldName(HidRequestProtocolValue));
    // The unexpected data has an empty layer name, yet its default attribute still carries a name.
    // Code that wants a label for this field has to take it from the attribute.
    EXPECT_STREQ("", spec.GetLayerFieldName(HidRequestUnexpected));
    EXPECT_STREQ("Unexpected", spec.GetDefaultFieldAttr(HidRequestUnexpected)->m_strName);
}

// Reuses one packet for two decodings to show what RestructBy replaces and what it leaves. The
// steps depend on each other: the response name must be set before the first decoding, and the
// last check needs the request name which that decoding wrote.
TEST(HidRequestNames, ADecodingKeepsTheResponseSideItDoesNotWrite)
{
    CUSBHIDPacket packet(CUSBHIDPacket::ClassRequestKind);
    packet.SetResponseName("kept");
    CByteArray bytes;
    ToByteArray(ClassSetup(HidSetIdle, 0, 0), bytes);
    // Set Idle with no data decodes with success, reported as 1, and the response name set by hand
    // is still there afterwards.
    EXPECT_EQ(1, packet.RestructBy(CAdvAnlzData(bytes)));
    EXPECT_STREQ("kept", packet.GetResponseName());
    // Empty data: no field, the names as they were, success.
    EXPECT_EQ(1, packet.RestructBy(CAdvAnlzData()));
    // The fields are gone but the request name is still that of the earlier decoding. On a reused
    // packet a name is therefore no sign that the last data held a request; a new packet given
    // empty data has an empty name instead.
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_STREQ("Set Idle", packet.GetRequestName());
}

} // namespace
