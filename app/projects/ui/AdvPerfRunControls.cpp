/*
 * Builds the run controls of an advanced performance project and ties them to its settings. The
 * settings hold the truth: RefreshControls copies them into the controls, and the event handlers
 * write the user's changes straight back. Running is left to a CPerfSamplingRun object, which the
 * Run button and the timer events drive and which exists only when app() gives a host. Two flags
 * shared by the handlers keep the panel's own writes and a pending range message from being taken
 * for user input.
 */
#include "app/projects/ui/AdvPerfRunControls.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "app/sequencer/Sequencer.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using platform::wx::PathFromWx;
using platform::wx::PathToWx;

} // namespace

CAdvPerfRunControls::CAdvPerfRunControls(wxWindow* parent, CAnalAdvPADoc& project,
                                         std::function<void()> showProgramPage)
    : CPerfRunPanel(parent, project, project.GetSettings().m_dwTimeInterval, std::move(showProgramPage)),
      m_project(project), m_settings(project.GetSettings())
{
    // The controls must exist before the sample field is bound and RefreshControls fills them, as
    // both use the pointers set here.
    makeControls();
    // Without a host m_run stays null, so the handlers and Cancel test it before use.
    if (IProjectWindowHost* host = app())
        m_run = std::make_unique<CPerfSamplingRun>(m_settings, host->GetRunEngine(), host->GetAnalyzerHardware(),
                                                   m_host);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_run)
            m_run->OnTimer();
    });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onSaveToFile(); }, ID_SAVE_TO_FILE);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onRunExerciser(); }, ID_RUN_EXERCISER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); }, ID_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_run)
            m_run->OnRun();
    }, ID_RUN);
    // A typed path is stored at each change, but only while output to a file is on.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_bShowing && (m_settings.GetOptions() & CAnalPrjSettings::optPerformanceFile))
            m_settings.m_strPerformanceOutput = PathFromWx(m_pOutputFile->GetValue());
    }, ID_OUTPUT_FILE);
    m_pSamples->Bind(wxEVT_KILL_FOCUS, &CAdvPerfRunControls::onSamplesLeft, this);
    RefreshControls();
}

CAdvPerfRunControls::~CAdvPerfRunControls()
{
    // Done here while m_run is still alive, before the members are destroyed.
    Cancel();
}

