// The windows of the performance-analyzer projects: CAnalAdvPAFormView for
// an advanced project (.app) over CAnalAdvPASheet, CAnalPAFormView for an
// easy one (.epp) over CAnalPASheet. Each lives in a child frame of the
// main frame; its form panel holds the sheet, made once at the first
// update (a later update keeps it and its pages). File > Print and Print
// Preview reach the active page through the view (the page prints itself);
// File > Export and Edit > Copy, Cut and Paste go to it through
// projectpages::CPageCommandRoutes while the window is active. The advanced
// window's File > Import Program From .SMP File brings the exerciser
// program page to the front and imports into its program; its Edit > Undo
// and Redo take back and redo that page's changes.
//
// The advanced window's run controls (CAdvPerfRunControls: output file,
// exerciser, interval, samples, Run/Stop) and the easy window's
// (CEasyPerfRunControls: exerciser, interval, Run/Stop) lie below the
// sheet, in the panel's run area; the window's close ends a run that is
// on. A window brought to the front while its button reads "&Stop" (its
// run's results share its column, so it may be narrower than its form)
// scrolls the form to show the button.
#pragma once

#include "app/projects/ui/ProjectFormView.h"

#include <memory>
#include <wx/scrolwin.h>

class CAdvPerfRunControls;
class CEasyPerfRunControls;
class CAnalAdvPADoc;
class CAnalPADoc;
class CAnalAdvPASheet;
class CAnalPASheet;
class CPerfSheet;
class CPerfFormPanel;
class CPerfRunPanel;
class wxSizer;

namespace projectpages {
class CPageCommandRoutes;
}

// What the two windows share.
class CPerfFormView : public CProjectFormView
{
    wxDECLARE_ABSTRACT_CLASS(CPerfFormView);

public:
    CPerfFormView();
    ~CPerfFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The first update makes the sheet and its pages; the project is
    // unmodified afterwards.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CPerfFormPanel* GetPanel() const { return m_pPanel; }
    CPerfSheet* GetPerfSheet() const;

protected:
    // The sheet of the project's kind over the document's settings.
    virtual CPerfSheet* makeSheet(wxWindow* parent, wxDocument* doc) = 0;
    // The run controls below the sheet, once it is there (none by default).
    virtual void makeRunControls(CPerfFormPanel*, wxDocument*) {}
    // The window goes: a run that is on ends.
    virtual void endRun() {}
    // The run controls (none before the sheet is made).
    virtual CPerfRunPanel* runPanel() const { return nullptr; }
    wxWindow* activeSheetPage() const override;
    // Brings the page of a kind to the front; false when the sheet has none.
    bool showPage(int kind);
    projectpages::CPageCommandRoutes* pageRoutes() const { return m_routes.get(); }

private:

    CPerfFormPanel* m_pPanel = nullptr;
    std::unique_ptr<projectpages::CPageCommandRoutes> m_routes;
};

class CAnalAdvPAFormView : public CPerfFormView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvPAFormView);

public:
    static constexpr int kImportProgramCommand = 33222;
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    static constexpr const char* kTextSwitchToProgramPage = "You must switch to Exerciser program definition page";

    bool OnCreate(wxDocument* doc, long flags) override;

    CAnalAdvPADoc* GetProject() const;
    CAnalAdvPASheet* GetSheet() const;
    CAdvPerfRunControls* GetRunControls() const { return m_pRunControls; }
    // File > Import Program From .SMP File: the exerciser program page comes
    // to the front and imports a recording into the program.
    void OnImportProgram();

protected:
    CPerfSheet* makeSheet(wxWindow* parent, wxDocument* doc) override;
    void makeRunControls(CPerfFormPanel* panel, wxDocument* doc) override;
    void endRun() override;
    CPerfRunPanel* runPanel() const override;

private:
    CAdvPerfRunControls* m_pRunControls = nullptr;
};

class CAnalPAFormView : public CPerfFormView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalPAFormView);

public:
    CAnalPADoc* GetProject() const;
    CAnalPASheet* GetSheet() const;
    CEasyPerfRunControls* GetRunControls() const { return m_pRunControls; }
    // The program enables or disables the run buttons of every project
    // window.
    void EnableRun(bool on);

protected:
    CPerfSheet* makeSheet(wxWindow* parent, wxDocument* doc) override;
    void makeRunControls(CPerfFormPanel* panel, wxDocument* doc) override;
    void endRun() override;
    CPerfRunPanel* runPanel() const override;

private:
    CEasyPerfRunControls* m_pRunControls = nullptr;
};

// The form: the sheet above, the run area below it.
class CPerfFormPanel : public wxScrolledWindow
{
public:
    // The least height the sheet keeps when the window is short.
    static constexpr int kSheetMinHeight = 200;
    explicit CPerfFormPanel(wxWindow* parent);

    // The sheet goes in above the run area (once).
    void SetSheet(CPerfSheet* sheet);
    CPerfSheet* GetSheet() const { return m_pSheet; }
    // The sizer below the sheet that the run controls go into.
    wxSizer* GetRunArea() const { return m_pRunArea; }
    // Scrolls the form as little as needed for a child window to show
    // whole (as far as the form's size allows).
    void ScrollIntoView(wxWindow* child);

private:
    CPerfSheet* m_pSheet = nullptr;
    wxSizer* m_pRunArea = nullptr;
};
