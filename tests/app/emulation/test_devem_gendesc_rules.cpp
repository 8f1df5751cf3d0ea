// The Class Requests\Other Descriptors page's rules without a display: the
// rows' texts, the index bits of types and request codes, Add's entries and
// the lists' limits, the column under a point, and the columns' widths.
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/AnalAdvDevModeTables.h"
#include "app/emulation/DevEmGenDescRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace devemgendesc;

// Turns a row's cells into plain strings in column order, so a whole row can be compared at once
// and printed when it differs.
std::vector<std::string> GenDescRowTexts(const std::vector<CString>& row)
{
    std::vector<std::string> out;
    for (const CString& text : row)
        out.push_back(text.str());
    return out;
}

} // namespace

TEST(DevEmGenDescRules, RowTexts)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(BinaryText(5, 8).str(), "00000101");
    EXPECT_EQ(BinaryText(0xA1, 8).str(), "10100001");
    EXPECT_EQ(BinaryText(2, 2).str(), "10");
    // Short text is filled with zeros on the left and longer text is cut to the width, so the
    // result has exactly the asked number of digits, even for an empty edit.
    EXPECT_EQ(PadBits("1", 6).str(), "000001");
    EXPECT_EQ(PadBits("", 5).str(), "00000");
    EXPECT_EQ(PadBits("1111111", 5).str(), "11111");

    CAnalAdvDevModeClassReqData request(3);
    request.m_strName = "GetReport";
    request.m_nDirection = CAnalAdvDevModeClassReqData::DeviceToHost;
    request.m_nRecipient = CAnalAdvDevModeClassReqData::RecipientInterface;
    request.m_nRequest = 0xA1;
    request.m_strData = "0102";
    EXPECT_EQ(GenDescRowTexts(RequestRow(request)), (V{"GetReport", "D->H", "I", "10100001", "0102"}));
    // Values outside the tables show the first abbreviation.
    request.m_nDirection = 7;
    request.m_nRecipient = CAnalAdvDevModeClassReqData::RecipientOther;
    EXPECT_EQ(GenDescRowTexts(RequestRow(request)), (V{"GetReport", "H->D", "D", "10100001", "0102"}));
    request.m_nRecipient = CAnalAdvDevModeClassReqData::RecipientEndpoint;
    EXPECT_EQ(RequestRow(request)[2].str(), "E");

    CAnalAdvDevModeIndDescData independent(0x22);
    independent.m_strValue = "0921";
    EXPECT_EQ(GenDescRowTexts(IndependentRow(independent)), (V{"00100010", "0921"}));
    CAnalAdvDevModeStringData string;
    EXPECT_EQ(GenDescRowTexts(StringRow(string)), (V{"Tarvenel"}));

    EXPECT_EQ(RecipientEntryOf("I"), 1);
    EXPECT_EQ(RecipientEntryOf("E"), 2);
    EXPECT_EQ(RecipientEntryOf("D"), 0);
    EXPECT_EQ(DirectionEntryOf("D->H"), 1);
    EXPECT_EQ(DirectionEntryOf("H->D"), 0);
}

