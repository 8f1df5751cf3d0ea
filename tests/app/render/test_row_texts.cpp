// The name and error tables of the rows: one row per code, the texts as the
// program shows them, and the rules built on them.
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/RowNameTables.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ProtocolErrorTexts, EveryCodeHasExactlyOneRowInCodeOrderAndEachLevelItsRange)
{
    const auto rows = ProtocolErrorTexts();
    ASSERT_EQ(rows.size(), 48u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].code, static_cast<int>(i));
        EXPECT_NE(std::string(rows[i].name), "");
        EXPECT_NE(std::string(rows[i].description), "");
    }
    struct Level
    {
        ErrorLevel level;
        int first;
        int last;
    };
    const Level levels[] = {{ErrorLevel::Packet, 0, 31},
                            {ErrorLevel::Transaction, 32, 38},
                            {ErrorLevel::Split, 39, 42},
                            {ErrorLevel::Transfer, 43, 47}};
    for (const Level& l : levels) {
        const auto own = ProtocolErrorsOf(l.level);
        ASSERT_EQ(own.size(), static_cast<size_t>(l.last - l.first + 1));
        EXPECT_EQ(own.front().code, l.first);
        EXPECT_EQ(own.back().code, l.last);
        // A code of another level has no name here.
        EXPECT_STREQ(ProtocolErrorName(l.level, l.first - 1), "");
        EXPECT_STREQ(ProtocolErrorName(l.level, l.last + 1), "");
    }
}

TEST(ProtocolErrorTexts, TextsAsShown)
{
    struct Case
    {
        ErrorLevel level;
        int code;
        const char* name;
    };
    const Case cases[] = {{ErrorLevel::Packet, 0, "Bit Stuff"},
                          {ErrorLevel::Packet, 12, "Bus Error (SE1)"},
                          {ErrorLevel::Packet, 15, "Reserved"},
                          {ErrorLevel::Packet, 19, "Invalid speed"},
                          {ErrorLevel::Packet, 20, "Reserved"},
                          {ErrorLevel::Packet, 31, "Reserved"},
                          {ErrorLevel::Transaction, 35, "ACK not found"},
                          {ErrorLevel::Split, 42, "Full/Low Speed side Smash"},
                          {ErrorLevel::Transfer, 43, "Invalid Data payload"},
                          {ErrorLevel::Transfer, 47, "Status Stage Speed Error"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ProtocolErrorName(c.level, c.code), c.name) << c.code;
    // Code 2 explains itself with the text of code 1; the texts keep their
    // spelling and the blank at the end of 44.
    EXPECT_STREQ(ProtocolErrorDescription(ErrorLevel::Packet, 2), ProtocolErrorDescription(ErrorLevel::Packet, 1));
    EXPECT_STREQ(ProtocolErrorDescription(ErrorLevel::Packet, 12), "This Error indicates Single-Ended 1 (SE1)bus condition");
    EXPECT_STREQ(ProtocolErrorDescription(ErrorLevel::Transfer, 44), "Status Stage has error ");
    EXPECT_STREQ(ProtocolErrorDescription(ErrorLevel::Packet, 20), "Reserved");
    // The item classes name their codes from the same rows.
    EXPECT_STREQ(CUSBPacket::GetErrorName(13), "Short Inter Packet Delay");
    EXPECT_STREQ(CUSBTransaction::GetErrorName(36), "Data payload Error");
    EXPECT_STREQ(CUSBSplit::GetErrorDescription(41),
                 "Endpoint Halt occurs when 3 retries have been done with errors in High or Full/Low Speed.");
    EXPECT_STREQ(CUSBTransfer::GetErrorText(45), "Status Stage for this Transfer is not found.");
    EXPECT_STREQ(CUSBSplit::GetErrorName(38), "");
}

TEST(ProtocolErrorTexts, ErrorCellText)
{
    const WORD one[] = {41};
    const WORD two[] = {32, 37};
    const WORD same[] = {39, 39, 41};
    EXPECT_EQ(ProtocolErrorCellText(ErrorLevel::Split, one, 1), "#41 - Endpoint Halt has occurred");
    EXPECT_EQ(ProtocolErrorCellText(ErrorLevel::Transaction, two, 2), "#32,#37");
    EXPECT_EQ(ProtocolErrorCellText(ErrorLevel::Split, same, 3), "#39,#39,#41");
    EXPECT_EQ(ProtocolErrorCellText(ErrorLevel::Split, one, 0), "");
    const WORD packet[] = {20};
    EXPECT_EQ(ProtocolErrorCellText(ErrorLevel::Packet, packet, 1), "#20 - Reserved");
}

TEST(RowNameTables, EveryCodeHasExactlyOneRow)
{
    struct Table
    {
        const char* name;
        std::span<const CodeText> rows;
        size_t size;
    };
    const Table tables[] = {{"PID choices", PidChoiceNames(), 16},
                            {"directions", RequestDirectionNames(), 2},
                            {"request types", RequestTypeNames(), 4},
                            {"recipients", RequestRecipientNames(), 5},
                            {"standard requests", StandardRequestNames(), 11},
                            {"descriptor types", DescriptorTypeNames(), 13}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.rows.size(), t.size);
        std::set<int> codes;
        for (const CodeText& row : t.rows) {
            EXPECT_TRUE(codes.insert(row.code).second) << row.code;
            EXPECT_NE(std::string(row.text), "");
        }
    }
    EXPECT_STREQ(FindCodeText(PidChoiceNames(), 16), "User Defined");
    EXPECT_STREQ(FindCodeText(StandardRequestNames(), 12), "Synch Frame");
    EXPECT_EQ(FindCodeText(StandardRequestNames(), 2), nullptr);
    EXPECT_STREQ(FindCodeText(DescriptorTypeNames(), 0x29), "Hub Class");
    EXPECT_STREQ(DescriptorTypeNames()[kOfferedDescriptorTypes - 1].text, "OTG");
    EXPECT_STREQ(RequestRecipientName(7), "Reserved");
    EXPECT_STREQ(RequestRecipientName(3), "Other");
}

