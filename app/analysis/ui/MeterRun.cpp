#include "app/analysis/ui/MeterRun.h"

#include "app/analysis/ChartDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "platform/MessageBox.h"

#include <filesystem>

namespace {

const char* const kHardwareNotFound = "Hardware not found.";
const char* const kCheckConnections = "Check your connections and try again.";
const char* const kOperatingNotReady = "Cannot measure operating current.";
const char* const kSuspendNotReady = "Cannot measure suspend current, check your configuration and try again!";
const char* const kAttachExerciser = "Attach the exerciser and the device to 'Main Analyzer port'";
// The measurement project's run and the SOFs need three seconds before
// the chip is armed.
constexpr unsigned kProjectSettleMs = 3000;

bool startOperating(CAnalyzerHardware& hw)
{
    return hw.GetCurrentChip().StartOperatingCurrent() != FALSE;
}
bool operatingReady(CAnalyzerHardware& hw)
{
    return hw.GetCurrentChip().IsOperatingReady() != FALSE;
}
bool startSuspend(CAnalyzerHardware& hw)
{
    return hw.GetCurrentChip().StartSuspendCurrent() != FALSE;
}
bool suspendReady(CAnalyzerHardware& hw)
{
    return hw.GetCurrentChip().IsSuspendReady() != FALSE;
}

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
        return armChip(startOperating, operatingReady, CString(kOperatingNotReady) + "\n" + kCheckConnections);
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
                       CString("Cannot measure VBus.\n") + kCheckConnections);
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

// The suspended device's current in uA. With CCAL clear a measurement
// project first resets the device and lets the bus idle (the project
// method); with CCAL checked the chip is armed at once in its main-port
// mode.
class CSuspendCurrentRun : public CMeterRun
{
public:
    using CMeterRun::CMeterRun;

    void SetCalibration(bool on) override { m_bCcal = on; }

protected:
    // The project method leaves the board's checks to the project run.
    bool checksBusyAtStart() const override { return m_bCcal; }
    bool checksHardwareAtStart() const override { return m_bCcal; }
    bool focusesOnStop() const override { return true; }
    void afterStop() override { m_host.EnableCalibrationCheck(true); }
    void afterStart() override { m_host.EnableCalibrationCheck(false); }

    bool startSequence() override { return m_bCcal ? startCcal() : startProject(); }

    int convert() override { return meter::SuspendCurrentMicroamps(m_hardware.GetCurrentChip().GetSuspendCurrent()); }
    CString valueText() const override { return meter::SuspendValueText(m_nValue); }
    void setLegends(CChartDoc& chart) const override
    {
        chart.SetLegend(0, meter::CurrentLegend(m_nValue, "uA"));
        chart.SetLegend(1, meter::AverageLegend(m_stats.average, "uA"));
        chart.SetLegend(2, meter::MaximumLegend(m_stats.maximum, "uA"));
    }

private:
    bool startProject()
    {
        m_host.ShowMessage(kAttachExerciser);
        m_host.FocusStart();
        if (!runMeasurementProject("SusCurFs.acp", "SusCurHs.acp", false)) {
            backToIdle(true);
            return false;
        }
        m_host.SetRunFlag(FALSE);
        m_clock.Wait(kProjectSettleMs);
        if (!startSuspend(m_hardware)) {
            backToIdle(false);
            return false;
        }
        return settleAndTestReady(suspendReady, kSuspendNotReady);
    }

    bool startCcal()
    {
        if (!loadHardwareMode(FALSE))
            return false;
        m_host.ShowMessage(kAttachExerciser);
        m_host.FocusStart();
        return armChip([](CAnalyzerHardware& hw) -> bool { return hw.GetCurrentChip().StartSuspendCurrentMain(); },
                       suspendReady, kSuspendNotReady);
    }

    bool m_bCcal = false;
};

// The suspend current of a type-1 board in uA: the chip's reading plus the
// current through the device's pull-up, from the Vcc and pull-up entries
// accepted at the last start or print.
class CSuspendCurrentVccRun : public CMeterRun
{
public:
    using CMeterRun::CMeterRun;

protected:
    bool hidesProgressWithoutHardware() const override { return false; }
    bool focusesOnStop() const override { return true; }

    bool acceptEntries() override
    {
        const meter::SVccEntries entries = m_host.ReadVccEntries();
        float vcc = 0.0f;
        if (!meter::ParseVcc(entries.vcc, vcc)) {
            m_host.ShowMessage(meter::kVccRefused);
            m_host.SelectRefusedEntry(meter::EVccEntry::Vcc);
            return false;
        }
        m_fVcc = vcc;
        float pullUp = 0.0f;
        if (!meter::ParsePullUp(entries.pullUp, entries.open, pullUp)) {
            m_host.ShowMessage(meter::kPullUpRefused);
            m_host.SelectRefusedEntry(meter::EVccEntry::PullUp);
            return false;
        }
        m_fPullUp = pullUp;
        return true;
    }

