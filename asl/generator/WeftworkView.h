// CWeftworkView: the script generator's view, and CWeftworkForm, its
// window: the wizard's five pages in a book at the top (one shown at a
// time), the script editor with its line-number margin, the endpoint list
// of the extraction step, the compile-result pane, a toolbar over the
// editor, and the Back, Next (Finish) and Help buttons. The steps move by
// the buttons; each step shows the controls WizardRules.h gives it.
//
// The view's frame is made by the frame maker the program sets (its MDI
// child frame); without one, a plain document frame.
#pragma once

#include "asl/generator/ScriptTextWriter.h"
#include "asl/generator/WizardRules.h"

#include <wx/docview.h>
#include <wx/panel.h>

#include <functional>
#include <string>

class CWeftworkDoc;
class CWeftworkForm;
class CScriptEditorView;
class CLineNumberMargin;
class wxButton;
class wxListCtrl;
class wxSimplebook;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;

namespace weftwork {
class CWizardPage;
}

class CWeftworkView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CWeftworkView);

public:
    // The form's resource number, by which the program names the template.
    static constexpr unsigned int uFormViewID = 7003;
    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);

    CWeftworkView() = default;
    ~CWeftworkView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    // The form is let go of its document once the view closes: what its
    // window still does while it goes (an editor losing the focus asks for
    // a compile) finds no document.
    bool OnClose(bool deleteWindow) override;

    CWeftworkDoc* GetWeftworkDoc() const;
    CWeftworkForm* GetForm() const { return m_pForm; }
    int GetStep() const;
    // The script written over its file (after the open file is let go);
    // false, after telling the user, when it could not be.
    bool SaveScript();
    // The form's window is gone.
    void FormGone() { m_pForm = nullptr; }

private:
    CWeftworkForm* m_pForm = nullptr;
    bool m_bInitialised = false;
};

class CWeftworkForm : public wxPanel
{
public:
    enum ControlId : int
    {
        IdNext = 1001,
        IdHelp = 1010,
        IdToolbar = 4033,
        IdEndpointList = 4024,
        IdMargin = 4035,
        IdBack = 4036,
        IdIntro = 4037,
        IdCompileResult = 4044,
        IdEditor = 10000
    };
    // The toolbar's commands (the toolkit's standard ids, and Compile).
    static constexpr int kCompileTool = wxID_HIGHEST + 788;

    CWeftworkForm(wxWindow* parent, CWeftworkView* view, CWeftworkDoc* doc);
    ~CWeftworkForm() override;

    // Builds the pages once the document is there (the view's first
    // update); later updates show what the model now holds.
    void InitialUpdate();
    void ModelChanged();

    int GetStep() const { return m_nStep; }
    void OnNextButton();
    void OnPrevButton();
    void EnableDisableControls(int step);
    // Saves the text to the temp copy, recompiles, refreshes the pane and
    // the active page.
    void UpdateScriptInfo();
    void UpdateCompileResultEdit();
    // The jump of a click on the compile-result pane.
    void ClickOnCompileResult();
    // The editor shows line (from 1) with up to five lines above it and
    // selects it.
    void ShowLine(int line);
    void SetHostCaption(const wxString& text);
    wxString GetHostCaption() const;
    bool SaveScript();

    CScriptEditorView* GetEditor() const { return m_pEditor; }
    CLineNumberMargin* GetMargin() const { return m_pMargin; }
    wxListCtrl* GetEndpointList() const { return m_pEndpoints; }
    wxTextCtrl* GetCompileResult() const { return m_pResult; }
    wxToolBar* GetToolBar() const { return m_pToolBar; }
    wxButton* GetBackButton() const { return m_pBack; }
    wxButton* GetNextButton() const { return m_pNext; }
    wxSimplebook* GetBook() const { return m_pBook; }
    weftwork::CWizardPage* GetPage(int step) const { return m_pages[step]; }
    weftwork::CWizardPage* GetActivePage() const { return m_pages[m_nStep]; }
    CWeftworkDoc* GetDocument() const { return m_pDoc; }
    CScriptTextWriter& GetWriter() { return m_writer; }
    // The view and its document are gone; the window does nothing more
    // with them.
    void Detach();
    // The tips of the toolbar's buttons, by command.
    static const char* ToolTipOf(int command);
    // A host other than the view (the dialog host): Finish saves the
    // script, then calls finish instead of closing the document.
    void SetFinishHandler(std::function<void()> finish) { m_finish = std::move(finish); }

private:
    void buildToolBar();
    void onEditorCommand(wxCommandEvent& event);
    void onTool(wxCommandEvent& event);
    void onUpdateTool(wxUpdateUIEvent& event);
    void onResultClick(wxMouseEvent& event);
    void moveTo(int step);

    CWeftworkView* m_pView;
    CWeftworkDoc* m_pDoc;
    CScriptTextWriter m_writer;
    int m_nStep = weftwork::StepDefinition;
    wxStaticText* m_pCaption = nullptr;
    wxSimplebook* m_pBook = nullptr;
    weftwork::CWizardPage* m_pages[weftwork::StepCount] = {};
    wxToolBar* m_pToolBar = nullptr;
    wxStaticText* m_pIntro = nullptr;
    CLineNumberMargin* m_pMargin = nullptr;
    CScriptEditorView* m_pEditor = nullptr;
    wxListCtrl* m_pEndpoints = nullptr;
    wxTextCtrl* m_pResult = nullptr;
    wxButton* m_pBack = nullptr;
    wxButton* m_pNext = nullptr;
    wxButton* m_pHelp = nullptr;
    bool m_bBuilt = false;
    std::function<void()> m_finish;
};
