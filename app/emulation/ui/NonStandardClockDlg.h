// The "Non-Standard Clock Alert" dialog: shown before a device-emulation
// run whose clock differs from the board's. The caller fills in whether a
// non-standard clock is used, the bus speed and the clock choice, and reads
// them back after the dialog, whatever closed it. "Do not show this message
// again." clears the alert flag it is handed (the settings' run word 3).
#pragma once

#include "platform/Types.h"

#include <array>
#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;
class wxStaticBox;

class CNonStandardClockDlg : public wxDialog
{
public:
    CNonStandardClockDlg(wxWindow* parent, DWORD* alertFlag);

    // In and out: 1 when a non-standard clock is used; the speed whose
    // clock labels show (0 High, 1 Full, 2 Low); the clock button 0..4.
    int m_nNonStandard = 0;
    int m_nSpeed = 1;
    int m_nClockIndex = 0;

    // Puts the members into the controls (called by ShowModal and Show).
    void InitControls();
    bool Show(bool show = true) override;
    int ShowModal() override;

    static constexpr const char* kMessage =
        "Device Emulation is working with non-standard clock. You can continue with this clock or change it.";

    wxCheckBox* GetNonStandardBox() const { return m_nonStandard; }
    wxCheckBox* GetDoNotShowBox() const { return m_doNotShow; }
    wxRadioButton* GetSpeedButton(int speed) const { return m_speeds[size_t(speed)]; }
    wxRadioButton* GetClockButton(int clock) const { return m_clocks[size_t(clock)]; }

private:
    void Relabel();
    void EnableClocks();

    DWORD* m_pAlertFlag;
    wxCheckBox* m_nonStandard = nullptr;
    wxCheckBox* m_doNotShow = nullptr;
    wxStaticBox* m_clockBox = nullptr;
    std::array<wxRadioButton*, 3> m_speeds{};
    std::array<wxRadioButton*, 5> m_clocks{};
};
