// CAnalAdvCapFormView: the window of an advanced capture project (.acp):
// the project's notebook of pages (CAnalAdvCapSheet: packets, sequencer,
// exerciser program, timing analyzer, settings, note) and below it the run
// controls: the output file, auto run, the pre-trigger share, the sample
// memory, Run and Abort. What the controls do to the settings is
// CAnalAdvCapForm's (app/exerciser); the view writes its members into the
// controls and hands it what the user does.
//
// Opening the project prepares the board for it: the program requires
// hardware mode 2, the run engine takes the project's settings and loads
// the mode for the project's speed, and the sample memory size is read
// once. A later update of the view makes the sheet again: the earlier sheet
// is destroyed with its pages.
#pragma once

#include "app/exerciser/AnalAdvCapForm.h"
#include "platform/Types.h"

#include <memory>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAnalAdvCapDoc;
class CAnalAdvCapSheet;
class CAnalAdvCapFormPanel;
class CMorvenalEdit;
class CNumericEdit;
class CScrollBarEx;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace projectpages {
class CPageCommandRoutes;
}

class CAnalAdvCapFormView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvCapFormView);

public:
    CAnalAdvCapFormView();
    ~CAnalAdvCapFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    // The first update initialises the view; a later one prepares the board
    // and makes the sheet again (the earlier sheet is destroyed).
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // File > Print and Export are in the File menu while the window is the
    // active one.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CAnalAdvCapDoc* GetProject() const;
    CAnalAdvCapFormPanel* GetPanel() const { return m_pPanel; }
    CAnalAdvCapSheet* GetSheet() const;
    CAnalAdvCapForm* GetForm() const { return m_form.get(); }
    bool IsInitialised() const { return m_bInitialised; }

    virtual void OnRun();
    virtual void OnAbort();

protected:
    void InitView();
    void LoadControls();

    CAnalAdvCapFormPanel* m_pPanel = nullptr;
    std::unique_ptr<CAnalAdvCapForm> m_form;
    // Print, Export, Copy, Cut and Paste go to the active page.
    std::unique_ptr<projectpages::CPageCommandRoutes> m_routes;
    bool m_bInitialised = false;
};

// The form: the run controls of the project window and the sheet above
// them, laid out with sizers.
class CAnalAdvCapFormPanel : public wxScrolledWindow
{
public:
    enum : int
    {
        ID_OUTPUT_LABEL = 1274,
        ID_OUTPUT_FILE = 1563,
        ID_OUTPUT_BROWSE = 1099,
        ID_AUTO_RUN = 2535,
        ID_AUTO_RUN_COUNT = 1000,
        ID_AUTO_RUN_TIMES = 2534,
        ID_PRE_TRIGGER_LABEL = 1119,
        ID_PRE_TRIGGER = 1118,
        ID_PARTIAL_MEMORY = 1273,
        ID_ENTIRE_MEMORY = 1391,
        ID_SAMPLES_LABEL = 1128,
        ID_SAMPLES = 1228,
        ID_RUN = 2506,
        ID_ABORT = 3149
    };
    static constexpr const char* kOutputFilter = "Sample Files (*.smp)|*.smp||";

    CAnalAdvCapFormPanel(wxWindow* parent, CAnalAdvCapFormView* view);
    ~CAnalAdvCapFormPanel() override;

    // The sheet: a new one replaces (and destroys) the one there was.
    CAnalAdvCapSheet* MakeSheet(CAnalAdvCapDoc* doc, CAnalPrjSettings* settings);
    CAnalAdvCapSheet* GetSheet() const { return m_pSheet; }
    void ShowForm(const CAnalAdvCapForm& form);
    void ShowMemorySize(const CAnalAdvCapForm& form);
    void SetPreTriggerRange();
    // Enables or disables the output file's label, field and button.
    void EnableProtocolOutput(bool on);

    wxButton* GetRunButton() const { return m_pRun; }
    wxButton* GetAbortButton() const { return m_pAbort; }

private:
    void build();
    void bindHandlers();
    CAnalAdvCapForm* form() const { return m_pView ? m_pView->GetForm() : nullptr; }
    void onBrowse();
    void onPreTrigger(wxScrollEvent& event);
    void onSampleCountLeft(wxFocusEvent& event);
    void onAutoRunCountLeft(wxFocusEvent& event);

    CAnalAdvCapFormView* m_pView;
    CAnalAdvCapSheet* m_pSheet = nullptr;
    wxSizer* m_pSheetSizer = nullptr;
    wxStaticText* m_pOutputLabel = nullptr;
    wxTextCtrl* m_pOutputFile = nullptr;
    wxButton* m_pOutputBrowse = nullptr;
    wxCheckBox* m_pAutoRun = nullptr;
    CMorvenalEdit* m_pAutoRunCount = nullptr;
    wxStaticText* m_pTimes = nullptr;
    wxStaticText* m_pPreTriggerLabel = nullptr;
    CScrollBarEx* m_pPreTrigger = nullptr;
    wxRadioButton* m_pPartial = nullptr;
    wxRadioButton* m_pEntire = nullptr;
    wxStaticText* m_pSamplesLabel = nullptr;
    CNumericEdit* m_pSamples = nullptr;
    wxButton* m_pRun = nullptr;
    wxButton* m_pAbort = nullptr;
    bool m_bShowing = false;
    bool m_bRefusing = false;
};
