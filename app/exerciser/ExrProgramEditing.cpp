/*
 * Carries out the program editor's add, insert, delete and data-stage commands on a transfer list,
 * and answers the questions its panes ask about cursors, rows, scrolling and popup menus. An edit
 * goes through three partners in the edit target: the builder changes the items at its insertion
 * point, the history records a step, and a closing pass renumbers or re-times the list. Positions
 * passed between the functions are index paths of transfer, split, transaction and packet, where a
 * negative index ends the path. The builder's insertion point is shared state that nearly every
 * step moves, so each edit sets it again just before use.
 */
#include "app/exerciser/ExrProgramEditing.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace exreditor {

namespace {

using B = CExrProgramBuilder;

// Restores the list's toggle scope when it goes.
class CScopeGuard
{
public:
    // The old value is read in the initialiser list, before the body overwrites it with TRUE. The
    // destructor puts it back on every way out of the function that holds the guard.
    explicit CScopeGuard(CTransferList& list) : m_list(list), m_old(list.m_bToggleScope) { list.m_bToggleScope = TRUE; }
    ~CScopeGuard() { m_list.m_bToggleScope = m_old; }
    CScopeGuard(const CScopeGuard&) = delete;
    CScopeGuard& operator=(const CScopeGuard&) = delete;

private:
    CTransferList& m_list;
    BOOL m_old;
};

// The builder keeps its insertion point between commands, and finishTiming clears it, so this has
// to run again before each add or delete.
void setInsertPoint(CExrProgramBuilder& builder, const CTracePosition& p)
{
    builder.SetInsertPosition(p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(), p.GetPacketIndex(),
                              -1);
}

// The builder's closing step after an edit: a full re-timing when it
// re-times on its own and knows the speed, else a renumbering.
void finishTiming(CExrProgramBuilder& builder)
{
    // The closing commands work on the whole list, so the point is cleared first. Callers that
    // still need a position keep their own copy.
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    const DWORD code = builder.GetSpeedCode();
    // The speed code is 0 when the builder has no target for it. That fails the range test of
    // 100003 to 100005 and leads to a plain renumbering.
    if (builder.IsAutoRefresh() && code >= B::CommandFullSpeedTiming && code <= B::CommandHighSpeedTiming)
        builder.AddItem(static_cast<int>(code), -1, -1);
    else
        builder.AddItem(B::CommandRenumber, -1, -1);
}

// Null gives null, so the result of a list lookup can be passed in unchecked.
std::unique_ptr<CUSBTransfer> copyOf(const CUSBTransfer* transfer)
{
    if (!transfer)
        return nullptr;
    auto copy = std::make_unique<CUSBTransfer>();
    copy->Assign(*transfer);
    return copy;
}

// A plain split holding one new transaction of a type.
CUSBSplit* newPlainSplit(int transactionType)
{
    // Nothing here frees the new split. The callers pass it straight to AddSplit or InsertSplit of
    // a transfer.
    auto* split = new CUSBSplit(kSplitWrapper, FALSE);
    split->AddTransaction(transactionType, TRUE);
    return split;
}

// The 0 returned for a missing split or transaction is also the code of a BULK IN transaction.
// Callers therefore check the number of stages before they rely on the answer.
int firstTransactionType(const CUSBSplit* split)
{
    const CUSBTransaction* t = split ? split->GetTransactionAt(0) : nullptr;
    return t ? t->GetType() : 0;
}

bool selected(const std::vector<int>& selection, int row)
{
    return std::find(selection.begin(), selection.end(), row) != selection.end();
}

} // namespace

// An index of -1 ends the path at the level above it: (3, 0, -1, -1) names the first split of the
// fourth transfer.
CTracePosition ProgramPosition(int transfer, int split, int transaction, int packet)
{
    CTracePosition p;
    p.Reset();
    p.SetLevelMask(15);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    return p;
}

// The transfer index alone decides. Deeper indices mean nothing without it and are not looked at.
bool IsUnset(const CTracePosition& position)
{
    return position.GetTransferIndex() < 0;
}

// Goes down a level only while the current one is a mere wrapper. A lone packet sits in three
// wrappers and gives (0, 0, 0, 0), while a real control transfer gives just (0). An empty list
// gives an unset position.
CTracePosition FirstItemPosition(const CTransferList& list)
{
    const CUSBTransfer* transfer = list.GetAt(0);
    if (!transfer)
        return ProgramPosition(-1);
    if (transfer->GetType() != kTransferWrapper)
        return ProgramPosition(0);
    const CUSBSplit* split = transfer->GetSplitAt(0);
    if (!split || split->GetType() != kSplitWrapper)
        return ProgramPosition(0, 0);
    const CUSBTransaction* transaction = split->GetTransactionAt(0);
    if (!transaction || transaction->GetType() != kTransactionWrapper)
        return ProgramPosition(0, 0, 0);
    return ProgramPosition(0, 0, 0, 0);
}

