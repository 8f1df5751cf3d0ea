// In-place editing in the row window: how an edit opened over a field of a
// row (the rows open the window's edit box or drop-down list themselves) is
// committed, cancelled and moved to the next or previous field with Tab and
// Shift+Tab, and how a committed change enters a program editor's edit
// history as one modify step.
//
// The row window answers what the editing reads and drives through
// IEditHost; tests answer it without a display.
#pragma once

#include "platform/Geometry.h"
#include "platform/Types.h"

#include <vector>

class CExrEditHistory;
class CTracePosition;
class CTraceRowRenderer;

namespace rowedit {

// Modes of a row's drop-down choice (CTraceRowRenderer::OnSelectCommand).
enum EComboChoice : int
{
    ChoiceChanged = 0,
    ChoiceCancelled = 1,
    ChoiceFinal = 2
};

class IEditHost
{
public:
    virtual ~IEditHost() = default;
    // 100 trace viewer (never edits), 101 program editor, ...
    virtual int GetViewerKind() const = 0;
    // The display settings' level mask (1, 3, 7 or 15).
    virtual DWORD GetLevelMask() const = 0;
    // The rows on screen, in array order.
    virtual std::vector<CTraceRowRenderer*> GetEditRows() = 0;

    // The edit box (client coordinates).
    virtual bool IsEditBoxVisible() const = 0;
    virtual bool IsEditBoxReadOnly() const = 0;
    virtual CRect GetEditBoxRect() const = 0;
    virtual void HideEditBox() = 0;
    // The drop-down list.
    virtual bool IsComboVisible() const = 0;
    virtual CRect GetComboRect() const = 0;
    // Closes the list and hides the control.
    virtual void HideCombo() = 0;
    // The row window takes the keyboard focus back.
    virtual void TakeFocus() = 0;

    virtual CTracePosition* GetXCursor() = 0;
    virtual void Redraw() = 0;
    // The pane rebuilds every row.
    virtual void FillRows() = 0;
    // The program editor's history; nullptr where edits are not recorded.
    virtual CExrEditHistory* GetEditHistory() = 0;
    // The pane's Undo and Redo buttons.
    virtual void EnableUndoRedo(BOOL undo, BOOL redo) = 0;
};

// The point one pixel inside an editor's top-left corner: the field it was
// opened over.
CPoint EditorPoint(const CRect& editor);

// Commits and closes the edit box; a read-only box is only hidden. TRUE when
// a change was recorded in the history.
BOOL EndTextEdit(IEditHost& host);
// Lets the row under a point write the edit box's text into its field, and
// records a change of the row's transfer as one modify step. TRUE when one
// was recorded.
BOOL CommitEditAtPoint(IEditHost& host, int x, int y);
// The row the drop-down list edits: the row holding the list's field, else
// the first row showing the X cursor's item; nullptr.
CTraceRowRenderer* FindComboRow(IEditHost& host);
// The list's final choice, then the list closes. A change of the row's
// transfer (some fields take the choice only now) is one modify step.
void EndComboEdit(IEditHost& host);
// The list's selection changed; a change of the row's transfer is one
// modify step, as a committed edit is.
void ApplyComboSelection(IEditHost& host);
// The list closed without a choice.
void CancelComboSelection(IEditHost& host);
// Commits whichever editor is open (the list first). The pane and its
// commands call it before rows change.
void EndEditing(IEditHost& host);
// Tab and Shift+Tab: commit the open field and open the next (previous)
// one, across rows; with no editor open, the first (last) field on screen.
// TRUE when a field was opened; never anything in the trace viewer.
BOOL NextField(IEditHost& host);
BOOL PreviousField(IEditHost& host);

} // namespace rowedit
