// CEasyRunHostOfView: what the easy capture project's run flow
// (CEasyCaptureRun, app/projects/capture) asks of the program, carried out by the
// project's window: its Run and Abort buttons, the window timers, the
// application's busy count, lock and progress bar, the run engine and the
// analyzer hardware, and the frame's trace documents.
#pragma once

#include "app/projects/capture/EasyCaptureRun.h"

#include <map>
#include <memory>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class CAnalCapFormView;
class IProjectWindowHost;
class CWaitPopupDlg;
class wxDocument;

class CEasyRunHostOfView : public wxEvtHandler, public virtual IEasyRunHost
{
public:
    CEasyRunHostOfView(CAnalCapFormView& view, IProjectWindowHost& app);
    ~CEasyRunHostOfView() override;

    void SetRun(CEasyCaptureRun* run) { m_pRun = run; }
    // The trace window the last capture opened (null when none).
    wxDocument* GetLastCaptureDocument() const { return m_lastDocument.get(); }
    // The simulation notice while it shows.
    CWaitPopupDlg* GetNotice() const { return m_notice.get(); }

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
    void ShowTriggerPage() override;
    void StoreTriggerPageFields() override;
    void TakeControls() override;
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
    bool WriteTempProject(CAnalAdvCapDoc& project) override;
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

protected:
    // For the windows of other project kinds, which carry out the window's
    // part themselves.
    explicit CEasyRunHostOfView(IProjectWindowHost& app);
    // The trace window the last capture opened.
    void setLastCaptureDocument(wxDocument* doc) { m_lastDocument = doc; }

    IProjectWindowHost& m_app;

private:
    void onTimer(wxTimerEvent& event);
    // Saves the capture left to save once its window has drawn; nothing
    // when there is none or its window closed.
    void savePendingCapture();

    // The easy project's window; null for other kinds.
    CAnalCapFormView* m_pView = nullptr;
    CEasyCaptureRun* m_pRun = nullptr;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    wxWeakRef<wxDocument> m_lastDocument;
    // The capture whose whole save waits for its first rows to be drawn,
    // and the name it is saved under.
    wxWeakRef<wxDocument> m_pendingSave;
    wxString m_pendingSaveName;
    wxWeakRef<CWaitPopupDlg> m_notice;
    bool m_bWaitCursor = false;
};
