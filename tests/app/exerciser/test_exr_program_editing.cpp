// The program editor's edits without a window: repeated Add and Insert as
// one undo step, deleting selected rows or an item with the cursors placed
// afterwards, data stages inserted into transfers, the data-toggle check and
// correction, the cursor after undo and redo, the row and record arithmetic,
// and what the add-item popups offer.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = CExrProgramBuilder;
using exreditor::ProgramPosition;

struct Where
{
    int t, s, x, p;
    bool operator==(const Where&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Where& w)
{
    return os << "(" << w.t << "," << w.s << "," << w.x << "," << w.p << ")";
}
Where of(const CTracePosition& p)
{
    return {p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(), p.GetPacketIndex()};
}

class ProgramEditing : public testing::Test
{
protected:
    ProgramEditing()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetSpeedCodeTarget(&speedCode);
        history.Attach(&list);
        target.list = &list;
        target.builder = &builder;
        target.history = &history;
    }
    void Append(int level, int type)
    {
        builder.SetInsertPosition(-1, -1, -1, -1, -1);
        builder.AddItem(B::CommandAdd, level, type);
    }
    std::vector<int> Types() const
    {
        std::vector<int> types;
        for (int i = 0; i < list.GetCount(); ++i)
            types.push_back(list.GetAt(i)->GetType());
        return types;
    }
    DWORD Undo() { return history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition()); }
    DWORD Redo() { return history.Execute(CExrEditHistory::ActionRedo, 0, 0, nullptr, CTracePosition()); }

    CTransferList list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
    CExrEditHistory history;
    DWORD speedCode = B::CommandFullSpeedTiming;
    exreditor::SEditTarget target;
};

// --- Add and Insert ------------------------------------------------------------------------

TEST_F(ProgramEditing, RepeatedAddIsOneStepAndPutsTheCursorOnTheFirstItem)
{
    CTracePosition current = ProgramPosition(-1);
    const exreditor::SAddResult added =
        exreditor::AddOrInsert(target, {B::CommandAdd, B::LevelTransfer, CUSBTransfer::TypeControl}, 3, current);
    ASSERT_TRUE(added.done);
    EXPECT_FALSE(added.waitPopup);
    EXPECT_EQ(Types(), (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(added.becameNonEmpty);
    EXPECT_EQ(of(added.cursor), (Where{0, -1, -1, -1})) << "a control transfer is its own first item";
    ASSERT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetNewestStep()->count, 3);
    EXPECT_TRUE(history.CanUndo());
    // The names are the running numbers after the closing renumbering.
    EXPECT_EQ(list.GetAt(2)->GetNumber(), 2);

    // Undo takes all three away, redo brings them back.
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Types(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ProgramEditing, AnAddedPacketPutsTheCursorThroughItsWrappers)
{
    CTracePosition current = ProgramPosition(-1);
    const exreditor::SAddResult added = exreditor::AddOrInsert(target, {B::CommandAdd, B::LevelPacket, 5}, 1, current);
    ASSERT_TRUE(added.becameNonEmpty);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetType(), exreditor::kTransferWrapper);
    EXPECT_EQ(of(added.cursor), (Where{0, 0, 0, 0}));
    // A second add does not move the cursor again.
    EXPECT_FALSE(exreditor::AddOrInsert(target, {B::CommandAdd, B::LevelPacket, 5}, 1, current).becameNonEmpty);
}

TEST_F(ProgramEditing, InsertGoesBeforeTheCursorTransferAndWithoutACursorAppends)
{
    for (int type : {7, 8, 9})
        Append(B::LevelTransfer, type);
    // The cursor on a transaction of transfer 1: trimmed to the transfer.
    CTracePosition current = ProgramPosition(1, 0, 0, 1);
    ASSERT_TRUE(exreditor::AddOrInsert(target, {B::CommandInsert, B::LevelTransfer, 0}, 2, current).done);
    EXPECT_EQ(Types(), (std::vector<int>{7, 0, 0, 8, 9}));
    EXPECT_EQ(of(current), (Where{1, -1, -1, -1}));
    EXPECT_EQ(history.GetNewestStep()->index, 1);
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Types(), (std::vector<int>{7, 8, 9}));

    CTracePosition none = ProgramPosition(-1);
    ASSERT_TRUE(exreditor::AddOrInsert(target, {B::CommandInsert, B::LevelTransfer, 10}, 1, none).done);
    EXPECT_EQ(Types(), (std::vector<int>{7, 8, 9, 10}));

    // A command that is neither Add nor Insert changes nothing.
    CTracePosition at = ProgramPosition(0);
    EXPECT_FALSE(exreditor::AddOrInsert(target, {B::CommandRenumber, B::LevelTransfer, 0}, 1, at).done);
    EXPECT_EQ(list.GetCount(), 4);
}

