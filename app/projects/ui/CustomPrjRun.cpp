/*
 * Connects the Run and Abort buttons of a custom project's window to two kinds of run: a capture
 * run over the project's capture settings, and a performance run in its easy or advanced form. A
 * press of Run arrives in OnRun, which picks the kind and hands the press on. The run then works
 * back through the host methods below, which change the buttons, switch pages and end open edits,
 * while timer ticks reach it through onRunTimer. The program's run engine may still point at the
 * capture run's settings, so they are detached when the window cancels or this object goes.
 */
#include "app/projects/ui/CustomPrjRun.h"

#include "app/capture/TransferList.h"
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/MessageBox.h"

#include <wx/button.h>

void CCustomPrjRunOfView::Install()
{
    // The window host is looked up on each call of the maker, not at installation. Without a host
    // the maker returns null and the view gets no run.
    CCustomPrjFormView::SetRunMaker([](CCustomPrjFormView& view) -> std::unique_ptr<ICustomPrjRun> {
        IProjectWindowHost* app = projectwindowhost::Get();
        if (!app)
            return nullptr;
        return std::make_unique<CCustomPrjRunOfView>(view, *app);
    });
}

CCustomPrjRunOfView::CCustomPrjRunOfView(CCustomPrjFormView& view, IProjectWindowHost& app)
    : CProjectRunHostOfView(app, ECaptureSave::AtOnce), m_view(view)
{
}

CCustomPrjRunOfView::~CCustomPrjRunOfView()
{
    // The performance run goes before the host it reports to.
    m_performance.reset();
    // The engine keeps a plain pointer to the settings. It is cleared only while it still points
    // at this capture run's, so settings that another run attached meanwhile stay in place.
    if (m_capture && m_app.GetRunEngine().GetSettings() == &m_capture->GetRunSettings())
        m_app.GetRunEngine().AttachSettings(nullptr);
}

void CCustomPrjRunOfView::onRunTimer(int id)
{
    // The performance run has a single timer, 7 or 8, and other ids go to the capture run.
    // m_nPerfTimer is 0 until a performance run is first made, so the check on m_performance comes
    // first.
    if (m_performance && id == m_nPerfTimer) {
        m_performance->OnTimer();
        return;
    }
    if (m_capture)
        m_capture->OnTimer(id);
}

void CCustomPrjRunOfView::onTimerStarted(int id)
{
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStarted(id);
}

void CCustomPrjRunOfView::onTimerStopped(int id)
{
    if (CCustomPrjForm* form = m_view.GetForm())
        form->TimerStopped(id);
}

void CCustomPrjRunOfView::ShowWaitNotice(const CString& text)
{
    showNotice(text);
}

void CCustomPrjRunOfView::OnRun(customprj::ERun run)
{
    using customprj::ERun;
    if (run == ERun::EasyPerformance || run == ERun::AdvancedPerformance) {
        runPerformance(run == ERun::EasyPerformance);
        return;
    }
    // What is left must be a capture run; a value that names neither kind is ignored.
    if (run != ERun::EasyCapture && run != ERun::AdvancedCapture)
        return;
    CCustomPrjDoc* project = m_view.GetProject();
    // A capture run needs settings of the capture kind. With other settings the cast gives null
    // and the press does nothing.
    auto* settings = project ? dynamic_cast<CAnalCapSettings*>(project->GetData().GetSettings()) : nullptr;
    if (!settings)
        return;
    if (!m_capture || m_capture->GetState() == easyrun::State::Idle) {
        const bool easyExerciser = project->GetData().GetTemplateInfo().IsComponentEnabled(customprj::CompEasyExerciser);
        if (!m_capture)
            m_capture = std::make_unique<CCustomCaptureRun>(*settings, easyExerciser, *this);
    }
    m_capture->OnRun(run == ERun::EasyCapture);
}

