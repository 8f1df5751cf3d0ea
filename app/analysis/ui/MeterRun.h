// CMeterRun: the start, stop and tick steps of a current or VBus meter,
// plain code over the analyzer hardware (its current chip), the run engine,
// the clock of the chip's settling wait and a narrow host for the rest (the
// application's busy count and lock, the messages, the meter's window and
// its chart). The meter's window carries out what the host is told; the
// tests drive the steps on the simulated board.
//
// Idle: the Start button reads "&Start", no timer. Measuring: "S&top", the
// window's timer every 250 ms, the application's busy count raised once.
#pragma once

#include "app/analysis/MeterReadings.h"
#include "app/projects/ProjectEnvironment.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CAnalAdvCapDoc;
class CAnalyzerHardware;
class CChartDoc;
class CRunEngine;
class IHwClock;

// What a meter asks of the program and of its window.
class IMeterHost
{
public:
    virtual ~IMeterHost() = default;

    // The application's busy count and operation lock.
    virtual int GetBusyCount() const = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual bool IsOperationLocked() const = 0;
    // The settings' board type and analyzer speed.
    virtual int GetBoardType() const = 0;
    virtual int GetAnalyzerSpeed() const = 0;
    // A message box (prompts and failures); the frame's status-bar progress
    // hidden.
    virtual void ShowMessage(const CString& text) = 0;
    virtual void HideStatusProgress() = 0;

    // The meter's window: the Start button's caption and focus, the
    // polling timer (StopTimer answers whether one ran), the value label
    // and bar.
    virtual void SetStartCaption(const CString& caption) = 0;
    virtual void FocusStart() = 0;
    virtual void StartTimer(int ms) = 0;
    virtual bool StopTimer() = 0;
    virtual void ShowReading(const CString& text, int position) = 0;

    // The chart of that id, null when none is open; closing it.
    virtual CChartDoc* FindChart(int chartId) = 0;
    virtual void CloseChart(int chartId) = 0;

    // The meters that run a measurement project on the board first: the
    // speed of the attached device as a device scan finds it (0 high, 1
    // full, 2 low; FALSE when the scan does not start), the folder of the
    // meter's projects (ending with a separator), the settings' project
    // environment, the settings' run flag.
    virtual BOOL ScanDeviceSpeed(BYTE& speed)
    {
        speed = 1;
        return FALSE;
    }
    virtual CString GetMeasurementProjectDir(meter::EKind) const { return CString(); }
    virtual SProjectEnvironment GetProjectEnvironment() const { return {}; }
    virtual void SetRunFlag(BOOL) {}
    // The suspend meter's CCAL check, off from a start to the next stop.
    virtual void EnableCalibrationCheck(bool) {}
    // The Vcc meter's entries as typed; the refused one selected and
    // focused.
    virtual meter::SVccEntries ReadVccEntries() const { return {}; }
    virtual void SelectRefusedEntry(meter::EVccEntry) {}
};

class CMeterRun
{
public:
    static constexpr const char* kStartCaption = "&Start";
    static constexpr const char* kStopCaption = "S&top";

    CMeterRun(meter::EKind kind, CAnalyzerHardware& hardware, CRunEngine& engine, IHwClock& clock, IMeterHost& host);
    virtual ~CMeterRun();
    CMeterRun(const CMeterRun&) = delete;
    CMeterRun& operator=(const CMeterRun&) = delete;

    // The meter of a kind.
    static std::unique_ptr<CMeterRun> Make(meter::EKind kind, CAnalyzerHardware& hardware, CRunEngine& engine,
                                           IHwClock& clock, IMeterHost& host);

    meter::EKind Kind() const { return m_kind; }
    const meter::SConstants& Constants() const { return meter::ConstantsOf(m_kind); }
    bool IsMeasuring() const { return m_bMeasuring; }

    // The Start/Stop button: stops a measurement, else runs the start
    // sequence; Idle again on any failure.
    void StartStop();
    // One tick of the timer.
    void Tick();
    // The window closes: its chart goes and the measurement stops, on the
    // board as Stop stops it (the unconfigured meter's project run too).
    void Close();

