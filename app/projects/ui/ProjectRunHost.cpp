#include "app/projects/ui/ProjectRunHost.h"

#include "app/controls/WaitPopupDlg.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "common/MorvenalProgressCtrl.h"
#include "platform/MessageBox.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

IProjectFrame* mainFrame()
{
    return projectwindowhost::Frame();
}

// The main frame's document manager, when it is the program's.
wxDocManager* docManager()
{
    return dynamic_cast<wxDocManager*>(projectwindowhost::FrameDocuments());
}

// The template of the capture's trace (timing: timing analyzer) documents.
wxDocTemplate* captureTemplate(wxDocManager* docs, bool timing)
{
    auto* documents = dynamic_cast<IProjectDocuments*>(docs);
    return documents ? documents->GetCaptureTemplate(timing) : nullptr;
}

} // namespace

CProjectRunHostOfView::CProjectRunHostOfView(IProjectWindowHost& app, ECaptureSave save) : m_app(app), m_save(save)
{
    Bind(wxEVT_TIMER, &CProjectRunHostOfView::onTimer, this);
}

CProjectRunHostOfView::~CProjectRunHostOfView()
{
    savePendingCapture();
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    if (m_bWaitCursor)
        wxEndBusyCursor();
    if (m_notice)
        m_notice->Destroy();
}

void CProjectRunHostOfView::onTimer(wxTimerEvent& event)
{
    onRunTimer(event.GetId());
}

void CProjectRunHostOfView::SetTimer(int id, int ms)
{
    std::unique_ptr<wxTimer>& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<wxTimer>(this, id);
    timer->Start(ms);
    onTimerStarted(id);
}

void CProjectRunHostOfView::KillTimer(int id)
{
    auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->Stop();
    onTimerStopped(id);
}

void CProjectRunHostOfView::SetRequiredHardwareMode(int mode)
{
    m_app.SetRequiredHardwareMode(static_cast<DWORD>(mode));
}

void CProjectRunHostOfView::LockOperation()
{
    m_app.LockOperation();
}

bool CProjectRunHostOfView::IsOperationLocked() const
{
    return m_app.IsOperationLocked() != 0;
}

int CProjectRunHostOfView::GetBusyCount() const
{
    return m_app.GetBusyCount();
}

void CProjectRunHostOfView::BeginBusy()
{
    m_app.BeginBusy();
}

void CProjectRunHostOfView::EndBusy()
{
    m_app.EndBusy();
}

void CProjectRunHostOfView::ShowMessage(const CString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CProjectRunHostOfView::AskOkCancel(const CString& text)
{
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CProjectRunHostOfView::SetWaitCursor(bool on)
{
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

void CProjectRunHostOfView::ShowProgress(const char* text)
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl()) {
        progress->SetMax(100);
        progress->Clear();
        progress->Show();
        progress->SetText(text);
    }
}

void CProjectRunHostOfView::StepProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Increment();
}

void CProjectRunHostOfView::HideProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Hide();
}

bool CProjectRunHostOfView::CloseOutputFile(const CString& path, bool timing)
{
    savePendingCapture();
    IProjectFrame* frame = mainFrame();
    if (!frame)
        return true;
    if (timing) {
        frame->CloseTimingFileBeforeProgramming(path);
        return true;
    }
    return frame->CloseSampleFileBeforeProgramming(path) != FALSE;
}

bool CProjectRunHostOfView::CloseTemplateDocuments(bool timing)
{
    savePendingCapture();
    wxDocManager* docs = docManager();
    wxDocTemplate* temp = captureTemplate(docs, timing);
    if (!temp)
        return true;
    // A trace whose file is being saved stays: its save is further up this
    // thread and still uses it.
    bool allClosed = true;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == temp && !docclose::CloseUnlessSaving(*docs, doc))
            allClosed = false;
    return allClosed;
}

