// The cell editor and the row renderer base: cell geometry, text limits,
// tips, and which clicks start and end an in-place edit.
#include "RowTestSupport.h"

#include "app/render/CellEditor.h"
#include "app/render/TraceRowRenderer.h"

#include <gtest/gtest.h>

namespace {

using namespace rowtest;

// The least row there is: the base with its fixed cells and cell array.
class PlainRow : public CTraceRowRenderer
{
public:
    int GetRowLevel(CTraceRowRenderer*& r) override
    {
        r = this;
        return LevelPacket;
    }
    void SetRowExpanded(BOOL e) override { SetShowHeaders(e); }
    int GetRowsHeight(int&, const CDisplaySettings*) override { return 0; }
    int GetItemCount() override { return 1; }
    void SetRowRect(const CRect& r) { m_rcRow = r; }
};

class CellEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSettings(settings, 101);
        row.SetDisplaySettings(&settings);
        row.SetEditControl(&edit);
        row.SetOwnerWnd(&window);
        row.SetViewWnd(&window);
        row.SetToolTip(&tip);
        row.SetEditListener(&listener);
    }

    CCellEditor& cellOf(int id)
    {
        CCellEditor* cell = row.AddCell(TRUE);
        cell->SetCell(*settings.FindCell(id));
        return *cell;
    }

    CDisplaySettings settings;
    PlainRow row;
    ScriptedEdit edit;
    ScriptedWindow window;
    ScriptedTip tip;
    ScriptedListener listener;
};

TEST_F(CellEditorTest, LaysOutByLengthCharacterWidthAndRowHeight)
{
    CCellEditor& data = cellOf(7);  // "Data", 30 characters
    data.SetPosition(100, 50);
    EXPECT_EQ(data.GetCellRect(), CRect(100, 50, 100 + 7 * 30 + 12, 85));
    EXPECT_EQ(data.GetCellRect().Width(), 222);
    EXPECT_EQ(data.GetHeaderRect(), CRect(100, 50, 322, 67));
    EXPECT_EQ(data.GetValueRect(), CRect(100, 67, 322, 85));

    data.SetHasHeader(FALSE);
    data.SetPosition(100, 50);
    EXPECT_EQ(data.GetCellRect().Height(), 17);
    EXPECT_EQ(data.GetValueRect(), data.GetCellRect());

    // The two-icon kind is always 82 pixels wide.
    data.GetCell().m_nDrawKind = 5;
    data.SetPosition(0, 0);
    EXPECT_EQ(data.GetCellRect().Width(), 82);
}

TEST_F(CellEditorTest, TextLimitsFollowTheFieldWidthAndFormat)
{
    struct Case
    {
        int idWord;
        int format;
        int limit;
    };
    const Case cases[] = {
        {0x104, 2, 2},    {0x104, 4, 7},     {0x104, 0, 2},   {0x104, 1, 14},  // 7-bit device address
        {0x106, 3, 3},    {0x106, 5, 11},    {0x10E, 4, 5},   {0x10F, 2, 4},   // frame, CRCs
        {0x107, 2, 2048}, {0x104, 6, 7},     {0x104, 9, -1},                   // data, odd formats
        {0x405, 2, 510},  {0x40D, 4, 510},   {0x401, 2, 2},                    // HS EOP patterns, FS EOP
        {0x201B, 0, 5},   {0x201B, 2, 4},    {0x2021, 4, 1},  {0x202B, 4, 48}, {0x2013, 2, -1},
        {0x0114, 1, 14},  {0x0114, 2, -1},                                     // start time: seconds only
    };
    for (const Case& c : cases) {
        CCellEditor cell(&row);
        cell.GetCell().SetIdWord(c.idWord);
        cell.GetCell().m_nDataFormat = c.format;
        EXPECT_EQ(cell.GetMaxTextLength(), c.limit) << std::hex << c.idWord << " format " << c.format;
    }
}

TEST_F(CellEditorTest, EditStartsOnlyInTheValueOfAnEditableCellOutsideTheTraceViewer)
{
    CCellEditor& addr = cellOf(4);
    addr.GetCell().m_bReadOnly = FALSE;
    addr.SetValueText("3A");
    addr.SetPosition(100, 0);

    addr.BeginEdit(0, 110, 5);  // header line
    EXPECT_FALSE(edit.shown);

    settings.SetTraceMode(TRUE);
    addr.BeginEdit(0, 110, 25);
    EXPECT_FALSE(edit.shown) << "the trace viewer never edits";

    settings.SetTraceMode(FALSE);
    addr.BeginEdit(0, 110, 25);
    EXPECT_TRUE(edit.shown);
    EXPECT_EQ(edit.text, "3A");
    EXPECT_EQ(edit.rect, addr.GetValueRect());
    EXPECT_EQ(edit.textLimit, 2);  // 7 bits in hexadecimal
    EXPECT_EQ(edit.format, addr.GetCell().m_nDataFormat);
    EXPECT_TRUE(window.captured);

    EXPECT_FALSE(addr.EndEditAt(110, 5));
    EXPECT_TRUE(edit.shown);
    EXPECT_TRUE(addr.EndEditAt(110, 25));
    EXPECT_FALSE(edit.shown);
    EXPECT_FALSE(window.captured);
    EXPECT_EQ(listener.edits, std::vector<BOOL>{TRUE});
    EXPECT_GE(window.invalidated, 1);
}

