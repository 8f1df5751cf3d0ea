// The application object of the main program: what the program keeps for
// its whole run. It holds no window, so the logic that reads it runs in
// tests without a display; the wx application (GuiApp.h) creates and drives
// it in the program.
#pragma once

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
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

    // The board's chips and memory images, and the interface through which
    // they reach the board.
    CAnalyzerHardware& GetAnalyzerHardware() { return m_hardware; }
    CHwInterface& GetHwInterface() { return m_interface; }
    // The settings and folders object.
    CUSBSetting& GetSettings() { return m_settings; }
    // The data blocks of the running program (held by the settings object).
    CDataBlockList& GetDataBlocks() { return m_settings.GetDataBlocks(); }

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
    CAnalyzerHardware m_hardware;
    CHwInterface m_interface;
    CUSBSetting m_settings;
};
