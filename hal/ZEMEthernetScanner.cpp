#include "hal/ZEMEthernetScanner.h"

#include "hal/ZEMIpAddressProvider.h"
#include "hal/ZemIpHlpApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

constexpr DWORD kMagic = 0xA5C3E7F0;
constexpr WORD kVendor = 0x2408;
constexpr WORD kTypeSearch = 1;
constexpr WORD kTypeSetAddress = 3;
constexpr WORD kTypeFree = 0x0002;
constexpr WORD kTypeFreeToo = 0x0102;
constexpr WORD kTypeBusy = 0x0302;
constexpr WORD kTypeAck = 4;
constexpr char kNoAlias[21] = "Not Supported by HW!";

WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

void PutLe16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void PutLe32(BYTE* p, DWORD v)
{
    PutLe16(p, static_cast<WORD>(v));
    PutLe16(p + 2, static_cast<WORD>(v >> 16));
}

int OpenUdp(DWORD address, WORD port, DWORD timeoutMs, int timeoutOption)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, timeoutOption, &tv, sizeof tv) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CZEMEthernetScanner::CZEMEthernetScanner() = default;

CZEMEthernetScanner::~CZEMEthernetScanner()
{
    CloseSockets();
}

WORD CZEMEthernetScanner::Checksum(const BYTE* bytes, int length)
{
    DWORD sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum += Le16(bytes + i);
    if (length % 2)
        sum += bytes[length - 1];
    DWORD s = (sum >> 16) + (sum & 0xFFFF);
    s += s >> 16;
    return static_cast<WORD>(s);
}

DWORD CZEMEthernetScanner::Open()
{
    if (m_searchMode > 254)
        return ZEM_ETH_E_MODE;
    if (m_open)
        return 0;
    m_provider = CZEMIpAddressProvider::GetInstance();
    DWORD result = 0;
    if (!CZEMIpAddressProvider::IsStarted() && m_provider->Start(m_searchMode) != 0)
        result = ZEM_ETH_E_PROVIDER;
    m_adapterIp = CZemIpHlpApi::GetInstance()->GetSelectedAdapterIPDW();
    m_open = 1;
    return result;
}

DWORD CZEMEthernetScanner::Close()
{
    if (!m_open)
        return 0;
    CloseSockets();
    m_socketsOpen = 0;
    m_open = 0;
    if (m_provider)
        m_provider->Stop();
    return 0;
}

void CZEMEthernetScanner::CloseSockets()
{
    if (m_send >= 0)
        ::close(m_send);
    if (m_receive >= 0)
        ::close(m_receive);
    m_send = m_receive = -1;
}

DWORD CZEMEthernetScanner::OpenSockets()
{
    if (m_socketsOpen)
        return 0;
    CloseSockets();
    m_adapterIp = CZemIpHlpApi::GetInstance()->GetSelectedAdapterIPDW();
    m_receive = OpenUdp(INADDR_ANY, kReplyPort, m_timeoutMs, SO_RCVTIMEO);
    m_send = OpenUdp(m_adapterIp, kRequestPort, m_timeoutMs, SO_SNDTIMEO);
    if (m_receive < 0 || m_send < 0) {
        CloseSockets();
        return ZEM_ETH_E_SOCKET;
    }
    m_socketsOpen = 1;
    return 0;
}

bool CZEMEthernetScanner::IsValid(BYTE* packet, int length) const
{
    if (length < kShortReplySize)
        return false;
    if (Le16(packet + 6) == 1) {
        // The long form: 76 bytes, checksum at 74.
        if (length < kReplySize || Checksum(packet, 74) != Le16(packet + 74))
            return false;
    } else {
        if (Checksum(packet, 22) != Le16(packet + 22))
            return false;
        std::memcpy(packet + 22, kNoAlias, 20);
    }
    if (Le16(packet + 2) != kVendor)
        return false;
    return std::memcmp(packet + 12, &m_adapterIp, 4) == 0;
}

template <typename Keep>
DWORD CZEMEthernetScanner::ReceiveValid(Keep keep)
{
    // One wait of the socket time-out in all: datagrams that keep coming
    // (a busy network, or anyone sending to the port) do not stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{m_receive, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0)
            return ZEM_ETH_E_SOCKET;
        if (ready == 0)
            return 0;
        if (!(p.revents & POLLIN))
            return ZEM_ETH_E_SHORT_SEND;
        BYTE packet[kReplySize] = {};
        const ssize_t n = ::recv(m_receive, packet, sizeof packet, 0);
        if (n < 0)
            return ZEM_ETH_E_SOCKET;
        if (n == 0 || !IsValid(packet, static_cast<int>(n)))
            continue;
        if (keep(packet))
            return 0;
    }
}

