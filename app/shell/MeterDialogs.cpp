/*
 * Puts the current and voltage meters on screen as dialogs built on one shared base. The base
 * dialog lays out the controls and passes button and timer events to the run object it creates.
 * That run works back through the dialog as its host, to start the timer, show readings, keep the
 * busy count and find or close its chart. Each derived dialog supplies its own texts and entries,
 * and its constructor must call build() before the controls are used. Printing turns the run's
 * lines into a one-page printout, sent to a replaceable runner or to the toolkit.
 */
#include "app/shell/MeterDialogs.h"

#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/descriptors/USBDev.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHost.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/PagePrinting.h"
#include "app/shell/DocManager.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ScanHostOfApp.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dc.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <ctime>

namespace {

// The result page, numbered page 1 of 1 (each copy the print dialog asks
// for is a page of its own): a frame, the meter's lines and the header, in
// units of 1/600 inch.
class CMeterPrintout : public wxPrintout
{
public:
    // The time is fixed when the printout is made, so a page drawn again for another copy carries
    // the same header.
    CMeterPrintout(std::vector<CString> lines, std::time_t when)
        : wxPrintout("Ostrelva"), m_lines(std::move(lines)), m_when(when)
    {
    }
    // The toolkit asks this before drawing a page, so answering no from page 2 on ends the job
    // after the single page.
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }
    bool OnPrintPage(int) override
    {
        wxDC* dc = GetDC();
        // Without a device context nothing can be drawn, and returning false tells the toolkit to
        // stop the job.
        if (!dc)
            return false;
        const wxSize page = pageprint::UseSixHundredthsOfAnInch(*this, *dc);
        // The line step comes from the printer's own font, before the
        // report font is chosen.
        // (A device whose default font is smaller than the report's, as a
        // PDF's is, steps by the report font, so that lines never overlap.)
        int h = dc->GetFont().IsOk() ? dc->GetTextExtent("H").y : 0;
        dc->SetFont(pageprint::PrintFont());
        // The taller of the two fonts sets the step: with a default font 90 units high and a
        // report font of 110, h becomes 110.
        h = std::max(h, dc->GetTextExtent("H").y);
        dc->SetPen(*wxBLACK_PEN);
        // A filled rectangle would paint over the page, so only the frame's outline is drawn.
        dc->SetBrush(*wxTRANSPARENT_BRUSH);
        dc->SetTextForeground(*wxBLACK);
        // The last two arguments are a width and a height, not a corner. On a page of 4800 by 6600
        // units the frame is 4750 wide and 6300 high and ends at 4800, 6600.
        dc->DrawRectangle(50, 300, page.x - 50, page.y - 300);
        // The first line starts 50 units below the frame's upper edge at 300.
        int top = 350;
        for (const CString& line : m_lines) {
            dc->DrawText(platform::wx::ToWx(line), 150, top);
            // Each line takes twice the font height plus ten units. With h at 110 the step is 230,
            // so the lines stand at 350, 580, 810 and so on.
            top += 2 * (h + 5);
        }
        // The header in the report font, the page number at the foot.
        dc->DrawText(platform::wx::ToWx(meter::PageHeaderText(m_when)), 0, 0);
        const int arialH = dc->GetTextExtent("H").y;
        // The number starts 800 units, one and a third inches, from the right edge. Being two text
        // heights above the bottom, it leaves one blank text height below it.
        dc->DrawText(platform::wx::ToWx(meter::PageNumberText(1)), page.x - 800, page.y - 2 * arialH);
        return true;
    }

private:
    std::vector<CString> m_lines;
    std::time_t m_when;
};

// A function's own static is built at the first call, so the runner can be set at any point of
// start-up. One runner serves every meter dialog.
pageprint::PrintRunner& meterPrintRunner()
{
    static pageprint::PrintRunner runner;
    return runner;
}

} // namespace

// Takes effect from the next print, in dialogs already open too, as onPrint reads the runner anew
// each time. A runner that tests false sends printing back to the toolkit.
void CMeterDlg::SetPrintRunner(pageprint::PrintRunner runner)
{
    meterPrintRunner() = std::move(runner);
}

