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
#include "app/projects/ui/ProjectFormPanelOf.h"
#include "app/projects/ui/ProjectFormView.h"
#include "app/projects/ui/ProjectFormViewOf.h"
#include "platform/Types.h"

#include <memory>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAnalCapDoc;
class CAnalCapSheet;
class CEasyCaptureRun;
class CEasyRunHostOfView;
class CAnalCapFormPanel;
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

class CAnalCapFormView : public CCaptureFormViewOf<CAnalCapFormView, CAnalCapDoc, CAnalCapFormPanel, CAnalCapForm,
                                                     CEasyRunHostOfView, CEasyCaptureRun>
{
    wxDECLARE_DYNAMIC_CLASS(CAnalCapFormView);

public:
    CAnalCapFormView();
    ~CAnalCapFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // File > Print, Print Preview and Export are in the File menu while the
    // window is the active one; the active page prints itself.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

protected:
    wxWindow* activeSheetPage() const override;

private:
    void InitView() override;

    // Print, Export, Copy, Cut and Paste go to the active page.
    std::unique_ptr<projectpages::CPageCommandRoutes> m_routes;
};

// The form: the controls of the project window.
class CAnalCapFormPanel : public CProjectFormPanelOf<CAnalCapFormView, CAnalCapForm>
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
    void ShowForm(const CAnalCapForm& form) override;

    wxTextCtrl* ControlText(int id) const;

private:
    void build();
    void bindHandlers();
    void onAnalyzer(int choice);
    void onBrowse(bool timing);
    void onAutoRunCountLeft(wxFocusEvent& event);
    void onReloadDataBlocks(wxCommandEvent& event);

    CAnalCapSheet* m_pSheet = nullptr;
    wxRadioButton* m_pProtocol = nullptr;
    wxRadioButton* m_pTiming = nullptr;
    wxRadioButton* m_pBoth = nullptr;
    wxStaticText* m_pProtocolLabel = nullptr;
    wxTextCtrl* m_pProtocolFile = nullptr;
    wxButton* m_pProtocolBrowse = nullptr;
    wxStaticText* m_pTimingLabel = nullptr;
    wxTextCtrl* m_pTimingFile = nullptr;
    wxButton* m_pTimingBrowse = nullptr;
};
