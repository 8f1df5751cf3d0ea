#include "app/capture/StorageMode.h"

#include "app/shell/OstrelvaApp.h"

BOOL IsStorageSilent()
{
    const COstrelvaApp* app = COstrelvaApp::Get();
    return app && app->m_bAutomationStart ? TRUE : FALSE;
}
