// What the "Display Setting" dialog does to its settings: the lists of the
// cell groups, the format choices and lengths of a cell, colours passed on
// to the transaction types, the font limits, and what OK stores or refuses.
#include "app/render/DisplaySettingEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Edit = CDisplaySettingEdit;

std::vector<std::string> listTexts(const Edit& edit)
{
    std::vector<std::string> texts;
    for (const auto& item : edit.GetItems())
        texts.push_back(item.text.str());
    return texts;
}

// Chooses the listed cell of a group with the field id.
CDisplayCell* choose(Edit& edit, int group, int id)
{
    edit.SelectGroup(group);
    for (int i = 0; i < static_cast<int>(edit.GetItems().size()); ++i) {
        edit.SelectItem(i);
        if (edit.GetSelectedCell() && edit.GetSelectedCell()->GetId() == id)
            return edit.GetSelectedCell();
    }
    ADD_FAILURE() << "no cell " << id << " in group " << group;
    return nullptr;
}

std::vector<std::string> formatTexts(const Edit& edit)
{
    std::vector<std::string> texts;
    for (const auto& f : edit.GetFormatChoices())
        texts.emplace_back(f.text);
    return texts;
}

TEST(DisplaySettingEdit, PacketFieldsListNamesSpeedAndPortHidesNameAndEndsWithIdleTime)
{
    Edit edit;
    const auto texts = listTexts(edit);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Speed"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Port"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Name"), texts.end());
    EXPECT_EQ(texts.back(), "Idle Time");
    // The eighth item is the payload cell, which OK falls back to.
    EXPECT_EQ(texts[7], "Data");
    // The Idle Time item reaches its own cell, not a packet field.
    edit.SelectItem(static_cast<int>(texts.size()) - 1);
    EXPECT_EQ(edit.GetSelectedCell(), edit.GetSettings().FindCell(CDisplaySettings::IdleTimeId));
    EXPECT_FALSE(edit.IsFormatEnabled());
}

