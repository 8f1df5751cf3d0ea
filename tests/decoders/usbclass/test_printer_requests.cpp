// The printer class request decoder: the SETUP fields, the three requests
// with their data stages, short input, codes it has no name for, a packet
// decoded again, and the spec's texts.
#include "ClassTestSupport.h"

#include "decoders/usbclass/PrinterClassSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

CPrinterClassPacket PrinterRequestsDecodePrinter(const Bytes& bytes)
{
    // A request without its data stage is still named and flagged as one
    // with a response.
    return DecodeAs<CPrinterClassPacket>(bytes, ResponseFlag::SetWithFields);
}

Bytes PrinterSetup(BYTE requestType, BYTE code, WORD value, WORD index, WORD length)
{
    return ClassSetup(code, value, length, index, requestType);
}

std::vector<Field> SetupFields(BYTE requestType, BYTE code, WORD value, WORD index, WORD length)
{
    return {{PrinterRecipient, 0, 5, ULONGLONG(requestType & 0x1F)},
            {PrinterType, 5, 2, ULONGLONG((requestType >> 5) & 3)},
            {PrinterDirection, 7, 1, ULONGLONG(requestType >> 7)},
            {PrinterRequest, 8, 8, code},
            {PrinterValue, 16, 16, value},
            {PrinterIndex, 32, 16, index},
            {PrinterLength, 48, 16, length}};
}

TEST(PrinterRequest, GetPortStatusSplitsTheStatusByteLowBitFirst)
{
    const CPrinterClassPacket packet = PrinterRequestsDecodePrinter(Request(PrinterSetup(0xA1, 0x01, 0, 0, 1), {0x18}));
    EXPECT_STREQ("GET_PORT_STATUS", packet.GetRequestName());
    EXPECT_STREQ("PORT_STATUS", packet.GetResponseName());
    EXPECT_EQ(1, packet.GetHasResponse());
    EXPECT_EQ(SetupFields(0xA1, 0x01, 0, 0, 1), Fields(packet, RequestSide));
    EXPECT_EQ((std::vector<Field>{{PrinterStatusLowReserved, 64, 3, 0},
                                  {PrinterError, 67, 1, 1},
                                  {PrinterSelect, 68, 1, 1},
                                  {PrinterPaper, 69, 1, 0},
                                  {PrinterStatusHighReserved, 70, 2, 0}}),
              Fields(packet, ResponseSide));
    EXPECT_EQ(72u, packet.GetPacketLength());
    EXPECT_EQ("No Error", Brief(packet, 2, ResponseSide));
    EXPECT_EQ("Selected", Brief(packet, 3, ResponseSide));
    EXPECT_EQ("Not Empty", Brief(packet, 4, ResponseSide));
    EXPECT_EQ("Get Port Status", Brief(packet, 4, RequestSide));
    EXPECT_EQ("Interface", Brief(packet, 1, RequestSide));
    EXPECT_EQ("Class", Brief(packet, 2, RequestSide));
    EXPECT_EQ("Transfer Device To Host", Brief(packet, 3, RequestSide));

    // The other values: an error, not selected, paper empty.
    const CPrinterClassPacket empty = PrinterRequestsDecodePrinter(Request(PrinterSetup(0xA1, 0x01, 0, 0, 1), {0x20}));
    EXPECT_EQ("Error", Brief(empty, 2, ResponseSide));
    EXPECT_EQ("Not Selected", Brief(empty, 3, ResponseSide));
    EXPECT_EQ("Empty", Brief(empty, 4, ResponseSide));

    // The status cut short: the fields present, in order.
    const CPrinterClassPacket cut = PrinterRequestsDecodePrinter(Request(PrinterSetup(0xA1, 0x01, 0, 0, 1)));
    EXPECT_EQ(7, cut.GetNumberOfRequestFields());
    EXPECT_EQ(0, cut.GetNumberOfResponseFields());
    EXPECT_EQ(1, cut.GetHasResponse());
    const CPrinterClassPacket fourBits(Bits(PrinterSetup(0xA1, 0x01, 0, 0, 1)) + CAdvAnlzData(0x0F, 4));
    EXPECT_EQ((std::vector<WORD>{PrinterStatusLowReserved, PrinterError}), Ids(fourBits, ResponseSide));
}

