#include "app/shell/OstrelvaApp.h"

COstrelvaApp::COstrelvaApp() : CWinApp("Ostrelva")
{
}

COstrelvaApp::~COstrelvaApp() = default;

COstrelvaApp* COstrelvaApp::Get()
{
    return dynamic_cast<COstrelvaApp*>(AfxGetApp());
}

BOOL COstrelvaApp::InitInstance()
{
    // The analyzer hardware object reaches the board through the interface.
    m_hardware.SetInterface(&m_interface);
    m_settings.LoadDisplaySettings();
    return TRUE;
}

int COstrelvaApp::ExitInstance()
{
    m_settings.SaveDisplaySettings();
    return CWinApp::ExitInstance();
}
