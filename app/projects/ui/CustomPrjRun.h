// CCustomPrjRunOfView: the run of a custom project's window. It carries out
// what the capture run (CCustomCaptureRun, app/projects/capture) asks of the
// program with the window's Run and Abort buttons, the window's timers
// (reported to the form), the application's busy count, lock and progress
// bar, the run engine, the analyzer hardware and the frame's trace
// documents. Performance runs are not carried out here.
#pragma once

#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/ui/CustomPrjFormView.h"

#include <map>
#include <memory>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class IProjectWindowHost;
class CWaitPopupDlg;
class wxDocument;

class CCustomPrjRunOfView : public wxEvtHandler, public ICustomPrjRun, public ICustomCaptureHost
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
    wxDocument* GetLastCaptureDocument() const { return m_lastDocument.get(); }
    CWaitPopupDlg* GetNotice() const { return m_notice.get(); }

    // ICustomCaptureHost
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void SetRequiredHardwareMode(int mode) override;
    void LockOperation() override;
    bool IsOperationLocked() const override;
    int GetBusyCount() const override;
    void BeginBusy() override;
    void EndBusy() override;
    void ShowMessage(const CString& text) override;
    bool AskOkCancel(const CString& text) override;
    void ClearUsbDeviceOpen() override {}
    void SetRunButtonText(const char* text) override;
    void EnableRunButton(bool on) override;
    void EnableAbort(bool on) override;
    void ShowTriggerPage() override { ShowPage(customprj::PageEasyCapture); }
    void StoreTriggerPageFields() override {}
    void TakeControls() override {}
    void SetWaitCursor(bool on) override;
    void ShowProgress(const char* text) override;
    void StepProgress() override;
    void HideProgress() override;
    bool CloseOutputFile(const CString& path, bool timing) override;
    void CloseTemplateDocuments(bool timing) override;
    bool OpenCaptureDocument(const CString& path, bool save) override;
    void MinimiseChildren() override;
    void MaximiseActiveChild() override {}
    void TileHorizontally() override;
    void ShowSimulationNotice() override;
    void YieldToPendingEvents() override;
    bool IsSimulationMode() const override;
    bool IsHardwarePresent() override;
    easyrun::SBoardFacts GetBoardFacts() override;
    CCapturePatternSettings& CaptureDescription() override;
    CDataTriggerRecord& DataTrigger() override;
    bool WriteTempProject(CAnalAdvCapDoc&) override { return true; }
    void AttachSettings(CAnalPrjSettings* settings) override;
    bool StartEngine() override;
    int GetTimingStatus() override;
    bool IsProtocolCaptureComplete() override;
    void StopEngine() override;
    void StopTimingCapture() override;
    bool ExtractSample() override;
    bool SaveTimingSample() override;
    bool OpenSimulatedSample() override;
    bool OpenSimulatedTiming() override;
    void ShowPage(customprj::EPage page) override;
    void CommitPageEdits() override;
    bool SequencerCanLeave() override;
    bool HasNoRecordedData() override { return false; }
    void ShowWaitNotice(const CString& text) override;
    bool SkipHighSpeedProgramCheck() override { return false; }
    bool CheckOutputFiles(CAnalPrjSettings& settings) override;
    int CheckLoops(CTransferList& program) override;

private:
    void onTimer(wxTimerEvent& event);
    void showPopup(const CString& text);

    CCustomPrjFormView& m_view;
    IProjectWindowHost& m_app;
    std::unique_ptr<CCustomCaptureRun> m_capture;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    wxWeakRef<wxDocument> m_lastDocument;
    wxWeakRef<CWaitPopupDlg> m_notice;
    bool m_bWaitCursor = false;
};