    bool startSequence() override
    {
        if (!loadHardwareMode(FALSE))
            return false;
        m_host.ShowMessage("Attach the host and the device to 'Main Analyzer port, Ic, Is, Iu'");
        m_host.FocusStart();
        return armChip(startSuspend, suspendReady, kSuspendNotReady);
    }

    int convert() override
    {
        m_nRaw = m_hardware.GetCurrentChip().GetSuspendCurrent();
        return meter::SuspendVccMicroamps(m_nRaw, m_fVcc, m_fPullUp);
    }
    // The bar shows the chip's reading, not the microamperes.
    int barPosition() const override { return m_nRaw; }
    CString valueText() const override { return meter::SuspendVccValueText(m_nValue); }
    void setLegends(CChartDoc& chart) const override
    {
        chart.SetLegend(0, meter::CurrentLegend(m_nValue, "uA"));
        chart.SetLegend(1, meter::AverageLegend(m_stats.average, "uA"));
        chart.SetLegend(2, meter::MaximumLegend(m_stats.maximum, "uA"));
    }
    void fillPrintState(meter::SPrintState& state) const override
    {
        state.vcc = m_fVcc;
        state.pullUp = m_fPullUp;
    }

private:
    float m_fVcc = 3.3f;
    float m_fPullUp = 1.5f;
    WORD m_nRaw = 0;
};

// The current of a device that is attached but not configured, in mA: a
// measurement project resets the device and keeps the SOFs running (run
// twice), then the chip measures in its operating mode.
class CUnconfiguredCurrentRun : public CMeterRun
{
public:
    using CMeterRun::CMeterRun;

protected:
    // The project run checks the board.
    bool checksHardwareAtStart() const override { return false; }
    bool focusesOnStop() const override { return true; }
    // The project keeps the board running: it stops with the measurement.
    void beforeStop() override { m_engine.Stop(); }

    bool startSequence() override
    {
        m_host.ShowMessage(m_host.GetBoardType() < 2
                               ? "Attach the exerciser and the device to 'Main Analyzer port, Ic, Iu'"
                               : kAttachExerciser);
        m_host.FocusStart();
        if (!runMeasurementProject("FullSpeed.acp", "HighSpeed.acp", true)) {
            backToIdle(true);
            return false;
        }
        m_host.SetRunFlag(FALSE);
        m_clock.Wait(kProjectSettleMs);
        // The mode write and the chip's ready bit are tested as the
        // operating meter tests them: a chip that does not measure would
        // show a stale reading.
        if (!startOperating(m_hardware)) {
            m_engine.Stop();
            backToIdle(true);
            return false;
        }
        if (!settleAndTestReady(operatingReady, CString(kOperatingNotReady) + "\n" + kCheckConnections)) {
            m_engine.Stop();
            return false;
        }
        return true;
    }

    // Command 0 (not 165) precedes each read; nothing goes to a simulated
    // board.
    void commandBeforeRead() override
    {
        if (!m_hardware.IsSimulationMode() && m_hardware.GetInterface())
            m_hardware.GetInterface()->WriteCommand(0);
    }

    int convert() override
    {
        return meter::UnconfiguredCurrentMilliamps(m_hardware.GetCurrentChip().GetUnconfiguredCurrent(),
                                                   m_host.GetBoardType());
    }
    CString valueText() const override { return meter::UnconfiguredValueText(m_nValue); }
    void setLegends(CChartDoc& chart) const override
    {
        chart.SetLegend(0, meter::CurrentLegend(m_nValue, "mA"));
        chart.SetLegend(1, meter::AverageLegend(m_stats.average, "mA"));
        chart.SetLegend(2, meter::MaximumLegend(m_stats.maximum, "mA"));
    }
};