TEST(ProgramEditingRules, WaitPopupFromTwoHundredRepeats)
{
    const std::pair<int, bool> cases[] = {{1, false}, {199, false}, {200, true}, {999, true}};
    for (const auto& [repeat, shown] : cases)
        EXPECT_EQ(exreditor::ShowsWaitPopup(repeat), shown) << repeat;
}

// --- delete --------------------------------------------------------------------------------

class ProgramDeleting : public ProgramEditing
{
protected:
    void SetUp() override
    {
        // Eight transfers told apart by their types.
        for (int type : {0, 5, 6, 7, 8, 9, 10, 0})
            Append(B::LevelTransfer, type);
        ASSERT_EQ(list.GetCount(), 8);
    }
};

TEST_F(ProgramDeleting, SelectedRowsAreDeletedOneStepEachAndComeBackTogether)
{
    exreditor::SDeleteState state;
    state.current = ProgramPosition(5);
    state.xCursor = ProgramPosition(7);
    state.marked = ProgramPosition(3);
    state.selection = {6, 2, 5};
    const exreditor::SDeleteResult result = exreditor::DeleteSelection(target, state);
    ASSERT_TRUE(result.deleted);
    EXPECT_EQ(result.steps, 3);
    // The transfers that were at 2, 5 and 6 are gone (deleted at 2, 4, 4).
    EXPECT_EQ(Types(), (std::vector<int>{0, 5, 7, 8, 0}));
    ASSERT_EQ(history.GetUndoCount(), 3);
    EXPECT_EQ(history.GetNewestStep()->index, 4);
    EXPECT_EQ(history.GetNewestStep()->transfers.front()->GetType(), 10);
    EXPECT_TRUE(state.selection.empty());
    // The X cursor was below all three: it moves up by three; the marked
    // position by the one row above it.
    EXPECT_EQ(of(result.xCursor), (Where{4, -1, -1, -1}));
    EXPECT_EQ(of(result.marked), (Where{2, -1, -1, -1}));
    EXPECT_TRUE(result.deleteEnabled);
    EXPECT_FALSE(result.switchToAdd);

    // One undo brings back all three, in their places.
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Types(), (std::vector<int>{0, 5, 6, 7, 8, 9, 10, 0}));
    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Types(), (std::vector<int>{0, 5, 7, 8, 0}));
}

TEST_F(ProgramDeleting, AnItemInsideATransferIsOneModifyStep)
{
    // The transfer at 3 is a BULK IN: its first split holds a transaction
    // of several packets; the user sees them in the opened transfer.
    list.GetAt(3)->SetExpanded(TRUE, TRUE);
    CUSBTransfer before;
    before.Assign(*list.GetAt(3));
    const int packets = list.GetAt(3)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount();
    ASSERT_GT(packets, 1);
    exreditor::SDeleteState state;
    state.current = ProgramPosition(3, 0, 0, packets - 1);
    state.xCursor = state.current;
    const exreditor::SDeleteResult result = exreditor::DeleteSelection(target, state);
    ASSERT_TRUE(result.deleted);
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetAt(3)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), packets - 1);
    ASSERT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetNewestStep()->action, CExrEditHistory::ActionModify);
    EXPECT_TRUE(*history.GetNewestStep()->transfers.front() == before);
    // The cursor stays in the transfer on something that still exists.
    EXPECT_EQ(result.xCursor.GetTransferIndex(), 3);
    EXPECT_TRUE(exreditor::CanDeleteAt(list, result.xCursor));
    EXPECT_EQ(Undo(), 1u);
    EXPECT_TRUE(*list.GetAt(3) == before);
}

