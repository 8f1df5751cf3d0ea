// CAnalAdvCapFormView: the window of an advanced capture project (.acp):
// the project's notebook of pages (CAnalAdvCapSheet: packets, sequencer,
// exerciser program, timing analyzer, settings, note) and below it the run
// controls: the output file, auto run, the pre-trigger share, the sample
// memory, Run and Abort. What the controls do to the settings is
// CAnalAdvCapForm's (app/projects/capture); the view writes its members into the
// controls and hands it what the user does.
//
// Opening the project prepares the board for it: the program requires
// hardware mode 2, the run engine takes the project's settings and loads
// the mode for the project's speed, and the sample memory size is read
// once. A later update of the view makes the sheet again: the earlier sheet
// is destroyed with its pages.
#pragma once

#include "app/projects/capture/AnalAdvCapForm.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/projects/ui/ProjectFormPanelOf.h"
#include "app/projects/ui/ProjectFormView.h"
#include "app/projects/ui/ProjectFormViewOf.h"
#include "platform/Types.h"

#include <memory>
#include <utility>
#include <vector>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAdvCaptureRun;
class CAdvRunHostOfView;
class CAnalAdvCapDoc;
class CAnalAdvCapSheet;
class CAnalAdvCapFormPanel;
class wxButton;
class wxMenu;
class wxMenuItem;
class wxStaticText;
class wxTextCtrl;

class CAnalAdvCapFormView : public CCaptureFormViewOf<CAnalAdvCapFormView, CAnalAdvCapDoc, CAnalAdvCapFormPanel,
                                                        CAnalAdvCapForm, CAdvRunHostOfView, CAdvCaptureRun>
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvCapFormView);

public:
    CAnalAdvCapFormView();
    ~CAnalAdvCapFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // The page commands come into the main frame's menus while the window
    // is active (as a trace window brings its Report menu).
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    // The output file's controls follow the protocol analyzer (the timing
    // analyzer page switches it).
    void EnableProtocolOutput(bool on);

    // The commands of the active page: each is enabled while the active
    // page says it can do it (Export also never on the exerciser program
    // page); Import Program is always enabled.
    bool CanDoPageCommand(int command) const;
    void DoPageCommand(int command);
    void OnExport();
    void OnImportProgram();

    static constexpr int kExportCommand = 1003;
    static constexpr int kImportProgramCommand = 33222;
    static constexpr int kFullScreenCommand = 33103;
    // The page's own printing and history: not the document framework's.
    static constexpr int kPrintCommand = 57607;
    static constexpr int kPrintPreviewCommand = 57609;
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    static constexpr const char* kTextSwitchToProgramPage = "You must switch to Exerciser program definition page";

private:
    void InitView() override;
    void bindPageCommands();
    void installPageCommands(bool install);

};

// The form: the run controls of the project window and the sheet above
// them, laid out with sizers.
class CAnalAdvCapFormPanel : public CProjectFormPanelOf<CAnalAdvCapFormView, CAnalAdvCapForm>,
                             public IProtocolAnalyzerControls
{
public:
    enum : int
    {
        ID_OUTPUT_LABEL = 1274,
        ID_OUTPUT_FILE = 1563,
        ID_OUTPUT_BROWSE = 1099,
    };
    static constexpr const char* kOutputFilter = "Sample Files (*.smp)|*.smp||";

    CAnalAdvCapFormPanel(wxWindow* parent, CAnalAdvCapFormView* view);
    ~CAnalAdvCapFormPanel() override;

    // The sheet: a new one replaces (and destroys) the one there was.
    CAnalAdvCapSheet* MakeSheet(CAnalAdvCapDoc* doc, CAnalPrjSettings* settings);
    CAnalAdvCapSheet* GetSheet() const { return m_pSheet; }
    void ShowForm(const CAnalAdvCapForm& form) override;
    // Enables or disables the output file's label, field and button.
    void EnableProtocolOutput(bool on);
    // The Timing Analyzer page's choice: the output file is the protocol
    // analyzer's.
    void EnableProtocolAnalyzerControls(bool enable) override { EnableProtocolOutput(enable); }

private:
    void build();
    void bindHandlers();
    void onBrowse();
    void onAutoRunCountLeft(wxFocusEvent& event);

    CAnalAdvCapSheet* m_pSheet = nullptr;
    wxStaticText* m_pOutputLabel = nullptr;
    wxTextCtrl* m_pOutputFile = nullptr;
    wxButton* m_pOutputBrowse = nullptr;
};
