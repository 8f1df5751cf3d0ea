/*
 * Carries out the requests of a capture run on the advanced capture window: it sets the run and
 * abort buttons, switches the sheet's pages, collects edits still open in the controls and opens
 * the finished capture. Panel, sheet and form are fetched from the view at each call, and a
 * request whose target does not exist is passed over.
 */
#include "app/projects/ui/AdvRunHost.h"

#include "app/sequencer/AnalSeqPage.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"

#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

CAdvRunHostOfView::CAdvRunHostOfView(CAnalAdvCapFormView& view, IProjectWindowHost& app)
    : CEasyRunHostOfView(app), m_view(view)
{
}

CAdvRunHostOfView::~CAdvRunHostOfView() = default;

// Null when the view has no panel or the panel has no such control, so callers test the result.
wxWindow* CAdvRunHostOfView::control(int id) const
{
    CAnalAdvCapFormPanel* panel = m_view.GetPanel();
    return panel ? panel->FindWindow(id) : nullptr;
}

void CAdvRunHostOfView::SetRunButtonText(const char* text)
{
    if (wxWindow* button = control(CAnalAdvCapFormPanel::ID_RUN))
        button->SetLabel(text);
}

void CAdvRunHostOfView::EnableRunButton(bool on)
{
    if (wxWindow* button = control(CAnalAdvCapFormPanel::ID_RUN))
        button->Enable(on);
}

void CAdvRunHostOfView::EnableAbort(bool on)
{
    if (wxWindow* button = control(CAnalAdvCapFormPanel::ID_ABORT))
        button->Enable(on);
}

void CAdvRunHostOfView::ShowTriggerPage()
{
    if (CAnalAdvCapSheet* sheet = m_view.GetSheet())
        sheet->ShowPage(advcapsheet::PageTimingAnalyzer);
}

void CAdvRunHostOfView::TakeControls()
{
    // The auto-run count as the field shows it, even while it has the focus.
    CAnalAdvCapForm* form = m_view.GetForm();
    auto* field = dynamic_cast<wxTextCtrl*>(control(CAnalAdvCapFormPanel::ID_AUTO_RUN_COUNT));
    // The count matters only with auto-run on; otherwise the field is not read.
    if (!form || !field || !form->m_bAutoRun)
        return;
    const std::string text(field->GetValue().utf8_str());
    // An empty field is handed on as 0, and "12" as 12.
    form->LeaveAutoRunCount(text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10));
}

void CAdvRunHostOfView::EndPendingPageEdit()
{
    // The packets page ends an edit in place when its editor is clicked.
    CAnalAdvCapSheet* sheet = m_view.GetSheet();
    if (wxWindow* page = sheet ? sheet->GetPageWindow(advcapsheet::PagePackets) : nullptr) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(page);
        // ProcessEvent runs the page's handlers before it returns, so the click has been dealt
        // with when the caller goes on; a queued event would come later.
        page->GetEventHandler()->ProcessEvent(click);
    }
}

bool CAdvRunHostOfView::CheckSequencerPage()
{
    CAnalAdvCapSheet* sheet = m_view.GetSheet();
    auto* page = sheet ? dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(advcapsheet::PageSequencer)) : nullptr;
    // A sequencer page that does not exist cannot object, so the answer is then true.
    return !page || page->CanLeave() != FALSE;
}

void CAdvRunHostOfView::ShowProgramPage()
{
    if (CAnalAdvCapSheet* sheet = m_view.GetSheet())
        sheet->ShowPage(advcapsheet::PageExerciserProgram);
}

void CAdvRunHostOfView::ShowInformation(const CString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

bool CAdvRunHostOfView::IsKeepAliveGenerationOn() const
{
    return m_app.GetBoardStateWord() != 0;
}

bool CAdvRunHostOfView::OpenCaptureAskingToSave(const CString& path, bool save)
{
    if (!OpenCaptureDocument(path, save))
        return false;
    // The document can be looked up only after the opening succeeded. One that is not a
    // CTransfersDoc is left as it is, and the result is still true.
    if (auto* trace = dynamic_cast<CTransfersDoc*>(GetLastCaptureDocument()))
        trace->SetAskSaveOnClose();
    return true;
}