bool CProjectRunHostOfView::OpenCaptureDocument(const CString& path, bool save)
{
    savePendingCapture();
    wxDocManager* docs = docManager();
    wxDocTemplate* temp = captureTemplate(docs, false);
    if (!temp)
        return false;
    const wxString name = wxString::FromUTF8(path.c_str());
    wxDocument* doc = temp->CreateDocument(name, 0);
    auto* trace = dynamic_cast<CTransfersDoc*>(doc);
    if (!trace) {
        if (doc)
            doc->DeleteAllViews();
        return false;
    }
    doc->SetDocumentName(temp->GetDocumentName());
    doc->SetDocumentTemplate(temp);
    // The file's pages stay on the board: the engine serves them.
    CRunEngine& engine = m_app.GetRunEngine();
    trace->GetEngine().SetStoreOption(&engine);
    if (!doc->OnOpenDocument(name)) {
        doc->DeleteAllViews();
        return false;
    }
    docs->AddFileToHistory(name);
    doc->Activate();
    doc->UpdateAllViews();
    m_lastDocument = doc;
    // The capture is written out whole under its own name, so the file no
    // longer depends on the board's memory (unsaved, the document keeps it
    // under a working name that goes when the window closes). Reading the
    // whole memory takes seconds for a large capture: the save waits until
    // the window has drawn its first rows, and is done at once before
    // anything records over the board's memory or closes the trace.
    if (save) {
        if (m_save == ECaptureSave::AfterFirstRows) {
            m_pendingSave = doc;
            m_pendingSaveName = name;
            CallAfter(&CProjectRunHostOfView::savePendingCapture);
        } else {
            doc->OnSaveDocument(name);
        }
    }
    if (IProjectFrame* frame = mainFrame())
        frame->OnNewCaptureDocument(doc);
    if (auto* view = dynamic_cast<CTransfersView*>(doc->GetFirstView()))
        if (CTraceViewerPane* pane = view->GetPane())
            pane->PrepareNonControlTransfersAfterCapture();
    return true;
}

void CProjectRunHostOfView::savePendingCapture()
{
    wxDocument* doc = m_pendingSave.get();
    m_pendingSave = nullptr;
    if (doc)
        doc->OnSaveDocument(m_pendingSaveName);
}

void CProjectRunHostOfView::MinimiseChildren()
{
    if (IProjectFrame* frame = mainFrame())
        frame->MinimizeAllChildFrames(TRUE);
}

void CProjectRunHostOfView::TileHorizontally()
{
    if (auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(projectwindowhost::FrameWindow()))
        frame->Tile(wxHORIZONTAL);
}

void CProjectRunHostOfView::ShowSimulationNotice()
{
    showNotice(easyrun::kTextSimulation);
}

