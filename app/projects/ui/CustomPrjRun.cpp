#include "app/projects/ui/CustomPrjRun.h"

#include "app/capture/TransferList.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/controls/WaitPopupDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "common/MorvenalProgressCtrl.h"
#include "platform/MessageBox.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/utils.h>

#include <cstring>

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

void CCustomPrjRunOfView::Install()
{
    CCustomPrjFormView::SetRunMaker([](CCustomPrjFormView& view) -> std::unique_ptr<ICustomPrjRun> {
        IProjectWindowHost* app = projectwindowhost::Get();
        if (!app)
            return nullptr;
        return std::make_unique<CCustomPrjRunOfView>(view, *app);
    });
}

CCustomPrjRunOfView::CCustomPrjRunOfView(CCustomPrjFormView& view, IProjectWindowHost& app) : m_view(view), m_app(app)
{
    Bind(wxEVT_TIMER, &CCustomPrjRunOfView::onTimer, this);
}

CCustomPrjRunOfView::~CCustomPrjRunOfView()
{
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    if (m_bWaitCursor)
        wxEndBusyCursor();
    if (m_notice)
        m_notice->Destroy();
    if (m_capture && m_app.GetRunEngine().GetSettings() == &m_capture->GetRunSettings())
        m_app.GetRunEngine().AttachSettings(nullptr);
}

void CCustomPrjRunOfView::OnRun(customprj::ERun run)
{
    using customprj::ERun;
    if (run != ERun::EasyCapture && run != ERun::AdvancedCapture) {
        if (run != ERun::None)
            AfxMessageBox(kPerformanceNotYet, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CCustomPrjDoc* project = m_view.GetProject();
    auto* settings = project ? dynamic_cast<CAnalCapSettings*>(project->GetData().GetSettings()) : nullptr;
    if (!settings)
        return;
    if (!m_capture || m_capture->GetState() == easyrun::State::Idle) {
        const bool easyExerciser = project->GetData().GetTemplateInfo().IsComponentEnabled(customprj::CompEasyExerciser);
        if (!m_capture)
            m_capture = std::make_unique<CCustomCaptureRun>(*settings, easyExerciser, *this);
    }
    m_capture->OnRun(run == ERun::EasyCapture);
}

void CCustomPrjRunOfView::OnAbort()
{
    if (m_capture)
        m_capture->OnAbort();
}

void CCustomPrjRunOfView::Cancel()
{
    if (m_capture) {
        m_capture->Cancel();
        if (m_app.GetRunEngine().GetSettings() == &m_capture->GetRunSettings())
            m_app.GetRunEngine().AttachSettings(nullptr);
    }
}

void CCustomPrjRunOfView::onTimer(wxTimerEvent& event)
{
    if (m_capture)
        m_capture->OnTimer(event.GetId());
}

void CCustomPrjRunOfView::SetTimer(int id, int ms)
{
    std::unique_ptr<wxTimer>& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<wxTimer>(this, id);
    timer->Start(ms);
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStarted(id);
}

void CCustomPrjRunOfView::KillTimer(int id)
{
    auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->Stop();
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStopped(id);
}

void CCustomPrjRunOfView::SetRequiredHardwareMode(int mode)
{
    m_app.SetRequiredHardwareMode(static_cast<DWORD>(mode));
}

void CCustomPrjRunOfView::LockOperation()
{
    m_app.LockOperation();
}

bool CCustomPrjRunOfView::IsOperationLocked() const
{
    return m_app.IsOperationLocked() != 0;
}

int CCustomPrjRunOfView::GetBusyCount() const
{
    return m_app.GetBusyCount();
}

void CCustomPrjRunOfView::BeginBusy()
{
    m_app.BeginBusy();
}

void CCustomPrjRunOfView::EndBusy()
{
    m_app.EndBusy();
}

void CCustomPrjRunOfView::ShowMessage(const CString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CCustomPrjRunOfView::AskOkCancel(const CString& text)
{
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CCustomPrjRunOfView::SetRunButtonText(const char* text)
{
    m_view.SetRunCaption(text);
}

void CCustomPrjRunOfView::EnableRunButton(bool on)
{
    if (CCustomPrjFormPanel* panel = m_view.GetPanel())
        panel->GetRunButton()->Enable(on);
}

void CCustomPrjRunOfView::EnableAbort(bool on)
{
    if (CCustomPrjFormPanel* panel = m_view.GetPanel())
        panel->GetAbortButton()->Enable(on);
}

void CCustomPrjRunOfView::ShowPage(customprj::EPage page)
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    wxWindow* window = sheet ? sheet->GetPageWindow(page) : nullptr;
    if (!window)
        return;
    const int index = sheet->FindPage(window);
    if (index != wxNOT_FOUND)
        sheet->SetSelection(static_cast<size_t>(index));
}

void CCustomPrjRunOfView::CommitPageEdits()
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    if (!sheet)
        return;
    // The packet page ends an edit in place when its editor is clicked.
    if (wxWindow* page = sheet->GetPageWindow(customprj::PagePacket)) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(click);
    }
    // The easy capture page keeps its typed address and endpoint.
    if (auto* page = dynamic_cast<CAnalCapDlg*>(sheet->GetPageWindow(customprj::PageEasyCapture)))
        page->CommitAddressFields();
}

bool CCustomPrjRunOfView::SequencerCanLeave()
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    auto* page = sheet ? dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(customprj::PageSequencer)) : nullptr;
    if (!page || page->CanLeave())
        return true;
    ShowPage(customprj::PageSequencer);
    return false;
}

