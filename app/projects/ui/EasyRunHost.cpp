#include "app/projects/ui/EasyRunHost.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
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
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

CEasyRunHostOfView::CEasyRunHostOfView(CAnalCapFormView& view, IProjectWindowHost& app) : m_app(app), m_pView(&view)
{
    Bind(wxEVT_TIMER, &CEasyRunHostOfView::onTimer, this);
}

CEasyRunHostOfView::CEasyRunHostOfView(IProjectWindowHost& app) : m_app(app)
{
    Bind(wxEVT_TIMER, &CEasyRunHostOfView::onTimer, this);
}

CEasyRunHostOfView::~CEasyRunHostOfView()
{
    savePendingCapture();
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    if (m_bWaitCursor)
        wxEndBusyCursor();
    if (m_notice)
        m_notice->Destroy();
}

void CEasyRunHostOfView::onTimer(wxTimerEvent& event)
{
    if (m_pRun)
        m_pRun->OnTimer(event.GetId());
}

void CEasyRunHostOfView::SetTimer(int id, int ms)
{
    std::unique_ptr<wxTimer>& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<wxTimer>(this, id);
    timer->Start(ms);
}

void CEasyRunHostOfView::KillTimer(int id)
{
    auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->Stop();
}

void CEasyRunHostOfView::SetRequiredHardwareMode(int mode)
{
    m_app.SetRequiredHardwareMode(static_cast<DWORD>(mode));
}

void CEasyRunHostOfView::LockOperation()
{
    m_app.LockOperation();
}

bool CEasyRunHostOfView::IsOperationLocked() const
{
    return m_app.IsOperationLocked() != 0;
}

int CEasyRunHostOfView::GetBusyCount() const
{
    return m_app.GetBusyCount();
}

void CEasyRunHostOfView::BeginBusy()
{
    m_app.BeginBusy();
}

void CEasyRunHostOfView::EndBusy()
{
    m_app.EndBusy();
}

void CEasyRunHostOfView::ShowMessage(const CString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CEasyRunHostOfView::AskOkCancel(const CString& text)
{
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CEasyRunHostOfView::SetRunButtonText(const char* text)
{
    if (CAnalCapFormPanel* panel = m_pView ? m_pView->GetPanel() : nullptr)
        if (wxWindow* button = panel->FindWindow(CAnalCapFormPanel::ID_RUN))
            button->SetLabel(text);
}

void CEasyRunHostOfView::EnableRunButton(bool on)
{
    if (CAnalCapFormPanel* panel = m_pView ? m_pView->GetPanel() : nullptr)
        if (wxWindow* button = panel->FindWindow(CAnalCapFormPanel::ID_RUN))
            button->Enable(on);
}

void CEasyRunHostOfView::EnableAbort(bool on)
{
    if (CAnalCapFormPanel* panel = m_pView ? m_pView->GetPanel() : nullptr)
        if (wxWindow* button = panel->FindWindow(CAnalCapFormPanel::ID_ABORT))
            button->Enable(on);
}

void CEasyRunHostOfView::ShowTriggerPage()
{
    CAnalCapSheet* sheet = m_pView ? m_pView->GetSheet() : nullptr;
    wxWindow* page = sheet ? sheet->GetPageWindow(capsheet::PageTrigger) : nullptr;
    if (!page)
        return;
    const int index = sheet->FindPage(page);
    if (index != wxNOT_FOUND)
        sheet->SetSelection(static_cast<size_t>(index));
}

void CEasyRunHostOfView::StoreTriggerPageFields()
{
    CAnalCapSheet* sheet = m_pView ? m_pView->GetSheet() : nullptr;
    if (auto* page = sheet ? dynamic_cast<CAnalCapDlg*>(sheet->GetPageWindow(capsheet::PageTrigger)) : nullptr)
        page->CommitAddressFields();
}

void CEasyRunHostOfView::TakeControls()
{
    // The auto-run count as the field shows it, even while it has the focus.
    CAnalCapFormPanel* panel = m_pView ? m_pView->GetPanel() : nullptr;
    CAnalCapForm* form = m_pView ? m_pView->GetForm() : nullptr;
    if (!panel || !form || !form->m_bAutoRun)
        return;
    if (wxTextCtrl* field = panel->ControlText(CAnalCapFormPanel::ID_AUTO_RUN_COUNT)) {
        const std::string text(field->GetValue().utf8_str());
        const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
        if (value >= 1 && value <= CAnalCapForm::kMaxAutoRunField)
            form->LeaveAutoRunCount(static_cast<int>(value));
    }
}

void CEasyRunHostOfView::SetWaitCursor(bool on)
{
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

void CEasyRunHostOfView::ShowProgress(const char* text)
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl()) {
        progress->SetMax(100);
        progress->Clear();
        progress->Show();
        progress->SetText(text);
    }
}

void CEasyRunHostOfView::StepProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Increment();
}

void CEasyRunHostOfView::HideProgress()
{
    if (CMorvenalProgressCtrl* progress = m_app.GetProgressCtrl())
        progress->Hide();
}

