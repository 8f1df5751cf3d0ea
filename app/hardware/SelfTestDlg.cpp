#include "app/hardware/SelfTestDlg.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHost.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <ctime>
#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using platform::wx::ToWx;

namespace {

const framlet::ImageResourceEntry kSelfTestImages[] = {
    {CSelfTestDlg::IDI_PASSED, "selftest-passed.png"},
    {CSelfTestDlg::IDI_FAILED, "selftest-failed.png"},
};
const framlet::ImageResourceRegistrar kSelfTestImagesRegistrar(kSelfTestImages);

// A row from the monitor (its text, its int the passed flag), and the
// monitor's word that every row was handed over.
wxDEFINE_EVENT(EVT_SELFTEST_ROW, wxThreadEvent);
wxDEFINE_EVENT(EVT_SELFTEST_DONE, wxThreadEvent);

constexpr int kListWidth = 350;
// How soon a stop or a close is tried again while a thread still runs.
constexpr int kRetryMs = 20;
// The status timer the dialog restarts on closing, on boards of types 2 and
// 3.
constexpr UINT kStatusTimerMs = 500;
constexpr const char* kLabelText = "Please wait while testing memories. Press <Stop> to terminate.";

} // namespace

CSelfTestDlg::CSelfTestDlg(wxWindow* parent, CAnalyzerHardware& hardware, IHwClock& clock, ISelfTestHost& host)
    : wxDialog(parent, IDD, kCaption), m_hardware(hardware), m_clock(clock), m_host(host),
      m_nSeed(static_cast<DWORD>(std::time(nullptr)))
{
    m_host.SetSelfTestOpen(TRUE);
    m_host.StopStatusTimer();

    const wxImage windowIcon = framlet::LoadImageResource(IDI_WINDOW);
    if (windowIcon.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(windowIcon));
        SetIcon(icon);
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(kListWidth + 30, 220),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    auto* images = new wxImageList(16, 16, true);
    for (UINT id : {UINT(IDI_PASSED), UINT(IDI_FAILED)}) {
        const wxImage image = framlet::LoadImageResource(id);
        images->Add(image.IsOk() ? wxBitmap(image.Scale(16, 16)) : wxBitmap(16, 16));
    }
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_list->InsertColumn(0, "Item", wxLIST_FORMAT_LEFT, kListWidth);
    top->Add(m_list, 1, wxALL | wxEXPAND, 10);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    m_animation = new wxActivityIndicator(this, IDC_ANIMATION);
    middle->Add(m_animation, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
    m_label = new wxStaticText(this, IDC_LABEL, kLabelText);
    // The line keeps the room of the whole notice, which it shows only while
    // a test runs (a hidden line would give its room up to the next fit).
    m_label->SetMinSize(m_label->GetBestSize());
    m_label->SetLabel(wxEmptyString);
    middle->Add(m_label, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(middle, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* modes = new wxBoxSizer(wxVERTICAL);
    m_quick = new wxRadioButton(this, IDC_QUICK, "&Quick        (Checks some locations)", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
    m_advanced = new wxRadioButton(this, IDC_ADVANCED, "&Advanced (Checks all locations)");
    modes->Add(m_quick, 0, wxBOTTOM, 4);
    modes->Add(m_advanced);
    bottom->Add(modes, 1, wxALIGN_CENTER_VERTICAL);
    m_start = new wxButton(this, IDC_START, kStartText);
    bottom->Add(m_start, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(bottom, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    m_quick->SetValue(true);
    m_start->SetDefault();

    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnQuick(); }, IDC_QUICK);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnAdvanced(); }, IDC_ADVANCED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, IDC_START);
    Bind(wxEVT_BUTTON, &CSelfTestDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CSelfTestDlg::OnCloseWindow, this);
    Bind(EVT_SELFTEST_ROW, [this](wxThreadEvent& e) {
        AddResult(CString(e.GetString().utf8_str().data()), e.GetInt() ? TRUE : FALSE);
    });
    Bind(EVT_SELFTEST_DONE, [this](wxThreadEvent&) { Retry(); });
    m_retry.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Retry(); }, m_retry.GetId());
    // Escape closes as the close box does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            TryClose();
        else
            e.Skip();
    });
}

CSelfTestDlg::~CSelfTestDlg()
{
    m_retry.Stop();
    // The dialog closes only after both threads ended; a window torn down
    // with its parent still stops them first.
    if (m_engine) {
        m_engine->Stop(TRUE);
        m_engine->WaitForEnd();
    }
    m_queue.End();
    if (m_monitor)
        m_monitor->WaitForEnd();
    if (m_bBusy)
        m_host.EndBusy();
}

// The notice of a running test, in blue; its line stays empty otherwise.
void CSelfTestDlg::showNotice(bool show)
{
    m_label->SetForegroundColour(wxColour(0, 0, 255));
    m_label->SetLabel(show ? kLabelText : "");
    m_label->Update();
}

