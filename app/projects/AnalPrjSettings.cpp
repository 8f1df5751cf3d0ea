#include "app/projects/AnalPrjSettings.h"

CAnalPrjSettings::CAnalPrjSettings(int programSpeed, BOOL fixedSpeedBoard)
{
    m_nAnalyzerSpeed = static_cast<BYTE>(programSpeed);
    if (!fixedSpeedBoard)
        m_nAnalyzerSpeed = 3;
}

CAnalPrjSettings::~CAnalPrjSettings() = default;
