#include "hal/ZEMIpAddressProvider.h"

#include "hal/HalTypes.h"
#include "hal/ZemIpHlpApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<CZEMIpAddressProvider> g_provider;
std::atomic<bool> g_started{false};
std::mutex g_tableMutex;
CString g_tableFolder;

constexpr WORD kServerPort = 67;
constexpr WORD kClientPort = 68;
constexpr BYTE kDiscover = 1;
constexpr BYTE kOffer = 2;
constexpr BYTE kRequest = 3;
constexpr BYTE kDecline = 4;
constexpr BYTE kAck = 5;
constexpr BYTE kNak = 6;
constexpr BYTE kRelease = 7;
constexpr int kOptionsAt = 240;
constexpr int kAttempts = 5;
constexpr char kClientWord[] = "MORVENAL";

std::string MacText(const BYTE* mac)
{
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

DWORD Be32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

void PutBe32(BYTE* p, DWORD v)
{
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

// When a lease of `seconds` is renewed: at seven eighths of its time, at
// least a second after it was given (a short lease never makes the renewal
// spin).
std::chrono::seconds RenewalDelay(DWORD seconds)
{
    return std::chrono::seconds(std::max<std::uint64_t>(1, std::uint64_t(seconds) * 7 / 8));
}

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// An IPv4 UDP socket bound to address:port with broadcasts allowed.
int OpenUdp(DWORD address, WORD port, int& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// --- the table -------------------------------------------------------------------

DWORD CZEMIpTableStrategy::Init(CZemIpHlpApi*)
{
    // The file is read when an address is first asked for: the folder may
    // be set after the mode.
    m_initialized = true;
    return 0;
}

void CZEMIpTableStrategy::Load()
{
    m_macs.clear();
    m_addresses.clear();
    const std::string folder = m_folder ? m_folder() : std::string();
    if (folder.empty())
        return;  // no folder yet: no table, and read again next time
    m_loaded = true;
    std::ifstream file(folder + "/IpTable.cfg");
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > 79)
            line.resize(79);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find('-');
        if (first == std::string::npos)
            continue;
        const size_t second = line.find('-', first + 1);
        if (second == first + 1)
            continue;
        m_macs.push_back(line.substr(0, first));
        m_addresses.push_back(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    }
}

DWORD CZEMIpTableStrategy::Stop()
{
    m_macs.clear();
    m_addresses.clear();
    m_initialized = false;
    m_loaded = false;
    return 0;
}

DWORD CZEMIpTableStrategy::GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer)
{
    *ip = 0xFFFFFFFF;
    *leased = 0;
    *leaseServer = 0;
    if (!m_initialized)
        return ZEM_IPA_E_NOT_INITIALIZED;
    if (!m_loaded)
        Load();
    const std::string text = MacText(mac);
    for (size_t i = 0; i < m_macs.size(); ++i) {
        if (m_macs[i] != text)
            continue;
        in_addr a{};
        // A line whose address cannot be read names no address.
        if (::inet_pton(AF_INET, m_addresses[i].c_str(), &a) == 1)
            *ip = a.s_addr;
        break;
    }
    return 0;
}

// --- the picker -------------------------------------------------------------------

DWORD CZEMFreeIpPicker::Init(CZemIpHlpApi* helper)
{
    m_helper = helper;
    m_initialized = helper != nullptr;
    return m_initialized ? 0 : ZEM_IPA_E_NOT_INITIALIZED;
}

bool CZEMFreeIpPicker::Accept(DWORD hostOrder, const BYTE* mac)
{
    const DWORD ip = htonl(hostOrder);
    if (std::find(m_unusable.begin(), m_unusable.end(), ip) != m_unusable.end())
        return false;
    CDWordArray own;
    m_helper->GetSelectedAdapterIPs(own);
    bool ours = false;
    for (INT_PTR i = 0; i < own.GetSize(); ++i)
        ours = ours || own[i] == ip;
    // The computer's own addresses never answer a probe from themselves:
    // they are left out by name.
    const bool usable = !ours && m_helper->IsIpValid(ip) && ip != 0 && ip != htonl(INADDR_LOOPBACK) &&
                        ip != 0xFFFFFFFF && m_helper->HasIpConflict(ip, mac) <= 0;
    if (!usable)
        m_unusable.push_back(ip);
    return usable;
}

DWORD CZEMFreeIpPicker::GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer)
{
    *leased = 0;
    *leaseServer = 0;
    if (!m_initialized)
        return ZEM_IPA_E_NOT_INITIALIZED;
    const DWORD a = ntohl(m_helper->GetSelectedAdapterIPDW());
    const DWORD m = ntohl(m_helper->GetSelectedAdapterSubnetMaskDW());
    const DWORD n = a & m;
    const DWORD b = n | ~m;
    // Random addresses of the subnet first.
    std::uniform_int_distribution<DWORD> draw(n, b);
    for (int i = 0; i < 60; ++i) {
        const DWORD candidate = draw(m_random);
        if (Accept(candidate, mac)) {
            *ip = htonl(candidate);
            return 0;
        }
    }
    // Then upward from the computer's own address.
    for (DWORD candidate = a + 1; candidate < b; ++candidate)
        if (Accept(candidate, mac)) {
            *ip = htonl(candidate);
            return 0;
        }
    // Then from the bottom of the subnet.
    for (DWORD host = 0; host < ~m; ++host)
        if (Accept(n | host, mac)) {
            *ip = htonl(n | host);
            return 0;
        }
    return ZEM_IPA_E_NO_FREE_ADDRESS;
}