TEST(DevEmGenDescRules, IndexBitsFillTypesAndCodes)
{
    CAnalAdvDevModeDoc doc;
    // The typed bits form the upper part and the row number the two lowest bits: 1 * 4 + 0 to 3
    // gives types 4 to 7 for the four rows.
    ApplyTypeBits(doc, "1");
    std::vector<std::string> types;
    for (const auto& entry : doc.GetIndependents())
        types.push_back(BinaryText(entry->m_nType, 8).str());
    EXPECT_EQ(types, (std::vector<std::string>{"00000100", "00000101", "00000110", "00000111"}));

    // Here three low bits hold the row number: binary 10100 is 20, and 20 * 8 = 0xA0, so the eight
    // rows get 0xA0 to 0xA7.
    ApplyRequestCodeBits(doc, "10100");
    ASSERT_EQ(doc.GetRequests().size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(doc.GetRequests()[i]->m_nRequest, 0xA0 + i) << i;
}

TEST(DevEmGenDescRules, AddAppendsUpToTheRowsTheListsShow)
{
    CAnalAdvDevModeDoc doc;
    // A new project's lists are full.
    EXPECT_FALSE(AddString(doc));
    EXPECT_FALSE(AddIndependent(doc, "01", "1"));
    EXPECT_FALSE(AddRequest(doc, "R", "", "0", 0, 0));
    // A refused Add must leave the lists at their limits of 7, 4 and 8 entries, not append and
    // then report failure.
    EXPECT_EQ(doc.GetStrings().size(), 7u);
    EXPECT_EQ(doc.GetIndependents().size(), 4u);
    EXPECT_EQ(doc.GetRequests().size(), 8u);

    // Makes room: the new entries will land at position 2 among the independent descriptors and
    // position 5 among the requests, which the codes below depend on.
    doc.GetStrings().pop_back();
    doc.GetIndependents().resize(2);
    doc.GetRequests().resize(5);
    ASSERT_TRUE(AddString(doc));
    EXPECT_EQ(doc.GetStrings().back()->m_strText.str(), "Tarvenel");
    EXPECT_EQ(doc.GetStrings().back()->m_bDefined, 0u);
    ASSERT_TRUE(AddIndependent(doc, "0921", "000010"));
    // Bits 000010 are 2 and the entry's position is 2, so the type is 10. For the request below,
    // bits 00001 and position 5 give 13. The position is the list's size before the entry is
    // appended.
    EXPECT_EQ(doc.GetIndependents().back()->m_nType, 2 * 4 + 2);
    EXPECT_EQ(doc.GetIndependents().back()->m_strValue.str(), "0921");
    ASSERT_TRUE(AddRequest(doc, "SetIdle", "00", "00001", 1, 2));
    const CAnalAdvDevModeClassReqData& request = *doc.GetRequests().back();
    EXPECT_EQ(request.m_strName.str(), "SetIdle");
    EXPECT_EQ(request.m_nRequest, 1 * 8 + 5);
    EXPECT_EQ(request.m_nDirection, 1);
    EXPECT_EQ(request.m_nRecipient, 2);
    EXPECT_EQ(request.m_bDefined, 0u);
}

TEST(DevEmGenDescRules, ColumnUnderAPointFromTheWidths)
{
    const std::vector<int> widths = {18, 70, 40};
    // A column includes its left edge and excludes its right one. The widths 18, 70 and 40 put the
    // edges at 18, 88 and 128, so 87 is still column 1 and 128 is past the last column, as -1 is
    // before the first.
    const std::pair<int, int> points[] = {{-1, -1}, {0, 0}, {17, 0}, {18, 1}, {87, 1}, {88, 2}, {127, 2}, {128, -1}};
    for (const auto& [x, column] : points)
        EXPECT_EQ(ColumnAt(widths, x), column) << x;
}

// Widths by a measure where "1" is wider than the other characters: each
// column is as wide as its heading and every text it can show, never below
// its least width.
TEST(DevEmGenDescRules, ColumnsAsWideAsTheTextsTheyCanShow)
{
    // Making "1" the widest character means eight ones are the widest binary text, 88 units.
    // Measuring zeros instead would give 64 and fail the Code and Type rows.
    const auto measure = [](const CString& text) {
        int width = 0;
        for (char c : text.str())
            width += c == '1' ? 11 : 8;
        return width;
    };
    const std::vector<CString> none;
    const std::vector<CString> rows = {"GetReport", "A much longer request name"};
    struct Row
    {
        const char* what;
        SColumn column;
        std::vector<CString> texts;
        int width;
    };
    const int m = kColumnTextMargin;
    // Rows without texts test what the heading, the fixed choices and the least width demand on
    // their own; "D->H", for instance, needs 4 * 8 plus the margin. "0102" measures 3 * 8 + 11 =
    // 35, far below that column's least width of 152.
    const Row cases[] = {
        {"icon: the image", kRequestColumns[0], rows, 16 + kColumnImageMargin},
        {"heading over the least width", kRequestColumns[1], none, 9 * 8 + m},
        {"the longest row's text", kRequestColumns[1], rows, 26 * 8 + m},
        {"Dir: both directions", kRequestColumns[2], none, 4 * 8 + m},
        {"R: its letters and heading", kRequestColumns[3], none, std::max(20, 8 + m)},
        {"Code: eight ones", kRequestColumns[4], none, 8 * 11 + m},
        {"Type: eight ones", kIndependentColumns[1], none, 8 * 11 + m},
        {"a short value keeps the least width", kRequestColumns[5], {CString("0102")}, 152},
        {"strings", kStringColumns[1], rows, 234},
    };
    for (const Row& c : cases)
        EXPECT_EQ(ColumnWidth(c.column, c.texts, 16, measure), c.width) << c.what;
}
