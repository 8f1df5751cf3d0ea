// What the device-emulation windows ask of the program's main frame: the
// board and the compilers' host, the emulation word of the settings, the
// frame's emulation-off flag (the state it keeps while no board is used)
// and the text of the emulation pane of its status bar.
//
// The main frame implements it; the windows find it as the top window.
// Without it (tests that make no frame) a window switches nothing.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CAnalyzerHardware;
class IDevEmHost;
class IDevEmScriptHost;

class IDevEmFrame
{
public:
    virtual CAnalyzerHardware& GetEmulationHardware() = 0;
    // What the emulation compilers ask of the program.
    virtual IDevEmHost& GetEmulationHost() = 0;
    // The settings' emulation word: 0 device emulation, 1 OTG dual-role.
    virtual int GetEmulationWord() const = 0;
    virtual void SetEmulationWord(int word) = 0;
    // The frame's emulation-off flag: 0 the emulated device is on, 1 (or
    // 2) it is off.
    virtual int GetEmulationOff() const = 0;
    virtual void SetEmulationOff(int off) = 0;
    // Status bar pane 1.
    virtual void ShowEmulationStatus(const CString& text) = 0;

protected:
    ~IDevEmFrame() = default;
};

namespace devemframe {

// The program's main frame when it is the top window; nullptr otherwise.
IDevEmFrame* Get();

} // namespace devemframe
