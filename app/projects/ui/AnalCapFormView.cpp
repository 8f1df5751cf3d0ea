#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapDlg.h"

#include "app/analysis/FormViewFit.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/projects/ui/ProjectPages.h"
#include "app/controls/ChildFrame.h"
#include "app/projects/ui/EasyRunHost.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/capture/ProjectPageActions.h"
#include "app/controls/CommandIds.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/controls/ScrollBarEx.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

wxIMPLEMENT_DYNAMIC_CLASS(CAnalCapFormView, CProjectFormView);

namespace {

using platform::wx::PathFromWx;
using platform::wx::PathToWx;
using platform::wx::ToWx;

} // namespace

// --- the view ------------------------------------------------------------------------------

CAnalCapFormView::CAnalCapFormView() = default;

CAnalCapFormView::~CAnalCapFormView()
{
    // The host's timers stop before the flow goes.
    m_runHost.reset();
    m_run.reset();
}

void CAnalCapFormView::OnRun()
{
    if (m_run)
        m_run->OnRun();
}

void CAnalCapFormView::OnAbort()
{
    if (m_run)
        m_run->OnAbort();
}

CAnalCapDoc* CAnalCapFormView::GetProject() const
{
    return dynamic_cast<CAnalCapDoc*>(GetDocument());
}

CAnalCapSheet* CAnalCapFormView::GetSheet() const
{
    return m_pPanel ? m_pPanel->GetSheet() : nullptr;
}

bool CAnalCapFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CAnalCapDoc*>(doc);
    wxAuiMDIParentFrame* parent = MainParent();
    if (!project || !parent)
        return false;
    m_form = std::make_unique<CAnalCapForm>(project->GetSettings(), [project] { project->SetModifiedFlag(TRUE); });
    if (IProjectWindowHost* app = projectwindowhost::Get()) {
        m_runHost = std::make_unique<CEasyRunHostOfView>(*this, *app);
        m_run = std::make_unique<CEasyCaptureRun>(project->GetSettings(), *m_runHost);
        m_runHost->SetRun(m_run.get());
    }
    CChildFrame* frame = makeFrame(doc, parent, [this](wxWindow* window) {
        return m_pPanel = new CAnalCapFormPanel(window, this);
    });
    // Copy, Cut and Paste belong to the note page; Export to the settings
    // and note pages; Print to the exerciser, settings and note pages, each
    // of which prints itself, and Print Preview to the exerciser page.
    m_routes = std::make_unique<projectpages::CPageCommandRoutes>(
        frame, [this] { return activeSheetPage(); }, [project] { project->SetModifiedFlag(TRUE); });
    bindPagePrinting();
    for (int command : {commandids::ID_EDIT_COPY, commandids::ID_EDIT_CUT, commandids::ID_EDIT_PASTE}) {
        frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
            CAnalCapSheet* sheet = GetSheet();
            e.Enable(sheet && sheet->GetActivePageKind() == capsheet::PageNote);
        }, commandids::WxId(command));
    }
    frame->Show(true);
    return true;
}

void CAnalCapFormView::OnUpdate(wxView*, wxObject*)
{
    CAnalCapDoc* project = GetProject();
    if (!project || !m_pPanel)
        return;
    if (m_bInitialised) {
        InitView();
        return;
    }
    InitView();
    LoadControls();
    project->SetModifiedFlag(FALSE);
}

wxWindow* CAnalCapFormView::activeSheetPage() const
{
    CAnalCapSheet* sheet = GetSheet();
    const auto kind = sheet ? sheet->GetActivePageKind() : std::nullopt;
    return kind ? sheet->GetPageWindow(*kind) : nullptr;
}

void CAnalCapFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    if (m_routes)
        m_routes->Install(activate);
}

bool CAnalCapFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (m_routes)
        m_routes->Install(false);
    // A capture that runs ends with its window.
    if (m_run)
        m_run->Cancel();
    // The run engine must not keep the settings of a project that goes,
    // nor those of its run.
    CAnalCapDoc* project = GetProject();
    ReleaseSettings({project ? &project->GetSettings() : nullptr, m_run ? &m_run->GetRunSettings() : nullptr});
    if (closeWindow(deleteWindow))
        m_pPanel = nullptr;
    return true;
}

void CAnalCapFormView::InitView()
{
    CAnalCapDoc* project = GetProject();
    CAnalCapSettings& settings = project->GetSettings();
    m_bInitialised = true;

    // The board is made ready for the project: the capture's hardware mode,
    // the project's settings in the run engine, and the memory read with the
    // project's second-port choice.
    if (const std::optional<DWORD> size = PrepareBoard(settings, 1, true, settings.m_bSecondPort != 0))
        m_form->SetMemorySize(*size);
    m_pPanel->ShowMemorySize(*m_form);
    if (CAnalCapSheet* sheet = m_pPanel->MakeSheet(project, &settings))
        sheet->AddPages();
    m_pPanel->SetPreTriggerRange();
    showPrepared(m_pPanel);
}