void CAdvPerfRunControls::makeControls()
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    // The controls are children of the static box itself, the parent wxWidgets expects for what a
    // static box sizer holds.
    wxWindow* area = box->GetStaticBox();

    auto* file = new wxBoxSizer(wxVERTICAL);
    auto* path = new wxBoxSizer(wxHORIZONTAL);
    m_pSaveToFile = new wxCheckBox(area, ID_SAVE_TO_FILE, "Save t&o file");
    m_pOutputFile = new wxTextCtrl(area, ID_OUTPUT_FILE, "", wxDefaultPosition, wxSize(220, -1));
    m_pBrowse = new wxButton(area, ID_BROWSE, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
    path->Add(m_pSaveToFile, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    path->Add(m_pOutputFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    path->Add(m_pBrowse, 0, wxALIGN_CENTER_VERTICAL);
    m_pRunExerciser = new wxCheckBox(area, ID_RUN_EXERCISER, "Run E&xerciser");
    file->Add(path, 0, wxEXPAND | wxBOTTOM, 6);
    file->Add(m_pRunExerciser, 0);
    box->Add(file, 1, wxEXPAND | wxALL, 4);

    box->Add(makeIntervalControls(area), 0, wxALL, 4);

    auto* samples = new wxBoxSizer(wxHORIZONTAL);
    m_pSamplesLabel = new wxStaticText(area, ID_SAMPLES_LABEL, "Samp&les No");
    m_pSamples = new CNumericEdit(area, ID_SAMPLES, "", wxDefaultPosition, wxSize(80, -1));
    m_pSamples->Initialize(0, -1);
    samples->Add(m_pSamplesLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    samples->Add(m_pSamples, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(samples, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* run = new wxButton(area, ID_RUN, perfrun::kRunText);
    setRunButton(run);
    box->Add(run, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND);
    // The window owns its sizer from here on and deletes it together with the nested ones.
    SetSizer(sizer);
}

void CAdvPerfRunControls::RefreshControls()
{
    // Held until the end, so that handlers reached by these writes store nothing back.
    m_bShowing = true;
    showInterval();
    const CString output = m_settings.GetOutputFilePath(CAnalPrjSettings::optPerformance);
    // The text is replaced only when it differs, which leaves the insertion point alone while the
    // user types.
    if (PathFromWx(m_pOutputFile->GetValue()) != output)
        m_pOutputFile->ChangeValue(PathToWx(output));
    const bool toFile = (m_settings.GetOptions() & CAnalPrjSettings::optPerformanceFile) != 0;
    m_pSaveToFile->SetValue(toFile);
    enableFileControls(toFile);
    m_pSamples->ChangeValue(wxString::Format("%u", static_cast<unsigned>(m_settings.m_dwSampleCount)));
    // The exerciser box mirrors an action of the sequencer's state 0; a sequencer with no states
    // shows it unchecked.
    const CSeqState* first = m_settings.m_sequencer.GetStateCount() > 0 ? m_settings.m_sequencer.GetState(0) : nullptr;
    m_pRunExerciser->SetValue(first && first->GetAction(CSeqState::StartExerciser) != 0);
    m_bShowing = false;
}

// The sample count follows the file option too, so onSamplesLeft ignores the field while that
// option is off.
void CAdvPerfRunControls::enableFileControls(bool on)
{
    m_pOutputFile->Enable(on);
    m_pBrowse->Enable(on);
    m_pSamples->Enable(on);
    m_pSamplesLabel->Enable(on);
}

void CAdvPerfRunControls::modified()
{
    m_project.SetModifiedFlag(TRUE);
}

void CAdvPerfRunControls::onSaveToFile()
{
    const bool on = m_pSaveToFile->GetValue();
    customprj::SetSaveIntoFile(m_settings, on);
    enableFileControls(on);
    modified();
}

void CAdvPerfRunControls::onBrowse()
{
    // Checked again here, as a path is taken only while output to a file is on.
    if (!(m_settings.GetOptions() & CAnalPrjSettings::optPerformanceFile))
        return;
    // A save chooser: an existing file is replaced only once the user
    // agreed, and the name keeps its case (file names are case-sensitive).
    CMorvenalFileDialog chooser(FALSE, "*.paf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kBrowseFilter,
                                this);
    chooser.SetTitle(kBrowseTitle);
    if (chooser.DoModal() != IDOK)
        return;
    const CString path = chooser.GetPathName();
    m_settings.m_strPerformanceOutput = path;
    // The field is filled from the settings again, so it shows the path that GetOutputFilePath
    // gives.
    RefreshControls();
    modified();
}

void CAdvPerfRunControls::onRunExerciser()
{
    modified();
    // Stored as 1 or 0 in state 0, where RefreshControls reads it back.
    if (m_settings.m_sequencer.GetStateCount() > 0)
        m_settings.m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, m_pRunExerciser->GetValue() ? 1 : 0);
}

void CAdvPerfRunControls::intervalChanged()
{
    RefreshControls();
    modified();
}

// Takes the sample count when the field loses the focus. A count that CheckSampleCount accepts is
// stored, and marks the project modified only if it differs from the old one; a refused count
// leaves the settings untouched and brings up the message.
void CAdvPerfRunControls::onSamplesLeft(wxFocusEvent& event)
{
    // Skipped first, whatever follows, because the native control needs the focus event for its
    // own handling.
    event.Skip();
    if (m_bRefusing || m_bShowing || !m_pSamples->IsEnabled())
        return;
    const std::string text(m_pSamples->GetValue().utf8_str());
    // An empty field counts as 0. Values too large for a DWORD are clamped, not wrapped:
    // 4294967296 becomes 4294967295 and not 0, so the check sees a large number.
    const unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
    const DWORD count = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
    const std::optional<CString> refused = customprj::CheckSampleCount(count, customprj::kPerformanceMaxSamples);
    if (!refused) {
        if (count != m_settings.m_dwSampleCount) {
            m_settings.m_dwSampleCount = count;
            modified();
        }
        return;
    }
    // The number stays as it was; the field keeps the focus to be mended.
    m_bRefusing = true;
    // The message waits until the focus change is over, since a message box moves the focus
    // itself. The text is captured by value because the local result is gone by then. m_bRefusing
    // stays set until the focus is back in the field, so a further loss of focus meanwhile raises
    // no second message.
    CallAfter([this, message = *refused] {
        AfxMessageBox(message.c_str(), MB_OK);
        m_pSamples->SetFocus();
        m_pSamples->SelectAll();
        m_bRefusing = false;
    });
}

void CAdvPerfRunControls::Cancel()
{
    if (m_run)
        m_run->Cancel();
    // Stopped even without a run object; the destructor comes through here as well.
    m_timer.Stop();
}
