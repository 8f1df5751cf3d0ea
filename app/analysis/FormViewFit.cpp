#include "app/analysis/FormViewFit.h"

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

void FormViewRestoreAndFit(wxScrolledWindow* form)
{
    if (!form)
        return;
    wxWindow* top = wxGetTopLevelParent(form);
    auto* frame = wxDynamicCast(form->GetParent(), wxFrame);
    if (frame && (frame->IsIconized() || frame->IsMaximized()))
        frame->Restore();
    if (wxSizer* sizer = form->GetSizer()) {
        const wxSize need = sizer->GetMinSize();
        form->SetVirtualSize(need);
        form->SetScrollRate(10, 10);
        form->FitInside();
        // A frame of its own (not a tab of the main window) takes the form's
        // size.
        if (frame && frame == top)
            frame->SetClientSize(need);
    }
    form->Layout();
}
