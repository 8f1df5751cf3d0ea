// What a capture run with the timing analyzer leaves on screen: the timing
// window on the run's timing file, and the D+ line it draws. Shared by the
// easy, advanced and custom projects' run tests.
#pragma once

#include "app/analysis/ui/TAView.h"
#include "platform/Types.h"
#include "support/WxTestSupport.h"

#include <filesystem>
#include <wx/docview.h>

namespace timingrun {

// The timing window on a file, once it is on screen (nullptr when none
// came within the wait).
inline CTAView* TimingViewOf(wxDocManager& docs, const std::filesystem::path& path)
{
    CTAView* view = nullptr;
    testsupport::PumpUntil([&] {
        view = nullptr;
        for (wxDocument* doc : docs.GetDocumentsVector())
            if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                view = dynamic_cast<CTAView*>(doc->GetFirstView());
        return view && view->GetDiagram() && view->GetDiagram()->IsShownOnScreen() &&
               view->GetVisibleColumns() > 0;
    });
    return view;
}

// Pixels of the D+ colour (dPlus) across the diagram, read from the screen.
inline size_t DPlusPixels(CTAView* view, COLORREF dPlus)
{
    view->GetDiagram()->Refresh();
    view->GetDiagram()->Update();
    testsupport::PumpFor(200);
    const wxImage image = testsupport::CaptureScreen(view->GetDiagram()->GetScreenRect());
    size_t n = 0;
    for (int y = 81; y < image.GetHeight() - 18; ++y)
        for (int x = 190; x < image.GetWidth() - 18; ++x)
            n += image.GetRed(x, y) == GetRValue(dPlus) && image.GetGreen(x, y) == GetGValue(dPlus) &&
                 image.GetBlue(x, y) == GetBValue(dPlus);
    return n;
}

} // namespace timingrun
