// The IP helper service: the process-wide choice of the network adapter
// through which Ethernet boards are reached, and the address questions of the
// Ethernet code (the adapter's addresses and masks, whether an address is
// usable, whether another station already answers for it).
//
// Adapters come from the system's interface list (getifaddrs): every
// interface that is up, is not the loopback and has an IPv4 address. With
// several adapters the user's choice is the first line of "adapter.cfg" in
// the configuration folder the device manager hands over: the adapter's MAC
// as lower-case hexadecimal digits.
//
// A conflict test probes the one address it is asked about: an ARP request
// on the chosen adapter (with the privilege for raw sockets), else the
// kernel's own neighbour entry after a datagram sent to the address. The
// system's neighbour table is never flushed.
//
// IPv4 addresses are 32-bit values in network byte order (first octet in the
// lowest byte).
#pragma once

#include "hal/ZemIpTables.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Result codes.
constexpr DWORD ZEM_IPH_E_QUERY = 2;            // a system query failed
constexpr DWORD ZEM_IPH_E_NO_CHOSEN_ADAPTER = 8; // no adapter has the chosen MAC
constexpr DWORD ZEM_IPH_E_SOCKET = 12;
constexpr DWORD ZEM_IPH_E_NO_ADAPTER_CFG = 16;   // several adapters and no adapter.cfg

// One network adapter as the system lists it.
struct SZemAdapter
{
    std::string name;
    int index = 0;
    BYTE mac[8] = {};
    DWORD macLength = 0;
    // Addresses and masks in the system's order (network byte order).
    std::vector<DWORD> addresses;
    std::vector<DWORD> masks;
};

// The record of the chosen adapter and the latest snapshots of the
// system's tables and counters (owned by the IP helper, replaced by the next
// query; null until the first).
struct SZemIpNetInfo
{
    DWORD selectedAdapterIp = 0;
    DWORD selectedAdapterMask = 0;
    BYTE selectedAdapterMac[8] = {};
    const SZemAdapter* selectedAdapter = nullptr;
    const SZemIcmpStats* icmpStats = nullptr;
    const SZemIpStats* ipStats = nullptr;
    const SZemTcpStats* tcpStats = nullptr;
    const SZemUdpStats* udpStats = nullptr;
    const SZemTcpTable* tcpTable = nullptr;
    const SZemUdpTable* udpTable = nullptr;
};

class CZemIpHlpApi
{
public:
    static CZemIpHlpApi* GetInstance();
    static void KillInstance();

    // The adapter list; tests hand in their own. An empty function restores
    // the system's list.
    using AdapterSource = std::function<bool(std::vector<SZemAdapter>&)>;
    static void SetAdapterSource(AdapterSource source);
    // The folder that holds adapter.cfg (the device manager's configuration
    // folder).
    static void SetConfigFolder(const CString& folder);

    DWORD Initialize();
    DWORD ShutDown();
    bool IsInitialized() const;
    // Refreshes the TCP and UDP tables, the ICMP, IP, TCP and UDP counters,
    // then reads the adapters again and chooses one: 0, or 2 when any of it
    // failed.
    DWORD UpdateInformation();
    // The folder of the kernel's network tables ("/proc/net"); tests hand
    // in their own. An empty text restores the system's.
    static void SetProcNetFolder(const CString& folder);
    // Replace the snapshot with a fresh one and hand it out (valid until
    // the next query or ShutDown): 0, the system's error number when a
    // table cannot be read, or 13 when its text makes no sense. The tables
    // are sorted when `order` is true.
    DWORD ZemGetTcpTable(const SZemTcpTable*& out, bool order);
    DWORD ZemGetUdpTable(const SZemUdpTable*& out, bool order);
    DWORD ZemGetIcmpStatistics(const SZemIcmpStats*& out);
    DWORD ZemGetIpStatistics(const SZemIpStats*& out);
    DWORD ZemGetTcpStatistics(const SZemTcpStats*& out);
    DWORD ZemGetUdpStatistics(const SZemUdpStats*& out);
    // Chooses the adapter: 0, 16 (several adapters, no adapter.cfg), 8 (no
    // adapter has the chosen MAC) or 2 (the list could not be read).
    DWORD ZemGetAdaptersInfo(std::vector<SZemAdapter>& out);

