/*
 * Finds the program's interfaces by dynamic casts, so an application or top window of another
 * class yields nullptr.
 */
#include "app/viewer/ViewerHost.h"

#include "platform/App.h"

#include <wx/app.h>
#include <wx/window.h>

namespace viewerhost {

IViewerHost* Get()
{
    return dynamic_cast<IViewerHost*>(AfxGetApp());
}

IViewerFrame* Frame()
{
    return wxTheApp ? dynamic_cast<IViewerFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

} // namespace viewerhost
