/*
 * Keeps the display choices of a performance project, streams them behind the base settings, and
 * decides whether expression output has anything to show. The format version read from a file
 * stays in the object and governs later saves, so loading and storing follow the same layout.
 * Expression state is worked out from the base's expression list at each call rather than cached.
 */
#include "app/projects/capture/AnalAdvPASettings.h"

#include "platform/Archive.h"

CAnalAdvPASettings::CAnalAdvPASettings(const SProjectEnvironment& environment)
    : CAnalPrjSettings(environment), m_ExrCommandList(static_cast<BYTE>(environment.analyzerSpeed))
{
    m_dwOptions = optPerformance;
    m_dwSampleCount = 100;
    // Clearing first guarantees exactly one state, whatever the base constructor left in the
    // sequencer.
    m_sequencer.RemoveAllStates();
    m_sequencer.AddState();
}

CAnalAdvPASettings::~CAnalAdvPASettings() = default;

void CAnalAdvPASettings::Serialize(CArchive& ar)
{
    CAnalPrjSettings::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_dwFormatVersion << m_bExprChart << m_bExprReport << m_bCountsChart << m_bCountsReport << m_bTimesChart
           << m_bTimesReport << m_nScaleMode << m_nManualScale;
    } else {
        ar >> m_dwFormatVersion >> m_bExprChart >> m_bExprReport >> m_bCountsChart >> m_bCountsReport >>
            m_bTimesChart >> m_bTimesReport >> m_nScaleMode >> m_nManualScale;
    }
    // Tested after the version has been read, so one condition serves both directions.
    if (m_dwFormatVersion >= 2) {
        m_ExrCommandList.Serialize(ar);
        m_DevScanner.Serialize(ar);
    }
}

CAnalPrjSettings& CAnalAdvPASettings::operator=(const CAnalPrjSettings& other)
{
    if (this == &other)
        return *this;
    // A source of another settings type lacks these fields, so only its base part is copied and
    // the fields here keep their values.
    if (const auto* source = dynamic_cast<const CAnalAdvPASettings*>(&other)) {
        m_bTimesChart = source->m_bTimesChart;
        m_bTimesReport = source->m_bTimesReport;
        m_bExprChart = source->m_bExprChart;
        m_bExprReport = source->m_bExprReport;
        m_bCountsChart = source->m_bCountsChart;
        m_bCountsReport = source->m_bCountsReport;
        m_nScaleMode = source->m_nScaleMode;
        m_nManualScale = source->m_nManualScale;
        m_ExrCommandList = source->m_ExrCommandList;
    }
    return CAnalPrjSettings::operator=(other);
}

int CAnalAdvPASettings::GetActiveExpressionCount() const
{
    int active = 0;
    for (int i = 0; i < m_expressions.GetExpressionCount(); ++i) {
        // The check runs only on enabled expressions. With three expressions, one disabled and one
        // failing the check, the result is 1.
        if (m_expressions.IsExpressionEnabled(i) &&
            m_expressions.CheckExpression(m_expressions.GetExpressionText(i)) > 0)
            ++active;
    }
    return active;
}

BOOL CAnalAdvPASettings::IsExprChartOn() const
{
    return m_bExprChart && GetActiveExpressionCount() > 0;
}

BOOL CAnalAdvPASettings::IsExprReportOn() const
{
    return m_bExprReport && GetActiveExpressionCount() > 0;
}
