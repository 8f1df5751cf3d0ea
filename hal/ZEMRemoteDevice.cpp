#include "hal/ZEMRemoteDevice.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CZEMRemoteDevice, CZEMPortControl)

namespace {

struct Sizes
{
    DWORD packet, packetData, sendBuffer, sendData, recvPacket, recvPacketData, recvBuffer, recvData;
};

constexpr Sizes kFullSpeed = {64, 62, 1048576, 1015808, 64, 62, 1048576, 1015808};
constexpr Sizes kEthernet = {1408, 1406, 140800, 140600, 994, 992, 99400, 99200};
constexpr Sizes kEthernetFast = {1408, 1406, 140800, 140600, 1402, 1400, 2103000, 2100000};
constexpr Sizes kHighSpeed = {512, 510, 8388608, 8355840, 512, 510, 8388608, 8355840};
constexpr Sizes kNone = {};

} // namespace

CZEMRemoteDevice::CZEMRemoteDevice() = default;

CZEMRemoteDevice::~CZEMRemoteDevice() = default;

void CZEMRemoteDevice::SetSizes(int speedUp)
{
    const Sizes* s = &kNone;
    switch (m_transportNumber) {
    case 34: s = &kFullSpeed; break;
    case 36: s = speedUp ? &kEthernetFast : &kEthernet; break;
    case 47: s = &kHighSpeed; break;
    default: break;
    }
    m_sendPacketSize = m_sendPacketBufferSize = s->packet;
    m_sendPacketDataSize = s->packetData;
    m_sendBufferSize = s->sendBuffer;
    m_sendDataSize = s->sendData;
    m_recvPacketSize = m_recvPacketBufferSize = s->recvPacket;
    m_recvPacketDataSize = s->recvPacketData;
    m_recvBufferSize = s->recvBuffer;
    m_recvDataSize = s->recvData;
}

DWORD CZEMRemoteDevice::Forward(BYTE call, const std::vector<BYTE>& args, std::vector<BYTE>* data,
                                DWORD serverWaitMs)
{
    if (!m_link)
        return ZEM_REMOTE_E_NO_OBJECT;
    DWORD result = 0;
    if (!m_link->Call(call, args, result, data, serverWaitMs)) {
        // The server is gone: every later call answers as without a server.
        m_link.reset();
        m_attached = 0;
        m_monitored = 0;
        return ZEM_REMOTE_E_NO_OBJECT;
    }
    return result;
}

DWORD CZEMRemoteDevice::Initialize(void*, CString server, LONG port, int remotePortType, CString securityCode)
{
    auto link = std::make_unique<CZEMRemoteLink>();
    switch (link->Connect(server, port, securityCode)) {
    case CZEMRemoteLink::Result::Connected:
        break;
    case CZEMRemoteLink::Result::Refused:
        return ZEM_REMOTE_E_REFUSED;
    default:
        return ZEM_REMOTE_E_NO_OBJECT;
    }
    m_link = std::move(link);
    m_transportNumber = static_cast<DWORD>(remotePortType);
    SetSizes(0);
    const DWORD result = Forward(remote::kInitialize, {});
    m_opened = result == 0 ? 1 : 0;
    return result;
}

DWORD CZEMRemoteDevice::ShutDown()
{
    if (!m_link)
        return ZEM_REMOTE_E_NO_OBJECT;
    const DWORD result = Forward(remote::kShutDown, {});
    m_link.reset();
    m_opened = 0;
    return result;
}

DWORD CZEMRemoteDevice::Reset()
{
    return Forward(remote::kReset, {});
}

DWORD CZEMRemoteDevice::AttachPort()
{
    if (!m_link)
        return ZEM_REMOTE_E_NO_OBJECT;
    std::vector<BYTE> args;
    remote::PutU32(args, m_portIdentity.portNumber);
    const DWORD result = Forward(remote::kAttachPort, args);
    // A refused attach leaves the port detached, so that it can be tried again.
    m_attached = result == 0 ? 1 : 0;
    if (result == 0)
        m_ownBoard = 1;
    return result;
}