void CAnalCapFormView::LoadControls()
{
    m_form->Load();
    m_pPanel->ShowForm(*m_form);
}

// --- the form ------------------------------------------------------------------------------

CAnalCapFormPanel::CAnalCapFormPanel(wxWindow* parent, CAnalCapFormView* view)
    : CProjectFormPanel(parent), m_pView(view)
{
    build();
    bindHandlers();
}

CAnalCapFormPanel::~CAnalCapFormPanel() = default;

void CAnalCapFormPanel::build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pSheetSizer = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pSheetSizer, 1, wxEXPAND | wxALL, 5);

    auto* box = makeRunControlsBox("Analyzer");
    wxWindow* area = box->GetStaticBox();

    // The analyzers and their output files.
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_pProtocol = new wxRadioButton(area, ID_PROTOCOL, "Protocol Analyzer", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    m_pTiming = new wxRadioButton(area, ID_TIMING, "Timing Analyzer");
    m_pBoth = new wxRadioButton(area, ID_BOTH, "Both Analyzers");
    auto* radios = new wxBoxSizer(wxVERTICAL);
    for (wxRadioButton* radio : {m_pProtocol, m_pTiming, m_pBoth})
        radios->Add(radio, 0, wxBOTTOM, 2);
    auto* analyzers = new wxBoxSizer(wxHORIZONTAL);
    analyzers->Add(radios, 0, wxRIGHT, 10);
    auto* files = new wxFlexGridSizer(3, 4, 6);
    files->AddGrowableCol(1);
    m_pProtocolLabel = new wxStaticText(area, ID_PROTOCOL_LABEL, "Protocol Output F&ile");
    m_pProtocolFile = new wxTextCtrl(area, ID_PROTOCOL_FILE, "", wxDefaultPosition, wxSize(110, -1));
    m_pProtocolBrowse = new wxButton(area, ID_PROTOCOL_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pTimingLabel = new wxStaticText(area, ID_TIMING_LABEL, "Timing Output Fi&le");
    m_pTimingFile = new wxTextCtrl(area, ID_TIMING_FILE, "", wxDefaultPosition, wxSize(110, -1));
    m_pTimingBrowse = new wxButton(area, ID_TIMING_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pProtocolLabel), static_cast<wxWindow*>(m_pProtocolFile),
                        static_cast<wxWindow*>(m_pProtocolBrowse), static_cast<wxWindow*>(m_pTimingLabel),
                        static_cast<wxWindow*>(m_pTimingFile), static_cast<wxWindow*>(m_pTimingBrowse)})
        files->Add(w, 0, wxALIGN_CENTER_VERTICAL | (w == m_pProtocolFile || w == m_pTimingFile ? wxEXPAND : 0));
    left->Add(files, 0, wxEXPAND | wxTOP, 2);
    analyzers->Add(left, 1, wxEXPAND);
    box->Add(analyzers, 1, wxEXPAND | wxALL, 4);

    // Auto run, the pre-trigger share and the exerciser.
    auto* middle = new wxBoxSizer(wxVERTICAL);
    wxSizer* autoRun = makeAutoRun(area);
    middle->Add(autoRun, 0, wxBOTTOM, 6);
    makePreTrigger(area);
    middle->Add(m_pPreTriggerLabel, 0, wxBOTTOM, 2);
    middle->Add(m_pPreTrigger, 0, wxEXPAND | wxBOTTOM, 6);
    m_pRunExerciser = new wxCheckBox(area, ID_RUN_EXERCISER, "Run E&xerciser");
    middle->Add(m_pRunExerciser, 0);
    box->Add(middle, 0, wxEXPAND | wxALL, 4);

    // The sample memory.
    wxSizer* right = makeSampleMemory(area, "Samp&les No", 110);
    box->Add(right, 0, wxEXPAND | wxALL, 4);

    // Run and Abort.
    wxSizer* buttons = makeRunButtons(area, "&Run");
    box->Add(buttons, 0, wxALL, 4);
    m_pAbort->Enable(false);

    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->AddSpacer(BottomMargin(1.0));
    SetSizer(top);
    m_pAutoRunCount->Initialize(0, 6);
}