bool CEasyRunHostOfView::CloseOutputFile(const CString& path, bool timing)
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

void CEasyRunHostOfView::CloseTemplateDocuments(bool timing)
{
    savePendingCapture();
    wxDocManager* docs = docManager();
    wxDocTemplate* temp = captureTemplate(docs, timing);
    if (!temp)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == temp)
            docs->CloseDocument(doc, true);
}

bool CEasyRunHostOfView::OpenCaptureDocument(const CString& path, bool save)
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
        m_pendingSave = doc;
        m_pendingSaveName = name;
        CallAfter(&CEasyRunHostOfView::savePendingCapture);
    }
    if (IProjectFrame* frame = mainFrame())
        frame->OnNewCaptureDocument(doc);
    if (auto* view = dynamic_cast<CTransfersView*>(doc->GetFirstView()))
        if (CTraceViewerPane* pane = view->GetPane())
            pane->PrepareNonControlTransfersAfterCapture();
    return true;
}

void CEasyRunHostOfView::savePendingCapture()
{
    wxDocument* doc = m_pendingSave.get();
    m_pendingSave = nullptr;
    if (doc)
        doc->OnSaveDocument(m_pendingSaveName);
}

void CEasyRunHostOfView::MinimiseChildren()
{
    if (IProjectFrame* frame = mainFrame())
        frame->MinimizeAllChildFrames(TRUE);
}

void CEasyRunHostOfView::TileHorizontally()
{
    if (auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(projectwindowhost::FrameWindow()))
        frame->Tile(wxHORIZONTAL);
}

void CEasyRunHostOfView::ShowSimulationNotice()
{
    if (m_notice)
        m_notice->Destroy();
    auto* notice = new CWaitPopupDlg(projectwindowhost::FrameWindow(), TRUE, easyrun::kTextSimulation);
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

void CEasyRunHostOfView::YieldToPendingEvents()
{
    if (wxTheApp)
        wxTheApp->Yield(true);
}

bool CEasyRunHostOfView::IsSimulationMode() const
{
    return m_app.GetAnalyzerHardware().IsSimulationMode() != FALSE;
}

bool CEasyRunHostOfView::IsHardwarePresent()
{
    return m_app.GetAnalyzerHardware().IsHardwarePresent() != FALSE;
}

easyrun::SBoardFacts CEasyRunHostOfView::GetBoardFacts()
{
    return {m_app.GetAnalyzerHardware().GetKeptSampleMemorySize(), static_cast<int>(m_app.GetBoardType())};
}

CCapturePatternSettings& CEasyRunHostOfView::CaptureDescription()
{
    return m_app.GetAnalyzerHardware().GetCapturePatterns();
}

CDataTriggerRecord& CEasyRunHostOfView::DataTrigger()
{
    return m_app.GetAnalyzerHardware().GetCurrentChip().GetTriggerRecord();
}

bool CEasyRunHostOfView::WriteTempProject(CAnalAdvCapDoc& project)
{
    std::string path = m_app.GetUserSystemDataDir().str();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += CRunEngine::kTempProjectName;
    if (project.OnSaveDocument(path.c_str()))
        return true;
    CString text;
    text.Format("The capture's project could not be written:\n%s", path.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return false;
}

void CEasyRunHostOfView::AttachSettings(CAnalPrjSettings* settings)
{
    m_app.GetRunEngine().AttachSettings(settings);
}

bool CEasyRunHostOfView::StartEngine()
{
    // The board's memory is about to be recorded over.
    savePendingCapture();
    return m_app.GetRunEngine().Run() != FALSE;
}

int CEasyRunHostOfView::GetTimingStatus()
{
    CRunEngine& engine = m_app.GetRunEngine();
    if (!engine.GetSettings() || !engine.GetSettings()->m_bTimingAnalyzer)
        return 0;
    return engine.PollTimingAnalyzer();
}

bool CEasyRunHostOfView::IsProtocolCaptureComplete()
{
    return m_app.GetRunEngine().PollRunEnd() != FALSE;
}

void CEasyRunHostOfView::StopEngine()
{
    m_app.GetRunEngine().Stop();
}

void CEasyRunHostOfView::StopTimingCapture()
{
    m_app.GetRunEngine().StopTimingAnalyzer();
}

bool CEasyRunHostOfView::ExtractSample()
{
    savePendingCapture();
    return m_app.GetRunEngine().ExtractSample(1) != FALSE;
}

bool CEasyRunHostOfView::SaveTimingSample()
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
        return engine.SaveTimingFile(trace->GetTriggerItemCode(), id) != FALSE;
    }
    return engine.SaveTimingFile() != FALSE;
}

bool CEasyRunHostOfView::OpenSimulatedSample()
{
    if (!m_app.GetRunEngine().OpenDemoSample())
        return false;
    if (wxDocManager* docs = docManager())
        m_lastDocument = docs->GetCurrentDocument();
    return true;
}

bool CEasyRunHostOfView::OpenSimulatedTiming()
{
    // Without a board the demonstration timing document is the run's
    // timing file.
    return m_app.GetRunEngine().OpenDemoTiming() != FALSE;
}
