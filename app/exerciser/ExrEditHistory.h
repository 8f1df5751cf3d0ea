// CExrEditHistory: the undo and redo history of an exerciser program editor.
// Each edit of the program's transfer list (add, delete, modify) is kept as
// a step holding copies of the transfers concerned; an undo reverts the
// newest step, a redo repeats the step undone last. At most 200 steps can be
// undone: the oldest goes when a further one comes.
//
// The history owns the steps and their copies; the list it works on belongs
// to the editor and is given with Attach.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <vector>

class CTransferList;
class CUSBTransfer;

class CExrEditHistory : public CObject
{
public:
    // Actions of Execute.
    enum Action
    {
        ActionAdd = 0,
        ActionDelete = 1,
        ActionModify = 2,
        ActionUndo = 3,
        ActionRedo = 4
    };
    // The stacks Clear empties.
    enum Stack
    {
        UndoStack = 0,
        RedoStack = 1
    };
    static constexpr int kMaxUndoSteps = 200;

    CExrEditHistory();
    ~CExrEditHistory() override;
    CExrEditHistory(const CExrEditHistory&) = delete;
    CExrEditHistory& operator=(const CExrEditHistory&) = delete;

    // The program the steps apply to, and what runs after every undo and
    // redo (the editor's windows refresh); either may be empty.
    void Attach(CTransferList* target, std::function<void()> refresh = {});

    // The one entry for edits and for undo and redo. Edits: index is the
    // first transfer's index (-1: the last count transfers of the list);
    // count the transfers added, or deleted by the same user action, or 1
    // for a modify, whose transfer is the copy taken before the edit (the
    // history owns it from the call on, also when no step is kept). Undo and
    // redo ignore the other arguments. 0 when an undo or redo finds nothing
    // to do, else 1.
    DWORD Execute(int action, int index, int count, CUSBTransfer* transfer, CTracePosition position);

    // Empties one stack; the cursor is reset.
    void Clear(Stack stack);

    BOOL CanUndo() const { return m_bCanUndo; }
    BOOL CanRedo() const { return m_bCanRedo; }
    // Where the editor puts its cursor after an undo or redo.
    const CTracePosition& GetCursor() const { return m_cursor; }
    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }

    // One kept edit.
    struct SStep
    {
        BYTE action = 0;
        int index = 0;
        // Copies: every added transfer, the one deleted transfer, or the
        // transfer as it was before a modify.
        std::vector<std::unique_ptr<CUSBTransfer>> transfers;
        int count = 0;
        CTracePosition position;
    };
    // The newest kept step (nullptr when none can be undone).
    const SStep* GetNewestStep() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }
    // The step a redo would repeat (nullptr when none).
    const SStep* GetNextRedoStep() const { return m_redo.empty() ? nullptr : m_redo.back().get(); }

private:
    void record(int action, int index, int count, std::unique_ptr<CUSBTransfer> transfer,
                const CTracePosition& position);
    DWORD undo();
    DWORD redo();
    // Exchanges the contents of the target's transfer at the step's index
    // and the step's copy (a modify undone or redone).
    void swapModified(SStep& step);
    std::unique_ptr<CUSBTransfer> copyOfTarget(int index) const;
    void updateFlags();

    std::vector<std::unique_ptr<SStep>> m_undo;
    std::vector<std::unique_ptr<SStep>> m_redo;
    // One code per recorded edit and per undo; a redo removes the last.
    std::vector<int> m_log;
    CTransferList* m_pTarget = nullptr;
    BOOL m_bCanUndo = FALSE;
    BOOL m_bCanRedo = FALSE;
    CTracePosition m_cursor;
    std::function<void()> m_refresh;
};