TEST_F(ProgramDeleting, AnItemOfAClosedTransferTakesTheTransferAsOneDeleteStep)
{
    // In a closed transfer the builder deletes the whole transfer: the step
    // recorded is a delete, so that undo puts the transfer back rather than
    // writing over its neighbour.
    ASSERT_FALSE(list.GetAt(3)->IsExpanded());
    exreditor::SDeleteState state;
    state.current = ProgramPosition(3, 0, 0, 0);
    state.xCursor = state.current;
    ASSERT_TRUE(exreditor::DeleteSelection(target, state).deleted);
    EXPECT_EQ(Types(), (std::vector<int>{0, 5, 6, 8, 9, 10, 0}));
    EXPECT_EQ(history.GetNewestStep()->action, CExrEditHistory::ActionDelete);
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Types(), (std::vector<int>{0, 5, 6, 7, 8, 9, 10, 0}));
}

TEST_F(ProgramDeleting, DeletingEveryTransferLeavesNoCursorAndAsksForAdd)
{
    exreditor::SDeleteState state;
    state.xCursor = ProgramPosition(0);
    state.selection = {0, 1, 2, 3, 4, 5, 6, 7};
    const exreditor::SDeleteResult result = exreditor::DeleteSelection(target, state);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(exreditor::IsUnset(result.xCursor));
    EXPECT_FALSE(result.deleteEnabled);
    EXPECT_TRUE(result.switchToAdd);
    // Without any position nothing is deleted.
    exreditor::SDeleteState nothing;
    nothing.current = nothing.xCursor = ProgramPosition(-1);
    EXPECT_FALSE(exreditor::DeleteSelection(target, nothing).deleted);
}

