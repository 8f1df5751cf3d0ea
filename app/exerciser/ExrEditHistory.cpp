/*
 * Edits enter through Execute, which records a step or moves steps between the undo and redo
 * stacks and then recomputes the two availability flags. Undo and redo change the attached list by
 * index, using the copies held in the steps, so an index fits only when the list is back in the
 * state the step was recorded for. An add of several transfers is one step, while a delete of
 * several is one step per transfer, each carrying the count of the group. When a step is found,
 * undo and redo also set the cursor from it and run the refresh callback.
 */
#include "app/exerciser/ExrEditHistory.h"

#include "app/capture/TransferList.h"
#include "app/model/USBTransfer.h"

#include <algorithm>
#include <utility>

CExrEditHistory::CExrEditHistory()
{
    m_cursor.Reset();
}

CExrEditHistory::~CExrEditHistory() = default;

void CExrEditHistory::Attach(CTransferList* target, std::function<void()> refresh)
{
    m_pTarget = target;
    m_refresh = std::move(refresh);
}

void CExrEditHistory::Clear(Stack stack)
{
    // What is cleared can no longer be undone or redone.
    if (stack == UndoStack) {
        m_undo.clear();
        m_bCanUndo = FALSE;
    } else {
        m_redo.clear();
        m_bCanRedo = FALSE;
    }
    m_cursor.Reset();
}

DWORD CExrEditHistory::Execute(int action, int index, int count, CUSBTransfer* transfer, CTracePosition position)
{
    // The modify copy is the history's from here on, whatever happens to it.
    std::unique_ptr<CUSBTransfer> owned(action == ActionModify ? transfer : nullptr);
    // Edits report 1 whether or not a step was kept; the 0 comes from an undo or redo that finds
    // its stack empty.
    DWORD result = 1;
    switch (action) {
    case ActionAdd:
    case ActionDelete:
    case ActionModify:
        record(action, index, count, std::move(owned), position);
        break;
    case ActionUndo:
        result = undo();
        break;
    case ActionRedo:
        result = redo();
        break;
    default:
        break;
    }
    updateFlags();
    return result;
}

std::unique_ptr<CUSBTransfer> CExrEditHistory::copyOfTarget(int index) const
{
    const CUSBTransfer* source = m_pTarget ? m_pTarget->GetAt(index) : nullptr;
    if (!source)
        return nullptr;
    auto copy = std::make_unique<CUSBTransfer>();
    copy->Assign(*source);
    return copy;
}

// For an add or a delete the copies are read from the target here, so an add has to be recorded
// once its transfers are in the list, and a delete while its transfer is still there.
void CExrEditHistory::record(int action, int index, int count, std::unique_ptr<CUSBTransfer> transfer,
                             const CTracePosition& position)
{
    const int targetCount = m_pTarget ? m_pTarget->GetCount() : 0;
    if (static_cast<int>(m_undo.size()) >= kMaxUndoSteps && !m_undo.empty())
        m_undo.erase(m_undo.begin());
    m_log.push_back(action);

    auto step = std::make_unique<SStep>();
    step->action = static_cast<BYTE>(action);
    step->count = count;
    step->position = position;
    // With index -1 the step covers the end of the list: 10 transfers and a count of 3 give 9 + 1
    // - 3 = 7, so transfers 7 to 9.
    step->index = index == -1 ? std::max(targetCount - 1, 0) + 1 - count : index;
    if (count == 0)
        return;
    switch (action) {
    case ActionAdd:
        for (int i = 0; i < count; ++i) {
            if (step->position.GetTransferIndex() < 0)
                step->position.SetTransferIndex(targetCount - 1);
            if (auto copy = copyOfTarget(step->index + i))
                step->transfers.push_back(std::move(copy));
        }
        break;
    case ActionDelete:
        if (targetCount == 0)
            return;
        // One transfer is kept per step even when count is larger; count tells undo and redo how
        // many neighbouring steps to handle together.
        if (auto copy = copyOfTarget(step->index))
            step->transfers.push_back(std::move(copy));
        break;
    default:
        // A modify without its earlier state could not be undone.
        if (!transfer)
            return;
        step->transfers.push_back(std::move(transfer));
        break;
    }
    m_undo.push_back(std::move(step));
}

