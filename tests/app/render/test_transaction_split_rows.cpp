// Transaction and split rows: the cells of each row family, the wrapper
// rows that show only their sub-row, expansion, the row-range walk of
// printing, and edits written back into the items.
#include "RowTestSupport.h"
#include "app/capture/SplitsFilterData.h"
#include "app/model/PidFieldTable.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/TracePosition.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/render/RowRanges.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rowtest;

// --- the row-range walk ------------------------------------------------------------------

struct RangeCase
{
    const char* name;
    std::vector<int> counts;
    int start, first, last;
    std::vector<std::vector<int>> expected;  // {index, first, last}
};

// Rows first to last - 1 are printed; each row must reach exactly one
// sub-row, in the sub-row's own numbers.
TEST(RowRangeWalk, HandsEachSubRowItsPartOfTheRange)
{
    const RangeCase cases[] = {
        {"whole range after the own line", {1, 1, 1}, 1, 0, 10, {{0, -1, 1}, {1, -2, 1}, {2, -3, 1}}},
        {"last is the first row not handed out", {1, 1, 1, 1}, 1, 0, 3, {{0, -1, 1}, {1, -2, 1}}},
        {"a range after the own line starts at a sub-row's line", {1, 1, 1}, 1, 2, 4, {{1, 0, 1}, {2, -1, 1}}},
        {"a row ending just before first is not printed again", {2, 2, 2}, 0, 4, 6, {{2, 0, 2}}},
        {"a tall row crossing first gives its remaining rows", {3, 1}, 1, 3, 10, {{0, 2, 3}, {1, -1, 1}}},
        {"a tall row crossing last is cut", {4}, 1, 0, 3, {{0, -1, 2}}},
        {"negative first counts as 0", {1}, 0, -5, 4, {{0, 0, 1}}},
        {"negative last gives nothing", {1, 1}, 0, 0, -1, {}},
    };
    for (const RangeCase& c : cases) {
        std::vector<std::vector<int>> got;
        for (const SubRowRange& r : WalkRowRange(c.counts, c.start, c.first, c.last))
            got.push_back({r.index, r.first, r.last});
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// --- rows bound to items -----------------------------------------------------------------

class TransactionSplitRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.Build();
        SetUpSettings(settings, 100);
    }

    template <class Row>
    void lend(Row& row)
    {
        row.SetViewWnd(&window);
        row.SetDisplaySettings(&settings);
        row.SetPidFieldTable(&table);
        row.SetEditControl(&edit);
        row.SetToolTip(&tip);
        row.SetOwnerWnd(&window);
        row.SetEditListener(&listener);
        row.SetComboBox(&list);
    }

    CTransactionRowRenderer& bind(CUSBTransaction& t)
    {
        trow = std::make_unique<CTransactionRowRenderer>();
        lend(*trow);
        window.notifyOwner = [this](int code, int value) { notes.push_back({code, value}); };
        trow->SetTransaction(&t);
        trow->Layout(0, 40);
        return *trow;
    }

    CSplitRowRenderer& bind(CUSBSplit& s)
    {
        srow = std::make_unique<CSplitRowRenderer>();
        lend(*srow);
        window.notifyOwner = [this](int code, int value) { notes.push_back({code, value}); };
        srow->SetSplit(&s);
        srow->Layout(0, 40);
        return *srow;
    }

    static std::vector<std::string> labels(const CTraceRowRenderer& row)
    {
        std::vector<std::string> out;
        for (int i = 0; i < row.GetCellCount(); ++i)
            out.push_back(row.GetCell(i)->GetHeaderText().str());
        return out;
    }

    // Clicks at the middle of a cell's value.
    static CPoint centre(const CCellEditor& cell)
    {
        const CRect& r = cell.GetCellRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    CPidFieldTable table;
    CDisplaySettings settings;
    ScriptedWindow window;
    ScriptedEdit edit;
    ScriptedTip tip;
    ScriptedList list;
    ScriptedListener listener;
    std::vector<std::pair<int, int>> notes;
    std::unique_ptr<CTransactionRowRenderer> trow;
    std::unique_ptr<CSplitRowRenderer> srow;
};

// One transaction type of each row family, with the cells its row has.
struct FamilyCase
{
    int type;
    const char* number;
    const char* typeHeader;
    bool speedShown;
    bool handshake;
};

TEST_F(TransactionSplitRowTest, EachRowFamilyHasItsNumberTypeAndFurtherCells)
{
    const FamilyCase cases[] = {
        {CUSBTransaction::TypeSetup, "Transaction", "Transaction Type", true, true},
        {CUSBTransaction::TypeAsyncInPre, "Transaction", "Transaction Type", true, true},
        {28, "Event", "Event Type", false, false},
        {CUSBTransaction::TypeSofs, "Packet", "Packet Type", true, false},
        {30, "Event", "Event Type", false, false},
        {31, "Event", "Event Type", false, false},
    };
    for (const FamilyCase& c : cases) {
        CUSBTransaction t(c.type, TRUE);
        if (t.GetPacketCount() == 0)
            t.AddPacket(5, TRUE);
        CTransactionRowRenderer& row = bind(t);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(row.GetHeaderCell().GetHeaderText().str(), c.number);
        EXPECT_EQ(row.GetFieldEditor()->GetHeaderText().str(), c.typeHeader);
        EXPECT_EQ(row.GetSpeedCell().IsVisible() != FALSE, c.speedShown);
        const std::vector<std::string> l = labels(row);
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(row.GetCell(0)->GetCell().GetId(), 20) << "time stamp first";
        EXPECT_EQ(std::find(l.begin(), l.end(), " Handshake") != l.end(), c.handshake);
        CTraceRowRenderer* level = nullptr;
        EXPECT_EQ(row.GetRowLevel(level), CTraceRowRenderer::LevelTransaction);
    }
}

TEST_F(TransactionSplitRowTest, InAndOutNamesDependOnTheViewer)
{
    CUSBTransaction in(CUSBTransaction::TypeAsyncIn, TRUE);
    CTransactionRowRenderer& row = bind(in);
    EXPECT_EQ(row.GetFieldEditor()->GetValueText().str(), "IN");
    EXPECT_EQ(row.GetFieldEditor()->GetTipValue().str(), "Transaction Type: IN");

    // In a program editor, under an interrupt transfer, the same type is an
    // interrupt transaction.
    SetUpSettings(settings, 101);
    CUSBSplit split(9, FALSE);
    split.AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
    CSplitRowRenderer parent;
    lend(parent);
    parent.SetParentTransferType(9);
    parent.SetSplit(&split);
    ASSERT_NE(parent.GetSubRow(0), nullptr);
    EXPECT_EQ(parent.GetSubRow(0)->GetFieldEditor()->GetValueText().str(), "Int IN");
}

TEST_F(TransactionSplitRowTest, ErrorCellShowsCodesAndClickOpensTheList)
{
    CUSBTransaction t(CUSBTransaction::TypeSetup, TRUE);
    t.SetSpeed(CUSBPacket::SpeedFull);
    int data = -1;
    t.FindDataPid(&data);
    ASSERT_TRUE(t.GetPacketAt(data)->SetDataText("8006000100004000", 2));
    CTransactionRowRenderer& clean = bind(t);
    EXPECT_TRUE(clean.GetErrorCodes().empty());
    const int cleanCells = clean.GetCellCount();

    // A setup payload of four bytes is a payload error.
    ASSERT_TRUE(t.GetPacketAt(data)->SetDataText("80060001", 2));
    CTransactionRowRenderer& row = bind(t);
    const std::vector<WORD> codes = row.GetErrorCodes();
    ASSERT_EQ(codes, std::vector<WORD>{36});
    ASSERT_EQ(row.GetCellCount(), cleanCells + 1);
    const CCellEditor* cell = row.GetCell(row.GetCellCount() - 1);
    EXPECT_EQ(cell->GetValueText().str(), "#36 - Data payload Error");
    EXPECT_GE(cell->GetCell().m_nLength, cell->GetValueText().GetLength() + 2);
    EXPECT_EQ(cell->GetTipValue().str(), "Protocol Error(s) Type: #36 - Data payload Error");

    std::vector<WORD> shown;
    window.showProtocolErrors = [&](const std::vector<WORD>& c) { shown = c; };
    const CPoint p = centre(*cell);
    row.BeginCellEdit(0, p.x, p.y);
    EXPECT_EQ(shown, std::vector<WORD>{4}) << "table indices";
    EXPECT_FALSE(edit.shown);

    // With field 22 hidden by the filter no error cell is built.
    CSplitsFilterData filter;
    filter.SetFieldHidden(22, 1);
    settings.SetFilterData(&filter);
    const std::string errorHeader = cell->GetHeaderText().str();
    for (const std::string& l : labels(bind(t)))
        EXPECT_NE(l, errorHeader);
    settings.SetFilterData(nullptr);
}

TEST_F(TransactionSplitRowTest, LonePacketRowHasNoLineOfItsOwn)
{
    CUSBTransaction lone(CUSBTransaction::TypeSingle, FALSE);
    lone.AddPacket(5, TRUE);  // SOF
    CTransactionRowRenderer& row = bind(lone);
    ASSERT_EQ(row.GetSubRowCount(), 1);
    CTraceRowRenderer* level = nullptr;
    EXPECT_EQ(row.GetRowLevel(level), CTraceRowRenderer::LevelPacket);
    EXPECT_EQ(level, row.GetSubRow(0));
    EXPECT_EQ(row.GetSubRow(0)->GetRect().left, 0) << "laid out at the row's origin";
    EXPECT_EQ(row.GetSubRow(0)->GetRect().top, 40);
    EXPECT_EQ(row.GetRowCount(), 1);
    row.ExpandOrCollapse();
    EXPECT_TRUE(notes.empty()) << "a wrapper neither expands nor collapses";
}

TEST_F(TransactionSplitRowTest, ExpandingBuildsPacketRowsAndCollapsingNotifiesTwice)
{
    CUSBTransaction t(CUSBTransaction::TypeSetup, TRUE);
    const int packets = t.GetPacketCount();
    ASSERT_GE(packets, 3);
    t.GetPacketAt(1)->SetHidden(TRUE);
    CTransactionRowRenderer& row = bind(t);
    EXPECT_EQ(row.GetSubRowCount(), 0);

    const CPoint box = row.GetExpandBox().CenterPoint();
    row.BeginCellEdit(0, box.x, box.y);
    ASSERT_EQ(row.GetSubRowCount(), packets - 1);
    EXPECT_EQ(row.GetSubRow(1)->GetRecordIndex(), 2) << "the hidden record still counts";
    EXPECT_EQ(row.GetSubRow(0)->GetRect().left, 51);
    EXPECT_EQ(row.GetRowCount(), packets);
    EXPECT_EQ(notes.back(), std::make_pair(1, 1));

    notes.clear();
    t.SetDecodingExpanded(TRUE);
    row.ExpandOrCollapse();
    EXPECT_EQ(row.GetSubRowCount(), 0);
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}}));
    EXPECT_FALSE(t.IsDecodingExpanded());
}