    const SZemIpNetInfo* GetNetInfoStruct() const { return &m_info; }
    CString GetSelectedAdapterIP() const;
    DWORD GetSelectedAdapterIPDW() const;
    DWORD GetSelectedAdapterSubnetMaskDW() const;
    void GetSelectedAdapterIPs(CDWordArray& out) const;
    void GetSelectedAdapterSubnetMasks(CDWordArray& out) const;
    // The chosen adapter's system index (0 when none).
    int GetSelectedAdapterIndex() const;

    static CString IpToString(DWORD ip);
    int IsIpValid(DWORD ip) const;
    // 1 when a station other than `mac` (any station when mac is null)
    // answers for ip.
    int HasIpConflict(DWORD ip, const BYTE* mac);
    int IsIpInAValidSubnet(DWORD ip, DWORD mask) const;
    // Discards every datagram waiting on a UDP socket: 0, or 12.
    DWORD PurgeUDPReceiveBuffer(int socket);
    // Asks who holds dest: 0 and the 6-byte answer, or 31 when nobody
    // answered in time (or the probe could not be made).
    DWORD ZemSendARP(DWORD dest, DWORD src, BYTE* mac, ULONG* length);
    // Who answers for an address: 0 and the MAC, or non-zero when nobody
    // does. Tests hand in their own; an empty function restores the probe of
    // the network.
    using AddressProbe = std::function<DWORD(DWORD ip, BYTE mac[6])>;
    static void SetAddressProbe(AddressProbe probe);
    // How long an address probe waits for its answer (1000 ms).
    void SetProbeTimeout(DWORD ms) { m_probeTimeoutMs = ms; }

    // "00-0A-..." (17 characters) to 6 bytes: 0, or -1 on a bad text.
    static int StringToPhysAddr(const char* text, char* out);
    // Bytes to "%02X-...-%02X"; false for a null argument or length 0.
    static bool PhysAddrToString(const BYTE* address, DWORD length, char* out);

    // The system's adapter list (getifaddrs): false when it cannot be read.
    static bool ReadSystemAdapters(std::vector<SZemAdapter>& out);

private:
    CZemIpHlpApi() = default;

    // Probes with an ARP request on a raw socket; -1 when the socket cannot
    // be made (no privilege), 0 answered, 1 no answer.
    int ProbeWithArp(DWORD dest, DWORD src, int ifIndex, BYTE mac[6]);
    // Probes through the kernel's neighbour entry; 0 answered, 1 no answer.
    int ProbeWithNeighbour(DWORD dest, DWORD src, int ifIndex, BYTE mac[6]);

    // Points the record at the snapshots (under m_mutex).
    void linkSnapshots();
    // Puts a fresh snapshot in its slot (under the lock); the kept one.
    template <class Snapshot>
    const Snapshot* keepSnapshot(std::unique_ptr<Snapshot>& slot, std::unique_ptr<Snapshot> fresh);

    mutable std::mutex m_mutex;
    bool m_initialized = false;
    std::unique_ptr<SZemIcmpStats> m_icmpStats;
    std::unique_ptr<SZemIpStats> m_ipStats;
    std::unique_ptr<SZemTcpStats> m_tcpStats;
    std::unique_ptr<SZemUdpStats> m_udpStats;
    std::unique_ptr<SZemTcpTable> m_tcpTable;
    std::unique_ptr<SZemUdpTable> m_udpTable;
    std::vector<SZemAdapter> m_adapters;
    int m_selected = -1;
    SZemIpNetInfo m_info;
    DWORD m_probeTimeoutMs = 1000;

    static std::unique_ptr<CZemIpHlpApi> ms_instance;
};

// The result of ZemSendARP when nobody answered.
constexpr DWORD ZEM_IPH_E_NO_ANSWER = 31;
