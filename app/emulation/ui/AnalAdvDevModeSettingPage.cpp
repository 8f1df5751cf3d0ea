/*
 * Shows two project settings as controls, a check box that turns the non-standard clock on and a
 * group of clock radio buttons, and writes each user change straight back. OnSetActive carries the
 * settings into the controls; the two event handlers carry them the other way and mark the
 * document modified. Nothing is cached here, so refilling the page picks up changes made
 * elsewhere.
 */
#include "app/emulation/ui/AnalAdvDevModeSettingPage.h"

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalPrjSettings.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CAnalAdvDevModeSettingPage::CAnalAdvDevModeSettingPage(wxWindow* parent, CAnalAdvDevModeDoc* doc)
    : CDevEmPage(parent), m_pDoc(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pNonStandard = new wxCheckBox(this, ID_NON_STANDARD, "NonStandard");
    top->Add(m_pNonStandard, 0, wxALL, 10);
    m_pGroup = new wxStaticBox(this, ID_CLOCK_GROUP, "Clock");
    auto* group = new wxStaticBoxSizer(m_pGroup, wxVERTICAL);
    for (int n = 0; n < devemform::kClockButtons; ++n) {
        // The labels for speed code 1 only give the buttons a first text; OnSetActive replaces
        // them with those of the document's speed. wxRB_GROUP on button 0 alone makes the buttons
        // one exclusive group.
        m_clocks[static_cast<size_t>(n)] = new wxRadioButton(m_pGroup, ID_CLOCK_FIRST + n, devemform::ClockButtonTexts(1)[n],
                                                              wxDefaultPosition, wxDefaultSize,
                                                              n == 0 ? wxRB_GROUP : 0);
        group->Add(m_clocks[static_cast<size_t>(n)], 0, wxALL, 4);
        m_clocks[static_cast<size_t>(n)]->Bind(wxEVT_RADIOBUTTON, [this, n](wxCommandEvent&) { onClock(n); });
    }
    top->Add(group, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    m_pNonStandard->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onNonStandard(); });
    OnSetActive();
}

void CAnalAdvDevModeSettingPage::enableClocks(bool on)
{
    for (wxRadioButton* button : m_clocks)
        button->Enable(on);
}

void CAnalAdvDevModeSettingPage::OnSetActive()
{
    if (!m_pDoc)
        return;
    const CAnalPrjSettings& settings = m_pDoc->GetSettings();
    const bool on = settings.m_bExternalClock != 0;
    // SetValue sends no event in wxWidgets, so filling the controls neither runs the handlers nor
    // marks the document modified.
    m_pNonStandard->SetValue(on);
    m_pNonStandard->Enable();
    m_pGroup->Enable();
    const char* const* texts = devemform::ClockButtonTexts(settings.m_nBusSpeedCode);
    const int checked = devemform::CheckedClockButton(settings.m_nClockChoice);
    for (int n = 0; n < devemform::kClockButtons; ++n) {
        m_clocks[static_cast<size_t>(n)]->SetLabel(texts[n]);
        m_clocks[static_cast<size_t>(n)]->SetValue(n == checked);
    }
    // The texts change with the speed: laid out again for their new widths
    // (a button given less than its text needs is refused by the toolkit).
    Layout();
    // The buttons keep their mark while the non-standard clock is off.
    enableClocks(on);
}

void CAnalAdvDevModeSettingPage::onNonStandard()
{
    const bool on = m_pNonStandard->GetValue();
    // Only the switch is stored. m_nClockChoice stays as it was, so checking the box again brings
    // back the earlier clock.
    m_pDoc->GetSettings().m_bExternalClock = on ? 1 : 0;
    enableClocks(on);
    m_pDoc->SetModifiedFlag(TRUE);
}

void CAnalAdvDevModeSettingPage::onClock(int n)
{
    // The stored choice is the button's zero-based position: the third button stores 2.
    m_pDoc->GetSettings().m_nClockChoice = static_cast<BYTE>(n);
    m_pDoc->SetModifiedFlag(TRUE);
}