TEST_F(ProgramDeleting, CursorsArePlacedOnTheRemainingRows)
{
    // Rows 2, 5 and 6 were deleted; the program now holds five.
    for (int i : {2, 4, 4})
        list.RemoveAt(i);
    const std::vector<int> selection = {2, 5, 6};
    struct Case
    {
        Where before;
        bool afterSelection;
        Where after;
    } const cases[] = {
        {{1, 0, 0, -1}, true, {1, 0, 0, -1}},     // above the rows: stays
        {{4, -1, -1, -1}, true, {3, -1, -1, -1}}, // one deleted row above
        {{7, -1, -1, -1}, false, {4, -1, -1, -1}},
        {{5, 0, -1, -1}, true, {4, 0, 0, -1}},    // on a deleted row: the row after the last one
        {{5, 0, -1, -1}, false, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const CTracePosition placed = exreditor::PlaceCursorAfterDelete(
            list, ProgramPosition(c.before.t, c.before.s, c.before.x, c.before.p), selection, c.afterSelection);
        EXPECT_EQ(of(placed), c.after) << c.before << " afterSelection " << c.afterSelection;
    }
}

// --- data stages ---------------------------------------------------------------------------

class DataStages : public ProgramEditing
{
protected:
    // A control transfer of a setup and one stage of a transaction type.
    void TwoStageControl(BYTE requestType, int statusType)
    {
        auto made = std::make_unique<CUSBTransfer>();
        made->SetType(CUSBTransfer::TypeControl, FALSE);
        testsupport::AppendPlain(*made, CUSBTransaction::TypeSetup, {requestType, 6, 0, 1, 0, 0, 0, 0},
                                 CUSBPacket::SpeedFull);
        testsupport::AppendPlain(*made, statusType, {}, CUSBPacket::SpeedFull);
        list.AddNew()->Assign(*made);
    }
    std::vector<int> StageDirections() const
    {
        std::vector<int> directions;
        const CUSBTransfer* t = list.GetAt(0);
        for (int i = 0; i < t->GetSplitCount(); ++i)
            directions.push_back(t->GetSplitAt(i)->GetDirection());
        return directions;
    }
};

TEST_F(DataStages, ControlTransfersTakeTheirDataStageBeforeTheStatus)
{
    constexpr int In = 1, Out = 2, Setup = 0;
    struct Case
    {
        const char* what;
        BYTE requestType;
        int statusType;
        int repeat;
        std::vector<int> after;
    } const cases[] = {
        // An IN request whose status stage is IN: the status is turned
        // around first, then an IN data stage goes in at index 1.
        {"IN request, IN status", 0x80, CUSBTransaction::TypeAsyncIn, 1, {Setup, In, Out}},
        {"IN request, OUT status", 0x80, CUSBTransaction::TypeAsyncOut, 1, {Setup, In, Out}},
        // An OUT request never turns its status stage.
        {"OUT request, IN status", 0x00, CUSBTransaction::TypeAsyncIn, 1, {Setup, Out, In}},
        {"OUT request, OUT status", 0x00, CUSBTransaction::TypeAsyncOut, 1, {Setup, Out, Out}},
        // Repeated: further stages take the type of the new second stage.
        {"IN request, three times", 0x80, CUSBTransaction::TypeAsyncOut, 3, {Setup, In, In, In, Out}},
    };
    for (const Case& c : cases) {
        list.RemoveAll();
        history.Clear(CExrEditHistory::UndoStack);
        TwoStageControl(c.requestType, c.statusType);
        CUSBTransfer before;
        before.Assign(*list.GetAt(0));
        const CTracePosition at = ProgramPosition(0, 1, 0, -1);
        ASSERT_TRUE(exreditor::CanInsertDataStage(list, at)) << c.what;
        ASSERT_TRUE(exreditor::InsertDataStage(target, at, c.repeat)) << c.what;
        EXPECT_EQ(StageDirections(), c.after) << c.what;
        ASSERT_EQ(history.GetUndoCount(), 1) << c.what;
        EXPECT_EQ(history.GetNewestStep()->action, CExrEditHistory::ActionModify);
        EXPECT_TRUE(*history.GetNewestStep()->transfers.front() == before) << c.what;
        EXPECT_EQ(Undo(), 1u);
        EXPECT_TRUE(*list.GetAt(0) == before) << c.what;
    }
}

TEST_F(DataStages, TheEntryIsOfferedOnlyWhereAStageCanGo)
{
    TwoStageControl(0x80, CUSBTransaction::TypeAsyncOut);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    struct Case
    {
        Where at;
        bool offered;
    } const cases[] = {
        {{0, 1, 0, -1}, true},   // the status stage's transaction
        {{0, 0, 0, -1}, false},  // the setup stage
        {{0, 1, 0, 0}, false},   // a packet
        {{0, -1, -1, -1}, false},
        {{1, 0, 0, -1}, true},
        {{2, 0, 0, -1}, false},  // no transfer
    };
    for (const Case& c : cases)
        EXPECT_EQ(exreditor::CanInsertDataStage(list, ProgramPosition(c.at.t, c.at.s, c.at.x, c.at.p)), c.offered)
            << c.at;
    // A bulk transfer takes a copy of its first stage's transaction type.
    const int stages = list.GetAt(1)->GetSplitCount();
    ASSERT_TRUE(exreditor::InsertDataStage(target, ProgramPosition(1, 0, 0, -1), 1));
    EXPECT_EQ(list.GetAt(1)->GetSplitCount(), stages + 1);
    EXPECT_EQ(list.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypeAsyncIn);
    EXPECT_FALSE(exreditor::InsertDataStage(target, ProgramPosition(9, 0, 0, -1), 1));
}

// --- data toggles --------------------------------------------------------------------------

TEST_F(ProgramEditing, ToggleCheckFindsTheWrongPacketAndLeavesTheScopeAsItWas)
{
    for (int i = 0; i < 3; ++i)
        Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    // The builder numbered DATA0, DATA1, DATA0: make the second DATA0.
    CUSBTransaction* second = list.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0);
    CUSBPacket* data = testsupport::FirstDataPacket(second);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetPid(), CUSBPacket::PidData1);
    data->SetPid(CUSBPacket::PidData0);

    for (BOOL scope : {FALSE, TRUE}) {
        list.m_bToggleScope = scope;
        CTracePosition wrong = ProgramPosition(-1);
        EXPECT_FALSE(exreditor::CheckDataToggles(list, wrong));
        EXPECT_EQ(wrong.GetTransferIndex(), 1);
        EXPECT_EQ(list.m_bToggleScope, scope);
    }
    list.m_bToggleScope = FALSE;
    EXPECT_TRUE(exreditor::CorrectDataToggles(list, 0));
    EXPECT_EQ(list.m_bToggleScope, FALSE);
    EXPECT_EQ(data->GetPid(), CUSBPacket::PidData1);
    CTracePosition untouched = ProgramPosition(2, 0, 0, 0);
    EXPECT_TRUE(exreditor::CheckDataToggles(list, untouched));
    EXPECT_EQ(of(untouched), (Where{2, 0, 0, 0})) << "a right program leaves the cursor where it was";
    EXPECT_FALSE(exreditor::CorrectDataToggles(list, 0)) << "nothing left to correct";
}