// Follows the path down and stops with true at the first negative index. Each index before that
// must name an existing item, so a stale position left over from an earlier edit gives false.
bool CanDeleteAt(const CTransferList& list, const CTracePosition& position)
{
    const CUSBTransfer* transfer = list.GetAt(position.GetTransferIndex());
    if (!transfer)
        return false;
    if (position.GetSplitIndex() < 0)
        return true;
    const CUSBSplit* split = transfer->GetSplitAt(position.GetSplitIndex());
    if (!split)
        return false;
    if (position.GetTransactionIndex() < 0)
        return true;
    const CUSBTransaction* transaction = split->GetTransactionAt(position.GetTransactionIndex());
    if (!transaction)
        return false;
    return position.GetPacketIndex() < 0 || transaction->GetPacketAt(position.GetPacketIndex()) != nullptr;
}

// --- Add and Insert ------------------------------------------------------------------------

SAddResult AddOrInsert(SEditTarget& target, const SItemRequest& item, int repeat, CTracePosition& current)
{
    SAddResult result;
    // Every early return hands back the default result, before anything in the list or the history
    // has changed.
    if (!target.list || !target.builder || !target.history)
        return result;
    if (item.command != B::CommandAdd && item.command != B::CommandInsert)
        return result;
    if (item.level < B::LevelPacket || item.level > B::LevelTransfer)
        return result;
    // A repeat count of zero or less still adds one item, and larger counts stop at kMaxRepeat.
    const int n = std::clamp(repeat, 1, kMaxRepeat);
    current.SetLevelMask(15);
    if (item.command == B::CommandAdd) {
        // An add goes to the end of the program whatever the caller's position was. The caller's
        // position is overwritten too, as it is passed by reference.
        current = ProgramPosition(-1);
    } else {
        // Trimmed to the level of the new item.
        if (item.level == B::LevelTransaction)
            current.SetPacketIndex(-1);
        // The deeper indices are cleared so that the new split goes in beside a split, not inside
        // one. Packets and events skip all three trims and keep the full path.
        if (item.level == B::LevelSplit) {
            current.SetPacketIndex(-1);
            current.SetTransactionIndex(-1);
        }
        if (item.level == B::LevelTransfer) {
            current.SetPacketIndex(-1);
            current.SetTransactionIndex(-1);
            current.SetSplitIndex(-1);
        }
    }
    // Has to be read before the loop, as it decides below whether the cursor must be placed for
    // the first time.
    const bool wasEmpty = target.list->GetCount() == 0;
    result.waitPopup = ShowsWaitPopup(n);
    int command = item.command;
    for (int i = 0; i < n; ++i) {
        // AddItem leaves the builder's point on the item it just made. Setting it back each time
        // makes every repeat start from the same place.
        setInsertPoint(*target.builder, current);
        // An insert with no position turns into an add. The change lasts for the remaining repeats
        // and also selects the index -1 for the history step below.
        if (command == B::CommandInsert && IsUnset(current))
            command = B::CommandAdd;
        target.builder->AddItem(command, item.level, item.type);
    }
    // New splits and transactions show as the pane's expand bits say.
    const bool splitsOpen = (target.expandFlags & kSplitExpandBit) != 0;
    const bool transactionsOpen = (target.expandFlags & kTransactionExpandBit) != 0;
    // The loop covers the whole list, so splits and transactions that were there before take the
    // same open or closed state as the new ones.
    for (int t = 0; t < target.list->GetCount(); ++t) {
        CUSBTransfer* transfer = target.list->GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            CUSBSplit* split = transfer->GetSplitAt(s);
            split->SetExpanded(splitsOpen ? TRUE : FALSE);
            for (int x = 0; x < split->GetTransactionCount(); ++x)
                split->GetTransactionAt(x)->SetExpanded(transactionsOpen ? TRUE : FALSE);
        }
    }
    // One step stands for all n items. Index -1 marks items put at the end, otherwise it is the
    // transfer the insertion was made at.
    const int index = command == B::CommandAdd ? -1 : current.GetTransferIndex();
    target.history->Execute(CExrEditHistory::ActionAdd, index, n, nullptr, current);
    finishTiming(*target.builder);
    result.done = true;
    // The cursor is filled in only when an empty program received its first item. In other cases
    // the caller's cursor stands.
    if (wasEmpty && target.list->GetCount() > 0) {
        result.becameNonEmpty = true;
        result.cursor = FirstItemPosition(*target.list);
    }
    return result;
}

// --- delete ---------------------------------------------------------------------------------

