#include "app/projects/ui/CustomPrjRun.h"

#include "app/capture/TransferList.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/MessageBox.h"

#include <wx/button.h>

void CCustomPrjRunOfView::Install()
{
    CCustomPrjFormView::SetRunMaker([](CCustomPrjFormView& view) -> std::unique_ptr<ICustomPrjRun> {
        IProjectWindowHost* app = projectwindowhost::Get();
        if (!app)
            return nullptr;
        return std::make_unique<CCustomPrjRunOfView>(view, *app);
    });
}

CCustomPrjRunOfView::CCustomPrjRunOfView(CCustomPrjFormView& view, IProjectWindowHost& app)
    : CProjectRunHostOfView(app, ECaptureSave::AtOnce), m_view(view)
{
}

CCustomPrjRunOfView::~CCustomPrjRunOfView()
{
    if (m_capture && m_app.GetRunEngine().GetSettings() == &m_capture->GetRunSettings())
        m_app.GetRunEngine().AttachSettings(nullptr);
}

void CCustomPrjRunOfView::onRunTimer(int id)
{
    if (m_capture)
        m_capture->OnTimer(id);
}

void CCustomPrjRunOfView::onTimerStarted(int id)
{
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStarted(id);
}

void CCustomPrjRunOfView::onTimerStopped(int id)
{
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStopped(id);
}

void CCustomPrjRunOfView::ShowWaitNotice(const CString& text)
{
    showNotice(text);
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

bool CCustomPrjRunOfView::CheckOutputFiles(CAnalPrjSettings& settings)
{
    return settings.CheckOutputFiles() != FALSE;
}

int CCustomPrjRunOfView::CheckLoops(CTransferList& program)
{
    return program.CheckLoops(TRUE);
}