TEST_F(TransactionSplitRowTest, HiddenTransactionLevelShowsPacketRowsAtTheOrigin)
{
    settings.m_nVisibleLevels &= ~CDisplaySettings::TransactionLevel;
    CUSBTransaction t(CUSBTransaction::TypeAsyncOut, TRUE);
    CTransactionRowRenderer& row = bind(t);
    ASSERT_EQ(row.GetSubRowCount(), t.GetPacketCount());
    EXPECT_EQ(row.GetSubRow(0)->GetRect().left, 0);
    EXPECT_EQ(row.GetSubRow(0)->GetRect().top, 40);
    EXPECT_EQ(row.GetSubRow(1)->GetRect().top, row.GetSubRow(0)->GetRect().bottom + 5);
    EXPECT_EQ(row.GetRowCount(), t.GetPacketCount());
}

TEST_F(TransactionSplitRowTest, ArrangeRowHeightsGivesFullHeightToTheFirstOfAlikeRows)
{
    CUSBTransaction sofs(CUSBTransaction::TypeSofs, FALSE);
    for (int i = 0; i < 3; ++i)
        sofs.AddPacket(5, TRUE);
    sofs.AddPacket(1, TRUE);  // OUT
    sofs.AddPacket(3, TRUE);  // DATA0
    sofs.SetExpanded(TRUE);
    CTransactionRowRenderer& row = bind(sofs);
    row.ArrangeRowHeights();
    std::vector<bool> full;
    for (int i = 0; i < row.GetSubRowCount(); ++i)
        full.push_back(row.GetSubRow(i)->GetPacket()->IsRowExpanded() != FALSE);
    EXPECT_EQ(full, (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(TransactionSplitRowTest, SpeedAndPortEditsAcceptOnlyTheirLetters)
{
    SetUpSettings(settings, 101);
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    CTransactionRowRenderer& row = bind(t);
    const CPoint speed = centre(row.GetSpeedCell());
    const int before = t.GetSpeed();
    edit.text = "X";
    row.EndCellEdit(speed.x, speed.y);
    EXPECT_EQ(t.GetSpeed(), before);
    EXPECT_TRUE(listener.edits.empty());
    edit.text = "L";
    row.EndCellEdit(speed.x, speed.y);
    EXPECT_EQ(t.GetSpeed(), CUSBPacket::SpeedLow);
    EXPECT_EQ(row.GetSpeedCell().GetValueText().str(), "L");
    EXPECT_EQ(listener.edits, std::vector<BOOL>{TRUE});

    const CPoint port = centre(row.GetPortCell());
    edit.text = "2";
    row.EndCellEdit(port.x, port.y);
    EXPECT_EQ(t.GetPort(), 2);
}

TEST_F(TransactionSplitRowTest, DataTextOfTheOwnLineIsTheDataPacketsPayload)
{
    CUSBTransaction t(CUSBTransaction::TypeSetup, TRUE);
    const int data = t.FindDataPid();
    ASSERT_GT(data, 0);
    int index = -1;
    t.FindDataPid(&index);
    ASSERT_TRUE(t.GetPacketAt(index)->SetDataText("8006000100004000", 2));
    CTransactionRowRenderer& row = bind(t);
    const CPoint p = centre(row.GetHeaderCell());
    EXPECT_EQ(row.GetDataText(p.x, p.y, TRUE).str(), "8006000100004000");
    EXPECT_TRUE(row.IsDataFieldAt(p.x, p.y, TRUE));
    EXPECT_EQ(row.GetDataText(p.x, 5000, TRUE).str(), "") << "outside the row";

    // In the program editor a device's data packet gives nothing.
    SetUpSettings(settings, 101);
    t.GetPacketAt(index)->SetHostPacket(FALSE);
    EXPECT_EQ(bind(t).GetTransactionDataText().str(), "");
}

// --- split rows --------------------------------------------------------------------------

TEST_F(TransactionSplitRowTest, SplitRowShowsItsTypeAndErrorsWithinTheirRoom)
{
    // Each start-split of an Iso OUT split shorter than a full one reports a
    // smash: twenty of them would give twenty codes.
    CUSBSplit split(3, FALSE);
    for (int i = 0; i < 20; ++i) {
        split.AddTransaction(CUSBTransaction::TypeIsoOutSSplit, TRUE);
        CUSBTransaction* t = split.GetTransactionAt(i);
        while (t->GetPacketCount() > 2)
            t->RemovePacketAt(t->GetPacketCount() - 1);
    }
    CSplitRowRenderer& row = bind(split);
    EXPECT_EQ(row.GetHeaderCell().GetHeaderText().str(), "Split");
    EXPECT_EQ(row.GetFieldEditor()->GetHeaderText().str(), "Split Type");
    EXPECT_EQ(row.GetFieldEditor()->GetValueText().str(), CUSBSplit::GetTypeName(3));

    const std::vector<WORD> cellCodes = row.GetErrorCodes(CSplitRowRenderer::kCellErrorRoom);
    ASSERT_EQ(cellCodes.size(), 12u);
    const CCellEditor* cell = row.GetCell(row.GetCellCount() - 1);
    std::string expected;
    for (int i = 0; i < 12; ++i)
        expected += (i ? ",#39" : "#39");
    EXPECT_EQ(cell->GetValueText().str(), expected);

    std::vector<WORD> listed;
    window.showProtocolErrors = [&](const std::vector<WORD>& c) { listed = c; };
    const CPoint p = centre(*cell);
    row.BeginCellEdit(0, p.x, p.y);
    EXPECT_EQ(listed, std::vector<WORD>(14, 0)) << "the list has room for 14, as table indices";
}

TEST_F(TransactionSplitRowTest, SingleSplitErrorGetsItsName)
{
    CUSBSplit split(3, FALSE);
    split.AddTransaction(CUSBTransaction::TypeIsoOutSSplit, TRUE);
    CUSBTransaction* t = split.GetTransactionAt(0);
    while (t->GetPacketCount() > 2)
        t->RemovePacketAt(t->GetPacketCount() - 1);
    CSplitRowRenderer& row = bind(split);
    const CCellEditor* cell = row.GetCell(row.GetCellCount() - 1);
    EXPECT_EQ(cell->GetValueText().str(), "#39 - Start Split has Smash");
    EXPECT_GE(cell->GetCell().m_nLength, cell->GetValueText().GetLength() + 2);

    // The program editor shows no error cell.
    SetUpSettings(settings, 101);
    const std::string errorHeader = cell->GetHeaderText().str();
    for (const std::string& l : labels(bind(split)))
        EXPECT_NE(l, errorHeader);
}

TEST_F(TransactionSplitRowTest, PlainSplitIsTransparent)
{
    CUSBSplit split(9, FALSE);
    split.AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
    CSplitRowRenderer& row = bind(split);
    ASSERT_EQ(row.GetSubRowCount(), 1);
    CTraceRowRenderer* level = nullptr;
    EXPECT_EQ(row.GetRowLevel(level), CTraceRowRenderer::LevelTransaction);
    EXPECT_EQ(level, row.GetSubRow(0));
    EXPECT_EQ(row.GetSubRow(0)->GetRect().left, 0);
    EXPECT_EQ(row.GetSubRow(0)->GetRect().top, 40);
    row.SetSelected(TRUE);
    EXPECT_TRUE(split.GetTransactionAt(0)->IsSelected());
    EXPECT_EQ(row.GetRowCount(), 1);
}

TEST_F(TransactionSplitRowTest, HiddenSplitLevelBuildsAndCountsOnlyTheTransactions)
{
    settings.m_nVisibleLevels &= ~CDisplaySettings::SplitLevel;
    CUSBSplit split(0, TRUE);
    ASSERT_GE(split.GetTransactionCount(), 2);
    split.GetTransactionAt(1)->SetHidden(TRUE);
    CSplitRowRenderer& row = bind(split);
    EXPECT_EQ(row.GetSubRowCount(), split.GetTransactionCount() - 1) << "a filtered transaction has no row";
    EXPECT_EQ(row.GetRowCount(), split.GetTransactionCount() - 1);
    EXPECT_EQ(row.GetSubRow(0)->GetRect().left, 0);
}

TEST_F(TransactionSplitRowTest, SplitCellsFollowParentAndMarks)
{
    CUSBSplit split(0, TRUE);
    split.SetLoopStart(TRUE);
    split.SetLoopEnd(TRUE);
    auto hasEndpoint = [&](CSplitRowRenderer& row) { return row.FindOwnCell(CUSBPacket::FieldEndpoint) != nullptr; };
    EXPECT_TRUE(hasEndpoint(bind(split))) << "no parent row";

    CSplitRowRenderer under;
    lend(under);
    CSplitRowRenderer parent;
    under.SetParentRow(&parent);
    under.SetParentShowsItem(FALSE);
    under.SetSplit(&split);
    EXPECT_FALSE(hasEndpoint(under));

    // Row ranges of an expanded split: row 0 is the split, then one row
    // per transaction; a range starting inside the sub-rows places no
    // split cells.
    split.SetExpanded(TRUE);
    CSplitRowRenderer& row = bind(split);
    const int n = row.GetSubRowCount();
    ASSERT_GE(n, 2);
    EXPECT_EQ(row.GetRowCount(), 1 + n);
    CSplitRowRenderer page;
    lend(page);
    page.SetSplit(&split);
    page.LayoutRows(0, 0, 2, 3);
    EXPECT_TRUE(page.GetHeaderCell().GetCellRect().IsRectEmpty()) << "row 0 is not on this page";
    EXPECT_TRUE(page.GetSubRow(0)->GetRect().IsRectEmpty());
    EXPECT_EQ(page.GetSubRow(1)->GetRect().left, 30);
    EXPECT_FALSE(page.GetSubRow(1)->GetHeaderCell().GetCellRect().IsRectEmpty()) << "its own line is printed";
}

TEST_F(TransactionSplitRowTest, SplitSpeedEditSetsEveryTransaction)
{
    SetUpSettings(settings, 101);
    CUSBSplit split(0, TRUE);
    CSplitRowRenderer& row = bind(split);
    const CPoint p = centre(row.GetSpeedCell());
    edit.text = "f";
    row.EndCellEdit(p.x, p.y);
    EXPECT_TRUE(listener.edits.empty());
    edit.text = "F";
    row.EndCellEdit(p.x, p.y);
    EXPECT_EQ(split.GetSpeed(), CUSBPacket::SpeedFull);
    EXPECT_EQ(row.GetSpeedCell().GetValueText().str(), "F");
}

} // namespace

namespace {

TEST_F(TransactionSplitRowTest, AnchorPointsMarkRowsRecordsAndNothing)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    ASSERT_GE(t.GetRealPacketCount(), 2);
    t.GetPacketAt(1)->SetHidden(TRUE);
    CTransactionRowRenderer& row = bind(t);
    CTracePosition position;
    position.SetPacketIndex(0);
    int y = 0;
    EXPECT_EQ(row.GetAnchorPoint(position, y), 0) << "collapsed: the row's left edge";
    EXPECT_EQ(y, 40 + settings.m_nRowHeight / (t.IsFullHeight() ? 2 : 4));

    row.ExpandOrCollapse();
    position.SetPacketIndex(1);
    EXPECT_EQ(row.GetAnchorPoint(position, y), -20) << "a hidden record";
    EXPECT_EQ(y, -20);
    position.SetPacketIndex(2);
    const CRect& number = row.GetSubRow(1)->GetHeaderCell().GetCellRect();
    EXPECT_EQ(row.GetAnchorPoint(position, y), (number.left + number.right) / 2);
    EXPECT_EQ(y, (number.top + number.bottom) / 2);

    // A filtered-out transaction of a split anchors nowhere.
    CUSBSplit split(0, TRUE);
    split.SetExpanded(TRUE);
    split.GetTransactionAt(1)->SetHidden(TRUE);
    CSplitRowRenderer& srow = bind(split);
    position.SetTransactionIndex(1);
    position.SetPacketIndex(-1);
    EXPECT_EQ(srow.GetAnchorPoint(position, y), -20);
}

TEST_F(TransactionSplitRowTest, EditingWalksFromOwnCellsIntoPacketRows)
{
    SetUpSettings(settings, 101);
    settings.FindCell(CUSBPacket::FieldAddress)->m_bReadOnly = FALSE;
    CUSBTransaction t(CUSBTransaction::TypeAsyncOut, TRUE);
    t.SetExpanded(TRUE);
    CTransactionRowRenderer& row = bind(t);
    const CCellEditor* own = row.FindOwnCell(CUSBPacket::FieldAddress);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(row.EditFirstCell());
    EXPECT_EQ(edit.rect, own->GetValueRect()) << "the first own editable cell";

    const CPoint p = centre(*own);
    ASSERT_TRUE(row.EditNextCell(p.x, p.y));
    EXPECT_GT(edit.rect.top, own->GetCellRect().bottom) << "continues in a packet row below";
    const CRect first = row.GetSubRow(0)->GetRect();
    EXPECT_TRUE(::PtInRect(&first, CPoint(edit.rect.left, edit.rect.top)));
}

TEST_F(TransactionSplitRowTest, ContextCommandsAndDoubleClicks)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    CTransactionRowRenderer& row = bind(t);
    const CPoint number = centre(row.GetHeaderCell());
    t.SetOptionFlag(FALSE);
    EXPECT_TRUE(row.GetCheckedCommands().empty());
    row.OnContextCommand(CTransactionRowRenderer::CmdRetry, number.x, number.y);
    EXPECT_TRUE(t.GetOptionFlag());
    EXPECT_EQ(listener.edits, std::vector<BOOL>{TRUE});
    EXPECT_EQ(window.invalidated, 0) << "retry redraws nothing";
    EXPECT_EQ(row.GetCheckedCommands(), std::vector<int>{CTransactionRowRenderer::CmdRetry});

    // A bookmark asked for and cancelled changes nothing.
    window.askBookmarkComment = [](CString&) { return FALSE; };
    row.OnContextCommand(CTransactionRowRenderer::CmdBookmark, number.x, number.y);
    EXPECT_FALSE(t.HasBookmark());

    CUSBSplit split(0, TRUE);
    CSplitRowRenderer& srow = bind(split);
    const CPoint header = centre(srow.GetHeaderCell());
    srow.OnRowDoubleClick(0, header.x, header.y);
    EXPECT_TRUE(split.IsExpanded());
    EXPECT_EQ(srow.GetSubRowCount(), split.GetTransactionCount());
    srow.OnContextCommand(CTransactionRowRenderer::CmdStartLoop, header.x, header.y);
    EXPECT_TRUE(split.IsLoopStart());
}

// The loop and bookmark icons of a collapsed row's own line tell what they
// are; the bookmark's tip carries its comment.
TEST_F(TransactionSplitRowTest, MarkIconsShowTheirTips)
{
    CUSBTransaction t(CUSBTransaction::TypeAsyncIn, TRUE);
    CUSBSplit split(0, TRUE);
    auto mark = [](auto& item) {
        item.SetLoopStart(TRUE);
        item.SetLoopEnd(TRUE);
        item.SetBookmarkComment("look here");
        item.SetBookmark(TRUE);
    };
    mark(t);
    mark(split);
    for (CTraceRowRenderer* row : {static_cast<CTraceRowRenderer*>(&bind(t)), static_cast<CTraceRowRenderer*>(&bind(split))}) {
        const CRect& box = row->GetExpandBox();
        const int my = (box.top + box.bottom) / 2;
        const struct
        {
            CPoint at;
            const char* tip;
        } cases[] = {
            {CPoint(box.right + 5, my - 15), "Start Loop"},
            {CPoint(box.right + 5, my + 15), "End Loop"},
            {CPoint(box.right + 25, my), "Bookmark : look here"},
        };
        for (const auto& c : cases) {
            tip.tips.clear();
            row->ShowCellTip(0, c.at.x, c.at.y);
            ASSERT_FALSE(tip.tips.empty()) << c.tip;
            EXPECT_EQ(tip.tips.front(), c.tip);
        }
    }
}

} // namespace

namespace {

TEST_F(TransactionSplitRowTest, TransactionsFindTheirOwnSubRowPastAFilteredOne)
{
    CUSBSplit split(0, TRUE);
    split.AddTransaction(CUSBTransaction::TypeBulkInCSplit, TRUE);
    ASSERT_GE(split.GetTransactionCount(), 3);
    split.SetExpanded(TRUE);
    split.GetTransactionAt(0)->SetHidden(TRUE);
    CSplitRowRenderer& row = bind(split);
    split.SetRowRenderer(&row);
    EXPECT_EQ(split.GetTransactionAt(0)->GetRowRenderer(), nullptr);
    for (int i = 1; i < split.GetTransactionCount(); ++i) {
        ASSERT_NE(split.GetTransactionAt(i)->GetRowRenderer(), nullptr);
        EXPECT_EQ(static_cast<CTransactionRowRenderer*>(split.GetTransactionAt(i)->GetRowRenderer())->GetTransaction(),
                  split.GetTransactionAt(i));
    }
    split.SetRowRenderer(nullptr);
}

} // namespace