TEST(PrinterRequest, DeviceIdIsOneFieldOfTheStage)
{
    Bytes id = {0x00, 0x10, 'M', 'F', 'G', ':', 'A', 'C', 'M', 'E', ';', 'C', 'M', 'D', ':', 'P'};
    struct Case
    {
        const char* what;
        WORD length;
        size_t stageBytes;
        DWORD fieldBits;
    };
    const Case cases[] = {
        {"16 bytes asked, 16 sent", 16, 16, 128},
        {"bytes beyond wLength are not decoded", 4, 16, 32},
        {"fewer sent than asked: what came", 1023, 16, 128},
        // No length: whole bytes, 32 at most.
        {"wLength 0, 40 bytes", 0, 40, 256},
        {"wLength 0, 3 bytes", 0, 3, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stage(c.stageBytes, 0x5A);
        std::copy_n(id.begin(), std::min(id.size(), stage.size()), stage.begin());
        const CPrinterClassPacket packet = PrinterRequestsDecodePrinter(Request(PrinterSetup(0xA1, 0x00, 0, 0x0100, c.length), stage));
        EXPECT_STREQ("GET_DEVICE_ID", packet.GetRequestName());
        EXPECT_STREQ("DEVICE_ID", packet.GetResponseName());
        EXPECT_EQ(1, packet.GetHasResponse());
        EXPECT_EQ(7, packet.GetNumberOfRequestFields());
        ASSERT_EQ(1, packet.GetNumberOfResponseFields());
        EXPECT_EQ(PrinterDeviceId, packet.GetFieldId(1, ResponseSide));
        EXPECT_EQ(c.fieldBits, packet.GetFieldLength(1, ResponseSide));
        // The length prefix stays in the field, in the order captured.
        CAdvAnlzData field;
        packet.FindFieldData(PrinterDeviceId, field);
        CByteArray shown;
        field.GetStream(shown);
        EXPECT_EQ(Bytes(stage.begin(), stage.begin() + c.fieldBits / 8), Bytes(shown.begin(), shown.end()));
    }
    // No data stage at all: no field, the request named.
    const CPrinterClassPacket bare = PrinterRequestsDecodePrinter(PrinterSetup(0xA1, 0x00, 0, 0, 16));
    EXPECT_EQ(0, bare.GetNumberOfResponseFields());
    EXPECT_STREQ("GET_DEVICE_ID", bare.GetRequestName());
}

TEST(PrinterRequest, SoftResetAndCodesWithoutAName)
{
    const CPrinterClassPacket reset = PrinterRequestsDecodePrinter(Request(PrinterSetup(0x21, 0x02, 0, 0, 0), {0xEE}));
    EXPECT_STREQ("SOFT_RESET", reset.GetRequestName());
    EXPECT_STREQ("", reset.GetResponseName());
    EXPECT_EQ(0, reset.GetHasResponse());
    EXPECT_EQ(SetupFields(0x21, 0x02, 0, 0, 0), Fields(reset, RequestSide));
    EXPECT_EQ(0, reset.GetNumberOfResponseFields());
    EXPECT_EQ(64u, reset.GetPacketLength());

    for (BYTE code : {0x03, 0x05, 0xFF}) {
        const CPrinterClassPacket other = PrinterRequestsDecodePrinter(Request(PrinterSetup(0xA1, code, 0, 0, 1), {0x18}));
        EXPECT_EQ(SetupFields(0xA1, code, 0, 0, 1), Fields(other, RequestSide)) << int(code);
        EXPECT_EQ("UnKnown", Brief(other, 4, RequestSide));
        EXPECT_STREQ("", other.GetRequestName());
        EXPECT_EQ(0, other.GetNumberOfResponseFields());
        EXPECT_EQ(0, other.GetHasResponse());
    }
}

TEST(PrinterRequest, TypeRecipientAndDirectionAreNotConsulted)
{
    // The caller chooses the transfers: a standard request to the device
    // with code 0 reads as GET_DEVICE_ID, reserved values named so.
    const CPrinterClassPacket packet = PrinterRequestsDecodePrinter(Request(PrinterSetup(0x71, 0x00, 0, 0, 2), {0x00, 0x02}));
    EXPECT_STREQ("GET_DEVICE_ID", packet.GetRequestName());
    EXPECT_EQ(17u, Fields(packet, RequestSide)[0].value);
    EXPECT_EQ("Reserved", Brief(packet, 1, RequestSide));
    EXPECT_EQ("Reserved", Brief(packet, 2, RequestSide));
    EXPECT_EQ("Transfer Host To Device", Brief(packet, 3, RequestSide));
    EXPECT_EQ(1, packet.GetNumberOfResponseFields());
}

TEST(PrinterRequest, ShortSetup)
{
    struct Case
    {
        size_t bytes;
        std::vector<Field> fields;
        const char* name;
    };
    const Bytes setup = PrinterSetup(0xA1, 0x01, 0x1234, 0x0001, 1);
    const Case cases[] = {
        // Decoding stops before wLength: no name.
        {3, {{PrinterRecipient, 0, 5, 1}, {PrinterType, 5, 2, 1}, {PrinterDirection, 7, 1, 1},
             {PrinterRequest, 8, 8, 1}, {PrinterValue, 16, 8, 0x34}}, ""},
        {6, {{PrinterRecipient, 0, 5, 1}, {PrinterType, 5, 2, 1}, {PrinterDirection, 7, 1, 1},
             {PrinterRequest, 8, 8, 1}, {PrinterValue, 16, 16, 0x1234}, {PrinterIndex, 32, 16, 1}}, ""},
        // Inside wLength: the request is named by its code.
        {7, {{PrinterRecipient, 0, 5, 1}, {PrinterType, 5, 2, 1}, {PrinterDirection, 7, 1, 1},
             {PrinterRequest, 8, 8, 1}, {PrinterValue, 16, 16, 0x1234}, {PrinterIndex, 32, 16, 1},
             {PrinterLength, 48, 8, 1}}, "GET_PORT_STATUS"},
        {1, {{PrinterRecipient, 0, 5, 1}, {PrinterType, 5, 2, 1}, {PrinterDirection, 7, 1, 1}}, ""},
    };
    for (const Case& c : cases) {
        const CPrinterClassPacket packet = PrinterRequestsDecodePrinter(Bytes(setup.begin(), setup.begin() + c.bytes));
        EXPECT_EQ(c.fields, Fields(packet, RequestSide)) << c.bytes;
        EXPECT_EQ(0, packet.GetNumberOfResponseFields()) << c.bytes;
        EXPECT_STREQ(c.name, packet.GetRequestName()) << c.bytes;
    }
    const CPrinterClassPacket empty = PrinterRequestsDecodePrinter({});
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_STREQ("", empty.GetRequestName());
}

TEST(PrinterRequest, DecodingAgainKeepsTheNamesItDoesNotWrite)
{
    CPrinterClassPacket packet(Bits(Request(PrinterSetup(0xA1, 0x00, 0, 0, 2), {0x00, 0x02})));
    ASSERT_STREQ("DEVICE_ID", packet.GetResponseName());
    EXPECT_EQ(1, packet.RestructBy(Bits(PrinterSetup(0x21, 0x02, 0, 0, 0))));
    EXPECT_STREQ("SOFT_RESET", packet.GetRequestName());
    EXPECT_STREQ("DEVICE_ID", packet.GetResponseName());
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // A code without a name writes neither names nor the flag.
    EXPECT_EQ(1, packet.RestructBy(Bits(Request(PrinterSetup(0xA1, 0x01, 0, 0, 1), {0x18}))));
    EXPECT_EQ(1, packet.RestructBy(Bits(PrinterSetup(0xA1, 0x07, 0, 0, 0))));
    EXPECT_STREQ("GET_PORT_STATUS", packet.GetRequestName());
    EXPECT_STREQ("PORT_STATUS", packet.GetResponseName());
    EXPECT_EQ(1, packet.GetHasResponse());
    EXPECT_EQ(7, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
}

TEST(PrinterRequest, SpecTexts)
{
    const CPrinterClassSpec& spec = *CPrinterClassSpec::GetInstance();
    struct Row
    {
        const char* name;
        const char* abbr;
        DWORD start, length;
    };
    const Row rows[] = {
        {"bmRequestType-Recipient", "Recipient", 0, 5},
        {"bmRequestType-Type", "Type", 5, 2},
        {"bmRequestType-Dirction", "Data Transfer Dirction", 7, 1},
        {"bRequest", "bRequest", 8, 8},
        {"wValue", "wValue", 16, 16},
        {"wIndex", "wIndex", 32, 16},
        {"wLength", "wLength", 48, 16},
        {"Data", "Data", 64, 256},
        {"Reserved", "Reserved", 64, 2},
        {"Paper", "Paper", 66, 1},
        {"Select", "Select", 67, 1},
        {"Error", "Error", 68, 1},
        {"Reserved", "Reserved", 69, 3},
    };
    ASSERT_EQ(13, spec.GetNumberOfLayerFields());
    for (int i = 0; i < 13; ++i) {
        const WORD id = spec.GetLayerFieldId(i);
        EXPECT_EQ(PrinterFirstField + i, id);
        const SSpecFieldAttr* attr = spec.GetDefaultFieldAttr(id);
        ASSERT_NE(nullptr, attr);
        EXPECT_STREQ(rows[i].name, attr->m_strName) << id;
        EXPECT_STREQ(rows[i].name, spec.GetLayerFieldName(id)) << id;
        EXPECT_STREQ(rows[i].abbr, attr->m_strAbbr) << id;
        EXPECT_EQ(rows[i].start, attr->m_dwStartBit) << id;
        EXPECT_EQ(rows[i].length, attr->m_dwLength) << id;
        EXPECT_EQ(rows[i].length, attr->m_dwMaxLength) << id;
    }
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(PrinterLastField + 1));
    EXPECT_STREQ("This is the printer\x92s current status class-specific request that returns.",
                 spec.GetFieldDescription(PrinterSelect, nullptr));
    EXPECT_STREQ("IEEE 1284 device ID string (including length in the first two bytes in big endian format).",
                 spec.GetFieldDescription(PrinterDeviceId, nullptr));
    // Named values: the lists of seven fields, long names beside the
    // abbreviations.
    struct Named
    {
        WORD id;
        int options;
        ULONGLONG value;
        const char* name;
    };
    const Named named[] = {
        {PrinterRecipient, 5, 31, "bRequestType-Recipient-Reserved"},
        {PrinterType, 4, 2, "bRequestType-Type-Vendor"},
        {PrinterDirection, 2, 1, "bRequestType-Type-Transfer Device To Host"},
        {PrinterRequest, 4, 200, "bRequest-UnKnown"},
        {PrinterError, 2, 1, "No Error"},
        {PrinterSelect, 2, 0, "Not Selected"},
        {PrinterPaper, 2, 1, "Empty"},
        {PrinterValue, 0, 0, ""},
        {PrinterDeviceId, 0, 0, ""},
        {PrinterStatusLowReserved, 0, 0, ""},
    };
    for (const Named& n : named) {
        EXPECT_EQ(n.options, spec.GetNumberOfFieldOptions(n.id)) << n.id;
        EXPECT_STREQ(n.name, spec.GetFieldOptionName(n.id, CAdvAnlzData(n.value, 16))) << n.id;
    }
}

} // namespace
