// What the Cell Insert dialog does to its copy of the display settings.
#include "app/viewer/CellInsertDlg.h"

#include <gtest/gtest.h>

using viewer::CCellInsertEdit;

TEST(CellInsert, GroupsListTheirCellsAndOtherTypesEndsWithARowOfNoCell)
{
    CCellInsertEdit edit;
    CDisplaySettings& s = edit.GetSettings();
    edit.SelectGroup(CCellInsertEdit::PacketFields);
    ASSERT_EQ(static_cast<int>(edit.GetItems().size()), s.GetPacketFieldCellCount());
    EXPECT_EQ(edit.GetItems()[0].data, s.GetPacketFieldCell(0)->GetId());
    EXPECT_EQ(edit.GetCell(), s.GetPacketFieldCell(0));
    edit.SelectGroup(CCellInsertEdit::SplitTypes);
    EXPECT_EQ(static_cast<int>(edit.GetItems().size()), s.GetSplitTypeCellCount());
    EXPECT_EQ(edit.GetItems()[1].text, s.GetSplitTypeCell(1)->m_strHeader);

    edit.SelectGroup(CCellInsertEdit::OtherTypes);
    ASSERT_EQ(edit.GetItems().size(), 5u);
    EXPECT_EQ(edit.GetItems()[4].text, CString("High Speed EOP"));
    EXPECT_EQ(edit.GetCell(), s.GetPacketHeaderCell());
    edit.SelectItem(3);
    EXPECT_EQ(edit.GetCell(), s.GetSplitHeaderCell());

    // The EOP row stands for no cell: Edit and the boxes change nothing.
    const CString header = s.GetSplitHeaderCell()->m_strHeader;
    const BOOL readOnly = s.GetSplitHeaderCell()->m_bReadOnly;
    edit.SelectItem(4);
    EXPECT_EQ(edit.GetCell(), nullptr);
    edit.Fields().header = "changed";
    edit.StoreCell();
    edit.SetReadOnly(!readOnly);
    edit.SetDataType(6);
    EXPECT_EQ(s.GetSplitHeaderCell()->m_strHeader, header);
    EXPECT_EQ(s.GetSplitHeaderCell()->m_bReadOnly, readOnly);
}

TEST(CellInsert, TextsReachTheCellThroughEditWhileTheDataTypeAndReadOnlyGoAtOnce)
{
    CCellInsertEdit edit;
    edit.SelectGroup(CCellInsertEdit::PacketTypes);
    edit.SelectItem(1);
    CDisplayCell* cell = edit.GetCell();
    ASSERT_NE(cell, nullptr);
    const CString header = cell->m_strHeader;

    edit.Fields().header = "Renamed";
    edit.SetDataType(CDisplayCell::Binary);
    edit.SetReadOnly(false);
    EXPECT_EQ(cell->m_strHeader, header);
    EXPECT_EQ(cell->m_nDataFormat, CDisplayCell::Binary);
    EXPECT_FALSE(cell->m_bReadOnly);

    edit.Fields().gapSize = "300";
    edit.Fields().cellLength = " 12 chars";
    edit.Fields().tip = "Tip: ";
    edit.Fields().visible = false;
    edit.Fields().haveTip = true;
    edit.StoreCell();
    EXPECT_EQ(cell->m_strHeader, CString("Renamed"));
    EXPECT_EQ(cell->m_nGapSize, 44);
    EXPECT_EQ(cell->m_nLength, 12);
    EXPECT_EQ(cell->m_strTip, CString("Tip: "));
    EXPECT_FALSE(cell->m_bVisible);
    EXPECT_TRUE(cell->m_bHasTip);
}

TEST(CellInsert, ChangingTheGroupShowsItsFirstCellSoEditCannotCarryTheOldFields)
{
    CCellInsertEdit edit;
    edit.SelectGroup(CCellInsertEdit::PacketFields);
    edit.Fields().header = "typed for a packet field";
    edit.SelectGroup(CCellInsertEdit::EventTypes);
    CDisplayCell* first = edit.GetSettings().GetEventTypeCell(0);
    EXPECT_EQ(edit.Fields().header, first->m_strHeader);
    const CString before = first->m_strHeader;
    edit.StoreCell();
    EXPECT_EQ(first->m_strHeader, before);
}

TEST(CellInsert, NumbersAreReadAsTheStandardDecimalConversionReadsThem)
{
    const std::pair<const char*, int> cases[] = {
        {"300", 44}, {"  7", 7}, {"+5", 5}, {"-1", 255}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"256", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CCellInsertEdit::DecimalByte(text), value) << text;
}
