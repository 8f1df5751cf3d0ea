/*
 * Builds the check box, the interval row and the run button, and passes their events on to the
 * project's settings and its run. A change of the box goes straight into the settings as 1 or 0,
 * while the timer and the button act only through the run object. RefreshControls goes the other
 * way, from the settings to the controls, and needs the check box that makeControls creates.
 */
#include "app/projects/ui/EasyPerfRunControls.h"

#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/ui/ProjectWindowHost.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CEasyPerfRunControls::CEasyPerfRunControls(wxWindow* parent, CAnalPADoc& project,
                                           std::function<void()> showProgramPage)
    : CPerfRunPanel(parent, project, project.GetSettings().m_dwTimeInterval, std::move(showProgramPage)),
      m_project(project), m_settings(project.GetSettings())
{
    makeControls();
    // Without an application object the run stays null: the controls still edit the settings, but
    // the button and the timer do nothing.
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
    // The easy project's hardware mode is the one the next run needs.
    m_host.SetRequiredHardwareMode(perfrun::kEasyHardwareMode);
    RefreshControls();
}

CEasyPerfRunControls::~CEasyPerfRunControls()
{
    // Cancel uses the run and the panel's timer, so it is called here, while both still exist.
    Cancel();
}

void CEasyPerfRunControls::makeControls()
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    wxWindow* area = box->GetStaticBox();

    m_pRunExerciser = new wxCheckBox(area, ID_RUN_EXERCISER, "Run E&xerciser");
    box->Add(m_pRunExerciser, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    box->Add(makeIntervalControls(area), 0, wxALL, 4);

    auto* run = new wxButton(area, ID_RUN, perfrun::kRunText);
    setRunButton(run);
    box->Add(run, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND);
    SetSizer(sizer);
}

void CEasyPerfRunControls::RefreshControls()
{
    showInterval();
    m_pRunExerciser->SetValue(m_settings.m_bRunExerciser != 0);
}

void CEasyPerfRunControls::intervalChanged()
{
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
    // The text follows the busy count and not the argument: with a count of 1 the button gets the
    // stop text even if it is being disabled, and with 0 the run text.
    m_host.SetRunButtonText(m_host.GetBusyCount() != 0 ? perfrun::kStopText : perfrun::kRunText);
}
