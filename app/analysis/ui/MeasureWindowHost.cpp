/*
 * Finds the curve frame afresh at each call, caching nothing.
 */
#include "app/analysis/ui/MeasureWindowHost.h"

#include <wx/app.h>

namespace measurewindowhost {

ICurveFrame* CurveFrame()
{
    // A null top window also casts to nullptr.
    return wxTheApp ? dynamic_cast<ICurveFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

} // namespace measurewindowhost
