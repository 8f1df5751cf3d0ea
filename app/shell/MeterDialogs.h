// The current and VBus meter windows: modeless dialogs (one of each kind,
// opened from the Run menu) with a Start/Stop button, the reading as a red
// label and a bar, a Show Chart check that opens a live chart fed on every
// tick, and a Print button that prints a result page. The steps of a
// measurement are CMeterRun's (app/analysis/ui/MeterRun.h); this window is
// its host: the button, the timer, the label, the application's busy count
// and messages, the chart. The polling timer is reachable (GetTimer), so
// that tests fire its ticks instead of waiting for them.
//
// The suspend and unconfigured meters run a measurement project on the
// board first (the folder's project for the attached device's speed, found
// by a device scan).
//
// Coming to the front gives Start the focus, unless the focus is in one
// of the window's entries.
//
// Keys: Enter does nothing unless the focus is on Start; Escape closes the
// window; on the operating meter Alt+F10 (and Ctrl+F10, since desktops may
// take Alt+F10) switches the x1 and x10 ranges.
#pragma once

#include "app/analysis/MeterReadings.h"
#include "app/analysis/ui/MeterRun.h"
#include "app/sequencer/PagePrinting.h"

#include <memory>
#include <vector>
#include <wx/dialog.h>
#include <wx/timer.h>

class COstrelvaApp;
class IHwClock;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;
class wxGauge;
class wxStaticText;

class CMeterDlg : public wxDialog, public IMeterHost
{
public:
    ~CMeterDlg() override;

    CMeterRun& GetRun() { return *m_run; }
    wxTimer& GetTimer() { return m_timer; }
    wxButton* GetStartButton() const { return m_pStart; }
    wxButton* GetPrintButton() const { return m_pPrint; }
    wxCheckBox* GetShowChart() const { return m_pShowChart; }
    wxGauge* GetBar() const { return m_pBar; }
    wxStaticText* GetValueLabel() const { return m_pValue; }
    meter::EKind Kind() const { return m_run->Kind(); }

    // What the Print button prints with: the toolkit's print dialog and
    // printer unless a runner is set (tests stand in a job that fails
    // before any dialog, as without a printer). The copies chosen in the
    // dialog are the printer's: a page each.
    static void SetPrintRunner(pageprint::PrintRunner runner);

    // IMeterHost.
    int GetBusyCount() const override;
    void BeginBusy() override;
    void EndBusy() override;
    bool IsOperationLocked() const override;
    int GetBoardType() const override;
    int GetAnalyzerSpeed() const override;
    void ShowMessage(const CString& text) override;
    void HideStatusProgress() override;
    void SetStartCaption(const CString& caption) override;
    void FocusStart() override;
    void StartTimer(int ms) override;
    bool StopTimer() override;
    void ShowReading(const CString& text, int position) override;
    CChartDoc* FindChart(int chartId) override;
    void CloseChart(int chartId) override;
    BOOL ScanDeviceSpeed(BYTE& speed) override;
    CString GetMeasurementProjectDir(meter::EKind kind) const override;
    SProjectEnvironment GetProjectEnvironment() const override;
    void SetRunFlag(BOOL on) override;

    // The application's run buttons while the board is programmed: Start
    // enabled or disabled, and given the focus.
    void EnableStartButton(BOOL enable);

protected:
    CMeterDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock, meter::EKind kind);

    // The window's own fixed texts, placed under the value label.
    virtual void addFixedTexts(wxSizer* sizer) = 0;
    // After the x1/x10 range changed (operating meter only).
    virtual void updateRangeTexts() {}
    void build();

    COstrelvaApp& m_app;
    std::unique_ptr<CMeterRun> m_run;

private:
    void onStartStop(wxCommandEvent& event);
    void onShowChart(wxCommandEvent& event);
    void onPrint(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);
    void onClose(wxCloseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onActivate(wxActivateEvent& event);
    void onChartClosed(wxCommandEvent& event);
    void openChart();

    wxTimer m_timer;
    wxButton* m_pStart = nullptr;
    wxButton* m_pPrint = nullptr;
    wxCheckBox* m_pShowChart = nullptr;
    wxGauge* m_pBar = nullptr;
    wxStaticText* m_pValue = nullptr;
};

// The operating current of the device under test, in mA (x1 and x10
// ranges).
class COperatingCurrentDlg : public CMeterDlg
{
public:
    COperatingCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock);

protected:
    void addFixedTexts(wxSizer* sizer) override;
    void updateRangeTexts() override;

private:
    std::vector<wxStaticText*> m_x1Texts;
    std::vector<wxStaticText*> m_x10Texts;
};

// The current of a suspended device, in uA; CCAL arms the chip directly
// instead of running the measurement project first.
class CSuspendCurrentDlg : public CMeterDlg
{
public:
    static constexpr int kCcal = 2732;

    CSuspendCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock);
    wxCheckBox* GetCcal() const { return m_pCcal; }

    void EnableCalibrationCheck(bool on) override;

protected:
    void addFixedTexts(wxSizer* sizer) override;

private:
    wxCheckBox* m_pCcal = nullptr;
};

// The suspend meter of a type-1 board: the device's Vcc and pull-up (or
// Open) are entered, and the current through the pull-up is added.
class CSuspendCurrentVccDlg : public CMeterDlg
{
public:
    static constexpr int kVccEdit = 1000;
    static constexpr int kPullUpEdit = 1001;
    static constexpr int kPullUpRadio = 2930;
    static constexpr int kOpenRadio = 1250;

    CSuspendCurrentVccDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock);
    wxTextCtrl* GetVccEdit() const { return m_pVcc; }
    wxTextCtrl* GetPullUpEdit() const { return m_pPullUp; }
    wxRadioButton* GetOpenRadio() const { return m_pOpen; }
    wxRadioButton* GetPullUpRadio() const { return m_pResistor; }

    meter::SVccEntries ReadVccEntries() const override;
    void SelectRefusedEntry(meter::EVccEntry entry) override;

protected:
    void addFixedTexts(wxSizer* sizer) override;

private:
    void onPullUpChoice(wxCommandEvent& event);

    wxTextCtrl* m_pVcc = nullptr;
    wxTextCtrl* m_pPullUp = nullptr;
    wxRadioButton* m_pResistor = nullptr;
    wxRadioButton* m_pOpen = nullptr;
};

// The current of an attached device that is not configured yet, in mA.
class CUnconfiguredCurrentDlg : public CMeterDlg
{
public:
    CUnconfiguredCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock);

protected:
    void addFixedTexts(wxSizer* sizer) override;
};

// The bus voltage the host supplies, in volts.
class CVBusMeasureDlg : public CMeterDlg
{
public:
    CVBusMeasureDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock);

protected:
    void addFixedTexts(wxSizer* sizer) override;
};
