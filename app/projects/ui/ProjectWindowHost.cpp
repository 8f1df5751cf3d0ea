/*
 * Finds the program's side of the project windows through run-time casts; nothing is cached, so
 * callers test each result for nullptr before use.
 */
#include "app/projects/ui/ProjectWindowHost.h"

#include "platform/App.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/frame.h>

namespace projectwindowhost {

IProjectWindowHost* Get()
{
    return dynamic_cast<IProjectWindowHost*>(AfxGetApp());
}

IProjectFrame* Frame()
{
    return wxTheApp ? dynamic_cast<IProjectFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

wxFrame* FrameWindow()
{
    return dynamic_cast<wxFrame*>(Frame());
}

IProjectDocuments* FrameDocuments()
{
    // A null frame casts to nullptr as well, so the test below covers both cases.
    auto* frame = dynamic_cast<wxDocParentFrameAnyBase*>(Frame());
    return frame ? dynamic_cast<IProjectDocuments*>(frame->GetDocumentManager()) : nullptr;
}

IProjectDocuments* Documents()
{
    return dynamic_cast<IProjectDocuments*>(wxDocManager::GetDocumentManager());
}

} // namespace projectwindowhost