// --- the DHCP client --------------------------------------------------------------

DWORD SZemDhcpLease::LeaseSeconds() const
{
    return Be32(leaseTime);
}

DWORD SZemDhcpLease::ServerId() const
{
    DWORD v;
    std::memcpy(&v, serverId, 4);
    return v;
}

CZEMDhcpClient::CZEMDhcpClient() = default;

CZEMDhcpClient::~CZEMDhcpClient()
{
    Stop();
    if (m_rx >= 0)
        ::close(m_rx);
    if (m_tx >= 0)
        ::close(m_tx);
}

DWORD CZEMDhcpClient::Init(CZemIpHlpApi* helper)
{
    m_helper = helper;
    if (m_initialized)
        return 0;
    int error = 0;
    m_rx = OpenUdp(INADDR_ANY, kClientPort, error);
    if (m_rx >= 0)
        m_tx = OpenUdp(helper->GetSelectedAdapterIPDW(), kServerPort, error);
    if (m_rx < 0 || m_tx < 0) {
        if (m_rx >= 0)
            ::close(m_rx);
        m_rx = -1;
        if (error == EACCES || error == EPERM) {
            char program[4096] = {};
            if (::readlink("/proc/self/exe", program, sizeof program - 1) <= 0)
                std::strcpy(program, "the program");
            m_note.Format("DHCP addresses for Ethernet boards need the privilege to use UDP ports 67 and 68 "
                          "(the file capability cap_net_bind_service: sudo setcap cap_net_bind_service=ep %s); "
                          "until then the boards get addresses from IpTable.cfg or from free addresses of the "
                          "network.",
                          program);
        }
        else
            m_note.Format("DHCP addresses for Ethernet boards cannot be used: UDP ports 67 and 68 (%s); "
                          "the boards get addresses from IpTable.cfg or from free addresses of the network.",
                          std::strerror(error));
        return ZEM_IPA_E_DHCP_SOCKETS;
    }
    m_initialized = true;
    return 0;
}

DWORD CZEMDhcpClient::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_leaseMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_renewal.joinable())
        m_renewal.join();
    std::lock_guard<std::mutex> lock(m_leaseMutex);
    m_stop = false;
    return 0;
}

DWORD CZEMDhcpClient::NewXid()
{
    DWORD xid;
    do
        xid = static_cast<DWORD>(m_random());
    while (xid == 0);
    return xid;
}

