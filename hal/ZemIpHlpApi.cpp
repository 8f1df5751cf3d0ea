#include "hal/ZemIpHlpApi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

std::unique_ptr<CZemIpHlpApi> CZemIpHlpApi::ms_instance;

namespace {

std::mutex g_sourceMutex;
CZemIpHlpApi::AdapterSource g_source;
CString g_configFolder;
CZemIpHlpApi::AddressProbe g_probe;
CString g_procNet;

// A file of the kernel's network tables: 0 and its text, or the error
// number of the failed read.
DWORD readProcNet(const char* name, std::string& text)
{
    CString folder;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        folder = g_procNet;
    }
    const std::string path = (folder.IsEmpty() ? std::string("/proc/net") : std::string(folder.c_str())) + "/" + name;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return errno != 0 ? static_cast<DWORD>(errno) : static_cast<DWORD>(ENOENT);
    // The kernel's tables are small; a file beyond 64 MiB is no such table.
    constexpr size_t kLimit = 64u << 20;
    text.clear();
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kLimit)
            return ZEM_IPH_E_TABLE;
    }
    if (in.bad())
        return static_cast<DWORD>(EIO);
    return 0;
}

// The lines of a table after its header.
DWORD countLines(const char* name, DWORD& count)
{
    std::string text;
    if (const DWORD error = readProcNet(name, text))
        return error;
    count = 0;
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        ++count;
    return 0;
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A socket closed when the holder goes.
struct Fd
{
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Whether a whole netlink message starts at h with left bytes received
// (NLMSG_OK, its unsigned length compared with left as an unsigned number).
bool WholeNetlinkMessage(const nlmsghdr* h, int left)
{
    return left >= static_cast<int>(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr) &&
           h->nlmsg_len <= static_cast<unsigned>(left);
}

} // namespace

CZemIpHlpApi* CZemIpHlpApi::GetInstance()
{
    if (!ms_instance)
        ms_instance.reset(new CZemIpHlpApi());
    return ms_instance.get();
}

void CZemIpHlpApi::KillInstance()
{
    ms_instance.reset();
}

void CZemIpHlpApi::SetAdapterSource(AdapterSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_source = std::move(source);
}

void CZemIpHlpApi::SetAddressProbe(AddressProbe probe)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_probe = std::move(probe);
}

void CZemIpHlpApi::SetConfigFolder(const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_configFolder = folder;
}

bool CZemIpHlpApi::ReadSystemAdapters(std::vector<SZemAdapter>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    std::vector<SZemAdapter> found;
    auto adapterNamed = [&found](const char* name) -> SZemAdapter& {
        for (SZemAdapter& a : found)
            if (a.name == name)
                return a;
        found.push_back({});
        found.back().name = name;
        found.back().index = static_cast<int>(::if_nametoindex(name));
        return found.back();
    };
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !i->ifa_name || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        if (i->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            SZemAdapter& a = adapterNamed(i->ifa_name);
            a.macLength = std::min<DWORD>(ll->sll_halen, sizeof a.mac);
            std::memcpy(a.mac, ll->sll_addr, a.macLength);
        } else if (i->ifa_addr->sa_family == AF_INET) {
            SZemAdapter& a = adapterNamed(i->ifa_name);
            a.addresses.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            a.masks.push_back(i->ifa_netmask ? reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr
                                             : 0xFFFFFFFF);
        }
    }
    ::freeifaddrs(list);
    for (SZemAdapter& a : found)
        if (!a.addresses.empty())
            out.push_back(std::move(a));
    return true;
}

DWORD CZemIpHlpApi::Initialize()
{
    if (IsInitialized())
        return 0;
    const DWORD result = UpdateInformation();
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialized = true;
    return 0;
}

DWORD CZemIpHlpApi::ShutDown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialized = false;
    m_adapters.clear();
    m_selected = -1;
    m_info = SZemIpNetInfo();
    m_icmpStats.reset();
    m_ipStats.reset();
    m_tcpStats.reset();
    m_udpStats.reset();
    m_tcpTable.reset();
    m_udpTable.reset();
    return 0;
}

void CZemIpHlpApi::SetProcNetFolder(const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_procNet = folder;
}

