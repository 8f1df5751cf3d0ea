// Opening a written file in the desktop's default viewer through the
// toolkit: the file's path goes to the launcher as one argument, never
// through a shell line.
#include "fileinfo/HdrHeaderFileInfo.h"

#include <wx/app.h>
#include <wx/strconv.h>
#include <wx/utils.h>

namespace garnice {
namespace {

bool launchWithToolkit(const CString& path)
{
    // Without a GUI application there is no desktop to show the file on.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI())
        return false;
    return wxLaunchDefaultApplication(wxString(path.c_str(), *wxConvFileName));
}

DocumentLauncher& launcher()
{
    static DocumentLauncher current = &launchWithToolkit;
    return current;
}

} // namespace

DocumentLauncher SetDocumentLauncher(DocumentLauncher next)
{
    DocumentLauncher previous = launcher();
    launcher() = next ? std::move(next) : DocumentLauncher(&launchWithToolkit);
    return previous;
}

bool LaunchDocument(const CString& path)
{
    return launcher()(path);
}

} // namespace garnice