void CZEMDhcpClient::Build(BYTE type, const BYTE* mac, DWORD xid, const SZemDhcpLease* lease, DWORD ciaddr)
{
    BYTE* p = m_send;
    std::memset(p, 0, kPacketSize);
    p[0] = 1;  // a request
    p[1] = 1;  // Ethernet
    p[2] = 6;
    PutBe32(p + 4, xid);
    // The server broadcasts its answers: the board's address is not this
    // computer's, so a reply sent to it would never arrive here.
    p[10] = 0x80;
    std::memcpy(p + 12, &ciaddr, 4);
    std::memcpy(p + 28, mac, 6);
    PutBe32(p + 236, 0x63825363);
    BYTE* o = p + kOptionsAt;
    auto option = [&o](BYTE code, const void* data, BYTE length) {
        *o++ = code;
        *o++ = length;
        std::memcpy(o, data, length);
        o += length;
    };
    auto clientId = [&] {
        BYTE id[16] = {1};
        std::memcpy(id + 1, mac, 6);
        id[7] = ':';
        std::memcpy(id + 8, kClientWord, 8);
        option(61, id, sizeof id);
    };
    auto hostName = [&] {
        // The board's Ethernet device identifier: port type 4 over the MAC.
        DWORD high = DWORD(ZEM_PORT_ETHERNET) << 24 | DWORD(mac[0]) << 8 | mac[1];
        DWORD low = Be32(mac + 2);
        char name[32];
        std::snprintf(name, sizeof name, "Morvenal Board:%08X%08X", high, low);
        option(12, name, 32);
    };
    const BYTE leaseTime[4] = {0x00, 0x00, 0x2A, 0x30};
    const BYTE parameters[4] = {1, 3, 6, 15};
    option(53, &type, 1);
    switch (type) {
    case kDiscover:
        clientId();
        hostName();
        option(51, leaseTime, 4);
        option(55, parameters, 4);
        break;
    case kRequest:
        clientId();
        hostName();
        option(50, &lease->yiaddr, 4);
        option(54, lease->serverId, 4);
        option(51, leaseTime, 4);
        option(55, parameters, 4);
        break;
    case kDecline:
        option(54, lease->serverId, 4);
        option(50, &lease->yiaddr, 4);
        clientId();
        hostName();
        break;
    case kRelease:
        option(54, lease->serverId, 4);
        clientId();
        break;
    default:
        break;
    }
    *o = 255;
    m_xid = xid;
}

bool CZEMDhcpClient::Send()
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kServerPort);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    return ::sendto(m_tx, m_send, kPacketSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == kPacketSize;
}

bool CZEMDhcpClient::Receive(BYTE expectedType, const BYTE* mac, SZemDhcpLease& lease)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyTimeoutMs);
    BYTE packet[1500];
    for (;;) {
        pollfd p{m_rx, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready <= 0)
            return false;
        const ssize_t got = ::recv(m_rx, packet, sizeof packet, 0);
        if (got < 0)
            return false;
        const int n = static_cast<int>(got);
        // A reply to this exchange, for this board, with the DHCP cookie.
        if (n < kOptionsAt + 1 || packet[0] != 2 || packet[1] != 1 || packet[2] != 6 || Be32(packet + 4) != m_xid ||
            std::memcmp(packet + 28, mac, 6) != 0 || Be32(packet + 236) != 0x63825363)
            continue;
        SZemDhcpLease reply;
        reply.xid = Be32(packet + 4);
        std::memcpy(&reply.yiaddr, packet + 16, 4);
        std::memcpy(&reply.siaddr, packet + 20, 4);
        bool wellFormed = true;
        for (int at = kOptionsAt; at < n;) {
            const BYTE code = packet[at];
            if (code == 0) {
                ++at;
                continue;
            }
            if (code == 255)
                break;
            if (at + 2 > n || at + 2 + packet[at + 1] > n) {
                wellFormed = false;  // an option past the end of the datagram
                break;
            }
            const BYTE length = packet[at + 1];
            const BYTE* value = packet + at + 2;
            // Values longer than their field keep their first bytes.
            auto copy = [&](void* field, size_t size) {
                std::memset(field, 0, size);
                std::memcpy(field, value, std::min<size_t>(length, size));
            };
            switch (code) {
            case 1: copy(reply.subnetMask, 4); break;
            case 3: copy(reply.router, 4); break;
            case 6: copy(reply.dns, 4); break;
            case 15: copy(reply.domainName, sizeof reply.domainName - 1); break;
            case 51: copy(reply.leaseTime, 4); break;
            case 53: copy(&reply.messageType, 1); break;
            case 54: copy(reply.serverId, 4); break;
            default: break;
            }
            at += 2 + length;
        }
        if (!wellFormed)
            continue;
        if (reply.messageType == kNak && expectedType == kAck)
            return false;
        if (reply.messageType != expectedType)
            continue;
        lease = reply;
        return true;
    }
}

int CZEMDhcpClient::RunExchange(const BYTE* mac, bool renewMode, SZemDhcpLease& lease)
{
    SZemDhcpLease offer;
    Build(kDiscover, mac, NewXid(), nullptr, 0);
    m_helper->PurgeUDPReceiveBuffer(m_rx);
    if (!Send() || !Receive(kOffer, mac, offer))
        return ZEM_IPA_E_DHCP_FAILED;
    Build(kRequest, mac, NewXid(), &offer, 0);
    m_helper->PurgeUDPReceiveBuffer(m_rx);
    SZemDhcpLease ack;
    if (!Send() || !Receive(kAck, mac, ack))
        return ZEM_IPA_E_DHCP_FAILED;
    if (!renewMode && ack.yiaddr != 0) {
        DWORD mask;
        std::memcpy(&mask, ack.subnetMask, 4);
        if (m_helper->HasIpConflict(ack.yiaddr, mac) > 0 || !m_helper->IsIpInAValidSubnet(ack.yiaddr, mask)) {
            Build(kDecline, mac, m_xid, &ack, 0);
            Send();
            return -1;
        }
    }
    lease = ack;
    return 0;
}

