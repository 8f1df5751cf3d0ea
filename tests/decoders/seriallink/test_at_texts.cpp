// The texts of the AT command decoder: its fields, the format catalogue and
// the named values, with the numbers that run through them and some exact
// texts as they have always been spelt.
#include "AtTestSupport.h"

#include "decoders/seriallink/ATCommandTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CAdvAnlzATCommandSpec& Spec()
{
    return *CAdvAnlzATCommandSpec::GetInstance();
}

std::string Str(const CString& s)
{
    return s.c_str();
}

struct FieldText
{
    WORD id;
    const char* name;
    const char* description;
    DWORD length;
    DWORD minLength;
    DWORD maxLength;
};

TEST(AtTexts, FieldsAndTheirLayer)
{
    const FieldText kFields[] = {
        {21500, "AT Command Prefix", "AT Command Prefix", 16, 16, 16},
        {21501, "Switch To Command Mode", "Switch To Command Mode From On_Line", 24, 24, 24},
        {21502, "Repeat Last Command", "Repeat Last Line Command", 16, 16, 16},
        {21503, "Command Body", "Command Body", 32, 8, 32},
        {21504, "Unknown Command", "Unknown Command", 100, 1, 100},
        {21505, "Unkown Dial Parameters", "Unkown Dial Command Parameters", 100, 1, 100},
        {21506, "Dial Parameters", "Dial Command Parameters", 100, 1, 100},
        {21507, "AT Command Responses", "AT Command Responses", 8, 8, 8},
        {21508, "Unexpected Responses", "Unexpected Responses", 80, 8, 80},
        {21509, "Carriage Return", "Carriage Return", 8, 8, 8},
        {21510, "Line Feed", "Line Feed", 8, 8, 8},
    };
    ASSERT_EQ(11, Spec().GetNumberOfLayerFields());
    for (int i = 0; i < 11; ++i) {
        const FieldText& f = kFields[i];
        EXPECT_EQ(f.id, Spec().GetLayerFieldId(i));
        EXPECT_EQ(f.name, Str(Spec().GetLayerFieldName(f.id)));
        const SSpecFieldAttr* attr = Spec().GetDefaultFieldAttr(f.id);
        ASSERT_NE(nullptr, attr) << f.id;
        EXPECT_EQ(f.name, Str(attr->m_strName));
        EXPECT_EQ(f.name, Str(attr->m_strAbbr));
        EXPECT_EQ(f.description, Str(attr->m_strDescription));
        EXPECT_EQ(f.description, Str(Spec().GetFieldDescription(f.id, nullptr)));
        EXPECT_EQ(0u, attr->m_dwStartBit);
        EXPECT_EQ(f.length, attr->m_dwLength) << f.id;
        EXPECT_EQ(f.minLength, attr->m_dwMinLength) << f.id;
        EXPECT_EQ(f.maxLength, attr->m_dwMaxLength) << f.id;
    }
    // Outside the block: the base's own fields, nothing else.
    EXPECT_NE(nullptr, Spec().GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));
    EXPECT_EQ(nullptr, Spec().GetDefaultFieldAttr(21499));
    EXPECT_EQ(nullptr, Spec().GetDefaultFieldAttr(21511));
    for (int index : {-1, 11, 1000})
        EXPECT_EQ(0, Spec().GetLayerFieldId(index)) << index;
    for (WORD id : {21499, 21511, 0})
        EXPECT_EQ("", Str(Spec().GetLayerFieldName(id))) << id;
}

TEST(AtTexts, TheCatalogueRunsFrom0To322)
{
    CWordArray formats;
    EXPECT_EQ(AtFormatCount, Spec().GetAvailableATFormats(formats));
    ASSERT_EQ(AtFormatCount, formats.GetSize());
    for (INT_PTR i = 0; i < formats.GetSize(); ++i)
        ASSERT_EQ(i, formats[i]);
    for (const SFormatRow& row : ATCommandFormatRows())
        EXPECT_FALSE(std::string(row.name).empty()) << row.id;
}

