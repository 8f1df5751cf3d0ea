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
    return TRUE;
}

int COstrelvaApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}
