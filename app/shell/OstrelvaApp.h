// The application object of the main program: what the program keeps for
// its whole run. It holds no window, so the logic that reads it runs in
// tests without a display; the wx application (GuiApp.h) creates and drives
// it in the program.
#pragma once

#include "app/shell/USBSetting.h"
#include "platform/App.h"

class COstrelvaApp : public CWinApp
{
public:
    COstrelvaApp();
    ~COstrelvaApp() override;

    // The running program's application object, or nullptr (in tests that
    // make none, or while another CWinApp is current).
    static COstrelvaApp* Get();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The settings and folders object.
    CUSBSetting& GetSettings() { return m_settings; }

    // Set when the program was started as an automation server.
    BOOL m_bAutomationStart = FALSE;
    // Nonzero while the program must not open message boxes.
    BOOL m_bQuiet = FALSE;
    // Set to 1 when a file signature header fails to load while quiet; the
    // caller reports the failure in its own way. Never cleared.
    BOOL m_bHeaderFailure = FALSE;
    // Cleared by long storage operations.
    BOOL m_bIdle = FALSE;

private:
    CUSBSetting m_settings;
};
