/*
 * Extends the common project record with three words of its own, which follow it without a version
 * test, so their order and number are fixed by the format.
 */
#include "app/projects/AnalAdvCapSettings.h"

#include "platform/Archive.h"

CAnalAdvCapSettings::CAnalAdvCapSettings(const SProjectEnvironment& environment) : CAnalPrjSettings(environment)
{
    m_dwOptions = optCapture;
    m_dwSampleCount = 1000;
}

CAnalAdvCapSettings::~CAnalAdvCapSettings() = default;

void CAnalAdvCapSettings::Serialize(CArchive& ar)
{
    CAnalPrjSettings::Serialize(ar);
    if (ar.IsStoring())
        ar << m_dwAdvancedWord << m_bAutoRun << m_nAutoRunCount;
    else
        ar >> m_dwAdvancedWord >> m_bAutoRun >> m_nAutoRunCount;
}
