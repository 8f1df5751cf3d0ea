/*
 * Puts one board interface in front of the USB, Ethernet, parallel-port and remote transports.
 * Initialize picks and opens the transport, after which calls are forwarded to it through Port(),
 * and ShutDown releases it. Transfers first need a port that is attached or being monitored, and
 * their failures are logged; the plain queries and setters need only a transport and otherwise
 * return a neutral value or do nothing. The log exists from construction on, so even an Initialize
 * that fails can write to it.
 */
#include "hal/Vantrel.h"

#include "hal/ZEMDeviceChangeWnd.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMEppDevice.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMRemoteDevice.h"
#include "hal/ZEMTcpDevice.h"
#include "hal/ZEMUsbDevice.h"

#include <algorithm>
#include <cstring>

CVantrel::CVantrel() : m_log(std::make_unique<CZEMLog>()) {}

CVantrel::~CVantrel()
{
    // The owner shuts down first; when it did not, the board is released here
    // rather than left held by a transport nobody can reach.
    if (m_initialized)
        ShutDown();
}

CZEMPortControl* CVantrel::Port()
{
    // Device changes still waiting are delivered before the transport is handed out, so a call
    // made through it comes after them. The window exists only for a USB transport opened with
    // notification.
    if (m_deviceChangeWnd)
        m_deviceChangeWnd->DeliverPending();
    return m_transport.get();
}

DWORD CVantrel::Initialize(BYTE portType, int notifyWindow, CString serverName, LONG serverPort,
                           int remotePortType, CString securityCode)
{
    m_log->AddText("HAL::Initialize", CZEMLog::kLine);
    // A second call succeeds without looking at its arguments; changing the port type takes a
    // ShutDown first.
    if (m_initialized)
        return 0;
    m_portType = portType;
    std::unique_ptr<CZEMPortControl> transport;
    // Keeps the concrete type for the device-change window, which takes a USB device; it stays
    // null for the other transports.
    CZEMUsbDevice* usb = nullptr;
    switch (portType) {
    case ZEM_PORT_USB:
        transport = std::make_unique<CZEMUsbDevice>();
        usb = static_cast<CZEMUsbDevice*>(transport.get());
        break;
    case ZEM_PORT_ETHERNET:
        transport = std::make_unique<CZEMTcpDevice>();
        break;
    case ZEM_PORT_EPP:
        transport = std::make_unique<CZEMEppDevice>();
        break;
    case ZEM_PORT_REMOTE:
        transport = std::make_unique<CZEMRemoteDevice>();
        break;
    default:
        return ZEM_HAL_E_NO_TRANSPORT;
    }
    void* notifyTarget = nullptr;
    // notifyWindow serves only as a yes or no here: the target passed on is the one of the window
    // created below, or null without it.
    if (usb && notifyWindow) {
        m_deviceChangeWnd = std::make_unique<CZEMDeviceChangeWnd>(nullptr);
        m_deviceChangeWnd->Create(usb);
        notifyTarget = m_deviceChangeWnd->GetNotifyTarget();
    }
    transport->SetPortType(portType);
    const DWORD result = transport->Initialize(notifyTarget, serverName, serverPort, remotePortType, securityCode);
    if (result != 0) {
        // The window was given a bare pointer to the USB device, so it goes before the local
        // transport is destroyed on return.
        m_deviceChangeWnd.reset();
        return result;
    }
    // The members are set only after the transport has opened, so a failed Initialize leaves the
    // object uninitialized and it can be tried again.
    m_transport = std::move(transport);
    m_initialized = 1;
    m_eeprom = std::make_unique<CZEMEEPROM>(this);
    return 0;
}

DWORD CVantrel::ShutDown()
{
    m_log->AddText("HAL::ShutDown", CZEMLog::kLine);
    if (!m_initialized)
        return 0;
    // The EEPROM object works through this object, so it is dropped while the transport is still
    // open.
    m_eeprom.reset();
    const DWORD result = m_transport->ShutDown();
    // On failure the transport and the initialized flag stay, so ShutDown can be called again.
    if (result != 0)
        return result;
    m_initialized = 0;
    // The window goes before the transport, because it was created with a pointer to it.
    m_deviceChangeWnd.reset();
    m_transport.reset();
    return 0;
}

DWORD CVantrel::CheckPort()
{
    if (!m_initialized)
        return ZEM_HAL_E_NOT_INITIALIZED;
    CZEMPortControl* port = Port();
    // Monitoring counts as usable too, so transfers pass this check on a port that is monitored
    // but not attached.
    if (!port->IsAttached() && !port->IsBeingMonitored())
        return ZEM_HAL_E_NOT_ATTACHED;
    return 0;
}

DWORD CVantrel::AttachPort()
{
    if (!m_initialized)
        return ZEM_HAL_E_NOT_INITIALIZED;
    CZEMPortControl* port = Port();
    // Attaching an attached port succeeds without a log line or a call to the transport;
    // DetachPort treats a detached port the same way.
    if (port->IsAttached())
        return 0;
    m_log->AddText("HAL::AttachPort", CZEMLog::kLine);
    return port->AttachPort();
}

