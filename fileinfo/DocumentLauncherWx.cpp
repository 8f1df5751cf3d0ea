// Opening a written file in the desktop's default viewer (xdg-open): the
// file's path goes to it as one argument, never through a shell line, and
// a viewer that ends with an error is told to the user with the file's
// path, since the file was written all the same.
#include "fileinfo/HdrHeaderFileInfo.h"

#include "platform/wx/WatchedLaunch.h"

#include <wx/app.h>

namespace garnice {
namespace {

bool launchWithDesktop(const CString& path)
{
    // Without a GUI application there is no desktop to show the file on.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI())
        return false;
    return platform::wx::LaunchWatched({"xdg-open", path.str()});
}

DocumentLauncher& launcher()
{
    static DocumentLauncher current = &launchWithDesktop;
    return current;
}

} // namespace

DocumentLauncher SetDocumentLauncher(DocumentLauncher next)
{
    DocumentLauncher previous = launcher();
    launcher() = next ? std::move(next) : DocumentLauncher(&launchWithDesktop);
    return previous;
}

bool LaunchDocument(const CString& path)
{
    return launcher()(path);
}

} // namespace garnice
