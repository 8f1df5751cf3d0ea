// The parts the project windows share: CProjectFormView, the view of a
// project document (the easy, advanced and custom projects' windows, and
// the further project kinds' to come), and CProjectFormPanel, the run
// controls below its page notebook.
//
// A project window lives in a child frame of the main frame. Opening it
// prepares the board for the project (the hardware mode, the project's
// settings in the run engine with the mode for their speed, the sample
// memory size); closing it takes the project's settings, and those of its
// run, out of the run engine.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAnalPrjSettings;
class CChildFrame;
class CMorvenalEdit;
class CNumericEdit;
class CScrollBarEx;
class wxAuiMDIParentFrame;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxRadioButton;
class wxScrollEvent;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;

class CProjectFormView : public wxView
{
    wxDECLARE_ABSTRACT_CLASS(CProjectFormView);

public:
    void OnDraw(wxDC*) override {}
    bool IsInitialised() const { return m_bInitialised; }
    // The active page's printout, for the framework's print flow; nullptr
    // for a page without one.
    wxPrintout* OnCreatePrintout() override;

    // The board's last known sample memory size; 0 without one.
    static int KeptSampleMemorySize();

protected:
    // The main frame the window goes into; nullptr without one.
    static wxAuiMDIParentFrame* MainParent();
    // The window: a child frame of the main frame holding the panel the
    // maker makes in it.
    CChildFrame* makeFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                           const std::function<wxWindow*(wxWindow* frame)>& makePanel);
    // The board made ready for a project: the hardware mode, the settings
    // in the run engine with the mode for their speed loaded, the second
    // port's choice when given; with readMemory the sample memory size (a
    // board that does not answer leaves the size last known). Nothing
    // without the program's application object.
    static std::optional<DWORD> PrepareBoard(CAnalPrjSettings& settings, int hardwareMode, bool readMemory,
                                             std::optional<bool> secondPort);
    // The run engine lets go of settings that go with the window (the
    // project's, its run's).
    static void ReleaseSettings(std::initializer_list<const CAnalPrjSettings*> settings);
    // The end of the first preparation: the window is the active one, the
    // project the current document of the File menu, the panel fitted.
    void showPrepared(wxScrolledWindow* panel);
    // The end of a close: the window goes when asked to; true when it went.
    bool closeWindow(bool deleteWindow);

    // File > Print and Print Preview of a window whose pages print
    // themselves. Both reach the view before the document manager, whose
    // print flow would open the toolkit's print dialog for the view's
    // printout: the active page prints itself (its own print dialog), or
    // shows its pages in a preview window, while it says it can. The main
    // window's title is set again after a print (a print dialog may change
    // it).
    void bindPagePrinting();
    // The page of the window's sheet in front; nullptr without one.
    virtual wxWindow* activeSheetPage() const { return nullptr; }
    // File > Print on the active page: whether it is offered, and the print.
    virtual bool canPrintActivePage() const;
    virtual void printActivePage();

    // The menu items the window puts into the main frame's menus while it
    // is the active one: the main frame's menu bar (nullptr without one);
    // Undo, Redo and a separator at the top of the Edit menu; the items
    // taken out again (those still there).
    static wxMenuBar* FrameMenuBar();
    void addUndoRedoItems(wxMenu& edit, int undoId, int redoId);
    void removePageItems(wxMenuBar* bar);

    bool m_bInitialised = false;
    std::vector<std::pair<wxMenu*, wxMenuItem*>> m_pageItems;
};

class CProjectFormPanel : public wxScrolledWindow
{
public:
    // The controls every project window has, by the same identifiers.
    enum : int
    {
        ID_AUTO_RUN = 2535,
        ID_AUTO_RUN_COUNT = 1000,
        ID_AUTO_RUN_TIMES = 2534,
        ID_PRE_TRIGGER_LABEL = 1119,
        ID_PRE_TRIGGER = 1118,
        ID_RUN_EXERCISER = 1267,
        ID_PARTIAL_MEMORY = 1273,
        ID_ENTIRE_MEMORY = 1391,
        ID_SAMPLES_LABEL = 1128,
        ID_SAMPLES = 1228,
        ID_RUN = 2506,
        ID_ABORT = 3149
    };

    // The bottom space below the run controls for a lower-margin fraction
    // (0 to 1) of the window.
    static int BottomMargin(double fraction);

