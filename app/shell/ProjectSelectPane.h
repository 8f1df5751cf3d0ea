// CProjectSelectPane: the content of the project selection bar: the folder
// bar with one folder per project kind and the "Create Project" button. In
// the two project folders the user ticks the components of a new custom
// project; in the two tool folders an entry starts its tool. The pane's
// choices are kept in the settings' list of pane templates.
#pragma once

#include "app/projects/ProjectSelectModel.h"

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <vector>

class CGfxOutBarCtrl;
class wxButton;
class wxImageList;

class CProjectSelectPane : public wxPanel
{
public:
    enum
    {
        IDD = 1020,
        IDC_OUTBAR = 10000
    };
    static constexpr const char* kCreateLabel = "Create Project";

    using Records = std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>;
    struct SHooks
    {
        // The application's busy count (0 when idle).
        std::function<int()> busyCount;
        // The settings' list of pane templates (may give null).
        std::function<Records*()> records;
        // Opens a new custom project made from the template.
        std::function<void(const CCustomPrjTemplateInfo&)> createProject;
        // Starts a tool entry's command.
        std::function<void(CProjectSelectModel::ETool)> startTool;
    };

    CProjectSelectPane(wxWindow* parent, SHooks hooks);
    ~CProjectSelectPane() override;

    // Enables "Create Project" when a project can be created now.
    void UpdateCreateButton();
    bool CanCreateProject() const;
    // Saves the templates and opens a new custom project from the open
    // folder's ticks; false when no project can be created now.
    bool CreateProject();
    // Stores the four templates and the open folder in the settings.
    void SaveTemplates();
    // Applies the pair rule again (the pane is shown).
    void OnShown();

    CGfxOutBarCtrl* GetOutBar() const { return m_pBar; }
    wxButton* GetCreateButton() const { return m_pCreate; }
    const CProjectSelectModel& GetModel() const { return m_model; }

private:
    void ShowStates();
    void OnNotify(wxCommandEvent& event);

    SHooks m_hooks;
    CProjectSelectModel m_model;
    CGfxOutBarCtrl* m_pBar = nullptr;
    wxButton* m_pCreate = nullptr;
    // The tool entries' images (the folder bar draws them).
    std::unique_ptr<wxImageList> m_images;
};

// The main frame command of a tool entry (0 for none).
int ProjectToolCommand(CProjectSelectModel::ETool tool);
