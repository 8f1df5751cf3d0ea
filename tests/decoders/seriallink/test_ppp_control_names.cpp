// The value names of LCP and CCP fields: each list's values with their
// names, abbreviations and option numbers, in the order users have always
// met them, and the place of the lists among the decoder's.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CAdvAnlzPPPSpec& PppControlNamesSpec()
{
    return *CAdvAnlzPPPSpec::GetInstance();
}

struct NamedValue
{
    ULONGLONG value;
    WORD number;
    const char* name;
    const char* abbr;
};

struct ValueList
{
    WORD fieldId;
    unsigned char width;
    std::vector<NamedValue> rows;
};

std::vector<ValueList> Lists()
{
    return {
        {PppLcpType, 8,
         {{0, 0, "Vendor Specific", "Vendor Specific"},
          {1, 1, "Maximume Recive Unit", "MRU"},
          {3, 2, "Authentication-Protocol", "Authentication Protocol"},
          {4, 3, "Quality-Protocol", "Quality Protocol"},
          {5, 4, "Magic Number ", "Magic Number "},
          {7, 5, "Protocol-field-compression", "Protocol-Field-Compression"},
          {8, 6, "Address-and-control-field-compression", "ACFC"},
          {9, 7, "FCS Alternatives", "FCS Alternatives"},
          {10, 8, "Self-Describing-Pad", "Self-Describing-Pad"},
          {13, 9, "Call Back", "Call Back"},
          {15, 10, "Compound Frames", "Compound Frames"},
          {17, 12, "Multilink Max-Receive-Reconstructed-Unit ", "MMRRU"},
          {18, 11, "Multilink Short Sequence Number Header Format", "MSSNHF"},
          {19, 13, "Multilink Endpoint Discriminator", "MED"},
          {22, 14, "MP+ Option", "MP+ Option"},
          {23, 15, "Link Disciminator for BACP", "Link Disciminator for BACP"},
          {26, 16, "Prefix Elision", "Prefix Elision"},
          {27, 17, "Multilink Header Format", "Multilink Header Format"},
          {28, 18, "Internationalization", "Internationalization"},
          {29, 19, "Simple Data Link", "Simple Data Link"},
          {11, 20, "Numbered Mode", "Numbered Mode"}}},
        {PppLcpCode, 8,
         {{0, 0, "Vendor Specific", "Vend-Spec"},
          {1, 1, "Configure Request", "Conf-Req"},
          {2, 2, "Configure ACK", "Conf-Ack"},
          {3, 3, "Configure NACK", "Conf-Nack"},
          {4, 4, "Configure Reject", "Conf-Reject"},
          {5, 5, "Terminate Request", "Terminate-Req"},
          {6, 6, "Terminate ACK", "Terminate-Ack"},
          {7, 7, "Code-Reject", "Code-Reject"},
          {8, 8, "Protocol-Reject", "Protocol-Reject"},
          {9, 9, "Echo Request", "Echo-Req"},
          {10, 10, "Echo Reply", "Echo-Reply"},
          {11, 11, "Discard Request", "Discard-Req"},
          {12, 12, "Identification", "Identification"},
          {13, 13, "Time Remaining", "Time-Remaining"}}},
        {PppLcpAuthProtocol, 16, {{0xC223, 0, "CHAP", "CHAP"}}},
        {PppCcpCode, 8,
         {{0, 0, "Vendor Specific", "Vend-Spec"},
          {1, 1, "Configure Request", "Conf-Req"},
          {2, 2, "Configure ACK", "Conf-Ack"},
          {3, 3, "Configure NACK", "Conf-Nack"},
          {4, 4, "Configure Reject", "Conf-Reject"},
          {5, 5, "Terminate Request", "Terminate-Req"},
          {6, 6, "Terminate ACK", "Terminate-Ack"},
          {7, 7, "Code-Reject", "Code-Reject"},
          {14, 14, "Reset Request", "Reset Request"},
          {15, 15, "Reset Reply", "Reset Reply"}}},
        {PppCcpType, 8,
         {{0, 0, "OUI", "OUI"},           {1, 9, "P_TYPE1", "P_TYPE1"},   {2, 10, "P_TYPE2", "P_TYPE2"},
          {3, 11, "P_JUMPER", "P_JUMPER"}, {16, 12, "PPC", "PPC"},        {17, 1, "LZS", "LZS"},
          {18, 8, "MPP", "MPP"},           {19, 2, "FZA", "FZA"},         {20, 13, "BIT_COMP", "BIT_COMP"},
          {21, 3, "BSD", "BSD"},           {23, 4, "LZS_DCP", "LZS_DCP"}, {24, 5, "MVRCA", "MVRCA"},
          {25, 6, "DCE", "DCE"},           {26, 7, "DEFLATE", "DEFLATE"}}},
        {PppCcpDceMode, 8,
         {{1, 0, "No Additional Negotiation", "MODE1"}, {2, 1, "Full PPP Negotiation and State Machine", "MODE2"}}},
    };
}

TEST(PppControlNames, EveryValueHasItsNameAbbreviationAndNumberInOrder)
{
    for (const ValueList& list : Lists()) {
        const CFieldOptionArray* options = PppControlNamesSpec().GetFieldOptions(list.fieldId);
        ASSERT_NE(nullptr, options) << list.fieldId;
        ASSERT_EQ(static_cast<INT_PTR>(list.rows.size()), options->GetSize()) << list.fieldId;
        for (size_t i = 0; i < list.rows.size(); ++i) {
            const NamedValue& row = list.rows[i];
            const CAdvAnlzData value(row.value, list.width);
            EXPECT_EQ(row.name, std::string(PppControlNamesSpec().GetFieldOptionName(list.fieldId, value).c_str()))
                << list.fieldId << " " << row.value;
            EXPECT_EQ(row.abbr, std::string(PppControlNamesSpec().GetFieldOptionAbbr(list.fieldId, value).c_str()))
                << list.fieldId << " " << row.value;
            EXPECT_EQ(row.number, (*options)[static_cast<INT_PTR>(i)]->m_wOptionId) << list.fieldId << " " << row.value;
        }
    }
}

TEST(PppControlNames, ValuesWithoutANameHaveNone)
{
    EXPECT_EQ("", std::string(PppControlNamesSpec().GetFieldOptionAbbr(PppLcpType, CAdvAnlzData(2, 8)).c_str()));
    EXPECT_EQ("", std::string(PppControlNamesSpec().GetFieldOptionAbbr(PppLcpCode, CAdvAnlzData(14, 8)).c_str()));
    EXPECT_EQ("", std::string(PppControlNamesSpec().GetFieldOptionAbbr(PppCcpCode, CAdvAnlzData(8, 8)).c_str()));
    EXPECT_EQ("", std::string(PppControlNamesSpec().GetFieldOptionAbbr(PppLcpAuthProtocol, CAdvAnlzData(0xC023, 16)).c_str()));
}

TEST(PppControlNames, ADecodedFieldShowsItsValueName)
{
    // Radix 6 shows a field's value name: the Code and Type of a decoded
    // Configure-Request.
    const auto packet = DecodePpp(PppFrame(PppProtocolCcp, PppControl(1, 1, {26, 4, 0x78, 0})));
    DWORD bytes = 0;
    EXPECT_EQ("Conf-Req", std::string(packet->GetFieldBriefPattern(2, 6, bytes).c_str()));
    EXPECT_EQ("DEFLATE", std::string(packet->GetFieldBriefPattern(5, 6, bytes).c_str()));
}

} // namespace
