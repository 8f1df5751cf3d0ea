// What the windows that run performance projects share.
//
// CPerfRunHostOfWindow: the host of a performance run (IPerfRunHost) for a
// project window: the application's busy count and lock
// (IProjectWindowHost), messages, and the frame's chart and report windows
// (the program's chart and report templates, found by their document
// classes; the report is titled as the project). The window's own part
// (its Run/Stop button, its timer, its program page) comes as hooks.
//
// CPerfRunPanel: the run controls' panel of a performance project window
// below its sheet, with the Run/Stop button, the run's timer and the time
// interval's text and scroll bar (56 positions), hosting its run through a
// CPerfRunHostOfWindow.
#pragma once

#include "app/projects/capture/PerfSamplingRun.h"

#include <functional>
#include <vector>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class CReportsDoc;
class CScrollBarEx;
class IProjectWindowHost;
class wxButton;
class wxDocument;
class wxSizer;
class wxStaticText;

struct SPerfWindowHooks
{
    std::function<void(const char*)> setRunText;
    std::function<void(bool)> enableRun;
    std::function<void()> showProgramPage;
    std::function<void(int ms)> setTimer;
    std::function<void()> killTimer;
};

class CPerfRunHostOfWindow : public IPerfRunHost
{
public:
    CPerfRunHostOfWindow(wxDocument& project, SPerfWindowHooks hooks);
    virtual ~CPerfRunHostOfWindow();
    CPerfRunHostOfWindow(const CPerfRunHostOfWindow&) = delete;
    CPerfRunHostOfWindow& operator=(const CPerfRunHostOfWindow&) = delete;

    // The program's side (null without the program's application object).
    IProjectWindowHost* GetApp() const { return m_pApp; }

    // --- IPerfRunHost
    int GetBusyCount() const override;
    void BeginBusy() override;
    void EndBusy() override;
    void LockOperation() override;
    bool IsOperationLocked() const override;
    void SetRequiredHardwareMode(int mode) override;
    bool IsKeepAliveGenerationOn() const override;
    void ShowMessage(const CString& text) override;
    bool AskOkCancel(const CString& text, const char* caption) override;
    void ClearUsbDeviceOpen() override {}
    void HideStatusProgress() override;
    void SetRunButtonText(const char* text) override;
    void EnableRunButton(bool on) override;
    void ShowProgramPage() override;
    void SetTimer(int ms) override;
    void KillTimer() override;
    void MinimiseChildren() override;
    void MaximiseActiveChild() override;
    void TileVertically() override;
    CChartDoc* NewChart(const CString& title) override;
    void CreateChartControl(CChartDoc& chart) override;
    CChartDoc* FindChart(int chartId) override;
    void CloseAllCharts() override;
    int OpenReport(const perfrun::SReportShape& shape) override;
    bool IsReportOpen(int reportId) override;
    bool IsReportFull(int reportId) override;
    void AddReportRow(int reportId, const perfrun::SReportShape& shape, const perfrun::SSample& sample) override;
    void EndReport(int reportId, bool finished) override;

private:
    CReportsDoc* findReport(int reportId);
    void resultWindowOpened(wxDocument& doc);

    wxDocument& m_document;
    IProjectWindowHost* m_pApp;
    SPerfWindowHooks m_hooks;
    // The result windows the run being started opened, in order, until
    // they are arranged.
    std::vector<wxWeakRef<wxWindow>> m_resultWindows;
};

class CPerfRunPanel : public wxPanel
{
public:
    enum : int
    {
        ID_INTERVAL_TEXT = 1275,
        ID_INTERVAL = 1250,
        ID_RUN = 2506
    };

    // interval is the project's time interval in microseconds, which the
    // bar edits; showProgramPage makes the sheet's exerciser program page
    // active.
    CPerfRunPanel(wxWindow* parent, wxDocument& project, DWORD& interval, std::function<void()> showProgramPage);
    ~CPerfRunPanel() override;

    wxTimer& GetTimer() { return m_timer; }
    wxButton* GetRunButton() const { return m_pRun; }
    IPerfRunHost& GetRunHost() { return m_host; }
    wxStaticText* GetIntervalText() const { return m_pIntervalText; }
    CScrollBarEx* GetInterval() const { return m_pInterval; }

protected:
    // The Run/Stop button, made by the derived panel among its controls.
    void setRunButton(wxButton* button) { m_pRun = button; }
    // The interval's text above its bar, made in the derived panel's area
    // and placed where it puts the sizer.
    wxSizer* makeIntervalControls(wxWindow* area);
    // The bar's position and the text from the project's interval.
    void showInterval();
    // The user moved the bar and the project's interval took its value
    // (the text already shows it).
    virtual void intervalChanged() = 0;
    IProjectWindowHost* app() const { return m_host.GetApp(); }

    wxTimer m_timer;
    CPerfRunHostOfWindow m_host;

private:
    void onIntervalScrolled();

    DWORD& m_interval;
    wxButton* m_pRun = nullptr;
    wxStaticText* m_pIntervalText = nullptr;
    CScrollBarEx* m_pInterval = nullptr;
    // Writing the bar raises its events: they are not the user's.
    bool m_bShowingInterval = false;
};
