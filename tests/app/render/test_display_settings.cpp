// The display settings: the default cells against the rules they follow,
// the lookups with their fallbacks, copying, and the switches the pattern
// pages and the dialog use.
#include "app/model/DisplaySettings.h"

#include "app/capture/SplitsFilterData.h"
#include "app/model/DisplayDefaults.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/search/TraceSearcher.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Getter = CDisplayCell* (CDisplaySettings::*)(int) const;

struct Group
{
    const char* name;
    Getter at;
    int count;
};

const Group kGroups[] = {
    {"Packet Fields", &CDisplaySettings::GetPacketFieldCell, 23},
    {"Packet Types", &CDisplaySettings::GetPacketTypeCell, 19},
    {"Event Types", &CDisplaySettings::GetEventTypeCell, 23},
    {"Transaction Types", &CDisplaySettings::GetTransactionTypeCell, 31},
    {"Split Types", &CDisplaySettings::GetSplitTypeCell, 10},
    {"Transfer Fields", &CDisplaySettings::GetTransferFieldCell, 30},
    {"Other Fields", &CDisplaySettings::GetOtherFieldCell, 1},
};

TEST(DisplaySettingsDefaults, GroupsHaveTheirSizesAndDistinctFieldIds)
{
    CDisplaySettings s;
    EXPECT_EQ(s.GetPacketFieldCellCount(), 23);
    EXPECT_EQ(s.GetPacketTypeCellCount(), 19);
    EXPECT_EQ(s.GetEventTypeCellCount(), 23);
    EXPECT_EQ(s.GetTransactionTypeCellCount(), 31);
    EXPECT_EQ(s.GetSplitTypeCellCount(), 10);
    EXPECT_EQ(s.GetTransferFieldCellCount(), 30);
    EXPECT_EQ(s.GetOtherFieldCellCount(), 1);
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        std::set<int> ids;
        for (int i = 0; i < g.count; ++i) {
            const CDisplayCell* cell = (s.*g.at)(i);
            ASSERT_NE(cell, nullptr);
            // Each id appears once, but the two high-speed end-of-packet
            // events share a caption, not an id.
            EXPECT_TRUE(ids.insert(cell->GetId()).second) << cell->m_strHeader.c_str();
            EXPECT_FALSE(cell->m_strHeader.IsEmpty());
        }
    }
}

// The tip texts and lengths follow rules; the table must keep to them.
TEST(DisplaySettingsDefaults, TipsAndLengthsFollowTheirRules)
{
    CDisplaySettings s;
    for (int i = 0; i < s.GetTransactionTypeCellCount(); ++i) {
        const CDisplayCell& c = *s.GetTransactionTypeCell(i);
        const char* prefix = c.GetId() == 29 ? "Packet Type: "
                             : (c.GetId() == 30 || c.GetId() == 31) ? "Event Type: "
                                                                    : "Transaction Type: ";
        EXPECT_EQ(c.m_strTip, CString(prefix) + c.m_strHeader);
        EXPECT_NE(c.GetId(), 28);
        EXPECT_EQ(c.GetIdFlags(), CDisplayCell::TransactionTypeFlag);
        EXPECT_EQ(c.m_nLength, 16);
    }
    for (int i = 0; i < s.GetSplitTypeCellCount(); ++i) {
        const CDisplayCell& c = *s.GetSplitTypeCell(i);
        EXPECT_EQ(c.m_strTip, CString("Split Type: ") + c.m_strHeader);
        EXPECT_EQ(c.m_nLength, 15);
    }
    for (int i = 0; i < s.GetPacketTypeCellCount(); ++i) {
        const CDisplayCell& c = *s.GetPacketTypeCell(i);
        EXPECT_EQ(c.m_nDataFormat, CDisplayCell::Binary);
        EXPECT_EQ(c.m_nLength, 13);
        EXPECT_EQ(c.m_nDrawKind, 3);
    }
    for (int i = 0; i < s.GetEventTypeCellCount(); ++i) {
        const CDisplayCell& c = *s.GetEventTypeCell(i);
        EXPECT_EQ(c.m_nLength, 12);
        EXPECT_EQ(c.m_nDataFormat, c.m_strHeader == "HS_EOP" ? CDisplayCell::Hex : CDisplayCell::Name);
        // From Connect_A on, but HNP, the tip is the prefix and the caption.
        if (c.GetId() >= 0x11 && c.GetId() != 0x1D) {
            EXPECT_EQ(c.m_strTip, CString("Event Type: ") + c.m_strHeader);
        }
    }
    // The first nine transfer fields: the base width + 2, or the caption + 2
    // when that is larger.
    for (int i = 0; i < 9; ++i) {
        const CDisplayCell& c = *s.GetTransferFieldCell(i);
        const int base = (i < 3 ? 8 : 16) + 2;
        EXPECT_EQ(c.m_nLength, std::max(base, c.m_strHeader.GetLength() + 2)) << c.m_strHeader.c_str();
        EXPECT_EQ(c.m_strTip, c.m_strHeader + ": ");
        EXPECT_STREQ(CDisplaySettings::GetRequestFieldName(i), c.m_strHeader.c_str());
    }
    const CDisplayCell& frames = *s.GetOtherFieldCell(0);
    EXPECT_EQ(frames.m_nLength, std::max(12, frames.m_strHeader.GetLength() + 2));
    EXPECT_STREQ(CDisplaySettings::GetOtherFieldName(0), "Frame Numbers");
    EXPECT_STREQ(CDisplaySettings::GetOtherFieldName(1), "");
    EXPECT_STREQ(CDisplaySettings::GetRequestFieldName(9), "");
}

