// The Ostrelva program.
#include "app/automation/ServiceFile.h"
#include "app/shell/FileTypeRegistration.h"
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "platform/Paths.h"
#include "platform/StartOptions.h"
#include "platform/wx/AssertReport.h"

#include <cstdio>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(COstrelvaWxApp);

int main(int argc, char** argv)
{
    // Started by a test: a failed toolkit assertion ends the program with
    // its report instead of a box nobody answers.
    platform::wx::InstallAssertExitFromEnvironment();
    // Registration runs without a display and ends the program.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (COstrelvaApp::IsRegistrationRequest(arguments)) {
        const ostrelva::SRegistration result = ostrelva::RegisterFileTypes(
            platform::InstalledDataDir(), platform::PathFolder(platform::UserDataDir()), platform::ExecutablePath());
        std::fprintf(result.ok ? stdout : stderr, "%s\n", result.message.c_str());
        bool ok = result.ok;
        // The server's registration also lets the session bus start the
        // program for the automation objects.
        if (automation::IsServerRegistration(arguments)) {
            std::string message;
            const bool written = automation::WriteServiceFile(platform::PathFolder(platform::UserDataDir()),
                                                              platform::ExecutablePath(), message);
            std::fprintf(written ? stdout : stderr, "%s\n", message.c_str());
            ok = ok && written;
        }
        return ok ? 0 : 1;
    }
    // Help and version, and a start without a display, are answered before
    // the toolkit (which needs a display) starts.
    std::string answer;
    if (platform::AnswerWithoutDisplay(arguments, "ostrelva", CUSBSetting::kVersionText, OstrelvaStartOptions(),
                                       answer)) {
        std::fputs(answer.c_str(), stdout);
        return 0;
    }
    if (!platform::DisplayNamed()) {
        std::fputs("ostrelva: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. The program, also when "
                   "started with --automation, needs one: start it in your desktop session or under "
                   "xvfb-run; for a start by the session bus, run `dbus-update-activation-environment "
                   "DISPLAY` in your desktop session.\n",
                   stderr);
        return 1;
    }
    return wxEntry(argc, argv);
}
