#include "app/viewer/RowInPlaceEdit.h"

#include "app/exerciser/ExrEditHistory.h"
#include "app/model/TracePosition.h"
#include "app/model/USBTransfer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/viewer/RowLayout.h"

namespace rowedit {

namespace {

constexpr int kTraceViewer = 100;

// Where a step of the row's transfer is recorded: the X cursor when it names
// the row's item (the usual case: the field was opened by a click on it),
// else the row's own item, so that a field reached with Tab from another
// row is never recorded against that other row.
CTracePosition stepPosition(IEditHost& host, const CTraceRowRenderer& row)
{
    const DWORD mask = host.GetLevelMask();
    if (const CTracePosition* x = host.GetXCursor()) {
        const viewer::SRowKey key = viewer::KeyOfPosition(*x, mask);
        if (key.index == row.GetRecordIndex() && key.page == row.GetPage())
            return *x;
    }
    CTracePosition position;
    position.Set(row.GetPage(), row.GetRecordIndex(), mask);
    return position;
}

// Records the transfer as it was before an edit of the row at position as
// one modify step of the program editor's history. TRUE when recorded.
BOOL recordModify(IEditHost& host, const CTracePosition& position, const CUSBTransfer& before)
{
    CExrEditHistory* history = host.GetEditHistory();
    if (!history)
        return FALSE;
    auto* step = new CUSBTransfer;
    step->Assign(before);
    history->Execute(CExrEditHistory::ActionModify, position.GetTransferIndex(), 1, step, position);
    host.EnableUndoRedo(history->CanUndo(), history->CanRedo());
    return TRUE;
}

bool holds(CTraceRowRenderer* row, const CPoint& p)
{
    return row && row->PtInRow(p.x, p.y);
}

// The walk of Tab and Shift+Tab from the field at p: the row holding it
// commits its field (when asked) and opens its next field; failing that,
// the rows after it open their first field. Backward the mirror image.
BOOL walkFrom(IEditHost& host, const CPoint& p, bool commit, bool forward)
{
    std::vector<CTraceRowRenderer*> rows = host.GetEditRows();
    const int n = static_cast<int>(rows.size());
    bool found = false;
    for (int k = 0; k < n; ++k) {
        CTraceRowRenderer* row = rows[static_cast<size_t>(forward ? k : n - 1 - k)];
        if (!row)
            continue;
        if (!found) {
            if (!holds(row, p))
                continue;
            found = true;
            if (commit)
                row->EndCellEdit(p.x, p.y);
            if (forward ? row->EditNextCell(p.x, p.y) : row->EditPreviousCell(p.x, p.y))
                return TRUE;
            continue;
        }
        if (forward ? row->EditFirstCell() : row->EditLastCell())
            return TRUE;
    }
    return FALSE;
}

BOOL moveField(IEditHost& host, bool forward)
{
    if (host.GetViewerKind() == kTraceViewer)
        return FALSE;
    if (host.IsEditBoxVisible())
        return walkFrom(host, EditorPoint(host.GetEditBoxRect()), true, forward);
    if (host.IsComboVisible()) {
        // The choice was applied when it was made; the list just closes.
        const CPoint p = EditorPoint(host.GetComboRect());
        host.HideCombo();
        host.TakeFocus();
        return walkFrom(host, p, false, forward);
    }
    std::vector<CTraceRowRenderer*> rows = host.GetEditRows();
    const int n = static_cast<int>(rows.size());
    for (int k = 0; k < n; ++k) {
        CTraceRowRenderer* row = rows[static_cast<size_t>(forward ? k : n - 1 - k)];
        if (row && (forward ? row->EditFirstCell() : row->EditLastCell()))
            return TRUE;
    }
    return FALSE;
}

} // namespace

CPoint EditorPoint(const CRect& editor)
{
    return CPoint(editor.left + 1, editor.top + 1);
}

BOOL EndTextEdit(IEditHost& host)
{
    if (!host.IsEditBoxVisible())
        return FALSE;
    if (host.IsEditBoxReadOnly()) {
        host.HideEditBox();
        return FALSE;
    }
    const CPoint p = EditorPoint(host.GetEditBoxRect());
    const BOOL recorded = CommitEditAtPoint(host, p.x, p.y);
    // A box no row took (its row scrolled away) does not stay over the rows.
    if (host.IsEditBoxVisible())
        host.HideEditBox();
    return recorded;
}

BOOL CommitEditAtPoint(IEditHost& host, int x, int y)
{
    CUSBTransfer before;
    for (CTraceRowRenderer* row : host.GetEditRows()) {
        if (!row || !row->PtInRow(x, y))
            continue;
        CUSBTransfer* transfer = row->GetTransfer();
        if (!transfer) {
            // Nothing to record, but the typed text still reaches the field.
            row->EndCellEdit(x, y);
            return FALSE;
        }
        before.Assign(*transfer);
        row->EndCellEdit(x, y);
        if (before == *transfer)
            continue;
        return recordModify(host, stepPosition(host, *row), before);
    }
    return FALSE;
}

CTraceRowRenderer* FindComboRow(IEditHost& host)
{
    std::vector<CTraceRowRenderer*> rows = host.GetEditRows();
    if (host.IsComboVisible()) {
        const CPoint p = EditorPoint(host.GetComboRect());
        for (CTraceRowRenderer* row : rows)
            if (holds(row, p))
                return row;
    }
    const CTracePosition* x = host.GetXCursor();
    if (!x)
        return nullptr;
    const int index = viewer::TopIndexOf(*x, host.GetLevelMask());
    for (CTraceRowRenderer* row : rows)
        if (row && row->GetRecordIndex() == index)
            return row;
    return nullptr;
}

void EndComboEdit(IEditHost& host)
{
    if (!host.IsComboVisible())
        return;
    CTraceRowRenderer* row = FindComboRow(host);
    if (!row) {
        host.HideCombo();
        return;
    }
    // A choice that changes the row's transfer (some fields take it when
    // the list closes) is one modify step, as a typed edit is.
    CUSBTransfer* transfer = host.GetEditHistory() ? row->GetTransfer() : nullptr;
    CUSBTransfer before;
    if (transfer)
        before.Assign(*transfer);
    const CTracePosition position = stepPosition(host, *row);
    row->OnSelectCommand(ChoiceFinal);
    host.HideCombo();
    row->OnComboClosed();
    if (row->IsModified()) {
        row->Reset();
        row->RebuildFromTransfer(row->GetTransfer());
    }
    if (transfer && !(before == *transfer))
        recordModify(host, position, before);
    host.Redraw();
}

void ApplyComboSelection(IEditHost& host)
{
    CTraceRowRenderer* row = FindComboRow(host);
    if (!row)
        return;
    CUSBTransfer* transfer = host.GetEditHistory() ? row->GetTransfer() : nullptr;
    CUSBTransfer before;
    if (transfer)
        before.Assign(*transfer);
    const CTracePosition position = stepPosition(host, *row);
    row->OnSelectCommand(ChoiceChanged);
    if (transfer && !(before == *transfer))
        recordModify(host, position, before);
    if (row->IsModified())
        host.FillRows();
    else
        host.Redraw();
}

void CancelComboSelection(IEditHost& host)
{
    CTraceRowRenderer* row = FindComboRow(host);
    if (!row)
        return;
    row->OnSelectCommand(ChoiceCancelled);
    host.Redraw();
}

void EndEditing(IEditHost& host)
{
    EndComboEdit(host);
    EndTextEdit(host);
}

BOOL NextField(IEditHost& host)
{
    return moveField(host, true);
}

BOOL PreviousField(IEditHost& host)
{
    return moveField(host, false);
}

} // namespace rowedit