TEST(DisplaySettingsDefaults, FlagsFontAndColours)
{
    CDisplaySettings s;
    EXPECT_TRUE(s.IsTraceMode());
    EXPECT_EQ(s.GetViewerKind(), CDisplaySettings::TraceViewer);
    EXPECT_STREQ(s.GetLogFont().lfFaceName, "Arial");
    EXPECT_EQ(s.GetLogFont().lfHeight, -11);
    // Only "Desc Index" is editable among the default cells.
    int editable = 0;
    for (const DefaultCell& row : DefaultCells())
        editable += row.readOnly ? 0 : 1;
    EXPECT_EQ(editable, 1);
    EXPECT_FALSE(s.FindTransferFieldCell(0x27)->m_bReadOnly);
    EXPECT_EQ(s.GetCompactModeCell()->m_nDrawKind, 5);
    EXPECT_EQ(s.GetTransferHeaderCell()->m_crText, 0x00D200u);
    EXPECT_EQ(s.GetHighSpeedCell()->GetIdWord(), 0);
}

TEST(DisplaySettingsLookups, FindCellAnswersFixedCellsAndPacketFields)
{
    CDisplaySettings s;
    EXPECT_EQ(s.FindCell(26), s.GetInterpretedDataCell());
    EXPECT_EQ(s.FindCell(24), s.GetHandshakeCell());
    EXPECT_EQ(s.FindCell(22), s.GetProtocolErrorCell());
    EXPECT_EQ(s.FindCell(40), s.GetCompactModeCell());
    EXPECT_EQ(s.FindCell(27), s.GetIdleTimeCell());
    EXPECT_EQ(s.FindCell(28)->m_strHeader, "VBus Value");
    EXPECT_EQ(s.FindCell(30)->m_strHeader, "Data Pattern Triggered On");
    EXPECT_EQ(s.FindCell(7)->m_strHeader, "Data");
    EXPECT_EQ(s.FindCell(31)->m_strHeader, "Data Length");
    EXPECT_EQ(s.FindCell(60), nullptr);
}

