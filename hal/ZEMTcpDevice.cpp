#include "hal/ZEMTcpDevice.h"

#include "hal/ZemIpHlpApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

IMPLEMENT_DYNAMIC(CZEMTcpDevice, CZEMPortControl)

namespace {

std::atomic<WORD> g_defaultBoardPort{CZEMTcpDevice::kDefaultBoardPort};

constexpr int kReceiveBuffer = 0x200000;
constexpr int kEmptyReadsLost = 20;
constexpr DWORD kEmptyReadPauseMs = 100;

timeval ToTimeval(DWORD ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return tv;
}

} // namespace

void CZEMTcpDevice::SetDefaultBoardPort(WORD port)
{
    g_defaultBoardPort = port;
}

WORD CZEMTcpDevice::GetDefaultBoardPort()
{
    return g_defaultBoardPort;
}

CZEMTcpDevice::CZEMTcpDevice() : m_boardPort(g_defaultBoardPort)
{
    AdjustBufferSize(0);
}

CZEMTcpDevice::~CZEMTcpDevice()
{
    CloseSocket();
}

void CZEMTcpDevice::CloseSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void CZEMTcpDevice::AdjustBufferSize(int speedUp)
{
    m_sendPacketSize = m_sendPacketBufferSize = m_sendBufferSize = 1408;
    m_sendPacketDataSize = m_sendDataSize = 1406;
    if (speedUp) {
        m_recvPacketSize = m_recvPacketBufferSize = 1402;
        m_recvPacketDataSize = 1400;
        m_recvBufferSize = 21030;
        m_recvDataSize = 21000;
    } else {
        m_recvPacketSize = m_recvPacketBufferSize = 994;
        m_recvPacketDataSize = 992;
        m_recvBufferSize = 994;
        m_recvDataSize = 992;
    }
}

DWORD CZEMTcpDevice::Initialize(void*, CString, LONG, int, CString)
{
    CZemIpHlpApi* helper = CZemIpHlpApi::GetInstance();
    if (!helper->IsInitialized() && helper->Initialize() != 0) {
        ShutDown();
        return ZEM_TCP_E_IP_HELPER;
    }
    helper->UpdateInformation();
    m_opened = 1;
    return 0;
}

DWORD CZEMTcpDevice::ShutDown()
{
    m_opened = 0;
    return 0;
}

DWORD CZEMTcpDevice::SetSocketOptions()
{
    DWORD result = 0;
    const int on = 1;
    const int pmtu = IP_PMTUDISC_DO;
    const int none = 0;
    const int receive = kReceiveBuffer;
    if (::setsockopt(m_socket, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu) != 0)
        result = ZEM_TCP_E_OPTION;
    if (::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        result = ZEM_TCP_E_OPTION;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &none, sizeof none) != 0)
        result = ZEM_TCP_E_OPTION;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive) != 0)
        result = ZEM_TCP_E_OPTION;
    if (m_sendTimeOut != 0xFFFFFFFF)
        SetSendTimeOut(static_cast<int>(m_sendTimeOut));
    if (m_recvTimeOut != 0xFFFFFFFF)
        SetRecvTimeOut(static_cast<int>(m_recvTimeOut));
    return result;
}

DWORD CZEMTcpDevice::AttachPort()
{
    // A socket left by an earlier attach (a failed connect) goes first.
    CloseSocket();
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_socket < 0) {
        m_lastError = errno;
        return ZEM_TCP_E_NO_SOCKET;
    }
    SetSocketOptions();
    m_boardAddress = m_portIdentity.ipAddress;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = CZemIpHlpApi::GetInstance()->GetSelectedAdapterIPDW();
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in board{};
    board.sin_family = AF_INET;
    board.sin_port = htons(m_boardPort);
    board.sin_addr.s_addr = m_boardAddress;
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&board), sizeof board) != 0) {
        // The failed socket is closed at once: nothing is left holding it.
        m_lastError = errno;
        CloseSocket();
        return ZEM_TCP_E_CONNECT;
    }
    m_ownBoard = 1;
    m_attached = 1;
    return 0;
}

DWORD CZEMTcpDevice::DetachPort()
{
    DWORD result = 0;
    if (m_socket >= 0 && ::close(m_socket) != 0) {
        m_lastError = errno;
        result = ZEM_TCP_E_CLOSE;
    }
    m_socket = -1;
    m_attached = 0;
    m_identityValid = 0;
    return result;
}

DWORD CZEMTcpDevice::Read(BYTE* buffer, DWORD length, DWORD* done)
{
    DWORD got = 0;
    if (done)
        *done = 0;
    if (length == 0)
        return 0;
    if (m_socket < 0)
        return ZEM_TCP_E_RECV;
    int empty = 0;
    while (got < length) {
        const ssize_t n = ::recv(m_socket, buffer + got, length - got, m_recvFlags);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            if (done)
                *done = got;
            return ZEM_TCP_E_RECV;
        }
        if (n == 0) {
            if (++empty >= kEmptyReadsLost) {
                m_attached = 0;
                if (done)
                    *done = got;
                return ZEM_TCP_E_LINK_LOST;
            }
            vantrel::Pause(kEmptyReadPauseMs);
            continue;
        }
        got += static_cast<DWORD>(n);
        empty = 0;
    }
    if (done)
        *done = got;
    return 0;
}

DWORD CZEMTcpDevice::Write(BYTE* buffer, DWORD length, DWORD* done)
{
    if (m_socket < 0) {
        if (done)
            *done = 0;
        return ZEM_TCP_E_SEND;
    }
    ssize_t n;
    do
        n = ::send(m_socket, buffer, length, m_sendFlags | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_lastError = errno;
        if (done)
            *done = 0;
        return ZEM_TCP_E_SEND;
    }
    if (done)
        *done = static_cast<DWORD>(n);
    return 0;
}

DWORD CZEMTcpDevice::ForceAck()
{
    BYTE ack[2] = {0, 0};
    DWORD done = 0;
    return Write(ack, 2, &done);
}

DWORD CZEMTcpDevice::SetSendTimeOut(int ms)
{
    if (m_socket < 0)
        return ZEM_TCP_E_NO_SOCKET;
    const timeval tv = ToTimeval(static_cast<DWORD>(ms));
    if (::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        return ZEM_TCP_E_SEND_TIMEOUT;
    m_sendTimeOut = static_cast<DWORD>(ms);
    return 0;
}

DWORD CZEMTcpDevice::SetRecvTimeOut(int ms)
{
    if (m_socket < 0)
        return ZEM_TCP_E_NO_SOCKET;
    const timeval tv = ToTimeval(static_cast<DWORD>(ms));
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return ZEM_TCP_E_RECV_TIMEOUT;
    m_recvTimeOut = static_cast<DWORD>(ms);
    return 0;
}