TEST_F(CellEditorTest, TipIsTheTipValueAndInTheTraceViewerTheBitOrdering)
{
    CCellEditor& addr = cellOf(4);
    addr.SetTipValue("Device Address: 3A  (Format: Hexadecimal)");
    addr.SetPosition(0, 0);
    addr.ShowTip(0, 5, 25);  // value line of a cell with a header: no tip
    EXPECT_TRUE(tip.tips.empty());
    addr.ShowTip(0, 5, 5);
    settings.SetViewerKind(100);
    addr.ShowTip(0, 5, 5);
    ASSERT_EQ(tip.tips.size(), 2u);
    EXPECT_EQ(tip.tips[0], "Device Address: 3A  (Format: Hexadecimal)");
    EXPECT_EQ(tip.tips[1], "Device Address: 3A  (Format: Hexadecimal) (Bit Ordering : MSB --> LSB)");
}

TEST_F(CellEditorTest, HitTestReachesTheLastVisibleCellOrTheWholeRow)
{
    row.SetRowRect(CRect(0, 0, 900, 35));
    for (CCellEditor* c : {&row.GetHeaderCell(), row.GetFieldEditor(), &row.GetCompactCell(), &row.GetSpeedCell(),
                           &row.GetPortCell()})
        c->GetCell().m_bVisible = FALSE;
    row.GetHeaderCell().SetPosition(0, 0);
    CTraceRowRenderer* hit = nullptr;
    EXPECT_TRUE(row.HitTest(899, 10, hit)) << "no visible cell: the row's own right edge";
    EXPECT_EQ(hit, &row);

    CCellEditor& addr = cellOf(4);
    addr.SetPosition(100, 0);
    EXPECT_TRUE(row.HitTest(addr.GetCellRect().right - 1, 10, hit));
    EXPECT_FALSE(row.HitTest(addr.GetCellRect().right + 1, 10, hit));
}

TEST_F(CellEditorTest, ClickStartsAnEditOnlyWhenTheValueLiesInTheEditArea)
{
    row.SetRowRect(CRect(0, 0, 900, 35));
    CCellEditor& near = cellOf(4);
    near.GetCell().m_bReadOnly = FALSE;
    near.SetPosition(20, 0);  // begins inside the 28-pixel band
    CCellEditor& data = cellOf(7);
    data.GetCell().m_bReadOnly = FALSE;
    data.SetPosition(200, 0);
    CCellEditor& frame = cellOf(6);
    frame.GetCell().m_bReadOnly = FALSE;
    frame.SetPosition(500, 0);

    row.BeginCellEdit(0, 30, 25);
    EXPECT_FALSE(edit.shown);
    row.BeginCellEdit(0, 250, 25);
    EXPECT_FALSE(edit.shown) << "the payload is edited by the packet row, not here";
    window.client = CRect(0, 0, 550, 1000);
    row.BeginCellEdit(0, 510, 25);
    EXPECT_FALSE(edit.shown) << "the value reaches beyond the client area";
    window.client = CRect(0, 0, 4000, 1000);
    row.BeginCellEdit(0, 510, 25);
    EXPECT_TRUE(edit.shown);
}

TEST_F(CellEditorTest, ExpandBoxAndValueColours)
{
    row.Layout(10, 100);
    row.LayoutExpandBox();
    EXPECT_EQ(row.GetExpandBox(), CRect(10, 100 + 17 - 6, 23, 100 + 17 - 6 + 13));
    row.SetShowHeaders(FALSE);
    row.LayoutExpandBox();
    EXPECT_EQ(row.GetExpandBox().top, 100 + 35 / 4 - 6);

    row.GetPortCell().SetValueText("2");
    EXPECT_EQ(row.GetValueColour(TRUE), settings.m_crReadOnly);
    EXPECT_EQ(row.GetValueColour(FALSE), settings.m_crPort2);
    settings.SetTraceMode(TRUE);
    EXPECT_EQ(row.GetValueColour(TRUE), settings.m_crPort2) << "the trace viewer ignores read-only";
    row.GetPortCell().SetValueText("1");
    EXPECT_EQ(row.GetValueColour(TRUE), settings.m_crPort1);
    row.GetPortCell().SetValueText("");
    EXPECT_EQ(row.GetValueColour(TRUE), 0xFFFFFFu);
}

} // namespace