void CAnalCapFormPanel::bindHandlers()
{
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerProtocol); }, ID_PROTOCOL);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerTiming); }, ID_TIMING);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAnalyzer(CAnalCapForm::analyzerBoth); }, ID_BOTH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(false); }, ID_PROTOCOL_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(true); }, ID_TIMING_BROWSE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetProtocolOutput(PathFromWx(m_pProtocolFile->GetValue()));
    }, ID_PROTOCOL_FILE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && form())
            form()->SetTimingOutput(PathFromWx(m_pTimingFile->GetValue()));
    }, ID_TIMING_FILE);
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        Bind(type, &CAnalCapFormPanel::onPreTrigger, this, ID_PRE_TRIGGER);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        if (!form())
            return;
        form()->SetEntireMemory(false);
        ShowForm(*form());
    }, ID_PARTIAL_MEMORY);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        if (!form())
            return;
        form()->SetEntireMemory(true);
        ShowForm(*form());
    }, ID_ENTIRE_MEMORY);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (form())
            form()->SetRunExerciser(m_pRunExerciser->GetValue());
    }, ID_RUN_EXERCISER);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (!form())
            return;
        form()->SetAutoRun(m_pAutoRun->GetValue());
        ShowForm(*form());
    }, ID_AUTO_RUN);
    m_pSamples->Bind(wxEVT_KILL_FOCUS, &CAnalCapFormPanel::onSampleCountLeft, this);
    m_pAutoRunCount->Bind(wxEVT_KILL_FOCUS, &CAnalCapFormPanel::onAutoRunCountLeft, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnRun(); }, ID_RUN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnAbort(); }, ID_ABORT);
    Bind(wxEVT_MENU, &CAnalCapFormPanel::onMemorySizeChanged, this, ID_ANALCAP_MEMORY_SIZE_CHANGED);
    Bind(wxEVT_MENU, &CAnalCapFormPanel::onReloadDataBlocks, this, ID_ANALCAP_RELOAD_DATA_BLOCKS);
}

CAnalCapSheet* CAnalCapFormPanel::MakeSheet(CAnalCapDoc* doc, CAnalPrjSettings* settings)
{
    if (m_pSheet) {
        m_pSheetSizer->Detach(m_pSheet);
        m_pSheet->Destroy();
        m_pSheet = nullptr;
    }
    m_pSheet = new CAnalCapSheet(this, doc, settings);
    m_pSheetSizer->Add(m_pSheet, 1, wxEXPAND);
    Layout();
    return m_pSheet;
}

void CAnalCapFormPanel::ShowForm(const CAnalCapForm& f)
{
    m_bShowing = true;
    m_pProtocol->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerProtocol);
    m_pTiming->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerTiming);
    m_pBoth->SetValue(f.m_nAnalyzer == CAnalCapForm::analyzerBoth);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pProtocolLabel), static_cast<wxWindow*>(m_pProtocolFile),
                        static_cast<wxWindow*>(m_pProtocolBrowse)})
        w->Enable(f.ProtocolOutputEnabled());
    for (wxWindow* w : {static_cast<wxWindow*>(m_pTimingLabel), static_cast<wxWindow*>(m_pTimingFile),
                        static_cast<wxWindow*>(m_pTimingBrowse)})
        w->Enable(f.TimingOutputEnabled());
    if (m_pProtocolFile->GetValue() != PathToWx(f.m_strProtocolOutput))
        m_pProtocolFile->ChangeValue(PathToWx(f.m_strProtocolOutput));
    if (m_pTimingFile->GetValue() != PathToWx(f.m_strTimingOutput))
        m_pTimingFile->ChangeValue(PathToWx(f.m_strTimingOutput));
    m_pPreTriggerLabel->SetLabel(ToWx(f.m_strPreTriggerCaption));
    if (m_pPreTrigger->GetScrollPos() != f.GetPreTrigger())
        m_pPreTrigger->SetThumbPosition(f.GetPreTrigger() - m_pPreTrigger->GetScrollInfo().minimum);
    m_pSamples->ChangeValue(wxString::Format("%u", static_cast<unsigned>(f.m_dwSampleCount)));
    m_pPartial->SetValue(!f.IsEntireMemory());
    m_pEntire->SetValue(f.IsEntireMemory());
    m_pSamples->Enable(f.SampleCountEnabled());
    m_pSamplesLabel->Enable(f.SampleCountEnabled());
    m_pAutoRun->SetValue(f.m_bAutoRun);
    m_pAutoRunCount->ChangeValue(wxString::Format("%d", f.m_nAutoRunCount));
    m_pAutoRunCount->Enable(f.AutoRunCountEnabled());
    m_pTimes->Enable(f.AutoRunCountEnabled());
    m_pRunExerciser->SetValue(f.m_bRunExerciser);
    m_pRunExerciser->Show();
    m_bShowing = false;
}