DWORD CVantrel::DetachPort()
{
    if (!m_initialized)
        return ZEM_HAL_E_NOT_INITIALIZED;
    CZEMPortControl* port = Port();
    if (!port->IsAttached())
        return 0;
    m_log->AddText("HAL::DetachPort", CZEMLog::kLine);
    return port->DetachPort();
}

DWORD CVantrel::MonitorPort()
{
    return m_initialized ? Port()->MonitorPort() : ZEM_HAL_E_NOT_INITIALIZED;
}

DWORD CVantrel::Reset()
{
    return m_initialized ? Port()->Reset() : ZEM_HAL_E_NOT_INITIALIZED;
}

int CVantrel::IsAttached()
{
    return m_initialized ? Port()->IsAttached() : 0;
}

int CVantrel::IsBeingMonitored()
{
    return m_initialized ? Port()->IsBeingMonitored() : 0;
}

int CVantrel::IsZEMDevice()
{
    return m_initialized ? Port()->IsZEMDevice() : 0;
}

// Runs one transfer behind the port check and logs a failure of either under the given text.
// socketCodes names the results for which the Ethernet transport's last socket error is worth
// adding; the result itself is returned unchanged.
template <typename Operation>
DWORD CVantrel::Logged(const char* text, Operation operation, std::initializer_list<DWORD> socketCodes)
{
    DWORD result = CheckPort();
    if (result == 0)
        result = operation(*Port());
    // Successful transfers leave no log line.
    if (result == 0)
        return 0;
    // The Ethernet transport's socket failures carry the system's error number.
    auto* tcp = dynamic_cast<CZEMTcpDevice*>(m_transport.get());
    // Before Initialize m_transport is null, the cast gives null as well, and the plain line is
    // written. With an Ethernet transport, a Read that fails with ZEM_TCP_E_RECV on socket error
    // 104 logs "HAL::Read (Socket Error=0X68)".
    if (tcp && std::find(socketCodes.begin(), socketCodes.end(), result) != socketCodes.end()) {
        CString line;
        line.Format("%s (Socket Error=%#0X)", text, static_cast<unsigned>(tcp->GetLastSocketError()));
        m_log->AddErrorCode(line, result);
    } else {
        m_log->AddErrorCode(text, result);
    }
    return result;
}

DWORD CVantrel::Read(BYTE* buffer, DWORD length, DWORD* done)
{
    return Logged(
        "HAL::Read", [&](CZEMPortControl& port) { return port.Read(buffer, length, done); },
        {ZEM_TCP_E_LINK_LOST, ZEM_TCP_E_RECV});
}

DWORD CVantrel::Write(BYTE* buffer, DWORD length, DWORD* done)
{
    return Logged(
        "HAL::Write", [&](CZEMPortControl& port) { return port.Write(buffer, length, done); }, {ZEM_TCP_E_SEND});
}

DWORD CVantrel::ForceAck()
{
    return Logged("HAL::ForceAck", [](CZEMPortControl& port) { return port.ForceAck(); });
}

DWORD CVantrel::IsLocked()
{
    const DWORD result = CheckPort();
    return result ? result : Port()->IsLocked();
}

DWORD CVantrel::Lock(UINT timeoutMs)
{
    // Locking needs a usable port, while UnLock asks only for an initialized object, so a lock can
    // still be given back after the port has detached.
    const DWORD result = CheckPort();
    return result ? result : Port()->Lock(timeoutMs);
}

DWORD CVantrel::UnLock()
{
    return m_initialized ? Port()->UnLock() : ZEM_HAL_E_NOT_INITIALIZED;
}

DWORD CVantrel::SetLockTimeout(UINT ms)
{
    return m_initialized ? Port()->SetLockTimeout(ms) : ZEM_HAL_E_NOT_INITIALIZED;
}

DWORD CVantrel::SetDedicatedAccess(int dedicated)
{
    return m_initialized ? Port()->SetDedicatedAccess(dedicated) : ZEM_HAL_E_NOT_INITIALIZED;
}

PortId CVantrel::GetPortIdentity()
{
    // From here on the guard is the transport pointer, which is set by a successful Initialize and
    // cleared by a successful ShutDown.
    return m_transport ? Port()->GetPortIdentity() : MakePortId(0);
}

void CVantrel::SetPortIdentity(PortId id)
{
    if (m_transport)
        Port()->SetPortIdentity(id);
}

void CVantrel::SetDeviceFileName(const char* name)
{
    if (m_transport)
        Port()->SetDeviceFileName(name);
}

void CVantrel::GetDeviceFileName(char* name)
{
    if (m_transport)
        Port()->GetDeviceFileName(name);
    else if (name)
        name[0] = '\0';
}

int CVantrel::GetMacAddress(BYTE mac[6])
{
    return m_transport ? Port()->GetMacAddress(mac) : 0;
}

