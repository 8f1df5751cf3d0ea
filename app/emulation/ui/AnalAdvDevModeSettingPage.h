// CAnalAdvDevModeSettingPage: the "Settings" page of the easy and advanced
// device-emulation sheets: the bus clock of the emulation, one of four
// standard frequencies or the external clock, offered while the
// non-standard clock is switched on. The choices live in the document's
// project settings; the button texts follow the emulated device's speed.
#pragma once

#include "app/emulation/ui/AnalAdvDevModeSheet.h"

#include <array>

class CAnalAdvDevModeDoc;
class wxCheckBox;
class wxRadioButton;
class wxStaticBox;

class CAnalAdvDevModeSettingPage : public CDevEmPage
{
public:
    enum : int
    {
        ID_NON_STANDARD = 2670,
        ID_CLOCK_GROUP = 2669,
        ID_CLOCK_FIRST = 1250
    };
    static constexpr const char* kTitle = "Settings";

    CAnalAdvDevModeSettingPage(wxWindow* parent, CAnalAdvDevModeDoc* doc);

    void OnSetActive() override;

    wxCheckBox* GetNonStandardBox() const { return m_pNonStandard; }
    wxRadioButton* GetClockButton(int n) const { return m_clocks[static_cast<size_t>(n)]; }

private:
    void enableClocks(bool on);
    void onNonStandard();
    void onClock(int n);

    CAnalAdvDevModeDoc* m_pDoc;
    wxCheckBox* m_pNonStandard = nullptr;
    wxStaticBox* m_pGroup = nullptr;
    std::array<wxRadioButton*, devemform::kClockButtons> m_clocks{};
};
