#include "app/projects/ui/ProjectFormView.h"

#include "app/analysis/FormViewFit.h"
#include "app/controls/ChildFrame.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/ScrollBarEx.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/sequencer/ProjectPageCommands.h"
#include "common/MorvenalEdit.h"
#include "platform/wx/ViewFrame.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// --- the view ------------------------------------------------------------------------------

wxIMPLEMENT_ABSTRACT_CLASS(CProjectFormView, wxView);

int CProjectFormView::KeptSampleMemorySize()
{
    IProjectWindowHost* app = projectwindowhost::Get();
    return app ? app->GetAnalyzerHardware().GetKeptSampleMemorySize() : 0;
}

wxAuiMDIParentFrame* CProjectFormView::MainParent()
{
    return wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame) : nullptr;
}

CChildFrame* CProjectFormView::makeFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                         const std::function<wxWindow*(wxWindow* frame)>& makePanel)
{
    auto* frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    SetFrame(frame);
    wxWindow* panel = makePanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    return frame;
}

std::optional<DWORD> CProjectFormView::PrepareBoard(CAnalPrjSettings& settings, int hardwareMode, bool readMemory,
                                                    std::optional<bool> secondPort)
{
    IProjectWindowHost* app = projectwindowhost::Get();
    if (!app)
        return std::nullopt;
    app->SetRequiredHardwareMode(static_cast<DWORD>(hardwareMode));
    CRunEngine& engine = app->GetRunEngine();
    engine.AttachSettings(&settings);
    engine.LoadHardwareMode(settings.GetAnalyzerSpeed(), FALSE);
    if (!readMemory)
        return std::nullopt;
    CAnalyzerHardware& hardware = app->GetAnalyzerHardware();
    if (secondPort)
        hardware.SetPort2Mode(*secondPort ? TRUE : FALSE);
    const int size = hardware.GetSampleMemorySize(0);
    // A board that does not answer leaves the size last known.
    return static_cast<DWORD>(size > 0 ? size : hardware.GetKeptSampleMemorySize());
}

void CProjectFormView::ReleaseSettings(std::initializer_list<const CAnalPrjSettings*> settings)
{
    IProjectWindowHost* app = projectwindowhost::Get();
    if (!app)
        return;
    const CAnalPrjSettings* attached = app->GetRunEngine().GetSettings();
    if (attached && std::find(settings.begin(), settings.end(), attached) != settings.end())
        app->GetRunEngine().AttachSettings(nullptr);
}

void CProjectFormView::showPrepared(wxScrolledWindow* panel)
{
    if (auto* frame = wxDynamicCast(GetFrame(), wxAuiMDIChildFrame))
        frame->Activate();
    // The project is the current document of the File menu's commands.
    Activate(true);
    FormViewRestoreAndFit(panel);
}

namespace {

// Every page under a window, however deep, told that its project goes.
void releaseProjectPages(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* page = dynamic_cast<IProjectPageCommands*>(child))
            page->ReleaseProject();
        releaseProjectPages(child);
    }
}

} // namespace

wxPrintout* CProjectFormView::OnCreatePrintout()
{
    auto* page = dynamic_cast<CProjectPageActions*>(activeSheetPage());
    return page && page->CanPrint() ? page->MakePrintout() : nullptr;
}

namespace {

IProjectPageCommands* commandsOf(wxWindow* page)
{
    return dynamic_cast<IProjectPageCommands*>(page);
}

} // namespace

bool CProjectFormView::canPrintActivePage() const
{
    IProjectPageCommands* page = commandsOf(activeSheetPage());
    return page && page->CanDoPageCommand(pagecmd::Print);
}

void CProjectFormView::printActivePage()
{
    if (IProjectPageCommands* page = commandsOf(activeSheetPage()); page && page->CanDoPageCommand(pagecmd::Print))
        page->DoPageCommand(pagecmd::Print);
}

void CProjectFormView::bindPagePrinting()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (!canPrintActivePage())
            return;
        printActivePage();
        if (wxFrame* frame = projectwindowhost::FrameWindow())
            frame->SetTitle(frame->GetTitle());
    }, wxID_PRINT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(canPrintActivePage()); }, wxID_PRINT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (IProjectPageCommands* page = commandsOf(activeSheetPage());
            page && page->CanDoPageCommand(pagecmd::PrintPreview))
            page->DoPageCommand(pagecmd::PrintPreview);
    }, wxID_PREVIEW);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        IProjectPageCommands* page = commandsOf(activeSheetPage());
        e.Enable(page && page->CanDoPageCommand(pagecmd::PrintPreview));
    }, wxID_PREVIEW);
}

