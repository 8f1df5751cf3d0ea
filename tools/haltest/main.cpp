// The program brenlow: the test tool of the hardware access layer. Its one
// window is the connection dialog; the program ends when it closes.
#include "tools/haltest/ConnectionDlg.h"
#include "tools/haltest/Folders.h"

#include "platform/MessageBox.h"
#include "platform/wx/AssertReport.h"
#include "platform/wx/Seams.h"

#include <wx/app.h>
#include <wx/image.h>

// In a named namespace: the toolkit's wxGetApp returns it, and a type of
// this file alone would leave that function unused.
namespace brenlow {

class CBrenlowApp : public wxApp
{
public:
    // Started by a test: a failed toolkit assertion ends the program with
    // its report instead of a box nobody answers.
    CBrenlowApp() { platform::wx::InstallAssertExitFromEnvironment(); }

    bool OnInit() override
    {
        SetAppName("brenlow");
        wxInitAllImageHandlers();
        platform::SetApplicationTitle("Brenlow");
        platform::wx::InstallSeams();
        return true;
    }

    int OnRun() override
    {
        {
            CConnectionDlg dialog(nullptr, InstalledFolders());
            dialog.ShowModal();
        }
        return 0;
    }

    int OnExit() override
    {
        platform::wx::RemoveSeams();
        return wxApp::OnExit();
    }
};

} // namespace brenlow

wxIMPLEMENT_APP(brenlow::CBrenlowApp);
