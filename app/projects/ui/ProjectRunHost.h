// CProjectRunHostOfView: what a capture run of a project window asks of the
// program (IEasyRunHost), carried out the same way for every kind of
// project: the window's timers, the application's busy count, lock and
// progress bar, the messages, the run engine and the analyzer hardware,
// the frame's trace documents and the simulation notice. The easy,
// advanced and custom project windows' run hosts derive from it and add
// their window's part (the Run and Abort buttons, the pages); so do the
// windows of further project kinds that run captures.
#pragma once

#include "app/projects/capture/EasyCaptureRun.h"
#include "platform/CString.h"

#include <map>
#include <memory>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class IProjectWindowHost;
class CWaitPopupDlg;
class wxDocument;

class CProjectRunHostOfView : public wxEvtHandler, public virtual IEasyRunHost
{
public:
    ~CProjectRunHostOfView() override;

    // The trace window the last capture opened (null when none).
    wxDocument* GetLastCaptureDocument() const { return m_lastDocument.get(); }
    // The notice while it shows.
    CWaitPopupDlg* GetNotice() const { return m_notice.get(); }
    // The window timer of an id once it was first started (null before).
    wxTimer* GetTimer(int id) const
    {
        const auto found = m_timers.find(id);
        return found == m_timers.end() ? nullptr : found->second.get();
    }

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
    void SetWaitCursor(bool on) override;
    void ShowProgress(const char* text) override;
    void StepProgress() override;
    void HideProgress() override;
    bool CloseOutputFile(const CString& path, bool timing) override;
    bool CloseTemplateDocuments(bool timing) override;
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
    // How an opened capture is saved whole under its own name: at once, or
    // once its window has drawn its first rows (and at once before anything
    // records over the board's memory or closes the trace).
    enum class ECaptureSave
    {
        AtOnce,
        AfterFirstRows
    };

    CProjectRunHostOfView(IProjectWindowHost& app, ECaptureSave save);

    // A timer of the run went off.
    virtual void onRunTimer(int id) = 0;
    // A timer of the run was started or stopped (the window may show it).
    virtual void onTimerStarted(int) {}
    virtual void onTimerStopped(int) {}

    // A notice for kNoticeShownMs, over the frame.
    void showNotice(const CString& text);
    // The trace window the last capture opened.
    void setLastCaptureDocument(wxDocument* doc) { m_lastDocument = doc; }

    IProjectWindowHost& m_app;

private:
    void onTimer(wxTimerEvent& event);
    // Saves the capture left to save; nothing when there is none or its
    // window closed.
    void savePendingCapture();
    // Opens the run's timing file in its window (the timing template
    // chosen by the file's extension); a window still showing an earlier
    // run's file under that name is closed first.
    bool openTimingFile();

    const ECaptureSave m_save;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    wxWeakRef<wxDocument> m_lastDocument;
    // The capture whose whole save waits for its first rows to be drawn,
    // and the name it is saved under.
    wxWeakRef<wxDocument> m_pendingSave;
    wxString m_pendingSaveName;
    wxWeakRef<CWaitPopupDlg> m_notice;
    bool m_bWaitCursor = false;
};
