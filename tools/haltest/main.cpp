// The program brenlow: the test tool of the hardware access layer. Its one
// window is the connection dialog; the program ends when it closes.
#include "tools/haltest/ConnectionDlg.h"
#include "tools/haltest/Folders.h"

#include "platform/MessageBox.h"
#include "platform/StartOptions.h"
#include "platform/wx/AssertReport.h"
#include "platform/wx/Seams.h"

#include <wx/app.h>
#include <wx/image.h>

#include <cstdio>
#include <string>
#include <vector>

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

wxIMPLEMENT_APP_NO_MAIN(brenlow::CBrenlowApp);

int main(int argc, char** argv)
{
    // Help and version, and a start without a display, are answered before
    // the toolkit (which needs a display) starts.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string answer;
    if (platform::AnswerWithoutDisplay(arguments, "brenlow", brenlow::kVersion, {}, answer)) {
        std::fputs(answer.c_str(), stdout);
        return 0;
    }
    if (!platform::DisplayNamed()) {
        std::fputs("brenlow: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it in your desktop "
                   "session or under xvfb-run.\n",
                   stderr);
        return 1;
    }
    return wxEntry(argc, argv);
}