TEST(DisplaySettingEdit, GroupsLeaveOutTheCellsDrawnWithOthers)
{
    struct Case
    {
        int group;
        std::vector<int> hiddenIds;
    };
    const Case cases[] = {
        {Edit::EventTypes, {13, 25}},
        {Edit::TransactionTypes, {16, 20, 29, 30, 31}},
        {Edit::SplitTypes, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        Edit edit;
        edit.SelectGroup(c.group);
        ASSERT_FALSE(edit.GetItems().empty());
        for (int i = 0; i < static_cast<int>(edit.GetItems().size()); ++i) {
            edit.SelectItem(i);
            ASSERT_NE(edit.GetSelectedCell(), nullptr);
            const int id = edit.GetSelectedCell()->GetId();
            EXPECT_EQ(std::count(c.hiddenIds.begin(), c.hiddenIds.end(), id), 0) << id;
        }
    }
    // Transfer Fields end with the Interpreted Data cell; Other Fields hold
    // the handshake and frame-number cells.
    Edit edit;
    edit.SelectGroup(Edit::TransferFields);
    edit.SelectItem(static_cast<int>(edit.GetItems().size()) - 1);
    EXPECT_EQ(edit.GetSelectedCell(), edit.GetSettings().GetInterpretedDataCell());
    edit.SelectGroup(Edit::OtherFields);
    ASSERT_EQ(edit.GetItems().size(), 2u);
    EXPECT_EQ(edit.GetSelectedCell(), edit.GetSettings().GetHandshakeCell());
    EXPECT_EQ(edit.GetSelectedCell()->m_nDataFormat, CDisplayCell::Name);
    EXPECT_FALSE(edit.IsFormatEnabled());
    edit.SelectItem(1);
    EXPECT_EQ(edit.GetSelectedCell(), edit.GetSettings().FindOtherFieldCell(0));
    EXPECT_TRUE(edit.IsFormatEnabled());
}

TEST(DisplaySettingEdit, FormatChoicesFollowTheCell)
{
    Edit edit;
    choose(edit, Edit::PacketFields, 7);  // the payload
    EXPECT_EQ(formatTexts(edit), (std::vector<std::string>{"Binary", "Hex", "ASCII"}));
    EXPECT_TRUE(edit.IsBytesPerRowEnabled());
    choose(edit, Edit::PacketFields, 4);  // device address
    EXPECT_EQ(formatTexts(edit), (std::vector<std::string>{"Binary", "Hex", "Decimal"}));
    EXPECT_FALSE(edit.IsBytesPerRowEnabled());
    EXPECT_TRUE(edit.IsFormatEnabled());
    // The don't-care forms show as their radix.
    edit.GetSelectedCell()->m_nDataFormat = CDisplayCell::BinaryDontCare;
    EXPECT_EQ(edit.GetFormatIndex(), 0);
    choose(edit, Edit::PacketFields, 18);  // speed
    EXPECT_FALSE(edit.IsFormatEnabled());
    choose(edit, Edit::EventTypes, 5);  // HS_EOP
    EXPECT_TRUE(edit.IsFormatEnabled());
    choose(edit, Edit::EventTypes, 6);
    EXPECT_FALSE(edit.IsFormatEnabled());
    choose(edit, Edit::TransferFields, 5);
    EXPECT_TRUE(edit.IsFormatEnabled());
    choose(edit, Edit::TransferFields, 2);
    EXPECT_FALSE(edit.IsFormatEnabled());
}

TEST(DisplaySettingEdit, NewFormatSetsTheLengthFromTheFieldBitsAndTheHeader)
{
    struct Case
    {
        int group;
        int id;
        int format;
        int bits;  // characters the value needs; the header + 5 is the floor
    };
    const Case cases[] = {
        {Edit::PacketFields, 4, CDisplayCell::Binary, 7},     // "Dev. Addr": 14, not 7
        {Edit::PacketFields, 0, CDisplayCell::Binary, 32},    // high-speed sync
        {Edit::PacketFields, 6, CDisplayCell::Binary, 11},    // frame number
        {Edit::PacketFields, 6, CDisplayCell::Hex, 3},
        {Edit::PacketFields, 15, CDisplayCell::Decimal, 4},   // CRC16: 16 bits / 4
        {Edit::EventTypes, 1, CDisplayCell::Binary, 8},
        {Edit::TransferFields, 5, CDisplayCell::Binary, 0},   // no field bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.id << "/" << c.format);
        Edit edit;
        CDisplayCell* cell = choose(edit, c.group, c.id);
        ASSERT_NE(cell, nullptr);
        edit.SetFormat(c.format);
        EXPECT_EQ(cell->m_nDataFormat, c.format);
        EXPECT_EQ(cell->m_nLength, std::max(c.bits, cell->m_strHeader.GetLength() + 5));
    }
    Edit edit;
    EXPECT_EQ(choose(edit, Edit::PacketFields, 4)->m_strHeader.str(), "Dev. Addr");
    edit.SetFormat(CDisplayCell::Binary);
    EXPECT_EQ(edit.GetSelectedCell()->m_nLength, 14);

    // The payload and the end-of-packet event keep their lengths.
    for (auto [group, id] : {std::pair{int(Edit::PacketFields), 7}, std::pair{int(Edit::EventTypes), 5}}) {
        CDisplayCell* cell = choose(edit, group, id);
        const int before = cell->m_nLength;
        edit.SetFormat(CDisplayCell::Binary);
        EXPECT_EQ(cell->m_nLength, before) << id;
    }
}

TEST(DisplaySettingEdit, ForegroundOfASingleKindPassesToItsTransactionType)
{
    struct Case
    {
        int group;
        int id;
        int transactionType;  // -1: none follows
    };
    const Case cases[] = {
        {Edit::PacketTypes, 5, 29},  // SOF -> "SOFs"
        {Edit::EventTypes, 12, 30},  // Keep_Alive -> "KeepAlives"
        {Edit::EventTypes, 6, 31},   // Reset -> "High Speed Reset"
        {Edit::PacketTypes, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Edit edit;
        CDisplaySettings& s = edit.GetSettings();
        const COLORREF before[3] = {s.FindTransactionTypeCell(29)->m_crText, s.FindTransactionTypeCell(30)->m_crText,
                                    s.FindTransactionTypeCell(31)->m_crText};
        choose(edit, c.group, c.id);
        edit.SetForeground(0x123456);
        EXPECT_EQ(edit.GetSelectedCell()->m_crText, 0x123456u);
        for (int t = 29; t <= 31; ++t)
            EXPECT_EQ(s.FindTransactionTypeCell(t)->m_crText, t == c.transactionType ? 0x123456u : before[t - 29]) << t;
    }
}

TEST(DisplaySettingEdit, FontHeightIsHeldBetweenTwoAndEighteenPixels)
{
    const std::pair<LONG, LONG> cases[] = {{30, -18}, {-30, -18}, {1, -2}, {0, -2}, {-12, -12}, {18, 18}};
    for (auto [typed, kept] : cases) {
        Edit edit;
        LOGFONT font = edit.GetSettings().GetLogFont();
        font.lfHeight = typed;
        edit.SetFont(font);
        EXPECT_EQ(edit.GetSettings().GetLogFont().lfHeight, kept) << typed;
    }
}

TEST(DisplaySettingEdit, OkChecksTheBytesPerRowAgainstThePayloadFormat)
{
    struct Case
    {
        int dataFormat;
        int bytes;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {CDisplayCell::Binary, 25, "Number of bytes in data field row must be between 1 and 20."},
        {CDisplayCell::BinaryDontCare, 21, "Number of bytes in data field row must be between 1 and 20."},
        {CDisplayCell::Binary, 20, ""},
        {CDisplayCell::Hex, 25, ""},
        {CDisplayCell::Hex, 100, ""},
        {CDisplayCell::Hex, 101, "Number of bytes in data field row must be between 1 and 100."},
        {CDisplayCell::String, 0, "Number of bytes in data field row must be between 1 and 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataFormat << "/" << c.bytes);
        CDisplaySettings caller;
        caller.FindCell(7)->m_nDataFormat = c.dataFormat;
        Edit edit;
        edit.Load(caller);
        edit.SelectGroup(Edit::SplitTypes);
        edit.m_nBytesPerRow = c.bytes;
        EXPECT_EQ(edit.GetBytesPerRowLabel().str(),
                  c.dataFormat == CDisplayCell::Binary || c.dataFormat == CDisplayCell::BinaryDontCare
                      ? "Number of bytes in data field row (1 -  20) :"
                      : "Number of bytes in data field row (1 - 100) :");
        const CString refusal = edit.Apply();
        EXPECT_EQ(refusal.str(), c.refusal);
        if (*c.refusal) {
            // Back on the payload cell, and the settings keep their count.
            EXPECT_EQ(edit.GetGroup(), Edit::PacketFields);
            EXPECT_EQ(edit.GetSelectedItem(), 7);
            EXPECT_EQ(edit.GetSelectedCell()->GetId(), 7);
            EXPECT_TRUE(edit.IsBytesPerRowEnabled());
            EXPECT_EQ(edit.GetSettings().m_nDataBytesPerRow, caller.m_nDataBytesPerRow);
        } else {
            EXPECT_EQ(edit.GetSettings().m_nDataBytesPerRow, c.bytes);
        }
    }
}

TEST(DisplaySettingEdit, OkStoresTheOptionsAndCancelLeavesTheCallerUntouched)
{
    CDisplaySettings caller;
    Edit edit;
    edit.Load(caller);
    EXPECT_EQ(edit.m_nBitOrdering, 0);
    choose(edit, Edit::PacketFields, 4)->m_crBackground = 0x010203;
    edit.m_nDurationUnit = 1;
    edit.m_bBitOrderingAll = true;
    edit.m_nBitOrdering = 1;
    ASSERT_TRUE(edit.Apply().IsEmpty());
    const CDisplaySettings& result = edit.GetSettings();
    EXPECT_EQ(result.m_nDurationUnit, 1);
    EXPECT_EQ(result.m_bBitOrderingAll, 1);
    EXPECT_EQ(result.m_nBitOrdering, 1);
    for (int i = 0; i < result.GetPacketFieldCellCount(); ++i)
        EXPECT_EQ(result.GetPacketFieldCell(i)->m_nBitOrdering, 1) << i;
    EXPECT_EQ(result.FindCell(4)->m_crBackground, 0x010203u);
    // The caller's settings saw none of it until it copies the result.
    EXPECT_NE(caller.FindCell(4)->m_crBackground, 0x010203u);
    EXPECT_EQ(caller.m_nDurationUnit, 0);
    EXPECT_EQ(caller.GetPacketFieldCell(4)->m_nBitOrdering, 0);
    // A cell's own ordering is offered only while all fields do not share one.
    choose(edit, Edit::PacketFields, 4);
    EXPECT_FALSE(edit.IsCellBitOrderingEnabled());
    edit.m_bBitOrderingAll = false;
    EXPECT_TRUE(edit.IsCellBitOrderingEnabled());
    choose(edit, Edit::PacketFields, 18);
    EXPECT_FALSE(edit.IsCellBitOrderingEnabled());
}

} // namespace