// Hands the press to the kept performance run, or builds a new host and run first. For example, a
// finished easy run serves another easy press on the same settings, but an advanced press makes
// IsEasy() differ from easy and leads to a new run.
void CCustomPrjRunOfView::runPerformance(bool easy)
{
    CCustomPrjDoc* project = m_view.GetProject();
    if (!project)
        return;
    CAnalPrjSettings* settings = project->GetData().GetSettings();
    const bool easyExerciser = project->GetData().GetTemplateInfo().IsComponentEnabled(customprj::CompEasyExerciser);
    // The run is kept between runs (its questions are asked once); it is
    // made again when the project's settings or options changed meanwhile.
    if (m_performance && (m_performance->IsRunning() || (m_pPerfSettings == settings &&
                                                         m_performance->IsEasy() == easy &&
                                                         m_bPerfEasyExerciser == easyExerciser))) {
        // A run that is going gets the press even if the options differ by now: the press then
        // means stop and must reach that run.
        m_performance->OnRun();
        return;
    }
    // The old run refers to the host in m_perfHost, so it has to go before that host is replaced
    // below. If a cast further down fails, m_performance stays null and the next press builds
    // again.
    m_performance.reset();
    m_pPerfSettings = settings;
    m_bPerfEasyExerciser = easyExerciser;
    m_nPerfTimer = easy ? CCustomPrjForm::TimerPerformanceSample : CCustomPrjForm::TimerPerformancePoll;
    SPerfWindowHooks hooks;
    hooks.setRunText = [this](const char* text) { SetRunButtonText(text); };
    hooks.enableRun = [this](bool on) { EnableRunButton(on); };
    hooks.showProgramPage = [this] { ShowPage(customprj::PageUsb2ExerciserProgram); };
    // The timer hooks read m_nPerfTimer when they are called, not when they are made, so the id
    // must not change while a run is using its timer.
    hooks.setTimer = [this](int ms) { SetTimer(m_nPerfTimer, ms); };
    hooks.killTimer = [this] { KillTimer(m_nPerfTimer); };
    m_perfHost = std::make_unique<CPerfRunHostOfWindow>(*project, std::move(hooks));
    if (easy) {
        auto* easySettings = dynamic_cast<CAnalPASettings*>(settings);
        if (!easySettings)
            return;
        m_performance = std::make_unique<CCustomPerfRun>(*easySettings, easyExerciser, m_app.GetEasyPerformanceDir(),
                                                         m_app.GetRunEngine(), m_app.GetAnalyzerHardware(), *m_perfHost);
    } else {
        auto* advancedSettings = dynamic_cast<CAnalAdvPASettings*>(settings);
        if (!advancedSettings)
            return;
        m_performance = std::make_unique<CCustomPerfRun>(*advancedSettings, easyExerciser, m_app.GetRunEngine(),
                                                         m_app.GetAnalyzerHardware(), *m_perfHost);
    }
    m_performance->OnRun();
}

void CCustomPrjRunOfView::OnAbort()
{
    if (m_capture)
        m_capture->OnAbort();
}

// Ends both runs but keeps their objects until the destructor. The capture run is cancelled while
// the engine still has its settings; only then are they detached.
void CCustomPrjRunOfView::Cancel()
{
    if (m_performance)
        m_performance->Cancel();
    if (m_capture) {
        m_capture->Cancel();
        if (m_app.GetRunEngine().GetSettings() == &m_capture->GetRunSettings())
            m_app.GetRunEngine().AttachSettings(nullptr);
    }
}

void CCustomPrjRunOfView::SetRunButtonText(const char* text)
{
    m_view.SetRunCaption(text);
}

void CCustomPrjRunOfView::EnableRunButton(bool on)
{
    if (CCustomPrjFormPanel* panel = m_view.GetPanel())
        panel->GetRunButton()->Enable(on);
}

void CCustomPrjRunOfView::EnableAbort(bool on)
{
    if (CCustomPrjFormPanel* panel = m_view.GetPanel())
        panel->GetAbortButton()->Enable(on);
}

// Does nothing when the sheet is missing or has no such page. SetSelection reports a page change
// as a user's click does, so the sheet also remembers this page as the project's active one.
void CCustomPrjRunOfView::ShowPage(customprj::EPage page)
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    wxWindow* window = sheet ? sheet->GetPageWindow(page) : nullptr;
    if (!window)
        return;
    const int index = sheet->FindPage(window);
    if (index != wxNOT_FOUND)
        sheet->SetSelection(static_cast<size_t>(index));
}

void CCustomPrjRunOfView::CommitPageEdits()
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    if (!sheet)
        return;
    // The packet page ends an edit in place when its editor is clicked.
    if (wxWindow* page = sheet->GetPageWindow(customprj::PagePacket)) {
        // ProcessEvent runs the handlers before it returns, so an edit that this click ends is
        // over when the caller goes on.
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(click);
    }
    // The easy capture page keeps its typed address and endpoint.
    if (auto* page = dynamic_cast<CAnalCapDlg*>(sheet->GetPageWindow(customprj::PageEasyCapture)))
        page->CommitAddressFields();
}

bool CCustomPrjRunOfView::SequencerCanLeave()
{
    CCustomPrjSheet* sheet = m_view.GetSheet();
    auto* page = sheet ? dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(customprj::PageSequencer)) : nullptr;
    // Without a sequencer page there is nothing to hold the run back. When the page refuses, it is
    // brought to the front so that the user sees which page stopped the run.
    if (!page || page->CanLeave())
        return true;
    ShowPage(customprj::PageSequencer);
    return false;
}

bool CCustomPrjRunOfView::CheckOutputFiles(CAnalPrjSettings& settings)
{
    return settings.CheckOutputFiles() != FALSE;
}

int CCustomPrjRunOfView::CheckLoops(CTransferList& program)
{
    return program.CheckLoops(TRUE);
}
