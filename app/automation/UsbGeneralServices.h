// CUsbGeneralServices ("USB.UsbGeneralServices"): what a script needs
// besides a project: the boards of a port type, attaching one by its device
// identifier and releasing its port, connecting and disconnecting the
// device under test, the memory size, the end of a capture that a project
// object started, saving its trace and timing output, a sample file as
// text, the protocol errors the trace checks, and ending the program.
//
// Every method returns a status code (AutomationCodes.h) unless its row
// says otherwise; by-reference outputs are written as each method says.
#pragma once

#include "app/automation/AutomationObject.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>

class CTransfersDoc;

class CUsbGeneralServices : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.UsbGeneralServices";
    // The number of protocol errors (0 "Bit Stuff" to 14 "Truncated
    // Transaction").
    static constexpr int kProtocolErrorCount = 15;
    // The delay between ReleaseAllComponents and the program's end.
    static constexpr unsigned kQuitDelayMs = 1000;

    explicit CUsbGeneralServices(IAutomationHost& host);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();

    long AttachToDevice(const std::string& deviceId);
    long IsHardwareStopped(BOOL& stopped);
    long SaveOutFiles();
    long EnableProtocolError(short error, BOOL enable);
    long GetMaxMemorySize(long& size);
    long AttachDevice();
    long DetachDevice();
    BOOL IsProtocolErrorEnabled(short error);
    long SaveSmpAsText(const std::string& sampleFile, const std::string& textFile);
    void ReleaseAllComponents();
    long DetachFromPort();
    std::string GetDeviceIDList(long portType);

    WORD GetPortType() const { return m_nPortType; }

private:
    // The board is present and live (not simulation).
    bool isHardwareReady();
    // Connects or disconnects the device under test, loading the board's
    // configuration first when it needs one.
    long switchDeviceUnderTest(bool attach);
    // The timing capture's state on boards other than type 0 with the
    // timing analyzer on: -1 failure, 0 finished, 1 running; 0 otherwise.
    int timingState(bool timing);

    IAutomationHost& m_host;
    // The port type of the last device list (2 USB until then).
    WORD m_nPortType = 2;
};

namespace automation {

// A path a client hands in for a file: absolute, shorter than the
// system's limit, and without a NUL. With mustExist the file must also be
// a regular file (not a folder, device or pipe, which could block a read);
// otherwise its folder must exist.
bool IsAcceptablePath(const std::string& path, bool mustExist);

} // namespace automation
