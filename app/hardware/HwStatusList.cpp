#include "app/hardware/HwStatusList.h"

#include "app/hardware/AnalyzerHardware.h"

BOOL CHwStatusList::Refresh()
{
    if (!m_pHardware || !m_pHardware->IsHardwarePresent())
        return FALSE;
    m_names.clear();
    m_values.clear();
    CPort1AnalyzerChip& chip = m_pHardware->GetPort1Chip();
    if (!chip.ReadBack())
        return FALSE;
    const int vbus = m_pHardware->GetVBusStatus();
    const BYTE speed = m_pHardware->GetBusSpeed();
    m_names = {"Status", "Speed", "VBUS"};
    m_values = {chip.GetTriggered() ? "Triggered" : "Not Triggered", SpeedText(speed, vbus), VBusText(vbus)};
    return TRUE;
}

CString CHwStatusList::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? m_names[static_cast<size_t>(index)] : CString();
}

CString CHwStatusList::GetValue(int index) const
{
    return index >= 0 && index < GetCount() ? m_values[static_cast<size_t>(index)] : CString();
}

CString CHwStatusList::SpeedText(BYTE speed, int vbusState)
{
    // Without VBus there is no bus to have a speed.
    if (vbusState == 0)
        return "Unknown";
    switch (speed) {
    case 0: return "High";
    case 1: return "FULL";
    case 2: return "Low";
    default: return "Unknown";
    }
}

CString CHwStatusList::VBusText(int vbusState)
{
    switch (vbusState) {
    case 0: return "0 V";
    case 1:
    case 3: return " < 3.9V ";
    case 16: return " Board Failure ";
    default: return "OK";
    }
}
