#include "app/analysis/ui/MeterRun.h"

#include "app/analysis/ChartDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/hardware/HwHost.h"
#include "app/projects/RunEngine.h"

namespace {

const char* const kHardwareNotFound = "Hardware not found.";
const char* const kCheckConnections = "Check your connections and try again.";

// The operating current drawn by the device while host and device work,
// in mA; the x10 range multiplies every shown number by ten.
class COperatingCurrentRun : public CMeterRun
{
public:
    using CMeterRun::CMeterRun;

protected:
    void onClick() override { m_stats.maximum = 0; }

    bool startSequence() override
    {
        if (!loadHardwareMode())
            return false;
        m_host.ShowMessage(m_host.GetBoardType() < 2 ? "Attach the host and the device to 'Main Analyzer port, Ic, Iu'"
                                                     : "Attach the host and the device to 'Main Analyzer port'");
        m_host.FocusStart();
        return armChip([](CAnalyzerHardware& hw) -> bool { return hw.GetCurrentChip().StartOperatingCurrent(); },
                       [](CAnalyzerHardware& hw) -> bool { return hw.GetCurrentChip().IsOperatingReady(); },
                       "Cannot measure operating current.");
    }

    int convert() override
    {
        return meter::OperatingCurrentMilliamps(m_hardware.GetCurrentChip().GetOperatingCurrent(),
                                                m_host.GetBoardType());
    }

    CString valueText() const override { return meter::OperatingValueText(m_nValue, m_bX10); }

    void setLegends(CChartDoc& chart) const override
    {
        chart.SetLegend(0, meter::OperatingCurrentLegend(m_nValue, m_bX10));
        chart.SetLegend(1, meter::OperatingAverageLegend(m_stats.average, m_bX10));
        chart.SetLegend(2, meter::OperatingMaximumLegend(m_stats.maximum, m_bX10));
    }
};

// The bus voltage the host supplies: millivolts inside, volts shown.
class CVBusMeasureRun : public CMeterRun
{
public:
    using CMeterRun::CMeterRun;

protected:
    bool startSequence() override
    {
        m_engine.SetCaptureWarningCheck(FALSE);
        if (!loadHardwareMode())
            return false;
        m_host.ShowMessage("Attach the host to 'Main Analyzer port'");
        m_host.FocusStart();
        return armChip([](CAnalyzerHardware& hw) -> bool { return hw.GetCurrentChip().StartVBusMeasurement(); },
                       [](CAnalyzerHardware& hw) -> bool { return hw.GetCurrentChip().IsVBusReady(); },
                       "Cannot measure VBus.");
    }

    int convert() override
    {
        const meter::SVBus v = meter::VBusOf(m_hardware.GetCurrentChip().GetVBusValue());
        m_fVolts = v.volts;
        return v.millivolts;
    }

    CString valueText() const override { return meter::VBusValueText(m_fVolts); }

    void setLegends(CChartDoc& chart) const override
    {
        chart.SetLegend(0, meter::VBusCurrentLegend(m_fVolts));
        chart.SetLegend(1, meter::VBusAverageLegend(static_cast<int>(m_stats.average)));
        chart.SetLegend(2, meter::VBusMaximumLegend(m_stats.maximum));
    }
};

} // namespace

CMeterRun::CMeterRun(meter::EKind kind, CAnalyzerHardware& hardware, CRunEngine& engine, IHwClock& clock,
                     IMeterHost& host)
    : m_kind(kind), m_hardware(hardware), m_engine(engine), m_clock(clock), m_host(host),
      m_strValueText(meter::ConstantsOf(kind).labelTemplate)
{
}

std::unique_ptr<CMeterRun> CMeterRun::Make(meter::EKind kind, CAnalyzerHardware& hardware, CRunEngine& engine,
                                           IHwClock& clock, IMeterHost& host)
{
    if (kind == meter::EKind::VBus)
        return std::make_unique<CVBusMeasureRun>(kind, hardware, engine, clock, host);
    return std::make_unique<COperatingCurrentRun>(meter::EKind::OperatingCurrent, hardware, engine, clock, host);
}