// --- undo and redo cursor ------------------------------------------------------------------

TEST_F(ProgramEditing, CursorAfterUndoStaysInsideTheProgram)
{
    for (int i = 0; i < 3; ++i)
        Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    struct Case
    {
        Where cursor;
        Where after;
    } const cases[] = {
        {{-1, -1, -1, -1}, {0, -1, -1, -1}},
        {{1, 0, -1, -1}, {1, 0, -1, -1}},
        {{7, -1, -1, -1}, {2, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const auto r = exreditor::CursorAfterUndoRedo(
            list, ProgramPosition(c.cursor.t, c.cursor.s, c.cursor.x, c.cursor.p));
        EXPECT_EQ(of(r.cursor), c.after) << c.cursor;
        EXPECT_TRUE(r.deleteEnabled);
        EXPECT_FALSE(r.switchToAdd);
    }
    CTransferList empty;
    const auto r = exreditor::CursorAfterUndoRedo(empty, ProgramPosition(2));
    EXPECT_TRUE(exreditor::IsUnset(r.cursor));
    EXPECT_FALSE(r.deleteEnabled);
    EXPECT_TRUE(r.switchToAdd);
    EXPECT_FALSE(exreditor::RetimeAfterUndo(CExrEditHistory::ActionModify));
    EXPECT_TRUE(exreditor::RetimeAfterUndo(CExrEditHistory::ActionDelete));
}

// --- rows and record numbers ---------------------------------------------------------------

TEST_F(ProgramEditing, RecordNumbersAndPositionsGoBothWays)
{
    Append(B::LevelTransfer, CUSBTransfer::TypeControl);
    Append(B::LevelPacket, 5);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    int records = 0;
    for (int t = 0; t < list.GetCount(); ++t)
        for (int s = 0; s < list.GetAt(t)->GetSplitCount(); ++s) {
            const CUSBSplit* split = list.GetAt(t)->GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x)
                for (int p = 0; p < split->GetTransactionAt(x)->GetPacketCount(); ++p) {
                    const CTracePosition found = exreditor::PositionFromPacketNumber(list, records, 15);
                    ASSERT_EQ(of(found), (Where{t, s, x, p})) << "record " << records;
                    EXPECT_EQ(exreditor::PacketNumberFromPosition(list, found), records);
                    ++records;
                }
        }
    EXPECT_EQ(exreditor::PositionFromPacketNumber(list, records, 15).GetTransferIndex(), 3) << "past the end";
    EXPECT_TRUE(exreditor::IsUnset(exreditor::PositionFromPacketNumber(list, 0, 7)));
    // The SOF transfer's first record follows the control transfer's.
    EXPECT_EQ(exreditor::PacketNumberFromPosition(list, ProgramPosition(1)),
              exreditor::PacketNumberFromPosition(list, ProgramPosition(0)) + list.GetAt(0)->GetPacketCount());
}

TEST_F(ProgramEditing, RowsMapToTheirTransfers)
{
    CDisplaySettings settings;
    settings.SetViewerKind(CDisplaySettings::ProgramEditor);
    for (int i = 0; i < 3; ++i)
        Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    list.GetAt(1)->SetExpanded(TRUE, TRUE);
    const int rows0 = list.GetAt(0)->GetRowCount(&settings, nullptr);
    const int rows1 = list.GetAt(1)->GetRowCount(&settings, nullptr);
    ASSERT_GT(rows1, 1);
    EXPECT_EQ(exreditor::TotalRowCount(list, &settings), rows0 + rows1 + list.GetAt(2)->GetRowCount(&settings, nullptr));
    int offset = -1;
    EXPECT_EQ(exreditor::RowToTransfer(list, &settings, 0, offset), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(exreditor::RowToTransfer(list, &settings, rows0 + rows1 - 1, offset), 1);
    EXPECT_EQ(offset, rows1 - 1);
    EXPECT_EQ(exreditor::RowToTransfer(list, &settings, rows0 + rows1, offset), 2);
    EXPECT_EQ(exreditor::RowToTransfer(list, &settings, 1000, offset), -1);
}

TEST(ProgramEditingRules, ScrollArithmetic)
{
    EXPECT_EQ(exreditor::VisibleRowCount(100, 15), 5);
    EXPECT_EQ(exreditor::VisibleRowCount(101, 15), 6);
    EXPECT_EQ(exreditor::VisibleRowCount(0, 15), 0);
    EXPECT_EQ(exreditor::ClampScrollPosition(90, 100, 20), 81);
    EXPECT_EQ(exreditor::ClampScrollPosition(40, 100, 20), 40);
    EXPECT_EQ(exreditor::ClampScrollPosition(40, 10, 20), 0);
    using namespace exreditor;
    struct Case
    {
        int code, position, expected;
    } const cases[] = {
        {kLineUp, 0, 0},    {kLineUp, 5, 4},     {kLineDown, 100, 100}, {kLineDown, 5, 6},
        {kPageUp, 5, 0},    {kPageUp, 50, 30},   {kPageDown, 90, 100},  {kPageDown, 5, 25},
        {kTop, 50, 0},      {kBottom, 50, 100},  {kThumb, 50, 33},      {99, 50, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTo(c.code, c.position, 0, 100, 20, 33), c.expected) << c.code << " at " << c.position;
}

// --- the add-item popups -------------------------------------------------------------------

std::string Labels(const std::vector<exreditor::SPopupEntry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text += (text.empty() ? "" : "|") + std::string(e.level ? e.label.str() : "-");
    return text;
}

TEST_F(ProgramEditing, PopupsOfferTheItemsOfTheSpeedKindAndBoard)
{
    using namespace exreditor;
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    const std::string allTransfers = "CONTROL|BULK IN|BULK OUT|INT IN|INT OUT|ISO IN|ISO OUT|-|SPLIT CONTROL|"
                                     "SPLIT BULK IN|SPLIT BULK OUT|SPLIT INT IN|SPLIT INT OUT|SPLIT ISO IN|SPLIT ISO OUT";
    const std::string plainTransfers = "CONTROL|BULK IN|BULK OUT|INT IN|INT OUT|ISO IN|ISO OUT";
    const std::string allEvents = "BUS IDLE|RESUME|BUS RESET|KEEP ALIVE|HNP|CONNECT|DISCONNECT";
    struct Case
    {
        const char* what;
        int button;
        SPopupState state;  // speed, emulation program, insert, editor kind, fixed-speed board
        std::string labels;
    } const cases[] = {
        {"transfers, full speed", kTransferPopup, {1, false, false, 0, false}, plainTransfers},
        {"transfers, low speed", kTransferPopup, {2, false, true, 0, false}, plainTransfers},
        {"transfers, high speed", kTransferPopup, {0, false, false, 0, false}, allTransfers},
        {"transfers, high speed, emulation editor", kTransferPopup, {0, false, false, 1, false}, plainTransfers},
        {"transfers, high speed, emulation program", kTransferPopup, {0, true, false, 0, false}, plainTransfers},
        {"events, full speed host", kEventPopup, {1, false, false, 0, false},
         "BUS IDLE|RESUME|BUS RESET|KEEP ALIVE|CONNECT|DISCONNECT"},
        {"events, fixed-speed board", kEventPopup, {1, false, true, 0, true}, "BUS IDLE|RESUME|BUS RESET|KEEP ALIVE"},
        {"events, high speed", kEventPopup, {0, false, false, 0, false}, "BUS IDLE|RESUME|BUS RESET|CONNECT|DISCONNECT"},
        {"events, emulation program", kEventPopup, {1, true, false, 0, false}, "BUS IDLE|RESUME|BUS RESET|HNP"},
        {"transactions, emulation editor, high", kTransactionPopup, {0, true, false, 1, false},
         "BULK IN|BULK OUT|ISO IN|ISO OUT|SETUP|PING"},
        {"transactions, emulation editor, full", kTransactionPopup, {1, true, true, 1, false},
         "BULK IN|BULK OUT|ISO IN|ISO OUT|SETUP"},
    };
    (void)allEvents;
    for (const Case& c : cases) {
        const std::string got = Labels(PreparePopup(c.button, c.state, &builder, ProgramPosition(0), false));
        EXPECT_EQ(got, c.labels) << c.what;
    }
}

TEST_F(ProgramEditing, PopupAcceptanceTestsAndLabelsFollowTheSpeed)
{
    using namespace exreditor;
    // High speed: no complete-split ISO OUT whatever the builder says, and
    // the preamble entry reads ERROR; full speed: PREAMBLE.
    program.SetSpeed(0);
    const auto high = PreparePopup(kTransactionPopup, {0, false, false, 0, false}, &builder, ProgramPosition(-1), true);
    EXPECT_EQ(Labels(high).find("COMPLETE SPLIT ISO OUT"), std::string::npos) << Labels(high);
    for (const auto& e : high) {
        if (e.level) {
            EXPECT_TRUE(builder.CanAddTransaction(-1, -1, -1, -1, e.code)) << e.label.str();
        }
    }
    const auto highPackets = PreparePopup(kPacketPopup, {0, false, false, 0, false}, &builder, ProgramPosition(-1), true);
    for (const auto& e : highPackets) {
        EXPECT_NE(e.label.str(), std::string("PREAMBLE"));
    }
    program.SetSpeed(1);
    const auto fullPackets = PreparePopup(kPacketPopup, {1, false, false, 0, false}, &builder, ProgramPosition(-1), true);
    EXPECT_NE(Labels(fullPackets).find("PREAMBLE"), std::string::npos) << Labels(fullPackets);
    // In a device-emulation program at full speed Add offers no preamble.
    const auto emulation = PreparePopup(kPacketPopup, {1, true, false, 0, false}, &builder, ProgramPosition(-1), true);
    EXPECT_EQ(Labels(emulation).find("PREAMBLE"), std::string::npos);

    // In Insert mode the test position is the cursor's transfer and split,
    // and the builder's insertion point is left there.
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    PreparePopup(kSplitPopup, {0, false, true, 0, false}, &builder, ProgramPosition(0, 0, 0, 1), false);
    EXPECT_EQ(builder.GetTransferIndex(), 0);
    EXPECT_EQ(builder.GetSplitIndex(), 0);
    EXPECT_EQ(builder.GetTransactionIndex(), -1);
    EXPECT_EQ(of(PopupTestPosition(ProgramPosition(0, 0, 0, 1), false, false)), (Where{-1, -1, -1, -1}));
    EXPECT_EQ(of(PopupTestPosition(ProgramPosition(0, 0, 0, 1), true, true)), (Where{-1, -1, -1, -1}));
}

TEST_F(ProgramEditing, ItemsAreFoundByTheirRunningNumbers)
{
    Append(B::LevelTransfer, CUSBTransfer::TypeControl);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    builder.AddItem(B::CommandRenumber, -1, -1);
    EXPECT_EQ(of(list.FindItemByNumber(4, 1)), (Where{1, -1, -1, -1}));
    const int transaction = list.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetCaptionNumber();
    ASSERT_GE(transaction, 0);
    EXPECT_EQ(of(list.FindItemByNumber(2, transaction)), (Where{1, 0, 0, -1}));
    const CTracePosition packet = list.FindItemByNumber(1, 0);
    EXPECT_EQ(of(packet), (Where{0, 0, 0, 0}));
    EXPECT_TRUE(exreditor::IsUnset(list.FindItemByNumber(4, 99)));
    EXPECT_TRUE(exreditor::IsUnset(list.FindItemByNumber(0, 0))) << "no bus event in the program";
}

} // namespace