void CProjectRunHostOfView::showNotice(const CString& text)
{
    if (m_notice)
        m_notice->Destroy();
    auto* notice = new CWaitPopupDlg(projectwindowhost::FrameWindow(), TRUE, text);
    m_notice = notice;
    notice->ShowAndPaint();
    // The notice goes by itself; the program goes on meanwhile.
    wxWeakRef<CWaitPopupDlg> ref(notice);
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [ref, timer](wxTimerEvent&) {
        if (ref)
            ref->Destroy();
        timer->Stop();
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(easyrun::kNoticeShownMs);
}

void CProjectRunHostOfView::YieldToPendingEvents()
{
    if (wxTheApp)
        wxTheApp->Yield(true);
}

bool CProjectRunHostOfView::IsSimulationMode() const
{
    return m_app.GetAnalyzerHardware().IsSimulationMode() != FALSE;
}

bool CProjectRunHostOfView::IsHardwarePresent()
{
    return m_app.GetAnalyzerHardware().IsHardwarePresent() != FALSE;
}

easyrun::SBoardFacts CProjectRunHostOfView::GetBoardFacts()
{
    return {m_app.GetAnalyzerHardware().GetKeptSampleMemorySize(), static_cast<int>(m_app.GetBoardType())};
}

CCapturePatternSettings& CProjectRunHostOfView::CaptureDescription()
{
    return m_app.GetAnalyzerHardware().GetCapturePatterns();
}

CDataTriggerRecord& CProjectRunHostOfView::DataTrigger()
{
    return m_app.GetAnalyzerHardware().GetCurrentChip().GetTriggerRecord();
}

void CProjectRunHostOfView::AttachSettings(CAnalPrjSettings* settings)
{
    m_app.GetRunEngine().AttachSettings(settings);
}

bool CProjectRunHostOfView::StartEngine()
{
    // The board's memory is about to be recorded over.
    savePendingCapture();
    return m_app.GetRunEngine().Run() != FALSE;
}

int CProjectRunHostOfView::GetTimingStatus()
{
    CRunEngine& engine = m_app.GetRunEngine();
    if (!engine.GetSettings() || !engine.GetSettings()->m_bTimingAnalyzer)
        return 0;
    return engine.PollTimingAnalyzer();
}

bool CProjectRunHostOfView::IsProtocolCaptureComplete()
{
    return m_app.GetRunEngine().PollRunEnd() != FALSE;
}

void CProjectRunHostOfView::StopEngine()
{
    m_app.GetRunEngine().Stop();
}

void CProjectRunHostOfView::StopTimingCapture()
{
    m_app.GetRunEngine().StopTimingAnalyzer();
}

bool CProjectRunHostOfView::ExtractSample()
{
    savePendingCapture();
    return m_app.GetRunEngine().ExtractSample(1) != FALSE;
}

bool CProjectRunHostOfView::SaveTimingSample()
{
    CRunEngine& engine = m_app.GetRunEngine();
    const CAnalPrjSettings* run = engine.GetSettings();
    // With the protocol analyzer the timing file takes the trace's trigger
    // item and the run's identifier the trace holds: the two files of the
    // run name each other.
    auto* trace = dynamic_cast<CTransfersDoc*>(m_lastDocument.get());
    if (run && run->m_bProtocolAnalyzer && trace && trace->HasTALink()) {
        SRunIdentifier link;
        trace->GetTALinkId(link);
        BYTE id[16] = {};
        std::memcpy(id, &link.data1, 4);
        std::memcpy(id + 4, &link.data2, 2);
        std::memcpy(id + 6, &link.data3, 2);
        std::memcpy(id + 8, link.data4, 8);
        const bool saved = engine.SaveTimingFile(trace->GetTriggerItemCode(), id) != FALSE;
        if (saved)
            openTimingFile();
        return saved;
    }
    const bool saved = engine.SaveTimingFile() != FALSE;
    if (saved)
        openTimingFile();
    return saved;
}

bool CProjectRunHostOfView::openTimingFile()
{
    const CAnalPrjSettings* run = m_app.GetRunEngine().GetSettings();
    wxDocManager* docs = docManager();
    if (!run || !docs || run->m_strTimingOutput.IsEmpty())
        return false;
    const wxString name = wxString::FromUTF8(run->m_strTimingOutput.c_str());
    // The file now holds this run's capture: a window on the earlier one
    // would save stale samples over it.
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc->GetFilename() == name) {
            doc->Modify(false);
            docclose::CloseUnlessSaving(*docs, doc);
            break;
        }
    return docs->CreateDocument(name, wxDOC_SILENT) != nullptr;
}

bool CProjectRunHostOfView::OpenSimulatedSample()
{
    wxDocManager* docs = docManager();
    std::vector<wxDocument*> before;
    if (docs)
        for (wxDocument* doc : docs->GetDocumentsVector())
            before.push_back(doc);
    if (!m_app.GetRunEngine().OpenDemoSample()) {
        // The demonstration could not become the run's file (the save has
        // said why): it is closed unchanged, so that nothing is later saved
        // over the shipped demonstration file.
        if (docs)
            for (wxDocument* doc : docs->GetDocumentsVector())
                if (std::find(before.begin(), before.end(), doc) == before.end()) {
                    doc->Modify(false);
                    docclose::CloseUnlessSaving(*docs, doc);
                }
        return false;
    }
    if (docs)
        m_lastDocument = docs->GetCurrentDocument();
    return true;
}

bool CProjectRunHostOfView::OpenSimulatedTiming()
{
    // Without a board the demonstration timing document is the run's
    // timing file.
    const bool copied = m_app.GetRunEngine().OpenDemoTiming() != FALSE;
    if (copied)
        openTimingFile();
    return copied;
}