void CCustomPrjRunOfView::SetWaitCursor(bool on)
{
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

void CCustomPrjRunOfView::ShowProgress(const char* text)
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl()) {
        progress->SetMax(100);
        progress->Clear();
        progress->Show();
        progress->SetText(text);
    }
}

void CCustomPrjRunOfView::StepProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Increment();
}

void CCustomPrjRunOfView::HideProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Hide();
}

bool CCustomPrjRunOfView::CloseOutputFile(const CString& path, bool timing)
{
    IProjectFrame* frame = mainFrame();
    if (!frame)
        return true;
    if (timing) {
        frame->CloseTimingFileBeforeProgramming(path);
        return true;
    }
    return frame->CloseSampleFileBeforeProgramming(path) != FALSE;
}

void CCustomPrjRunOfView::CloseTemplateDocuments(bool timing)
{
    wxDocManager* docs = docManager();
    wxDocTemplate* temp = captureTemplate(docs, timing);
    if (!temp)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == temp)
            docs->CloseDocument(doc, true);
}

bool CCustomPrjRunOfView::OpenCaptureDocument(const CString& path, bool save)
{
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
    trace->GetEngine().SetStoreOption(&m_app.GetRunEngine());
    if (!doc->OnOpenDocument(name)) {
        doc->DeleteAllViews();
        return false;
    }
    docs->AddFileToHistory(name);
    doc->Activate();
    doc->UpdateAllViews();
    m_lastDocument = doc;
    // The capture is written out whole under its own name: the file no
    // longer depends on the board's memory, which the next run records over.
    if (save)
        doc->OnSaveDocument(name);
    if (IProjectFrame* frame = mainFrame())
        frame->OnNewCaptureDocument(doc);
    if (auto* view = dynamic_cast<CTransfersView*>(doc->GetFirstView()))
        if (CTraceViewerPane* pane = view->GetPane())
            pane->PrepareNonControlTransfersAfterCapture();
    return true;
}

void CCustomPrjRunOfView::MinimiseChildren()
{
    if (IProjectFrame* frame = mainFrame())
        frame->MinimizeAllChildFrames(TRUE);
}

void CCustomPrjRunOfView::TileHorizontally()
{
    if (auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(projectwindowhost::FrameWindow()))
        frame->Tile(wxHORIZONTAL);
}

