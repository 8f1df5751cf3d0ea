// CAdvPerfRunControls: the run controls of an advanced performance
// project's window, below its sheet: "Save t&o file" with the output path
// and its "..." chooser, "Run E&xerciser", the time interval's text and
// scroll bar (56 positions), the number of samples and the Run/Stop
// button. They edit the project's settings directly (the document is
// marked modified) and run the project through CPerfSamplingRun, whose
// host they are: the window's timer, the application's busy count and
// lock (IProjectWindowHost), the frame's chart and report windows (the
// program's chart and report templates, found by their document classes).
#pragma once

#include "app/projects/capture/PerfSamplingRun.h"

#include <functional>
#include <memory>
#include <wx/panel.h>
#include <wx/timer.h>

class CAnalAdvPADoc;
class CAnalAdvPASettings;
class CNumericEdit;
class CReportsDoc;
class CScrollBarEx;
class IProjectWindowHost;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CAdvPerfRunControls : public wxPanel, public IPerfRunHost
{
public:
    enum : int
    {
        ID_SAVE_TO_FILE = 1227,
        ID_OUTPUT_FILE = 1563,
        ID_BROWSE = 1099,
        ID_RUN_EXERCISER = 1259,
        ID_INTERVAL_TEXT = 1275,
        ID_INTERVAL = 1250,
        ID_SAMPLES_LABEL = 1128,
        ID_SAMPLES = 1228,
        ID_RUN = 2506
    };
    static constexpr const char* kBrowseTitle = "Select Output File";
    static constexpr const char* kBrowseFilter = "Performance Analyzer Files (*.paf)|*.paf||";

    // showProgramPage makes the sheet's exerciser program page active.
    CAdvPerfRunControls(wxWindow* parent, CAnalAdvPADoc& project, std::function<void()> showProgramPage);
    ~CAdvPerfRunControls() override;

    // The controls from the project's settings.
    void RefreshControls();
    // The window goes: a run's timer stops and its busy count is released.
    void Cancel();

    // The run (null without the program's application object).
    CPerfSamplingRun* GetRun() const { return m_run.get(); }
    wxTimer& GetTimer() { return m_timer; }
    wxButton* GetRunButton() const { return m_pRun; }
    wxCheckBox* GetSaveToFile() const { return m_pSaveToFile; }
    wxTextCtrl* GetOutputFile() const { return m_pOutputFile; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    wxCheckBox* GetRunExerciser() const { return m_pRunExerciser; }
    wxStaticText* GetIntervalText() const { return m_pIntervalText; }
    CScrollBarEx* GetInterval() const { return m_pInterval; }
    wxStaticText* GetSamplesLabel() const { return m_pSamplesLabel; }
    CNumericEdit* GetSamples() const { return m_pSamples; }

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
    void makeControls();
    void enableFileControls(bool on);
    void modified();
    void onSaveToFile();
    void onBrowse();
    void onRunExerciser();
    void onIntervalScrolled();
    void onSamplesLeft(wxFocusEvent& event);
    CReportsDoc* findReport(int reportId);

    CAnalAdvPADoc& m_project;
    CAnalAdvPASettings& m_settings;
    std::function<void()> m_showProgramPage;
    IProjectWindowHost* m_pApp;
    std::unique_ptr<CPerfSamplingRun> m_run;
    wxTimer m_timer;

    wxCheckBox* m_pSaveToFile = nullptr;
    wxTextCtrl* m_pOutputFile = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxCheckBox* m_pRunExerciser = nullptr;
    wxStaticText* m_pIntervalText = nullptr;
    CScrollBarEx* m_pInterval = nullptr;
    wxStaticText* m_pSamplesLabel = nullptr;
    CNumericEdit* m_pSamples = nullptr;
    wxButton* m_pRun = nullptr;
    // Writing the controls raises their change events: they are not the
    // user's.
    bool m_bShowing = false;
    bool m_bRefusing = false;
};