DWORD CZEMRemoteDevice::MonitorPort()
{
    if (!m_link)
        return ZEM_REMOTE_E_NO_OBJECT;
    std::vector<BYTE> args;
    remote::PutU32(args, m_portIdentity.portNumber);
    const DWORD result = Forward(remote::kMonitorPort, args);
    m_monitored = result == 0 ? 1 : 0;
    return result;
}

DWORD CZEMRemoteDevice::DetachPort()
{
    const DWORD result = Forward(remote::kDetachPort, {});
    m_attached = 0;
    m_monitored = 0;
    m_identityValid = 0;
    return result;
}

DWORD CZEMRemoteDevice::Read(BYTE* buffer, DWORD length, DWORD* done)
{
    if (done)
        *done = 0;
    std::vector<BYTE> args;
    remote::PutU32(args, length);
    std::vector<BYTE> data;
    const DWORD result = Forward(remote::kRead, args, &data);
    const DWORD n = static_cast<DWORD>(std::min<size_t>(data.size(), length));
    if (n && buffer)
        std::memcpy(buffer, data.data(), n);
    if (done)
        *done = n;
    return result;
}

DWORD CZEMRemoteDevice::Write(BYTE* buffer, DWORD length, DWORD* done)
{
    if (done)
        *done = 0;
    if (length > remote::kMaxBody - 16)
        return ZEM_REMOTE_E_NO_OBJECT;
    std::vector<BYTE> args(buffer, buffer + length);
    std::vector<BYTE> data;
    const DWORD result = Forward(remote::kWrite, args, &data);
    DWORD written = 0;
    remote::Reader reader(data);
    if (reader.U32(written) && done)
        *done = std::min(written, length);
    return result;
}

DWORD CZEMRemoteDevice::ForceAck()
{
    return Forward(remote::kForceAck, {});
}

void CZEMRemoteDevice::GetIdentityRequest(BYTE request[2])
{
    request[0] = 0x01;
    request[1] = m_transportNumber == 34 ? 0x01 : 0x02;
}

void CZEMRemoteDevice::AdjustBufferSize(int speedUp)
{
    if (m_transportNumber == 36)
        SetSizes(speedUp);
}

DWORD CZEMRemoteDevice::Lock(UINT timeoutMs)
{
    std::vector<BYTE> args;
    remote::PutU32(args, timeoutMs);
    remote::PutU32(args, static_cast<DWORD>(m_monitored));
    return Forward(remote::kLock, args, nullptr, timeoutMs);
}

DWORD CZEMRemoteDevice::UnLock()
{
    return Forward(remote::kUnLock, {});
}

DWORD CZEMRemoteDevice::IsLocked()
{
    return Forward(remote::kIsLocked, {});
}

DWORD CZEMRemoteDevice::SetLockTimeout(UINT ms)
{
    std::vector<BYTE> args;
    remote::PutU32(args, m_portIdentity.portNumber);
    remote::PutU32(args, ms);
    return Forward(remote::kSetLockTimeout, args);
}

DWORD CZEMRemoteDevice::SetDedicatedAccess(int dedicated)
{
    std::vector<BYTE> args;
    remote::PutU32(args, static_cast<DWORD>(dedicated));
    return Forward(remote::kSetDedicatedAccess, args);
}

DWORD CZEMRemoteDevice::SetLogParameters(CZEMLog* log, int enable, char* boardId, char* folder, int maxLines)
{
    CZEMPortControl::SetLogParameters(log, enable, boardId, folder, maxLines);
    std::vector<BYTE> args;
    remote::PutU32(args, static_cast<DWORD>(enable));
    remote::PutText(args, boardId);
    // The local log folder means nothing at the server.
    remote::PutText(args, "");
    remote::PutU32(args, static_cast<DWORD>(maxLines));
    return Forward(remote::kSetLogParameters, args);
}

DWORD CZEMRemoteDevice::CheckBinFile(char*, char*, DWORD, int, BYTE*, int* last)
{
    if (last)
        *last = 0;
    return 0;
}