int CVantrel::GetMacAddress(CString& text)
{
    BYTE mac[6] = {};
    const int result = GetMacAddress(mac);
    // The text is twelve upper-case hex digits without separators, such as "001A2B3C4D5E"; on
    // failure the caller's text keeps its old value.
    if (result)
        text.Format("%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return result;
}

int CVantrel::SetMacAddress(const BYTE mac[6])
{
    return m_transport ? Port()->SetMacAddress(mac) : 0;
}

void CVantrel::GetOfflineMacAddress(BYTE mac[6])
{
    if (m_transport)
        Port()->GetOfflineMacAddress(mac);
    else
        std::memset(mac, 0, 6);
}

void CVantrel::SetOfflineMacAddress(const BYTE mac[6])
{
    if (m_transport)
        Port()->SetOfflineMacAddress(mac);
}

WORD CVantrel::GetProductId()
{
    return m_transport ? Port()->GetProductId() : 0;
}

void CVantrel::SetProductId(WORD id)
{
    if (m_transport)
        Port()->SetProductId(id);
}

WORD CVantrel::GetProductVersionNo()
{
    return m_transport ? Port()->GetProductVersionNo() : 0;
}

int CVantrel::UpdateProductId(WORD productId, int programBoard)
{
    return m_transport ? Port()->UpdateProductId(productId, programBoard) : 0;
}

BYTE CVantrel::GetBoardId()
{
    return m_transport ? Port()->GetBoardId() : 0;
}

int CVantrel::GetSEEPROM(BYTE* buffer, int length)
{
    return m_transport ? Port()->GetSEEPROM(buffer, length) : 0;
}

int CVantrel::SetSEEPROM(const BYTE* buffer, int length)
{
    return m_transport ? Port()->SetSEEPROM(buffer, length) : 0;
}

// Defines a forwarder for a transport method that takes no arguments and returns a DWORD; without
// a transport the result is 0.
#define OST_FORWARD_SIZE(name)                                                                               \
    DWORD CVantrel::name() { return m_transport ? Port()->name() : 0; }
OST_FORWARD_SIZE(GetSendPacketSize)
OST_FORWARD_SIZE(GetRecvPacketSize)
OST_FORWARD_SIZE(GetSendPacketBufferSize)
OST_FORWARD_SIZE(GetSendPacketDataSize)
OST_FORWARD_SIZE(GetSendBufferSize)
OST_FORWARD_SIZE(GetSendDataSize)
OST_FORWARD_SIZE(GetRecvPacketBufferSize)
OST_FORWARD_SIZE(GetRecvPacketDataSize)
OST_FORWARD_SIZE(GetRecvBufferSize)
OST_FORWARD_SIZE(GetRecvDataSize)
OST_FORWARD_SIZE(ResetDCM)
#undef OST_FORWARD_SIZE

void CVantrel::AdjustBufferSize(int speedUp)
{
    if (m_transport)
        Port()->AdjustBufferSize(speedUp);
}

int CVantrel::IsSpeedupEthernetEnable()
{
    return m_transport ? Port()->IsSpeedupEthernetEnable() : 0;
}

DWORD CVantrel::SetSendTimeOut(int ms)
{
    return m_transport ? Port()->SetSendTimeOut(ms) : 0;
}

DWORD CVantrel::SetRecvTimeOut(int ms)
{
    return m_transport ? Port()->SetRecvTimeOut(ms) : 0;
}

int CVantrel::InterfaceIsUSB2()
{
    // Port() may be null here, and dynamic_cast turns null into null, so one test covers both a
    // missing transport and one that is not USB.
    auto* usb = dynamic_cast<CZEMUsbDevice*>(Port());
    return usb ? usb->InterfaceIsUSB2() : 0;
}

int CVantrel::InterfaceIsFX2Chip()
{
    auto* usb = dynamic_cast<CZEMUsbDevice*>(Port());
    return usb ? usb->InterfaceIsFX2Chip() : 0;
}

DWORD CVantrel::GetSpartanVerFX2Chip(DWORD* version)
{
    auto* usb = dynamic_cast<CZEMUsbDevice*>(Port());
    // Without a USB transport the result is an error code and *version is not written.
    return usb ? usb->GetSpartanVerFX2Chip(version) : ZEM_USB_E_FPGA_VERSION;
}

int CVantrel::LoadUSBFirmware(char* file)
{
    // The transport reports its progress through m_progress; whatever nonzero result it gives
    // becomes 1.
    return m_transport && Port()->LoadUSBFirmware(file, m_progress) ? 1 : 0;
}

int CVantrel::LoadSpartan(char* file)
{
    return m_transport && Port()->LoadSpartan(file, m_progress) ? 1 : 0;
}

DWORD CVantrel::CheckBinFile(char* a, char* b, DWORD c, int d, BYTE* e, int* f)
{
    return m_transport ? Port()->CheckBinFile(a, b, c, d, e, f) : 0;
}

DWORD CVantrel::LoadFpga(char* file, char* b, int offset, DWORD end, int index)
{
    return m_transport ? Port()->LoadFpga(file, b, offset, end, index) : 0;
}

DWORD CVantrel::SetLogParameters(int enable, char* boardId, char* logFolder, int maxLines)
{
    // The transport receives a bare pointer to the log, which this object goes on owning.
    return m_transport ? Port()->SetLogParameters(m_log.get(), enable, boardId, logFolder, maxLines) : 0;
}