TEST(RowNameTables, RequestFieldsShownPerStandardRequest)
{
    struct Case
    {
        const char* what;
        BYTE requestType;
        BYTE request;
        std::set<int> shown;
    };
    const Case cases[] = {
        {"GET_DESCRIPTOR device", 0x80, 6, {2, 3}},
        {"SET_DESCRIPTOR interface", 0x01, 7, {2, 3}},
        {"CLEAR_FEATURE endpoint", 0x02, 1, {1, 8}},
        {"CLEAR_FEATURE interface", 0x01, 1, {1, 4}},
        {"SET_FEATURE device", 0x00, 3, {1}},
        {"GET_STATUS interface", 0x81, 0, {4}},
        {"GET_STATUS device", 0x80, 0, {}},
        {"SET_ADDRESS", 0x00, 5, {5}},
        {"GET_CONFIGURATION", 0x80, 8, {6}},
        {"SET_INTERFACE", 0x01, 11, {4, 7}},
        {"SYNCH_FRAME", 0x82, 12, {8}},
        {"hub class SET_FEATURE", 0x23, 3, {}},
        {"vendor", 0x40, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = 1; id <= 9; ++id)
            EXPECT_EQ(IsRequestFieldShown(id, c.requestType, c.request), c.shown.count(id) ? TRUE : FALSE) << id;
    }
}

TEST(RowNameTables, SetupCellCaptions)
{
    struct Case
    {
        int field;
        BYTE requestType;
        BYTE request;
        const char* caption;  // nullptr: the cell keeps its own
        const char* tip;
    };
    const Case cases[] = {
        {kValueFieldId, 0x00, 5, "New Dev Addr", "New Device Address : "},
        {kValueFieldId, 0x02, 1, "Selector", "Feature Selector : "},
        {kValueFieldId, 0x00, 9, "Cfg Value", "Configuration Value : "},
        {kValueFieldId, 0x01, 11, "Alt Setting", "Alternate Setting Number: "},
        {kValueFieldId, 0x80, 6, nullptr, nullptr},
        {kIndexFieldId, 0x81, 0, "Interface No", "Interface Number: "},
        {kIndexFieldId, 0x82, 0, "Endpoint No", "Endpoint Number: "},
        {kIndexFieldId, 0x80, 0, nullptr, nullptr},
        {kIndexFieldId, 0x81, 10, "Interface No", "Interface Number: "},
        {kIndexFieldId, 0x82, 12, "Endpoint No", "Endpoint Number: "},
        {kLengthFieldId, 0x80, 6, "Desc Len", "Descriptor Length: "},
        {kLengthFieldId, 0xA1, 6, nullptr, nullptr},  // a class request keeps its captions
        {kLengthFieldId, 0x80, 8, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const SetupCellLabel* label = FindSetupCellLabel(c.field, c.requestType, c.request);
        if (!c.caption) {
            EXPECT_EQ(label, nullptr) << c.field << " " << int(c.request);
            continue;
        }
        ASSERT_NE(label, nullptr) << c.field << " " << int(c.request);
        EXPECT_STREQ(label->caption, c.caption);
        EXPECT_STREQ(label->tip, c.tip);
    }
}

TEST(RowNameTables, FormatTagsAndNotes)
{
    struct Case
    {
        int format;
        const char* tag;
        const char* note;
    };
    const Case cases[] = {{0, "(Dec)", "  (Format: Decimal)"}, {1, "", ""},
                          {2, "(Hex)", "  (Format: Hexadecimal)"}, {3, "(Hex)", "  (Format: Hexadecimal)"},
                          {4, "(Bin)", "  (Format: Binary)"},      {5, "(Bin)", "  (Format: Binary)"},
                          {6, "", ""},                             {7, "(ASCII)", "  (Format: ASCII)"},
                          {8, "", ""}};
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatTag(c.format), c.tag) << c.format;
        EXPECT_STREQ(FormatNote(c.format), c.note) << c.format;
    }
    std::set<int> formats;
    for (const FormatLabel& row : FormatLabels())
        EXPECT_TRUE(formats.insert(row.format).second) << row.format;
}

TEST(RowNameTables, RequestCodeInTheCellFormat)
{
    EXPECT_EQ(RequestCodeText(0x2A, 0), "42");
    EXPECT_EQ(RequestCodeText(0x2A, 2), "0x2A");
    EXPECT_EQ(RequestCodeText(0x05, 3), "0x05");
    EXPECT_EQ(RequestCodeText(0x05, 4), "0b00000101");
    EXPECT_EQ(RequestCodeText(0xFE, 5), "0b11111110");
    EXPECT_EQ(RequestCodeText(0x05, 6), "0x05");
}

} // namespace
