// CHwStatusList: the lines of the hardware status panel, read from the
// analyzer hardware object: whether the capture triggered, the bus speed and
// the VBus state, each a name and a value.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CAnalyzerHardware;

class CHwStatusList
{
public:
    virtual ~CHwStatusList() = default;

    void SetHardware(CAnalyzerHardware* hardware) { m_pHardware = hardware; }
    CAnalyzerHardware* GetHardware() const { return m_pHardware; }

    // Rebuilds the lines "Status", "Speed" and "VBUS". FALSE, the lines kept,
    // when no hardware answers; FALSE, the lines emptied, when the port-1
    // chip's status cannot be read.
    BOOL Refresh();
    int GetCount() const { return static_cast<int>(m_names.size()); }
    CString GetName(int index) const;
    CString GetValue(int index) const;

    // The texts of a bus speed and of a VBus state.
    static CString SpeedText(BYTE speed, int vbusState);
    static CString VBusText(int vbusState);

private:
    CAnalyzerHardware* m_pHardware = nullptr;
    std::vector<CString> m_names;
    std::vector<CString> m_values;
};