    // The chart the window opened (its sample count starts at 0), and
    // whether a chart that closed was this meter's.
    void ChartOpened(int chartId);
    bool ChartClosed(int chartId);
    int GetChartId() const { return m_nChartId; }

    const meter::SStatistics& Statistics() const { return m_stats; }
    // The last converted reading (mA or mV).
    int GetValue() const { return m_nValue; }
    // The value label's text of the last reading (the template before).
    const CString& GetValueText() const { return m_strValueText; }

    // The operating meter's x10 range (other meters have none).
    bool IsX10() const { return m_bX10; }
    void ToggleX10();

    // The suspend meter's start method for the next start: CCAL (the chip
    // armed directly) or the measurement project first.
    virtual void SetCalibration(bool) {}
    // The entries a print takes first (the Vcc meter's); false, with the
    // refusal shown and the entry selected, when one is refused.
    bool CheckEntries() { return acceptEntries(); }

    // The printed page's lines.
    std::vector<CString> PrintLines() const;

protected:
    // Steps of the shared start and stop that differ between the meters.
    virtual bool checksBusyAtStart() const { return true; }
    virtual bool checksHardwareAtStart() const { return true; }
    virtual bool hidesProgressWithoutHardware() const { return true; }
    // Entries checked before anything else starts; false: nothing starts.
    virtual bool acceptEntries() { return true; }
    // Before the shared stop steps, and whether the stop gives Start the
    // focus.
    virtual void beforeStop() {}
    virtual bool focusesOnStop() const { return false; }
    // After a stop or a tick that found no hardware, and after every start
    // (successful or not).
    virtual void afterStop() {}
    virtual void afterStart() {}
    // The board command that precedes every read.
    virtual void commandBeforeRead();
    virtual void fillPrintState(meter::SPrintState&) const {}
    // The bar's position after a reading (the converted value).
    virtual int barPosition() const { return m_nValue; }

    // What happens on every click of Start/Stop, before anything else.
    virtual void onClick() {}
    // The meter's start sequence after the hardware check; false on a
    // failure (with its message shown when the chip did not get ready).
    virtual bool startSequence() = 0;
    // The converted reading of the chip's latest registers, its label
    // text, and the three legends of the chart after the statistics moved.
    virtual int convert() = 0;
    virtual CString valueText() const = 0;
    virtual void setLegends(CChartDoc& chart) const = 0;

    // Shared pieces of the start sequences.
    bool loadHardwareMode(BOOL flag = TRUE);
    // Commands 150 and 165, then the chip's mode; then the settling wait
    // and the ready test; false (message shown when not ready) on failure.
    using ChipStep = bool (*)(CAnalyzerHardware&);
    bool armChip(ChipStep start, ChipStep ready, const CString& failure);
    // The settling wait and the ready test alone.
    bool settleAndTestReady(ChipStep ready, const CString& failure);
    void backToIdle(bool focus);
    // Runs the meter's measurement project (the file of fullSpeed or
    // highSpeed in the meter's folder, as the attached device's speed
    // asks) on the board through the run engine; in simulation nothing
    // runs. twice: the project is run, stopped and run again (a device
    // that missed the first reset). false on a failure, a message naming
    // a missing or unreadable project or a scan that did not start.
    bool runMeasurementProject(const char* fullSpeed, const char* highSpeed, bool twice);

    meter::EKind m_kind;
    CAnalyzerHardware& m_hardware;
    CRunEngine& m_engine;
    IHwClock& m_clock;
    IMeterHost& m_host;
    bool m_bMeasuring = false;
    int m_nChartId = -1;
    meter::SStatistics m_stats;
    int m_nValue = 0;
    float m_fVolts = 0.0f;
    bool m_bX10 = false;
    CString m_strValueText;

private:
    std::unique_ptr<CAnalAdvCapDoc> m_project;
    bool boardReachable();
    bool startChecked();
    void stop();
};
