// The texts of the HDLC-like framing decoder: its fields, their layer and
// their descriptions, RFC 1662's sentences among them.
#include "HdlcTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

CAdvAnlzHDLCSpec& HdlcTextsSpec()
{
    return *CAdvAnlzHDLCSpec::GetInstance();
}

std::string HdlcTextsStr(const CString& s)
{
    return s.c_str();
}

TEST(HdlcTexts, FieldsAndTheirLayer)
{
    struct FieldText
    {
        WORD id;
        const char* name;
        const char* abbr;
        DWORD startBit;
        DWORD length;
    };
    const FieldText kFields[] = {
        {5500, "Information", "Information", 0, 8},   {5501, "Flag", "Flag", 0, 8},
        {5502, "Address", "Address", 8, 8},           {5503, "Control", "Control", 16, 8},
        {5504, "Protocol High", "Protocol_High", 24, 8}, {5505, "Protocol Low", "Protocol_Low", 32, 8},
        {5506, "FCS", "FCS", 40, 16},                 {5507, "Data", "Data", 0, 8},
    };
    ASSERT_EQ(8, HdlcTextsSpec().GetNumberOfLayerFields());
    for (int i = 0; i < 8; ++i) {
        const FieldText& f = kFields[i];
        EXPECT_EQ(f.id, HdlcTextsSpec().GetLayerFieldId(i));
        EXPECT_EQ(f.name, HdlcTextsStr(HdlcTextsSpec().GetLayerFieldName(f.id)));
        const SSpecFieldAttr* attr = HdlcTextsSpec().GetDefaultFieldAttr(f.id);
        ASSERT_NE(nullptr, attr) << f.id;
        EXPECT_EQ(f.abbr, HdlcTextsStr(attr->m_strAbbr)) << f.id;
        EXPECT_EQ(f.startBit, attr->m_dwStartBit) << f.id;
        EXPECT_EQ(f.length, attr->m_dwLength) << f.id;
        EXPECT_EQ(f.length, attr->m_dwMinLength) << f.id;
        EXPECT_EQ(f.length, attr->m_dwMaxLength) << f.id;
    }
    EXPECT_EQ(0, HdlcTextsSpec().GetLayerFieldId(8));
    EXPECT_EQ("", HdlcTextsStr(HdlcTextsSpec().GetLayerFieldName(5508)));
    EXPECT_EQ(nullptr, HdlcTextsSpec().GetDefaultFieldAttr(5499));
    // No value names, no formats.
    EXPECT_EQ(0, HdlcTextsSpec().GetNumberOfFieldOptions(HdlcFlag));
    CByteArray formats;
    EXPECT_EQ(0, HdlcTextsSpec().GetAvailableFormats(formats));
}

TEST(HdlcTexts, Descriptions)
{
    EXPECT_EQ("Information that come befor or in the middle of HDLC",
              HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcInformation, nullptr)));
    EXPECT_EQ("High byte Protocol ", HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcProtocolHigh, nullptr)));
    EXPECT_EQ("Low byte Protocol ", HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcProtocolLow, nullptr)));
    EXPECT_EQ("Data Befor Frame.", HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcData, nullptr)));
    EXPECT_EQ("Each frame begins and ends with a Flag Sequence, which is the\n"
              "binary sequence 01111110 (hexadecimal 0x7e).",
              HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcFlag, nullptr)));
    EXPECT_EQ("The Address field is a single octet, which contains the binary\n"
              "sequence 11111111 (hexadecimal 0xff), the All-Stations address.",
              HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcAddress, nullptr)));
    EXPECT_EQ("The Control field is a single octet, which contains the binary\n"
              "sequence 00000011 (hexadecimal 0x03), the Unnumbered Information\n"
              "(UI) command with the Poll/Final (P/F) bit set to zero.",
              HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcControl, nullptr)));
    const std::string fcs = HdlcTextsStr(HdlcTextsSpec().GetFieldDescription(HdlcFcs, nullptr));
    EXPECT_EQ(0u, fcs.find("The Frame Check Sequence field defaults to 16 bits (two octets).\n"
                           "The FCS is transmitted least significant octet first, which\n"));
    EXPECT_NE(std::string::npos, fcs.find("(asynchronous or synchronous) inserted for transparency.  This\n"
                                          "also does not include the Flag Sequences nor the FCS field itself."));
}

TEST(HdlcTexts, ADecodedPacketShowsItsNames)
{
    const auto packet = DecodeHdlc(ObexBits("7E FF 03 C0 21 12 34 7E"), HdlcOctetStuffed);
    ASSERT_EQ(6, packet->GetNumberOfFields());
    EXPECT_EQ("Flag", HdlcTextsStr(packet->GetFieldName(1)));
    EXPECT_EQ("Address", HdlcTextsStr(packet->GetFieldName(2)));
    EXPECT_EQ("FCS", HdlcTextsStr(packet->GetFieldName(5)));
}

} // namespace
