#include "app/projects/AnalPrjSettings.h"

#include "app/shell/OstrelvaApp.h"

CAnalPrjSettings::CAnalPrjSettings()
{
    // Without an application object the settings' own defaults hold: speed
    // 1 on a board type (3) that is not a fixed-speed board.
    int speed = 1;
    BOOL fixedSpeed = FALSE;
    if (COstrelvaApp* app = COstrelvaApp::Get()) {
        speed = app->GetSettings().GetAnalyzerSpeed();
        fixedSpeed = app->GetSettings().IsFixedSpeedBoard();
    }
    m_nAnalyzerSpeed = static_cast<BYTE>(speed);
    if (!fixedSpeed)
        m_nAnalyzerSpeed = 3;
}

CAnalPrjSettings::~CAnalPrjSettings() = default;
