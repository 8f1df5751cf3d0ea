/*
 * Gives a performance run its access to the application, to the frame's chart and report windows
 * and to the controls of its panel. The host forwards busy, lock and hardware requests to the
 * application object, and button, timer and page requests through hooks. Charts and reports are
 * created from document templates and later looked up by id, so a window closed in the meantime is
 * simply not found. Result windows are noted as they open and forgotten once they are arranged.
 * The panel turns scroll bar positions into the time interval, which it holds by reference and so
 * changes in place.
 */
#include "app/projects/ui/PerfRunPanel.h"

#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/controls/ScrollBarEx.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/reports/ColumnTiling.h"
#include "app/reports/PerfRunReport.h"
#include "app/reports/ReportsDoc.h"
#include "common/MorvenalProgressCtrl.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <type_traits>

namespace {

using platform::wx::ToWx;

// The document manager whose windows the frame shows.
wxDocManager* perfRunDocs()
{
    // The frame's own manager comes first; the global one serves only when the frame gives none.
    if (auto* docs = dynamic_cast<wxDocManager*>(projectwindowhost::FrameDocuments()))
        return docs;
    return wxDocManager::GetDocumentManager();
}

// The template of a document class (the program's chart or report one).
wxDocTemplate* perfRunTemplate(wxClassInfo* docClass)
{
    wxDocManager* docs = perfRunDocs();
    if (!docs)
        return nullptr;
    // The first template with this document class wins; with none registered the result is null,
    // and no document can be made.
    for (wxDocTemplate* t : docs->GetTemplatesVector())
        if (t->GetDocClassInfo() == docClass)
            return t;
    return nullptr;
}

// A new untitled document of a template, titled, in its window.
wxDocument* newPerfRunDocument(wxClassInfo* docClass, const wxString& title)
{
    wxDocTemplate* t = perfRunTemplate(docClass);
    if (!t)
        return nullptr;
    // The template makes the document and its views but does not call OnNewDocument, which the
    // document manager would do in its own creation path, so it is called here.
    wxDocument* doc = t->CreateDocument(wxString(), wxDOC_NEW);
    if (!doc)
        return nullptr;
    if (!doc->OnNewDocument()) {
        // In wxWidgets a document goes away with its last view, so doc must not be used after
        // this.
        doc->DeleteAllViews();
        return nullptr;
    }
    // The title is set after OnNewDocument, which by default gives an untitled name of its own;
    // OnChangeFilename then lets each view show the new one.
    doc->SetTitle(title);
    for (wxView* view : doc->GetViewsVector())
        view->OnChangeFilename();
    return doc;
}

// Finds an open document of one class by its id. A negative id stands for no document, such as the
// -1 from a failed OpenReport, and is refused without a search.
template <class Doc>
Doc* findPerfRunDoc(int id)
{
    wxDocManager* docs = perfRunDocs();
    if (!docs || id < 0)
        return nullptr;
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        auto* found = dynamic_cast<Doc*>(doc);
        if (!found)
            continue;
        // The two classes name their id differently, so the getter is chosen at compile time and
        // the other branch is not instantiated.
        if constexpr (std::is_same_v<Doc, CChartDoc>) {
            if (found->GetChartId() == id)
                return found;
        } else if (found->GetReportId() == id) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// The application object is looked up once, here. The forwarding methods test the pointer: without
// it the busy count reads 0, the lock and keep-alive state read false, and the requests do
// nothing.
CPerfRunHostOfWindow::CPerfRunHostOfWindow(wxDocument& project, SPerfWindowHooks hooks)
    : m_document(project), m_pApp(projectwindowhost::Get()), m_hooks(std::move(hooks))
{
}

CPerfRunHostOfWindow::~CPerfRunHostOfWindow() = default;

// --- IPerfRunHost --------------------------------------------------------------------------------

int CPerfRunHostOfWindow::GetBusyCount() const
{
    return m_pApp ? m_pApp->GetBusyCount() : 0;
}

void CPerfRunHostOfWindow::BeginBusy()
{
    if (m_pApp)
        m_pApp->BeginBusy();
}

void CPerfRunHostOfWindow::EndBusy()
{
    if (m_pApp)
        m_pApp->EndBusy();
}

void CPerfRunHostOfWindow::LockOperation()
{
    if (m_pApp)
        m_pApp->LockOperation();
}

bool CPerfRunHostOfWindow::IsOperationLocked() const
{
    return m_pApp && m_pApp->IsOperationLocked() != 0;
}

void CPerfRunHostOfWindow::SetRequiredHardwareMode(int mode)
{
    if (m_pApp)
        m_pApp->SetRequiredHardwareMode(static_cast<DWORD>(mode));
}

bool CPerfRunHostOfWindow::IsKeepAliveGenerationOn() const
{
    return m_pApp && m_pApp->GetBoardStateWord() != 0;
}

void CPerfRunHostOfWindow::ShowMessage(const CString& text)
{
    AfxMessageBox(text, MB_OK);
}

bool CPerfRunHostOfWindow::AskOkCancel(const CString& text, const char* caption)
{
    return platform::ShowMessageBox(text.c_str(), caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CPerfRunHostOfWindow::HideStatusProgress()
{
    if (m_pApp)
        if (CMorvenalProgressCtrl* progress = m_pApp->GetProgressCtrl())
            progress->Hide();
}

void CPerfRunHostOfWindow::SetRunButtonText(const char* text)
{
    // Calling an empty std::function throws, so a window may leave a hook out only because each
    // one is tested before the call.
    if (m_hooks.setRunText)
        m_hooks.setRunText(text);
}

void CPerfRunHostOfWindow::EnableRunButton(bool on)
{
    if (m_hooks.enableRun)
        m_hooks.enableRun(on);
}

void CPerfRunHostOfWindow::ShowProgramPage()
{
    if (m_hooks.showProgramPage)
        m_hooks.showProgramPage();
}

void CPerfRunHostOfWindow::SetTimer(int ms)
{
    if (m_hooks.setTimer)
        m_hooks.setTimer(ms);
}

void CPerfRunHostOfWindow::KillTimer()
{
    if (m_hooks.killTimer)
        m_hooks.killTimer();
}

void CPerfRunHostOfWindow::MinimiseChildren()
{
    if (IProjectFrame* frame = projectwindowhost::Frame())
        frame->MinimizeAllChildFrames(TRUE);
}

// Nothing has to be moved here; the noted windows are dropped so that a later TileVertically does
// not arrange those of an earlier run.
void CPerfRunHostOfWindow::MaximiseActiveChild()
{
    // The documents area shows one window at a time: the newest result
    // window is the one in front.
    m_resultWindows.clear();
}

void CPerfRunHostOfWindow::TileVertically()
{
    // The run's result windows side by side, each in a column of its own
    // and in front there: the first stays where it opened, every further
    // one is split off to the right.
    auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(projectwindowhost::FrameWindow());
    wxAuiNotebook* book = frame ? frame->GetNotebook() : nullptr;
    if (book) {
        std::vector<wxWindow*> placed;
        // A window closed since it was noted reads as null through its weak reference, and one
        // that is no page of this notebook has no index; both are passed over.
        for (const wxWeakRef<wxWindow>& window : m_resultWindows) {
            if (!window || book->GetPageIndex(window.get()) == wxNOT_FOUND)
                continue;
            // With windows A, B and C, A keeps its place while B and then C are split off to the
            // right. If A has been closed, B takes the role of the first.
            if (!placed.empty())
                book->Split(static_cast<size_t>(book->GetPageIndex(window.get())), wxRIGHT);
            placed.push_back(window.get());
        }
        // A page split off brings the first page of the group it left to
        // the front of that group (the project's window): each result
        // window comes to the front of its own column once all are placed.
        for (wxWindow* window : placed)
            book->SetSelection(static_cast<size_t>(book->GetPageIndex(window)));
        // Every column an equal share of the width, as the player's charts.
        columntiling::EqualizeColumns(*book);
    }
    m_resultWindows.clear();
}

void CPerfRunHostOfWindow::resultWindowOpened(wxDocument& doc)
{
    // Only the first view with a frame is noted, so a document counts as one window when the
    // results are arranged.
    for (wxView* view : doc.GetViewsVector())
        if (wxWindow* window = view->GetFrame()) {
            m_resultWindows.emplace_back(window);
            return;
        }
}

CChartDoc* CPerfRunHostOfWindow::NewChart(const CString& title)
{
    auto* chart = dynamic_cast<CChartDoc*>(newPerfRunDocument(CLASSINFO(CChartDoc), ToWx(title)));
    // A chart without a view has no window to arrange or draw in, so it is reported as a failure
    // like a missing template.
    if (!chart || chart->GetViewsVector().empty())
        return nullptr;
    resultWindowOpened(*chart);
    return chart;
}

void CPerfRunHostOfWindow::CreateChartControl(CChartDoc& chart)
{
    for (wxView* view : chart.GetViewsVector())
        if (auto* form = dynamic_cast<CChartFormView*>(view))
            form->CreateChart();
}

CChartDoc* CPerfRunHostOfWindow::FindChart(int chartId)
{
    return findPerfRunDoc<CChartDoc>(chartId);
}

void CPerfRunHostOfWindow::CloseAllCharts()
{
    wxDocManager* docs = perfRunDocs();
    if (!docs)
        return;
    // GetDocumentsVector returns a copy, so closing documents does not disturb the loop. The
    // second argument closes a chart even when its document refuses.
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (dynamic_cast<CChartDoc*>(doc))
            docs->CloseDocument(doc, true);
}

CReportsDoc* CPerfRunHostOfWindow::findReport(int reportId)
{
    return findPerfRunDoc<CReportsDoc>(reportId);
}

int CPerfRunHostOfWindow::OpenReport(const perfrun::SReportShape& shape)
{
    auto* report = dynamic_cast<CReportsDoc*>(newPerfRunDocument(CLASSINFO(CReportsDoc), m_document.GetTitle()));
    // The two failures differ: without a document the result is -1, while a report without views
    // still returns its id but is neither laid out nor noted for tiling.
    if (!report)
        return -1;
    const int id = report->GetReportId();
    if (report->GetViewsVector().empty())
        return id;
    resultWindowOpened(*report);
    perfreport::LayoutRunReportHeader(*report, shape);
    report->UpdateTotal();
    // The flag stays set while the run adds its samples, until EndReport clears it.
    report->m_bFirstShow = 1;
    report->UpdateAllViews();
    return id;
}

bool CPerfRunHostOfWindow::IsReportOpen(int reportId)
{
    return findReport(reportId) != nullptr;
}

bool CPerfRunHostOfWindow::IsReportFull(int reportId)
{
    CReportsDoc* report = findReport(reportId);
    // A report that is no longer open reads as not full, so a false here does not show that it can
    // still take samples; IsReportOpen tells that.
    return report && report->GetTableSet().IsFull();
}

void CPerfRunHostOfWindow::AddReportRow(int reportId, const perfrun::SReportShape& shape,
                                       const perfrun::SSample& sample)
{
    // The report is looked up again for each sample, so once it is closed further samples are
    // dropped without an error.
    if (CReportsDoc* report = findReport(reportId)) {
        perfreport::AddRunSampleColumn(*report, shape, sample);
        report->UpdateTotal();
        report->UpdateAllViews();
    }
}

void CPerfRunHostOfWindow::EndReport(int reportId, bool finished)
{
    CReportsDoc* report = findReport(reportId);
    if (!report)
        return;
    // The flag is cleared however the run ended; totals and views are brought up to date only for
    // a finished one.
    report->m_bFirstShow = 0;
    if (finished) {
        report->UpdateTotal();
        report->UpdateAllViews();
    }
}

// --- the panel -------------------------------------------------------------------------------------

CPerfRunPanel::CPerfRunPanel(wxWindow* parent, wxDocument& project, DWORD& interval,
                             std::function<void()> showProgramPage)
    : wxPanel(parent, wxID_ANY), m_timer(this, perfrun::kTimerId),
      m_host(project, SPerfWindowHooks{[this](const char* text) {
                                           // The derived panel makes the button after this
                                           // constructor has run, so the hook reads m_pRun at each
                                           // call and does nothing while it is null.
                                           if (m_pRun)
                                               m_pRun->SetLabel(text);
                                       },
                                       [this](bool on) {
                                           if (m_pRun)
                                               m_pRun->Enable(on);
                                       },
                                       std::move(showProgramPage), [this](int ms) { m_timer.Start(ms); },
                                       [this] { m_timer.Stop(); }}),
      m_interval(interval)
{
}

CPerfRunPanel::~CPerfRunPanel()
{
    // The ticks are sent to this window, so they have to end before its parts are destroyed.
    m_timer.Stop();
}

wxSizer* CPerfRunPanel::makeIntervalControls(wxWindow* area)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // This text only fills the label until showInterval writes the project's value.
    // wxST_NO_AUTORESIZE keeps the label from changing its size with each new text.
    m_pIntervalText = new wxStaticText(area, ID_INTERVAL_TEXT, "500 us", wxDefaultPosition, wxSize(170, -1),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pInterval = new CScrollBarEx(area, ID_INTERVAL, wxDefaultPosition, wxSize(170, -1));
    // The last position is one less than the count: 56 positions run from 0 to 55.
    m_pInterval->SetRange(0, customprj::kTimeIntervalPositions - 1, 1);
    // The bar has no arrows here: a notch of the wheel is the one step.
    m_pInterval->SetWheelStepsLines(true);
    sizer->Add(m_pIntervalText, 0, wxEXPAND | wxBOTTOM, 4);
    sizer->Add(m_pInterval, 0, wxEXPAND);
    // A drag may queue several calls. That does no harm, as onIntervalScrolled reads the position
    // when it runs and returns if the value is the one already stored.
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        m_pInterval->Bind(type, [this](wxScrollEvent& event) {
            event.Skip();
            // The bar has moved its thumb once the event is through.
            CallAfter([this] { onIntervalScrolled(); });
        });
    return sizer;
}

// Does nothing until makeIntervalControls has run. The flag is set around the writes so that
// onIntervalScrolled ignores calls made during them.
void CPerfRunPanel::showInterval()
{
    if (!m_pInterval)
        return;
    m_bShowingInterval = true;
    const int position = customprj::TimeIntervalPosition(m_interval);
    // SetThumbPosition is given an offset from the range's minimum, not the position itself; with
    // the minimum of 0 set above, position 12 is passed as 12.
    if (m_pInterval->GetScrollPos() != position)
        m_pInterval->SetThumbPosition(position - m_pInterval->GetScrollInfo().minimum);
    // The label is made from the position and not from m_interval, so text and thumb agree.
    m_pIntervalText->SetLabel(ToWx(CString(customprj::kTimeIntervalCaption) + customprj::TimeIntervalLabel(position)));
    m_bShowingInterval = false;
}

void CPerfRunPanel::onIntervalScrolled()
{
    if (m_bShowingInterval || !m_pInterval)
        return;
    const DWORD value = customprj::TimeIntervalValue(m_pInterval->GetScrollPos());
    // A value of 0 is not taken as an interval, and an unchanged one ends here, so intervalChanged
    // is called only for a real change.
    if (value == 0 || value == m_interval)
        return;
    // The order matters: showInterval reads m_interval, and intervalChanged may rely on the text
    // being up to date.
    m_interval = value;
    showInterval();
    intervalChanged();
}
