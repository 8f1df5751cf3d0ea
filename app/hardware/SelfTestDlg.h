// The Self Test dialog: loads the test bitstream into the board, then runs
// the memory tests on two threads (SelfTest.h) and lists one row per tested
// memory with its icon, passed or failed. The monitor thread hands the rows
// over as queued events; only the dialog's own thread touches the list. The
// dialog closes only once both threads have ended.
//
// It is handed the hardware object, the clock of the engine's waits and the
// program around it (ISelfTestHost) by its creator, the main frame's Self
// Test command.
#pragma once

#include "app/hardware/SelfTest.h"

#include <memory>
#include <wx/dialog.h>
#include <wx/timer.h>

class CAnalyzerHardware;
class IHwClock;
class wxActivityIndicator;
class wxButton;
class wxListCtrl;
class wxRadioButton;
class wxStaticText;

class CSelfTestDlg : public wxDialog, public ITstResultSink
{
public:
    enum
    {
        IDD = 635,
        IDC_START = 1001,
        IDC_QUICK = 2724,
        IDC_ADVANCED = 1250,
        IDC_LIST = 1002,
        IDC_LABEL = 1003,
        IDC_ANIMATION = 1004,
        IDI_PASSED = 636,
        IDI_FAILED = 637,
        IDI_WINDOW = 501
    };
    static constexpr const char* kCaption = "Self Test";
    static constexpr const char* kStartText = "&Start";
    static constexpr const char* kStopText = "S&top";

    CSelfTestDlg(wxWindow* parent, CAnalyzerHardware& hardware, IHwClock& clock, ISelfTestHost& host);
    ~CSelfTestDlg() override;

    // The seed of the Advanced mode's random fill (the time at
    // construction unless set).
    void SetSeed(DWORD seed) { m_nSeed = seed; }
    int GetMode() const { return m_nMode; }
    wxListCtrl* GetList() const { return m_list; }
    wxButton* GetStartButton() const { return m_start; }
    // Whether either thread still runs.
    bool IsTesting() const;

    void OnQuick();
    void OnAdvanced();
    // Start or Stop by the button's text.
    void OnStart();
    // Asks the engine to stop and forgets the threads that ended; tried again
    // shortly while one still runs, and back to idle when none does.
    void StopTest();
    void AddResult(const CString& text, BOOL passed);
    void EnableStart(BOOL on);

    // ITstResultSink, on the monitor's thread.
    void PostResult(const CTstResultItem& item) override;
    void PostDone() override;

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Closes once both threads have ended; asked again until then.
    void TryClose();
    // The posted retry of a stop, or of a close under way.
    void Retry();
    void Idle();

    void showNotice(bool show);

    CAnalyzerHardware& m_hardware;
    IHwClock& m_clock;
    ISelfTestHost& m_host;
    int m_nMode = selftest::kQuick;
    DWORD m_nSeed;
    BOOL m_bBitstreamLoaded = FALSE;
    bool m_bBusy = false;
    bool m_bClosing = false;
    CTstResultQueue m_queue;
    std::unique_ptr<CTstLowLevelEngine> m_engine;
    std::unique_ptr<CTstLowLevelMonitor> m_monitor;
    wxListCtrl* m_list = nullptr;
    wxActivityIndicator* m_animation = nullptr;
    wxStaticText* m_label = nullptr;
    wxButton* m_start = nullptr;
    wxRadioButton* m_quick = nullptr;
    wxRadioButton* m_advanced = nullptr;
    // Retries StopTest and the close while a thread still runs.
    wxTimer m_retry;
};
