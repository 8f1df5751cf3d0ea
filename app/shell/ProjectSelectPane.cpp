#include "app/shell/ProjectSelectPane.h"

#include "app/shell/GfxOutBarCtrl.h"
#include "app/shell/ShellCommands.h"

#include <wx/button.h>
#include <wx/sizer.h>

using Model = CProjectSelectModel;

int ProjectToolCommand(Model::ETool tool)
{
    using namespace shellcmd;
    switch (tool) {
    case Model::TOOL_EASY_EMULATION:
        return ID_NEW_EASY_EMULATION;
    case Model::TOOL_ADVANCED_EMULATION:
        return ID_NEW_ADVANCED_EMULATION;
    case Model::TOOL_OTG_EXERCISER:
        return ID_OTG_DUAL_ROLE_PROJECT;
    case Model::TOOL_INRUSH_CURRENT:
        return ID_INRUSH_CURRENT;
    case Model::TOOL_UNCONFIGURED_CURRENT:
        return ID_UNCONFIGURED_CURRENT;
    case Model::TOOL_SUSPEND_CURRENT:
        return ID_SUSPEND_CURRENT;
    case Model::TOOL_OPERATING_CURRENT:
        return ID_OPERATING_CURRENT;
    case Model::TOOL_VBUS:
        return ID_VBUS_MEASUREMENT;
    case Model::TOOL_VBUS_DROOP:
        return ID_VBUS_DROOP_MEASUREMENT;
    case Model::TOOL_NONE:
        break;
    }
    return 0;
}

CProjectSelectPane::CProjectSelectPane(wxWindow* parent, SHooks hooks)
    : wxPanel(parent, IDD), m_hooks(std::move(hooks))
{
    m_pBar = new CGfxOutBarCtrl(this, IDC_OUTBAR);
    for (int folder = 0; folder < Model::kFolderCount; ++folder) {
        m_pBar->AddFolder(Model::FolderTitle(folder), Model::IsTickFolder(folder));
        for (const std::string& text : Model::EntryTexts(folder))
            m_pBar->AddItem(folder, text, -1);
    }
    m_pCreate = new wxButton(this, wxID_ANY, kCreateLabel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBar, 1, wxEXPAND);
    sizer->Add(m_pCreate, 0, wxALL, 5);
    SetSizer(sizer);

    if (m_hooks.records)
        if (Records* saved = m_hooks.records())
            m_model.Restore(*saved);
    ShowStates();
    m_pBar->SetSelFolder(m_model.GetOpenFolder());
    Bind(EVT_OUTBAR_NOTIFY, &CProjectSelectPane::OnNotify, this, IDC_OUTBAR);
    m_pCreate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateProject(); });
    UpdateCreateButton();
}

CProjectSelectPane::~CProjectSelectPane()
{
    SaveTemplates();
}

void CProjectSelectPane::ShowStates()
{
    for (int folder : {0, 1})
        m_pBar->SetItemStates(folder, m_model.EntryStates(folder));
}

void CProjectSelectPane::OnShown()
{
    m_model.ApplyPairRule();
    ShowStates();
    UpdateCreateButton();
}

void CProjectSelectPane::OnNotify(wxCommandEvent& event)
{
    if (event.GetInt() == CGfxOutBarCtrl::NOTIFY_FOLDER_CHANGE) {
        m_model.OpenFolder(static_cast<int>(event.GetExtraLong()));
    } else if (event.GetInt() == CGfxOutBarCtrl::NOTIFY_ITEM_CLICK) {
        m_model.OpenFolder(m_pBar->GetSelFolder());
        const Model::ETool tool = m_model.Click(static_cast<int>(event.GetExtraLong()));
        ShowStates();
        if (tool != Model::TOOL_NONE && m_hooks.startTool)
            m_hooks.startTool(tool);
    }
    UpdateCreateButton();
}

bool CProjectSelectPane::CanCreateProject() const
{
    return m_model.CanCreateProject(m_hooks.busyCount ? m_hooks.busyCount() : 0);
}

void CProjectSelectPane::UpdateCreateButton()
{
    const bool can = CanCreateProject();
    if (m_pCreate->IsEnabled() != can)
        m_pCreate->Enable(can);
}

void CProjectSelectPane::SaveTemplates()
{
    if (!m_hooks.records)
        return;
    if (Records* saved = m_hooks.records())
        m_model.Save(*saved);
}

bool CProjectSelectPane::CreateProject()
{
    if (!CanCreateProject())
        return false;
    SaveTemplates();
    const CCustomPrjTemplateInfo made = m_model.MakeProjectTemplate();
    if (m_hooks.createProject)
        m_hooks.createProject(made);
    return true;
}