void CZemIpHlpApi::linkSnapshots()
{
    m_info.icmpStats = m_icmpStats.get();
    m_info.ipStats = m_ipStats.get();
    m_info.tcpStats = m_tcpStats.get();
    m_info.udpStats = m_udpStats.get();
    m_info.tcpTable = m_tcpTable.get();
    m_info.udpTable = m_udpTable.get();
}

namespace {

// Reads the IPv4 file of an endpoint table and the IPv4-mapped rows of its
// IPv6 twin (a system without IPv6 has none: no error) into the table.
template <class Table, class Parse>
DWORD readEndpointTable(const char* name, Parse parse, bool order, Table& table)
{
    const std::string v4 = name;
    for (const auto& [file, ipv6] : {std::pair<std::string, bool>{v4, false}, {v4 + "6", true}}) {
        std::string text;
        const DWORD error = readProcNet(file.c_str(), text);
        if (error == ENOENT && ipv6)
            continue;
        if (error != 0)
            return error;
        if (!parse(text, ipv6, table.table))
            return ZEM_IPH_E_TABLE;
    }
    if (order)
        zemiptables::Sort(table.table);
    table.dwNumEntries = static_cast<DWORD>(table.table.size());
    return 0;
}

// Reads one group of counters of /proc/net/snmp.
template <class Stats>
DWORD readCounters(bool (*parse)(const std::string&, Stats&), Stats& stats)
{
    std::string snmp;
    if (const DWORD error = readProcNet("snmp", snmp))
        return error;
    return parse(snmp, stats) ? 0 : ZEM_IPH_E_TABLE;
}

} // namespace

template <class Snapshot>
const Snapshot* CZemIpHlpApi::keepSnapshot(std::unique_ptr<Snapshot>& slot, std::unique_ptr<Snapshot> fresh)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    slot = std::move(fresh);
    linkSnapshots();
    return slot.get();
}

DWORD CZemIpHlpApi::ZemGetTcpTable(const SZemTcpTable*& out, bool order)
{
    out = nullptr;
    auto table = std::make_unique<SZemTcpTable>();
    if (const DWORD error = readEndpointTable("tcp", zemiptables::ParseTcp, order, *table))
        return error;
    out = keepSnapshot(m_tcpTable, std::move(table));
    return 0;
}

DWORD CZemIpHlpApi::ZemGetUdpTable(const SZemUdpTable*& out, bool order)
{
    out = nullptr;
    auto table = std::make_unique<SZemUdpTable>();
    if (const DWORD error = readEndpointTable("udp", zemiptables::ParseUdp, order, *table))
        return error;
    out = keepSnapshot(m_udpTable, std::move(table));
    return 0;
}

DWORD CZemIpHlpApi::ZemGetIcmpStatistics(const SZemIcmpStats*& out)
{
    out = nullptr;
    auto stats = std::make_unique<SZemIcmpStats>();
    if (const DWORD error = readCounters(zemiptables::ParseIcmpStats, *stats))
        return error;
    out = keepSnapshot(m_icmpStats, std::move(stats));
    return 0;
}

DWORD CZemIpHlpApi::ZemGetIpStatistics(const SZemIpStats*& out)
{
    out = nullptr;
    auto stats = std::make_unique<SZemIpStats>();
    if (const DWORD error = readCounters(zemiptables::ParseIpStats, *stats))
        return error;
    // The interface, address and route counts the kernel keeps apart.
    DWORD interfaces = 0;
    DWORD routes = 0;
    if (countLines("dev", interfaces) == 0)
        stats->dwNumIf = interfaces >= 1 ? interfaces - 1 : 0;  // two header lines
    if (countLines("route", routes) == 0)
        stats->dwNumRoutes = routes;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* i = list; i; i = i->ifa_next)
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                ++stats->dwNumAddr;
        ::freeifaddrs(list);
    }
    out = keepSnapshot(m_ipStats, std::move(stats));
    return 0;
}

DWORD CZemIpHlpApi::ZemGetTcpStatistics(const SZemTcpStats*& out)
{
    out = nullptr;
    auto stats = std::make_unique<SZemTcpStats>();
    if (const DWORD error = readCounters(zemiptables::ParseTcpStats, *stats))
        return error;
    const SZemTcpTable* table = nullptr;
    if (ZemGetTcpTable(table, false) == 0)
        stats->dwNumConns = table->dwNumEntries;
    out = keepSnapshot(m_tcpStats, std::move(stats));
    return 0;
}