CTracePosition PlaceCursorAfterDelete(const CTransferList& list, CTracePosition position,
                                      const std::vector<int>& selection, bool afterSelection)
{
    // The list passed in has already lost its transfers, while position and selection still hold
    // the old indices. The selection must be sorted and free of duplicates, since its last element
    // is taken as the greatest.
    const int count = list.GetCount();
    const int row = position.GetTransferIndex();
    if (!selected(selection, row)) {
        // A surviving transfer moves up by the number of deleted ones ahead of it. With rows 1 and
        // 3 deleted, a cursor on row 5 lands on row 3.
        const int before =
            static_cast<int>(std::count_if(selection.begin(), selection.end(), [&](int s) { return s < row; }));
        position.SetTransferIndex(std::clamp(row - before, 0, std::max(count - 1, 0)));
        if (count == 0)
            position.Reset();
        return position;
    }
    // The cursor's own transfer is gone. Without afterSelection the position stays unset, which is
    // how a mark on a deleted transfer disappears.
    position.Reset();
    if (!afterSelection || selection.empty())
        return position;
    // Finds the new index of the transfer that followed the last deleted one. Deleting 2, 3 and 4
    // gives 4 - 3 + 1 = 2, where the old transfer 5 now stands. If nothing followed, the clamp
    // picks the last transfer left.
    const int index = std::clamp(selection.back() - static_cast<int>(selection.size()) + 1, 0, std::max(count - 1, 0));
    const CUSBTransfer* transfer = list.GetAt(index);
    if (!transfer) {
        position.Reset();
        return position;
    }
    // Transfer and split are always named here. The transaction and packet indices follow only
    // where the level above is a wrapper, so that the cursor reaches the item shown in the row.
    position.SetTransferIndex(index);
    position.SetSplitIndex(0);
    const CUSBSplit* split = transfer->GetSplitAt(0);
    if (split && split->GetType() == kSplitWrapper) {
        position.SetTransactionIndex(0);
        const CUSBTransaction* transaction = split->GetTransactionAt(0);
        if (transaction && transaction->GetType() == kTransactionWrapper)
            position.SetPacketIndex(0);
    }
    return position;
}

SDeleteResult DeleteSelection(SEditTarget& target, SDeleteState& state)
{
    SDeleteResult result;
    // The incoming cursor, mark and position are copied first, so a return without a deletion
    // gives them back unchanged.
    result.xCursor = state.xCursor;
    result.marked = state.marked;
    result.current = state.current;
    if (!target.list || !target.builder || !target.history)
        return result;
    // The current item wins over the cursor, which serves only when there is no current item.
    CTracePosition current = state.current;
    if (IsUnset(current))
        current = state.xCursor;
    if (IsUnset(current))
        return result;
    current.SetLevelMask(15);
    // The copy must be taken before the builder touches the transfer. It is used only when part of
    // the transfer is removed and the step is a modification.
    std::unique_ptr<CUSBTransfer> snapshot = copyOf(target.list->GetAt(current.GetTransferIndex()));
    // Sorting and removing duplicates is what makes the index arithmetic below correct, and
    // PlaceCursorAfterDelete relies on the same order.
    std::sort(state.selection.begin(), state.selection.end());
    state.selection.erase(std::unique(state.selection.begin(), state.selection.end()), state.selection.end());

    if (!state.selection.empty()) {
        const int count = static_cast<int>(state.selection.size());
        for (int i = 0; i < count; ++i) {
            // Each deletion moves the later transfers up by one, so the i-th old index is lowered
            // by i. A selection of 2, 5 and 6 is deleted at 2, 4 and 4.
            const int index = state.selection[static_cast<size_t>(i)] - i;
            if (!target.list->GetAt(index))
                continue;
            target.builder->SetInsertPosition(index, -1, -1, -1, -1);
            // Recorded while the transfer still stands at this index. Each deleted transfer gets
            // its own step, and each step carries the size of the whole selection.
            target.history->Execute(CExrEditHistory::ActionDelete, index, count, nullptr, current);
            target.builder->AddItem(B::CommandDelete, -1, -1);
            ++result.steps;
        }
    } else {
        const int t = current.GetTransferIndex();
        // A refusal by the builder returns before any step is recorded or anything is re-timed.
        if (!target.builder->IsCommandEnabled(t, current.GetSplitIndex(), current.GetTransactionIndex(),
                                              current.GetPacketIndex(), B::CommandDelete))
            return result;
        CUSBTransfer* transfer = target.list->GetAt(t);
        if (!transfer)
            return result;
        // Whether the transfer goes as a whole: a wrapper, a position at
        // transfer level, or an item whose removal empties the transfer (or
        // that the builder takes as the transfer, as in a closed one). A
        // probe on a copy tells, so that the step recorded matches what the
        // deletion does.
        bool wholeTransfer = transfer->GetType() == kTransferWrapper ||
                             (current.GetSplitIndex() < 0 && current.GetTransactionIndex() < 0);
        if (!wholeTransfer) {
            CTransferList scratch;
            scratch.AddNew()->Assign(*transfer);
            // The open or closed state is set on the copy because the builder may take an item in
            // a closed transfer as the whole transfer. With another state the probe could answer
            // differently from the real deletion.
            scratch.GetAt(0)->SetExpanded(transfer->IsExpanded(), TRUE);
            CExrProgramBuilder probe;
            probe.SetTransferList(&scratch);
            probe.SetProgram(target.builder->GetProgram());
            probe.SetEmulationFlag(target.builder->GetEmulationFlag());
            // The transfer is the only one in the scratch list, so its index is 0 there. The
            // deeper indices are those of the real position.
            probe.SetInsertPosition(0, current.GetSplitIndex(), current.GetTransactionIndex(), current.GetPacketIndex(),
                                    -1);
            probe.AddItem(B::CommandDelete, -1, -1);
            wholeTransfer = scratch.GetCount() == 0;
        }
        setInsertPoint(*target.builder, current);
        // release() hands the copy over to the history for a modification. When the whole transfer
        // goes, no copy is passed and the unique_ptr frees it at the end.
        if (wholeTransfer)
            target.history->Execute(CExrEditHistory::ActionDelete, t, 1, nullptr, current);
        else
            target.history->Execute(CExrEditHistory::ActionModify, t, 1, snapshot.release(), current);
        target.builder->AddItem(B::CommandDelete, -1, -1);
        ++result.steps;
        // The deleted item's row is placed as a deleted row below, unless
        // its transfer is still there.
        if (wholeTransfer)
            state.selection.push_back(t);
    }
    result.deleted = result.steps > 0;
    finishTiming(*target.builder);

    // Runs after the deletion and the timing pass, on the list as it now is. If only part of a
    // transfer was deleted the selection is empty, so the index arithmetic leaves the cursor where
    // it was.
    if (!IsUnset(state.xCursor)) {
        result.xCursor = PlaceCursorAfterDelete(*target.list, state.xCursor, state.selection, true);
        // An item inside a remaining transfer may be gone: keep the cursor on
        // what still exists.
        if (!CanDeleteAt(*target.list, result.xCursor) && target.list->GetAt(result.xCursor.GetTransferIndex()))
            result.xCursor = ProgramPosition(result.xCursor.GetTransferIndex());
        // The current item follows the cursor only if the cursor names something that can be
        // deleted. Otherwise the caller gets its old current item back.
        result.deleteEnabled = CanDeleteAt(*target.list, result.xCursor);
        if (result.deleteEnabled)
            result.current = result.xCursor;
    }
    if (!IsUnset(state.marked))
        result.marked = PlaceCursorAfterDelete(*target.list, state.marked, state.selection, false);
    // The selection holds indices from before the deletion, which no longer fit the list.
    state.selection.clear();
    // With no transfers or no cursor there is no place to insert at, so the editor is told to go
    // over to adding.
    result.switchToAdd = target.list->GetCount() == 0 || IsUnset(result.xCursor);
    return result;
}