TEST(AtTexts, FormatNames)
{
    const std::pair<WORD, const char*> kNames[] = {
        {0, "AT&A"},        {1, "AT&A0"},         {79, "AT&Y1"},       {80, "AT\\A"},         {147, "AT\\Z"},
        {148, "AT%A"},      {168, "AT%Q"},         {169, "ATA"},        {170, "ATB"},          {176, "ATD"},
        {178, "ATE0"},      {226, "ATX3"},         {227, "ATX4"},       {233, "ATZ1"},         {234, "AT*H"},
        {238, "AT\"H"},     {243, "AT\"N"},        {266, "AT:E1"},      {267, "OK"},           {270, "CIEV"},
        {280, "NO CARRIER"}, {281, "NO DIALTONE"}, {282, "AT+CHLD"},    {291, "AT+CMER?"},     {306, "AT+CCWA?"},
        {307, "AT+GCAP"},   {311, "AT+FTS"},       {319, "AT+FKS"},     {320, "Unknown Command"},
        {321, "Unknown Response"}, {322, "Multy ATCommand"},
    };
    for (const auto& [id, name] : kNames)
        EXPECT_EQ(name, Str(Spec().GetATFormatName(id))) << id;
    for (WORD id : {323, 500, 65535})
        EXPECT_EQ("", Str(Spec().GetATFormatName(id))) << id;
}

TEST(AtTexts, EveryCommandBodyHasItsFormatInTheSameOrder)
{
    // The option of a command body and the format named "AT" and its text
    // (ATA whole) run in one order: a row out of place in either shows.
    const CFieldOptionArray* options = Spec().GetFieldOptions(AtCommandBody);
    ASSERT_NE(nullptr, options);
    int lastFormat = -1;
    for (const SFieldOption* option : *options) {
        const std::string text = TextOf(option->m_Lowest);
        const std::string name = text == "ATA" ? text : "AT" + text;
        int format = -1;
        for (const SFormatRow& row : ATCommandFormatRows())
            if (name == row.name)
                format = row.id;
        EXPECT_GT(format, lastFormat) << text;
        lastFormat = format;
    }
}

