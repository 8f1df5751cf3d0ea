// CAnalAdvPASettings: the settings of an advanced performance-analyzer
// project (.app): beside the base, which charts and report rows a run
// shows, the chart's scale, the easy exerciser's command list and the
// device scanner.
//
// Stream: the base stream, u32 format version, the six chart and report flags (expressions'
// chart and report, counters' chart and report, timers' chart and report),
// u32 scale mode, u16 manual scale value; from format version 2 on the
// command list and the scanner follow. A version-1 project is saved again
// as version 1, without them.
#pragma once

#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/AnalPrjSettings.h"

class CAnalAdvPASettings : public CAnalPrjSettings
{
public:
    static constexpr DWORD kFormatVersion = 2;

    // Chart scale modes.
    enum : DWORD
    {
        scaleRelative = 0,
        scaleLogarithmic = 1,
        scaleAutoAbsolute = 2,
        scaleManualAbsolute = 3
    };

    // The base's defaults, then run options 1, 100 samples, a sequencer of
    // one state, the counters' chart on and everything else off.
    explicit CAnalAdvPASettings(const SProjectEnvironment& environment = {});
    ~CAnalAdvPASettings() override;

    // The own stream (see the file's comment); archive errors pass on.
    void Serialize(CArchive& ar) override;
    // The six flags, the scale mode and value and the command list, then
    // the base. The scanner and the format version stay.
    CAnalPrjSettings& operator=(const CAnalPrjSettings& other) override;
    CAnalAdvPASettings& operator=(const CAnalAdvPASettings& other)
    {
        operator=(static_cast<const CAnalPrjSettings&>(other));
        return *this;
    }

    BOOL IsCountsChartOn() const { return m_bCountsChart; }
    BOOL IsTimesChartOn() const { return m_bTimesChart; }
    BOOL IsCountsReportOn() const { return m_bCountsReport; }
    BOOL IsTimesReportOn() const { return m_bTimesReport; }
    // The expressions' flag is set and at least one expression is enabled
    // and passes the run-time check.
    BOOL IsExprChartOn() const;
    BOOL IsExprReportOn() const;
    // How many expressions are enabled and pass the run-time check.
    int GetActiveExpressionCount() const;

    DWORD GetFormatVersion() const { return m_dwFormatVersion; }

    WORD m_nManualScale = 0;
    DWORD m_bTimesChart = 0;
    DWORD m_bTimesReport = 0;
    DWORD m_bExprChart = 0;
    DWORD m_bExprReport = 0;
    DWORD m_bCountsChart = 1;
    DWORD m_bCountsReport = 0;
    DWORD m_nScaleMode = scaleRelative;
    CExrCommandList m_ExrCommandList;
    CUSBDevScanner m_DevScanner;

private:
    DWORD m_dwFormatVersion = kFormatVersion;
};
