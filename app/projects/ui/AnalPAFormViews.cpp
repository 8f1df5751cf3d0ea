#include "app/projects/ui/AnalPAFormViews.h"

#include "app/controls/ChildFrame.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/projects/ui/AdvPerfRunControls.h"
#include "app/projects/ui/AnalPASheets.h"
#include "app/projects/ui/EasyPerfRunControls.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/controls/CommandIds.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <tuple>
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

wxIMPLEMENT_ABSTRACT_CLASS(CPerfFormView, CProjectFormView);
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvPAFormView, CPerfFormView);
wxIMPLEMENT_DYNAMIC_CLASS(CAnalPAFormView, CPerfFormView);

// --- both windows ---------------------------------------------------------------------------

CPerfFormView::CPerfFormView() = default;

CPerfFormView::~CPerfFormView() = default;

CPerfSheet* CPerfFormView::GetPerfSheet() const
{
    return m_pPanel ? m_pPanel->GetSheet() : nullptr;
}

wxWindow* CPerfFormView::activeSheetPage() const
{
    CPerfSheet* sheet = GetPerfSheet();
    return sheet ? sheet->GetCurrentPage() : nullptr;
}

bool CPerfFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CPerfProjectDoc*>(doc);
    wxAuiMDIParentFrame* parent = MainParent();
    if (!project || !parent)
        return false;
    CChildFrame* frame = makeFrame(doc, parent, [this](wxWindow* window) {
        return m_pPanel = new CPerfFormPanel(window);
    });
    m_routes = std::make_unique<projectpages::CPageCommandRoutes>(
        frame, [this] { return activeSheetPage(); }, [project] { project->SetModifiedFlag(TRUE); });
    bindPagePrinting();
    frame->Show(true);
    return true;
}

void CPerfFormView::OnUpdate(wxView*, wxObject*)
{
    wxDocument* doc = GetDocument();
    if (!doc || !m_pPanel || m_bInitialised)
        return;
    m_bInitialised = true;
    if (CPerfSheet* sheet = makeSheet(m_pPanel, doc)) {
        m_pPanel->SetSheet(sheet);
        sheet->BuildPages();
        makeRunControls(m_pPanel, doc);
    }
    showPrepared(m_pPanel);
    doc->Modify(false);
}

void CPerfFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    if (m_routes)
        m_routes->Install(activate);
    if (!activate || !m_pPanel)
        return;
    // Back at the window during a run, the user comes for Stop: the form
    // shows it once the window has its size.
    CPerfRunPanel* controls = runPanel();
    if (controls && controls->GetRunButton() && controls->GetRunButton()->GetLabel() == perfrun::kStopText) {
        wxWeakRef<wxWindow> button(controls->GetRunButton());
        wxWeakRef<CPerfFormPanel> panel(m_pPanel);
        m_pPanel->CallAfter([panel, button] {
            if (panel && button)
                panel->ScrollIntoView(button.get());
        });
    }
}

bool CPerfFormView::showPage(int kind)
{
    CPerfSheet* sheet = GetPerfSheet();
    wxWindow* page = sheet ? sheet->GetPageWindow(kind) : nullptr;
    const int at = page ? sheet->FindPage(page) : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return false;
    if (sheet->GetSelection() != at)
        sheet->SetSelection(static_cast<size_t>(at));
    return true;
}

bool CPerfFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (m_routes)
        m_routes->Install(false);
    endRun();
    if (auto* project = dynamic_cast<CPerfProjectDoc*>(GetDocument()))
        ReleaseSettings({&project->GetProjectSettings()});
    if (closeWindow(deleteWindow))
        m_pPanel = nullptr;
    return true;
}

// --- the advanced project's window ------------------------------------------------------------

bool CAnalAdvPAFormView::OnCreate(wxDocument* doc, long flags)
{
    if (!CPerfFormView::OnCreate(doc, flags))
        return false;
    const int import = commandids::WxId(kImportProgramCommand);
    pageRoutes()->AddFileItem(import, "Import Program From .SMP File", "Import a recording as the exerciser program");
    GetFrame()->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnImportProgram(); }, import);
    GetFrame()->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, import);
    // Edit > Undo and Redo: the exerciser program page's steps, while it is
    // in front and has one.
    for (const auto& [command, text, help, pageCommand] :
         {std::tuple{kUndoCommand, "&Undo", "Undo the program's last change", pagecmd::Undo},
          std::tuple{kRedoCommand, "&Redo", "Redo the change undone last", pagecmd::Redo}}) {
        const int id = commandids::WxId(command);
        const pagecmd::ECommand step = pageCommand;
        pageRoutes()->AddEditItem(id, text, help);
        GetFrame()->Bind(wxEVT_MENU, [this, step](wxCommandEvent&) {
            auto* page = dynamic_cast<IProjectPageCommands*>(activeSheetPage());
            if (page && page->CanDoPageCommand(step))
                page->DoPageCommand(step);
        }, id);
        GetFrame()->Bind(wxEVT_UPDATE_UI, [this, step](wxUpdateUIEvent& e) {
            auto* page = dynamic_cast<IProjectPageCommands*>(activeSheetPage());
            e.Enable(page && page->CanDoPageCommand(step));
        }, id);
    }
    return true;
}

