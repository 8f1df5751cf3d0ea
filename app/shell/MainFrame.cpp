#include "app/shell/MainFrame.h"

#include "app/model/ItemPools.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/shell/CompareFilesDlg.h"
#include "app/shell/HelpTopics.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/FileConversionDlg.h"
#include "common/MorvenalHtmlHelp.h"

#include <wx/aboutdlg.h>
#include <wx/menu.h>

CMainFrame::CMainFrame(wxDocManager* manager)
    : CMainFrameBase(manager, nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(1024, 720))
{
    // The pools keep this size for the whole run; a changed cache setting
    // takes effect at the next start.
    if (COstrelvaApp* app = COstrelvaApp::Get())
        CreateItemPools(app->GetSettings().m_nCacheSizeAtStart);
    BuildMenus();
    CreateStatusBar();
    SetStatusText("Ready");
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CCompareFilesDlg(this).ShowModal(); }, m_compareFilesId);
    Bind(wxEVT_MENU, &CMainFrame::OnDisplaySetting, this, m_displaySettingId);
    // Context help of the main window: the default topic.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { GetApplicationHelp().MorvenalHtmlHelpContext(this, 0, HH_HELP_CONTEXT); },
         wxID_HELP);
}

CMainFrame::~CMainFrame()
{
    ReleaseItemPools();
    ReleaseApplicationHelp();
}

void CMainFrame::BuildMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_OPEN, "&Open...\tCtrl+O");
    file->AppendSeparator();
    // The document manager lists the recent files here, above Exit.
    if (wxDocManager* manager = GetDocumentManager()) {
        manager->FileHistoryUseMenu(file);
        manager->FileHistoryAddFilesToMenu(file);
    }
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit");

    auto* tools = new wxMenu;
    // Menu ids must stay below 32767, which the command's own id is not.
    m_compareFilesId = wxWindow::NewControlId();
    tools->Append(m_compareFilesId, "Compare &Files");
    m_displaySettingId = wxWindow::NewControlId();
    tools->Append(m_displaySettingId, "&Display Setting...");
    const int fileConversionId = wxWindow::NewControlId();
    tools->Append(fileConversionId, "File Con&version...");
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowFileConversionDialog(this); }, fileConversionId);

    auto* help = new wxMenu;
    help->Append(wxID_HELP, "&Help Topics\tF1");
    help->Append(wxID_ABOUT, "&About Ostrelva...");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(tools, "&Tools");
    bar->Append(help, "&Help");
    // The AUI parent frame adds its Window menu before Help.
    SetMenuBar(bar);
}

void CMainFrame::OnDisplaySetting(wxCommandEvent&)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return;
    CDisplaySettingDlg dialog(this);
    dialog.Load(app->GetSettings().GetDisplaySettings());
    if (dialog.ShowModal() != wxID_OK)
        return;
    CUSBSetting& settings = app->GetSettings();
    settings.GetDisplaySettings().Copy(dialog.GetSettings());
    // Saved now, so that a crash later loses no change.
    settings.GetDisplaySettings().SaveToFile(settings.GetDisplaySettingsPath().c_str());
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    wxAboutDialogInfo info;
    info.SetName(kTitle);
#ifdef OSTRELVA_VERSION
    info.SetVersion(OSTRELVA_VERSION);
#endif
    wxString description = "USB protocol analyzer suite";
    if (COstrelvaApp* app = COstrelvaApp::Get())
        description += "\n\n" + wxString::FromUTF8(app->GetAboutInformation().c_str());
    info.SetDescription(description);
    wxAboutBox(info, this);
}