// Makes no controls: the virtual calls in build() would not reach the derived class from here. The
// run already gets this dialog as its host, so it exists before the buttons do.
CMeterDlg::CMeterDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock, meter::EKind kind)
    : wxDialog(parent, wxID_ANY, meter::ConstantsOf(kind).caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_app(app), m_run(CMeterRun::Make(kind, app.GetAnalyzerHardware(), app.GetRunEngine(), clock, *this)),
      m_timer(this, meter::kTimerId + 1)
{
}

// The running timer is the sign that a busy count is still held. Once the timer has been stopped
// nothing is given back here, so the count is not lowered twice.
CMeterDlg::~CMeterDlg()
{
    // A window destroyed without its close (the program's end) still gives
    // the busy count back.
    if (m_timer.IsRunning()) {
        m_timer.Stop();
        m_app.EndBusy();
    }
}

// Must be called from the derived class's constructor, when its addFixedTexts and updateRangeTexts
// can be reached. The controls are created in the order they are seen, which is also the order in
// which Tab visits them.
void CMeterDlg::build()
{
    const meter::SConstants& c = m_run->Constants();
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pValue = new wxStaticText(this, meter::kValueLabel, c.labelTemplate, wxDefaultPosition, wxSize(220, -1));
    m_pValue->SetForegroundColour(wxColour(255, 0, 0));
    top->Add(m_pValue, 0, wxALL | wxEXPAND, 8);
    m_pBar = new wxGauge(this, meter::kProgressBar, c.progressMaximum, wxDefaultPosition, wxSize(260, 18));
    top->Add(m_pBar, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    // The derived class's controls go between the bar and the Show Chart box.
    addFixedTexts(top);
    m_pShowChart = new wxCheckBox(this, meter::kShowChart, "Show Chart");
    top->Add(m_pShowChart, 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pStart = new wxButton(this, c.startButton, CMeterRun::kStartCaption);
    m_pPrint = new wxButton(this, c.printButton, "&Print");
    buttons->Add(m_pStart, 0, wxRIGHT, 8);
    buttons->Add(m_pPrint, 0);
    top->Add(buttons, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 8);
    SetSizerAndFit(top);

    m_pStart->Bind(wxEVT_BUTTON, &CMeterDlg::onStartStop, this);
    m_pPrint->Bind(wxEVT_BUTTON, &CMeterDlg::onPrint, this);
    m_pShowChart->Bind(wxEVT_CHECKBOX, &CMeterDlg::onShowChart, this);
    // Bound by the timer's own id, so that ticks of another timer do not reach the run.
    Bind(wxEVT_TIMER, &CMeterDlg::onTimer, this, m_timer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &CMeterDlg::onClose, this);
    Bind(wxEVT_CHAR_HOOK, &CMeterDlg::onCharHook, this);
    Bind(wxEVT_ACTIVATE, &CMeterDlg::onActivate, this);
    Bind(EVT_CHART_CLOSED, &CMeterDlg::onChartClosed, this);
    // Comes after the fit, so the window has been sized with both range pairs of the operating
    // current meter visible. Switching between them later needs no resizing.
    updateRangeTexts();
}

// --- IMeterHost ---------------------------------------------------------------------------

int CMeterDlg::GetBusyCount() const
{
    return m_app.GetBusyCount();
}

void CMeterDlg::BeginBusy()
{
    m_app.BeginBusy();
}

void CMeterDlg::EndBusy()
{
    m_app.EndBusy();
}

bool CMeterDlg::IsOperationLocked() const
{
    return m_app.IsOperationLocked() != 0;
}

int CMeterDlg::GetBoardType() const
{
    return m_app.GetSettings().m_nBoardType;
}

int CMeterDlg::GetAnalyzerSpeed() const
{
    return m_app.GetSettings().GetAnalyzerSpeed();
}

void CMeterDlg::ShowMessage(const CString& text)
{
    platform::ShowMessageBox(text.c_str());
}

void CMeterDlg::HideStatusProgress()
{
    m_app.HideProgress();
}

void CMeterDlg::SetStartCaption(const CString& caption)
{
    // The run has its host before build() creates the button, hence the test.
    if (m_pStart)
        m_pStart->SetLabel(platform::wx::ToWx(caption));
}

void CMeterDlg::FocusStart()
{
    if (m_pStart) {
        // Enabled first, because a disabled button cannot take the focus.
        m_pStart->Enable();
        m_pStart->SetFocus();
    }
}

// The timer repeats: the run's Tick is called at this interval until StopTimer, not just once.
void CMeterDlg::StartTimer(int ms)
{
    m_timer.Start(ms);
}

bool CMeterDlg::StopTimer()
{
    // Read before stopping, as the timer reports itself idle afterwards. The result tells the
    // caller whether there was a running timer to stop.
    const bool running = m_timer.IsRunning();
    m_timer.Stop();
    return running;
}

void CMeterDlg::ShowReading(const CString& text, int position)
{
    // The text shows the reading as given, even where the bar below has to cut it. With a range of
    // 500, a position of 620 fills the bar and -3 empties it.
    m_pValue->SetLabel(platform::wx::ToWx(text));
    // The bar holds what its range can show.
    m_pBar->SetValue(std::clamp(position, 0, m_pBar->GetRange()));
}

CChartDoc* CMeterDlg::FindChart(int chartId)
{
    // A negative id means no chart, and the application is not asked for it.
    return chartId < 0 ? nullptr : m_app.FindChartDocument(chartId);
}

void CMeterDlg::CloseChart(int chartId)
{
    // With no chart found nothing happens, so callers need not check the id first.
    if (CChartDoc* chart = FindChart(chartId)) {
        if (wxDocManager* docs = chart->GetDocumentManager())
            docclose::CloseUnlessSaving(*docs, chart);
    }
}

BOOL CMeterDlg::ScanDeviceSpeed(BYTE& speed)
{
    // Both objects live for this one scan. The host is declared first because the scanner is given
    // its address and must be destroyed before it.
    CScanHostOfApp scanHost(&m_app);
    CUSBDevScanner scanner(&scanHost);
    return scanner.RunRequests(speed);
}

CString CMeterDlg::GetMeasurementProjectDir(meter::EKind kind) const
{
    // Only the unconfigured meter has a directory of its own here; any other kind gets the suspend
    // current one.
    return kind == meter::EKind::UnconfiguredCurrent ? m_app.GetSettings().GetUnconfiguredCurrentDir()
                                                     : m_app.GetSettings().GetSuspendCurrentDir();
}

SProjectEnvironment CMeterDlg::GetProjectEnvironment() const
{
    return m_app.GetSettings().GetProjectEnvironment();
}

void CMeterDlg::SetRunFlag(BOOL on)
{
    m_app.GetSettings().SetRunFlag(on);
}

void CMeterDlg::EnableStartButton(BOOL enable)
{
    if (m_pStart) {
        m_pStart->Enable(enable != FALSE);
        m_pStart->SetFocus();
    }
}

// --- events -------------------------------------------------------------------------------

void CMeterDlg::onStartStop(wxCommandEvent&)
{
    m_run->StartStop();
}

void CMeterDlg::onTimer(wxTimerEvent&)
{
    m_run->Tick();
}

void CMeterDlg::onShowChart(wxCommandEvent&)
{
    // The run's chart is closed whether the box was ticked or cleared, and only then is a new one
    // opened for a ticked box.
    CloseChart(m_run->GetChartId());
    if (m_pShowChart->GetValue())
        openChart();
}

void CMeterDlg::openChart()
{
    // Each step hands a null on to the next, so a missing manager or a document of another type
    // ends in the quiet return below.
    auto* docs = dynamic_cast<COstrelvaDocManager*>(wxDocManager::GetDocumentManager());
    wxDocument* doc = docs ? docs->OpenWithTemplate(ostrelva::TemplateChart, wxString(), wxDOC_NEW) : nullptr;
    auto* chart = dynamic_cast<CChartDoc*>(doc);
    if (!chart)
        return;
    const meter::SConstants& c = m_run->Constants();
    chart->SetTitle(c.chartTitle);
    // The run must learn the id, since CloseChart and onChartClosed find or recognise the chart by
    // it.
    m_run->ChartOpened(chart->GetChartId());
    chart->SetSeriesCount(meter::kChartSeries);
    chart->SetMaximum(c.chartMaximum);
    chart->SetFullRedraw(0);
    chart->m_nScaleDivisor = c.chartScaleDivisor;
    chart->m_nScaleMode = CChartDoc::ScaleFixed;
    // Created last, when the document already holds its series count, maximum and scale.
    if (auto* view = dynamic_cast<CChartFormView*>(chart->GetFirstView()))
        view->CreateChart();
}

void CMeterDlg::onChartClosed(wxCommandEvent& event)
{
    // The event carries the id of the closed chart, and the run says whether it was its own.
    // Clearing the box from code sends no checkbox event, so onShowChart does not run again.
    if (m_run->ChartClosed(event.GetInt()) && m_pShowChart)
        m_pShowChart->SetValue(false);
}

void CMeterDlg::onClose(wxCloseEvent&)
{
    // The run is closed while the dialog and its controls still exist, as it may call back into
    // its host. Destroy then removes the window.
    m_run->Close();
    Destroy();
}

void CMeterDlg::onActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    // Coming to the front gives Start the focus (enabled, should the
    // board's programming have left it off), once the toolkit has put back
    // the window's own focus: an entry being typed or refused keeps it.
    CallAfter([this] {
        // This runs later from the event loop, when another window may have come to the front;
        // taking the focus then would pull it away from there.
        if (!m_pStart || !IsActive())
            return;
        // Applies to the Vcc meter's edits, which are direct children of the dialog. With no
        // window in focus the cast gives null and the second test is not reached.
        if (dynamic_cast<wxTextCtrl*>(FindFocus()) && FindFocus()->GetParent() == this)
            return;
        m_pStart->Enable();
        m_pStart->SetFocus();
    });
}

// The dialog sees each key before the focused control does. A key that is not skipped goes no
// further.
void CMeterDlg::onCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // Enter works only on the Start button.
        if (FindFocus() == m_pStart)
            event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        // Sends the close event, so Escape ends the run through onClose, just as the window's
        // close button does.
        Close();
        return;
    }
    // Alt+F10 or Ctrl+F10 switches the range on the operating current meter only. Plain F10, and
    // the same keys on other meters, go on to the toolkit.
    if (key == WXK_F10 && (event.AltDown() || event.ControlDown()) && m_run->Kind() == meter::EKind::OperatingCurrent) {
        m_run->ToggleX10();
        updateRangeTexts();
        return;
    }
    event.Skip();
}