// --- data stages ----------------------------------------------------------------------------

bool CanInsertDataStage(const CTransferList& list, const CTracePosition& p)
{
    // A data stage is inserted at a whole stage, so a position that names a packet is refused.
    if (IsUnset(p) || p.GetPacketIndex() != -1)
        return false;
    const CUSBTransfer* transfer = list.GetAt(p.GetTransferIndex());
    if (!transfer)
        return false;
    const int type = transfer->GetType();
    // Stage 0 of a control transfer is its setup stage, and the index must be at least 1 to keep
    // it first. Types 5 to 10 have no setup stage and accept 0.
    if (type == CUSBTransfer::TypeControl)
        return p.GetSplitIndex() >= 1 && p.GetTransactionIndex() >= 0;
    if (type >= 5 && type <= 10)
        return p.GetSplitIndex() >= 0 && p.GetTransactionIndex() >= 0;
    // From type 11 on the stages are split transactions, so the position must stop at the split.
    // The types below need a transaction index as well.
    if (type == 11)
        return p.GetSplitIndex() >= 1 && p.GetTransactionIndex() == -1;
    if (type >= 12 && type <= 17)
        return p.GetSplitIndex() >= 0 && p.GetTransactionIndex() == -1;
    return false;
}

bool DataStageNamesSplits(const CTransferList& list, const CTracePosition& p)
{
    const CUSBTransfer* transfer = list.GetAt(p.GetTransferIndex());
    return transfer && transfer->GetType() >= 11 && transfer->GetType() <= 17;
}

