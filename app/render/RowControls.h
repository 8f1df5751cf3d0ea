// What a trace row borrows from the window that shows it: the shared edit
// control, the shared drop-down list, the tool tip, the window itself and
// the listener told when an edit ends. The viewer and the program editors
// implement them over their toolkit controls; tests script them, so that
// the rows' layout, tips and edits run without a display.
#pragma once

#include "app/model/ProtocolErrorTexts.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <vector>

class CExrClassReqCodes;

// The shared edit control typed into over a cell's value area.
class CRowEditControl
{
public:
    virtual ~CRowEditControl() = default;
    // Prepares the control for a data format (codes 0 to 7) and, when the
    // limit is 0 or more, a text limit. Edit mode 0 uses the numeric entry
    // set-up, edit mode 1 the radix entry set-up.
    virtual void Initialize(int editMode, int format, int textLimit) = 0;
    virtual void SetText(const CString& text) = 0;
    // The typed text; the radix entry gives it in the asked format.
    virtual CString GetText(int format) const = 0;
    // Made writable, moved over a rectangle and repainted.
    virtual void Place(const CRect& rect) = 0;
    // Shown with all its text selected, scrolled into view and focused.
    virtual void ShowAndFocus() = 0;
    virtual void Hide() = 0;
    virtual void SetUpperCase(BOOL on) = 0;
};

// The shared drop-down list of values (PIDs, data blocks).
class CRowValueList
{
public:
    virtual ~CRowValueList() = default;
    virtual void Clear() = 0;
    virtual void Add(const CString& text, int data) = 0;
    // Selects the item carrying the value; none when no item carries it.
    virtual void SelectData(int data) = 0;
    // The value of the selected item, -1 when none is selected.
    virtual int GetSelectedData() const = 0;
    virtual CString GetSelectedText() const = 0;
    // The text of the edit box (typed text).
    virtual CString GetEditText() const = 0;
    virtual void SetEditText(const CString& text) = 0;
    // Placed over a rectangle, editable (an edit box) or a plain list.
    virtual void Place(const CRect& rect, BOOL editable) = 0;
    virtual void Drop() = 0;
    virtual void HideList() = 0;
};

// The shared tool tip: shows a text at a point of its parent after a delay.
class CRowToolTip
{
public:
    virtual ~CRowToolTip() = default;
    virtual void ShowTipAt(int x, int y, const CString& text) = 0;
};

// The window that shows the rows (view window and owner window).
class CRowWindow
{
public:
    virtual ~CRowWindow() = default;
    virtual CRect GetClientRect() const = 0;
    virtual void Invalidate() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // Messages the rows post to their view: the trigger-pattern cell
    // clicked, a duration edited.
    enum Message
    {
        ShowTriggerTransactions = 1190,
        DurationEdited = 1192
    };
    virtual void Post(Message message) = 0;
    // The rows below must be laid out again (a payload opened or closed).
    virtual void RelayoutRows() = 0;

    // What a row asks of its window; a window that offers none of it keeps
    // these answers.
    // Row notifications: an item expanded or collapsed (NoteExpanded) or
    // its decoding rows shown or hidden (NoteDecodingRows), with the new
    // state.
    enum Note
    {
        NoteExpanded = 1,
        NoteDecodingRows = 2
    };
    virtual void OnRowNote(Note, int /*state*/) {}
    // The "Bookmark Comment" dialog: the comment is edited in place; TRUE
    // on OK.
    virtual BOOL AskBookmarkComment(CString&) { return FALSE; }
    // The "Protocol Errors" list of an item's errors: their indices within
    // the codes of the item's level.
    virtual void ShowProtocolErrors(ErrorLevel, const std::vector<WORD>& /*indices*/) {}
    // A message box with OK.
    virtual void ShowMessage(const CString&) {}
    // The "User Defined Packet Dialog" over a user-defined packet's bits
    // ('0', '1', 'X'); the bits are edited in place, TRUE on OK. (The
    // packet-pattern editor asks it.)
    virtual BOOL AskUserDefinedPattern(CString& /*bits*/) { return FALSE; }
    // A hexadecimal value up to 255 asked with a caption and a prompt; the
    // value is edited in place, TRUE on OK. (The program editors ask it.)
    virtual BOOL AskRequestValue(const CString& /*caption*/, const CString& /*prompt*/, int& /*value*/)
    {
        return FALSE;
    }
    // The "Select Class Dialog": the chosen class id (-1 none) and whether
    // the class definitions were edited; TRUE on OK. (The program editors
    // ask it.)
    virtual BOOL AskClassId(int& /*classId*/, BOOL& /*classesChanged*/) { return FALSE; }
    // The user-defined class of an id, by which class requests are named;
    // nullptr when the window knows none.
    virtual const CExrClassReqCodes* FindClassCodes(WORD /*classId*/) { return nullptr; }
};

// Told when an in-place edit ended or an item changed through its row.
class CRowEditListener
{
public:
    virtual ~CRowEditListener() = default;
    virtual void OnRowEdited(BOOL changed) = 0;
    // A trace document marks its rows changed here.
    virtual void SetRowChanged() {}
    // Whether payloads were truncated when the trace was built (a trace
    // document's payload-truncation flag).
    virtual BOOL IsPayloadTruncation() const { return FALSE; }
};
