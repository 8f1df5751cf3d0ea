// CProjectFormViewOf: the part of a project window's view that every kind
// has alike: its document (Doc), the panel of its run controls (Panel),
// the form of those controls (Form) and the run flow below the window
// (Run), reached by the same names.
//
// CCaptureFormViewOf adds what the capture projects' windows (the easy and
// the advanced one, View) share: the run flow's host (RunHost), made with
// the form over the project's settings; the first update that loads the
// form and a later one that prepares the board and makes the sheet again;
// and that preparation itself.
#pragma once

#include "app/projects/ui/ProjectFormView.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/Types.h"

#include <memory>
#include <optional>

class CChildFrame;
class wxAuiMDIParentFrame;

template <class Doc, class Panel, class Form, class Run>
class CProjectFormViewOf : public CProjectFormView
{
public:
    Doc* GetProject() const { return dynamic_cast<Doc*>(GetDocument()); }
    Panel* GetPanel() const { return m_pPanel; }
    auto* GetSheet() const { return m_pPanel ? m_pPanel->GetSheet() : nullptr; }
    Form* GetForm() const { return m_form.get(); }
    Run* GetRun() const { return m_run.get(); }

    // Abort: the run flow below the window does the work.
    void OnAbort()
    {
        if (m_run)
            m_run->OnAbort();
    }

protected:
    // The window: a child frame of the main frame holding the kind's panel,
    // made for the view.
    template <class View>
    CChildFrame* makePanelFrame(wxDocument* doc, wxAuiMDIParentFrame* parent, View* view)
    {
        return makeFrame(doc, parent, [this, view](wxWindow* window) { return m_pPanel = new Panel(window, view); });
    }

    Panel* m_pPanel = nullptr;
    std::unique_ptr<Form> m_form;
    std::unique_ptr<Run> m_run;
};

template <class View, class Doc, class Panel, class Form, class RunHost, class Run>
class CCaptureFormViewOf : public CProjectFormViewOf<Doc, Panel, Form, Run>
{
public:
    ~CCaptureFormViewOf() override
    {
        // The host's timers stop before the flow goes.
        m_runHost.reset();
        this->m_run.reset();
    }

    // The first update initialises the view; a later one prepares the board
    // and makes the sheet again (the earlier sheet is destroyed).
    void OnUpdate(wxView*, wxObject*) override
    {
        Doc* project = this->GetProject();
        if (!project || !this->m_pPanel)
            return;
        if (this->m_bInitialised) {
            InitView();
            return;
        }
        InitView();
        this->m_form->Load();
        this->m_pPanel->ShowForm(*this->m_form);
        project->SetModifiedFlag(FALSE);
    }

    // Run (and Stop): the run flow below the window does the work.
    void OnRun()
    {
        if (this->m_run)
            this->m_run->OnRun();
    }
    RunHost* GetRunHost() const { return m_runHost.get(); }

protected:
    // The form over the project's settings (a change marks the project
    // modified) and, with the program's application object, the run flow
    // and its host.
    void makeFormAndRun(Doc& project)
    {
        this->m_form = std::make_unique<Form>(project.GetSettings(), [doc = &project] { doc->SetModifiedFlag(TRUE); });
        if (IProjectWindowHost* app = projectwindowhost::Get()) {
            m_runHost = std::make_unique<RunHost>(static_cast<View&>(*this), *app);
            this->m_run = std::make_unique<Run>(project.GetSettings(), *m_runHost);
            m_runHost->SetRun(this->m_run.get());
        }
    }

    // The window made ready for the project: the board prepared (the
    // hardware mode, the settings in the run engine, the memory read when
    // asked, with the second port's choice when given), the memory size
    // shown, a new sheet with its pages, the pre-trigger range, the window
    // active.
    void prepareWindow(int hardwareMode, bool readMemory, std::optional<bool> secondPort)
    {
        Doc* project = this->GetProject();
        auto& settings = project->GetSettings();
        this->m_bInitialised = true;
        if (const std::optional<DWORD> size = this->PrepareBoard(settings, hardwareMode, readMemory, secondPort))
            this->m_form->SetMemorySize(*size);
        this->m_pPanel->ShowMemorySize(*this->m_form);
        if (auto* sheet = this->m_pPanel->MakeSheet(project, &settings))
            sheet->AddPages();
        this->m_pPanel->SetPreTriggerRange();
        this->showPrepared(this->m_pPanel);
    }

    // Prepares the window for the project (prepareWindow, as the kind asks).
    virtual void InitView() = 0;

    std::unique_ptr<RunHost> m_runHost;
};