DWORD CZemIpHlpApi::ZemGetUdpStatistics(const SZemUdpStats*& out)
{
    out = nullptr;
    auto stats = std::make_unique<SZemUdpStats>();
    if (const DWORD error = readCounters(zemiptables::ParseUdpStats, *stats))
        return error;
    const SZemUdpTable* table = nullptr;
    if (ZemGetUdpTable(table, false) == 0)
        stats->dwNumAddrs = table->dwNumEntries;
    out = keepSnapshot(m_udpStats, std::move(stats));
    return 0;
}

bool CZemIpHlpApi::IsInitialized() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialized;
}

DWORD CZemIpHlpApi::ZemGetAdaptersInfo(std::vector<SZemAdapter>& out)
{
    AdapterSource source;
    CString folder;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        source = g_source;
        folder = g_configFolder;
    }
    const bool read = source ? source(out) : ReadSystemAdapters(out);
    if (!read || out.empty())
        return ZEM_IPH_E_QUERY;
    if (out.size() == 1)
        return 0;
    std::ifstream file(std::string(folder.c_str()) + "/adapter.cfg");
    if (!file)
        return ZEM_IPH_E_NO_ADAPTER_CFG;
    std::string line;
    std::getline(file, line);
    if (line.size() > 254)
        line.resize(254);
    for (size_t i = 0; i < out.size(); ++i) {
        std::string text;
        char digits[3];
        for (DWORD b = 0; b < out[i].macLength; ++b) {
            std::snprintf(digits, sizeof digits, "%02x", out[i].mac[b]);
            text += digits;
        }
        if (text == line) {
            // The chosen adapter goes first.
            std::rotate(out.begin(), out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(i) + 1);
            return 0;
        }
    }
    return ZEM_IPH_E_NO_CHOSEN_ADAPTER;
}

DWORD CZemIpHlpApi::UpdateInformation()
{
    // Every query runs, so that each snapshot is as fresh as it can be.
    bool failed = false;
    const SZemTcpTable* tcp = nullptr;
    const SZemUdpTable* udp = nullptr;
    const SZemIcmpStats* icmp = nullptr;
    const SZemIpStats* ip = nullptr;
    const SZemTcpStats* tcpStats = nullptr;
    const SZemUdpStats* udpStats = nullptr;
    failed |= ZemGetTcpTable(tcp, true) != 0;
    failed |= ZemGetUdpTable(udp, true) != 0;
    failed |= ZemGetIcmpStatistics(icmp) != 0;
    failed |= ZemGetIpStatistics(ip) != 0;
    failed |= ZemGetTcpStatistics(tcpStats) != 0;
    failed |= ZemGetUdpStatistics(udpStats) != 0;
    std::vector<SZemAdapter> adapters;
    const DWORD chosen = ZemGetAdaptersInfo(adapters);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adapters = std::move(adapters);
    m_info = SZemIpNetInfo();
    linkSnapshots();
    m_selected = -1;
    if (chosen != 0 || failed)
        return ZEM_IPH_E_QUERY;
    m_selected = 0;
    const SZemAdapter& a = m_adapters[0];
    m_info.selectedAdapter = &a;
    m_info.selectedAdapterIp = a.addresses.empty() ? 0 : a.addresses[0];
    m_info.selectedAdapterMask = a.masks.empty() ? 0 : a.masks[0];
    std::memcpy(m_info.selectedAdapterMac, a.mac, sizeof a.mac);
    return 0;
}

CString CZemIpHlpApi::IpToString(DWORD ip)
{
    CString text;
    text.Format("%d.%d.%d.%d", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, (ip >> 24) & 0xFF);
    return text;
}

CString CZemIpHlpApi::GetSelectedAdapterIP() const
{
    return IpToString(GetSelectedAdapterIPDW());
}

DWORD CZemIpHlpApi::GetSelectedAdapterIPDW() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info.selectedAdapterIp;
}

DWORD CZemIpHlpApi::GetSelectedAdapterSubnetMaskDW() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info.selectedAdapterMask;
}

void CZemIpHlpApi::GetSelectedAdapterIPs(CDWordArray& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_selected >= 0)
        for (DWORD a : m_adapters[static_cast<size_t>(m_selected)].addresses)
            out.Add(a);
}