BOOL InsertDataStage(SEditTarget& target, const CTracePosition& position, int repeat)
{
    if (!target.list || !target.builder || !target.history)
        return FALSE;
    const int t = position.GetTransferIndex();
    CUSBTransfer* transfer = target.list->GetAt(t);
    if (!transfer)
        return FALSE;
    // Taken once before the loop, so that a single undo step covers all repeats.
    std::unique_ptr<CUSBTransfer> snapshot = copyOf(transfer);
    // New stages are created from a type code alone. The transfer's address and endpoint are kept
    // here and written over all its stages after each insertion.
    const int address = transfer->GetDeviceAddress();
    const int endpoint = transfer->GetEndpoint();
    const int at = std::max(position.GetSplitIndex(), 0);
    const int n = std::clamp(repeat, 1, kMaxRepeat);
    constexpr int kIn = 0;
    constexpr int kOut = 1;
    constexpr int kSplitCtrlIn = 7;
    constexpr int kSplitCtrlOut = 8;
    for (int i = 0; i < n; ++i) {
        // Type, stage count and direction are read again on each pass. The first insertion takes a
        // control transfer from two stages to three, and the next pass then goes the other way.
        const int type = transfer->GetType();
        const int stages = transfer->GetSplitCount();
        const int setupIn = transfer->GetSetupDirection() == 1 ? 1 : 0;
        const int index = std::min(at, stages);
        if (type == CUSBTransfer::TypeControl) {
            // Two stages are setup and status with no data between them. A status stage runs
            // against the data direction, so one that points the same way is replaced. A setup for
            // IN data becomes SETUP, IN, OUT.
            if (stages == 2) {
                if (setupIn == transfer->GetSplitAt(1)->GetDirection()) {
                    transfer->RemoveSplitAt(1);
                    transfer->AddSplit(newPlainSplit(setupIn ? kOut : kIn));
                }
                transfer->InsertSplit(std::min(at, transfer->GetSplitCount()), newPlainSplit(setupIn ? kIn : kOut));
            } else if (stages > 2) {
                // With data already present, the new stage takes the type of stage 1, the first
                // data stage. The status stage at the end cannot serve as the pattern, since it
                // runs the other way.
                transfer->InsertSplit(index, newPlainSplit(firstTransactionType(transfer->GetSplitAt(1))));
            }
        } else if (type >= 5 && type <= 10) {
            if (stages > 0)
                transfer->InsertSplit(index, newPlainSplit(firstTransactionType(transfer->GetSplitAt(0))));
        } else if (type == 11) {
            if (stages == 2) {
                // The same turn of the status stage as for a plain control transfer, with split
                // types in place of transaction types. The data stage goes to index 1, between
                // setup and status.
                if (setupIn == transfer->GetSplitAt(1)->GetDirection()) {
                    transfer->RemoveSplitAt(1);
                    transfer->AppendNewSplit(setupIn ? kSplitCtrlOut : kSplitCtrlIn, TRUE);
                }
                transfer->InsertNewSplit(1, setupIn ? kSplitCtrlIn : kSplitCtrlOut);
            } else if (stages > 2) {
                transfer->InsertNewSplit(index, transfer->GetSplitAt(1)->GetType());
            }
        } else if (type >= 12 && type <= 17) {
            if (stages > 0)
                transfer->InsertNewSplit(index, transfer->GetSplitAt(0)->GetType());
        }
        // Address and endpoint have to be in place before the refresh, because the CRC5 of each
        // token is computed from them.
        transfer->SetDeviceAddress(address);
        transfer->SetEndpoint(endpoint);
        target.builder->RefreshTransfer(transfer);
        finishTiming(*target.builder);
        // The transfer is looked up again by index after the pass over the whole list, and the
        // loop does not go on with the old pointer.
        transfer = target.list->GetAt(t);
        if (!transfer)
            return FALSE;
        transfer->SetExpanded(TRUE);
    }
    target.history->Execute(CExrEditHistory::ActionModify, t, 1, snapshot.release(), position);
    // Comes last because an added stage shifts the DATA0/DATA1 alternation of the stages after it.
    target.builder->UpdateDataToggles(-1);
    return TRUE;
}

// --- data toggles ---------------------------------------------------------------------------

BOOL CheckDataToggles(CTransferList& list, CTracePosition& wrong)
{
    // The guard keeps the list's toggle scope on for the check and restores it on both returns.
    CScopeGuard scope(list);
    CTracePosition found = ProgramPosition(-1);
    if (list.CheckDataToggles(&found, -1))
        return TRUE;
    // Written only when a wrong toggle was found. On TRUE the caller's position stays as it was.
    wrong = found;
    wrong.SetPage(0);
    wrong.SetLevelMask(15);
    return FALSE;
}

BOOL CorrectDataToggles(CTransferList& list, int mode)
{
    // The guard outlives the return expression, so the scope is still on while the list corrects
    // its toggles.
    CScopeGuard scope(list);
    return list.UpdateDataToggles(-1, mode) == 0 ? TRUE : FALSE;
}

// --- undo and redo --------------------------------------------------------------------------

SCursorAfterUndo CursorAfterUndoRedo(const CTransferList& list, CTracePosition cursor)
{
    SCursorAfterUndo result;
    cursor.SetLevelMask(15);
    const int count = list.GetCount();
    if (count == 0) {
        cursor.Reset();
        result.cursor = cursor;
        result.switchToAdd = true;
        return result;
    }
    // Only the transfer index is pulled into the list: a cursor on transfer 7 of a list cut to 5
    // moves to 4. The deeper indices stay, and CanDeleteAt finds out whether they still name
    // something.
    if (cursor.GetTransferIndex() < 0)
        cursor.SetTransferIndex(0);
    if (cursor.GetTransferIndex() >= count)
        cursor.SetTransferIndex(count - 1);
    result.cursor = cursor;
    result.deleteEnabled = CanDeleteAt(list, cursor);
    return result;
}

// --- rows and record numbers ----------------------------------------------------------------