bool CProjectFormView::closeWindow(bool deleteWindow)
{
    // The document frees the project's settings right after its views
    // close, while the window lasts until the program is next idle.
    if (GetFrame())
        releaseProjectPages(GetFrame());
    return platform::wx::CloseViewFrame(*this, deleteWindow);
}

// --- the run controls ----------------------------------------------------------------------

namespace {

// The run controls' box, whose best width is its label's. The toolkit gives
// a framed box with controls inside its current width as its best one, so
// the form would never narrow below the widest it has been (a documents
// area narrowed by a docked bar or a smaller frame left Run and Abort past
// the window's edge).
class CRunControlsBox : public wxStaticBox
{
public:
    using wxStaticBox::wxStaticBox;

protected:
    wxSize DoGetBestSize() const override
    {
        const wxSize text = GetTextExtent(GetLabelText());
        return wxSize(text.x + FromDIP(20), text.y + FromDIP(10));
    }
};

} // namespace

wxStaticBoxSizer* CProjectFormPanel::makeRunControlsBox(const char* label)
{
    return new wxStaticBoxSizer(new CRunControlsBox(this, wxID_ANY, label), wxHORIZONTAL);
}

CProjectFormPanel::CProjectFormPanel(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL)
{
}

int CProjectFormPanel::BottomMargin(double fraction)
{
    // The run controls' strip is 130 pixels of the window when the fraction
    // is 0; a larger fraction narrows the space below them.
    fraction = std::clamp(fraction, 0.0, 1.0);
    int margin = static_cast<int>((1.0 - fraction) * 130.0);
    if (fraction != 0.0)
        margin += 5;
    return margin;
}

wxSizer* CProjectFormPanel::makeAutoRun(wxWindow* area)
{
    auto* autoRun = new wxBoxSizer(wxHORIZONTAL);
    m_pAutoRun = new wxCheckBox(area, ID_AUTO_RUN, "Aut&o Run");
    m_pAutoRunCount = new CMorvenalEdit(area, ID_AUTO_RUN_COUNT, "", wxDefaultPosition, wxSize(60, -1));
    m_pTimes = new wxStaticText(area, ID_AUTO_RUN_TIMES, "times");
    autoRun->Add(m_pAutoRun, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    autoRun->Add(m_pAutoRunCount, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    autoRun->Add(m_pTimes, 0, wxALIGN_CENTER_VERTICAL);
    return autoRun;
}

void CProjectFormPanel::makePreTrigger(wxWindow* area)
{
    m_pPreTriggerLabel = new wxStaticText(area, ID_PRE_TRIGGER_LABEL, "Pre-Tri&gger ( 50 % )");
    m_pPreTrigger = new CScrollBarEx(area, ID_PRE_TRIGGER, wxDefaultPosition, wxSize(120, -1));
}

wxSizer* CProjectFormPanel::makeSampleMemory(wxWindow* area, const char* countLabel, int countWidth)
{
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_pPartial = new wxRadioButton(area, ID_PARTIAL_MEMORY, "Partial &Memory,", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    m_pEntire = new wxRadioButton(area, ID_ENTIRE_MEMORY, "E&ntire Memory");
    auto* samples = new wxBoxSizer(wxHORIZONTAL);
    m_pSamplesLabel = new wxStaticText(area, ID_SAMPLES_LABEL, countLabel);
    m_pSamples = new CNumericEdit(area, ID_SAMPLES, "", wxDefaultPosition, wxSize(countWidth, -1));
    m_pSamples->Initialize(0, -1);
    samples->Add(m_pSamplesLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    samples->Add(m_pSamples, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(m_pPartial, 0, wxBOTTOM, 2);
    right->Add(samples, 0, wxLEFT | wxBOTTOM, 4);
    right->Add(m_pEntire, 0);
    return right;
}

wxSizer* CProjectFormPanel::makeRunButtons(wxWindow* area, const char* runText)
{
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_pRun = new wxButton(area, ID_RUN, runText);
    m_pAbort = new wxButton(area, ID_ABORT, "&Abort");
    buttons->Add(m_pRun, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(m_pAbort, 0, wxEXPAND);
    return buttons;
}