bool CSelfTestDlg::IsTesting() const
{
    return (m_engine && m_engine->IsRunning()) || (m_monitor && m_monitor->IsRunning());
}

void CSelfTestDlg::OnQuick()
{
    m_nMode = selftest::kQuick;
}

void CSelfTestDlg::OnAdvanced()
{
    m_nMode = selftest::kAdvanced;
}

void CSelfTestDlg::OnStart()
{
    if (m_start->GetLabel() != kStartText) {
        StopTest();
        return;
    }
    // Threads of an earlier run that have not been collected yet.
    if (m_engine || m_monitor)
        return;
    showNotice(true);
    if (!m_host.CloseSampleFilesBeforeProgramming()) {
        showNotice(false);
        return;
    }
    m_start->SetLabel(kStopText);
    m_start->Update();
    m_animation->Start();
    if (!selftest::LoadTestBitstream(m_hardware, m_host, m_bBitstreamLoaded,
                                     [this](BOOL on) { EnableStart(on); })) {
        EnableStart(TRUE);
        Idle();
        return;
    }

    m_list->DeleteAllItems();
    m_queue.Begin();
    m_host.BeginBusy();
    m_bBusy = true;
    selftest::SEngineContext context;
    context.boardType = m_host.GetBoardType();
    context.debugLogDir = m_host.GetDebugLogDir();
    context.seed = m_nSeed;
    context.tell = [this](const char* text) {
        const std::string said = text;
        CallAfter([this, said] {
            m_host.HideProgress();
            platform::ShowMessageBox(said.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        });
    };
    m_engine = std::make_unique<CTstLowLevelEngine>(m_hardware, m_clock, context);
    m_engine->SetQueue(&m_queue);
    m_engine->SetMode(m_nMode);
    m_monitor = std::make_unique<CTstLowLevelMonitor>();
    m_monitor->SetQueue(&m_queue);
    m_monitor->SetDialog(this);
    if (!m_engine->CreateThread(CREATE_SUSPENDED)) {
        // No engine: nothing will come.
        m_engine.reset();
        m_queue.End();
    } else {
        m_engine->SetThreadPriority(THREAD_PRIORITY_HIGHEST);
        m_engine->ResumeThread();
    }
    if (!m_monitor->CreateThread(CREATE_SUSPENDED)) {
        m_monitor.reset();
        StopTest();
        return;
    }
    m_monitor->ResumeThread();
}

void CSelfTestDlg::Idle()
{
    m_start->SetLabel(kStartText);
    m_animation->Stop();
    showNotice(false);
    if (m_bBusy) {
        m_host.EndBusy();
        m_bBusy = false;
    }
}

void CSelfTestDlg::StopTest()
{
    m_retry.Stop();
    bool running = false;
    if (m_monitor && !m_monitor->IsRunning())
        m_monitor.reset();
    else if (m_monitor)
        running = true;
    if (m_engine && !m_engine->IsRunning()) {
        m_engine.reset();
    } else if (m_engine) {
        running = true;
        m_engine->Stop(TRUE);
    }
    if (!running) {
        Idle();
        return;
    }
    showNotice(false);
    m_retry.StartOnce(kRetryMs);
}

void CSelfTestDlg::AddResult(const CString& text, BOOL passed)
{
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(text.c_str()), passed ? 0 : 1);
    m_list->EnsureVisible(row);
}

void CSelfTestDlg::EnableStart(BOOL on)
{
    m_start->Enable(on != FALSE);
    if (on)
        m_start->SetFocus();
}

void CSelfTestDlg::PostResult(const CTstResultItem& item)
{
    auto* event = new wxThreadEvent(EVT_SELFTEST_ROW);
    event->SetString(wxString::FromUTF8(item.GetText().c_str()));
    event->SetInt(item.IsPassed() ? 1 : 0);
    wxQueueEvent(this, event);
}

void CSelfTestDlg::PostDone()
{
    wxQueueEvent(this, new wxThreadEvent(EVT_SELFTEST_DONE));
}

void CSelfTestDlg::Retry()
{
    if (m_bClosing)
        TryClose();
    else
        StopTest();
}

void CSelfTestDlg::OnCancel(wxCommandEvent&)
{
    TryClose();
}

void CSelfTestDlg::OnCloseWindow(wxCloseEvent&)
{
    TryClose();
}

void CSelfTestDlg::TryClose()
{
    StopTest();
    if (m_engine || m_monitor) {
        m_bClosing = true;
        m_retry.StartOnce(kRetryMs);
        return;
    }
    m_bClosing = false;
    m_host.SetSelfTestOpen(FALSE);
    const int type = m_host.GetBoardType();
    if (type == 2 || type == 3)
        m_host.StartStatusTimer(kStatusTimerMs);
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
