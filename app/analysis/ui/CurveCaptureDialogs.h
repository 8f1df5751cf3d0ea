// The Inrush Current Measurement and VBus Droop Measurement windows: modal
// dialogs (opened from the Run menu and the project selection bar) with
// the output file, its "..." chooser, Run, and a red prompt that flashes
// while the capture is awaited. The steps of a capture are
// CCurveCaptureRun's (app/analysis/ui/CurveCaptureRun.h); this window is
// its host: the poll timer, the prompt, the messages and the curve window
// the capture opens. The poll (100 ms) and the prompt's flashing (700 ms)
// are reachable (GetPollTimer, GetFlashTimer), so that tests fire their
// ticks instead of waiting for them.
#pragma once

#include "app/analysis/ui/CurveCaptureRun.h"

#include <memory>
#include <wx/dialog.h>
#include <wx/timer.h>

class IMeasureWindowHost;
class IHwClock;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class CCurveCaptureDlg : public wxDialog, public ICurveCaptureHost
{
public:
    // Control ids.
    enum EControl : int
    {
        IDC_OUTPUT_LABEL = 1274,
        IDC_OUTPUT_FILE = 1563,
        IDC_BROWSE = 1099,
        IDC_RUN = 1115,
        IDC_PROMPT = 2477,
    };

    ~CCurveCaptureDlg() override;

    CCurveCaptureRun& GetRun() { return *m_run; }
    wxTimer& GetPollTimer() { return m_poll; }
    wxTimer& GetFlashTimer() { return m_flash; }
    wxTextCtrl* GetOutputField() const { return m_pOutput; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    wxButton* GetRunButton() const { return m_pRunButton; }
    wxStaticText* GetPrompt() const { return m_pPrompt; }
    // The prompt's flashing phase: whether its text shows now.
    bool IsPromptLit() const { return m_bLit; }

    // ICurveCaptureHost.
    int GetBusyCount() const override;
    bool IsFixedSpeedBoard() const override;
    int GetAnalyzerSpeed() const override;
    CString GetSimulationDir() const override;
    void ShowMessage(const CString& text) override;
    void HideStatusProgress() override;
    void ShowPrompt() override;
    void StartTimer(int ms) override;
    void StopTimer() override;
    void Finish() override;
    void Cancel() override;
    void OpenCurve(ECurveKind kind, const CString& path, bool maximize) override;

protected:
    CCurveCaptureDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock, ECurveKind kind, const char* caption);

    IMeasureWindowHost& m_app;
    std::unique_ptr<CCurveCaptureRun> m_run;

private:
    void onBrowse(wxCommandEvent& event);
    void onRun(wxCommandEvent& event);
    void onPoll(wxTimerEvent& event);
    void onFlash(wxTimerEvent& event);

    wxTimer m_poll;
    wxTimer m_flash;
    wxTextCtrl* m_pOutput = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxButton* m_pRunButton = nullptr;
    wxStaticText* m_pPrompt = nullptr;
    bool m_bLit = false;
};

// The current a device draws as it is plugged in, stored as an ".irc"
// curve.
class CInrushCurrentDlg : public CCurveCaptureDlg
{
public:
    CInrushCurrentDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock);
};

// How far the host's VBus drops when a standard load is switched on,
// stored as a ".vbd" curve.
class CVBusDroopDlg : public CCurveCaptureDlg
{
public:
    CVBusDroopDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock);
};