DWORD CZEMEthernetScanner::SendRequest(const BYTE* request)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kRequestPort);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    const ssize_t n = ::sendto(m_send, request, kRequestSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0)
        return ZEM_ETH_E_SOCKET;
    return n == kRequestSize ? 0 : ZEM_ETH_E_SHORT_SEND;
}

void CZEMEthernetScanner::RemoveDuplicates()
{
    std::vector<Board> kept;
    for (const Board& b : m_boards) {
        bool seen = false;
        for (const Board& k : kept)
            seen = seen || std::memcmp(k.mac, b.mac, 6) == 0;
        if (!seen)
            kept.push_back(b);
    }
    m_boards.swap(kept);
}

DWORD CZEMEthernetScanner::Search()
{
    if (!m_open) {
        RemoveDuplicates();
        return 0;
    }
    m_boards.clear();
    if (OpenSockets() != 0)
        return 0;
    const DWORD purge = CZemIpHlpApi::GetInstance()->PurgeUDPReceiveBuffer(m_receive);
    if (purge != 0)
        return purge;
    BYTE request[kRequestSize] = {};
    PutLe32(request, kMagic);
    PutLe16(request + 4, kTypeSearch);
    PutLe16(request + 6, 1);
    std::memcpy(request + 8, &m_adapterIp, 4);
    std::memcpy(request + 12, &m_adapterIp, 4);
    std::memset(request + 16, 0xFF, 6);
    DWORD result = 0;
    for (int pass = 0; pass < 3; ++pass) {
        m_replies.clear();
        result = SendRequest(request);
        if (result != 0)
            continue;
        result = ReceiveValid([this](const BYTE* packet) {
            const WORD type = Le16(packet + 4);
            if (type == kTypeFree || type == kTypeFreeToo || type == kTypeBusy)
                m_replies.emplace_back(packet, packet + kReplySize);
            return false;
        });
        for (const std::vector<BYTE>& reply : m_replies) {
            Board b;
            std::memcpy(b.mac, &reply[16], 6);
            b.productId = Le16(&reply[0]);
            b.state = Le16(&reply[4]) == kTypeBusy ? 1 : 0;
            std::memcpy(b.alias, &reply[22], 20);
            m_boards.push_back(b);
        }
    }
    RemoveDuplicates();
    return result;
}

WORD CZEMEthernetScanner::GetProductId(int index) const
{
    return index >= 0 && index < GetCount() ? m_boards[static_cast<size_t>(index)].productId : 0xFFFF;
}

int CZEMEthernetScanner::IsBusy(int index) const
{
    return index >= 0 && index < GetCount() ? m_boards[static_cast<size_t>(index)].state : 0;
}

void CZEMEthernetScanner::GetMacAddress(int index, BYTE mac[6]) const
{
    if (index >= 0 && index < GetCount())
        std::memcpy(mac, m_boards[static_cast<size_t>(index)].mac, 6);
}

void CZEMEthernetScanner::GetAliasName(int index, char alias[20]) const
{
    if (index >= 0 && index < GetCount())
        std::memcpy(alias, m_boards[static_cast<size_t>(index)].alias, 20);
}

DWORD CZEMEthernetScanner::SetIpAddress(int index, DWORD ip)
{
    if (!m_open)
        return 0;
    if (index < 0 || index >= GetCount() || OpenSockets() != 0)
        return ZEM_ETH_E_SOCKET;
    const DWORD purge = CZemIpHlpApi::GetInstance()->PurgeUDPReceiveBuffer(m_receive);
    if (purge != 0)
        return purge;
    const Board& board = m_boards[static_cast<size_t>(index)];
    BYTE request[kRequestSize] = {};
    PutLe32(request, kMagic);
    PutLe16(request + 4, kTypeSetAddress);
    PutLe16(request + 6, 0);
    std::memcpy(request + 8, &m_adapterIp, 4);
    std::memcpy(request + 12, &ip, 4);
    std::memcpy(request + 16, board.mac, 6);
    PutLe16(request + 22, Checksum(request, 22));
    for (int attempt = 0; attempt < m_addressAttempts; ++attempt) {
        const DWORD sent = SendRequest(request);
        if (sent != 0)
            return sent;
        bool acknowledged = false;
        const DWORD result = ReceiveValid([&](const BYTE* packet) {
            // Only the board addressed acknowledges.
            acknowledged = Le16(packet + 4) == kTypeAck && std::memcmp(packet + 16, board.mac, 6) == 0;
            return acknowledged;
        });
        if (result == ZEM_ETH_E_SOCKET)
            return result;
        if (acknowledged)
            return 0;
    }
    return ZEM_ETH_E_SHORT_SEND;
}

DWORD CZEMEthernetScanner::SetEthernetSearchMode(BYTE mode)
{
    m_searchMode = mode;
    if (m_provider)
        m_provider->Stop();
    CZEMIpAddressProvider::DestroyInstance();
    m_provider = CZEMIpAddressProvider::GetInstance();
    m_provider->Init();
    return m_provider->Start(mode);
}
