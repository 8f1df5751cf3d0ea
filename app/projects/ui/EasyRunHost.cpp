/*
 * Carries out a run's requests on the easy project's window. Each window method looks up the
 * panel, button, sheet or page at the moment of the call and does nothing when one of them is
 * missing. Timer ticks go the other way, to the run given with SetRun. Writing the temporary
 * project needs no window, only the program's data folder.
 */
#include "app/projects/ui/EasyRunHost.h"

#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

CEasyRunHostOfView::CEasyRunHostOfView(CAnalCapFormView& view, IProjectWindowHost& app)
    : CProjectRunHostOfView(app, ECaptureSave::AfterFirstRows), m_pView(&view)
{
}

// The window pointer stays null here, so the button, page and field methods do nothing unless a
// derived class overrides them.
CEasyRunHostOfView::CEasyRunHostOfView(IProjectWindowHost& app)
    : CProjectRunHostOfView(app, ECaptureSave::AfterFirstRows)
{
}

CEasyRunHostOfView::~CEasyRunHostOfView() = default;

void CEasyRunHostOfView::onRunTimer(int id)
{
    // Ticks that come while no run is set are dropped.
    if (m_pRun)
        m_pRun->OnTimer(id);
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
    // SetSelection needs an index, and wxNOT_FOUND must not reach the cast: -1 as a size_t would
    // be a huge page number.
    const int index = sheet->FindPage(page);
    if (index != wxNOT_FOUND)
        sheet->SetSelection(static_cast<size_t>(index));
}

void CEasyRunHostOfView::StoreTriggerPageFields()
{
    CAnalCapSheet* sheet = m_pView ? m_pView->GetSheet() : nullptr;
    // The cast gives null for a page window of another type, which is then left alone.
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
        // strtol reads up to the first character that is no digit: "12x" gives 12 and "abc" gives
        // 0. The range is checked while the value is still a long, so a huge number is dropped
        // before it could be cut down to an int. After a value outside the range the form keeps
        // its count.
        const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
        if (value >= 1 && value <= CAnalCapForm::kMaxAutoRunField)
            form->LeaveAutoRunCount(static_cast<int>(value));
    }
}

bool CEasyRunHostOfView::WriteTempProject(CAnalAdvCapDoc& project)
{
    std::string path = m_app.GetUserSystemDataDir().str();
    // The slash is added only if missing: "/data" and "/data/" both give "/data/" before the file
    // name. An empty folder leaves the bare file name, a path relative to the current directory.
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