void CMeterDlg::onPrint(wxCommandEvent&)
{
    // The Vcc meter prints the entries it accepts now; nothing when one is
    // refused.
    if (!m_run->CheckEntries())
        return;
    // The lines are taken from the run at this moment, so readings that arrive while the print
    // dialog is open do not change the page.
    CMeterPrintout printout(m_run->PrintLines(), std::time(nullptr));
    pageprint::EPrintResult result = pageprint::EPrintResult::Failed;
    if (const pageprint::PrintRunner& runner = meterPrintRunner())
        result = runner(printout);
    else
        result = pageprint::PrintWithToolkit(this, printout, true);
    // A null message means there is nothing to tell the user.
    if (const char* message = pageprint::PrintMessage(result))
        platform::ShowMessageBox(message);
}

// --- the two meters ---------------------------------------------------------------------------

COperatingCurrentDlg::COperatingCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock)
    : CMeterDlg(parent, app, clock, meter::EKind::OperatingCurrent)
{
    build();
}

void COperatingCurrentDlg::addFixedTexts(wxSizer* sizer)
{
    auto add = [this, sizer](int id, const char* text) {
        auto* label = new wxStaticText(this, id, text);
        sizer->Add(label, 0, wxLEFT | wxTOP, 8);
        return label;
    };
    // A braced list is evaluated from left to right, so the labels stand in the written order.
    // Both pairs are kept because updateRangeTexts shows one and hides the other.
    m_x1Texts = {add(3013, "Max = 769 mA"), add(3089, "Max Allowed  = 500 mA")};
    m_x10Texts = {add(3088, "Max x10 = 7690 mA"), add(2604, "Max Allowed  x10 = 5000 mA")};
}

