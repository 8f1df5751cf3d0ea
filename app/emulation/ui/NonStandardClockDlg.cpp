/*
 * Asks whether a device-emulation run should use a non-standard clock, and which one. The public
 * members carry the state both ways: showing the dialog loads them into the controls, and the
 * control handlers write each change straight back. There is no separate step that collects the
 * values, so they are current however the dialog closes. The speed choice only decides which rates
 * label the five clock buttons.
 */
#include "app/emulation/ui/NonStandardClockDlg.h"

#include "app/projects/ProjectTexts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The label of a clock choice: the rates of the boards that measure both
// speed classes (type 1), as the frame's rules name them.
const char* clockLabel(int speed, int clock)
{
    constexpr int kBothSpeedsBoard = 1;
    return projecttexts::TimingRateText(kBothSpeedsBoard, speed, clock);
}

} // namespace

CNonStandardClockDlg::CNonStandardClockDlg(wxWindow* parent, DWORD* alertFlag)
    : wxDialog(parent, wxID_ANY, "Non-Standard Clock Alert"), m_pAlertFlag(alertFlag)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* message = new wxStaticText(this, wxID_ANY, kMessage);
    message->Wrap(360);
    top->Add(message, 0, wxALL, 10);

    m_nonStandard = new wxCheckBox(this, 2670, "Non-Standard");
    top->Add(m_nonStandard, 0, wxLEFT | wxRIGHT, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* speedBox = new wxStaticBoxSizer(wxVERTICAL, this, "Speed");
    // The position in this array, not the id, is the speed number: 0 High, 1 Full, 2 Low.
    const int speedIds[3] = {3108, 3107, 3109};
    const char* speedTexts[3] = {"High", "Full", "Low"};
    for (int i = 0; i < 3; ++i) {
        // Only the first button carries wxRB_GROUP; the next two join its group. The clock buttons
        // start a group of their own the same way, so the two choices stay independent.
        m_speeds[size_t(i)] = new wxRadioButton(speedBox->GetStaticBox(), speedIds[i], speedTexts[i],
                                                wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        speedBox->Add(m_speeds[size_t(i)], 0, wxALL, 3);
    }
    row->Add(speedBox, 0, wxALL, 10);
    auto* clockBox = new wxStaticBoxSizer(wxVERTICAL, this, "Clock");
    m_clockBox = clockBox->GetStaticBox();
    m_clockBox->SetId(2669);
    for (int i = 0; i < 5; ++i) {
        m_clocks[size_t(i)] = new wxRadioButton(m_clockBox, 1250 + i, clockLabel(1, i), wxDefaultPosition,
                                                wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        clockBox->Add(m_clocks[size_t(i)], 0, wxALL, 3);
    }
    row->Add(clockBox, 1, wxALL, 10);
    top->Add(row, 0, wxEXPAND);

    m_doNotShow = new wxCheckBox(this, 3103, "Do not show this message again.");
    top->Add(m_doNotShow, 0, wxLEFT | wxRIGHT, 10);
    top->Add(new wxButton(this, wxID_OK, "&Continue"), 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    m_nonStandard->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_nNonStandard = m_nonStandard->GetValue() ? 1 : 0;
        EnableClocks();
    });
    for (int i = 0; i < 5; ++i)
        m_clocks[size_t(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_nClockIndex = i; });
    for (int i = 0; i < 3; ++i)
        m_speeds[size_t(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_nSpeed = i;
            Relabel();
        });
    // Writes the caller's flag at once: 0 when ticked, 1 when the tick is taken out again. A null
    // flag is allowed and leaves the box without effect.
    m_doNotShow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_pAlertFlag)
            *m_pAlertFlag = m_doNotShow->GetValue() ? 0 : 1;
    });
}

void CNonStandardClockDlg::InitControls()
{
    m_nonStandard->SetValue(m_nNonStandard != 0);
    // A speed outside 0 to 2 becomes Full before it is used as an index. A clock index outside 0
    // to 4 is kept as it is and selects no button.
    if (m_nSpeed < 0 || m_nSpeed > 2)
        m_nSpeed = 1;
    m_speeds[size_t(m_nSpeed)]->SetValue(true);
    // Setting a radio button from code sends no event, so the labels must be brought in line with
    // the speed here.
    Relabel();
    if (m_nClockIndex >= 0 && m_nClockIndex < 5)
        m_clocks[size_t(m_nClockIndex)]->SetValue(true);
    EnableClocks();
}

void CNonStandardClockDlg::Relabel()
{
    // The labels follow the speed; the chosen clock stays.
    for (int i = 0; i < 5; ++i)
        m_clocks[size_t(i)]->SetLabel(clockLabel(m_nSpeed, i));
    // The new texts can differ in width, so the sizers place the buttons again.
    Layout();
}

void CNonStandardClockDlg::EnableClocks()
{
    m_clockBox->Enable(m_nNonStandard != 0);
    for (wxRadioButton* clock : m_clocks)
        clock->Enable(m_nNonStandard != 0);
}

bool CNonStandardClockDlg::Show(bool show)
{
    // Hiding must not reload the controls, so only showing does.
    if (show)
        InitControls();
    return wxDialog::Show(show);
}

int CNonStandardClockDlg::ShowModal()
{
    InitControls();
    return wxDialog::ShowModal();
}