void CAnalCapFormPanel::ShowMemorySize(const CAnalCapForm& f)
{
    m_pEntire->SetLabel(ToWx(f.EntireMemoryText()));
    m_pSamples->SetMaxLength(static_cast<unsigned long>(f.SampleCountDigits()));
    Layout();
}

void CAnalCapFormPanel::SetPreTriggerRange()
{
    const int position = form() ? form()->GetPreTrigger() : 50;
    m_pPreTrigger->SetRange(CAnalCapForm::kMinPreTrigger, CAnalCapForm::kMaxPreTrigger, CAnalCapForm::kPreTriggerPage);
    m_pPreTrigger->SetThumbPosition(position - m_pPreTrigger->GetScrollInfo().minimum);
}

wxTextCtrl* CAnalCapFormPanel::ControlText(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CAnalCapFormPanel::onAnalyzer(int choice)
{
    if (m_bShowing || !form())
        return;
    form()->ChooseAnalyzers(choice);
    ShowForm(*form());
    // The trigger list offers "Timing Patterns" only with the timing analyzer.
    if (m_pSheet)
        if (auto* page = dynamic_cast<CAnalCapDlg*>(m_pSheet->GetPageWindow(capsheet::PageTrigger)))
            page->RefreshTriggerList();
}

void CAnalCapFormPanel::onBrowse(bool timing)
{
    if (!form())
        return;
    CMorvenalFileDialog dialog(TRUE, timing ? "*.tas" : "*.smp", nullptr, OFN_HIDEREADONLY,
                               timing ? kTimingFilter : kProtocolFilter, this);
    dialog.SetTitle(timing ? "Select Timing Analyzer Output File" : "Select Output File");
    if (dialog.DoModal() != IDOK)
        return;
    if (timing)
        form()->ChooseTimingOutputFile(dialog.GetPathName());
    else
        form()->ChooseProtocolOutputFile(dialog.GetPathName());
    ShowForm(*form());
}

void CAnalCapFormPanel::onPreTrigger(wxScrollEvent& event)
{
    event.Skip();
    // The bar has moved its thumb by now.
    CallAfter([this] {
        if (!form())
            return;
        form()->SetPreTrigger(m_pPreTrigger->GetScrollPos());
        m_pPreTriggerLabel->SetLabel(ToWx(form()->m_strPreTriggerCaption));
    });
}

void CAnalCapFormPanel::onSampleCountLeft(wxFocusEvent& event)
{
    event.Skip();
    if (m_bRefusing || !form() || !m_pSamples->IsEnabled())
        return;
    const std::string text(m_pSamples->GetValue().utf8_str());
    char* end = nullptr;
    const unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 10);
    const DWORD count = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
    const std::optional<CString> refused = form()->LeaveSampleCount(count);
    if (!refused)
        return;
    m_bRefusing = true;
    CallAfter([this, message = *refused] {
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
        if (m_pSamples) {
            m_pSamples->SetFocus();
            m_pSamples->SelectAll();
        }
        m_bRefusing = false;
    });
}

void CAnalCapFormPanel::onAutoRunCountLeft(wxFocusEvent& event)
{
    event.Skip();
    if (!form() || !m_pAutoRunCount->IsEnabled())
        return;
    const std::string text(m_pAutoRunCount->GetValue().utf8_str());
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
    // The field's own range reaches 1,000,000; the settings take 999,999.
    if (value >= 1 && value <= CAnalCapForm::kMaxAutoRunField && form()->LeaveAutoRunCount(static_cast<int>(value)))
        return;
    CallAfter([this] {
        if (m_pAutoRunCount)
            m_pAutoRunCount->SetFocus();
    });
}

void CAnalCapFormPanel::onMemorySizeChanged(wxCommandEvent&)
{
    if (!form())
        return;
    DWORD size = form()->GetMemorySize();
    if (const int kept = CProjectFormView::KeptSampleMemorySize(); kept > 0)
        size = static_cast<DWORD>(kept);
    form()->MemorySizeChanged(size);
    ShowMemorySize(*form());
    ShowForm(*form());
}

void CAnalCapFormPanel::onReloadDataBlocks(wxCommandEvent& event)
{
    // The data capture and trigger page reloads its data-block list when it
    // is there; it hears the message through the sheet. The message handed
    // on comes back up here when the page leaves it: it ends here.
    if (event.GetEventObject() == this)
        return;
    if (m_pSheet) {
        if (wxWindow* page = m_pSheet->GetPageWindow(capsheet::PageTrigger)) {
            wxCommandEvent reload(wxEVT_MENU, ID_ANALCAP_RELOAD_DATA_BLOCKS);
            reload.SetEventObject(this);
            page->GetEventHandler()->ProcessEvent(reload);
        }
    }
}