// Runs at the end of build() and after each range switch. The last reading is written again in the
// new range at once, without waiting for the next tick.
void COperatingCurrentDlg::updateRangeTexts()
{
    const bool x10 = m_run->IsX10();
    for (wxStaticText* t : m_x1Texts)
        t->Show(!x10);
    for (wxStaticText* t : m_x10Texts)
        t->Show(x10);
    if (GetValueLabel())
        GetValueLabel()->SetLabel(platform::wx::ToWx(meter::OperatingValueText(m_run->GetValue(), x10)));
    // Sizers give hidden windows no room, so a new layout closes the gap left by the hidden pair.
    Layout();
}

CVBusMeasureDlg::CVBusMeasureDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock)
    : CMeterDlg(parent, app, clock, meter::EKind::VBus)
{
    build();
}

void CVBusMeasureDlg::addFixedTexts(wxSizer* sizer)
{
    // The suspend, Vcc and unconfigured meters use the same two ids for their own texts; within
    // one dialog each occurs once.
    sizer->Add(new wxStaticText(this, 3013, "7.5 V"), 0, wxLEFT | wxTOP, 8);
    sizer->Add(new wxStaticText(this, 2603, "Max Allowed  = 5.25 V"), 0, wxLEFT | wxTOP, 8);
}

// --- the suspend and unconfigured meters -------------------------------------------------

CSuspendCurrentDlg::CSuspendCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock)
    : CMeterDlg(parent, app, clock, meter::EKind::SuspendCurrent)
{
    build();
}

void CSuspendCurrentDlg::addFixedTexts(wxSizer* sizer)
{
    sizer->Add(new wxStaticText(this, 3013, "2500 uA"), 0, wxLEFT | wxTOP, 8);
    sizer->Add(new wxStaticText(this, 2603, "Max Allowed  = 2500 uA"), 0, wxLEFT | wxTOP, 8);
    m_pCcal = new wxCheckBox(this, kCcal, "CCAL");
    sizer->Add(m_pCcal, 0, wxLEFT | wxTOP, 8);
    // The start method of the next start.
    m_pCcal->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_run->SetCalibration(m_pCcal->GetValue()); });
}