void CZemIpHlpApi::GetSelectedAdapterSubnetMasks(CDWordArray& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_selected >= 0)
        for (DWORD m : m_adapters[static_cast<size_t>(m_selected)].masks)
            out.Add(m);
}

int CZemIpHlpApi::GetSelectedAdapterIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selected >= 0 ? m_adapters[static_cast<size_t>(m_selected)].index : 0;
}

int CZemIpHlpApi::IsIpValid(DWORD ip) const
{
    const DWORD first = ip & 0xFF;
    if (ip == 0 || ip == 0xFFFFFFFF || first == 0 || first == 127 || first > 223)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_selected < 0)
        return 1;
    const SZemAdapter& a = m_adapters[static_cast<size_t>(m_selected)];
    for (size_t i = 0; i < a.addresses.size(); ++i) {
        const DWORD mask = a.masks[i];
        if ((mask & ip) != (a.addresses[i] & mask))
            continue;
        if ((ip & ~mask) == 0 || (ip | mask) == 0xFFFFFFFF)
            return 0;
        return 1;
    }
    return 1;
}

int CZemIpHlpApi::IsIpInAValidSubnet(DWORD ip, DWORD mask) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_selected < 0)
        return 0;
    const SZemAdapter& a = m_adapters[static_cast<size_t>(m_selected)];
    for (size_t i = 0; i < a.addresses.size(); ++i) {
        const DWORD use = mask ? mask : a.masks[i];
        if (a.masks[i] == use && (a.addresses[i] & a.masks[i]) == (ip & use))
            return 1;
    }
    return 0;
}

int CZemIpHlpApi::HasIpConflict(DWORD ip, const BYTE* mac)
{
    const DWORD own = GetSelectedAdapterIPDW();
    if (own == 0 || ip == 0)
        return 0;
    BYTE answer[8] = {};
    ULONG length = 6;
    if (ZemSendARP(ip, own, answer, &length) != 0)
        return 0;
    if (mac)
        return std::memcmp(answer, mac, 6) == 0 ? 0 : 1;
    const bool head = answer[0] || answer[1] || answer[2] || answer[3];
    const bool tail = answer[4] || answer[5];
    return head && tail ? 1 : 0;
}

DWORD CZemIpHlpApi::PurgeUDPReceiveBuffer(int socket)
{
    if (socket < 0)
        return ZEM_IPH_E_SOCKET;
    for (;;) {
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0)
            return ZEM_IPH_E_SOCKET;
        if (ready == 0 || !(p.revents & POLLIN))
            return 0;
        char none;
        if (::recv(socket, &none, 0, MSG_DONTWAIT | MSG_TRUNC) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return ZEM_IPH_E_SOCKET;
    }
}

DWORD CZemIpHlpApi::ZemSendARP(DWORD dest, DWORD src, BYTE* mac, ULONG* length)
{
    if (!mac || !length || *length < 6)
        return ZEM_IPH_E_NO_ANSWER;
    BYTE answer[6] = {};
    AddressProbe probe;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        probe = g_probe;
    }
    if (probe) {
        if (probe(dest, answer) != 0)
            return ZEM_IPH_E_NO_ANSWER;
        std::memcpy(mac, answer, 6);
        *length = 6;
        return 0;
    }
    const int ifIndex = GetSelectedAdapterIndex();
    int result = ProbeWithArp(dest, src, ifIndex, answer);
    if (result < 0)
        result = ProbeWithNeighbour(dest, src, ifIndex, answer);
    if (result != 0)
        return ZEM_IPH_E_NO_ANSWER;
    std::memcpy(mac, answer, 6);
    *length = 6;
    return 0;
}

int CZemIpHlpApi::ProbeWithArp(DWORD dest, DWORD src, int ifIndex, BYTE mac[6])
{
    if (ifIndex <= 0)
        return -1;
    Fd s(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (s.fd < 0)
        return -1;
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = ifIndex;
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return -1;
    BYTE ownMac[8] = {};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::memcpy(ownMac, m_info.selectedAdapterMac, 6);
    }
    // The ARP request: Ethernet hardware, IPv4 protocol, sender and target.
    BYTE request[28] = {0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};
    std::memcpy(request + 8, ownMac, 6);
    std::memcpy(request + 14, &src, 4);
    std::memcpy(request + 24, &dest, 4);
    sockaddr_ll to = local;
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    if (::sendto(s.fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(sizeof request))
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_probeTimeoutMs);
    for (;;) {
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready <= 0)
            return 1;
        BYTE reply[64];
        const ssize_t n = ::recv(s.fd, reply, sizeof reply, 0);
        // A reply (opcode 2) whose sender protocol address is the one asked.
        if (n >= 28 && reply[6] == 0 && reply[7] == 2 && reply[4] == 6 && reply[5] == 4 &&
            std::memcmp(reply + 14, &dest, 4) == 0) {
            std::memcpy(mac, reply + 8, 6);
            return 0;
        }
    }
}

