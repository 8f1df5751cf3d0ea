// The main frame's side of the project selection pane: the pane in the
// project bar, its tools started through the frame's commands and its new
// custom projects opened through the custom project document template.
#include "app/exerciser/CustomPrjDoc.h"
#include "app/projects/AutoHidePaneBar.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"

void CMainFrame::AttachProjectSelectPane()
{
    CAutoHidePaneBar* bar = m_projectBar.GetPaneBar();
    if (!bar)
        return;
    CProjectSelectPane::SHooks hooks;
    hooks.busyCount = [this] { return m_pApp ? m_pApp->GetBusyCount() : 0; };
    hooks.records = [this]() -> CProjectSelectPane::Records* {
        return m_pApp ? &m_pApp->GetSettings().GetProjectSelectionRecords() : nullptr;
    };
    hooks.createProject = [this](const CCustomPrjTemplateInfo& info) { OpenNewCustomProject(info); };
    hooks.startTool = [this](CProjectSelectModel::ETool tool) {
        if (const int command = ProjectToolCommand(tool)) {
            wxCommandEvent start(wxEVT_MENU, shellcmd::WxId(command));
            start.SetEventObject(this);
            ProcessWindowEvent(start);
        }
    };
    m_pSelectPane = new CProjectSelectPane(bar, std::move(hooks));
    bar->SetHostedPane(m_pSelectPane);
    // Alt+F1 makes a project from the pane's ticks in Custom mode (the
    // other modes give the key to their own File > New entry).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_ALT && m_modes &&
            m_modes->GetMode() == modes::Custom) {
            wxCommandEvent create(wxEVT_MENU, shellcmd::WxId(shellcmd::ID_ANALYZER_PROJECT));
            create.SetEventObject(this);
            ProcessWindowEvent(create);
            return;
        }
        event.Skip();
    });
}

void CMainFrame::OpenNewCustomProject(const CCustomPrjTemplateInfo& info)
{
    auto* docs = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager());
    COstrelvaDocTemplate* temp = docs ? docs->GetTemplate(ostrelva::TemplateCustomProject) : nullptr;
    if (!temp)
        return;
    // The record decides which settings the project holds: it is set before
    // the view first asks for them.
    wxDocument* doc = temp->CreateDocument(wxString(), wxDOC_NEW);
    auto* project = dynamic_cast<CCustomPrjDoc*>(doc);
    if (!project)
        return;
    project->GetData().SetTemplateInfo(info);
    if (!project->GetData().CanMakeSettings()) {
        project->DeleteAllViews();
        AfxMessageBox(CCustomPrjDoc::kTextPerformanceNotYet, MB_OK | MB_ICONINFORMATION);
        return;
    }
    project->SetDocumentName(temp->GetDocumentName());
    project->SetDocumentTemplate(temp);
    if (!project->OnNewDocument()) {
        project->DeleteAllViews();
        return;
    }
    project->Activate();
    project->UpdateAllViews();
}