TEST(DisplaySettingsLookups, TypeLookupsFallBackAndAnswerNullWithoutTheFallback)
{
    CDisplaySettings s;
    EXPECT_EQ(s.FindPacketTypeCell(2)->m_strHeader, "ACK");
    EXPECT_EQ(s.FindPacketTypeCell(0)->m_strHeader, "UnKnown");
    EXPECT_EQ(s.FindEventTypeCell(3)->m_strHeader, "Unknown");
    EXPECT_EQ(s.FindTransactionTypeCell(28)->m_strHeader, "User Defined");
    EXPECT_EQ(s.FindSplitTypeCell(12)->m_strHeader, "User Define");
    EXPECT_EQ(s.GetTransactionTypeCell(40)->m_strHeader, "User Defined");
    EXPECT_EQ(s.GetSplitTypeCell(10)->m_strHeader, "User Define");
    EXPECT_EQ(s.GetPacketTypeCell(19), nullptr);
    EXPECT_EQ(s.GetTransferFieldCell(-1), nullptr);
    EXPECT_EQ(s.FindTransferFieldCell(99), nullptr);

    // A group without its fallback cell answers nothing for an unknown id.
    CDisplayCell ack;
    ack.CopyFrom(*s.FindPacketTypeCell(2));
    s.RemoveAllPacketTypeCells();
    s.AppendPacketTypeCell(ack);
    EXPECT_EQ(s.FindPacketTypeCell(2)->m_strHeader, "ACK");
    EXPECT_EQ(s.FindPacketTypeCell(0), nullptr);
}

TEST(DisplaySettingsLookups, TransferTypeCells)
{
    CDisplaySettings s;
    struct Case
    {
        int type;
        const char* header;
    };
    const Case cases[] = {{0, "Control Transfer"},       {5, "Isochronous Transfer"}, {6, "Isochronous Transfer"},
                          {7, "Bulk Transfer"},          {10, "Interrupt Transfer"},  {11, "Split Control Transfer"},
                          {13, "Split Isochronous Transfer"}, {14, "Split Bulk Transfer"},
                          {17, "Split Interrupt Transfer"}};
    for (const Case& c : cases)
        EXPECT_EQ(s.FindTransferTypeCell(c.type)->m_strHeader, c.header) << c.type;
    for (int type : {1, 4, 18, -1})
        EXPECT_EQ(s.FindTransferTypeCell(type), nullptr) << type;
}

TEST(DisplaySettingsOptions, CharSizeRaisesWidthAndRowHeight)
{
    CDisplaySettings s;
    s.m_nRowHeight = 20;
    s.SetCharSize(2, 14);
    int cx = 0;
    int cy = 0;
    s.GetCharSize(cx, cy);
    EXPECT_EQ(cx, 7);
    EXPECT_EQ(cy, 14);
    EXPECT_EQ(s.m_nRowHeight, 35);
    s.SetCharSize(9, 14);
    s.GetCharSize(cx, cy);
    EXPECT_EQ(cx, 9);
    // The "Data" cell at width 7 is 222 pixels wide; kind 5 is always 82.
    EXPECT_EQ(s.FindCell(7)->GetPixelWidth(7), 222);
    EXPECT_EQ(s.GetCompactModeCell()->GetPixelWidth(7), 82);
}