void CCustomPrjRunOfView::showPopup(const CString& text)
{
    if (m_notice)
        m_notice->Destroy();
    auto* notice = new CWaitPopupDlg(projectwindowhost::FrameWindow(), TRUE, text);
    m_notice = notice;
    notice->ShowAndPaint();
    // The popup goes by itself; the program goes on meanwhile.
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

void CCustomPrjRunOfView::ShowSimulationNotice()
{
    showPopup(easyrun::kTextSimulation);
}

void CCustomPrjRunOfView::ShowWaitNotice(const CString& text)
{
    showPopup(text);
}

void CCustomPrjRunOfView::YieldToPendingEvents()
{
    if (wxTheApp)
        wxTheApp->Yield(true);
}

bool CCustomPrjRunOfView::IsSimulationMode() const
{
    return m_app.GetAnalyzerHardware().IsSimulationMode() != FALSE;
}

bool CCustomPrjRunOfView::IsHardwarePresent()
{
    return m_app.GetAnalyzerHardware().IsHardwarePresent() != FALSE;
}

easyrun::SBoardFacts CCustomPrjRunOfView::GetBoardFacts()
{
    return {m_app.GetAnalyzerHardware().GetKeptSampleMemorySize(), static_cast<int>(m_app.GetBoardType())};
}

CCapturePatternSettings& CCustomPrjRunOfView::CaptureDescription()
{
    return m_app.GetAnalyzerHardware().GetCapturePatterns();
}

CDataTriggerRecord& CCustomPrjRunOfView::DataTrigger()
{
    return m_app.GetAnalyzerHardware().GetCurrentChip().GetTriggerRecord();
}

void CCustomPrjRunOfView::AttachSettings(CAnalPrjSettings* settings)
{
    m_app.GetRunEngine().AttachSettings(settings);
}

bool CCustomPrjRunOfView::StartEngine()
{
    return m_app.GetRunEngine().Run() != FALSE;
}

int CCustomPrjRunOfView::GetTimingStatus()
{
    CRunEngine& engine = m_app.GetRunEngine();
    if (!engine.GetSettings() || !engine.GetSettings()->m_bTimingAnalyzer)
        return 0;
    return engine.PollTimingAnalyzer();
}

bool CCustomPrjRunOfView::IsProtocolCaptureComplete()
{
    return m_app.GetRunEngine().PollRunEnd() != FALSE;
}

void CCustomPrjRunOfView::StopEngine()
{
    m_app.GetRunEngine().Stop();
}

void CCustomPrjRunOfView::StopTimingCapture()
{
    m_app.GetRunEngine().StopTimingAnalyzer();
}

bool CCustomPrjRunOfView::ExtractSample()
{
    return m_app.GetRunEngine().ExtractSample(1) != FALSE;
}

bool CCustomPrjRunOfView::SaveTimingSample()
{
    CRunEngine& engine = m_app.GetRunEngine();
    const CAnalPrjSettings* run = engine.GetSettings();
    // With the protocol analyzer the timing file takes the trace's trigger
    // item and the run's identifier: the two files of the run name each
    // other.
    auto* trace = dynamic_cast<CTransfersDoc*>(m_lastDocument.get());
    if (run && run->m_bProtocolAnalyzer && trace && trace->HasTALink()) {
        SRunIdentifier link;
        trace->GetTALinkId(link);
        BYTE id[16] = {};
        std::memcpy(id, &link.data1, 4);
        std::memcpy(id + 4, &link.data2, 2);
        std::memcpy(id + 6, &link.data3, 2);
        std::memcpy(id + 8, link.data4, 8);
        return engine.SaveTimingFile(trace->GetTriggerItemCode(), id) != FALSE;
    }
    return engine.SaveTimingFile() != FALSE;
}

bool CCustomPrjRunOfView::OpenSimulatedSample()
{
    if (!m_app.GetRunEngine().OpenDemoSample())
        return false;
    if (wxDocManager* docs = docManager())
        m_lastDocument = docs->GetCurrentDocument();
    return true;
}

bool CCustomPrjRunOfView::OpenSimulatedTiming()
{
    return m_app.GetRunEngine().OpenDemoTiming() != FALSE;
}

bool CCustomPrjRunOfView::CheckOutputFiles(CAnalPrjSettings& settings)
{
    return settings.CheckOutputFiles() != FALSE;
}

int CCustomPrjRunOfView::CheckLoops(CTransferList& program)
{
    return program.CheckLoops(TRUE);
}