int PacketNumberFromPosition(const CTransferList& list, const CTracePosition& position)
{
    // Counts the packets ahead of the position, from 0. Negative indices count as 0, so a position
    // that names a transfer gives the number of its first packet. If transfer 0 holds 3 packets,
    // (1, 0, 0, 2) gives 3 + 2 = 5.
    const int ti = std::max(position.GetTransferIndex(), 0);
    const int si = std::max(position.GetSplitIndex(), 0);
    const int xi = std::max(position.GetTransactionIndex(), 0);
    int number = 0;
    for (int t = 0; t < ti && t < list.GetCount(); ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s)
            number += transfer->GetSplitAt(s)->GetPacketCount();
    }
    if (const CUSBTransfer* transfer = list.GetAt(ti)) {
        for (int s = 0; s < si && s < transfer->GetSplitCount(); ++s)
            number += transfer->GetSplitAt(s)->GetPacketCount();
        if (const CUSBSplit* split = transfer->GetSplitAt(si))
            for (int x = 0; x < xi && x < split->GetTransactionCount(); ++x)
                number += split->GetTransactionAt(x)->GetPacketCount();
    }
    return number + std::max(position.GetPacketIndex(), 0);
}

// The way back from PacketNumberFromPosition. It answers only for level mask 15 and gives an unset
// position for other levels.
CTracePosition PositionFromPacketNumber(const CTransferList& list, int n, int level)
{
    CTracePosition result = ProgramPosition(-1);
    if (level != 15)
        return result;
    int number = 0;
    for (int t = 0; t < list.GetCount(); ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                const int packets = split->GetTransactionAt(x)->GetPacketCount();
                // With transactions of 3 and 2 packets, n = 4 passes the first (4 is not below 3)
                // and stops in the second at packet 4 - 3 = 1. A transaction without packets is
                // passed over.
                if (n < number + packets)
                    return ProgramPosition(t, s, x, n - number);
                number += packets;
            }
        }
    }
    // A number beyond the last packet gives a transfer index one past the end. IsUnset does not
    // catch this, so callers need to compare it with the list's count.
    result.SetTransferIndex(list.GetCount());
    return result;
}

int TotalRowCount(CTransferList& list, const CDisplaySettings* settings)
{
    int total = 0;
    for (int t = 0; t < list.GetCount(); ++t)
        total += list.GetAt(t)->GetRowCount(settings, nullptr);
    return total;
}

// Finds the transfer whose rows contain the given row, and the row's place within it. With
// transfers of 1, 4 and 2 rows, row 3 is transfer 1 at offset 2. A row outside the list gives -1
// and offset 0.
int RowToTransfer(CTransferList& list, const CDisplaySettings* settings, int row, int& offset)
{
    offset = 0;
    if (row < 0)
        return -1;
    int total = 0;
    for (int t = 0; t < list.GetCount(); ++t) {
        const int rows = list.GetAt(t)->GetRowCount(settings, nullptr);
        if (total + rows > row) {
            offset = row - total;
            return t;
        }
        total += rows;
    }
    return -1;
}

int VisibleRowCount(int clientHeight, int rowHeight)
{
    // Each row takes 5 units more than its height. That also keeps the step above zero for the
    // division below.
    const int step = std::max(rowHeight, 0) + 5;
    if (clientHeight <= 0)
        return 0;
    // Rounds up, so a partly visible row counts. With a step of 20, a height of 100 gives 5 rows
    // and 101 gives 6.
    return (clientHeight + step - 1) / step;
}

int ClampScrollPosition(int position, int total, int page)
{
    if (total < page)
        return 0;
    // The limit lies one past total - page, which leaves one row's room below the last row at the
    // end. With 50 rows and a page of 10 the greatest position is 41.
    if (position > total - page + 1)
        position = total - page + 1;
    return std::max(position, 0);
}

// Each move is held only at the end it moves towards. The thumb position comes back as given,
// without a check against the limits.
int ScrollTo(int code, int position, int minimum, int maximum, int page, int track)
{
    switch (code) {
    case kLineUp:
        return std::max(position - 1, minimum);
    case kLineDown:
        return std::min(position + 1, maximum);
    case kPageUp:
        return std::max(position - page, minimum);
    case kPageDown:
        return std::min(position + page, maximum);
    case kTop:
        return minimum;
    case kBottom:
        return maximum;
    case kThumb:
        return track;
    default:
        return position;
    }
}

// --- the add-item popups --------------------------------------------------------------------