TEST(DisplaySettingsOptions, DontCareFormats)
{
    CDisplaySettings s;
    struct Case
    {
        int id;
        BOOL dontCare;
        BOOL result;
        int format;
    };
    // Data (2), EndP (5, already 5), PID (4), Name (6), no cell (60).
    const Case cases[] = {{7, TRUE, TRUE, 3}, {7, FALSE, TRUE, 2}, {5, FALSE, TRUE, 4}, {2, TRUE, TRUE, 5},
                          {17, TRUE, FALSE, 6}, {60, TRUE, FALSE, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(s.SetCellDontCare(c.id, c.dontCare), c.result) << c.id;
        if (c.format >= 0) {
            EXPECT_EQ(s.FindCell(c.id)->m_nDataFormat, c.format) << c.id;
        }
    }

    CDisplaySettings p;
    p.SetDontCareFormats();
    p.MakePacketFieldsEditable();
    for (int i = 0; i < p.GetPacketFieldCellCount(); ++i) {
        const CDisplayCell& c = *p.GetPacketFieldCell(i);
        EXPECT_NE(c.m_nDataFormat, CDisplayCell::Hex);
        EXPECT_NE(c.m_nDataFormat, CDisplayCell::Binary);
        EXPECT_EQ(c.m_bReadOnly, c.GetId() == 2 ? TRUE : FALSE) << c.m_strHeader.c_str();
    }
}

TEST(DisplaySettingsOptions, BitOrdering)
{
    struct Case
    {
        int id;
        int flags;
        BOOL has;
    };
    const Case cases[] = {{0, 0x100, TRUE},   {15, 0x100, TRUE},  {16, 0x100, FALSE}, {3, 0x2000, TRUE},
                          {9, 0x2000, TRUE},  {2, 0x2000, FALSE}, {10, 0x2000, FALSE}, {5, 0x400, TRUE},
                          {13, 0x400, TRUE},  {1, 0x400, FALSE},  {5, 0x200, FALSE},  {5, 0, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(CDisplaySettings::HasBitOrdering(c.id, c.flags), c.has) << c.id << " " << c.flags;

    CDisplaySettings s;
    s.SetBitOrderingAll(1);
    EXPECT_EQ(CDisplaySettings::GetBitOrderingText(*s.FindCell(7)), " (Bit Ordering : LSB --> MSB)");
    EXPECT_EQ(CDisplaySettings::GetBitOrderingText(*s.FindCell(17)), "");
    EXPECT_EQ(s.GetOtherFieldCell(0)->m_nBitOrdering, 1);
    EXPECT_EQ(s.GetSplitTypeCell(3)->m_nBitOrdering, 1);
}

TEST(DisplaySettingsOptions, AllCellsVisibleLeavesTransferLevelCells)
{
    CDisplaySettings s;
    s.SetAllCellsVisible(FALSE);
    EXPECT_FALSE(s.GetPacketFieldCell(0)->m_bVisible);
    EXPECT_FALSE(s.GetSplitTypeCell(9)->m_bVisible);
    EXPECT_FALSE(s.GetLowSpeedCell()->m_bVisible);
    EXPECT_FALSE(s.GetSplitHeaderCell()->m_bVisible);
    EXPECT_FALSE(s.GetProtocolErrorCell()->m_bVisible);
    EXPECT_TRUE(s.GetTransferFieldCell(0)->m_bVisible);
    EXPECT_TRUE(s.GetTransferHeaderCell()->m_bVisible);
    EXPECT_TRUE(s.GetMnemonicsCell()->m_bVisible);
    EXPECT_TRUE(s.GetCompactModeCell()->m_bVisible);
    EXPECT_TRUE(s.GetIdleTimeCell()->m_bVisible);
}

TEST(DisplaySettingsOptions, FilterQuestionsAndHiddenItems)
{
    CDisplaySettings s;
    EXPECT_FALSE(s.IsFieldHidden(22));
    CSplitsFilterData filter;
    filter.SetFieldHidden(27, 1);
    filter.SetHideKeepAlives(1);
    s.SetFilterData(&filter);
    EXPECT_TRUE(s.IsIdleTimeHidden());
    EXPECT_FALSE(s.IsFieldHidden(22));
    EXPECT_TRUE(s.IsBusEventFiltered(12));

    EXPECT_FALSE(CDisplaySettings::IsPacketFilteredOut(nullptr));
    CUSBPacket packet;
    packet.SetHidden(TRUE);
    EXPECT_TRUE(CDisplaySettings::IsPacketFilteredOut(&packet));
    CUSBSplit split;
    EXPECT_FALSE(CDisplaySettings::IsSplitFilteredOut(&split));
    split.SetHidden(TRUE);
    EXPECT_TRUE(CDisplaySettings::IsSplitFilteredOut(&split));
}

TEST(DisplaySettingsCopy, TakesCellsAndOptionsButNotWhatStaysWithTheView)
{
    CDisplaySettings source;
    source.m_crPort1 = 0x010101;
    source.SetTraceMode(FALSE);
    source.SetViewerKind(CDisplaySettings::ProgramEditor);
    source.m_nVisibleLevels = CDisplaySettings::PacketLevel;
    source.m_nDataBytesPerRow = 8;
    source.m_bShowVBusWarning = 0;
    source.GetPacketFieldCell(0)->m_strHeader = "H";
    source.GetTransferFieldCell(3)->m_nLength = 3;
    source.GetPort2Cell()->m_crText = 0x020202;
    source.GetInterpretedDataCell()->m_bVisible = FALSE;
    LOGFONT font = source.GetLogFont();
    font.lfHeight = -20;
    source.SetLogFont(font);
    source.GetSearchCriterion().m_pidSlots[11] = 10;
    source.GetSearchCriterion().m_bForward = FALSE;
    source.GetSearchCriterion().SetDataPatternHex("4142");
    // Not copied:
    source.GetMnemonicsCell()->m_strHeader = "M";
    source.m_bSplitRowsExpanded = 1;
    source.m_bTransactionRowsExpanded = 1;
    source.m_bShowNonControlTransfers = 1;
    source.m_nRowHeight = 50;
    source.SetEditorOption(3);
    CSplitsFilterData filter;
    source.SetFilterData(&filter);

    CDisplaySettings copy;
    copy.Copy(source);
    EXPECT_EQ(copy.m_crPort1, 0x010101u);
    EXPECT_FALSE(copy.IsTraceMode());
    EXPECT_EQ(copy.GetViewerKind(), CDisplaySettings::ProgramEditor);
    EXPECT_EQ(copy.m_nVisibleLevels, CDisplaySettings::PacketLevel);
    EXPECT_EQ(copy.m_nDataBytesPerRow, 8);
    EXPECT_EQ(copy.m_bShowVBusWarning, 0);
    EXPECT_EQ(copy.GetPacketFieldCell(0)->m_strHeader, "H");
    EXPECT_EQ(copy.GetTransferFieldCell(3)->m_nLength, 3);
    EXPECT_EQ(copy.GetPort2Cell()->m_crText, 0x020202u);
    EXPECT_FALSE(copy.GetInterpretedDataCell()->m_bVisible);
    EXPECT_EQ(copy.GetLogFont().lfHeight, -20);
    EXPECT_EQ(copy.GetSearchCriterion().m_pidSlots[11], 10);
    EXPECT_FALSE(copy.GetSearchCriterion().m_bForward);
    EXPECT_EQ(copy.GetSearchCriterion().GetPatternByteCount(), 2);

    EXPECT_EQ(copy.GetMnemonicsCell()->m_strHeader, "Mnemonics");
    EXPECT_EQ(copy.m_bSplitRowsExpanded, 0);
    EXPECT_EQ(copy.m_bTransactionRowsExpanded, 0);
    EXPECT_EQ(copy.m_bShowNonControlTransfers, 0);
    EXPECT_EQ(copy.m_nRowHeight, 35);
    EXPECT_EQ(copy.GetEditorOption(), 0);
    EXPECT_EQ(copy.GetFilterData(), nullptr);

    // The copy owns its cells.
    source.GetPacketFieldCell(0)->m_strHeader = "changed";
    EXPECT_EQ(copy.GetPacketFieldCell(0)->m_strHeader, "H");
}

} // namespace

namespace {

TEST(ViewerFontNames, StoredFacesResolveToTheInstalledFacesAndNamesAreCut)
{
    EXPECT_STREQ(ResolveFaceName("Arial"), "Liberation Sans");
    EXPECT_STREQ(ResolveFaceName("courier new"), "Liberation Mono");
    EXPECT_STREQ(ResolveFaceName("DejaVu Sans"), "DejaVu Sans");

    LOGFONT font;
    SetFaceName(font, "A face name far longer than thirty-one characters");
    EXPECT_EQ(std::string(font.lfFaceName).size(), 31u);
    CDisplaySettings s;
    s.SetLogFont(font);
    s.SetDefaultFont();
    EXPECT_EQ(s.GetLogFont(), DefaultViewerLogFont());
}

} // namespace
