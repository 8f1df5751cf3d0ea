// The note dialog: a small resizable sticky note without a standard caption
// (a coloured drag strip, a close mark, one multi-line text field and a
// time stamp) that edits a note text belonging to a document and stamps it
// when the text changes. AfxDoNoteDlg (common/AfxFunctions.h) opens it.
//
//   pin   [======== drag strip ========]   x
//   +--------------------------------------+
//   | note text                            |
//   +--------------------------------------+
//   ----------------------------------------
//   March 05 2024, 14:03:59               //
#pragma once

#include "common/MorvenalEdit.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Time.h"

#include <wx/dialog.h>

class wxDocument;

namespace framlet {

// Icons of the note: the close mark (top right) and the mark at the top
// left.
constexpr UINT IDI_NOTE_CLOSE = 20001;
constexpr UINT IDI_NOTE_PIN = 20002;

// A note's time stamp, "%B %d %Y, %H:%M:%S" in local time with English month
// names ("March 05 2024, 14:03:59"), whatever the user's locale, as stored
// notes carry it.
CString FormatNoteTimeStamp(const CTime& time);

// What a left click at a client point of a note of that size does.
enum class NoteHit
{
    None,
    Move,   // the drag strip: moves the note
    Close,  // the close mark
    Size    // the size grip in the bottom right corner
};
NoteHit NoteHitTest(CPoint point, CSize client);

// What closing a note does with its text: edited is the text as shown (line
// ends "\n"); the note keeps its text with "\r\n" line ends, as stored
// notes have them. When edited differs from text, text becomes it and
// timeStamp becomes now; returns whether it did. Line ends alone are no
// change.
bool StoreNoteText(const CString& edited, CString& text, CString& timeStamp, const CString& now);

} // namespace framlet

class CNoteDlg : public wxDialog
{
public:
    // text and timeStamp must point to strings; document may be null.
    CNoteDlg(wxWindow* parent, CString* text, CString* timeStamp, wxDocument* document);
    ~CNoteDlg() override;

    // Stores the note (see framlet::StoreNoteText) before the dialog ends.
    void EndModal(int code) override;

    CMorvenalEdit* GetEdit() const { return m_edit; }

    static constexpr int IDD = 20000;
    static constexpr int IDC_NOTE_EDIT = 1001;

private:
    void LayOut();
    void StoreNote();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    CMorvenalEdit* m_edit = nullptr;
    CString* m_pText;
    CString* m_pTimeStamp;
    wxDocument* m_pDocument;
    bool m_stored = false;
};