int CZemIpHlpApi::ProbeWithNeighbour(DWORD dest, DWORD src, int ifIndex, BYTE mac[6])
{
    // A datagram to the discard port makes the kernel resolve the address.
    {
        Fd u(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (u.fd < 0)
            return 1;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = src;
        ::bind(u.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = dest;
        ::sendto(u.fd, "", 0, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_probeTimeoutMs);
    for (;;) {
        Fd nl(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (nl.fd < 0)
            return 1;
        struct
        {
            nlmsghdr header;
            ndmsg body;
        } ask{};
        ask.header.nlmsg_len = sizeof ask;
        ask.header.nlmsg_type = RTM_GETNEIGH;
        ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        ask.body.ndm_family = AF_INET;
        ask.body.ndm_ifindex = ifIndex;
        if (::send(nl.fd, &ask, sizeof ask, 0) < 0)
            return 1;
        int state = -1;
        BYTE found[6] = {};
        alignas(nlmsghdr) char buffer[16384];
        for (bool done = false; !done;) {
            pollfd p{nl.fd, POLLIN, 0};
            if (::poll(&p, 1, 500) <= 0)
                break;
            const ssize_t n = ::recv(nl.fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); WholeNetlinkMessage(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                if (h->nlmsg_type != RTM_NEWNEIGH || h->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)))
                    continue;
                const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
                if (ifIndex > 0 && nd->ndm_ifindex != ifIndex)
                    continue;
                int attrLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
                bool match = false;
                bool haveMac = false;
                BYTE lladdr[6] = {};
                for (auto* a = reinterpret_cast<rtattr*>(const_cast<ndmsg*>(nd) + 1); RTA_OK(a, attrLeft);
                     a = RTA_NEXT(a, attrLeft)) {
                    if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == 4)
                        match = std::memcmp(RTA_DATA(a), &dest, 4) == 0;
                    else if (a->rta_type == NDA_LLADDR && RTA_PAYLOAD(a) == 6) {
                        std::memcpy(lladdr, RTA_DATA(a), 6);
                        haveMac = true;
                    }
                }
                if (match) {
                    state = haveMac ? nd->ndm_state : NUD_INCOMPLETE;
                    std::memcpy(found, lladdr, 6);
                }
            }
        }
        if (state >= 0 && (state & (NUD_REACHABLE | NUD_PERMANENT | NUD_NOARP))) {
            std::memcpy(mac, found, 6);
            return 0;
        }
        if (state >= 0 && (state & NUD_FAILED))
            return 1;
        if (MillisecondsLeft(deadline) == 0) {
            // Still being checked: an entry with an address counts as an answer.
            if (state >= 0 && (state & (NUD_STALE | NUD_DELAY | NUD_PROBE))) {
                std::memcpy(mac, found, 6);
                return 0;
            }
            return 1;
        }
        ::usleep(50 * 1000);
    }
}

int CZemIpHlpApi::StringToPhysAddr(const char* text, char* out)
{
    if (!text || !out || std::strlen(text) != 17)
        return -1;
    for (int i = 0; i < 6; ++i) {
        const char* p = text + i * 3;
        if (i < 5 && p[2] != '-')
            return -1;
        if (!std::isxdigit(static_cast<unsigned char>(p[0])) || !std::isxdigit(static_cast<unsigned char>(p[1])))
            return -1;
        char pair[3] = {p[0], p[1], 0};
        out[i] = static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return 0;
}

bool CZemIpHlpApi::PhysAddrToString(const BYTE* address, DWORD length, char* out)
{
    if (!address || !out || length == 0)
        return false;
    char* p = out;
    for (DWORD i = 0; i < length; ++i)
        p += std::sprintf(p, i + 1 < length ? "%02X-" : "%02X", address[i]);
    return true;
}

