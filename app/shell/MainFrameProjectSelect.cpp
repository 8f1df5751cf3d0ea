// The main frame's side of the project selection pane: the pane in the
// project bar, its tools started through the frame's commands and its new
// custom projects opened through the custom project document template.
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameProjectSelect.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectBar.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"

CProjectSelectPane* AttachProjectSelectPane(CMainFrame& frame, COstrelvaApp* app)
{
    CMainFrame* self = &frame;
    CProjectSelectBar* bar = frame.GetProjectBar().GetPaneBar();
    if (!bar)
        return nullptr;
    CProjectSelectPane::SHooks hooks;
    hooks.busyCount = [app] { return app ? app->GetBusyCount() : 0; };
    hooks.records = [app]() -> CProjectSelectPane::Records* {
        return app ? &app->GetSettings().GetProjectSelectionRecords() : nullptr;
    };
    hooks.createProject = [self](const CCustomPrjTemplateInfo& info) { OpenNewCustomProject(*self, info); };
    hooks.startTool = [self](CProjectSelectModel::ETool tool) {
        if (const int command = ProjectToolCommand(tool)) {
            wxCommandEvent start(wxEVT_MENU, shellcmd::WxId(command));
            start.SetEventObject(self);
            self->ProcessWindowEvent(start);
        }
    };
    auto* pane = new CProjectSelectPane(bar, std::move(hooks));
    bar->SetHostedPane(pane);
    // Each time the bar is shown the pane applies its pair rule again.
    bar->SetShownHandler([pane] { pane->OnShown(); });
    // Alt+F1 makes a project from the pane's ticks in Custom mode (the
    // other modes give the key to their own File > New entry).
    frame.Bind(wxEVT_CHAR_HOOK, [self](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_ALT &&
            self->GetModes().GetMode() == modes::Custom) {
            wxCommandEvent create(wxEVT_MENU, shellcmd::WxId(shellcmd::ID_ANALYZER_PROJECT));
            create.SetEventObject(self);
            self->ProcessWindowEvent(create);
            return;
        }
        event.Skip();
    });
    return pane;
}

CProjectSelectPane* ProjectSelectPaneOf(CMainFrame& frame)
{
    CProjectSelectBar* bar = frame.GetProjectBar().GetPaneBar();
    return bar ? dynamic_cast<CProjectSelectPane*>(bar->GetHostedPane()) : nullptr;
}

void OpenNewCustomProject(CMainFrame& frame, const CCustomPrjTemplateInfo& info)
{
    auto* docs = dynamic_cast<COstrelvaDocManager*>(frame.GetDocumentManager());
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
