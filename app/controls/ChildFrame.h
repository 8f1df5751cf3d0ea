// The MDI child frames of the document templates: CChildFrame, the default
// child frame of most document kinds and the base of the trace window's
// frame, and CDevEmChildFrame, the frame of device-emulation documents,
// which offers to keep the edited settings as the new default when it
// closes. And CZEMViewManager, whose one operation places a window beside
// another inside a dialog.
//
// A child frame is a tab (or tile) of the main frame's AUI MDI client.
#pragma once

#include <wx/defs.h>  // before the AUI header, which tests the build options

#include "platform/Types.h"

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

// The document child frame of an AUI MDI parent. It is made in two steps
// (construction, then Create in the derived constructor's body) so that
// its own realize step below is in force when the window is made.
class CMdiChildFrame : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>
{
public:
#ifdef __WXGTK__
    // An AUI child frame is a child widget of its parent's notebook, not a
    // GTK window: it skips the top-level window's realize step, which would
    // treat its widget as one.
    void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
#endif
};

// A view whose window must stay open for now says so (a trace view whose
// search runs); the child frame asks its active view.
class IViewCloseGuard
{
public:
    virtual bool IsCloseRefused() const = 0;

protected:
    ~IViewCloseGuard() = default;
};

class CChildFrame : public CMdiChildFrame
{
public:
    CChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);
    ~CChildFrame() override;

    // Whether a close request is refused: while the active view refuses
    // it (IViewCloseGuard; a trace view whose search runs). A refused request leaves the window
    // open and shows nothing.
    bool IsCloseRefused() const;

protected:
    void OnCloseWindow(wxCloseEvent& event);
};

class CDevEmChildFrame : public CMdiChildFrame
{
public:
    // The question asked when a modified document's window closes.
    static constexpr const char* kSaveDefaultQuestion =
        "Do you wish to save current setting as default?\nIf you wish to save the original project, select the "
        "Export button.";

    CDevEmChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title);
    ~CDevEmChildFrame() override;

    // What the close does for an answer of the question (IDYES, IDNO,
    // IDCANCEL) or without one (unmodified, 0): true when the window goes;
    // a Yes saves the document to its own path first.
    static bool CloseForAnswer(wxDocument* document, int answer);

protected:
    void OnCloseWindow(wxCloseEvent& event);
};

// Places one window beside another: side 1 left edges aligned, 2 top edges
// aligned, 3 bottom edges aligned; the moved window keeps its size and is
// shown in every case.
class CZEMViewManager
{
public:
    void AlignWindow(wxWindow* reference, wxWindow* moving, BYTE side);
};
