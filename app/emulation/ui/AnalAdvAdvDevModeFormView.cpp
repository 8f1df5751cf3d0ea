/*
 * Extends the easy device-emulation window for advanced projects, mostly around the Supported
 * Commands page. InitView sets up the controls, the page-change handler and the Edit commands, and
 * later calls look the page up afresh through the sheet instead of keeping a pointer to it. Those
 * lookups give null when the sheet or page is missing, and the callers then do nothing. The list
 * of Edit menu items is shared by setup, activation and closing.
 */
#include "app/emulation/ui/AnalAdvAdvDevModeFormView.h"

#include "app/capture/TransferList.h"
#include "app/controls/CommandIds.h"
#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/ui/AnalAdvDevModeCmdResp.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/DevEmEditCommands.h"
#include "app/emulation/ui/DevEmFrame.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

// Lets wxWidgets create the view from its class information at run time, which is why the class
// needs a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvAdvDevModeFormView, CAnalAdvDevModeFormView);

namespace {

// The index of the Supported Commands page in the advanced kind's pages.
int advCommandsPageIndex()
{
    const std::vector<devemform::EPage>& pages = devemform::PagesOfKind(CAnalAdvDevModeDoc::KindAdvanced);
    // If the kind did not list the page, find would return the end and the result would be the
    // list's size, one past the last valid index.
    return static_cast<int>(std::find(pages.begin(), pages.end(), devemform::PageSupportedCommands) - pages.begin());
}

} // namespace

CAnalAdvAdvDevModeFormView::CAnalAdvAdvDevModeFormView() = default;
CAnalAdvAdvDevModeFormView::~CAnalAdvAdvDevModeFormView() = default;

CAnalAdvAdvDevModeDoc* CAnalAdvAdvDevModeFormView::GetAdvancedDoc() const
{
    // Null when there is no document or it is of another kind, so callers test the result.
    return dynamic_cast<CAnalAdvAdvDevModeDoc*>(GetDocument());
}

CAnalAdvDevModeCmdResp* CAnalAdvAdvDevModeFormView::GetCommandsPage() const
{
    CAnalAdvDevModeSheet* sheet = GetSheet();
    return sheet ? dynamic_cast<CAnalAdvDevModeCmdResp*>(sheet->GetPageOf(devemform::PageSupportedCommands)) : nullptr;
}

bool CAnalAdvAdvDevModeFormView::IsCommandsPageActive() const
{
    return IsSheetPageInFront(devemform::PageSupportedCommands);
}

const char* CAnalAdvAdvDevModeFormView::DefaultTitle() const
{
    return CAnalAdvAdvDevModeDoc::kTitle;
}

const char* CAnalAdvAdvDevModeFormView::StatusText(bool active) const
{
    return active ? devemcmds::kAdvancedStatusActive : devemform::kStatusInactive;
}

void CAnalAdvAdvDevModeFormView::InitView()
{
    // The base goes first because the panel and sheet are fetched right after it.
    CAnalAdvDevModeFormView::InitView();
    CAnalAdvDevModeFormPanel* panel = GetPanel();
    CAnalAdvDevModeSheet* sheet = GetSheet();
    if (!panel || !sheet)
        return;
    showLoopCounter();
    for (int id : {CAnalAdvDevModeFormPanel::ID_SOF_KEEP_ALIVE, CAnalAdvDevModeFormPanel::ID_HOST_GROUP})
        if (wxWindow* w = panel->FindWindow(commandids::WxId(id)))
            w->Disable();
    panel->ShowStatus(nullptr);
    // The loop counter is shown while the Supported Commands page is.
    sheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        // Skip passes the event on, so other handlers of the page change still run.
        e.Skip();
        updateRunControls();
    });
    bindLoopCounter();
    // The Edit and search commands reach the traffic editor through the
    // window's frame while it is the active window and the Supported
    // Commands page is in front.
    if (wxWindow* frame = GetFrame())
        devemedit::BindCommands(frame, [this] { return editorPane(); }, [this] { return editorPane(); });
    // The handler above runs only on a later page change, so the starting state is set here.
    updateRunControls();
    devemedit::InstallItems(m_editItems, true);
    if (CAnalAdvDevModeDoc* doc = GetEmulationDoc())
        doc->SetModifiedFlag(FALSE);
}