TEST(AtTexts, OptionNumbersRunFrom0To333But66_294And295)
{
    const std::pair<WORD, int> kLists[] = {{21500, 1},  {21501, 1}, {21502, 1},
                                           {21506, 10}, {21503, 305}, {21507, 13}};
    std::vector<WORD> numbers;
    for (const auto& [field, count] : kLists) {
        EXPECT_EQ(count, Spec().GetNumberOfFieldOptions(field)) << field;
        for (const SFieldOption* option : *Spec().GetFieldOptions(field)) {
            numbers.push_back(option->m_wOptionId);
            // One value each, as many bits as its characters.
            EXPECT_EQ(option->m_Lowest, option->m_Highest);
            EXPECT_EQ(8 * TextOf(option->m_Lowest).size(), option->m_Lowest.GetLength());
        }
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<WORD> expected;
    for (WORD n = 0; n <= 333; ++n)
        if (n != 66 && n != 294 && n != 295)
            expected.push_back(n);
    EXPECT_EQ(expected, numbers);
    for (WORD field : {21504, 21505, 21508, 21509, 21510})
        EXPECT_EQ(0, Spec().GetNumberOfFieldOptions(field)) << field;
}

struct NamedValue
{
    WORD field;
    CAdvAnlzData value;
    const char* name;
    const char* abbr;  // null: the name
};

CAdvAnlzData Text(const char* text)
{
    return BitsOf(text);
}

TEST(AtTexts, ValueNames)
{
    const NamedValue kValues[] = {
        {21503, Text("&A0"), "Enable Answer Mode", nullptr},
        // The same characters in a wider value.
        {21503, CAdvAnlzData(0x304126, 32), "Enable Answer Mode", nullptr},
        {21503, Text("&V"), "Active and Stored Configuration Display", nullptr},
        {21503, Text("&W"), "Set Default Value For Command '&Wn'", nullptr},
        {21503, Text("&T1"), "Begin a local analog loopback test", nullptr},
        {21503, Text("&T2"), "", nullptr},
        {21503, Text("&T3"), "Begin a local digital loopback test", nullptr},
        {21503, Text("ATA"), "Answer Mode - This command initiates the modem into an auto-answer mode'", nullptr},
        {21503, Text("A"), "", nullptr},
        {21503, Text("e0"), "", nullptr},
        {21503, Text("E0"), "Echo Disabled", nullptr},
        {21503, Text("+FDR"), "FAX AT Command : +FDR : Data Reception command", nullptr},
        {21503, Text("+CMER?"), "Hands_Free & Headset At Command : CMER?", "Hands_Free & Headset At Command : +CMER?"},
        {21503, Text("+CMER=?"), "Hands_Free & Headset At Command : +CMER=?", nullptr},
        {21503, Text("\\C2"),
         "Auto-Reliable Time Buffer - Data is be discarded(modem returns to normal mode afterreceiving the "
         "auto-reliable fallback character)",
         nullptr},
        {21503, Text("\"H"), "Set Default Value For Command '\"Hn'", nullptr},
        {21503, Text("-J"), "Set Default Value For Command ' -Nn '", nullptr},
        {21503, Text("@M0"), "Transmission Level -  -26dBm", nullptr},
        {21503, Text("&C1"), "DCD enabled after a carrier sibnal is detected", nullptr},
        {21503, Text("\\N0"), "Conection Type - Normal mode", nullptr},
        {21500, Text("AT"), "This command tells the modem that a command follows it", nullptr},
        {21500, Text("at"), "", nullptr},
        {21501, Text("+++"), "This command initiates an escape sequence to return the modem to the on-line command mode",
         nullptr},
        {21502, Text("A/"), "This repeats the previous command", nullptr},
        {21506, Text("T"), "Tone dial", nullptr},
        {21506, Text("S"), "Dial the stored telephon number in X", nullptr},
        {21506, Text("TW"), "", nullptr},
        {21507, Text("OK"), "At Command Response - OK", "At Command Response : OK"},
        {21507, Text("+CIEV:"), "At Command Response - CIEV", "At Command Response : +CIEV :"},
        {21507, Text("+CIEV: 2,1"), "", nullptr},
        {21507, Text("CONNECT"), "At Command Response - CONNECT", nullptr},
        {21507, Text("NO CARRIER"), "", nullptr},
        {21507, Text("NO DIALTONE"), "", nullptr},
        {21504, Text("E0"), "", nullptr},
        {21509, Text("\r"), "", nullptr},
    };
    for (const NamedValue& v : kValues) {
        const std::string shown = std::to_string(v.field) + " " + Shown(TextOf(v.value));
        EXPECT_EQ(v.name, Str(Spec().GetFieldOptionName(v.field, v.value))) << shown;
        EXPECT_EQ(v.abbr ? v.abbr : v.name, Str(Spec().GetFieldOptionAbbr(v.field, v.value))) << shown;
    }
}

TEST(AtTexts, SomeValuesShareTheirName)
{
    const std::vector<std::vector<const char*>> kGroups = {
        {"N2", "N3", "N4", "N5"}, {"\\K0", "\\K2", "\\K4"}, {"W0", "W1"}};
    for (const auto& group : kGroups) {
        const std::string first = Str(Spec().GetFieldOptionName(AtCommandBody, Text(group[0])));
        EXPECT_FALSE(first.empty());
        for (const char* value : group)
            EXPECT_EQ(first, Str(Spec().GetFieldOptionName(AtCommandBody, Text(value)))) << value;
    }
}

} // namespace
