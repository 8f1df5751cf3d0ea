// CCustomPrjRunOfView: the run of a custom project's window. It carries out
// what the capture run (CCustomCaptureRun, app/projects/capture) asks of the
// program through the project windows' run host (ProjectRunHost.h), with
// the window's Run and Abort buttons, its pages and its timers (reported
// to the form). Performance runs are not carried out here.
#pragma once

#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/ProjectRunHost.h"

#include <memory>

class CCustomPrjRunOfView : public CProjectRunHostOfView, public ICustomPrjRun, public ICustomCaptureHost
{
public:
    static constexpr const char* kPerformanceNotYet = "Performance runs of custom projects are not available yet.";

    CCustomPrjRunOfView(CCustomPrjFormView& view, IProjectWindowHost& app);
    ~CCustomPrjRunOfView() override;

    // Installs the run into every custom project window.
    static void Install();

    // ICustomPrjRun
    void OnRun(customprj::ERun run) override;
    void OnAbort() override;
    void Cancel() override;

    CCustomCaptureRun* GetCaptureRun() const { return m_capture.get(); }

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
    CCustomPrjFormView& m_view;
    std::unique_ptr<CCustomCaptureRun> m_capture;
};
