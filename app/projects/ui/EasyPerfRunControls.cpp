#include "app/projects/ui/EasyPerfRunControls.h"

#include "app/controls/ScrollBarEx.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/ui/ProjectWindowHost.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

CEasyPerfRunControls::CEasyPerfRunControls(wxWindow* parent, CAnalPADoc& project,
                                           std::function<void()> showProgramPage)
    : CPerfRunPanel(parent, project, std::move(showProgramPage)), m_project(project), m_settings(project.GetSettings())
{
    makeControls();
    if (IProjectWindowHost* host = app())
        m_run = std::make_unique<CEasyPerfRun>(m_settings, host->GetEasyPerformanceDir(), host->GetRunEngine(),
                                               host->GetAnalyzerHardware(), m_host);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_run)
            m_run->OnTimer();
    });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_project.SetModifiedFlag(TRUE);
        m_settings.m_bRunExerciser = m_pRunExerciser->GetValue() ? 1 : 0;
    }, ID_RUN_EXERCISER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_run)
            m_run->OnRun();
    }, ID_RUN);
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        m_pInterval->Bind(type, [this](wxScrollEvent& event) {
            event.Skip();
            // The bar has moved its thumb once the event is through.
            CallAfter([this] { onIntervalScrolled(); });
        });
    // The easy project's hardware mode is the one the next run needs.
    m_host.SetRequiredHardwareMode(perfrun::kEasyHardwareMode);
    RefreshControls();
}

CEasyPerfRunControls::~CEasyPerfRunControls()
{
    Cancel();
}

void CEasyPerfRunControls::makeControls()
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    wxWindow* area = box->GetStaticBox();

    m_pRunExerciser = new wxCheckBox(area, ID_RUN_EXERCISER, "Run E&xerciser");
    box->Add(m_pRunExerciser, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* interval = new wxBoxSizer(wxVERTICAL);
    m_pIntervalText = new wxStaticText(area, ID_INTERVAL_TEXT, "500 us", wxDefaultPosition, wxSize(170, -1),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pInterval = new CScrollBarEx(area, ID_INTERVAL, wxDefaultPosition, wxSize(170, -1));
    m_pInterval->SetRange(0, customprj::kTimeIntervalPositions - 1, 1);
    interval->Add(m_pIntervalText, 0, wxEXPAND | wxBOTTOM, 4);
    interval->Add(m_pInterval, 0, wxEXPAND);
    box->Add(interval, 0, wxALL, 4);

    auto* run = new wxButton(area, ID_RUN, perfrun::kRunText);
    setRunButton(run);
    box->Add(run, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND);
    SetSizer(sizer);
}

void CEasyPerfRunControls::RefreshControls()
{
    m_bShowing = true;
    const int position = customprj::TimeIntervalPosition(m_settings.m_dwTimeInterval);
    if (m_pInterval->GetScrollPos() != position)
        m_pInterval->SetThumbPosition(position - m_pInterval->GetScrollInfo().minimum);
    m_pIntervalText->SetLabel(
        wxString::FromUTF8((CString(customprj::kTimeIntervalCaption) + customprj::TimeIntervalLabel(position)).c_str()));
    m_pRunExerciser->SetValue(m_settings.m_bRunExerciser != 0);
    m_bShowing = false;
}

void CEasyPerfRunControls::onIntervalScrolled()
{
    if (m_bShowing)
        return;
    const DWORD value = customprj::TimeIntervalValue(m_pInterval->GetScrollPos());
    if (value == 0 || value == m_settings.m_dwTimeInterval)
        return;
    m_settings.m_dwTimeInterval = value;
    RefreshControls();
    m_project.SetModifiedFlag(TRUE);
}

void CEasyPerfRunControls::Cancel()
{
    if (m_run)
        m_run->Cancel();
    m_timer.Stop();
}

void CEasyPerfRunControls::EnableRun(bool on)
{
    m_host.EnableRunButton(on);
    m_host.SetRunButtonText(m_host.GetBusyCount() != 0 ? perfrun::kStopText : perfrun::kRunText);
}
