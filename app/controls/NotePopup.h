// The note pop-up: a small sticky-note window in which the user reads and
// edits a free-text note. It has no title bar: a dark caption strip to drag
// it by, a close box, a size grip, a multi-line edit field and, at its foot,
// the time of the note's last change.
//
// The caller gives it the note and time-stamp strings, which it updates in
// place when the text was changed. Closing it (close box, Alt+F4, the window
// manager) takes over a changed text; Escape closes it without taking over
// anything.
#pragma once

#include "platform/CString.h"

#include <ctime>
#include <wx/dialog.h>

class CNumericEdit;
class wxDocument;

namespace notepopup {

// The time-stamp text of a time: full month name, day, four-digit year,
// hours, minutes and seconds ("%B %d %Y, %H:%M:%S", in English).
CString FormatStamp(std::time_t when);

// Takes over the edited text: when it differs from the note, the note
// becomes it and the time stamp becomes now. True when the note changed.
bool TakeOver(const CString& edited, CString& note, CString& stamp, const CString& now);

// What a click at a client point does: drag the window by its caption,
// close it, or nothing.
enum class EClick
{
    None,
    Drag,
    Close
};
EClick ClassifyClick(int x, int y, int clientRight);

} // namespace notepopup

class CNotePopupDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 593;
    static constexpr int kEditId = 1000;

    explicit CNotePopupDlg(wxWindow* parent);

    // The note and its time stamp; both must be given before the dialog
    // opens.
    void SetNote(CString* note, CString* stamp);
    // The document marked modified when the note changes (may be null).
    void SetDocument(wxDocument* document) { m_pDocument = document; }

    int ShowModal() override;

    CNumericEdit& GetEdit() { return *m_edit; }
    // The time stamp shown at the foot.
    CString GetShownStamp() const;

    // What a left press at a client point does (the caption drag, the
    // close box).
    void PressAt(const wxPoint& point);
    // Escape: closes without taking over the text.
    void Cancel();

private:
    void OnInitDialog();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void Layout2();
    // Takes over a changed text and ends the dialog.
    void Finish(bool commit);

    CNumericEdit* m_edit = nullptr;
    wxDocument* m_pDocument = nullptr;
    CString* m_pNote = nullptr;
    CString* m_pStamp = nullptr;
    bool m_dragging = false;
    wxPoint m_dragOffset;
    bool m_finished = false;
};