namespace {

struct SRawEntry
{
    int code;
    const char* label;
};
// Has to differ from every item code, and 0 is already a real one.
constexpr int kSeparator = -1000;

// The tables are built on the first call and handed out by reference. Their order matters as well
// as their codes, because PreparePopup shortens some menus by keeping the first few entries.
const std::vector<SRawEntry>& rawEntries(int button)
{
    static const std::vector<SRawEntry> packets = {{5, "SOF"}, {12, "Preamble"}, {16, "User Defined"}};
    static const std::vector<SRawEntry> events = {{2, "BUS IDLE"},   {4, "RESUME"}, {6, "BUS RESET"},
                                                  {12, "KEEP ALIVE"}, {29, "HNP"},   {14, "CONNECT"},
                                                  {11, "DISCONNECT"}};
    // The first five entries are the plain transactions and the sixth is PING, which exists only
    // at high speed. The limits of 5 and 6 in PreparePopup depend on this order.
    static const std::vector<SRawEntry> transactions = {
        {0, "BULK IN"},
        {1, "BULK OUT"},
        {2, "ISO IN"},
        {3, "ISO OUT"},
        {4, "SETUP"},
        {5, "PING"},
        {kSeparator, ""},
        {24, "START SPLIT CTRL IN"},
        {26, "START SPLIT CTRL OUT"},
        {6, "START SPLIT BULK IN"},
        {7, "START SPLIT BULK OUT"},
        {8, "START SPLIT ISO IN"},
        {9, "START SPLIT ISO OUT"},
        {10, "START SPLIT INT IN"},
        {11, "START SPLIT INT OUT"},
        {12, "START SPLIT SETUP"},
        {kSeparator, ""},
        {25, "COMPLETE SPLIT CTRL IN"},
        {27, "COMPLETE SPLIT CTRL OUT"},
        {13, "COMPLETE SPLIT BULK IN"},
        {14, "COMPLETE SPLIT BULK OUT"},
        {15, "COMPLETE SPLIT ISO IN"},
        {16, "COMPLETE SPLIT ISO OUT"},
        {17, "COMPLETE SPLIT INT IN"},
        {18, "COMPLETE SPLIT INT OUT"},
        {19, "COMPLETE SPLIT SETUP"},
        {kSeparator, ""},
        {21, "BULK IN PREAMBLE"},
        {22, "BULK OUT PREAMBLE"},
        {23, "SETUP PREAMBLE"},
    };
    static const std::vector<SRawEntry> splits = {
        {7, "SPLIT CTRL IN"}, {8, "SPLIT CTRL OUT"}, {0, "SPLIT BULK IN"}, {1, "SPLIT BULK OUT"}, {2, "SPLIT ISO IN"},
        {3, "SPLIT ISO OUT"}, {4, "SPLIT INT IN"},   {5, "SPLIT INT OUT"}, {6, "SPLIT SETUP"}};
    // The seven transfers without splits come first, and PreparePopup cuts the menu after them
    // where splits do not apply.
    static const std::vector<SRawEntry> transfers = {
        {0, "CONTROL"},         {7, "BULK IN"},        {8, "BULK OUT"},        {9, "INT IN"},
        {10, "INT OUT"},        {5, "ISO IN"},         {6, "ISO OUT"},         {kSeparator, ""},
        {11, "SPLIT CONTROL"},  {14, "SPLIT BULK IN"}, {15, "SPLIT BULK OUT"}, {16, "SPLIT INT IN"},
        {17, "SPLIT INT OUT"},  {12, "SPLIT ISO IN"},  {13, "SPLIT ISO OUT"}};
    static const std::vector<SRawEntry> none;
    switch (button) {
    case kPacketPopup:
        return packets;
    case kEventPopup:
        return events;
    case kTransactionPopup:
        return transactions;
    case kSplitPopup:
        return splits;
    case kTransferPopup:
        return transfers;
    default:
        return none;
    }
}

int levelOf(int button)
{
    switch (button) {
    case kPacketPopup:
        return B::LevelPacket;
    case kEventPopup:
        return B::LevelEvent;
    case kTransactionPopup:
        return B::LevelTransaction;
    case kSplitPopup:
        return B::LevelSplit;
    case kTransferPopup:
        return B::LevelTransfer;
    default:
        // Level 0 is also how the filters below recognise a separator, so no real popup may use
        // it.
        return 0;
    }
}

// Keeps the first `keep` entries that are not separators (and the
// separators between them), then drops separators left at the end.
void keepFirst(std::vector<SPopupEntry>& entries, int keep)
{
    std::vector<SPopupEntry> kept;
    int items = 0;
    for (SPopupEntry& e : entries) {
        // A separator counts towards nothing and stays only while items are still wanted. With
        // keep = 6, the one right after the sixth item is dropped.
        if (e.level == 0) {
            if (items < keep)
                kept.push_back(std::move(e));
            continue;
        }
        if (items++ < keep)
            kept.push_back(std::move(e));
    }
    entries = std::move(kept);
}

// No separator first, last or twice in a row.
void tidySeparators(std::vector<SPopupEntry>& entries)
{
    std::vector<SPopupEntry> tidy;
    for (SPopupEntry& e : entries) {
        // Filtering removes items but leaves separators standing, so they can end up first or side
        // by side. This test drops both kinds.
        if (e.level == 0 && (tidy.empty() || tidy.back().level == 0))
            continue;
        tidy.push_back(std::move(e));
    }
    while (!tidy.empty() && tidy.back().level == 0)
        tidy.pop_back();
    entries = std::move(tidy);
}

} // namespace