// The first message a load shows, kept to be named with the file.
class CMeterFirstMessage : public platform::IMessageBoxHandler
{
public:
    int Show(const platform::MessageBoxRequest& request) override
    {
        if (text.empty())
            text = request.text;
        return IDOK;
    }
    std::string text;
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
    switch (kind) {
    case meter::EKind::VBus:
        return std::make_unique<CVBusMeasureRun>(kind, hardware, engine, clock, host);
    case meter::EKind::SuspendCurrent:
        return std::make_unique<CSuspendCurrentRun>(kind, hardware, engine, clock, host);
    case meter::EKind::SuspendCurrentVcc:
        return std::make_unique<CSuspendCurrentVccRun>(kind, hardware, engine, clock, host);
    case meter::EKind::UnconfiguredCurrent:
        return std::make_unique<CUnconfiguredCurrentRun>(kind, hardware, engine, clock, host);
    case meter::EKind::OperatingCurrent:
        break;
    }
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

CMeterRun::~CMeterRun()
{
    // The engine must not keep the settings of a project that goes.
    if (m_project && m_engine.GetSettings() == &m_project->GetSettings())
        m_engine.AttachSettings(nullptr);
}

void CMeterRun::stop()
{
    beforeStop();
    m_host.SetStartCaption(kStartCaption);
    if (focusesOnStop())
        m_host.FocusStart();
    m_host.StopTimer();
    if (m_bMeasuring)
        m_host.EndBusy();
    m_bMeasuring = false;
    afterStop();
}

void CMeterRun::commandBeforeRead()
{
    m_hardware.SendCommand165();
}

void CMeterRun::StartStop()
{
    onClick();
    if (m_bMeasuring) {
        stop();
        return;
    }
    if (startChecked()) {
        m_host.BeginBusy();
        m_bMeasuring = true;
        m_host.StartTimer(meter::kTickMs);
    }
    afterStart();
}

bool CMeterRun::startChecked()
{
    // Another long operation runs: nothing starts.
    if (checksBusyAtStart() && m_host.GetBusyCount() != 0)
        return false;
    if (!acceptEntries())
        return false;
    m_host.SetStartCaption(kStopCaption);
    if (checksHardwareAtStart() && !boardReachable()) {
        if (hidesProgressWithoutHardware())
            m_host.HideStatusProgress();
        m_host.ShowMessage(kHardwareNotFound);
        backToIdle(true);
        return false;
    }
    return startSequence();
}

bool CMeterRun::loadHardwareMode(BOOL flag)
{
    if (m_engine.LoadHardwareMode(m_host.GetAnalyzerSpeed(), flag))
        return true;
    backToIdle(true);
    return false;
}

bool CMeterRun::armChip(ChipStep start, ChipStep ready, const CString& failure)
{
    if (!m_hardware.SendCommand150() || !m_hardware.SendCommand165() || !start(m_hardware)) {
        backToIdle(true);
        return false;
    }
    return settleAndTestReady(ready, failure);
}

bool CMeterRun::settleAndTestReady(ChipStep ready, const CString& failure)
{
    // The chip needs a second to settle on its new mode.
    m_clock.Wait(meter::kSettleMs);
    if (!ready(m_hardware)) {
        m_host.SetStartCaption(kStartCaption);
        m_host.ShowMessage(failure);
        m_host.FocusStart();
        return false;
    }
    return true;
}

bool CMeterRun::runMeasurementProject(const char* fullSpeed, const char* highSpeed, bool twice)
{
    // The suspend meter's run never shows the capture warning; the
    // unconfigured meter's leaves the flag alone in simulation.
    if (!twice)
        m_engine.SetCaptureWarningCheck(FALSE);
    if (m_hardware.IsSimulationMode())
        return true;
    m_engine.SetCaptureWarningCheck(FALSE);
    if (!m_hardware.IsHardwarePresent()) {
        m_host.ShowMessage(kHardwareNotFound);
        return false;
    }
    BYTE speed = 0;
    if (!m_host.ScanDeviceSpeed(speed)) {
        m_host.ShowMessage("The speed of the attached device could not be found; the measurement does not start.");
        return false;
    }
    const CString path = m_host.GetMeasurementProjectDir(m_kind) + (speed != 0 ? fullSpeed : highSpeed);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.c_str(), ec)) {
        m_host.ShowMessage("The measurement project " + path + " is missing.");
        return false;
    }
    auto project = std::make_unique<CAnalAdvCapDoc>(m_host.GetProjectEnvironment());
    CMeterFirstMessage first;
    platform::IMessageBoxHandler* previous = platform::SetMessageBoxHandler(&first);
    const BOOL read = project->OnOpenDocument(path.c_str());
    platform::SetMessageBoxHandler(previous);
    if (!read) {
        m_host.ShowMessage("The measurement project " + path + " cannot be read" +
                           (first.text.empty() ? CString() : " (" + CString(first.text.c_str()) + ")") + ".");
        return false;
    }
    // The engine keeps the settings while the project runs on the board.
    if (m_project && m_engine.GetSettings() == &m_project->GetSettings())
        m_engine.AttachSettings(nullptr);
    m_project = std::move(project);
    m_engine.AttachSettings(&m_project->GetSettings());
    if (!m_engine.Run())
        return false;
    if (!twice)
        return true;
    m_engine.Stop();
    return m_engine.Run() != FALSE;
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
        if (hidesProgressWithoutHardware())
            m_host.HideStatusProgress();
        m_host.ShowMessage(kHardwareNotFound);
        m_host.SetStartCaption(kStartCaption);
        afterStop();
        return;
    }
    commandBeforeRead();
    m_hardware.GetCurrentChip().ReadMeasurements();
    m_nValue = convert();
    m_strValueText = valueText();
    m_host.ShowReading(m_strValueText, barPosition());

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
    // What Stop does to the board first (the unconfigured meter's project
    // run stops with it), so that nothing keeps running on it once the
    // window is gone.
    if (m_bMeasuring)
        beforeStop();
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
    fillPrintState(state);
    return meter::PrintLines(m_kind, state);
}