// Only the box's availability changes; its tick and the calibration choice already given to the
// run stay as they are.
void CSuspendCurrentDlg::EnableCalibrationCheck(bool on)
{
    if (m_pCcal)
        m_pCcal->Enable(on);
}

CSuspendCurrentVccDlg::CSuspendCurrentVccDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock)
    : CMeterDlg(parent, app, clock, meter::EKind::SuspendCurrentVcc)
{
    build();
}

void CSuspendCurrentVccDlg::addFixedTexts(wxSizer* sizer)
{
    sizer->Add(new wxStaticText(this, 3013, "769 uA"), 0, wxLEFT | wxTOP, 8);
    sizer->Add(new wxStaticText(this, 2603, "Max Allowed  = 2500 uA"), 0, wxLEFT | wxTOP, 8);
    // Two columns, filled row by row: the Vcc label and edit, the pull-up choice and edit, then
    // Open alone in the third row.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(this, 2666, "Vcc(1.5 - 5.5)(V)"), 0, wxALIGN_CENTRE_VERTICAL);
    m_pVcc = new wxTextCtrl(this, kVccEdit, "5");
    grid->Add(m_pVcc, 1, wxEXPAND);
    // The group style starts a new group, which the Open button joins by being created next
    // without it. Choosing one clears the other.
    m_pResistor = new wxRadioButton(this, kPullUpRadio, "R Pull-Up(0 - 15)(KOhm)", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    grid->Add(m_pResistor, 0, wxALIGN_CENTRE_VERTICAL);
    m_pPullUp = new wxTextCtrl(this, kPullUpEdit, "1.5");
    grid->Add(m_pPullUp, 1, wxEXPAND);
    m_pOpen = new wxRadioButton(this, kOpenRadio, "Open");
    grid->Add(m_pOpen, 0, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    // Matches the pull-up edit, which starts enabled. Setting the value from code sends no event,
    // so onPullUpChoice is not needed here.
    m_pResistor->SetValue(true);
    // The event comes from the button that becomes selected, so both must be bound: one turns the
    // edit off, the other turns it on again.
    m_pResistor->Bind(wxEVT_RADIOBUTTON, &CSuspendCurrentVccDlg::onPullUpChoice, this);
    m_pOpen->Bind(wxEVT_RADIOBUTTON, &CSuspendCurrentVccDlg::onPullUpChoice, this);
}

void CSuspendCurrentVccDlg::onPullUpChoice(wxCommandEvent&)
{
    // Open needs no resistance.
    m_pPullUp->Enable(!m_pOpen->GetValue());
}

// Hands over the text just as typed, with no range check here. The pull-up text is filled in even
// with Open chosen, so the open flag has to be looked at along with it.
meter::SVccEntries CSuspendCurrentVccDlg::ReadVccEntries() const
{
    meter::SVccEntries entries;
    entries.vcc = platform::wx::FromWx(m_pVcc->GetValue());
    entries.pullUp = platform::wx::FromWx(m_pPullUp->GetValue());
    entries.open = m_pOpen->GetValue();
    return entries;
}

void CSuspendCurrentVccDlg::SelectRefusedEntry(meter::EVccEntry entry)
{
    wxTextCtrl* edit = entry == meter::EVccEntry::Vcc ? m_pVcc : m_pPullUp;
    // With Open chosen the pull-up edit is off and nothing is selected.
    if (!edit->IsEnabled())
        return;
    // With the whole text selected, the next typing replaces the refused value. The focus stays
    // here when the dialog is activated again, as onActivate leaves a focused edit alone.
    edit->SetFocus();
    edit->SelectAll();
}

CUnconfiguredCurrentDlg::CUnconfiguredCurrentDlg(wxWindow* parent, COstrelvaApp& app, IHwClock& clock)
    : CMeterDlg(parent, app, clock, meter::EKind::UnconfiguredCurrent)
{
    build();
}

// Nothing is kept or bound here, as these texts never change. The caption, bar range and button
// ids come from the constants of this meter's kind.
void CUnconfiguredCurrentDlg::addFixedTexts(wxSizer* sizer)
{
    sizer->Add(new wxStaticText(this, 3013, "769 mA"), 0, wxLEFT | wxTOP, 8);
    sizer->Add(new wxStaticText(this, 2603, "Max Allowed  = 100 mA"), 0, wxLEFT | wxTOP, 8);
}
