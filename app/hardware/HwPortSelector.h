// CHwPortSelector: finds a board on the direct connections (USB through the
// USB back-end, LPT1 to LPT3 through the parallel-port back-end), sets the
// hardware interface's back-end kind, or switches the analyzer hardware
// object to simulation when nothing answers. Built, it binds the three
// back-ends into the hardware interface. It owns nothing.
#pragma once

#include "platform/Types.h"

class CAnalyzerHardware;
class CHwHalPort;
class CHwInterface;
class CHwLptPort;
class CHwUsbPort;

class CHwPortSelector
{
public:
    // Port codes.
    enum
    {
        PortSearch = 0,  // every direct connection, USB first
        PortLpt1 = 1,
        PortLpt3 = 3,
        PortUsb = 4,
        PortSimulation = 5,
    };
    static constexpr const char* kNoHardwareText =
        "No Ostrelva Hardware found.\nSoftware will run in Simulation Mode.";

    CHwPortSelector(CHwInterface& hw, CAnalyzerHardware& analyzer, CHwLptPort* lpt, CHwUsbPort* usb,
                    CHwHalPort* hal);
    virtual ~CHwPortSelector();

    CHwPortSelector(const CHwPortSelector&) = delete;
    CHwPortSelector& operator=(const CHwPortSelector&) = delete;

    // Set by the caller before DetectHardware (for USB the caller also sets
    // the USB back-end's port index); DetectHardware sets it to the LPT
    // number found, or to 5.
    int GetPortCode() const { return m_nPortCode; }
    void SetPortCode(int code) { m_nPortCode = code; }
    BOOL IsSimulation() const { return m_nPortCode == PortSimulation ? TRUE : FALSE; }

    // Looks for a board by the port code. FALSE only when the user, asked
    // (ask TRUE) after nothing answered, would not go on without hardware;
    // TRUE when a board was found or the program runs in simulation.
    BOOL DetectHardware(BOOL ask);

private:
    CHwInterface& m_hw;
    CAnalyzerHardware& m_analyzer;
    CHwLptPort* m_pLpt;
    CHwUsbPort* m_pUsb;
    int m_nPortCode = PortSimulation;
};