    wxButton* GetRunButton() const { return m_pRun; }
    wxButton* GetAbortButton() const { return m_pAbort; }

protected:
    explicit CProjectFormPanel(wxWindow* parent);

    // The framed box of the run controls, labelled; its window is the area
    // the controls below are made in. Its best width is its label's, so
    // the form is laid out anew when the window narrows.
    wxStaticBoxSizer* makeRunControlsBox(const char* label);

    // The controls, made in the run controls' box (area): Auto Run with
    // its count, as a row; the pre-trigger share's label and bar; the
    // sample memory choice with the sample count, as a column; Run and
    // Abort, as a column.
    wxSizer* makeAutoRun(wxWindow* area);
    void makePreTrigger(wxWindow* area);
    wxSizer* makeSampleMemory(wxWindow* area, const char* countLabel, int countWidth);
    wxSizer* makeRunButtons(wxWindow* area, const char* runText);
    // The column of Auto Run, made in the area; the pre-trigger share's
    // label and bar added to a column (barSpace pixels below the bar); Run
    // Exerciser added to a column; the sample memory column and Run and
    // Abort (Abort disabled) added at the end of the box.
    wxBoxSizer* makeAutoRunColumn(wxWindow* area);
    void addPreTrigger(wxSizer* column, wxWindow* area, int barSpace);
    void addRunExerciser(wxSizer* column, wxWindow* area);
    void addMemoryAndRunButtons(wxSizer* box, wxWindow* area, const char* countLabel, int countWidth,
                                const char* runText);

    // The window's column with the sheet's place at its top, which takes
    // the room the run controls leave.
    wxBoxSizer* makeSheetColumn();
    // The sheet there was (if any) leaves its place and is destroyed.
    template <class Sheet>
    void dropSheet(Sheet*& sheet)
    {
        dropSheetWindow(sheet);
        sheet = nullptr;
    }
    // A new sheet in the sheet's place.
    void placeSheet(wxWindow* sheet);

    // What the form holds, shown: the pre-trigger share's caption and the
    // bar's thumb; the sample count, the memory choice (for a kind that
    // offers it) and whether the count can be typed; Auto Run and its
    // count; the Entire Memory text and the count field's length for the
    // board's memory size.
    void showPreTriggerCaption(const CString& caption);
    void showPreTrigger(const CString& caption, int percent);
    void showSampleCount(DWORD count, std::optional<bool> entireMemory, bool countEnabled);
    void showAutoRun(bool on, int count);
    void showMemorySize(const CString& entireText, int countDigits);
    // The pre-trigger bar's range (the capture projects' shares), its thumb
    // at the share.
    void setPreTriggerRange(int percent);
    // A bar's thumb at a position; it moves only when it is elsewhere.
    static void showBarPosition(CScrollBarEx& bar, int position);
    // Every move of a bar's thumb goes to the handler.
    void bindBarScroll(int id, const std::function<void(wxScrollEvent&)>& handler);

    // What the user has in the controls: the bar's position, Auto Run,
    // whether the sample count field is enabled, the count typed (the
    // largest DWORD for more) and the auto run count typed (0 for none).
    int preTriggerBarPosition() const;
    bool autoRunChecked() const;
    bool runExerciserChecked() const;
    bool sampleCountEnabled() const;
    DWORD typedSampleCount() const;
    long typedAutoRunCount() const;
    // A refused sample count: the message shows once the focus has moved
    // on, then the field takes the focus back with its text selected.
    void refuseSampleCount(const CString& message, UINT style);
    // A refused auto run count: the field takes the focus back once the
    // focus has moved on.
    void refocusAutoRunCount();
    // The message to reload the data blocks handed to a page, as this
    // window's (with ownLevel it goes no further up than the page's own
    // handler).
    void passReloadTo(wxWindow* page, int id, bool ownLevel);

    wxSizer* m_pSheetSizer = nullptr;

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
    wxCheckBox* m_pRunExerciser = nullptr;
    // Writing the controls raises their change events: they are not the
    // user's.
    bool m_bShowing = false;
    // A refused field takes the focus back once; its own refusal is not
    // asked again meanwhile.
    bool m_bRefusing = false;

private:
    void dropSheetWindow(wxWindow* sheet);
};