void CAnalAdvPAFormView::OnImportProgram()
{
    if (!showPage(pasheet::AdvExerciserProgram)) {
        AfxMessageBox(kTextSwitchToProgramPage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* page = dynamic_cast<IProjectPageCommands*>(activeSheetPage());
    if (page && page->CanDoPageCommand(pagecmd::ImportProgram))
        page->DoPageCommand(pagecmd::ImportProgram);
}

CAnalAdvPADoc* CAnalAdvPAFormView::GetProject() const
{
    return dynamic_cast<CAnalAdvPADoc*>(GetDocument());
}

CAnalAdvPASheet* CAnalAdvPAFormView::GetSheet() const
{
    return dynamic_cast<CAnalAdvPASheet*>(GetPerfSheet());
}

CPerfSheet* CAnalAdvPAFormView::makeSheet(wxWindow* parent, wxDocument* doc)
{
    auto* project = dynamic_cast<CAnalAdvPADoc*>(doc);
    return project ? new CAnalAdvPASheet(parent, project, &project->GetSettings()) : nullptr;
}

void CAnalAdvPAFormView::makeRunControls(CPerfFormPanel* panel, wxDocument* doc)
{
    auto* project = dynamic_cast<CAnalAdvPADoc*>(doc);
    if (!project || m_pRunControls)
        return;
    m_pRunControls =
        new CAdvPerfRunControls(panel, *project, [this] { showPage(pasheet::AdvExerciserProgram); });
    panel->GetRunArea()->Add(m_pRunControls, 1, wxEXPAND);
    panel->Layout();
}

void CAnalAdvPAFormView::endRun()
{
    if (m_pRunControls)
        m_pRunControls->Cancel();
}

CPerfRunPanel* CAnalAdvPAFormView::runPanel() const
{
    return m_pRunControls;
}

// --- the easy project's window ----------------------------------------------------------------

CAnalPADoc* CAnalPAFormView::GetProject() const
{
    return dynamic_cast<CAnalPADoc*>(GetDocument());
}

CAnalPASheet* CAnalPAFormView::GetSheet() const
{
    return dynamic_cast<CAnalPASheet*>(GetPerfSheet());
}

CPerfSheet* CAnalPAFormView::makeSheet(wxWindow* parent, wxDocument* doc)
{
    auto* project = dynamic_cast<CAnalPADoc*>(doc);
    return project ? new CAnalPASheet(parent, project, &project->GetSettings()) : nullptr;
}

void CAnalPAFormView::makeRunControls(CPerfFormPanel* panel, wxDocument* doc)
{
    auto* project = dynamic_cast<CAnalPADoc*>(doc);
    if (!project || m_pRunControls)
        return;
    m_pRunControls =
        new CEasyPerfRunControls(panel, *project, [this] { showPage(pasheet::EasyExerciserProgram); });
    panel->GetRunArea()->Add(m_pRunControls, 1, wxEXPAND);
    panel->Layout();
}

void CAnalPAFormView::endRun()
{
    if (m_pRunControls)
        m_pRunControls->Cancel();
}

CPerfRunPanel* CAnalPAFormView::runPanel() const
{
    return m_pRunControls;
}

void CAnalPAFormView::EnableRun(bool on)
{
    if (m_pRunControls)
        m_pRunControls->EnableRun(on);
}

// --- the form ----------------------------------------------------------------------------------

CPerfFormPanel::CPerfFormPanel(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pRunArea = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_pRunArea, 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
    SetScrollRate(10, 10);
}

void CPerfFormPanel::SetSheet(CPerfSheet* sheet)
{
    if (m_pSheet || !sheet)
        return;
    m_pSheet = sheet;
    // The sheet gives up height before the run controls below it leave the
    // window, as the capture projects' sheets do; the form scrolls only when
    // the window is smaller than that.
    sheet->SetMinSize(wxSize(-1, kSheetMinHeight));
    GetSizer()->Insert(0, sheet, 1, wxEXPAND | wxALL, 4);
    Layout();
}

void CPerfFormPanel::ScrollIntoView(wxWindow* child)
{
    if (!child)
        return;
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitX <= 0 || unitY <= 0)
        return;
    // The child's place in the form's scrolled area, in pixels.
    const wxPoint start = CalcUnscrolledPosition(wxPoint(0, 0));
    const wxRect rect(CalcUnscrolledPosition(ScreenToClient(child->GetScreenPosition())), child->GetSize());
    const wxSize client = GetClientSize();
    auto along = [](int first, int length, int view, int from) {
        if (first + length > from + view)
            from = first + length - view;
        return std::max(0, std::min(from, first));
    };
    const int x = along(rect.x, rect.width, client.x, start.x);
    const int y = along(rect.y, rect.height, client.y, start.y);
    if (x != start.x || y != start.y)
        Scroll((x + unitX - 1) / unitX, (y + unitY - 1) / unitY);
}