bool CZEMDhcpClient::RenewLease(const BYTE* mac, SZemDhcpLease& lease)
{
    Build(kRequest, mac, NewXid(), &lease, 0);
    m_helper->PurgeUDPReceiveBuffer(m_rx);
    SZemDhcpLease ack;
    if (!Send() || !Receive(kAck, mac, ack) || ack.yiaddr != lease.yiaddr)
        return false;
    lease = ack;
    return true;
}

DWORD CZEMDhcpClient::GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer)
{
    *ip = 0;
    *leased = 1;
    *leaseServer = 0;
    if (!m_initialized)
        return ZEM_IPA_E_NOT_INITIALIZED;
    std::lock_guard<std::mutex> exchange(m_exchangeMutex);
    DWORD code = ZEM_IPA_E_DHCP_FAILED;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            vantrel::Pause(1000);
        SZemDhcpLease lease;
        const int result = RunExchange(mac, false, lease);
        if (result == -1)
            continue;  // declined: a new exchange
        if (result != 0)
            return ZEM_IPA_E_DHCP_FAILED;
        if (lease.yiaddr == 0) {
            vantrel::Pause(300);
            return ZEM_IPA_E_DHCP_NO_ADDRESS;
        }
        *ip = lease.yiaddr;
        *leaseServer = lease.ServerId();
        {
            std::lock_guard<std::mutex> lock(m_leaseMutex);
            m_leases[MacText(mac)] = {lease, Clock::now() + RenewalDelay(lease.LeaseSeconds())};
        }
        StartRenewals();
        return 0;
    }
    return code;
}

DWORD CZEMDhcpClient::Renew(const BYTE* mac)
{
    if (!m_initialized)
        return ZEM_IPA_E_NOT_INITIALIZED;
    SZemDhcpLease lease;
    if (!GetLease(mac, lease)) {
        std::lock_guard<std::mutex> exchange(m_exchangeMutex);
        return RunExchange(mac, true, lease) == 0 ? 0 : ZEM_IPA_E_DHCP_FAILED;
    }
    std::lock_guard<std::mutex> exchange(m_exchangeMutex);
    if (!RenewLease(mac, lease))
        return ZEM_IPA_E_DHCP_FAILED;
    std::lock_guard<std::mutex> lock(m_leaseMutex);
    auto kept = m_leases.find(MacText(mac));
    if (kept != m_leases.end())
        kept->second = {lease, Clock::now() + RenewalDelay(lease.LeaseSeconds())};
    return 0;
}

int CZEMDhcpClient::Release(DWORD ip, const BYTE* mac, DWORD leaseServer)
{
    if (!m_initialized)
        return 0;
    SZemDhcpLease lease;
    std::memcpy(lease.serverId, &leaseServer, 4);
    bool sent;
    {
        std::lock_guard<std::mutex> exchange(m_exchangeMutex);
        Build(kRelease, mac, NewXid(), &lease, ip);
        sent = Send();
    }
    std::lock_guard<std::mutex> lock(m_leaseMutex);
    m_leases.erase(MacText(mac));
    return sent ? 1 : 0;
}

bool CZEMDhcpClient::GetLease(const BYTE* mac, SZemDhcpLease& out) const
{
    std::lock_guard<std::mutex> lock(m_leaseMutex);
    auto kept = m_leases.find(MacText(mac));
    if (kept == m_leases.end())
        return false;
    out = kept->second.lease;
    return true;
}

void CZEMDhcpClient::StartRenewals()
{
    if (!m_renewal.joinable())
        m_renewal = std::thread([this] { RenewalLoop(); });
    m_wake.notify_all();
}

