// CAnalCapFormView: the window of an easy capture project (.ecp): the
// project's notebook of pages (CAnalCapSheet) and below it the run
// controls of the analyzers, the output files, auto run, the pre-trigger
// share, the exerciser and the sample memory. What the controls do to the
// settings is CAnalCapForm's (app/projects/capture); the view writes its members
// into the controls and hands it what the user does.
//
// Opening the project prepares the board for it: the program requires
// hardware mode 1, the run engine takes the project's settings and loads
// the mode for the project's speed, and the sample memory size is read
// with the project's second-port choice. Without a board (simulation) the
// simulated memory size is used.
#pragma once

#include "app/projects/capture/AnalCapForm.h"
#include "app/projects/ui/ProjectFormView.h"
#include "platform/Types.h"

#include <memory>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAnalCapDoc;
class CAnalCapSheet;
class CEasyCaptureRun;
class CEasyRunHostOfView;
class CAnalCapFormPanel;
class CMorvenalEdit;
class CNumericEdit;
class CScrollBarEx;
namespace projectpages {
class CPageCommandRoutes;
}
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// Messages of the project window, as command events of the panel.
enum : int
{
    // The board's sample memory size changed.
    ID_ANALCAP_MEMORY_SIZE_CHANGED = 1187,
    // The project's data-block file may have changed.
    ID_ANALCAP_RELOAD_DATA_BLOCKS = 1186
};

class CAnalCapFormView : public CProjectFormView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalCapFormView);

public:
    CAnalCapFormView();
    ~CAnalCapFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The first update initialises the view; a later one prepares the board
    // and makes the sheet again (the earlier sheet is destroyed).
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // File > Print, Print Preview and Export are in the File menu while the
    // window is the active one; the active page prints itself.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CAnalCapDoc* GetProject() const;
    CAnalCapFormPanel* GetPanel() const { return m_pPanel; }
    CAnalCapSheet* GetSheet() const;
    CAnalCapForm* GetForm() const { return m_form.get(); }

    // Run (and Stop) and Abort: the run flow below the window does the work.
    void OnRun();
    void OnAbort();
    CEasyCaptureRun* GetRun() const { return m_run.get(); }
    CEasyRunHostOfView* GetRunHost() const { return m_runHost.get(); }

protected:
    wxWindow* activeSheetPage() const override;

private:
    void InitView();
    void LoadControls();

    CAnalCapFormPanel* m_pPanel = nullptr;
    std::unique_ptr<CAnalCapForm> m_form;
    std::unique_ptr<CEasyRunHostOfView> m_runHost;
    std::unique_ptr<CEasyCaptureRun> m_run;
    // Print, Export, Copy, Cut and Paste go to the active page.
    std::unique_ptr<projectpages::CPageCommandRoutes> m_routes;
};

// The form: the controls of the project window.
class CAnalCapFormPanel : public CProjectFormPanel
{
public:
    enum : int
    {
        ID_PROTOCOL = 3011,
        ID_TIMING = 3010,
        ID_BOTH = 2940,
        ID_PROTOCOL_LABEL = 1274,
        ID_PROTOCOL_FILE = 1563,
        ID_PROTOCOL_BROWSE = 1099,
        ID_TIMING_LABEL = 1275,
        ID_TIMING_FILE = 1564,
        ID_TIMING_BROWSE = 1100,
    };
    static constexpr const char* kProtocolFilter = "Sample Files (*.smp)|*.smp||";
    static constexpr const char* kTimingFilter = "Timing Analyzer Sample Files (*.tas)|*.tas||";

    CAnalCapFormPanel(wxWindow* parent, CAnalCapFormView* view);
    ~CAnalCapFormPanel() override;

    // The sheet: a new one replaces (and destroys) the one there was.
    CAnalCapSheet* MakeSheet(CAnalCapDoc* doc, CAnalPrjSettings* settings);
    CAnalCapSheet* GetSheet() const { return m_pSheet; }
    // Writes the form's members into the controls, enabling them as the
    // settings say.
    void ShowForm(const CAnalCapForm& form);
    // The board's memory size (the Entire Memory text and the sample count
    // field's length).
    void ShowMemorySize(const CAnalCapForm& form);
    void SetPreTriggerRange();
    // The bottom space below the run controls for a lower-margin fraction
    // (0 to 1) of the window.

    wxTextCtrl* ControlText(int id) const;

private:
    void build();
    void bindHandlers();
    CAnalCapForm* form() const { return m_pView ? m_pView->GetForm() : nullptr; }
    void onAnalyzer(int choice);
    void onBrowse(bool timing);
    void onPreTrigger(wxScrollEvent& event);
    void onSampleCountLeft(wxFocusEvent& event);
    void onAutoRunCountLeft(wxFocusEvent& event);
    void onMemorySizeChanged(wxCommandEvent& event);
    void onReloadDataBlocks(wxCommandEvent& event);

    CAnalCapFormView* m_pView;
    CAnalCapSheet* m_pSheet = nullptr;
    wxSizer* m_pSheetSizer = nullptr;
    wxRadioButton* m_pProtocol = nullptr;
    wxRadioButton* m_pTiming = nullptr;
    wxRadioButton* m_pBoth = nullptr;
    wxStaticText* m_pProtocolLabel = nullptr;
    wxTextCtrl* m_pProtocolFile = nullptr;
    wxButton* m_pProtocolBrowse = nullptr;
    wxStaticText* m_pTimingLabel = nullptr;
    wxTextCtrl* m_pTimingFile = nullptr;
    wxButton* m_pTimingBrowse = nullptr;
    wxCheckBox* m_pRunExerciser = nullptr;
    // Writing the controls raises their change events: they are not the
    // user's.
    // A refused field takes the focus back once; its own refusal is not
    // asked again meanwhile.
};