void CAnalAdvAdvDevModeFormView::showLoopCounter()
{
    bool numbered = false;
    // The numbered result is not needed here.
    showStoredLoopCounter(numbered);
}

void CAnalAdvAdvDevModeFormView::updateRunControls()
{
    if (CAnalAdvDevModeFormPanel* panel = GetPanel())
        panel->ShowRunControls(Kind(), IsCommandsPageActive(), true);
}

void CAnalAdvAdvDevModeFormView::StorePages()
{
    if (CAnalAdvDevModeCmdResp* page = GetCommandsPage())
        page->StoreSelected();
}

bool CAnalAdvAdvDevModeFormView::CheckBeforeActivation(bool on)
{
    CAnalAdvAdvDevModeDoc* doc = GetAdvancedDoc();
    // Switching off is never held up by the loop check.
    if (!on || !doc)
        return true;
    CAnalAdvDevModeCmdsData& commands = doc->GetCommandList();
    // Stops at the first command that fails. With three commands and a fault in the second, index
    // 0 passes, index 1 is selected and false is returned, and index 2 is not checked.
    for (int i = 0; i < commands.GetSize(); ++i) {
        // The check names the fault to the user itself.
        if (commands.GetAt(i)->GetProgram().m_transfers.CheckLoops(TRUE) == 0)
            continue;
        if (CAnalAdvDevModeSheet* sheet = GetSheet())
            sheet->ShowActivePage(advCommandsPageIndex());
        if (CAnalAdvDevModeCmdResp* page = GetCommandsPage())
            page->SelectCommand(i);
        updateRunControls();
        return false;
    }
    return true;
}

BOOL CAnalAdvAdvDevModeFormView::CompileDevice(CString& refusal)
{
    IDevEmFrame* frame = devemframe::Get();
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!frame || !doc)
        return FALSE;
    // The advanced compile: the device off, the whole project with its
    // commands written, the device on.
    CAdvDevEmCompiler compiler(frame->GetEmulationHardware(), frame->GetEmulationHost());
    compiler.SetSource(doc);
    const BOOL compiled = compiler.CompileAndActivate();
    // Fetched whatever the outcome; only the early return above leaves the caller's text
    // untouched.
    refusal = compiler.GetRefusal();
    return compiled;
}

void CAnalAdvAdvDevModeFormView::OnDefaultDevice()
{
    SetDefaultDevice(TRUE);
}

int CAnalAdvAdvDevModeFormView::SetDefaultDevice(BOOL ask)
{
    const int answer = CAnalAdvDevModeFormView::SetDefaultDevice(ask);
    // Any other answer leaves the loop counter and run controls as they were.
    if (answer == IDOK) {
        showLoopCounter();
        updateRunControls();
    }
    return answer;
}

void CAnalAdvAdvDevModeFormView::RefreshPages()
{
    CAnalAdvDevModeFormView::RefreshPages();
    showLoopCounter();
}

CExrProgramPane* CAnalAdvAdvDevModeFormView::editorPane() const
{
    // Evaluated on each call, so the Edit commands follow the page in front at that moment.
    CAnalAdvDevModeCmdResp* page = IsCommandsPageActive() ? GetCommandsPage() : nullptr;
    return page ? page->GetProgramPane() : nullptr;
}

void CAnalAdvAdvDevModeFormView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CAnalAdvDevModeFormView::OnActivateView(activate, activeView, deactiveView);
    // Without a panel the menu is left alone.
    if (GetPanel())
        devemedit::InstallItems(m_editItems, activate);
}

bool CAnalAdvAdvDevModeFormView::OnClose(bool deleteWindow)
{
    if (!CAnalAdvDevModeFormView::OnClose(deleteWindow))
        return false;
    // Removed only once the base has agreed to close; a refused close keeps the Edit items for the
    // window that stays open.
    devemedit::InstallItems(m_editItems, false);
    return true;
}