void CZEMDhcpClient::RenewalLoop()
{
    std::unique_lock<std::mutex> lock(m_leaseMutex);
    while (!m_stop) {
        auto next = m_leases.end();
        for (auto i = m_leases.begin(); i != m_leases.end(); ++i)
            if (next == m_leases.end() || i->second.renewAt < next->second.renewAt)
                next = i;
        if (next == m_leases.end()) {
            m_wake.wait(lock);
            continue;
        }
        // A copy: the wait lets Release erase the lease meanwhile.
        const Clock::time_point renewAt = next->second.renewAt;
        if (Clock::now() < renewAt) {
            m_wake.wait_until(lock, renewAt);
            continue;
        }
        const std::string key = next->first;
        SZemDhcpLease lease = next->second.lease;
        lock.unlock();
        BYTE mac[6];
        for (int i = 0; i < 6; ++i)
            mac[i] = static_cast<BYTE>(std::stoul(key.substr(static_cast<size_t>(i) * 2, 2), nullptr, 16));
        bool renewed;
        {
            std::lock_guard<std::mutex> exchange(m_exchangeMutex);
            renewed = RenewLease(mac, lease);
        }
        lock.lock();
        auto kept = m_leases.find(key);
        if (kept == m_leases.end())
            continue;  // released meanwhile
        const std::chrono::seconds l(lease.LeaseSeconds());
        const std::chrono::seconds t2 = RenewalDelay(lease.LeaseSeconds());
        if (renewed)
            kept->second = {lease, Clock::now() + t2};
        else
            kept->second.renewAt = Clock::now() + std::max<std::chrono::seconds>(std::chrono::seconds(1), (l - t2) / 5);
    }
}

// --- the provider -----------------------------------------------------------------

CZEMIpAddressProvider* CZEMIpAddressProvider::GetInstance()
{
    if (!g_provider)
        g_provider.reset(new CZEMIpAddressProvider());
    return g_provider.get();
}

void CZEMIpAddressProvider::DestroyInstance()
{
    if (g_provider)
        g_provider->Stop();
    g_provider.reset();
}

bool CZEMIpAddressProvider::IsStarted()
{
    return g_started;
}

void CZEMIpAddressProvider::SetTableFolder(const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_tableFolder = folder;
}

DWORD CZEMIpAddressProvider::Init()
{
    m_helper = CZemIpHlpApi::GetInstance();
    if (m_helper->Initialize() != 0)
        return ZEM_IPA_E_ADAPTER;
    m_helper->UpdateInformation();
    m_adapterIp = m_helper->GetSelectedAdapterIPDW();
    return 0;
}

DWORD CZEMIpAddressProvider::Start(BYTE mode)
{
    if (g_started)
        return 0;
    if (mode != 0 && mode != 1 && mode != 2 && mode != 4 && mode != 8)
        return ZEM_IPA_E_NOT_INITIALIZED;
    m_mode = mode;
    m_note.Empty();
    if (mode != 0) {
        if (!m_helper)
            return ZEM_IPA_E_NOT_INITIALIZED;
        if (mode == 8) {
            // The folder as it is when the table is first needed.
            m_table = std::make_unique<CZEMIpTableStrategy>([] {
                std::lock_guard<std::mutex> lock(g_tableMutex);
                return std::string(g_tableFolder.c_str());
            });
            m_table->Init(m_helper);
        }
        m_picker = std::make_unique<CZEMFreeIpPicker>();
        const DWORD picker = m_picker->Init(m_helper);
        if (picker != 0)
            return picker;
        m_dhcp = std::make_unique<CZEMDhcpClient>();
        m_dhcpEnabled = m_dhcp->Init(m_helper) == 0;
        if (!m_dhcpEnabled)
            m_note = m_dhcp->GetNote();
    }
    g_started = true;
    return 0;
}

DWORD CZEMIpAddressProvider::Stop()
{
    if (!g_started)
        return 0;
    if (m_table)
        m_table->Stop();
    if (m_picker)
        m_picker->Stop();
    if (m_dhcp)
        m_dhcp->Stop();
    g_started = false;
    return 0;
}

DWORD CZEMIpAddressProvider::GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer)
{
    *ip = 0;
    *leased = 0;
    *leaseServer = 0;
    if (!g_started || m_mode == 0 || !m_picker)
        return ZEM_IPA_E_NOT_INITIALIZED;
    if (m_mode == 8 && m_table) {
        const DWORD code = m_table->GetAddress(ip, mac, leased, leaseServer);
        if (code != 0)
            return code;
        if (*ip != 0xFFFFFFFF)
            return m_helper->HasIpConflict(*ip, mac) > 0 ? ZEM_IPA_E_IN_USE : 0;
    }
    DWORD code = ZEM_IPA_E_NOT_INITIALIZED;
    if (m_dhcpEnabled)
        code = m_dhcp->GetAddress(ip, mac, leased, leaseServer);
    if (code != 0) {
        code = m_picker->GetAddress(ip, mac, leased, leaseServer);
        if (code != 0)
            return code;
    }
    return m_helper->HasIpConflict(*ip, mac) > 0 ? ZEM_IPA_E_IN_USE : 0;
}
