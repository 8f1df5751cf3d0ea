// CQuickRunOfFrame: Run > "Default Analyzer/Host Exerciser &Project" of the
// main frame. It carries out what the quick run (CQuickRunDlg,
// app/projects) asks: the settings' board facts and EasyRun folder, the
// custom project opened through its document template, its Run button
// pressed. It remembers the project it opened weakly: a project the user
// closed meanwhile is simply forgotten.
#pragma once

#include "app/projects/QuickRun.h"

#include <wx/docview.h>
#include <wx/weakref.h>

class CCustomPrjFormView;
class CMainFrame;
class COstrelvaApp;

class CQuickRunOfFrame final : public IQuickRunHost
{
public:
    CQuickRunOfFrame(CMainFrame& frame, COstrelvaApp& app);

    void RunDefaultProject() { m_dlg.RunDefaultProject(); }
    CQuickRunDlg& GetDialog() { return m_dlg; }
    // The project the last quick run opened, while it is open.
    wxDocument* GetProject() const { return m_project.get(); }
    CCustomPrjFormView* GetProjectView() const;

    // IQuickRunHost
    SFacts GetFacts() override;
    void CloseLastProject() override;
    void ShowWarning(const char* text, const char* caption) override;
    bool OpenProject(const CString& path) override;
    void RunProject() override;

private:
    CMainFrame& m_frame;
    COstrelvaApp& m_app;
    wxWeakRef<wxDocument> m_project;
    CQuickRunDlg m_dlg{*this};
};