// Because contents are exchanged, one step serves both directions: after an undo it holds the
// edited state, after a redo the earlier one again.
void CExrEditHistory::swapModified(SStep& step)
{
    CUSBTransfer* current = m_pTarget ? m_pTarget->GetAt(step.index) : nullptr;
    if (!current || step.transfers.empty())
        return;
    CUSBTransfer kept;
    kept.Assign(*current);
    current->Assign(*step.transfers.front());
    step.transfers.front()->Assign(kept);
}

namespace {

// Inserts a copy of a kept transfer at index; appended when the list is
// empty.
void insertCopy(CTransferList* target, const CUSBTransfer* kept, int index)
{
    if (!target || !kept)
        return;
    // The list gets a new object and the step keeps its own copy, which a later undo or redo may
    // need again.
    auto* copy = new CUSBTransfer;
    copy->Assign(*kept);
    if (target->GetCount() == 0)
        target->Add(copy);
    else
        target->InsertAt(index, copy);
}

CTracePosition beforeStep(CTracePosition position)
{
    position.SetTransferIndex(position.GetTransferIndex() - 1);
    return position;
}

} // namespace

DWORD CExrEditHistory::undo()
{
    if (m_undo.empty())
        return 0;
    SStep& newest = *m_undo.back();
    switch (newest.action) {
    case ActionAdd: {
        m_cursor = newest.position;
        // Each removal is made at the same index because the following transfers move down: index
        // 7 with count 3 takes out the former 7, 8 and 9.
        for (int i = 0; i < newest.count && m_pTarget; ++i)
            m_pTarget->RemoveAt(newest.index);
        m_redo.push_back(std::move(m_undo.back()));
        m_undo.pop_back();
        break;
    }
    case ActionDelete: {
        m_cursor = beforeStep(newest.position);
        const int count = newest.count;
        // Steps come off newest first, so the deletions are reversed in the opposite order and
        // each stored index fits again. The empty check ends the loop when the stack holds fewer
        // steps than count.
        for (int i = 0; i < count && !m_undo.empty(); ++i) {
            std::unique_ptr<SStep> step = std::move(m_undo.back());
            m_undo.pop_back();
            insertCopy(m_pTarget, step->transfers.empty() ? nullptr : step->transfers.front().get(), step->index);
            m_redo.push_back(std::move(step));
        }
        break;
    }
    default:
        m_cursor = newest.position;
        if (m_pTarget && m_pTarget->GetCount() > 0) {
            swapModified(newest);
            m_redo.push_back(std::move(m_undo.back()));
            m_undo.pop_back();
        }
        break;
    }
    m_log.push_back(ActionUndo);
    if (m_refresh)
        m_refresh();
    return 1;
}

DWORD CExrEditHistory::redo()
{
    if (m_redo.empty())
        return 0;
    SStep& top = *m_redo.back();
    switch (top.action) {
    case ActionAdd: {
        m_cursor = top.position;
        // Inserting from the last copy to the first at one index keeps the order: A, B, C go in as
        // C, B, A and end up as A, B, C.
        for (int i = static_cast<int>(top.transfers.size()) - 1; i >= 0; --i)
            insertCopy(m_pTarget, top.transfers[static_cast<size_t>(i)].get(), top.index);
        m_undo.push_back(std::move(m_redo.back()));
        m_redo.pop_back();
        break;
    }
    case ActionDelete: {
        m_cursor = beforeStep(top.position);
        const int count = top.count;
        // The undo stacked this group in reverse, so the top is the deletion recorded first and
        // the removals run in their original order.
        for (int i = 0; i < count && !m_redo.empty(); ++i) {
            std::unique_ptr<SStep> step = std::move(m_redo.back());
            m_redo.pop_back();
            if (m_pTarget)
                m_pTarget->RemoveAt(step->index);
            m_undo.push_back(std::move(step));
        }
        break;
    }
    default:
        m_cursor = top.position;
        if (m_pTarget && m_pTarget->GetCount() > 0) {
            swapModified(top);
            m_undo.push_back(std::move(m_redo.back()));
            m_redo.pop_back();
        }
        break;
    }
    if (!m_log.empty())
        m_log.pop_back();
    if (m_refresh)
        m_refresh();
    return 1;
}

void CExrEditHistory::updateFlags()
{
    // Redo availability follows the log, not the redo stack. An undo adds its code and a redo
    // takes one off, so two undos in a row offer two redos, while a newly recorded edit puts its
    // own code on top and ends the offer.
    m_bCanRedo = !m_log.empty() && m_log.back() == ActionUndo ? TRUE : FALSE;
    m_bCanUndo = m_undo.empty() ? FALSE : TRUE;
}
