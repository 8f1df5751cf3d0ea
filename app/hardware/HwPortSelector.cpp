#include "app/hardware/HwPortSelector.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwLptPort.h"
#include "app/hardware/HwUsbPort.h"
#include "platform/MessageBox.h"

CHwPortSelector::CHwPortSelector(CHwInterface& hw, CAnalyzerHardware& analyzer, CHwLptPort* lpt, CHwUsbPort* usb,
                                 CHwHalPort* hal)
    : m_hw(hw), m_analyzer(analyzer), m_pLpt(lpt), m_pUsb(usb)
{
    m_hw.BindPorts(usb, lpt, hal);
}

CHwPortSelector::~CHwPortSelector() = default;

BOOL CHwPortSelector::DetectHardware(BOOL ask)
{
    m_analyzer.SetSimulationMode(IsSimulation());
    if (IsSimulation())
        return TRUE;

    BYTE id = 0;
    auto tryUsb = [this] {
        if (!m_pUsb || m_pUsb->AttachFirstBoard() == 0)
            return false;
        m_hw.SetKind(CHwInterface::KindUsb);
        return true;
    };
    auto tryLpt = [this, &id](int port) {
        const int found = m_pLpt ? m_pLpt->DetectBoard(id, port) : 0;
        return found;
    };
    if (m_nPortCode == PortSearch) {
        if (tryUsb())
            return TRUE;
        m_nPortCode = tryLpt(0);
        if (m_nPortCode != 0) {
            m_hw.SetKind(CHwInterface::KindLpt);
            return TRUE;
        }
    } else if (m_nPortCode == PortUsb) {
        if (tryUsb())
            return TRUE;
        // No USB board: the parallel-port search with port 4, which the
        // port library refuses.
        tryLpt(m_nPortCode);
    } else if (m_nPortCode >= PortLpt1 && m_nPortCode <= PortLpt3) {
        if (tryLpt(m_nPortCode) != 0) {
            m_hw.SetKind(CHwInterface::KindLpt);
            return TRUE;
        }
    }

    if (ask && AfxMessageBox(kNoHardwareText, MB_OKCANCEL) == IDCANCEL)
        return FALSE;
    m_analyzer.SetSimulationMode(TRUE);
    m_nPortCode = PortSimulation;
    return TRUE;
}
