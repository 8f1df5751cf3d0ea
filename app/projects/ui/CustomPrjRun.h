// CCustomPrjRunOfView: the run of a custom project's window. It carries out
// what the capture run (CCustomCaptureRun, app/projects/capture) asks of the
// program through the project windows' run host (ProjectRunHost.h), with
// the window's Run and Abort buttons, its pages and its timers (reported
// to the form); and the performance runs (CCustomPerfRun), hosted as the
// performance projects' windows host theirs (CPerfRunHostOfWindow), on
// timer 7 (easy option) or 8 (advanced option).
#pragma once

#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/capture/CustomPerfRun.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/PerfRunPanel.h"
#include "app/projects/ui/ProjectRunHost.h"

#include <memory>

class CCustomPrjRunOfView : public CProjectRunHostOfView, public ICustomPrjRun, public ICustomCaptureHost
{
public:
    CCustomPrjRunOfView(CCustomPrjFormView& view, IProjectWindowHost& app);
    ~CCustomPrjRunOfView() override;

    // Installs the run into every custom project window.
    static void Install();

    // ICustomPrjRun
    void OnRun(customprj::ERun run) override;
    void OnAbort() override;
    void Cancel() override;

    CCustomCaptureRun* GetCaptureRun() const { return m_capture.get(); }
    // The performance run (null before the first).
    CCustomPerfRun* GetPerformanceRun() const { return m_performance.get(); }
    // The timer the performance run polls on (7 or 8).
    int GetPerformanceTimerId() const { return m_nPerfTimer; }

    // ICustomCaptureHost: the window's part
    void SetRunButtonText(const char* text) override;
    void EnableRunButton(bool on) override;
    void EnableAbort(bool on) override;
    void ShowTriggerPage() override { ShowPage(customprj::PageEasyCapture); }
    void StoreTriggerPageFields() override {}
    void TakeControls() override {}
    bool WriteTempProject(CAnalAdvCapDoc&) override { return true; }
    void ShowPage(customprj::EPage page) override;
    void CommitPageEdits() override;
    bool SequencerCanLeave() override;
    bool HasNoRecordedData() override { return false; }
    void ShowWaitNotice(const CString& text) override;
    bool SkipHighSpeedProgramCheck() override { return false; }
    bool CheckOutputFiles(CAnalPrjSettings& settings) override;
    int CheckLoops(CTransferList& program) override;

protected:
    void onRunTimer(int id) override;
    void onTimerStarted(int id) override;
    void onTimerStopped(int id) override;

private:
    void runPerformance(bool easy);

    CCustomPrjFormView& m_view;
    std::unique_ptr<CCustomCaptureRun> m_capture;
    std::unique_ptr<CPerfRunHostOfWindow> m_perfHost;
    std::unique_ptr<CCustomPerfRun> m_performance;
    int m_nPerfTimer = 0;
    CAnalPrjSettings* m_pPerfSettings = nullptr;
    bool m_bPerfEasyExerciser = false;
};
