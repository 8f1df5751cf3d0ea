// CCustomPrjFormView: the window of a custom project (.cpr): the project's
// sheet of pages (CCustomPrjSheet) and below it the run controls of its
// kind: for capture projects (kind 0) the output file, pre-trigger share,
// sample memory, auto run and exerciser; for performance projects (kind 1)
// the time interval, the performance output file, the sample count and the
// exerciser. What the controls do to the settings is CCustomPrjForm's
// (app/exerciser); the view shows its members and hands it the user's
// changes.
//
// Run starts the run of the template's main component through the run the
// program installs (SetRunMaker); the frame's run-status indicator shows
// while the Run button reads "&Stop".
#pragma once

#include "app/projects/capture/CustomPrjForm.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/projects/ui/ProjectFormPanelOf.h"
#include "app/projects/ui/ProjectFormView.h"
#include "app/projects/ui/ProjectFormViewOf.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CCustomPrjDoc;
class CCustomPrjFormPanel;
class IProjectPageCommands;
class CCustomPrjSheet;
class CCustomPrjFormView;
class CScrollBarEx;
class wxButton;
class wxCheckBox;
class wxMenu;
class wxMenuItem;
class wxStaticText;
class wxTextCtrl;

// The run of a custom project's window: it starts the run the Run button
// chose, stops it and sets the button's caption through the view
// (SetRunCaption) and the form's timers (TimerStarted, TimerStopped).
class ICustomPrjRun
{
public:
    virtual ~ICustomPrjRun() = default;
    // Run pressed while the button reads "&Run" (start) or "&Stop" (stop).
    virtual void OnRun(customprj::ERun run) = 0;
    virtual void OnAbort() = 0;
    // The window goes: a run still going ends without opening anything.
    virtual void Cancel() = 0;
};

class CCustomPrjFormView : public CProjectFormViewOf<CCustomPrjDoc, CCustomPrjFormPanel, CCustomPrjForm, ICustomPrjRun>
{
    wxDECLARE_DYNAMIC_CLASS(CCustomPrjFormView);

public:
    static constexpr const char* kNoRun = "This window has no run for custom projects.";
    // File > Export, on the pages that write themselves as text.
    static constexpr int kExportCommand = 1003;
    // The page commands the program page takes.
    static constexpr int kFullScreenCommand = 33103;
    static constexpr int kImportProgramCommand = 33222;
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    // File > Print Preview, on the exerciser program page.
    static constexpr int kPrintPreviewCommand = 57609;

    using RunMaker = std::function<std::unique_ptr<ICustomPrjRun>(CCustomPrjFormView& view)>;
    // The program's run of custom projects; without one (a window made
    // outside the program), Run says that the window has none.
    static void SetRunMaker(RunMaker maker);

    CCustomPrjFormView();
    ~CCustomPrjFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* active, wxView* deactive) override;
    // A new name (Save As) and the modified mark show on the window's tab.
    void OnChangeFilename() override;

    // Run (and Stop); Abort is the base's.
    void OnRun();
    void SetRunCaption(const char* caption);
    bool IsStopShown() const;

private:
    void InitView();
    // The window's tab shows the document's title (its full path once it
    // has a file), with "*" while it has changes.
    void showTitle();
    void installPrintItem(bool install);
    // Edit > Undo, Redo and View > Full Screen for the active page, in the
    // menus while the window is the active one.
    void installPageItems(bool install);
    void onEdit(int command);
    bool editEnabled(int command) const;
    // The active page's commands, when it takes them.
    IProjectPageCommands* activePageCommands() const;
    wxWindow* activeSheetPage() const override;
    // File > Print on the pages that print (themselves or through the
    // view's print flow); greyed on the others.
    bool canPrintActivePage() const override;
    void printActivePage() override;
    // The exerciser program page when it is the active page and can show
    // its program's pages; nullptr otherwise.
    IProjectPageCommands* previewPage() const;
    void onExport();

    wxMenuItem* m_pPrintItem = nullptr;
    wxMenuItem* m_pExportItem = nullptr;
    wxMenuItem* m_pPreviewItem = nullptr;
};

// The form: the sheet and the run controls. The Timing Analyzer page
// enables the protocol analyzer's output file controls while that analyzer
// records.
class CCustomPrjFormPanel : public CProjectFormPanelOf<CCustomPrjFormView, CCustomPrjForm>,
                            public IProtocolAnalyzerControls
{
public:
    enum : int
    {
        ID_OUTPUT_LABEL = 1301,
        ID_OUTPUT_FILE = 3213,
        ID_OUTPUT_BROWSE = 1099,
        ID_INTERVAL_LABEL = 1300,
        ID_INTERVAL = 1250,
        ID_SAVE_INTO_FILE = 1227,
        ID_PERFORMANCE_FILE = 3211,
        ID_PERFORMANCE_BROWSE = 3212,
        // A command event the settings page sends when the board's sample
        // memory size changed.
        ID_MEMORY_SIZE_CHANGED = 1187,
        // A command event the settings page sends after it loaded a
        // data-block file; the pages that use the data blocks hear it.
        ID_RELOAD_DATA_BLOCKS = 1186
    };

    CCustomPrjFormPanel(wxWindow* parent, CCustomPrjFormView* view);
    ~CCustomPrjFormPanel() override;

    CCustomPrjSheet* MakeSheet(CCustomPrjDoc* doc);
    CCustomPrjSheet* GetSheet() const { return m_pSheet; }
    // Shows the controls of the template's kind.
    void ShowControlsOf(const CCustomPrjTemplateInfo& info);
    // Writes the form's members into the controls.
    void ShowForm(const CCustomPrjForm& form) override;
    void EnableProtocolAnalyzerControls(bool enable) override;

private:
    void build();
    void bindHandlers();
    void onBrowse(bool performance);
    void onScroll(wxScrollEvent& event);
    void onSamplesLeft(wxFocusEvent& event);
    void onAutoRunCountLeft(wxFocusEvent& event);

    CCustomPrjSheet* m_pSheet = nullptr;
    wxStaticText* m_pOutputLabel = nullptr;
    wxTextCtrl* m_pOutputFile = nullptr;
    wxButton* m_pOutputBrowse = nullptr;
    wxStaticText* m_pIntervalLabel = nullptr;
    CScrollBarEx* m_pInterval = nullptr;
    wxCheckBox* m_pSaveIntoFile = nullptr;
    wxTextCtrl* m_pPerformanceFile = nullptr;
    wxButton* m_pPerformanceBrowse = nullptr;
    customprj::SControls m_controls;
};
