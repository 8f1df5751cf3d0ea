#include "app/controls/ChildFrame.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

// --- CChildFrame --------------------------------------------------------------------------

CChildFrame::CChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title,
                         const wxPoint& pos, const wxSize& size, long style)
{
    Create(document, view, parent, wxID_ANY, title, pos, size, style);
    // Bound after the document frame's own close handling, so it runs first.
    Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnCloseWindow, this);
}

CChildFrame::~CChildFrame() = default;

bool CChildFrame::IsCloseRefused() const
{
    auto* guard = dynamic_cast<const IViewCloseGuard*>(GetView());
    return guard && guard->IsCloseRefused();
}

void CChildFrame::OnCloseWindow(wxCloseEvent& event)
{
    // A trace window whose search runs stays open, and nothing is shown.
    if (IsCloseRefused() && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

// --- CDevEmChildFrame ------------------------------------------------------------------------

CDevEmChildFrame::CDevEmChildFrame(wxDocument* document, wxView* view, wxAuiMDIParentFrame* parent,
                                   const wxString& title)
{
    Create(document, view, parent, wxID_ANY, title);
    Bind(wxEVT_CLOSE_WINDOW, &CDevEmChildFrame::OnCloseWindow, this);
}

CDevEmChildFrame::~CDevEmChildFrame() = default;

bool CDevEmChildFrame::CloseForAnswer(wxDocument* document, int answer)
{
    if (!document || !document->IsModified())
        return true;
    switch (answer) {
    case IDYES:
        document->OnSaveDocument(document->GetFilename());
        return true;
    case IDNO:
        return true;
    default:
        return false;
    }
}

void CDevEmChildFrame::OnCloseWindow(wxCloseEvent& event)
{
    wxDocument* document = GetDocument();
    int answer = 0;
    if (document && document->IsModified())
        answer = platform::ShowMessageBox(kSaveDefaultQuestion, "Save", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (!CloseForAnswer(document, answer)) {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // The window goes without the framework's own save question.
    if (document)
        document->Modify(false);
    event.Skip();
}

// --- CZEMViewManager ---------------------------------------------------------------------------

void CZEMViewManager::AlignWindow(wxWindow* reference, wxWindow* moving, BYTE side)
{
    if (!reference || !moving)
        return;
    const wxRect r = reference->GetRect();
    const wxRect m = moving->GetRect();
    switch (side) {
    case 1:
        moving->Move(r.GetLeft(), m.GetTop());
        break;
    case 2:
        moving->Move(m.GetLeft(), r.GetTop());
        break;
    case 3:
        moving->Move(m.GetLeft(), r.GetBottom() + 1 - m.GetHeight());
        break;
    default:
        break;
    }
    moving->Refresh();
    moving->Show();
}
