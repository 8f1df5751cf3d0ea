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

#include "platform/Types.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <wx/docview.h>
#include <wx/scrolwin.h>

class CAnalPrjSettings;
class CChildFrame;
class CMorvenalEdit;
class CNumericEdit;
class CScrollBarEx;
class wxAuiMDIParentFrame;
class wxButton;
class wxCheckBox;
class wxRadioButton;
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

    bool m_bInitialised = false;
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
    // Writing the controls raises their change events: they are not the
    // user's.
    bool m_bShowing = false;
    // A refused field takes the focus back once; its own refusal is not
    // asked again meanwhile.
    bool m_bRefusing = false;
};