bool CMeterRun::boardReachable()
{
    return m_hardware.IsSimulationMode() || m_hardware.IsHardwarePresent();
}

void CMeterRun::backToIdle(bool focus)
{
    m_host.SetStartCaption(kStartCaption);
    if (focus)
        m_host.FocusStart();
}

void CMeterRun::stop()
{
    m_host.SetStartCaption(kStartCaption);
    m_host.StopTimer();
    if (m_bMeasuring)
        m_host.EndBusy();
    m_bMeasuring = false;
}

void CMeterRun::StartStop()
{
    onClick();
    if (m_bMeasuring) {
        stop();
        return;
    }
    // Another long operation runs: nothing starts.
    if (m_host.GetBusyCount() != 0)
        return;
    m_host.SetStartCaption(kStopCaption);
    if (!boardReachable()) {
        m_host.HideStatusProgress();
        m_host.ShowMessage(kHardwareNotFound);
        backToIdle(true);
        return;
    }
    if (!startSequence())
        return;
    m_host.BeginBusy();
    m_bMeasuring = true;
    m_host.StartTimer(meter::kTickMs);
}

bool CMeterRun::loadHardwareMode()
{
    if (m_engine.LoadHardwareMode(m_host.GetAnalyzerSpeed(), TRUE))
        return true;
    backToIdle(true);
    return false;
}

bool CMeterRun::armChip(bool (*start)(CAnalyzerHardware&), bool (*ready)(CAnalyzerHardware&), const char* failure)
{
    if (!m_hardware.SendCommand150() || !m_hardware.SendCommand165() || !start(m_hardware)) {
        backToIdle(true);
        return false;
    }
    // The chip needs a second to settle on its new mode.
    m_clock.Wait(meter::kSettleMs);
    if (!ready(m_hardware)) {
        m_host.SetStartCaption(kStartCaption);
        m_host.ShowMessage(CString(failure) + "\n" + kCheckConnections);
        m_host.FocusStart();
        return false;
    }
    return true;
}

void CMeterRun::Tick()
{
    if (!m_bMeasuring)
        return;
    // The operation lock stops the measurement (as the Stop button does).
    if (m_host.IsOperationLocked()) {
        StartStop();
        return;
    }
    if (!boardReachable()) {
        m_host.StopTimer();
        m_host.EndBusy();
        m_bMeasuring = false;
        m_host.HideStatusProgress();
        m_host.ShowMessage(kHardwareNotFound);
        m_host.SetStartCaption(kStartCaption);
        return;
    }
    m_hardware.SendCommand165();
    m_hardware.GetCurrentChip().ReadMeasurements();
    m_nValue = convert();
    m_strValueText = valueText();
    m_host.ShowReading(m_strValueText, m_nValue);

    const CString label = meter::TimeLabel(m_stats.samples);
    CChartDoc* chart = m_host.FindChart(m_nChartId);
    if (!chart)
        return;
    chart->m_values[0][0] = m_nValue;
    m_stats.Add(m_nValue);
    chart->m_values[1][0] = static_cast<int64_t>(m_stats.average);
    chart->m_values[2][0] = m_stats.maximum;
    setLegends(*chart);
    chart->m_strLabels[0] = label;
    chart->UpdateAllViews();
}

void CMeterRun::Close()
{
    if (m_host.FindChart(m_nChartId))
        m_host.CloseChart(m_nChartId);
    if (m_host.StopTimer() || m_bMeasuring)
        m_host.EndBusy();
    m_bMeasuring = false;
}

void CMeterRun::ChartOpened(int chartId)
{
    m_nChartId = chartId;
    m_stats.samples = 0;
}

bool CMeterRun::ChartClosed(int chartId)
{
    return chartId == m_nChartId;
}

void CMeterRun::ToggleX10()
{
    if (m_kind != meter::EKind::OperatingCurrent)
        return;
    m_bX10 = !m_bX10;
    m_strValueText = valueText();
}

std::vector<CString> CMeterRun::PrintLines() const
{
    meter::SPrintState state;
    state.value = m_nValue;
    state.x10 = m_bX10;
    state.labelText = m_strValueText;
    return meter::PrintLines(m_kind, state);
}