std::vector<SPopupEntry> PopupEntries(int button, bool insert)
{
    std::vector<SPopupEntry> entries;
    const int level = levelOf(button);
    for (const SRawEntry& raw : rawEntries(button)) {
        SPopupEntry e;
        // A separator stays as default constructed. The filters know it by its level, so the
        // default level must remain 0.
        if (raw.code != kSeparator) {
            e.level = level;
            e.code = raw.code;
            e.label = raw.label;
        }
        entries.push_back(std::move(e));
    }
    (void)insert;
    return entries;
}

CTracePosition PopupTestPosition(const CTracePosition& xCursor, bool programEmpty, bool insert)
{
    CTracePosition p = programEmpty ? ProgramPosition(-1) : xCursor;
    p.SetLevelMask(15);
    // An add is always tested at the end of the program, wherever the cursor is. An insert is
    // tested at the cursor's transfer and split.
    if (!insert) {
        p = ProgramPosition(-1);
    } else {
        p.SetTransactionIndex(-1);
        p.SetPacketIndex(-1);
    }
    return p;
}

std::vector<SPopupEntry> PreparePopup(int button, const SPopupState& state, CExrProgramBuilder* builder,
                                      const CTracePosition& xCursor, bool programEmpty)
{
    std::vector<SPopupEntry> entries = PopupEntries(button, state.insert);
    const CTracePosition p = PopupTestPosition(xCursor, programEmpty, state.insert);
    const int t = p.GetTransferIndex();
    const int s = p.GetSplitIndex();
    const int x = p.GetTransactionIndex();
    const int k = p.GetPacketIndex();
    const bool high = state.speed == 0;
    // Without a builder everything is accepted. Events and transfers are not put to the builder
    // either; their menus are cut by the popup state alone.
    auto accepted = [&](const SPopupEntry& e) {
        if (!builder)
            return true;
        switch (button) {
        case kPacketPopup:
            return builder->CanAddPacket(t, s, x, k, e.code) != FALSE;
        case kTransactionPopup:
            return builder->CanAddTransaction(t, s, x, k, e.code) != FALSE;
        case kSplitPopup:
            return builder->CanAddSplit(t, s, x, k, e.code) != FALSE;
        default:
            return true;
        }
    };
    auto removeIf = [&](auto predicate) {
        entries.erase(std::remove_if(entries.begin(), entries.end(), predicate), entries.end());
    };
    switch (button) {
    case kPacketPopup:
        removeIf([&](const SPopupEntry& e) { return e.level != 0 && !accepted(e); });
        // USB gives PRE and ERR the same PID, 1100b or 12. The label therefore depends on the
        // speed: ERR belongs to high-speed splits, PRE goes ahead of low-speed traffic on a
        // full-speed bus.
        for (SPopupEntry& e : entries)
            if (e.code == 12)
                e.label = high ? "ERROR" : "PREAMBLE";
        if (state.emulationProgram && !high && !state.insert)
            removeIf([](const SPopupEntry& e) { return e.code == 12; });
        break;
    case kEventPopup:
        // HNP appears only in device-emulation programs. Connect and disconnect need a host
        // program on a board without fixed speed, and keep-alive a host program below high speed.
        removeIf([&](const SPopupEntry& e) {
            switch (e.code) {
            case 29:
                return !state.emulationProgram;
            case 14:
            case 11:
                return state.emulationProgram || state.fixedSpeedBoard;
            case 12:
                return high || state.emulationProgram;
            default:
                return false;
            }
        });
        break;
    case kTransactionPopup:
        // This kind of editor gets the plain transactions only, with PING at high speed, and the
        // builder is not asked.
        if (state.editorKind == 1) {
            keepFirst(entries, high ? 6 : 5);
            break;
        }
        removeIf([&](const SPopupEntry& e) {
            if (e.level == 0)
                return false;
            // Code 16 is the complete split of an isochronous OUT. USB has no such transaction, as
            // isochronous OUT splits consist of start splits only.
            if (high && e.code == 16)
                return true;
            return !accepted(e);
        });
        if (state.emulationProgram)
            keepFirst(entries, high ? 6 : 5);
        break;
    case kSplitPopup:
        removeIf([&](const SPopupEntry& e) { return e.level != 0 && !accepted(e); });
        break;
    case kTransferPopup:
        // Split transfers are offered only in a high-speed host program, and not in editor kind 1.
        if (!high || state.editorKind == 1 || state.emulationProgram)
            keepFirst(entries, 7);
        break;
    default:
        break;
    }
    // Has to follow the filters, since they are what leaves separators without items between them.
    tidySeparators(entries);
    // The questions put to the builder store their arguments as its insertion point. Setting the
    // point again leaves all its indices at the tested position, ready for the chosen command.
    if (builder && button != kTransferPopup)
        builder->SetInsertPosition(t, s, x, k, -1);
    return entries;
}

} // namespace exreditor
